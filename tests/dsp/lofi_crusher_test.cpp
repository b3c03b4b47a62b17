/*
 * Checks the xorshift generator, the LoFi delay and saturation stage and the Crusher hold stage
 * against numbers worked out from their formulas. Each stage is prepared with a sample rate and
 * then processes a left/right pair by reference with an amount; LoFi also takes a modulation depth
 * and has a block form over arrays. The tests read public state (generator word, oscillator
 * phases, held values, filter coefficients) directly, so they depend on that state's names and on
 * the order it is updated in. Input comes from `noise`, whose seed is passed by reference, so
 * every run is repeatable.
 */
#include "LoFiCrusher.h"
#include "DspTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using tindermoor::Crusher;
using tindermoor::LoFi;
using testsupport::noise;

namespace
{
// Index of the largest magnitude.
int peakIndex (const std::vector<float>& y)
{
    // Strict `>` keeps the earliest index on ties; an empty vector returns 0 without reading any
    // element.
    int best = 0;
    for (int i = 1; i < (int) y.size(); ++i)
        if (std::fabs (y[(size_t) i]) > std::fabs (y[(size_t) best]))
            best = i;
    return best;
}
} // namespace

TEST (XorShift, StepAndBipolarValue)
{
    uint32_t s = 1;
    EXPECT_EQ (tindermoor::xorshiftStep (s), 270369u); // 1 ^ 1<<13 = 8193; ^ >>17 = 8193; ^ <<5
    uint32_t t = 0xFFFFFFFFu;
    const float n = tindermoor::xorshiftBipolar (t);
    // `t` is read after the call has stepped it, so the value comes from the stepped word: its top
    // 24 bits (`t >> 8`) scaled by 2^-24 into [0, 1), then mapped to [-1, 1), which the two bounds
    // below check.
    EXPECT_EQ (n, 2.0f * (float) (t >> 8) * 5.9604645e-8f - 1.0f);
    EXPECT_GE (n, -1.0f);
    EXPECT_LT (n, 1.0f);
}

TEST (LoFiTest, DelaysByNineMillisecondsAndReplacesTheSignal)
{
    // A delay value of 9 ms at rest returns the input of that many samples minus one before.
    struct Case
    {
        double rate;
        int peak;
    };
    // 9 ms is 432 samples at 48 kHz and 864 at 96 kHz; one fewer gives the expected peaks of 431
    // and 863.
    for (Case c : { Case { 48000.0, 431 }, Case { 96000.0, 863 } })
    {
        LoFi lofi;
        lofi.prepare (c.rate);
        std::vector<float> out;
        for (int i = 0; i < 2000; ++i)
        {
            float l = i == 0 ? 1.0f : 0.0f, r = l;
            lofi.process (l, r, 0.0011f, 0.5f);
            out.push_back (l);
        }
        // The impulse enters at sample 0, so any nonzero output there would be dry signal leaking
        // through.
        EXPECT_EQ (out[0], 0.0f) << "no dry share";
        EXPECT_EQ (peakIndex (out), c.peak) << c.rate;
        EXPECT_GT (out[(size_t) c.peak], 0.5f);
    }
}

TEST (LoFiTest, FullAmountSaturatesWithDriveFourAndGainOnePointThreeFive)
{
    LoFi lofi;
    lofi.prepare (48000.0);
    float l = 0.0f, r = 0.0f;
    // 4000 samples let the filters settle, so the last sample shows the steady saturation level.
    for (int i = 0; i < 4000; ++i)
    {
        l = 10.0f;
        r = -0.05f;
        lofi.process (l, r, 1.0f, 0.0f);
    }
    // With drive 4 and gain 1.35, a steady 10 gives tanh(40)/4 × 1.35 ≈ 0.3375, and -0.05 gives
    // tanh(-0.2)/4 × 1.35 ≈ -0.0666.
    EXPECT_NEAR (l, std::tanh (40.0f) / 4.0f * 1.35f, 1e-5);
    EXPECT_NEAR (r, std::tanh (-0.2f) / 4.0f * 1.35f, 1e-5);

    // The tone low-pass sits at 2600 Hz.
    tindermoor::OnePole tone;
    // A OnePole set to the same cutoff and rate supplies the coefficient the stage's tone filter
    // must hold.
    tone.setCutoff (2600.0f, 48000.0f);
    EXPECT_NEAR (lofi.toneL.a, tone.a, 1e-6);
}

TEST (LoFiTest, DelayIsHeldAtTwoSamplesWhenTheWowWouldTakeItLower)
{
    // Amount far above 1 with full modulation: around the wow trough (phase 0.75, sample
    // ~18460 at 1.95 Hz) the computed delay is negative and is held at 2 samples, so an
    // impulse comes out one sample later.
    LoFi lofi;
    lofi.prepare (48000.0);
    const int at = 18460;
    float before = 1.0f, after = 0.0f;
    // The loop runs through `at + 1`, so the sample right after the impulse is also seen.
    for (int i = 0; i <= at + 1; ++i)
    {
        float l = i == at ? 1.0f : 0.0f, r = l;
        lofi.process (l, r, 30.0f, 1.0f);
        if (i == at)
            before = l;
        if (i == at + 1)
            after = l;
    }
    EXPECT_EQ (before, 0.0f);
    EXPECT_GT (after, 1e-5f); // through a tone low-pass held at 10 Hz
}

TEST (LoFiTest, ResetClearsLinesAndOscillatorsButNotTheGenerator)
{
    LoFi lofi;
    lofi.prepare (44100.0);
    uint32_t s = 5;
    for (int i = 0; i < 3000; ++i)
    {
        float l = noise (s), r = noise (s);
        lofi.process (l, r, 0.8f, 0.7f);
    }
    // The generator word is saved first, because reset must leave it as it is.
    const uint32_t rng = lofi.rng;
    lofi.reset();
    EXPECT_EQ (lofi.rng, rng);
    EXPECT_EQ (lofi.wowPhase, 0.0f);
    EXPECT_EQ (lofi.flutterPhase, 0.0f);
    EXPECT_EQ (lofi.drift, 0.0f);
    // Amount and modulation stay nonzero here, yet every sample is exactly 0, so reset must have
    // cleared the delay lines and filters themselves.
    for (int i = 0; i < 300; ++i)
    {
        float l = 0.0f, r = 0.0f;
        lofi.process (l, r, 0.8f, 0.7f);
        ASSERT_EQ (l, 0.0f);
        ASSERT_EQ (r, 0.0f);
    }
}

TEST (CrusherTest, StartUpOutputShowsTheWetShare)
{
    // Until the first coefficient update the low-passes output 0, so the stage yields
    // left * (1 - wet): the wet share of each amount is visible directly.
    struct Case
    {
        float amount;
        float scale;
    };
    // The cases fit a wet share of 8 × amount capped at 1: 0.05 gives 0.4, 0.0625 gives 0.5, and
    // 0.125 and 1 give 1. At 0.001 the scale is 1, so that amount leaves the input untouched.
    for (Case c : { Case { 0.001f, 1.0f }, Case { 0.05f, 0.6f }, Case { 0.0625f, 0.5f }, Case { 0.125f, 0.0f },
                    Case { 1.0f, 0.0f } })
    {
        Crusher crusher;
        crusher.prepare (48000.0);
        for (int i = 0; i < 15; ++i)
        {
            float l = 0.8f, r = -0.4f;
            crusher.process (l, r, c.amount);
            ASSERT_FLOAT_EQ (l, 0.8f * c.scale) << c.amount << " sample " << i;
            ASSERT_FLOAT_EQ (r, -0.4f * c.scale) << c.amount << " sample " << i;
        }
    }
}

TEST (CrusherTest, BypassAtOneThousandthLeavesEveryStateAlone)
{
    Crusher crusher;
    crusher.prepare (48000.0);
    uint32_t s = 11;
    for (int i = 0; i < 100; ++i)
    {
        float l = noise (s), r = noise (s);
        crusher.process (l, r, 0.5f);
    }
    // The whole stage is copied, so every field below can be compared with its value before the
    // bypassed sample.
    const Crusher before = crusher;
    float l = 0.3f, r = 0.2f;
    // At 0.001 the sample must pass bit for bit, and the generator, counter, phase, drift and
    // filter state must not move.
    crusher.process (l, r, 0.001f);
    EXPECT_EQ (l, 0.3f);
    EXPECT_EQ (r, 0.2f);
    EXPECT_EQ (crusher.rng, before.rng);
    EXPECT_EQ (crusher.counter, before.counter);
    EXPECT_EQ (crusher.phase, before.phase);
    EXPECT_EQ (crusher.drift, before.drift);
    EXPECT_EQ (crusher.pre1[0].ic1eq, before.pre1[0].ic1eq);
}

TEST (CrusherTest, ThreeGeneratorStepsPerSampleDriftFirst)
{
    Crusher crusher;
    crusher.prepare (48000.0);
    // The expected word is advanced as the stage should: one step for drift (scaled by 0.001),
    // then two more, so a single sample leaves `rng` three steps on.
    uint32_t expect = crusher.rng;
    const float firstDrift = tindermoor::xorshiftBipolar (expect) * 0.001f;
    tindermoor::xorshiftStep (expect);
    tindermoor::xorshiftStep (expect);

    float l = 0.1f, r = 0.1f;
    crusher.process (l, r, 0.7f);
    EXPECT_EQ (crusher.rng, expect);
    EXPECT_EQ (crusher.drift, firstDrift);
}

TEST (CrusherTest, FirstSampleAfterPrepareCapturesAHeldValue)
{
    Crusher crusher;
    crusher.prepare (44100.0);
    for (int i = 0; i < 40; ++i)
    {
        float l = 0.0f, r = 0.0f;
        crusher.process (l, r, 0.2f); // sets coefficients
    }
    // A second prepare at a new rate must set the phase back to 1, so the very next sample
    // captures a held value instead of keeping old state.
    crusher.prepare (48000.0);
    EXPECT_EQ (crusher.phase, 1.0f);
    float l = 0.5f, r = -0.5f;
    crusher.process (l, r, 0.2f);
    // Held values take the input's sign, positive left and negative right, and the phase falling
    // below 1 shows a capture took place.
    EXPECT_GT (crusher.held[0], 0.0f);
    EXPECT_LT (crusher.held[1], 0.0f);
    EXPECT_LT (crusher.phase, 1.0f);
}

TEST (CrusherTest, HoldRateAndCutoffAtFullAmount)
{
    Crusher crusher;
    crusher.prepare (48000.0);
    uint32_t s = 21;
    int holds = 0;
    // Each drop of the phase counts as one new hold, so `holds` counts captures over one second.
    for (int i = 0; i < 48000; ++i)
    {
        const float phase = crusher.phase;
        float l = noise (s), r = noise (s);
        crusher.process (l, r, 1.0f);
        if (crusher.phase < phase)
            ++holds;
    }
    // 6 % of 48000 is 2880; the ±40 allows for the drift making the rate wander.
    EXPECT_NEAR (holds, 2880, 40); // 6 % of 48 kHz, wandering with the drift

    // Input and output low-passes near 0.42 x the hold rate (~1210 Hz).
    tindermoor::Svf ref;
    // 1210 Hz is about 0.42 × 2880; an Svf set there gives the reference `g`, and 2 % allows for
    // the drifting hold rate.
    ref.prepare (48000.0);
    ref.setCutoff (1210.0f, Crusher::kSection1);
    EXPECT_NEAR (crusher.pre1[0].g, ref.g, ref.g * 0.02f);
    EXPECT_NEAR (crusher.post2[1].g, ref.g, ref.g * 0.02f);
    EXPECT_EQ (crusher.pre1[0].k, 1.8518518f);
    EXPECT_EQ (crusher.pre2[0].k, 0.7633588f);
}

TEST (CrusherTest, ExpanderRestoresTheLevelAndKeepsSilenceQuiet)
{
    // A steady level L reaches the hold at ~0.5 sqrt(L) and leaves the expander at ~L.
    for (float amp : { 0.05f, 0.25f })
    {
        Crusher crusher;
        crusher.prepare (48000.0);
        float peak = 0.0f;
        for (int i = 0; i < 96000; ++i)
        {
            const float x = amp * std::sin (6.2831855f * 200.0f * (float) i / 48000.0f);
            float l = x, r = x;
            crusher.process (l, r, 1.0f);
            // Only the second of the two seconds is measured, after the expander has settled.
            if (i > 48000)
                peak = std::max (peak, std::fabs (l));
        }
        EXPECT_NEAR (peak, amp, 0.1f * amp) << amp;
    }

    // Silence: only the low-passed noise times a small expander gain, far below 0.004.
    Crusher crusher;
    crusher.prepare (48000.0);
    float peak = 0.0f;
    for (int i = 0; i < 96000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        crusher.process (l, r, 1.0f);
        if (i > 48000)
            peak = std::max (peak, std::fabs (l));
    }
    // A peak above 0 shows the stage adds noise even to silence.
    EXPECT_GT (peak, 0.0f);
    EXPECT_LT (peak, 0.0004f);
}

TEST (LoFiTest, BlockFormMatchesSampleBySample)
{
    // The engine runs the stage a chunk at a time; the amount moves from sample to sample.
    const size_t length = 2000;
    // The same seeded input and a slowly changing amount go to both instances, so any difference
    // comes from the processing path alone.
    uint32_t s = 31;
    std::vector<float> inL (length), inR (length), amount (length);
    for (size_t i = 0; i < length; ++i)
    {
        inL[i] = noise (s);
        inR[i] = noise (s);
        amount[i] = 0.2f + 0.8f * std::fabs (std::sin (0.003f * (float) i));
    }
    for (int block : { 1, 7, 64, 500 })
    {
        LoFi one, many;
        one.prepare (48000.0);
        many.prepare (48000.0);
        std::vector<float> l1 = inL, r1 = inR, l2 = inL, r2 = inR;
        for (size_t i = 0; i < length; ++i)
            one.process (l1[i], r1[i], amount[i], 0.7f);
        for (size_t i = 0; i < length; i += (size_t) block)
            many.process (l2.data() + i, r2.data() + i, amount.data() + i, 0.7f, (int) std::min (length - i, (size_t) block));
        for (size_t i = 0; i < length; ++i)
        {
            ASSERT_EQ (l2[i], l1[i]) << block << " at " << i;
            ASSERT_EQ (r2[i], r1[i]) << block << " at " << i;
        }
        // Equal generator words show the block form takes as many generator steps as per-sample
        // calls.
        EXPECT_EQ (many.rng, one.rng);
    }
}
