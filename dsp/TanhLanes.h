#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// tanhf four at a time. The stages' sound is defined by the platform's tanhf, the classic
// float algorithm: tanh from expm1 of 2|x|, expm1 by reduction with ln 2 and a short rational
// polynomial. This is that algorithm with every lane taking the same correctly rounded steps
// in the same order, the branches turned into selects, so each lane equals tanhf bit for bit
// (checked over all 2^32 inputs by the tanh sweep benchmark, sampled in the tests).
namespace tindermoor
{

#if defined(__SSE2__)
namespace tanhlanes
{
inline __m128 bitsAsFloat (unsigned v) noexcept { return _mm_castsi128_ps (_mm_set1_epi32 ((int) v)); }
inline __m128 select (__m128 mask, __m128 yes, __m128 no) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, yes), _mm_andnot_ps (mask, no));
}
inline __m128i select (__m128i mask, __m128i yes, __m128i no) noexcept
{
    return _mm_or_si128 (_mm_and_si128 (mask, yes), _mm_andnot_si128 (mask, no));
}

// expm1 of u, for the arguments tanh hands it: u in (-2, 0) or in [2, 44).
inline __m128 expm1ForTanh (__m128 u) noexcept
{
    const __m128 one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f);
    const __m128 ln2Hi = bitsAsFloat (0x3f317180u), ln2Lo = bitsAsFloat (0x3717f7d1u);
    const __m128 invLn2 = bitsAsFloat (0x3fb8aa3bu);

    const __m128i hu = _mm_and_si128 (_mm_castps_si128 (u), _mm_set1_epi32 (0x7fffffff));
    const __m128 negative = _mm_cmplt_ps (u, _mm_setzero_ps());

    // k: 0 up to 0.5 ln 2, the sign up to 1.5 ln 2, above that u / ln 2 rounded (truncated
    // after adding a signed half).
    const __m128 roundHalf = select (negative, _mm_set1_ps (-0.5f), half);
    const __m128i kRounded = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (invLn2, u), roundHalf));
    const __m128i kSign = select (_mm_castps_si128 (negative), _mm_set1_epi32 (-1), _mm_set1_epi32 (1));
    const __m128i reduced = _mm_cmpgt_epi32 (hu, _mm_set1_epi32 (0x3eb17218));
    const __m128i nearOne = _mm_cmplt_epi32 (hu, _mm_set1_epi32 (0x3f851592));
    const __m128i k = _mm_and_si128 (reduced, select (nearOne, kSign, kRounded));

    // With k = 0 these leave u as it is and c = 0.
    const __m128 t = _mm_cvtepi32_ps (k);
    const __m128 hi = _mm_sub_ps (u, _mm_mul_ps (t, ln2Hi));
    const __m128 lo = _mm_mul_ps (t, ln2Lo);
    const __m128 x = _mm_sub_ps (hi, lo);
    const __m128 c = _mm_sub_ps (_mm_sub_ps (hi, x), lo);

    const __m128 hfx = _mm_mul_ps (half, x);
    const __m128 hxs = _mm_mul_ps (x, hfx);
    __m128 r1 = _mm_add_ps (_mm_mul_ps (bitsAsFloat (0xb457edbbu), hxs), bitsAsFloat (0x36867e54u));
    r1 = _mm_add_ps (_mm_mul_ps (r1, hxs), bitsAsFloat (0xb8a670cdu));
    r1 = _mm_add_ps (_mm_mul_ps (r1, hxs), bitsAsFloat (0x3ad00d01u));
    r1 = _mm_add_ps (_mm_mul_ps (r1, hxs), bitsAsFloat (0xbd088889u));
    r1 = _mm_add_ps (_mm_mul_ps (r1, hxs), one);
    const __m128 tt = _mm_sub_ps (_mm_set1_ps (3.0f), _mm_mul_ps (r1, hfx));
    const __m128 e = _mm_mul_ps (hxs, _mm_div_ps (_mm_sub_ps (r1, tt), _mm_sub_ps (_mm_set1_ps (6.0f), _mm_mul_ps (x, tt))));

    const __m128 atZero = _mm_sub_ps (x, _mm_sub_ps (_mm_mul_ps (x, e), hxs));

    const __m128 e2 = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (x, _mm_sub_ps (e, c)), c), hxs);
    const __m128 atMinusOne = _mm_sub_ps (_mm_mul_ps (half, _mm_sub_ps (x, e2)), half);

    // 2^k times y, by adding k to the exponent field.
    const __m128i kExp = _mm_slli_epi32 (k, 23);
    auto scaled = [kExp] (__m128 y) { return _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (y), kExp)); };
    const __m128 pow2MinusK = _mm_castsi128_ps (_mm_slli_epi32 (_mm_sub_epi32 (_mm_set1_epi32 (0x7f), k), 23));
    const __m128 d = _mm_sub_ps (e2, x);
    const __m128 farOut = _mm_sub_ps (scaled (_mm_sub_ps (one, d)), one);           // k <= -2 or k > 56
    const __m128 midRange = scaled (_mm_sub_ps (_mm_sub_ps (one, pow2MinusK), d)); // 2 <= k < 23
    const __m128 highRange = scaled (_mm_add_ps (_mm_sub_ps (x, _mm_add_ps (e2, pow2MinusK)), one)); // 23 <= k <= 56

    const __m128i kAbove1 = _mm_cmpgt_epi32 (k, _mm_set1_epi32 (1));
    const __m128i kBelow23 = _mm_cmplt_epi32 (k, _mm_set1_epi32 (23));
    const __m128i kAbove56 = _mm_cmpgt_epi32 (k, _mm_set1_epi32 (56));
    const __m128i kBelowM1 = _mm_cmplt_epi32 (k, _mm_set1_epi32 (-1));
    __m128 y = select (_mm_castsi128_ps (kBelow23), midRange, highRange);
    y = select (_mm_castsi128_ps (_mm_or_si128 (kBelowM1, kAbove56)), farOut,
                select (_mm_castsi128_ps (kAbove1), y, atMinusOne));
    y = select (_mm_castsi128_ps (_mm_cmpeq_epi32 (k, _mm_setzero_si128())), atZero, y);
    // Below 2^-25 expm1 (u) is u.
    return select (_mm_castsi128_ps (_mm_cmplt_epi32 (hu, _mm_set1_epi32 (0x33000000))), u, y);
}
} // namespace tanhlanes

// tanhf of each lane.
inline __m128 tanhLanes (__m128 v) noexcept
{
    using namespace tanhlanes;
    const __m128 one = _mm_set1_ps (1.0f), two = _mm_set1_ps (2.0f);
    const __m128i bits = _mm_castps_si128 (v);
    const __m128i ix = _mm_and_si128 (bits, _mm_set1_epi32 (0x7fffffff));
    const __m128 sign = _mm_castsi128_ps (_mm_and_si128 (bits, _mm_set1_epi32 ((int) 0x80000000u)));
    const __m128 ax = _mm_castsi128_ps (ix);

    // From 1 up: 1 - 2 / (expm1 (2|x|) + 2); below: -expm1 (-2|x|) / (expm1 (-2|x|) + 2).
    const __m128 large = _mm_castsi128_ps (_mm_cmpgt_epi32 (ix, _mm_set1_epi32 (0x3f7fffff)));
    const __m128 u = select (large, _mm_add_ps (ax, ax), _mm_mul_ps (ax, _mm_set1_ps (-2.0f)));
    const __m128 t = expm1ForTanh (u);
    const __m128 q = _mm_div_ps (select (large, two, _mm_xor_ps (t, _mm_set1_ps (-0.0f))), _mm_add_ps (t, two));
    __m128 z = select (large, _mm_sub_ps (one, q), q);
    // From 22 up (and at infinity) the result is 1.
    z = select (_mm_castsi128_ps (_mm_cmpgt_epi32 (ix, _mm_set1_epi32 (0x41afffff))), one, z);
    z = _mm_or_ps (z, sign);
    // Below 2^-55 (and at zero): x (1 + x); a NaN stays that NaN, quietened.
    z = select (_mm_castsi128_ps (_mm_cmplt_epi32 (ix, _mm_set1_epi32 (0x24000000))), _mm_mul_ps (v, _mm_add_ps (one, v)), z);
    return select (_mm_castsi128_ps (_mm_cmpgt_epi32 (ix, _mm_set1_epi32 (0x7f800000))), _mm_add_ps (v, v), z);
}
#endif

// out[i] = tanhf (in[i]) for n values; in and out may be the same array.
inline void tanhOf (const float* in, float* out, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (out + i, tanhLanes (_mm_loadu_ps (in + i)));
    const int left = n - i;
    if (left > 0)
    {
        float rest[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        for (int j = 0; j < left && j < 4; ++j)
            rest[j] = in[i + j];
        _mm_storeu_ps (rest, tanhLanes (_mm_loadu_ps (rest)));
        for (int j = 0; j < left && j < 4; ++j)
            out[i + j] = rest[j];
    }
#else
    for (; i < n; ++i)
        out[i] = std::tanh (in[i]);
#endif
}

} // namespace tindermoor
