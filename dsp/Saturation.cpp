/*
 * Models a common-emitter transistor stage. buildTable fills a 4097-entry table of collector
 * voltage against input voltage from 0 to 3 V by solving the emitter loop, and every stage reads
 * that table with linear interpolation. TransistorStage runs one stage, with gain and bias set
 * from amount and bias, between a 70 Hz high-pass and a 7.5 kHz low-pass plus DC blocker, and
 * mixes it in by amount. TwoStageDrive chains two fixed stages with coupling filters and a
 * low-pass chain. Both work a section at a time over blocks of kBlock samples, copying filter
 * state into locals and storing it back after each section; prepare must run before processing.
 */
#include "Saturation.h"
#include "HotPath.h"
#include "Lanes8.h"

#include <algorithm>
#include <cmath>
#include <limits>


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
// kVt times kAlpha, the numerator of the derivative of the diode term used for the Newton slope.
constexpr double kVtAlpha = 0.025747011952191236;
// Assumed base-emitter drop, used only to pick Newton's starting current.
constexpr double kVbeGuess = 0.62;
constexpr double kVceSat = 0.1;
constexpr double kKnee = 0.04;

// 4096 intervals over 0 to 3 V plus the end point, so one step is 3 / 4096 V and an index of 4095
// can still read i + 1.
constexpr int kTableSize = 4097;

// One stage read at the half-sample point and at the sample, averaged, and turned
// non-inverting around the quiescent voltage.
inline float evaluateStage (const float* t, float h, float prev, float gain, float bias, float quiescent, float norm)
{
    // mid is the half-sample point between the previous and current input. The collector voltage
    // falls as the input rises, so quiescent minus the reading is non-inverting. It is 0 at the
    // operating point and is scaled by 1 / norm.
    const float mid = (prev + h) * 0.5f;
    return ((quiescent - TransistorStage::read (t, mid * gain + bias))
            + (quiescent - TransistorStage::read (t, h * gain + bias)))
           * 0.5f / norm;
}

#if TINDERMOOR_LANES8
// TransistorStage::read in eight lanes.
TINDERMOOR_LANE lanes8::F8 readLanes (const float* t, lanes8::F8 v)
{
    using namespace lanes8;
    // top keeps the integer index at most 4094, so the read of i + 1 stays inside the table.
    const F8 zero = f8 (0.0f), top = f8 (4094.999f);
    // Non-finite voltages read as 0 V; the clamps are the scalar ones.
    v = asFloat (asInt (v) & (asFloat (asInt (v) & i8 (0x7fffffff)) <= f8 (std::numeric_limits<float>::max())));
    // Volts to table position: for example, 1.5 V gives 2048 and 0.75 V gives 1024.
    F8 pos = v / f8 (3.0f) * f8 (4096.0f);
    pos = select (pos > zero, pos, zero);
    pos = select (pos < top, pos, top);
    // Conversion truncates, which equals the floor here because pos is never negative.
    const I8 i = __builtin_convertvector (pos, I8);
    const F8 frac = pos - __builtin_convertvector (i, F8);
    F8 y0, y1;
    // No lane gather is used: each lane's two neighbours are fetched one at a time.
    for (int j = 0; j < kLanes; ++j)
    {
        y0[j] = t[i[j]];
        y1[j] = t[i[j] + 1];
    }
    return y0 + (y1 - y0) * frac;
}
#endif

// evaluateStage over len samples: h holds the previous input at h[-1], gain and bias step by
// gainStep / biasStep (0 or 1) per sample. Eight samples share each lane operation; every lane
// meets the same correctly rounded single-precision steps as the scalar form, so the results
// are the same to the bit. The table reads stay scalar.
TINDERMOOR_LANE void evaluateStages (const float* t, const float* h, const float* gain, int gainStep, const float* bias,
                                     int biasStep, const float* quiescent, int qStep, const float* norm, int normStep,
                                     float* out, int len)
{
    // k is shared with the scalar loop below, which takes whatever the lane loop leaves over.
    int k = 0;
#if TINDERMOOR_LANES8
    using namespace lanes8;
    const F8 half = f8 (0.5f);
    for (; k + kLanes <= len; k += kLanes)
    {
        // A step of 0 broadcasts the single value. TwoStageDrive passes its fixed gain, bias,
        // quiescent and norm this way.
        const F8 g = gainStep != 0 ? load (gain + k) : f8 (*gain);
        const F8 b = biasStep != 0 ? load (bias + k) : f8 (*bias);
        const F8 q = qStep != 0 ? load (quiescent + k) : f8 (*quiescent);
        const F8 nrm = normStep != 0 ? load (norm + k) : f8 (*norm);
        const F8 x = load (h + k);
        // For k = 0 this reads h[-1], so callers place the previous block's last sample just
        // before h.
        const F8 mid = (load (h + k - 1) + x) * half;
        const F8 r1 = readLanes (t, mid * g + b);
        const F8 r2 = readLanes (t, x * g + b);
        store (out + k, ((q - r1) + (q - r2)) * half / nrm);
    }
#endif
    // Remainder, or every sample when lanes are off: with len 13, eight samples go through lanes
    // and five through here.
    for (; k < len; ++k)
        out[k] = evaluateStage (t, h[k], h[k - 1], gain[k * gainStep], bias[k * biasStep], quiescent[k * qStep],
                                norm[k * normStep]);
}
} // namespace

std::vector<float> TransistorStage::buildTable()
{
    // Entry i holds the collector voltage at i * 3 / 4096 V.
    std::vector<float> t (kTableSize, 0.0f);
    for (int i = 0; i < kTableSize; ++i)
        t[(size_t) i] = (float) collectorVoltage ((double) i * 3.0 * 0.000244140625);
    return t;
}

double TransistorStage::collectorVoltage (double vin)
{
    // Zero, negative or NaN input leaves no emitter current, so the collector sits at the supply.
    if (! (vin > 0.0))
        return kSupply; // cut off

    // Solve the emitter loop for the emitter current: Newton, guarded by a bisection bracket.
    double lo = 0.0;
    // f is -vin at zero current and at least zero at vin / Re, so the root lies in [lo, hi].
    double hi = vin / kRe;
    // Starting current, raised to 1e-12 A when vin is below the guessed drop so the start stays
    // positive.
    double ie = (vin - kVbeGuess) / kRe;
    if (! (ie > 1e-12))
        ie = 1e-12;

    for (int pass = 1; pass <= 60; ++pass)
    {
        // Residual of vin = Re * Ie + Vt * ln (alpha * Ie / Is + 1); its sign moves one end of the
        // bracket onto ie.
        const double f = kRe * ie + kVt * std::log (kAlpha * ie / kIs + 1.0) - vin;
        if (f <= 0.0)
            lo = ie;
        else
            hi = ie;
        const double slope = kRe + kVtAlpha / (kAlpha * ie + kIs);
        double next = ie - f / slope;
        // Any Newton step that leaves the open bracket is replaced by bisection, so the bracket
        // keeps shrinking.
        if (! (next > lo && next < hi))
            next = (lo + hi) * 0.5;
        // Stops when the step falls under 1e-15 A, or after the 60th pass at the latest.
        const bool done = std::fabs (next - ie) < 1e-15 || pass == 60;
        ie = next;
        if (done)
            break;
    }

    // Ideal collector voltage bent by a soft knee onto the emitter voltage plus Vce(sat).
    const double base = kRe * ie + kVceSat;
    // u is the ideal collector voltage's headroom above the saturation floor, in knee units.
    // Softplus maps it to about u when u is large and toward 0 when u is very negative, so the
    // result never drops below base. Above 30 the softplus equals u to well below double
    // precision, so it is skipped.
    double u = (kSupply - kAlpha * ie * kRc - base) / kKnee;
    if (u <= 30.0)
        u = std::log1p (std::exp (u));
    return kKnee * u + base;
}

OperatingPoint transistorOperatingPoint (float gain, float biasVolts)
{
    OperatingPoint op;
    op.quiescent = TransistorStage::lookup (biasVolts);
    // Central difference over ±2 mV, taken as a positive gain because the curve falls.
    const float slope = (TransistorStage::lookup (biasVolts - 0.002f) - TransistorStage::lookup (biasVolts + 0.002f)) / 0.004f;
    // Small-signal gain, with the slope floored at 0.5.
    const float s = std::max (slope, 0.5f) * gain;
    // Divides out the gain fully up to 4.5 and only partly above it: s = 3 gives norm 3, and s =
    // 18 gives 18 / sqrt (4) = 9.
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
    // -1 sentinels make the first active sample recompute the operating point, since an active
    // amount is above 0.001.
    lastAmount = -1.0f;
    lastBias = -1.0f;
}

void TransistorStage::process (float& left, float& right, float amount, float bias)
{
    // The scalar call is the block path with one sample.
    process (&left, &right, &amount, bias, 1);
}

// Taken a section at a time over the block, so that the table reads of successive samples
// overlap instead of queueing behind one long chain per sample; each sample meets the same
// arithmetic in the same order as when processed alone.
TINDERMOOR_HOT_PATH void TransistorStage::process (float* left, float* right, const float* amount, float bias, int n)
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
            // A skipped sample keeps its input, and neither the filters nor prevIn advance for it;
            // at[] lists the samples that remain.
            if (a <= 0.001f)
                continue; // skipped: no state changes
            // The table lookups in transistorOperatingPoint run only when amount or bias moves by
            // more than 1e-6.
            if (std::fabs (a - lastAmount) > 1e-6f || std::fabs (bias - lastBias) > 1e-6f)
            {
                lastAmount = a;
                lastBias = bias;
                // Negative bias gives 0.8 V, bias 0 to 1 maps to 0.8 to 1.4 V, and anything above
                // 1 stays at 1.4 V.
                biasVolts = bias < 0.0f ? 0.8f : 0.8f + 0.6f * std::min (bias, 1.0f);
                // amount 0 gives 0.1, 0.5 gives about 0.63, and 1 or more gives 4.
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
            // The mix is fully wet from amount 0.1 upward; 0.05 gives half.
            wet[m] = std::min (10.0f * a, 1.0f);
            ++m;
        }

        if (m == 0)
            continue;

        // The two channels side by side, so that their filter recursions overlap.
        float hL[kBlock + 1], hR[kBlock + 1], sL[kBlock], sR[kBlock];
        {
            OnePole cL = hp[0], cR = hp[1];
            for (int k = 0; k < m; ++k)
            {
                const float xL = left[at[k]], xR = right[at[k]];
                // High-pass taken as input minus the one-pole low-pass output.
                hL[k + 1] = xL - cL.process (xL);
                hR[k + 1] = xR - cR.process (xR);
            }
            hp[0] = cL;
            hp[1] = cR;
        }

        // The previous block's last high-passed sample, so the first half-sample point spans the
        // block edge.
        hL[0] = prevIn[0];
        hR[0] = prevIn[1];
        // Step 1 on every array because each active sample carries its own operating point.
        evaluateStages (t, hL + 1, gain, 1, volts, 1, rest, 1, scale, 1, sL, m);
        evaluateStages (t, hR + 1, gain, 1, volts, 1, rest, 1, scale, 1, sR, m);
        prevIn[0] = hL[m];
        prevIn[1] = hR[m];

        OnePole lowL = lp[0], lowR = lp[1];
        DcBlocker dcL = dc[0], dcR = dc[1];
        for (int k = 0; k < m; ++k)
        {
            const float xL = left[at[k]], xR = right[at[k]];
            const float yL = dcL.process (lowL.process (sL[k]));
            const float yR = dcR.process (lowR.process (sR[k]));
            // Crossfade from dry to processed by wet.
            left[at[k]] = xL + (yL - xL) * wet[k];
            right[at[k]] = xR + (yR - xR) * wet[k];
        }
        lp[0] = lowL;
        lp[1] = lowR;
        dc[0] = dcL;
        dc[1] = dcR;
    }
}

void TwoStageDrive::prepare (double sr)
{
    sampleRate = sr;
    TransistorStage::table();

    // Fixed operating points, computed once here so that run never touches lookup.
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
TINDERMOOR_HOT_PATH void TwoStageDrive::run (int c, const float* in, float* out, int n)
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

        float hp[kBlock + 1];
        hp[0] = prevA[c];
        // The copy lands after hp[0], which holds the previous sample that evaluateStages reads at
        // index -1.
        std::copy (h, h + len, hp + 1);
        evaluateStages (t, hp + 1, &gainA, 0, &biasA, 0, &quiescentA, 0, &normA, 0, s, len);
        prevA[c] = hp[len];

        OnePole lowA = lpA[c];
        OnePole coupling = hpB[c];
        for (int i = 0; i < len; ++i)
        {
            const float u = lowA.process (s[i]);
            // The second stage's input is the first stage's output low-passed at 7 kHz,
            // high-passed at 140 Hz and tripled.
            h[i] = 3.0f * (u - coupling.process (u));
        }
        lpA[c] = lowA;
        hpB[c] = coupling;

        hp[0] = prevB[c];
        std::copy (h, h + len, hp + 1);
        evaluateStages (t, hp + 1, &gainB, 0, &biasB, 0, &quiescentB, 0, &normB, 0, s, len);
        prevB[c] = hp[len];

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

// Both channels at once: the same steps as run (0, ...) and run (1, ...), with the two
// channels' filter recursions side by side so that they overlap.
TINDERMOOR_HOT_PATH void TwoStageDrive::run (const float* inL, const float* inR, float* outL, float* outR, int n)
{
    const float* t = TransistorStage::table().data();
    for (int start = 0; start < n; start += kBlock)
    {
        const int len = std::min (kBlock, n - start);
        const float* xL = inL + start;
        const float* xR = inR + start;
        float* yL = outL + start;
        float* yR = outR + start;
        float hL[kBlock + 1], hR[kBlock + 1], sL[kBlock], sR[kBlock];

        {
            // Channels 0 and 1 use the same per-channel state as run (0, ...) and run (1, ...), so
            // calls of either form continue the same filters.
            OnePole fL = hpA[0], fR = hpA[1];
            for (int i = 0; i < len; ++i)
            {
                hL[i + 1] = xL[i] - fL.process (xL[i]);
                hR[i + 1] = xR[i] - fR.process (xR[i]);
            }
            hpA[0] = fL;
            hpA[1] = fR;
        }

        hL[0] = prevA[0];
        hR[0] = prevA[1];
        evaluateStages (t, hL + 1, &gainA, 0, &biasA, 0, &quiescentA, 0, &normA, 0, sL, len);
        evaluateStages (t, hR + 1, &gainA, 0, &biasA, 0, &quiescentA, 0, &normA, 0, sR, len);
        prevA[0] = hL[len];
        prevA[1] = hR[len];

        {
            OnePole lowL = lpA[0], lowR = lpA[1], cL = hpB[0], cR = hpB[1];
            for (int i = 0; i < len; ++i)
            {
                const float uL = lowL.process (sL[i]);
                const float uR = lowR.process (sR[i]);
                hL[i + 1] = 3.0f * (uL - cL.process (uL));
                hR[i + 1] = 3.0f * (uR - cR.process (uR));
            }
            lpA[0] = lowL;
            lpA[1] = lowR;
            hpB[0] = cL;
            hpB[1] = cR;
        }

        hL[0] = prevB[0];
        hR[0] = prevB[1];
        evaluateStages (t, hL + 1, &gainB, 0, &biasB, 0, &quiescentB, 0, &normB, 0, sL, len);
        evaluateStages (t, hR + 1, &gainB, 0, &biasB, 0, &quiescentB, 0, &normB, 0, sR, len);
        prevB[0] = hL[len];
        prevB[1] = hR[len];

        OnePole bL = lpB[0], bR = lpB[1], cL = lpC[0], cR = lpC[1], dL = lpD[0], dR = lpD[1];
        DcBlocker kL = dc[0], kR = dc[1];
        for (int i = 0; i < len; ++i)
        {
            // The same output chain as in the single-channel run, taken for both channels in one
            // loop.
            yL[i] = 0.5f * kL.process (dL.process (cL.process (bL.process (sL[i]))));
            yR[i] = 0.5f * kR.process (dR.process (cR.process (bR.process (sR[i]))));
        }
        lpB[0] = bL;
        lpB[1] = bR;
        lpC[0] = cL;
        lpC[1] = cR;
        lpD[0] = dL;
        lpD[1] = dR;
        dc[0] = kL;
        dc[1] = kR;
    }
}

} // namespace tindermoor
