#pragma once

// The hottest stage loops are built twice, for AVX2 and for plain x86-64, and the loader picks
// one for the host's processor; the plug-in binary still runs everywhere. Contraction stays
// off in both (no FMA), so both give the same samples.
// GCC only: clang wants the attribute on the first declaration of each function, and its
// builds here (the sanitizer and fuzz build) check the plain path.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && ! defined(__clang__)
#define TINDERMOOR_HOT_PATH __attribute__ ((target_clones ("avx2", "default")))
#else
#define TINDERMOOR_HOT_PATH
#endif
