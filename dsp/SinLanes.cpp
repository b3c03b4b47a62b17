#include "SinLanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__GLIBC__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TINDERMOOR_SIN_LANES 1
#include <immintrin.h>
#endif

namespace tindermoor
{
#if TINDERMOOR_SIN_LANES
namespace
{
// glibc picks its FMA sinf when both are usable; the lanes follow that build only.
bool detectFmaLanes() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}
const bool fmaLanes = detectFmaLanes();

double fromBits (uint64_t b) noexcept
{
    double d;
    std::memcpy (&d, &b, sizeof d);
    return d;
}

// Constants of the algorithm: 2^24 * 2 / pi and pi / 2 for the reduction; the cosine and sine
// polynomials on [-pi/4, pi/4] (the second table half is the same with the cosine's negated).
const double kHalfPiInv = fromBits (0x41645f306dc9c883ull), kHalfPi = fromBits (0x3ff921fb54442d18ull);
const double kC0 = 1.0, kC1 = fromBits (0xbfdffffffd0c621cull), kC2 = fromBits (0x3fa55553e1068f19ull),
             kC3 = fromBits (0xbf56c087e89a359dull), kC4 = fromBits (0x3ef99343027bf8c3ull);
const double kS1 = fromBits (0xbfc555545995a603ull), kS2 = fromBits (0x3f81107605230bc4ull),
             kS3 = fromBits (0xbf2994eb3774cf24ull);

// Four values; lanes of 120 and more (or non-finite) are left for sinf, flagged in the mask.
__attribute__ ((target ("avx2,fma"))) __m128 sinLanes (__m128 y, int& toSinf) noexcept
{
    const __m128i top = _mm_and_si128 (_mm_srli_epi32 (_mm_castps_si128 (y), 20), _mm_set1_epi32 (0x7ff));
    const __m256d x = _mm256_cvtps_pd (y);

    // n = x / (pi / 2) rounded (by the shift of the 2^24 scaled product), x - n pi / 2 fused.
    // Below pi / 4 n is 0 and the reduction leaves x as it is.
    const __m256d r = _mm256_mul_pd (x, _mm256_set1_pd (kHalfPiInv));
    const __m128i n = _mm_srai_epi32 (_mm_add_epi32 (_mm256_cvttpd_epi32 (r), _mm_set1_epi32 (0x800000)), 24);
    const __m256d xr = _mm256_fnmadd_pd (_mm256_cvtepi32_pd (n), _mm256_set1_pd (kHalfPi), x);
    const __m256d x2 = _mm256_mul_pd (xr, xr);

    // Even quadrants: the sine polynomial.
    const __m256d x3 = _mm256_mul_pd (x2, xr);
    const __m256d s1 = _mm256_fmadd_pd (x2, _mm256_set1_pd (kS3), _mm256_set1_pd (kS2));
    const __m256d x7 = _mm256_mul_pd (x2, x3);
    const __m256d s = _mm256_fmadd_pd (x3, _mm256_set1_pd (kS1), xr);
    const __m256d sinPart = _mm256_fmadd_pd (s1, x7, s);

    // Odd quadrants: the cosine polynomial.
    const __m256d x4 = _mm256_mul_pd (x2, x2);
    const __m256d c1 = _mm256_fmadd_pd (x2, _mm256_set1_pd (kC1), _mm256_set1_pd (kC0));
    const __m256d c2 = _mm256_fmadd_pd (x2, _mm256_set1_pd (kC4), _mm256_set1_pd (kC3));
    const __m256d x6 = _mm256_mul_pd (x2, x4);
    const __m256d c = _mm256_fmadd_pd (x4, _mm256_set1_pd (kC2), c1);
    const __m256d cosPart = _mm256_fmadd_pd (c2, x6, c);

    // Quadrants 2 and 3 negate (the table's signs; rounding is symmetric, so negating the
    // result equals negating the inputs as the table does).
    const __m256i n64 = _mm256_cvtepi32_epi64 (n);
    const __m256d odd = _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (n64, _mm256_set1_epi64x (1)), _mm256_set1_epi64x (1)));
    const __m256d flip = _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_and_si256 (n64, _mm256_set1_epi64x (2)), 62));
    const __m256d v = _mm256_xor_pd (_mm256_blendv_pd (sinPart, cosPart, odd), flip);
    __m128 out = _mm256_cvtpd_ps (v);

    // Below 2^-12 sinf is the argument itself.
    const __m128 tiny = _mm_castsi128_ps (_mm_cmplt_epi32 (top, _mm_set1_epi32 (0x398)));
    out = _mm_blendv_ps (out, y, tiny);
    toSinf = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (top, _mm_set1_epi32 (0x42e))));
    return out;
}

__attribute__ ((target ("avx2,fma"))) void sinOfLanes (const float* in, float* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        int toSinf = 0;
        const __m128 y = _mm_loadu_ps (in + i);
        const __m128 s = sinLanes (y, toSinf);
        if (toSinf == 0)
        {
            _mm_storeu_ps (out + i, s);
            continue;
        }
        float v[4], r[4];
        _mm_storeu_ps (v, y);
        _mm_storeu_ps (r, s);
        for (int j = 0; j < 4; ++j)
            out[i + j] = (toSinf >> j) & 1 ? std::sin (v[j]) : r[j];
    }
    for (; i < n; ++i)
        out[i] = std::sin (in[i]);
}
} // namespace

void sinOf (const float* in, float* out, int n) noexcept
{
    if (fmaLanes)
    {
        sinOfLanes (in, out, n);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = std::sin (in[i]);
}

bool sinLanesInUse() noexcept { return fmaLanes; }
#else
void sinOf (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::sin (in[i]);
}

bool sinLanesInUse() noexcept { return false; }
#endif
} // namespace tindermoor
