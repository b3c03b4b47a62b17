#include "Engine.h"
#include "HotPath.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace tindermoor
{

namespace
{
// Gathers the samples whose amount is above 0.001 into one run, lets the stage process that
// run as a block and puts the results back; the other samples pass untouched.
template <class Stage>
void processAbove (const float* amount, float* left, float* right, int n, Stage&& stage) noexcept
{
    int at[Engine::kChunk];
    float a[Engine::kChunk], l[Engine::kChunk], r[Engine::kChunk];
    int m = 0;
    for (int i = 0; i < n; ++i)
    {
        const float v = amount[i];
        if (v > 0.001f)
        {
            at[m] = i;
            a[m] = v;
            l[m] = left[i];
            r[m] = right[i];
            ++m;
        }
    }
    if (m > 0)
        stage (l, r, a, m);
    for (int k = 0; k < m; ++k)
    {
        left[at[k]] = l[k];
        right[at[k]] = r[k];
    }
}
} // namespace

void Engine::runFx (float& left, float& right) noexcept
{
    runFxChunk (&left, &right, 1);
}

// The effect chain, stage by stage over n samples. Each smoother steps once per sample,
// whether its stage then runs or not; the stages only see their own state, so taking the
// samples through one stage after another gives what a sample-by-sample chain gives.
void Engine::runFxChunk (float* left, float* right, int n) noexcept
{
    // The smoothers depend on nothing but themselves: stepped side by side up front, so that
    // their recursions overlap instead of each holding up its stage.
    FxAmounts a;
    for (int i = 0; i < n; ++i)
        stepFxSmoothers (a, i);
    runFxChunk (left, right, n, a);
}

TINDERMOOR_HOT_PATH void Engine::runFxChunk (float* left, float* right, int n, const FxAmounts& amounts) noexcept
{
    const float* const lofiAmt = amounts.lofi;
    const float* const crushAmt = amounts.crush;
    const float* const dimAmt = amounts.dimension;
    const float* const smearAmt = amounts.smear;
    const float* const filterAmt = amounts.filter;
    const float* const reverbAmt = amounts.reverb;

    // Lo-fi and smear are skipped at or below 0.001: each runs on just the samples above it.
    processAbove (lofiAmt, left, right, n,
                  [this] (float* l, float* r, const float* a, int m) { lofiStage.process (l, r, a, lofiModAmount, m); });

    crusherStage.process (left, right, crushAmt, n); // bypasses itself when idle

    dimensionStage.process (left, right, dimAmt, n); // feeds its lines when idle

    processAbove (smearAmt, left, right, n,
                  [this] (float* l, float* r, const float* a, int m) { smearStage.process (l, r, a, m); });

    // When the reverb takes this chunk as one block, its input low cut and low-pass run in the
    // filter's loop: their recursions and the filter's then overlap.
    static_assert (kChunk <= Reverb::kBlock, "a chunk is one reverb block");
    const bool reverbBlock = n >= Reverb::kShortRun && Reverb::runsAsBlock (reverbAmt, n);
    float reverbIn[kChunk];
    Svf cut1 = reverbStage.lowCut1, cut2 = reverbStage.lowCut2;
    OnePole inLp = reverbStage.inputLp;
    {
        // Both filters always share their coefficients (those of filterL): their states run side
        // by side in two lanes, each lane taking exactly the scalar steps. The coefficient
        // renewals of the chunk come first (they depend on the position only), so that the
        // recursions below run without calls, their states in registers.
        struct Coefficients
        {
            __m128 a1, a2, a3, k;
        };
        auto current = [this] () -> Coefficients {
            return { _mm_set1_ps (filterL.a1), _mm_set1_ps (filterL.a2), _mm_set1_ps (filterL.a3), _mm_set1_ps (filterL.k) };
        };
        const Coefficients before = current();
        Coefficients sets[kChunk / 16 + 1];
        int renewal[kChunk];
        int numSets = 0;
        for (int i = 0; i < n; ++i)
        {
            const float p = filterAmt[i];
            const int32_t count = filterCounter++;
            renewal[i] = -1;
            if (count > 14)
            {
                filterCounter = 0;
                const float fc = p < 0.0f ? 20000.0f * std::pow (0.01f, -p) : 20.0f * std::pow (150.0f, p);
                const float k = 1.0f / std::max (0.6f * std::fabs (p) + 0.707f, 0.1f);
                filterL.setCutoff (fc, k);
                if (filterR.sampleRate == filterL.sampleRate)
                {
                    // Same rate, same cutoff: the same coefficients, without a second tangent.
                    filterR.g = filterL.g;
                    filterR.k = filterL.k;
                    filterR.a1 = filterL.a1;
                    filterR.a2 = filterL.a2;
                    filterR.a3 = filterL.a3;
                }
                else
                    filterR.setCutoff (fc, k);
                sets[numSets] = current();
                renewal[i] = numSets++;
            }
        }

        __m128 ic1 = _mm_setr_ps (filterL.ic1eq, filterR.ic1eq, 0.0f, 0.0f);
        __m128 ic2 = _mm_setr_ps (filterL.ic2eq, filterR.ic2eq, 0.0f, 0.0f);
        __m128 a1 = before.a1, a2 = before.a2, a3 = before.a3, kk = before.k;
        const __m128 two = _mm_set1_ps (2.0f);
        for (int i = 0; i < n; ++i)
        {
            const float p = filterAmt[i];
            if (renewal[i] >= 0)
            {
                const Coefficients& c = sets[renewal[i]];
                a1 = c.a1;
                a2 = c.a2;
                a3 = c.a3;
                kk = c.k;
            }
            const __m128 x = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
            const __m128 e = _mm_sub_ps (x, ic2);
            const __m128 band = _mm_add_ps (_mm_mul_ps (a1, ic1), _mm_mul_ps (a2, e));
            const __m128 low = _mm_add_ps (_mm_add_ps (ic2, _mm_mul_ps (a2, ic1)), _mm_mul_ps (a3, e));
            ic1 = _mm_sub_ps (_mm_mul_ps (two, band), ic1);
            ic2 = _mm_sub_ps (_mm_mul_ps (two, low), ic2);
            if (std::fabs (p) > 0.01f) // a dead zone around the centre
            {
                const __m128 y = p < 0.0f ? low : _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (kk, band)), low);
                _mm_store_ss (left + i, y);
                _mm_store_ss (right + i, _mm_shuffle_ps (y, y, 1));
            }
            if (reverbBlock)
            {
                const float m = (left[i] + right[i]) * 0.5f;
                const float h1 = cut1.highOf (m, cut1.process (m));
                const float h2 = cut2.highOf (h1, cut2.process (h1));
                reverbIn[i] = inLp.process (h2);
            }
        }
        filterL.ic1eq = _mm_cvtss_f32 (ic1);
        filterR.ic1eq = _mm_cvtss_f32 (_mm_shuffle_ps (ic1, ic1, 1));
        filterL.ic2eq = _mm_cvtss_f32 (ic2);
        filterR.ic2eq = _mm_cvtss_f32 (_mm_shuffle_ps (ic2, ic2, 1));
    }

    if (reverbBlock)
    {
        reverbStage.lowCut1 = cut1;
        reverbStage.lowCut2 = cut2;
        reverbStage.inputLp = inLp;
        reverbStage.processFiltered (left, right, reverbAmt, reverbIn, n);
    }
    else
        reverbStage.process (left, right, reverbAmt, n); // skips itself once idle and silent
}

} // namespace tindermoor
