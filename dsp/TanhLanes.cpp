#include "TanhLanes.h"
#include "HotPath.h"
#include "Lanes8.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__GLIBC__) && TINDERMOOR_LANES8
#define TINDERMOOR_TANH_LANES 1
#endif

namespace tindermoor
{
#if TINDERMOOR_TANH_LANES
namespace
{
using namespace lanes8;

// expm1 of u, for the arguments tanh hands it: u in (-2, 0) or in [2, 44).
TINDERMOOR_LANE F8 expm1ForTanh (F8 u) noexcept
{
    const F8 one = f8 (1.0f), half = f8 (0.5f);
    const F8 ln2Hi = bits (0x3f317180u), ln2Lo = bits (0x3717f7d1u), invLn2 = bits (0x3fb8aa3bu);

    const I8 hu = asInt (u) & i8 (0x7fffffff);
    const I8 negative = u < f8 (0.0f);

    // k: 0 up to 0.5 ln 2, the sign up to 1.5 ln 2, above that u / ln 2 rounded (truncated
    // after adding a signed half).
    const I8 kRounded = __builtin_convertvector (invLn2 * u + select (negative, f8 (-0.5f), half), I8);
    const I8 kSign = select (negative, i8 (-1), i8 (1));
    const I8 k = (hu > i8 (0x3eb17218)) & select (hu < i8 (0x3f851592), kSign, kRounded);

    // With k = 0 these leave u as it is and c = 0.
    const F8 t = __builtin_convertvector (k, F8);
    const F8 hi = u - t * ln2Hi;
    const F8 lo = t * ln2Lo;
    const F8 x = hi - lo;
    const F8 c = (hi - x) - lo;

    const F8 hfx = half * x;
    const F8 hxs = x * hfx;
    F8 r1 = bits (0xb457edbbu) * hxs + bits (0x36867e54u);
    r1 = r1 * hxs + bits (0xb8a670cdu);
    r1 = r1 * hxs + bits (0x3ad00d01u);
    r1 = r1 * hxs + bits (0xbd088889u);
    r1 = r1 * hxs + one;
    const F8 tt = f8 (3.0f) - r1 * hfx;
    const F8 e = hxs * ((r1 - tt) / (f8 (6.0f) - x * tt));

    const F8 atZero = x - (x * e - hxs);
    const F8 e2 = (x * (e - c) - c) - hxs;
    const F8 atMinusOne = half * (x - e2) - half;

    // 2^k times y, by adding k to the exponent field.
    const I8 kExp = k << 23;
    const F8 pow2MinusK = asFloat ((i8 (0x7f) - k) << 23);
    const F8 d = e2 - x;
    const F8 farOut = asFloat (asInt (one - d) + kExp) - one;                 // k <= -2 or k > 56
    const F8 midRange = asFloat (asInt ((one - pow2MinusK) - d) + kExp);      // 2 <= k < 23
    const F8 highRange = asFloat (asInt ((x - (e2 + pow2MinusK)) + one) + kExp); // 23 <= k <= 56

    F8 y = select (k < i8 (23), midRange, highRange);
    y = select ((k < i8 (-1)) | (k > i8 (56)), farOut, select (k > i8 (1), y, atMinusOne));
    y = select (k == i8 (0), atZero, y);
    // Below 2^-25 expm1 (u) is u.
    return select (hu < i8 (0x33000000), u, y);
}

TINDERMOOR_LANE F8 tanhLanes (F8 v) noexcept
{
    const F8 one = f8 (1.0f), two = f8 (2.0f);
    const I8 ix = asInt (v) & i8 (0x7fffffff);
    const I8 sign = asInt (v) & i8 ((int32_t) 0x80000000u);
    const F8 ax = asFloat (ix);

    // From 1 up: 1 - 2 / (expm1 (2|x|) + 2); below: -expm1 (-2|x|) / (expm1 (-2|x|) + 2).
    const I8 large = ix > i8 (0x3f7fffff);
    const F8 t = expm1ForTanh (select (large, ax + ax, ax * f8 (-2.0f)));
    const F8 q = select (large, two, asFloat (asInt (t) ^ i8 ((int32_t) 0x80000000u))) / (t + two);
    F8 z = select (large, one - q, q);
    // From 22 up (and at infinity) the result is 1.
    z = select (ix > i8 (0x41afffff), one, z);
    z = asFloat (asInt (z) | sign);
    // Below 2^-55 (and at zero): x (1 + x); a NaN stays that NaN, quietened.
    z = select (ix < i8 (0x24000000), v * (one + v), z);
    return select (ix > i8 (0x7f800000), v + v, z);
}
TINDERMOOR_LANE void tanhRun (const float* in, float* out, int n) noexcept
{
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        store (out + i, tanhLanes (load (in + i)));
    const int rest = n - i;
    if (rest > 0)
    {
        F8 v {};
        std::memcpy (&v, in + i, sizeof (float) * (size_t) rest);
        v = tanhLanes (v);
        std::memcpy (out + i, &v, sizeof (float) * (size_t) rest);
    }
}
} // namespace

TINDERMOOR_HOT_PATH void tanhOf (const float* in, float* out, int n) noexcept { tanhRun (in, out, n); }

void tanhOfPlain (const float* in, float* out, int n) noexcept { tanhRun (in, out, n); }
#else
void tanhOf (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::tanh (in[i]);
}

void tanhOfPlain (const float* in, float* out, int n) noexcept { tanhOf (in, out, n); }
#endif
} // namespace tindermoor
