#include "Reverb.h"

#include <algorithm>
#include <cmath>

namespace tindermoor
{
namespace
{
// Lengths at the reference rate.
constexpr int kInputAp[4] = { 142, 107, 379, 277 };
constexpr float kInputGain[4] = { 0.75f, 0.75f, 0.625f, 0.625f };
constexpr int kTankA[4] = { 672, 4453, 1800, 3720 }; // allpass base, line1, allpass 2, line2
constexpr int kTankB[4] = { 908, 4217, 2656, 3163 };
constexpr int kTapL[7] = { 266, 2974, 1913, 1996, 1990, 187, 1066 };
constexpr int kTapR[7] = { 353, 3627, 1228, 2673, 2111, 335, 121 };

// n scaled to the rate, halves away from zero; anything below 2 becomes 1.
int32_t scaled (int n, double x)
{
    const int32_t v = (int32_t) std::round ((double) n * x);
    return v < 2 ? 1 : v;
}

void prepareHalf (Reverb::T& t, const int (&len)[4], double x, float modDepth)
{
    t.apBase = (float) scaled (len[0], x);
    t.apLine.prepare ((int) (modDepth + t.apBase) + 8);
    t.line1Len = scaled (len[1], x);
    t.ap2Len = scaled (len[2], x);
    t.line2Len = scaled (len[3], x);
    t.line1.prepare (t.line1Len + 5);
    t.apLine2.prepare (t.ap2Len + 5);
    t.line2.prepare (t.line2Len + 5);
}

inline float highOf (Svf& f, float x) noexcept { return f.highOf (x, f.process (x)); }
} // namespace

void Reverb::prepare (double sr)
{
    const double x = sr / kReferenceRate;
    const float srf = (float) sr;
    sampleRate = sr;

    for (int i = 0; i < 4; ++i)
        inputAp[i].prepare (scaled (kInputAp[i], x));

    modDepth = (float) (16.0 * x);
    prepareHalf (tankA, kTankA, x, modDepth);
    prepareHalf (tankB, kTankB, x, modDepth);

    const float sum = (float) tankA.line1Len + tankA.apBase + (float) tankA.ap2Len + (float) tankA.line2Len
                      + tankB.apBase + (float) tankB.line1Len + (float) tankB.ap2Len + (float) tankB.line2Len;
    loopLen = 0.5 * (double) sum;

    for (int i = 0; i < 7; ++i)
    {
        tapL[i] = scaled (kTapL[i], x);
        tapR[i] = scaled (kTapR[i], x);
    }

    inputLp.setCutoff (9500.0f, srf);
    damp[0].setCutoff (6500.0f, srf);
    damp[1].setCutoff (6500.0f, srf);

    lowCut1.prepare (sr);
    lowCut2.prepare (sr);
    // Always renewed here, even when the cutoff is already 80 Hz: coefficients of the
    // previous rate would put the low cut at the wrong frequency.
    lowCutHz = 80.0f;
    setLowCutCoefficients (80.0f);

    reset();

    setDecay (0.5f);
}

void Reverb::reset()
{
    for (auto& ap : inputAp)
        ap.clear();
    for (T* t : { &tankA, &tankB })
    {
        t->apLine.clear();
        t->line1.clear();
        t->apLine2.clear();
        t->line2.clear();
        t->out = 0.0f;
        t->apState = 0.0f;
    }
    damp[0].z = 0.0f;
    damp[1].z = 0.0f;
    inputLp.z = 0.0f;
    lowCut1.ic1eq = lowCut1.ic2eq = 0.0f;
    lowCut2.ic1eq = lowCut2.ic2eq = 0.0f;
    lfoTime = 0.0f;
    tailSilent = true;
}

void Reverb::setDecay (float d)
{
    if (d >= 0.97f)
    {
        feedback = 1.0f;
        infinite = true;
        return;
    }
    // The tail falls by 60 dB in 2T seconds.
    const float t = std::pow (40.0f, std::max (d, 0.0f) / 0.97f) * 0.5f;
    const float g = (float) std::pow (10.0, -3.0 * loopLen / (2.0 * (double) t * sampleRate));
    feedback = std::min (0.9995f, g);
    infinite = false;
}

void Reverb::setLowCut (float cutoffHz)
{
    const float fc = std::clamp (cutoffHz, 10.0f, 1000.0f);
    if (std::fabs (fc - lowCutHz) < 0.01f)
        return;
    lowCutHz = fc;
    setLowCutCoefficients (fc);
}

void Reverb::setLowCutCoefficients (float fc)
{
    lowCut1.setCutoff (fc, kLowCutDamping);
    lowCut2.setCutoff (fc, kLowCutDamping);
}

float Reverb::runHalf (T& t, int index, float in, float mod, float fb)
{
    // Modulated allpass, read before the write; first-order allpass interpolation when swept.
    DelayLine& ap = t.apLine;
    const int32_t w = ap.write;
    float e;
    if (modOn)
    {
        const float pos = t.apBase + mod;
        const int32_t i = (int32_t) std::floor (pos - 0.5f);
        const float frac = pos - (float) i;
        const float eta = (1.0f - frac) / (1.0f + frac);
        e = ap.buf[(size_t) ((w - i) & ap.mask)] * eta + ap.buf[(size_t) ((w - i - 1) & ap.mask)] - eta * t.apState;
        t.apState = e;
    }
    else
    {
        e = ap.buf[(size_t) ((w - (int32_t) t.apBase) & ap.mask)];
    }
    const float v = in - 0.7f * e;
    ap.push (v);
    t.line1.push (e + 0.7f * v);

    float r = t.line1.tap (t.line1Len);
    if (! infinite)
        r = damp[index].process (r);

    const float l = t.apLine2.tap (t.ap2Len);
    const float u = fb * r + 0.5f * l;
    t.apLine2.push (u);
    t.line2.push (l - 0.5f * u);

    const float s = t.line2.tap (t.line2Len);
    t.out = 0.5f * std::tanh (2.0f * s);
    return t.out;
}

void Reverb::process (float& left, float& right, float a)
{
    if (a <= 0.001f && tailSilent)
        return;

    float m = (left + right) * 0.5f;
    m = highOf (lowCut1, m);
    m = highOf (lowCut2, m);
    m = inputLp.process (m);
    for (int i = 0; i < 4; ++i)
        m = inputAp[i].process (m, kInputGain[i]);

    lfoTime = 1.0f / (float) sampleRate + lfoTime;
    if (lfoTime > 1000.0f)
        lfoTime -= 1000.0f;
    // Without modulation the tank reads its allpasses at the base delay and never looks at these.
    float modA = 0.0f, modB = 0.0f;
    if (modOn)
    {
        modA = std::sin (3.8327432f * lfoTime) * modDepth;
        modB = std::cos (5.215044f * lfoTime) * modDepth;
    }

    const float fb = feedback;
    const float inA = m + fb * tankB.out;
    const float inB = m + fb * tankA.out;
    runHalf (tankA, 0, inA, modA, fb);
    runHalf (tankB, 1, inB, modB, fb);

    const float yL = 0.42f * (tankB.line1.tap (tapL[0]) + tankB.line1.tap (tapL[1]) - tankB.apLine2.tap (tapL[2])
                              + tankB.line2.tap (tapL[3]) - tankA.line1.tap (tapL[4]) - tankA.apLine2.tap (tapL[5])
                              - tankA.line2.tap (tapL[6]));
    const float yR = 0.42f * (tankA.line1.tap (tapR[0]) + tankA.line1.tap (tapR[1]) - tankA.apLine2.tap (tapR[2])
                              + tankA.line2.tap (tapR[3]) - tankB.line1.tap (tapR[4]) - tankB.apLine2.tap (tapR[5])
                              - tankB.line2.tap (tapR[6]));

    tailSilent = a <= 0.001f && std::fabs (yL) + std::fabs (yR) < 0.0000001f;

    const float dry = 1.0f - 0.5f * a;
    left = left * dry + yL * a;
    right = right * dry + yR * a;
}

} // namespace tindermoor
