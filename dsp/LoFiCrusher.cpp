#include "LoFiCrusher.h"
#include "HotPath.h"
#include "SinLanes.h"
#include "TanhLanes.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tindermoor
{
namespace
{
inline float lowOf (Svf& f, float x) noexcept { return f.process (x).low; }

// The left and right channel side by side; each lane takes the same correctly rounded
// single-precision steps as the scalar code.
#if defined(__SSE2__)
struct Lanes
{
    __m128 v;
};
inline Lanes lanes (float l, float r) noexcept { return { _mm_setr_ps (l, r, 0.0f, 0.0f) }; }
inline Lanes operator+ (Lanes a, Lanes b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline Lanes operator- (Lanes a, Lanes b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline Lanes operator* (Lanes a, Lanes b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
inline float leftOf (Lanes a) noexcept { return _mm_cvtss_f32 (a.v); }
inline float rightOf (Lanes a) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (1, 1, 1, 1))); }
#else
struct Lanes
{
    float l, r;
};
inline Lanes lanes (float l, float r) noexcept { return { l, r }; }
inline Lanes operator+ (Lanes a, Lanes b) noexcept { return { a.l + b.l, a.r + b.r }; }
inline Lanes operator- (Lanes a, Lanes b) noexcept { return { a.l - b.l, a.r - b.r }; }
inline Lanes operator* (Lanes a, Lanes b) noexcept { return { a.l * b.l, a.r * b.r }; }
inline float leftOf (Lanes a) noexcept { return a.l; }
inline float rightOf (Lanes a) noexcept { return a.r; }
#endif

// A pair of Svf sections, one per channel, as Svf::process (low output only).
struct SvfPair
{
    Lanes a1, a2, a3, ic1, ic2;

    explicit SvfPair (const Svf (&f)[2]) noexcept
        : a1 (lanes (f[0].a1, f[1].a1)), a2 (lanes (f[0].a2, f[1].a2)), a3 (lanes (f[0].a3, f[1].a3)),
          ic1 (lanes (f[0].ic1eq, f[1].ic1eq)), ic2 (lanes (f[0].ic2eq, f[1].ic2eq))
    {
    }

    void setCoefficients (Lanes c1, Lanes c2, Lanes c3) noexcept
    {
        a1 = c1;
        a2 = c2;
        a3 = c3;
    }

    void storeTo (Svf (&f)[2]) const noexcept
    {
        f[0].ic1eq = leftOf (ic1);
        f[1].ic1eq = rightOf (ic1);
        f[0].ic2eq = leftOf (ic2);
        f[1].ic2eq = rightOf (ic2);
    }

    Lanes low (Lanes x) noexcept
    {
        const Lanes two = lanes (2.0f, 2.0f);
        const Lanes e = x - ic2;
        const Lanes band = a1 * ic1 + a2 * e;
        const Lanes lo = ic2 + a2 * ic1 + a3 * e;
        ic1 = two * band - ic1;
        ic2 = two * lo - ic2;
        return lo;
    }
};

// sqrtf without the errno path, so that no call sits in the loops.
inline float squareRoot (float x) noexcept
{
#if defined(__SSE2__)
    return _mm_cvtss_f32 (_mm_sqrt_ss (_mm_set_ss (x)));
#else
    return std::sqrt (x);
#endif
}

// Rises with the rising coefficient, falls with the falling one.
inline void follow (float& level, float p, const float coeff[2]) noexcept
{
    const float c = p > level ? coeff[0] : coeff[1];
    level = (level - p) * c + p;
}
} // namespace

void LoFi::prepare (double sr)
{
    sampleRate = sr;
    const int len = (int) (0.05 * sr) + 4;
    lineL.prepare (len);
    lineR.prepare (len);
    toneAmount = std::numeric_limits<float>::quiet_NaN();
    reset();
}

void LoFi::reset()
{
    lineL.clear();
    lineR.clear();
    toneL.z = 0.0f;
    toneR.z = 0.0f;
    wowPhase = 0.0f;
    flutterPhase = 0.0f;
    drift = 0.0f;
}

void LoFi::process (float& left, float& right, float a, float m)
{
    process (&left, &right, &a, m, 1);
}

// A step at a time over the block, so that the sines and tanh of successive samples overlap;
// each sample meets the same arithmetic in the same order as when processed alone.
TINDERMOOR_HOT_PATH void LoFi::process (float* left, float* right, const float* amount, float m, int n)
{
    const float srf = (float) sampleRate;
    const float wowStep = (0.35f + 1.6f * m) / srf;
    const float flutterStep = (6.0f + 5.0f * m) / srf;

    for (int start = 0; start < n; start += kBlock)
    {
        const int len = std::min (kBlock, n - start);
        float* l = left + start;
        float* r = right + start;
        const float* a = amount + start;
        float wow[kBlock], flutter[kBlock], wander[kBlock], d[kBlock];
        float y[2 * kBlock]; // both channels in one run, for the tanh
        float* const yL = y;
        float* const yR = y + len;

        for (int i = 0; i < len; ++i)
        {
            wowPhase += wowStep;
            if (wowPhase >= 1.0f)
                wowPhase -= 1.0f;
            flutterPhase += flutterStep;
            if (flutterPhase >= 1.0f)
                flutterPhase -= 1.0f;
            drift = drift * 0.9995f + xorshiftBipolar (rng) * 0.0005f;
            wow[i] = wowPhase;
            flutter[i] = flutterPhase;
            wander[i] = drift;
        }

        float sines[2 * kBlock]; // wow, then flutter
        for (int i = 0; i < len; ++i)
        {
            sines[i] = 6.2831855f * wow[i];
            sines[len + i] = 6.2831855f * flutter[i];
        }
        sinOf (sines, sines, 2 * len);
        for (int i = 0; i < len; ++i)
        {
            const float w = sines[i];
            const float f = sines[len + i];
            const float ms = 9.0f + a[i] * (0.4f + 3.6f * m) * (w + 6.0f * wander[i]) + 0.12f * a[i] * (0.5f + m) * f;
            d[i] = std::max (ms * 0.001f * srf, 2.0f);
        }

        if (lineL.write == lineR.write && lineL.mask == lineR.mask)
        {
            // The lines move in step: one read position serves both.
            float* const bL = lineL.buf.data();
            float* const bR = lineR.buf.data();
            const int32_t mask = lineL.mask;
            int32_t w = lineL.write;
            for (int i = 0; i < len; ++i)
            {
                bL[w] = l[i];
                bR[w] = r[i];
                w = (w + 1) & mask;
                const float pos = (float) w - d[i];
                const int32_t k = (int32_t) std::floor (pos);
                const float frac = pos - (float) k;
                const int32_t k0 = k & mask, k1 = (k + 1) & mask;
                yL[i] = bL[k0] + (bL[k1] - bL[k0]) * frac;
                yR[i] = bR[k0] + (bR[k1] - bR[k0]) * frac;
            }
            lineL.write = lineR.write = w;
        }
        else
            for (int i = 0; i < len; ++i)
            {
                lineL.push (l[i]);
                lineR.push (r[i]);
                yL[i] = lineL.read (d[i]);
                yR[i] = lineR.read (d[i]);
            }

        float drive[kBlock];
        for (int i = 0; i < len; ++i)
        {
            drive[i] = 1.0f + 3.0f * a[i];
            yL[i] = drive[i] * yL[i];
            yR[i] = drive[i] * yR[i];
        }
        tanhOf (y, y, 2 * len);
        for (int i = 0; i < len; ++i)
        {
            const float makeup = 1.0f + 0.35f * a[i];
            yL[i] = yL[i] / drive[i] * makeup;
            yR[i] = yR[i] / drive[i] * makeup;
        }

        // The tone states stay in registers across the (rare) coefficient updates.
        float zL = toneL.z, zR = toneR.z;
        for (int i = 0; i < len; ++i)
        {
            if (! (a[i] == toneAmount))
            {
                toneAmount = a[i];
                toneL.setCutoff (18000.0f * std::pow (0.14444445f, a[i]), srf);
                toneR.a = toneL.a;
            }
            zL = (zL - yL[i]) * toneL.a + yL[i];
            zR = (zR - yR[i]) * toneR.a + yR[i];
            l[i] = zL;
            r[i] = zR;
        }
        toneL.z = zL;
        toneR.z = zR;
    }
}

void Crusher::prepare (double sr)
{
    sampleRate = sr;
    for (int c = 0; c < 2; ++c)
    {
        pre1[c].prepare (sr);
        pre2[c].prepare (sr);
        post1[c].prepare (sr);
        post2[c].prepare (sr);
        held[c] = 0.0f;
    }
    phase = 1.0f;
    levelIn = 0.0f;
    levelOut = 0.0f;
    drift = 0.0f;
    counter = 0;

    const float srf = (float) sr;
    inCoeff[0] = std::exp (-1.0f / (0.002f * srf));
    inCoeff[1] = std::exp (-1.0f / (0.03f * srf));
    outCoeff[0] = std::exp (-1.0f / (0.003f * srf));
    outCoeff[1] = std::exp (-1.0f / (0.045f * srf));
}

void Crusher::process (float& left, float& right, float a)
{
    process (&left, &right, &a, 1);
}

// In three passes over up to kBlock samples: first what does not depend on the signal (the
// drifting hold rate, the coefficient renewals, the hold points and the noise), then the input
// filters, level and hold values, then the output filters, level and mix. The recursions thus
// run in loops without calls, their states in registers, the two channels side by side in SSE
// lanes; every sample meets the same arithmetic in the same order as when processed alone.
TINDERMOOR_HOT_PATH void Crusher::process (float* left, float* right, const float* amount, int n)
{
    const float srf = (float) sampleRate;
    SvfPair p1 (pre1), p2 (pre2), q1 (post1), q2 (post2);

    for (int start = 0; start < n; start += kBlock)
    {
        const int len = std::min (kBlock, n - start);
        float* const l = left + start;
        float* const r = right + start;
        const float* const am = amount + start;

        // Samples at or below 0.001 are bypassed and leave every state alone.
        int at[kBlock];
        int m = 0;
        for (int i = 0; i < len; ++i)
            if (! (am[i] <= 0.001f))
                at[m++] = i;
        if (m == 0)
            continue;

        // The coefficients of the four section pairs after each renewal; renewal[k] is the
        // index of the set that starts at active sample k, or -1.
        struct Coefficients
        {
            Lanes a1, a2, a3;
        };
        constexpr int kSets = kBlock / 16 + 1;
        Coefficients sets[kSets][4];
        int renewal[kBlock];
        bool holds[kBlock];
        float noiseL[kBlock], noiseR[kBlock];
        int numSets = 0;
        {
            float drift_ = drift, phase_ = phase;
            int32_t counter_ = counter;
            uint32_t rng_ = rng;
            for (int k = 0; k < m; ++k)
            {
                const float a = am[at[k]];
                drift_ = drift_ * 0.999f + xorshiftBipolar (rng_) * 0.001f;
                if (! (a == rateAmount))
                {
                    rateAmount = a;
                    rateScale = std::pow (0.06f, a);
                }
                const float rate = (0.35f * a * drift_ + 1.0f) * (rateScale * srf);

                const int32_t c = counter_;
                counter_ = c + 1;
                renewal[k] = -1;
                if (c > 14)
                {
                    counter_ = 0;
                    renewCoefficients (std::min (0.45f * srf, 0.42f * rate));
                    Coefficients* set = sets[numSets];
                    const Svf (*pairs[4])[2] = { &pre1, &pre2, &post1, &post2 };
                    for (int q = 0; q < 4; ++q)
                    {
                        const Svf (&f)[2] = *pairs[q];
                        set[q] = { lanes (f[0].a1, f[1].a1), lanes (f[0].a2, f[1].a2), lanes (f[0].a3, f[1].a3) };
                    }
                    renewal[k] = numSets++;
                }

                phase_ += rate / srf;
                holds[k] = phase_ >= 1.0f;
                if (holds[k])
                    phase_ -= std::floor (phase_);

                noiseL[k] = xorshiftBipolar (rng_);
                noiseR[k] = xorshiftBipolar (rng_);
            }
            drift = drift_;
            phase = phase_;
            counter = counter_;
            rng = rng_;
        }

        // Input filters and level; the values to hold go through the tanh together.
        float toHold[2 * kBlock];
        int numHolds = 0;
        {
            float levelIn_ = levelIn;
            for (int k = 0; k < m; ++k)
            {
                if (renewal[k] >= 0)
                {
                    const Coefficients* set = sets[renewal[k]];
                    p1.setCoefficients (set[0].a1, set[0].a2, set[0].a3);
                    p2.setCoefficients (set[1].a1, set[1].a2, set[1].a3);
                }
                const int i = at[k];
                const Lanes pre = p2.low (p1.low (lanes (l[i], r[i])));
                const float pL = leftOf (pre), pR = rightOf (pre);
                follow (levelIn_, std::max (std::fabs (pL), std::fabs (pR)), inCoeff);
                if (holds[k])
                {
                    // Square-root compression ahead of the hold (the expander below undoes it).
                    const float gain = std::min (squareRoot (0.25f / (levelIn_ + 0.0001f)), 20.0f);
                    toHold[numHolds++] = gain * pL * 1.2f;
                    toHold[numHolds++] = gain * pR * 1.2f;
                }
            }
            levelIn = levelIn_;
        }
        if (numHolds > 0)
            tanhOf (toHold, toHold, numHolds);

        // Noise, output filters, expander and mix.
        {
            float levelOut_ = levelOut, held0 = held[0], held1 = held[1];
            const float* nextHold = toHold;
            for (int k = 0; k < m; ++k)
            {
                if (renewal[k] >= 0)
                {
                    const Coefficients* set = sets[renewal[k]];
                    q1.setCoefficients (set[2].a1, set[2].a2, set[2].a3);
                    q2.setCoefficients (set[3].a1, set[3].a2, set[3].a3);
                }
                if (holds[k])
                {
                    held0 = nextHold[0] / 1.2f;
                    held1 = nextHold[1] / 1.2f;
                    nextHold += 2;
                }
                const int i = at[k];
                const float a = am[i];
                const Lanes q = lanes (held0, held1) + lanes (noiseL[k], noiseR[k]) * lanes (0.004f, 0.004f) * lanes (a, a);

                const Lanes o = q2.low (q1.low (q));
                follow (levelOut_, std::max (std::fabs (leftOf (o)), std::fabs (rightOf (o))), outCoeff);

                const float e = std::min (4.0f * levelOut_, 4.0f);
                const float wet = std::min (8.0f * a, 1.0f);
                const Lanes x = lanes (l[i], r[i]);
                const Lanes y = x + (o * lanes (e, e) - x) * lanes (wet, wet);
                l[i] = leftOf (y);
                r[i] = rightOf (y);
            }
            levelOut = levelOut_;
            held[0] = held0;
            held[1] = held1;
        }
    }

    p1.storeTo (pre1);
    p2.storeTo (pre2);
    q1.storeTo (post1);
    q2.storeTo (post2);
}

// All eight sections run at one rate and cutoff: two of them are solved, the others take
// their coefficients (the tangent is the same for all).
void Crusher::renewCoefficients (float fc) noexcept
{
    pre1[0].setCutoff (fc, kSection1);
    pre2[0].setCutoff (fc, kSection2);
    auto copy = [] (Svf& to, const Svf& from) {
        to.g = from.g;
        to.k = from.k;
        to.a1 = from.a1;
        to.a2 = from.a2;
        to.a3 = from.a3;
    };
    for (Svf* f : { &pre1[1], &post1[0], &post1[1] })
    {
        if (f->sampleRate == pre1[0].sampleRate)
            copy (*f, pre1[0]);
        else
            f->setCutoff (fc, kSection1);
    }
    for (Svf* f : { &pre2[1], &post2[0], &post2[1] })
    {
        if (f->sampleRate == pre2[0].sampleRate)
            copy (*f, pre2[0]);
        else
            f->setCutoff (fc, kSection2);
    }
}

} // namespace tindermoor
