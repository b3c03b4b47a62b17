#include "Saturation.h"

#include <algorithm>
#include <cmath>

namespace tindermoor
{
namespace
{
// Circuit: 9 V supply, Rc 10k, Re 1k, beta 250, Is 6.734e-15 A, Vt 25.85 mV.
constexpr double kSupply = 9.0;
constexpr double kRc = 10000.0;
constexpr double kRe = 1000.0;
constexpr double kAlpha = 0.9960159362549801; // beta / (beta + 1)
constexpr double kIs = 6.734e-15;
constexpr double kVt = 0.02585;
constexpr double kVtAlpha = 0.025747011952191236;
constexpr double kVbeGuess = 0.62;
constexpr double kVceSat = 0.1;
constexpr double kKnee = 0.04;

constexpr int kTableSize = 4097;

// One stage read at the half-sample point and at the sample, averaged, and turned
// non-inverting around the quiescent voltage.
inline float evaluateStage (const float* t, float h, float prev, float gain, float bias, float quiescent, float norm)
{
    const float mid = (prev + h) * 0.5f;
    return ((quiescent - TransistorStage::read (t, mid * gain + bias))
            + (quiescent - TransistorStage::read (t, h * gain + bias)))
           * 0.5f / norm;
}
} // namespace

std::vector<float> TransistorStage::buildTable()
{
    std::vector<float> t (kTableSize, 0.0f);
    for (int i = 0; i < kTableSize; ++i)
        t[(size_t) i] = (float) collectorVoltage ((double) i * 3.0 * 0.000244140625);
    return t;
}

double TransistorStage::collectorVoltage (double vin)
{
    if (! (vin > 0.0))
        return kSupply; // cut off

    // Solve the emitter loop for the emitter current: Newton, guarded by a bisection bracket.
    double lo = 0.0;
    double hi = vin / kRe;
    double ie = (vin - kVbeGuess) / kRe;
    if (! (ie > 1e-12))
        ie = 1e-12;

    for (int pass = 1; pass <= 60; ++pass)
    {
        const double f = kRe * ie + kVt * std::log (kAlpha * ie / kIs + 1.0) - vin;
        if (f <= 0.0)
            lo = ie;
        else
            hi = ie;
        const double slope = kRe + kVtAlpha / (kAlpha * ie + kIs);
        double next = ie - f / slope;
        if (! (next > lo && next < hi))
            next = (lo + hi) * 0.5;
        const bool done = std::fabs (next - ie) < 1e-15 || pass == 60;
        ie = next;
        if (done)
            break;
    }

    // Ideal collector voltage bent by a soft knee onto the emitter voltage plus Vce(sat).
    const double base = kRe * ie + kVceSat;
    double u = (kSupply - kAlpha * ie * kRc - base) / kKnee;
    if (u <= 30.0)
        u = std::log1p (std::exp (u));
    return kKnee * u + base;
}

OperatingPoint transistorOperatingPoint (float gain, float biasVolts)
{
    OperatingPoint op;
    op.quiescent = TransistorStage::lookup (biasVolts);
    const float slope = (TransistorStage::lookup (biasVolts - 0.002f) - TransistorStage::lookup (biasVolts + 0.002f)) / 0.004f;
    const float s = std::max (slope, 0.5f) * gain;
    op.norm = s / std::sqrt (std::max (s / 4.5f, 1.0f));
    return op;
}

void TransistorStage::prepare (double sr)
{
    sampleRate = sr;
    table();
    const float srf = (float) sr;
    for (int c = 0; c < 2; ++c)
    {
        hp[c].setCutoff (70.0f, srf);
        lp[c].setCutoff (7500.0f, srf);
        dc[c].prepare (sr);
        prevIn[c] = 0.0f;
    }
    lastAmount = -1.0f;
    lastBias = -1.0f;
}

void TransistorStage::process (float& left, float& right, float amount, float bias)
{
    process (&left, &right, &amount, bias, 1);
}

// Taken a section at a time over the block, so that the table reads of successive samples
// overlap instead of queueing behind one long chain per sample; each sample meets the same
// arithmetic in the same order as when processed alone.
void TransistorStage::process (float* left, float* right, const float* amount, float bias, int n)
{
    const float* t = table().data();
    for (int start = 0; start < n; start += kBlock)
    {
        const int len = std::min (kBlock, n - start);
        int at[kBlock];
        float gain[kBlock], volts[kBlock], rest[kBlock], scale[kBlock], wet[kBlock];
        int m = 0;
        for (int i = 0; i < len; ++i)
        {
            const float a = amount[start + i];
            if (a <= 0.001f)
                continue; // skipped: no state changes
            if (std::fabs (a - lastAmount) > 1e-6f || std::fabs (bias - lastBias) > 1e-6f)
            {
                lastAmount = a;
                lastBias = bias;
                biasVolts = bias < 0.0f ? 0.8f : 0.8f + 0.6f * std::min (bias, 1.0f);
                inGain = 0.1f * std::pow (40.0f, std::min (a, 1.0f));
                const OperatingPoint op = transistorOperatingPoint (inGain, biasVolts);
                quiescent = op.quiescent;
                norm = op.norm;
            }
            at[m] = start + i;
            gain[m] = inGain;
            volts[m] = biasVolts;
            rest[m] = quiescent;
            scale[m] = norm;
            wet[m] = std::min (10.0f * a, 1.0f);
            ++m;
        }

        for (int c = 0; c < 2; ++c)
        {
            float* io = c == 0 ? left : right;
            float h[kBlock], s[kBlock];

            OnePole coupling = hp[c];
            for (int k = 0; k < m; ++k)
            {
                const float x = io[at[k]];
                h[k] = x - coupling.process (x);
            }
            hp[c] = coupling;

            float prev = prevIn[c];
            for (int k = 0; k < m; ++k)
            {
                s[k] = evaluateStage (t, h[k], prev, gain[k], volts[k], rest[k], scale[k]);
                prev = h[k];
            }
            prevIn[c] = prev;

            OnePole low = lp[c];
            DcBlocker blocker = dc[c];
            for (int k = 0; k < m; ++k)
            {
                const float x = io[at[k]];
                const float y = blocker.process (low.process (s[k]));
                io[at[k]] = x + (y - x) * wet[k];
            }
            lp[c] = low;
            dc[c] = blocker;
        }
    }
}

void TwoStageDrive::prepare (double sr)
{
    sampleRate = sr;
    TransistorStage::table();

    const OperatingPoint a = transistorOperatingPoint (1.5905415f, 1.1f);
    quiescentA = a.quiescent;
    normA = a.norm;
    const OperatingPoint b = transistorOperatingPoint (1.9127051f, 1.016f);
    quiescentB = b.quiescent;
    normB = b.norm;
    gainA = 1.5905415f;
    biasA = 1.1f;
    gainB = 1.9127051f;
    biasB = 1.016f;

    const float srf = (float) sr;
    for (int c = 0; c < 2; ++c)
    {
        hpA[c].setCutoff (90.0f, srf);
        hpB[c].setCutoff (140.0f, srf);
        lpA[c].setCutoff (7000.0f, srf);
        lpB[c].setCutoff (5200.0f, srf);
        lpC[c].setCutoff (4200.0f, srf);
        lpD[c].setCutoff (4200.0f, srf);
        dc[c].prepare (sr);
        prevA[c] = 0.0f;
        prevB[c] = 0.0f;
    }
}

float TwoStageDrive::run (int c, float x)
{
    float y;
    run (c, &x, &y, 1);
    return y;
}

// A section at a time over the block (see TransistorStage::process); out may be in.
void TwoStageDrive::run (int c, const float* in, float* out, int n)
{
    const float* t = TransistorStage::table().data();
    for (int start = 0; start < n; start += kBlock)
    {
        const int len = std::min (kBlock, n - start);
        const float* x = in + start;
        float* y = out + start;
        float h[kBlock], s[kBlock];

        OnePole f = hpA[c];
        for (int i = 0; i < len; ++i)
            h[i] = x[i] - f.process (x[i]);
        hpA[c] = f;

        float prev = prevA[c];
        for (int i = 0; i < len; ++i)
        {
            s[i] = evaluateStage (t, h[i], prev, gainA, biasA, quiescentA, normA);
            prev = h[i];
        }
        prevA[c] = prev;

        OnePole lowA = lpA[c];
        OnePole coupling = hpB[c];
        for (int i = 0; i < len; ++i)
        {
            const float u = lowA.process (s[i]);
            h[i] = 3.0f * (u - coupling.process (u));
        }
        lpA[c] = lowA;
        hpB[c] = coupling;

        prev = prevB[c];
        for (int i = 0; i < len; ++i)
        {
            s[i] = evaluateStage (t, h[i], prev, gainB, biasB, quiescentB, normB);
            prev = h[i];
        }
        prevB[c] = prev;

        OnePole b = lpB[c], cc = lpC[c], d = lpD[c];
        DcBlocker blocker = dc[c];
        for (int i = 0; i < len; ++i)
            y[i] = 0.5f * blocker.process (d.process (cc.process (b.process (s[i]))));
        lpB[c] = b;
        lpC[c] = cc;
        lpD[c] = d;
        dc[c] = blocker;
    }
}

} // namespace tindermoor
