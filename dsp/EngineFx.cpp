#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace tindermoor
{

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
    float lofiAmt[kChunk], smearAmt[kChunk], filterAmt[kChunk], reverbAmt[kChunk];
    float crushAmt[kChunk] = {}, dimAmt[kChunk] = {}; // zeroed only to keep -Wmaybe-uninitialized quiet
    for (int i = 0; i < n; ++i)
    {
        lofiAmt[i] = lofiSmoother.step();
        crushAmt[i] = crusherSmoother.step();
        dimAmt[i] = dimensionSmoother.step();
        smearAmt[i] = smearSmoother.step();
        filterAmt[i] = filterSmoother.step();
        reverbAmt[i] = reverbSmoother.step();
    }

    // Lo-fi on the samples whose amount is above 0.001, gathered so that it runs as a block.
    {
        int at[kChunk];
        float a[kChunk], l[kChunk], r[kChunk];
        int m = 0;
        for (int i = 0; i < n; ++i)
        {
            const float v = lofiAmt[i];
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
            lofiStage.process (l, r, a, lofiModAmount, m);
        for (int k = 0; k < m; ++k)
        {
            left[at[k]] = l[k];
            right[at[k]] = r[k];
        }
    }

    crusherStage.process (left, right, crushAmt, n); // bypasses itself when idle

    dimensionStage.process (left, right, dimAmt, n); // feeds its lines when idle

    // Smear on the samples whose amount is above 0.001, gathered like the lo-fi's.
    {
        int at[kChunk];
        float a[kChunk], l[kChunk], r[kChunk];
        int m = 0;
        for (int i = 0; i < n; ++i)
        {
            const float s = smearAmt[i];
            if (s > 0.001f)
            {
                at[m] = i;
                a[m] = s;
                l[m] = left[i];
                r[m] = right[i];
                ++m;
            }
        }
        if (m > 0)
            smearStage.process (l, r, a, m);
        for (int k = 0; k < m; ++k)
        {
            left[at[k]] = l[k];
            right[at[k]] = r[k];
        }
    }

    for (int i = 0; i < n; ++i)
    {
        const float p = filterAmt[i];
        const int32_t count = filterCounter++;
        if (count > 14)
        {
            filterCounter = 0;
            const float fc = p < 0.0f ? 20000.0f * std::pow (0.01f, -p) : 20.0f * std::pow (150.0f, p);
            const float k = 1.0f / std::max (0.6f * std::fabs (p) + 0.707f, 0.1f);
            filterL.setCutoff (fc, k);
            filterR.setCutoff (fc, k);
        }
        const Svf::Out oL = filterL.process (left[i]);
        const Svf::Out oR = filterR.process (right[i]);
        if (std::fabs (p) > 0.01f) // a dead zone around the centre
        {
            left[i] = p < 0.0f ? oL.low : filterL.highOf (left[i], oL);
            right[i] = p < 0.0f ? oR.low : filterR.highOf (right[i], oR);
        }
    }

    reverbStage.process (left, right, reverbAmt, n); // skips itself once idle and silent
}

} // namespace tindermoor
