#include "DimensionSmear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using tindermoor::Dimension;
using tindermoor::Smear;

TEST (DimensionTest, IdleAmountFeedsTheLinesSoSwitchingOnHasNoGap)
{
    // The lines fill with a constant while idle; the first active sample then hears both
    // taps at once: left = l + (A - 0.45 B) w, right = r + (B - 0.45 A) w with A = B = mono sum.
    struct Case
    {
        float amount;
        float expectL;
        float expectR;
    };
    const float l = 1.0f, r = 0.2f; // mono sum 0.6
    const float tapMix = 0.6f - 0.45f * 0.6f;
    for (Case c : { Case { 0.001f, l, r }, Case { 0.0011f, l + tapMix * 0.000825f, r + tapMix * 0.000825f },
                    Case { 0.5f, l + tapMix * 0.375f, r + tapMix * 0.375f }, Case { 1.0f, l + tapMix * 0.75f, r + tapMix * 0.75f } })
    {
        Dimension dim;
        dim.prepare (48000.0);
        for (int i = 0; i < 2000; ++i)
        {
            float a = l, b = r;
            dim.process (a, b, 0.0f);
            ASSERT_EQ (a, l);
            ASSERT_EQ (b, r);
        }
        EXPECT_EQ (dim.lineA.write, 2000);
        EXPECT_EQ (dim.phase, 0.0f) << "the phase stands still while idle";
        float a = l, b = r;
        dim.process (a, b, c.amount);
        EXPECT_FLOAT_EQ (a, c.expectL) << c.amount;
        EXPECT_FLOAT_EQ (b, c.expectR) << c.amount;
    }
}

TEST (DimensionTest, TapsSitNearElevenAndSixteenAndAHalfMilliseconds)
{
    // At phase ~0 tap A sits at 11 ms, tap B a third of a cycle on (16.5 + 2.2 sin(0.66 pi) ms);
    // an impulse on the left shows up added at A and subtracted at B.
    Dimension dim;
    dim.prepare (48000.0);
    std::vector<float> left;
    for (int i = 0; i < 1200; ++i)
    {
        float a = i == 0 ? 1.0f : 0.0f, b = 0.0f;
        dim.process (a, b, 1.0f);
        left.push_back (a);
    }
    int maxAt = 1, minAt = 1;
    for (int i = 1; i < (int) left.size(); ++i)
    {
        if (left[(size_t) i] > left[(size_t) maxAt])
            maxAt = i;
        if (left[(size_t) i] < left[(size_t) minAt])
            minAt = i;
    }
    // The sweep moves each tap by a few samples over its first half second.
    EXPECT_NEAR (maxAt, 0.011 * 48000, 4.0);
    EXPECT_NEAR (minAt, (16.5 + 2.2 * std::sin (6.2831853 * 0.33)) * 48, 4.0);
    // The fractional read spreads each arrival over neighbouring samples.
    auto lobe = [&] (int at) { return left[(size_t) at - 2] + left[(size_t) at - 1] + left[(size_t) at] + left[(size_t) at + 1] + left[(size_t) at + 2]; };
    EXPECT_NEAR (lobe (maxAt), 0.75f * 0.5f, 0.01f);
    EXPECT_NEAR (lobe (minAt), -0.45f * 0.75f * 0.5f, 0.01f);
}

TEST (DimensionTest, ResetClearsLinesOnly)
{
    Dimension dim;
    dim.prepare (44100.0);
    for (int i = 0; i < 500; ++i)
    {
        float a = 0.5f, b = 0.5f;
        dim.process (a, b, 1.0f);
    }
    const float phase = dim.phase;
    const int write = dim.lineA.write;
    dim.reset();
    EXPECT_EQ (dim.phase, phase);
    EXPECT_EQ (dim.lineA.write, write);
    float a = 0.0f, b = 0.0f;
    dim.process (a, b, 1.0f);
    EXPECT_EQ (a, 0.0f);
    EXPECT_EQ (b, 0.0f);
}

TEST (SmearTest, DelaysAtTheCommonRates)
{
    struct Case
    {
        double rate;
        int left[6];
        int right[6];
    };
    const Case cases[] = {
        { 48000.0, { 225, 398, 628, 945, 1300, 1819 }, { 245, 433, 683, 1027, 1413, 1977 } },
        { 44100.0, { 207, 366, 577, 868, 1195, 1671 }, { 225, 397, 627, 944, 1299, 1816 } },
    };
    for (const Case& c : cases)
    {
        Smear smear;
        smear.prepare (c.rate);
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ (smear.left[i].delay, c.left[i]) << c.rate << " left " << i;
            EXPECT_EQ (smear.right[i].delay, c.right[i]) << c.rate << " right " << i;
        }
    }
}

TEST (SmearTest, FirstImpulseSampleAndMixByAmount)
{
    // Each allpass passes -g times its input at once: (-0.7)^6 at amount 1; at amount 0.5,
    // g = 0.575 and half of the input stays.
    struct Case
    {
        float amount;
        float first;
    };
    for (Case c : { Case { 1.0f, 0.117649f }, Case { 0.5f, 0.5f + 0.5f * std::pow (0.575f, 6.0f) } })
    {
        Smear smear;
        smear.prepare (48000.0);
        float l = 1.0f, r = 1.0f;
        smear.process (l, r, c.amount);
        EXPECT_NEAR (l, c.first, 1e-6f) << c.amount;
        EXPECT_NEAR (r, c.first, 1e-6f) << c.amount;
    }
}

TEST (SmearTest, FullAmountIsAnEnergyPreservingDecorrelatedDiffuser)
{
    Smear smear;
    smear.prepare (48000.0);
    double energyL = 0.0, energyR = 0.0, cross = 0.0;
    int nonZeroL = 0;
    for (int i = 0; i < 96000; ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        smear.process (l, r, 1.0f);
        energyL += (double) l * l;
        energyR += (double) r * r;
        cross += (double) l * r;
        if (i < 4800 && l != 0.0f)
            ++nonZeroL;
    }
    EXPECT_NEAR (energyL, 1.0, 0.01);
    EXPECT_NEAR (energyR, 1.0, 0.01);
    EXPECT_LT (std::fabs (cross), 0.5); // the two chains differ
    EXPECT_GT (nonZeroL, 1000);         // a dense tail within 0.1 s

    // Reset clears the lines: an impulse afterwards starts again at (-0.7)^6.
    smear.reset();
    float l = 1.0f, r = 0.0f;
    smear.process (l, r, 1.0f);
    EXPECT_NEAR (l, 0.117649f, 1e-6f);
    EXPECT_EQ (r, 0.0f);
}

TEST (DimensionTest, BlockFormMatchesSampleBySample)
{
    // The engine runs the stage a chunk at a time; idle samples inside a block only feed the lines.
    const size_t length = 3000;
    std::vector<float> inL (length), inR (length), amount (length);
    for (size_t i = 0; i < length; ++i)
    {
        inL[i] = std::sin (0.01f * (float) i);
        inR[i] = std::cos (0.013f * (float) i);
        amount[i] = (i / 200) % 3 == 0 ? 0.0f : 0.5f + 0.0001f * (float) i;
    }
    for (int block : { 1, 9, 64, 1000 })
    {
        Dimension one, many;
        one.prepare (96000.0);
        many.prepare (96000.0);
        std::vector<float> l1 = inL, r1 = inR, l2 = inL, r2 = inR;
        for (size_t i = 0; i < length; ++i)
            one.process (l1[i], r1[i], amount[i]);
        for (size_t i = 0; i < length; i += (size_t) block)
            many.process (l2.data() + i, r2.data() + i, amount.data() + i, (int) std::min (length - i, (size_t) block));
        for (size_t i = 0; i < length; ++i)
        {
            ASSERT_EQ (l2[i], l1[i]) << block << " at " << i;
            ASSERT_EQ (r2[i], r1[i]) << block << " at " << i;
        }
        EXPECT_EQ (many.phase, one.phase);
    }
}
