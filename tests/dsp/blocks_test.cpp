/*
 * Pins down the building blocks of the tindermoor DSP code by poking their public fields directly:
 * the one-pole and state-variable filter coefficients and clamps, the power-of-two delay ring and
 * its integer and interpolated reads, the allpass built on that ring, and the DC blocker's pole.
 * Each test builds a fresh block, so no state is shared between them. Most expected values are
 * worked out from the same formulas inline, so a change to a clamp or formula shows up as a float
 * mismatch rather than a vague drift.
 */
#include "Blocks.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tindermoor;

TEST (OnePole, CutoffIsHeldBetween10HzAnd049TimesTheRate)
{
    struct Case { float requested, effective; };
    // The top of the range is 0.49 × 48000 = 23520 Hz, the bottom 10 Hz; a = exp(-2π·fc/sr).
    for (const Case c : { Case { 5.0f, 10.0f }, Case { 10.0f, 10.0f }, Case { 1000.0f, 1000.0f },
                          Case { 30000.0f, 23520.0f } })
    {
        OnePole p;
        p.setCutoff (c.requested, 48000.0f);
        EXPECT_FLOAT_EQ (p.a, std::exp (-6.2831855f * c.effective / 48000.0f)) << c.requested;
    }
}

TEST (OnePole, StepsTowardsTheInput)
{
    OnePole p;
    p.setCutoff (1000.0f, 48000.0f);
    const float a = p.a;
    // From a zero state one step gives (0 − 1)·a + 1 = 1 − a, so process computes (z − x)·a + x.
    EXPECT_FLOAT_EQ (p.process (1.0f), 1.0f - a);
    EXPECT_FLOAT_EQ (p.process (1.0f), (1.0f - a - 1.0f) * a + 1.0f);
    for (int i = 0; i < 48000; ++i)
        p.process (1.0f);
    EXPECT_NEAR (p.z, 1.0f, 1e-6f);
}

TEST (Svf, CutoffIsHeldBetween10HzAnd045TimesTheRate)
{
    Svf low, high, mid;
    for (Svf* s : { &low, &high, &mid })
        s->prepare (48000.0);
    low.setCutoff (5.0f, 1.0f);
    high.setCutoff (30000.0f, 1.0f);
    mid.setCutoff (1000.0f, 0.5f);

    EXPECT_FLOAT_EQ (low.g, std::tan (10.0f * 3.1415927f / 48000.0f));
    // 21600 = 0.45 × 48000; g is tan(π·fc/sr) for the clamped cutoff, and the second setCutoff
    // argument is stored as k.
    EXPECT_FLOAT_EQ (high.g, std::tan (21600.0f * 3.1415927f / 48000.0f));
    EXPECT_FLOAT_EQ (mid.g, std::tan (1000.0f * 3.1415927f / 48000.0f));
    EXPECT_EQ (mid.k, 0.5f);
    EXPECT_FLOAT_EQ (mid.a1, 1.0f / ((mid.g + 0.5f) * mid.g + 1.0f));
    EXPECT_FLOAT_EQ (mid.a3, mid.g * mid.g * mid.a1);

    // The clamp follows the rate the section was prepared for.
    Svf slow;
    slow.prepare (22050.0);
    slow.setCutoff (20000.0f, 1.0f);
    // At 22050 Hz the ceiling is 0.45 × 22050, so 20000 Hz is pulled down to 9922.5 Hz.
    EXPECT_FLOAT_EQ (slow.g, std::tan (0.45f * 22050.0f * 3.1415927f / 22050.0f));
}

TEST (Svf, SettlesToUnityLowAndZeroHighOnAConstant)
{
    Svf s;
    s.prepare (48000.0);
    s.setCutoff (50.0f, 1.4142f);
    Svf::Out o {};
    for (int i = 0; i < 48000; ++i)
        o = s.process (1.0f);
    EXPECT_NEAR (o.low, 1.0f, 1e-4f);
    EXPECT_NEAR (s.highOf (1.0f, o), 0.0f, 1e-4f);
}

// With a1 and a3 still zero, low stays 0 and highOf returns the input unchanged.
TEST (Svf, UnsetCoefficientsGiveSilentLowAndPassingHigh)
{
    Svf s;
    for (float x : { 0.5f, -1.0f, 0.25f })
    {
        const Svf::Out o = s.process (x);
        EXPECT_EQ (o.low, 0.0f);
        EXPECT_EQ (s.highOf (x, o), x);
    }
}

TEST (Svf, PrepareClearsStatesButKeepsCoefficients)
{
    Svf s;
    s.prepare (48000.0);
    s.setCutoff (500.0f, 1.0f);
    s.process (1.0f);
    const float a1 = s.a1;
    s.prepare (96000.0);
    EXPECT_EQ (s.sampleRate, 96000.0f);
    EXPECT_EQ (s.ic1eq, 0.0f);
    EXPECT_EQ (s.ic2eq, 0.0f);
    EXPECT_EQ (s.a1, a1);
}

TEST (DelayLine, RingIsTheSmallestPowerOfTwoAtLeastTheLength)
{
    struct Case { int minLength, ring; };
    // A requested length of 0 still gives a one-slot ring with mask 0.
    for (const Case c : { Case { 2404, 4096 }, Case { 4096, 4096 }, Case { 4097, 8192 }, Case { 1, 1 },
                          Case { 0, 1 }, Case { 3, 4 } })
    {
        DelayLine d;
        d.prepare (c.minLength);
        EXPECT_EQ ((int) d.buf.size(), c.ring) << c.minLength;
        EXPECT_EQ (d.mask, c.ring - 1);
        EXPECT_EQ (d.write, 0);
    }
}

TEST (DelayLine, TapsAndFractionalReads)
{
    DelayLine d;
    d.prepare (8);
    d.push (2.0f);
    d.push (4.0f);
    EXPECT_EQ (d.tap (1), 4.0f);
    EXPECT_EQ (d.tap (2), 2.0f);
    // Reads interpolate linearly between taps: 1.5 is halfway between tap 1 (4) and tap 2 (2),
    // giving 3; 1.25 weights them 0.75/0.25, giving 3.5.
    EXPECT_FLOAT_EQ (d.read (1.5f), 3.0f);
    EXPECT_FLOAT_EQ (d.read (1.25f), 3.5f);
    // Before a push, tap (d) is the value pushed d samples ago.
    EXPECT_EQ (d.tap (2), 2.0f);

    // Positions behind index 0 wrap to the end of the ring.
    DelayLine w;
    w.prepare (4);
    for (float x : { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f }) // the last push lands at index 0
        w.push (x);
    EXPECT_EQ (w.write, 1);
    EXPECT_FLOAT_EQ (w.read (1.5f), 4.5f); // between index 3 (4.0) and index 0 (5.0)
    // With write at 1 on a 4-slot ring, (1 − 5) & 3 is index 0, which holds the last push.
    EXPECT_EQ (w.tap (5), 5.0f);           // a delay longer than the ring reads older content
}

TEST (DelayLine, ClearKeepsLengthAndWriteIndex)
{
    DelayLine d;
    d.prepare (16);
    for (int i = 0; i < 5; ++i)
        d.push (1.0f);
    d.clear();
    EXPECT_EQ (d.write, 5);
    EXPECT_EQ (d.buf.size(), 16u);
    for (float x : d.buf)
        EXPECT_EQ (x, 0.0f);
}

TEST (Allpass, ImpulseResponseOfDelayOne)
{
    Allpass ap;
    ap.prepare (1);
    // A delay of 1 still gets an 8-slot ring.
    EXPECT_EQ (ap.line.buf.size(), 8u);
    EXPECT_FLOAT_EQ (ap.process (1.0f, 0.5f), -0.5f);
    // After the first output of −g the impulse returns 1 − g² = 0.75, then decays by g each
    // sample.
    float expected = 0.75f;
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_FLOAT_EQ (ap.process (0.0f, 0.5f), expected) << i;
        expected *= 0.5f;
    }
}

TEST (Allpass, LongerDelayAndClear)
{
    Allpass ap;
    ap.prepare (3);
    EXPECT_EQ (ap.delay, 3);
    EXPECT_FLOAT_EQ (ap.process (1.0f, 0.5f), -0.5f);
    EXPECT_EQ (ap.process (0.0f, 0.5f), 0.0f);
    EXPECT_EQ (ap.process (0.0f, 0.5f), 0.0f);
    // With delay 3 the echo appears at the third sample after the impulse; clear empties the ring
    // so no echo follows.
    EXPECT_FLOAT_EQ (ap.process (0.0f, 0.5f), 0.75f);
    ap.clear();
    EXPECT_EQ (ap.process (0.0f, 0.5f), 0.0f);
    EXPECT_EQ (ap.process (0.0f, 0.5f), 0.0f);
    EXPECT_EQ (ap.process (0.0f, 0.5f), 0.0f);
}

TEST (DcBlocker, PoleAt48kHzAndDecayOfAStep)
{
    DcBlocker dc;
    EXPECT_EQ (dc.r, 0.999f);
    dc.prepare (48000.0);
    // prepare sets r = 1 − 50.265484/sr, which at 48 kHz is 0.99895281 (checked again at 44.1 kHz
    // below).
    EXPECT_FLOAT_EQ (dc.r, 0.99895281f);

    float y = dc.process (1.0f);
    // The first output equals the step itself; after that it falls by r each sample, below 1e-6
    // within one second.
    EXPECT_EQ (y, 1.0f);
    double expected = 1.0;
    for (int i = 1; i <= 48000; ++i)
    {
        y = dc.process (1.0f);
        expected *= dc.r;
        if (i == 1000)
            EXPECT_NEAR (y, expected, 1e-4);
    }
    EXPECT_LT (std::fabs (y), 1e-6f);

    dc.prepare (44100.0);
    EXPECT_EQ (dc.x1, 0.0f);
    EXPECT_EQ (dc.y1, 0.0f);
    EXPECT_FLOAT_EQ (dc.r, 1.0f - 50.265484f / 44100.0f);
}
