#include "Reverb.h"
#include "DspTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using tindermoor::Reverb;
using testsupport::noise;

namespace
{
struct Lengths
{
    double rate;
    int inputAp[4];
    int tankA[4]; // allpass base, line1, allpass 2, line2
    int tankB[4];
    int tapL[7];
    int tapR[7];
    float modDepth;
    double loopLen;
};

const Lengths kLengths[] = {
    { 29761.0, { 142, 107, 379, 277 }, { 672, 4453, 1800, 3720 }, { 908, 4217, 2656, 3163 },
      { 266, 2974, 1913, 1996, 1990, 187, 1066 }, { 353, 3627, 1228, 2673, 2111, 335, 121 }, 16.0f, 10794.5 },
    { 44100.0, { 210, 159, 562, 410 }, { 996, 6598, 2667, 5512 }, { 1345, 6249, 3936, 4687 },
      { 394, 4407, 2835, 2958, 2949, 277, 1580 }, { 523, 5375, 1820, 3961, 3128, 496, 179 }, 23.71f, 15995.0 },
    { 48000.0, { 229, 173, 611, 447 }, { 1084, 7182, 2903, 6000 }, { 1464, 6801, 4284, 5101 },
      { 429, 4797, 3085, 3219, 3210, 302, 1719 }, { 569, 5850, 1981, 4311, 3405, 540, 195 }, 25.81f, 17409.5 },
};

// Sum of squares of the left output over n samples of silence.
double tailEnergy (Reverb& rv, int n, float amount = 1.0f)
{
    double e = 0.0;
    for (int i = 0; i < n; ++i)
    {
        float l = 0.0f, r = 0.0f;
        rv.process (l, r, amount);
        e += (double) l * l;
    }
    return e;
}

void impulse (Reverb& rv)
{
    float l = 1.0f, r = 1.0f;
    rv.process (l, r, 1.0f);
}
} // namespace

TEST (ReverbTest, LengthsTapsDepthAndLoopAtEachRate)
{
    for (const Lengths& c : kLengths)
    {
        SCOPED_TRACE (c.rate);
        Reverb rv;
        rv.prepare (c.rate);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (rv.inputAp[i].delay, c.inputAp[i]) << i;
        EXPECT_EQ (rv.tankA.apBase, (float) c.tankA[0]);
        EXPECT_EQ (rv.tankA.line1Len, c.tankA[1]);
        EXPECT_EQ (rv.tankA.ap2Len, c.tankA[2]);
        EXPECT_EQ (rv.tankA.line2Len, c.tankA[3]);
        EXPECT_EQ (rv.tankB.apBase, (float) c.tankB[0]);
        EXPECT_EQ (rv.tankB.line1Len, c.tankB[1]);
        EXPECT_EQ (rv.tankB.ap2Len, c.tankB[2]);
        EXPECT_EQ (rv.tankB.line2Len, c.tankB[3]);
        for (int i = 0; i < 7; ++i)
        {
            EXPECT_EQ (rv.tapL[i], c.tapL[i]) << i;
            EXPECT_EQ (rv.tapR[i], c.tapR[i]) << i;
        }
        EXPECT_NEAR (rv.modDepth, c.modDepth, 0.005f);
        EXPECT_EQ (rv.loopLen, c.loopLen);
        // The modulated line holds its base plus the full excursion.
        EXPECT_GE ((int) rv.tankA.apLine.buf.size(), (int) (rv.modDepth + rv.tankA.apBase) + 8);
    }
}

TEST (ReverbTest, DecayRuleAndInfiniteMode)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        Reverb rv;
        rv.prepare (rate);
        const double loopsPerSecond = rate / rv.loopLen;

        // After prepare: decay 0.5, a 60 dB fall in 40^(0.5/0.97) s.
        EXPECT_FALSE (rv.infinite);
        EXPECT_NEAR (std::pow ((double) rv.feedback, loopsPerSecond * std::pow (40.0, 0.5 / 0.97)), 0.001, 1e-5);

        // Decay 0: 60 dB in one second; below 0 acts as 0.
        rv.setDecay (0.0f);
        EXPECT_NEAR (std::pow ((double) rv.feedback, loopsPerSecond), 0.001, 1e-5) << rate;
        const float atZero = rv.feedback;
        rv.setDecay (-1.0f);
        EXPECT_EQ (rv.feedback, atZero);

        rv.setDecay (0.97f);
        EXPECT_EQ (rv.feedback, 1.0f);
        EXPECT_TRUE (rv.infinite);
        rv.setDecay (0.9f);
        EXPECT_FALSE (rv.infinite);
        EXPECT_LT (rv.feedback, 0.9995f);
    }
}

TEST (ReverbTest, LowCutMovesOnlyByAHundredthOfAHertzAndIsClamped)
{
    Reverb rv;
    rv.prepare (48000.0);
    EXPECT_EQ (rv.lowCutHz, 80.0f);
    const float g80 = rv.lowCut1.g;
    EXPECT_EQ (rv.lowCut1.k, 1.4144272f);

    rv.setLowCut (80.005f);
    EXPECT_EQ (rv.lowCutHz, 80.0f);
    EXPECT_EQ (rv.lowCut1.g, g80);

    rv.setLowCut (80.02f);
    EXPECT_EQ (rv.lowCutHz, 80.02f);
    EXPECT_NE (rv.lowCut1.g, g80);
    EXPECT_EQ (rv.lowCut2.g, rv.lowCut1.g);

    rv.setLowCut (5.0f);
    EXPECT_EQ (rv.lowCutHz, 10.0f);
    rv.setLowCut (4000.0f);
    EXPECT_EQ (rv.lowCutHz, 1000.0f);
}

TEST (ReverbTest, NewRateRenewsTheLowCutEvenAtEightyHertz)
{
    Reverb rv;
    rv.prepare (44100.0);
    rv.prepare (96000.0); // lowCutHz already holds 80
    tindermoor::Svf ref;
    ref.prepare (96000.0);
    ref.setCutoff (80.0f, 1.4144272f);
    EXPECT_EQ (rv.lowCut1.g, ref.g);
    EXPECT_EQ (rv.lowCut2.a1, ref.a1);
}

TEST (ReverbTest, InputIsMono)
{
    // left = x, right = 0 excites the tank exactly as left = right = x / 2.
    Reverb a, b;
    a.prepare (48000.0);
    b.prepare (48000.0);
    uint32_t s = 77;
    for (int i = 0; i < 20000; ++i)
    {
        const float x = noise (s);
        float al = x, ar = 0.0f, bl = 0.5f * x, br = 0.5f * x;
        a.process (al, ar, 1.0f);
        b.process (bl, br, 1.0f);
        ASSERT_EQ (a.tankA.out, b.tankA.out);
        ASSERT_EQ (a.tankB.out, b.tankB.out);
        // At amount 1 the output is half the input plus the taps.
        ASSERT_NEAR (al - 0.5f * x, bl - 0.25f * x, 1e-6f);
        ASSERT_NEAR (ar, br - 0.25f * x, 1e-6f);
    }
}

TEST (ReverbTest, SkipsWhileIdleAndSilentAndRunsOutATail)
{
    Reverb rv;
    rv.prepare (48000.0);
    rv.setDecay (0.0f);

    // Idle after reset: nothing runs, the signal passes untouched.
    float l = 0.3f, r = -0.3f;
    rv.process (l, r, 0.001f);
    EXPECT_EQ (l, 0.3f);
    EXPECT_EQ (r, -0.3f);
    EXPECT_EQ (rv.lfoTime.seconds(), 0.0);

    // A ringing tail at a tiny amount: left * (1 - 0.5 a) + a * yL, until it falls silent.
    impulse (rv);
    for (int i = 0; i < 2000; ++i)
    {
        float a = 0.0f, b = 0.0f;
        rv.process (a, b, 1.0f);
    }
    float x = 0.25f, y = 0.0f;
    rv.process (x, y, 0.0005f);
    EXPECT_NE (x, 0.25f * 0.99975f); // the taps are still audible
    EXPECT_NEAR (x, 0.25f * 0.99975f, 0.001f);
    EXPECT_FALSE (rv.tailSilent);

    int ran = 0;
    for (; ran < 10 * 48000 && ! rv.tailSilent; ++ran)
    {
        float a = 0.0f, b = 0.0f;
        rv.process (a, b, 0.0f);
    }
    EXPECT_TRUE (rv.tailSilent);
    EXPECT_LT (ran, 4 * 48000); // 60 dB per second
    const double clock = rv.lfoTime.seconds();
    float a = 0.5f, b = 0.5f;
    rv.process (a, b, 0.0f);
    EXPECT_EQ (rv.lfoTime.seconds(), clock);
    EXPECT_EQ (a, 0.5f);
}

TEST (ReverbTest, ModulationTouchesTheInterpolatorOnlyWhenOn)
{
    Reverb off, on;
    off.prepare (48000.0);
    on.prepare (48000.0);
    on.modOn = true;
    uint32_t s = 5;
    for (int i = 0; i < 48000; ++i)
    {
        const float x = noise (s);
        float a = x, b = x, c = x, d = x;
        off.process (a, b, 1.0f);
        on.process (c, d, 1.0f);
    }
    EXPECT_EQ (off.tankA.apState, 0.0f);
    EXPECT_EQ (off.tankB.apState, 0.0f);
    EXPECT_NE (on.tankA.apState, 0.0f);
    EXPECT_NE (on.tankA.out, off.tankA.out);
}

TEST (ReverbTest, InfiniteDecayHoldsTheTailBoundedAndFreezesTheDamping)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        Reverb rv;
        rv.prepare (rate);
        rv.modOn = true;
        uint32_t s = 9;
        for (int i = 0; i < (int) rate / 10; ++i)
        {
            float l = noise (s), r = noise (s);
            rv.process (l, r, 1.0f);
        }
        rv.setDecay (0.97f);
        const float dampA = rv.damp[0].z, dampB = rv.damp[1].z;

        // Sustained loud input with a feedback of 1: bounded by the soft clips.
        float peak = 0.0f;
        for (int i = 0; i < (int) rate * 2; ++i)
        {
            float l = 4.0f * noise (s), r = 4.0f * noise (s);
            rv.process (l, r, 1.0f);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
            peak = std::max (peak, std::max (std::fabs (l), std::fabs (r)));
            ASSERT_LE (std::fabs (rv.tankA.out), 0.5f);
        }
        EXPECT_LT (peak, 10.0f);
        EXPECT_EQ (rv.damp[0].z, dampA);
        EXPECT_EQ (rv.damp[1].z, dampB);
    }

    // A quiet tail hardly decays (the soft clip is all that takes energy out), while even the
    // longest finite decay loses about 6 dB in four seconds.
    for (float decay : { 0.97f, 0.96f })
    {
        Reverb rv;
        rv.prepare (48000.0);
        rv.setDecay (decay);
        uint32_t s = 9;
        for (int i = 0; i < 48000; ++i)
        {
            float l = 0.1f * noise (s), r = 0.1f * noise (s);
            rv.process (l, r, 1.0f);
        }
        const double first = tailEnergy (rv, 48000);
        tailEnergy (rv, 3 * 48000);
        const double later = tailEnergy (rv, 48000);
        if (decay >= 0.97f)
            EXPECT_GT (later, 0.7 * first);
        else
            EXPECT_LT (later, 0.4 * first);
    }
}

TEST (ReverbTest, ResetSilencesTheTankAndKeepsTheSettings)
{
    Reverb rv;
    rv.prepare (48000.0);
    rv.setDecay (0.8f);
    rv.setLowCut (200.0f);
    rv.modOn = true;
    const float fb = rv.feedback;
    uint32_t s = 1;
    for (int i = 0; i < 10000; ++i)
    {
        float l = noise (s), r = noise (s);
        rv.process (l, r, 1.0f);
    }
    rv.reset();
    EXPECT_TRUE (rv.tailSilent);
    EXPECT_EQ (rv.lfoTime.seconds(), 0.0);
    EXPECT_EQ (rv.feedback, fb);
    EXPECT_EQ (rv.lowCutHz, 200.0f);
    EXPECT_TRUE (rv.modOn);
    EXPECT_EQ (tailEnergy (rv, 20000), 0.0);
}

// The tank's modulation clock must keep time for as long as the plug-in runs: a second of
// samples advances it by one second (a wrap at 100 s taken into account) at 100 s, 1000 s and
// after 10 hours, and it never drifts from the samples counted.
TEST (ReverbClock, KeepsTimeForHoursAtEveryRate)
{
    struct Case
    {
        double rate;
        double lastCheck; // seconds
    };
    const Case cases[] = { { 22050.0, 36000.0 }, { 48000.0, 1000.0 }, { 384000.0, 1000.0 } };
    for (const Case& c : cases)
    {
        Reverb::ModClock clock;
        clock.prepare (c.rate);
        const int64_t perSecond = (int64_t) c.rate;
        int64_t n = 0;
        float t = 0.0f;
        for (const double check : { 100.0, 1000.0, 36000.0 })
        {
            if (check > c.lastCheck)
                break;
            // The second from check - 0.5 s to check + 0.5 s, across a wrap.
            for (const int64_t from = (int64_t) (check * c.rate) - perSecond / 2; n < from; ++n)
                t = clock.step();
            const float t0 = t;
            const double s0 = clock.seconds();
            for (int64_t k = 0; k < perSecond; ++k, ++n)
                t = clock.step();
            const double s1 = clock.seconds();
            const double wrapped = s1 < s0 ? Reverb::ModClock::kPeriod : 0.0;
            EXPECT_NEAR (s1 - s0 + wrapped, 1.0, 1e-9) << c.rate << " Hz at " << check << " s";
            // As the LFOs see it: within the float steps of the clock's range.
            EXPECT_NEAR (t - t0 + (float) wrapped, 1.0f, 2e-5f) << c.rate << " Hz at " << check << " s";
            EXPECT_LT (s1, 1.0) << "wraps at 100 s";

            // No drift from the samples counted: far below 0.001 rad of the 0.83 Hz LFO per day.
            const long double elapsed = (long double) n / (long double) c.rate;
            EXPECT_NEAR ((long double) s1, std::fmod (elapsed, 100.0L), 1e-7L) << c.rate << " Hz at " << check << " s";
        }
    }
}

// Both LFOs have whole cycles in 100 s (61 at 0.61 Hz, 83 at 0.83 Hz): across the clock's
// wrap the modulation steps no further than it does from any sample to the next.
TEST (ReverbClock, ModulationIsContinuousAcrossTheWrap)
{
    for (const double rate : { 22050.0, 48000.0, 192000.0 })
    {
        Reverb::ModClock clock;
        clock.prepare (rate);
        const int64_t wrapAt = (int64_t) (100.0 * rate);
        float t = 0.0f;
        for (int64_t n = 0; n < wrapAt - 200; ++n)
            t = clock.step();
        // One sample of the faster LFO at full depth, plus the float steps of its argument near 100 s.
        const float bound = 5.215044f / (float) rate + 2.0f * 5.215044f * 7.7e-6f;
        float a = std::sin (3.8327432f * t), b = std::cos (5.215044f * t);
        bool wrapped = false;
        for (int k = 0; k < 400; ++k)
        {
            const float u = clock.step();
            wrapped = wrapped || u < t;
            const float a1 = std::sin (3.8327432f * u), b1 = std::cos (5.215044f * u);
            ASSERT_LE (std::fabs (a1 - a), bound) << rate << " Hz, t " << t << " -> " << u;
            ASSERT_LE (std::fabs (b1 - b), bound) << rate << " Hz, t " << t << " -> " << u;
            t = u;
            a = a1;
            b = b1;
        }
        EXPECT_TRUE (wrapped) << rate;
    }
}
