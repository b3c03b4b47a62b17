#include "LoFiCrusher.h"

#include <algorithm>
#include <cmath>

namespace tindermoor
{
namespace
{
inline float lowOf (Svf& f, float x) noexcept { return f.process (x).low; }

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
void LoFi::process (float* left, float* right, const float* amount, float m, int n)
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
        float wow[kBlock], flutter[kBlock], wander[kBlock], d[kBlock], yL[kBlock], yR[kBlock];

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

        for (int i = 0; i < len; ++i)
        {
            const float w = std::sin (6.2831855f * wow[i]);
            const float f = std::sin (6.2831855f * flutter[i]);
            const float ms = 9.0f + a[i] * (0.4f + 3.6f * m) * (w + 6.0f * wander[i]) + 0.12f * a[i] * (0.5f + m) * f;
            d[i] = std::max (ms * 0.001f * srf, 2.0f);
        }

        for (int i = 0; i < len; ++i)
        {
            lineL.push (l[i]);
            lineR.push (r[i]);
            yL[i] = lineL.read (d[i]);
            yR[i] = lineR.read (d[i]);
        }

        for (int i = 0; i < len; ++i)
        {
            const float drive = 1.0f + 3.0f * a[i];
            const float makeup = 1.0f + 0.35f * a[i];
            yL[i] = std::tanh (drive * yL[i]) / drive * makeup;
            yR[i] = std::tanh (drive * yR[i]) / drive * makeup;
        }

        for (int i = 0; i < len; ++i)
        {
            if (! (a[i] == toneAmount))
            {
                toneAmount = a[i];
                toneL.setCutoff (18000.0f * std::pow (0.14444445f, a[i]), srf);
                toneR.a = toneL.a;
            }
            l[i] = toneL.process (yL[i]);
            r[i] = toneR.process (yR[i]);
        }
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
    if (a <= 0.001f)
        return;

    const float srf = (float) sampleRate;

    drift = drift * 0.999f + xorshiftBipolar (rng) * 0.001f;
    if (! (a == rateAmount))
    {
        rateAmount = a;
        rateScale = std::pow (0.06f, a);
    }
    const float rate = (0.35f * a * drift + 1.0f) * (rateScale * srf);

    const int32_t c = counter;
    counter = c + 1;
    if (c > 14)
    {
        counter = 0;
        const float fc = std::min (0.45f * srf, 0.42f * rate);
        for (int ch = 0; ch < 2; ++ch)
        {
            pre1[ch].setCutoff (fc, kSection1);
            pre2[ch].setCutoff (fc, kSection2);
            post1[ch].setCutoff (fc, kSection1);
            post2[ch].setCutoff (fc, kSection2);
        }
    }

    const float pL = lowOf (pre2[0], lowOf (pre1[0], left));
    const float pR = lowOf (pre2[1], lowOf (pre1[1], right));
    follow (levelIn, std::max (std::fabs (pL), std::fabs (pR)), inCoeff);

    phase += rate / srf;
    if (phase >= 1.0f)
    {
        // Square-root compression ahead of the hold (the expander below undoes it); only a
        // sample that is held needs it, so at low hold rates most samples skip the tanh.
        const float gain = std::min (std::sqrt (0.25f / (levelIn + 0.0001f)), 20.0f);
        held[0] = std::tanh (gain * pL * 1.2f) / 1.2f;
        held[1] = std::tanh (gain * pR * 1.2f) / 1.2f;
        phase -= std::floor (phase);
    }

    const float nL = xorshiftBipolar (rng);
    const float nR = xorshiftBipolar (rng);
    const float qL = held[0] + nL * 0.004f * a;
    const float qR = held[1] + nR * 0.004f * a;

    const float oL = lowOf (post2[0], lowOf (post1[0], qL));
    const float oR = lowOf (post2[1], lowOf (post1[1], qR));
    follow (levelOut, std::max (std::fabs (oL), std::fabs (oR)), outCoeff);

    const float e = std::min (4.0f * levelOut, 4.0f);
    const float wet = std::min (8.0f * a, 1.0f);
    left = left + (oL * e - left) * wet;
    right = right + (oR * e - right) * wet;
}

} // namespace tindermoor
