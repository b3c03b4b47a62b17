#include "Saturation.h"
#include "DspTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using tindermoor::TransistorStage;
using tindermoor::TwoStageDrive;
using testsupport::noise;

namespace
{
// Top of the table as the clamp reads it: t[4094] + 0.9990234375 * (t[4095] - t[4094]).
float topReading()
{
    const auto& t = TransistorStage::table();
    return t[4094] + 0.9990234375f * (t[4095] - t[4094]);
}
} // namespace

TEST (TransferCurve, CutOffEndMinimumAndTop)
{
    EXPECT_EQ (TransistorStage::collectorVoltage (0.0), 9.0);
    EXPECT_EQ (TransistorStage::collectorVoltage (-0.7), 9.0);

    const auto& t = TransistorStage::table();
    ASSERT_EQ (t.size(), 4097u);
    EXPECT_EQ (t[0], 9.0f);
    EXPECT_EQ (&t, &TransistorStage::table()); // one table per process

    // Leaves 9 V near 0.5 V, lowest point ~0.924 V near 1.48 V, ~2.41 V at 3 V.
    EXPECT_GT (t[546], 8.999f); // 0.40 V
    EXPECT_LT (t[819], 8.8f);   // 0.60 V
    size_t lowest = 0;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] < t[lowest])
            lowest = i;
    EXPECT_NEAR (t[lowest], 0.924, 0.001);
    EXPECT_NEAR ((double) lowest * 3.0 / 4096.0, 1.48, 0.01);
    EXPECT_NEAR (t[4096], 2.41, 0.01);
    EXPECT_NEAR (TransistorStage::collectorVoltage (3.0), 2.41, 0.01);
}

TEST (TransferCurve, LookupClampsAndNonFiniteReadsZeroVolts)
{
    EXPECT_EQ (TransistorStage::lookup (-0.5f), 9.0f);
    EXPECT_EQ (TransistorStage::lookup (3.0f), topReading());
    EXPECT_EQ (TransistorStage::lookup (5.0f), topReading());
    EXPECT_EQ (TransistorStage::lookup (1e30f), topReading());
    EXPECT_NEAR (topReading(), 2.4127, 0.0001);
    EXPECT_NEAR (TransistorStage::lookup (1.1f), 4.4634, 0.0001);

    for (float v : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity() })
        EXPECT_EQ (TransistorStage::lookup (v), 9.0f) << v;
}

TEST (TransferCurve, OperatingPointAtTheRestingBias)
{
    const float slope = (TransistorStage::lookup (1.098f) - TransistorStage::lookup (1.102f)) / 0.004f;
    EXPECT_NEAR (slope, 9.43, 0.01);

    // Smallest amounts: S ~ 0.95 and small signals pass with gain 1 (norm = S).
    const auto small = tindermoor::transistorOperatingPoint (0.1f, 1.1f);
    EXPECT_NEAR (small.norm, 0.943, 0.002);
    EXPECT_FLOAT_EQ (small.norm, slope * 0.1f);
    EXPECT_EQ (small.quiescent, TransistorStage::lookup (1.1f));

    // Amount 1: S ~ 37.7, norm = S / sqrt(S / 4.5) ~ 13.0.
    const auto full = tindermoor::transistorOperatingPoint (4.0f, 1.1f);
    EXPECT_NEAR (full.norm, 13.0, 0.05);
}

class TransistorStageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stage.prepare (48000.0);
        // Settle the filters on a little noise so that every path carries signal.
        uint32_t s = 99;
        for (int i = 0; i < 2000; ++i)
        {
            float l = 0.5f * noise (s), r = 0.5f * noise (s);
            stage.process (l, r, 0.3f, 0.5f);
        }
    }

    TransistorStage stage;
};

TEST_F (TransistorStageTest, AmountThresholdsSetTheWetShare)
{
    struct Case
    {
        float amount;
        float wet;
    };
    for (Case c : { Case { 0.05f, 0.5f }, Case { 0.1f, 1.0f }, Case { 0.7f, 1.0f }, Case { 1.0f, 1.0f } })
    {
        TransistorStage s = stage;
        const float xL = 0.3f, xR = -0.2f;
        float l = xL, r = xR;
        s.process (l, r, c.amount, 0.5f);
        // The DC blocker's output is the saturated signal y; the sample is x + (y - x) * wet.
        EXPECT_FLOAT_EQ (l, xL + (s.dc[0].y1 - xL) * c.wet) << c.amount;
        EXPECT_FLOAT_EQ (r, xR + (s.dc[1].y1 - xR) * c.wet) << c.amount;
        EXPECT_NE (l, xL);
    }

    // 0.001: nothing changes, not even the state.
    TransistorStage s = stage;
    float l = 0.3f, r = -0.2f;
    s.process (l, r, 0.001f, 0.5f);
    EXPECT_EQ (l, 0.3f);
    EXPECT_EQ (r, -0.2f);
    EXPECT_EQ (s.prevIn[0], stage.prevIn[0]);
    EXPECT_EQ (s.hp[0].z, stage.hp[0].z);
    EXPECT_EQ (s.lastAmount, stage.lastAmount);
}

TEST_F (TransistorStageTest, AmountsAboveOneDriveLikeOne)
{
    TransistorStage a = stage, b = stage;
    uint32_t s = 7;
    for (int i = 0; i < 500; ++i)
    {
        const float xl = noise (s), xr = noise (s);
        float l1 = xl, r1 = xr, l2 = xl, r2 = xr;
        a.process (l1, r1, 1.0f, 0.5f);
        b.process (l2, r2, 3.0f, 0.5f);
        ASSERT_EQ (l1, l2);
        ASSERT_EQ (r1, r2);
    }
}

TEST_F (TransistorStageTest, BiasSetsTheRestingBaseVoltage)
{
    struct Case
    {
        float bias;
        float volts;
    };
    for (Case c : { Case { -0.3f, 0.8f }, Case { 0.0f, 0.8f }, Case { 0.5f, 1.1f }, Case { 1.0f, 1.4f }, Case { 2.0f, 1.4f } })
    {
        TransistorStage s = stage;
        float l = 0.1f, r = 0.1f;
        s.process (l, r, 0.5f, c.bias);
        EXPECT_FLOAT_EQ (s.biasVolts, c.volts) << c.bias;
    }
}

TEST_F (TransistorStageTest, OperatingPointFollowsOnlyMovesAboveOneMillionth)
{
    float l = 0.1f, r = 0.1f;
    stage.process (l, r, 0.5f, 0.5f);
    ASSERT_EQ (stage.lastAmount, 0.5f);
    const float norm = stage.norm;

    // Creep by 4e-7 per call: held until the total move exceeds 1e-6.
    float amount = 0.5f;
    int updates = 0;
    for (int i = 0; i < 4; ++i)
    {
        amount += 4e-7f;
        const float before = stage.lastAmount;
        stage.process (l, r, amount, 0.5f);
        if (stage.lastAmount != before)
            ++updates;
    }
    EXPECT_EQ (updates, 1);
    EXPECT_GT (stage.lastAmount, 0.5f);

    // The bias alone also triggers it.
    stage.process (l, r, stage.lastAmount, 0.5f + 2e-6f);
    EXPECT_EQ (stage.lastBias, 0.5f + 2e-6f);

    // Prepare forces a new operating point on the next call.
    stage.prepare (48000.0);
    EXPECT_EQ (stage.lastAmount, -1.0f);
    stage.process (l, r, 0.5f, 0.5f);
    EXPECT_EQ (stage.lastAmount, 0.5f);
    EXPECT_EQ (stage.norm, norm);
}

TEST (Saturation, SilenceGivesExactZeroFromBothStages)
{
    TransistorStage stage;
    stage.prepare (44100.0);
    TwoStageDrive drive;
    drive.prepare (44100.0);
    for (int i = 0; i < 100; ++i)
    {
        float l = 0.0f, r = 0.0f;
        stage.process (l, r, 1.0f, 0.5f);
        EXPECT_EQ (l, 0.0f);
        EXPECT_EQ (r, 0.0f);
        EXPECT_EQ (drive.run (0, 0.0f), 0.0f);
        EXPECT_EQ (drive.run (1, 0.0f), 0.0f);
    }
}

TEST (TwoStageDriveTest, FixedStagesAndBoundedOutput)
{
    TwoStageDrive drive;
    drive.prepare (48000.0);
    EXPECT_EQ (drive.quiescentA, TransistorStage::lookup (1.1f));
    EXPECT_EQ (drive.quiescentB, TransistorStage::lookup (1.016f));
    EXPECT_EQ (drive.normA, tindermoor::transistorOperatingPoint (1.5905415f, 1.1f).norm);
    EXPECT_EQ (drive.normB, tindermoor::transistorOperatingPoint (1.9127051f, 1.016f).norm);

    // Loud noise on channel 0 only: driven hard but bounded, and the channels stay apart.
    uint32_t s = 3;
    float peak = 0.0f;
    double energy = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        const float y = drive.run (0, 4.0f * noise (s));
        ASSERT_TRUE (std::isfinite (y));
        peak = std::max (peak, std::fabs (y));
        energy += (double) y * y;
        EXPECT_EQ (drive.run (1, 0.0f), 0.0f);
    }
    EXPECT_GT (energy / 48000.0, 1e-4);
    EXPECT_LT (peak, 5.0f);
}

TEST (Saturation, BlockFormMatchesSampleBySample)
{
    // The engine runs both stages a chunk at a time: each sample must come out exactly as
    // from a call of its own, with the transistor stage skipping the samples at or below
    // 0.001 inside a block and following an amount that moves.
    uint32_t s = 17;
    const size_t length = 300;
    std::vector<float> inL (length), inR (length), amount (length);
    for (size_t i = 0; i < length; ++i)
    {
        inL[i] = 2.0f * noise (s);
        inR[i] = 2.0f * noise (s);
        amount[i] = (i / 30) % 2 ? 0.0005f : 0.3f + 0.002f * (float) i;
    }
    for (int block : { 1, 5, 64, 100, 300 })
    {
        TransistorStage one, many;
        one.prepare (44100.0);
        many.prepare (44100.0);
        TwoStageDrive driveOne, driveMany;
        driveOne.prepare (44100.0);
        driveMany.prepare (44100.0);

        std::vector<float> l1 = inL, r1 = inR, l2 = inL, r2 = inR;
        std::vector<float> d1L (length), d1R (length), d2L = inL, d2R = inR;
        for (size_t i = 0; i < length; ++i)
        {
            one.process (l1[i], r1[i], amount[i], 0.6f);
            d1L[i] = driveOne.run (0, inL[i]);
            d1R[i] = driveOne.run (1, inR[i]);
        }
        for (size_t i = 0; i < length; i += (size_t) block)
        {
            const int n = (int) std::min (length - i, (size_t) block);
            many.process (l2.data() + i, r2.data() + i, amount.data() + i, 0.6f, n);
            driveMany.run (0, d2L.data() + i, d2L.data() + i, n); // in place
            driveMany.run (1, d2R.data() + i, d2R.data() + i, n);
        }
        for (size_t i = 0; i < length; ++i)
        {
            ASSERT_EQ (l2[i], l1[i]) << block << " at " << i;
            ASSERT_EQ (r2[i], r1[i]) << block << " at " << i;
            ASSERT_EQ (d2L[i], d1L[i]) << block << " at " << i;
            ASSERT_EQ (d2R[i], d1R[i]) << block << " at " << i;
        }
        EXPECT_EQ (many.lastAmount, one.lastAmount);
    }
}
