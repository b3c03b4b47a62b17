#include "AllocCounter.h"
#include "DspTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using namespace tindermoor;
using namespace testsupport;

namespace
{
void hold (Engine::Smoother& s, float v)
{
    s.current = s.target = v;
}

// Every stage on, and everything that makes the engine work hardest.
Engine::Params everythingOn()
{
    Engine::Params p;
    p.tempoBpm = 240.0f;
    p.division = 4;
    p.glitch = 1.0f;
    p.tilt = true;
    p.sustain = 0.99f;
    p.fadeMs = 300.0f;
    p.releaseMs = 5.0f;
    p.dimension = 1.0f;
    p.lofi = 1.0f;
    p.lofiMod = 1.0f;
    p.downsample = 1.0f;
    p.smear = 1.0f;
    p.reverb = 1.0f;
    p.satDrive = 1.0f;
    p.decay = 0.97f;
    p.reverbMod = true;
    p.inFx = true;
    p.mix = 0.5f;
    return p;
}
} // namespace

TEST (EffectChain, StagesRunInOrderWithTheirSmoothedAmounts)
{
    // The engine's chain against the same stages strung together by hand:
    // lo-fi, crusher, dimension, smear, filter, reverb.
    auto e = makeEngine (48000.0);
    e->reverbStage.modOn = true;
    hold (e->lofiSmoother, 0.9f);
    hold (e->crusherSmoother, 0.6f);
    hold (e->dimensionSmoother, 0.8f);
    hold (e->smearSmoother, 0.7f);
    hold (e->filterSmoother, -0.3f);
    hold (e->reverbSmoother, 0.75f);
    e->lofiModAmount = 0.4f;

    // Let the filter take its coefficients for the held position; it keeps them from then on.
    uint32_t s = 42;
    for (int i = 0; i < 16; ++i)
    {
        float l = 0.0f, r = 0.0f;
        e->runFx (l, r);
    }
    LoFi lofi = e->lofiStage;
    Crusher crusher = e->crusherStage;
    Dimension dim = e->dimensionStage;
    Smear smear = e->smearStage;
    Svf fL = e->filterL, fR = e->filterR;
    Reverb reverb = e->reverbStage;

    for (int i = 0; i < 20000; ++i)
    {
        const float xl = 0.5f * noise (s), xr = 0.5f * noise (s);
        float l = xl, r = xr;
        e->runFx (l, r);

        float a = xl, b = xr;
        lofi.process (a, b, 0.9f, 0.4f);
        crusher.process (a, b, 0.6f);
        dim.process (a, b, 0.8f);
        smear.process (a, b, 0.7f);
        a = fL.process (a).low;
        b = fR.process (b).low;
        reverb.process (a, b, 0.75f);
        ASSERT_EQ (l, a) << i;
        ASSERT_EQ (r, b) << i;
    }
}

TEST (EffectChain, IdleChainAndEngineLeaveTheSignalUnchanged)
{
    // Every amount 0, the filter centred and the reverb tail silent: runFx passes the signal,
    // while the smoothers, the filter and the dimension lines keep moving.
    for (bool inFx : { false, true })
    {
        Engine::Params p;
        p.mix = 0.0f;
        p.inFx = inFx;
        auto e = makeEngine (44100.0, p);
        std::vector<float> l = noiseTrack (20000, 7, 0.8f), r = noiseTrack (20000, 8, 0.8f);
        const std::vector<float> inL = l, inR = r;
        const int dimWrite = e->dimensionStage.lineA.write;
        run (*e, l, r, 100);
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_EQ (l[i], inL[i]) << inFx << " at " << i;
            ASSERT_EQ (r[i], inR[i]) << inFx << " at " << i;
        }
        EXPECT_NE (e->dimensionStage.lineA.write, dimWrite);
        EXPECT_NE (e->filterL.a1, 0.0f);
        EXPECT_EQ (e->filterL.ic2eq != 0.0f, inFx); // the filter follows what passes the chain
        EXPECT_TRUE (e->reverbStage.tailSilent);
        EXPECT_EQ (e->reverbStage.lfoTime.seconds(), 0.0);
    }
}

TEST (EffectChain, DryThroughFxFeedsTheReverb)
{
    // No voices: without inFx the chain sees silence and the dry signal comes out as it went
    // in; with inFx the dry signal rings on in the reverb after the input stops.
    for (bool inFx : { false, true })
    {
        Engine::Params p;
        p.mix = 0.0f;
        p.reverb = 1.0f;
        p.inFx = inFx;
        auto e = makeEngine (48000.0, p);
        std::vector<float> l = noiseTrack (24000, 3, 0.5f), r = noiseTrack (24000, 4, 0.5f);
        for (size_t i = 12000; i < l.size(); ++i)
            l[i] = r[i] = 0.0f;
        const std::vector<float> in = l;
        run (*e, l, r);
        double tail = 0.0;
        for (size_t i = 12000; i < l.size(); ++i)
            tail += (double) l[i] * l[i];
        if (inFx)
            EXPECT_GT (tail, 1.0);
        else
        {
            EXPECT_EQ (tail, 0.0);
            for (size_t i = 0; i < l.size(); ++i)
                ASSERT_EQ (l[i], in[i]) << i;
        }
    }
}

TEST (EffectChain, BlockSizeDoesNotChangeTheOutput)
{
    // The engine takes each block through its stages a chunk at a time; with a fixed record,
    // one-sample blocks, odd sizes and chunk-straddling sizes must give the same samples.
    std::vector<float> inL = noiseTrack (30000, 13, 0.3f), inR = noiseTrack (30000, 14, 0.3f);
    for (size_t i = 15000; i < inL.size(); i += 4000)
        inL[i] = inR[i] = 0.9f;
    std::vector<float> refL, refR;
    for (int block : { 1, 63, 65, 512, 4096 })
    {
        Engine::Params p = everythingOn();
        p.filter = -0.4f;
        auto e = makeEngine (48000.0, p);
        std::vector<float> l = inL, r = inR;
        run (*e, l, r, block);
        if (refL.empty())
        {
            refL = l;
            refR = r;
            continue;
        }
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_EQ (l[i], refL[i]) << block << " at " << i;
            ASSERT_EQ (r[i], refR[i]) << block << " at " << i;
        }
    }
}

TEST (EngineReverbConstants, FeedbackLowCutAndModulationFollowTheRecord)
{
    Engine::Params p;
    p.decay = 0.0f;
    auto e = makeEngine (48000.0, p);
    e->process (nullptr, nullptr, 0);
    const Reverb& rv = e->reverbStage;
    EXPECT_FALSE (rv.infinite);
    EXPECT_NEAR (std::pow ((double) rv.feedback, 48000.0 / rv.loopLen), 0.001, 1e-5); // 60 dB in 1 s

    e->params.decay = 0.97f;
    e->params.reverbMod = true;
    e->process (nullptr, nullptr, 0);
    EXPECT_EQ (rv.feedback, 1.0f);
    EXPECT_TRUE (rv.infinite);
    EXPECT_TRUE (rv.modOn);

    e->params.decay = 0.5f;
    e->params.reverbMod = false;
    e->process (nullptr, nullptr, 0);
    EXPECT_FALSE (rv.infinite);
    EXPECT_FALSE (rv.modOn);
    EXPECT_LT (rv.feedback, 1.0f);

    // Low cut: a move under 0.01 Hz changes nothing; the range is 10..1000 Hz.
    const float g80 = rv.lowCut1.g;
    e->params.reverbLowCut = 80.005f;
    e->process (nullptr, nullptr, 0);
    EXPECT_EQ (rv.lowCutHz, 80.0f);
    EXPECT_EQ (rv.lowCut1.g, g80);
    e->params.reverbLowCut = 5.0f;
    e->process (nullptr, nullptr, 0);
    EXPECT_EQ (rv.lowCutHz, 10.0f);
    e->params.reverbLowCut = 1500.0f;
    e->process (nullptr, nullptr, 0);
    EXPECT_EQ (rv.lowCutHz, 1000.0f);
}

TEST (EngineReverbConstants, NewSampleRateRenewsTheLowCutAtEightyHertz)
{
    auto e = makeEngine (44100.0);
    e->process (nullptr, nullptr, 0);
    e->prepare (96000.0, 512); // lowCutHz already holds 80
    e->process (nullptr, nullptr, 0);
    Svf ref;
    ref.prepare (96000.0);
    ref.setCutoff (80.0f, 1.4144272f);
    EXPECT_EQ (e->reverbStage.lowCut1.g, ref.g);
    EXPECT_EQ (e->reverbStage.lowCut2.g, ref.g);
}

TEST (EngineSaturation, StagesRunOnWhileTheirSmoothedAmountsFall)
{
    // After satDrive drops from 1 to 0 the transistor stage keeps running (and following its
    // amount) for about 0.21 s; the drive follows tilt the same way until its crossfade is
    // at 0.0005 (about 0.23 s).
    Engine::Params p;
    p.satDrive = 1.0f;
    p.tilt = true;
    auto e = makeEngine (48000.0, p);
    std::vector<float> l (48), r (48);
    e->process (l.data(), r.data(), 48);
    EXPECT_EQ (e->transistorStage.lastAmount, 1.0f);

    e->params.satDrive = 0.0f;
    e->params.tilt = false;
    int lastUpdate = 0;
    float lastAmount = e->transistorStage.lastAmount;
    int driveEnd = -1;
    for (int i = 0; i < 20000; ++i)
    {
        e->process (l.data(), r.data(), 1);
        if (e->transistorStage.lastAmount != lastAmount)
        {
            lastAmount = e->transistorStage.lastAmount;
            lastUpdate = i;
        }
        if (driveEnd < 0 && e->driveSmoother.current <= 0.0005f)
            driveEnd = i;
    }
    EXPECT_NEAR (lastUpdate / 48000.0, 0.207, 0.005);
    EXPECT_GT (lastAmount, 0.001f);
    EXPECT_NEAR (driveEnd / 48000.0, 0.228, 0.005);
}

namespace
{
struct StressRate : ::testing::TestWithParam<double> {};
} // namespace

TEST_P (StressRate, EveryStageAtFullAmountStaysFiniteAndBounded)
{
    const double sr = GetParam();
    const int length = (int) (4.0 * sr);
    std::vector<float> inL = noiseTrack (length, 11, 0.3f), inR = noiseTrack (length, 12, 0.3f);
    // Impulses and bursts of full-scale noise, now and then silence.
    for (int i = (int) (0.35 * sr); i < length; i += (int) (0.13 * sr))
        inL[(size_t) i] = inR[(size_t) i] = (i / 7) % 2 ? 1.0f : -1.0f;
    uint32_t s = 99;
    for (int i = (int) (1.5 * sr); i < (int) (1.7 * sr); ++i)
        inL[(size_t) i] = noise (s), inR[(size_t) i] = noise (s);
    for (int i = (int) (3.0 * sr); i < (int) (3.4 * sr); ++i)
        inL[(size_t) i] = inR[(size_t) i] = 0.0f;

    for (float filter : { -1.0f, 0.0f, 1.0f })
    {
        Engine::Params p = everythingOn();
        p.filter = filter;
        auto e = makeEngine (sr, p);
        e->rng = 0xBADC0DEu;
        std::vector<float> l = inL, r = inR;
        bool busy = false;
        for (int i = 0; i < length; i += 256)
        {
            e->process (l.data() + i, r.data() + i, std::min (256, length - i));
            int active = 0;
            for (const auto& v : e->voices)
                active += v.active ? 1 : 0;
            busy = busy || active >= 2;
        }
        EXPECT_TRUE (busy) << sr;
        float peak = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i])) << sr << " at " << i;
            peak = std::max (peak, std::max (std::fabs (l[(size_t) i]), std::fabs (r[(size_t) i])));
        }
        EXPECT_LT (peak, 4.0f) << sr << " filter " << filter;
        EXPECT_GT (peak, 0.01f) << sr << " filter " << filter;
    }
}

INSTANTIATE_TEST_SUITE_P (SampleRates, StressRate, ::testing::Values (44100.0, 48000.0, 96000.0));

TEST (EngineStress, ProcessDoesNotAllocateWithEveryStageOn)
{
    auto e = makeEngine (48000.0, everythingOn());
    std::vector<float> l = noiseTrack (96000, 5, 0.2f), r = noiseTrack (96000, 6, 0.2f);
    for (size_t i = 14400; i < l.size(); i += 9600)
        l[i] = r[i] = 0.9f;
    const testsupport::AllocationScope scope;
    run (*e, l, r, 512);
    EXPECT_EQ (scope.count(), 0u);
}

TEST (EngineStress, NonFiniteInputSamplesEnterAsSilence)
{
    // One NaN or infinity must not poison the tank and the filters for the rest of the
    // session: it enters as 0, so the output matches a run with 0 in its place exactly,
    // while the other samples pass the guard untouched.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (float x : bad)
    {
        Engine::Params p = everythingOn();
        auto poisoned = makeEngine (48000.0, p);
        auto clean = makeEngine (48000.0, p);
        std::vector<float> l1 = noiseTrack (48000, 21, 0.3f), r1 = noiseTrack (48000, 22, 0.3f);
        for (size_t i = 9000; i < l1.size(); i += 9000)
            l1[i] = r1[i] = 0.9f;
        std::vector<float> l2 = l1, r2 = r1;
        l1[20000] = x;
        r1[20001] = x;
        l2[20000] = 0.0f;
        r2[20001] = 0.0f;
        run (*poisoned, l1, r1, 480);
        run (*clean, l2, r2, 480);
        for (size_t i = 0; i < l1.size(); ++i)
        {
            ASSERT_EQ (l1[i], l2[i]) << x << " at " << i;
            ASSERT_EQ (r1[i], r2[i]) << x << " at " << i;
            ASSERT_TRUE (std::isfinite (l1[i]) && std::isfinite (r1[i]));
        }
    }
}
