#pragma once

// Eight float lanes in the compiler's vector types: two SSE registers each on plain x86-64,
// one AVX register in the AVX2 builds of the hot loops (HotPath.h). Every operation is the
// correctly rounded single-precision one of each lane, as scalar code would do it.
#if defined(__GNUC__) || defined(__clang__)
#define TINDERMOOR_LANE inline __attribute__ ((always_inline))
#else
#define TINDERMOOR_LANE inline
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#define TINDERMOOR_LANES8 1

#include <cstdint>
#include <cstring>

// The lane type's calling convention differs with AVX. No lane value may cross a call: every
// function taking or returning lanes is TINDERMOOR_LANE, inlined into each build of its caller.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tindermoor::lanes8
{
typedef float F8 __attribute__ ((vector_size (32)));
typedef int32_t I8 __attribute__ ((vector_size (32)));
constexpr int kLanes = 8;

TINDERMOOR_LANE F8 f8 (float x) noexcept { return F8 { x, x, x, x, x, x, x, x }; }
TINDERMOOR_LANE I8 i8 (int32_t x) noexcept { return I8 { x, x, x, x, x, x, x, x }; }
TINDERMOOR_LANE F8 asFloat (I8 v) noexcept { return (F8) v; }
TINDERMOOR_LANE I8 asInt (F8 v) noexcept { return (I8) v; }
TINDERMOOR_LANE F8 bits (uint32_t b) noexcept { return asFloat (i8 ((int32_t) b)); }
TINDERMOOR_LANE F8 select (I8 mask, F8 yes, F8 no) noexcept { return asFloat ((mask & asInt (yes)) | (~mask & asInt (no))); }
TINDERMOOR_LANE I8 select (I8 mask, I8 yes, I8 no) noexcept { return (mask & yes) | (~mask & no); }
TINDERMOOR_LANE F8 load (const float* p) noexcept
{
    F8 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}
TINDERMOOR_LANE void store (float* p, F8 v) noexcept { std::memcpy (p, &v, sizeof v); }
} // namespace tindermoor::lanes8
#endif
