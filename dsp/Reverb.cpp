#include "Reverb.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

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

// A delay line's ring held in registers over a block; written back when done.
// The swept allpass read: first-order allpass interpolation at pos samples behind the write
// position w, taken before the write.
inline float sweptRead (const float* buf, int32_t mask, int32_t w, float pos, float& state) noexcept
{
    const int32_t i = (int32_t) std::floor (pos - 0.5f);
    const float frac = pos - (float) i;
    const float eta = (1.0f - frac) / (1.0f + frac);
    const float e = buf[(w - i) & mask] * eta + buf[(w - i - 1) & mask] - eta * state;
    state = e;
    return e;
}

struct Ring
{
    float* buf;
    int32_t mask;
    int32_t write;

    explicit Ring (DelayLine& d) noexcept : buf (d.buf.data()), mask (d.mask), write (d.write) {}
    void store (DelayLine& d) const noexcept { d.write = write; }
    void push (float x) noexcept
    {
        buf[write] = x;
        write = (write + 1) & mask;
    }
    float tap (int32_t d) const noexcept { return buf[(write - d) & mask]; }
};

// Where one tank half reads and writes during a run in which none of its rings wraps.
struct HalfRun
{
    float* apW;
    const float* apR;
    float* l1W;
    const float* l1R;
    const float* ap2R;
    float* ap2W;
    float* l2W;
    const float* l2R;
};
} // namespace

void Reverb::prepare (double sr)
{
    const double x = sr / kReferenceRate;
    const float srf = (float) sr;
    sampleRate = sr;
    lfoTime.prepare (sr);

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
    lfoTime.reset();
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
        e = sweptRead (ap.buf.data(), ap.mask, w, t.apBase + mod, t.apState);
    else
        e = ap.buf[(size_t) ((w - (int32_t) t.apBase) & ap.mask)];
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

// The input chain and the LFO a step at a time over the block, then the tank sample by sample;
// each sample meets the same arithmetic in the same order as when processed alone. Blocks with
// an amount at or below 0.001 take the per-sample path, which decides about the tail itself.
void Reverb::process (float* left, float* right, const float* amount, int n)
{
    for (int start = 0; start < n; start += kBlock)
    {
        const int len = std::min (kBlock, n - start);
        float* l = left + start;
        float* r = right + start;
        const float* a = amount + start;

        if (! runsAsBlock (a, len))
        {
            for (int i = 0; i < len; ++i)
                process (l[i], r[i], a[i]);
            continue;
        }

        float m[kBlock];
        for (int i = 0; i < len; ++i)
            m[i] = (l[i] + r[i]) * 0.5f;
        {
            Svf f1 = lowCut1, f2 = lowCut2;
            OnePole lp = inputLp;
            for (int i = 0; i < len; ++i)
                m[i] = lp.process (highOf (f2, highOf (f1, m[i])));
            lowCut1 = f1;
            lowCut2 = f2;
            inputLp = lp;
        }
        processFiltered (l, r, a, m, len);
    }
}

bool Reverb::runsAsBlock (const float* a, int n) noexcept
{
    bool on = true;
    for (int i = 0; i < n; ++i)
        on = on && a[i] > 0.001f;
    return on;
}

void Reverb::processFiltered (float* l, float* r, const float* a, float* m, int len)
{
    {
        float modA[kBlock], modB[kBlock];
        for (int k = 0; k < 4; ++k)
        {
            Ring line (inputAp[k].line);
            const int32_t d = inputAp[k].delay;
            const float g = kInputGain[k];
            for (int i = 0; i < len; ++i)
            {
                const float x = line.tap (d);
                const float v = m[i] + g * x;
                line.push (v);
                m[i] = x - g * v;
            }
            line.store (inputAp[k].line);
        }

        for (int i = 0; i < len; ++i)
            modA[i] = lfoTime.step();
        if (modOn)
            for (int i = 0; i < len; ++i)
            {
                const float t = modA[i];
                modA[i] = std::sin (3.8327432f * t) * modDepth;
                modB[i] = std::cos (5.215044f * t) * modDepth;
            }

        const float fb = feedback;
        // Whether every output tap stays a block clear of the writes that follow it round its ring.
        bool tapsAhead;
        {
            auto clear = [] (const DelayLine& d, int32_t t) { return d.mask + 1 - t >= kBlock; };
            tapsAhead = clear (tankB.line1, tapL[0]) && clear (tankB.line1, tapL[1]) && clear (tankB.apLine2, tapL[2])
                        && clear (tankB.line2, tapL[3]) && clear (tankA.line1, tapL[4]) && clear (tankA.apLine2, tapL[5])
                        && clear (tankA.line2, tapL[6]) && clear (tankA.line1, tapR[0]) && clear (tankA.line1, tapR[1])
                        && clear (tankA.apLine2, tapR[2]) && clear (tankA.line2, tapR[3]) && clear (tankB.line1, tapR[4])
                        && clear (tankB.apLine2, tapR[5]) && clear (tankB.line2, tapR[6]);
        }
        Ring apA (tankA.apLine), l1A (tankA.line1), ap2A (tankA.apLine2), l2A (tankA.line2);
        Ring apB (tankB.apLine), l1B (tankB.line1), ap2B (tankB.apLine2), l2B (tankB.line2);
        OnePole dampA = damp[0], dampB = damp[1];
        float outA = tankA.out, outB = tankB.out;
        float stateA = tankA.apState, stateB = tankB.apState;
        const float baseA = tankA.apBase, baseB = tankB.apBase;
        const int32_t fixedA = (int32_t) baseA, fixedB = (int32_t) baseB;

        // The tank in runs where no position in use wraps around its ring, so that every
        // fixed tap and every write walks its ring without masking; only the swept allpass
        // reads stay masked. A half is as runHalf.
        for (int i0 = 0; i0 < len;)
        {
            int seg = len - i0;
            auto at = [&seg] (const Ring& ring, int32_t offset) {
                const int32_t idx = (ring.write + offset) & ring.mask;
                seg = std::min (seg, ring.mask + 1 - idx);
                return ring.buf + idx;
            };
            // Before the pushes of a sample a tap d reads write - d, after them write + 1 - d.
            const HalfRun runA { at (apA, 0),  at (apA, -fixedA), at (l1A, 0), at (l1A, 1 - tankA.line1Len),
                                 at (ap2A, -tankA.ap2Len), at (ap2A, 0), at (l2A, 0), at (l2A, 1 - tankA.line2Len) };
            const HalfRun runB { at (apB, 0),  at (apB, -fixedB), at (l1B, 0), at (l1B, 1 - tankB.line1Len),
                                 at (ap2B, -tankB.ap2Len), at (ap2B, 0), at (l2B, 0), at (l2B, 1 - tankB.line2Len) };
            const float* const tl0 = at (l1B, 1 - tapL[0]);
            const float* const tl1 = at (l1B, 1 - tapL[1]);
            const float* const tl2 = at (ap2B, 1 - tapL[2]);
            const float* const tl3 = at (l2B, 1 - tapL[3]);
            const float* const tl4 = at (l1A, 1 - tapL[4]);
            const float* const tl5 = at (ap2A, 1 - tapL[5]);
            const float* const tl6 = at (l2A, 1 - tapL[6]);
            const float* const tr0 = at (l1A, 1 - tapR[0]);
            const float* const tr1 = at (l1A, 1 - tapR[1]);
            const float* const tr2 = at (ap2A, 1 - tapR[2]);
            const float* const tr3 = at (l2A, 1 - tapR[3]);
            const float* const tr4 = at (l1B, 1 - tapR[4]);
            const float* const tr5 = at (ap2B, 1 - tapR[5]);
            const float* const tr6 = at (l2B, 1 - tapR[6]);

            // One half of the tank for sample j of the run, as runHalf steps it.
            auto runHalfAt = [&] (const HalfRun& h, const Ring& ap, float base, const float* mod, float& state,
                                  OnePole& dampHalf, float in, int j) {
                const float e = modOn ? sweptRead (ap.buf, ap.mask, ap.write + j, base + mod[i0 + j], state) : h.apR[j];
                const float v = in - 0.7f * e;
                h.apW[j] = v;
                h.l1W[j] = e + 0.7f * v;
                float rr = h.l1R[j];
                if (! infinite)
                    rr = dampHalf.process (rr);
                const float x = h.ap2R[j];
                const float u = fb * rr + 0.5f * x;
                h.ap2W[j] = u;
                h.l2W[j] = x - 0.5f * u;
                return 0.5f * std::tanh (2.0f * h.l2R[j]);
            };

            auto output = [&] (int j) {
                const int i = i0 + j;
                const float yL = 0.42f * (tl0[j] + tl1[j] - tl2[j] + tl3[j] - tl4[j] - tl5[j] - tl6[j]);
                const float yR = 0.42f * (tr0[j] + tr1[j] - tr2[j] + tr3[j] - tr4[j] - tr5[j] - tr6[j]);

                const float dry = 1.0f - 0.5f * a[i];
                l[i] = l[i] * dry + yL * a[i];
                r[i] = r[i] * dry + yR * a[i];
            };

            for (int j = 0; j < seg; ++j)
            {
                const int i = i0 + j;
                const float inA = m[i] + fb * outB;
                const float inB = m[i] + fb * outA;

                outA = runHalfAt (runA, apA, baseA, modA, stateA, dampA, inA, j);
                outB = runHalfAt (runB, apB, baseB, modB, stateB, dampB, inB, j);

                if (! tapsAhead)
                    output (j);
            }
            if (tapsAhead)
            {
                // No output tap reaches a position this run writes after the tap's sample:
                // the outputs of the run are read afterwards, four samples side by side.
                const __m128 k042 = _mm_set1_ps (0.42f), half = _mm_set1_ps (0.5f), one = _mm_set1_ps (1.0f);
                auto tap = [] (const float* p, int j) { return _mm_loadu_ps (p + j); };
                int j = 0;
                for (; j + 4 <= seg; j += 4)
                {
                    const int i = i0 + j;
                    const __m128 yL = _mm_mul_ps (k042, _mm_sub_ps (_mm_sub_ps (_mm_sub_ps (_mm_add_ps (_mm_sub_ps (_mm_add_ps (tap (tl0, j), tap (tl1, j)), tap (tl2, j)), tap (tl3, j)), tap (tl4, j)), tap (tl5, j)), tap (tl6, j)));
                    const __m128 yR = _mm_mul_ps (k042, _mm_sub_ps (_mm_sub_ps (_mm_sub_ps (_mm_add_ps (_mm_sub_ps (_mm_add_ps (tap (tr0, j), tap (tr1, j)), tap (tr2, j)), tap (tr3, j)), tap (tr4, j)), tap (tr5, j)), tap (tr6, j)));
                    const __m128 av = _mm_loadu_ps (a + i);
                    const __m128 dry = _mm_sub_ps (one, _mm_mul_ps (half, av));
                    _mm_storeu_ps (l + i, _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (l + i), dry), _mm_mul_ps (yL, av)));
                    _mm_storeu_ps (r + i, _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (r + i), dry), _mm_mul_ps (yR, av)));
                }
                for (; j < seg; ++j)
                    output (j);
            }

            for (Ring* ring : { &apA, &l1A, &ap2A, &l2A, &apB, &l1B, &ap2B, &l2B })
                ring->write = (ring->write + seg) & ring->mask;
            i0 += seg;
        }
        tailSilent = false;

        apA.store (tankA.apLine);
        l1A.store (tankA.line1);
        ap2A.store (tankA.apLine2);
        l2A.store (tankA.line2);
        apB.store (tankB.apLine);
        l1B.store (tankB.line1);
        ap2B.store (tankB.apLine2);
        l2B.store (tankB.line2);
        damp[0] = dampA;
        damp[1] = dampB;
        tankA.out = outA;
        tankB.out = outB;
        tankA.apState = stateA;
        tankB.apState = stateB;
    }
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

    const float t = lfoTime.step();
    // Without modulation the tank reads its allpasses at the base delay and never looks at these.
    float modA = 0.0f, modB = 0.0f;
    if (modOn)
    {
        modA = std::sin (3.8327432f * t) * modDepth;
        modB = std::cos (5.215044f * t) * modDepth;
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
