#include "DspTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace tindermoor;
using testsupport::makeEngine;

namespace
{
// Runs the engine one sample per block, so the state can be looked at after every sample.
struct Stepper
{
    Engine& e;
    std::vector<float> inL, inR;
    int64_t n = 0; // number of the next sample
    float outL = 0.0f, outR = 0.0f;
    std::function<void (Engine&, int64_t)> beforeBlock;

    Stepper (Engine& engine, int length) : e (engine), inL ((size_t) length), inR ((size_t) length)
    {
        // A faint signal in which every sample differs, far below any threshold.
        for (int i = 0; i < length; ++i)
        {
            inL[(size_t) i] = 1e-4f * (float) ((i * 37) % 1000) / 1000.0f;
            inR[(size_t) i] = -0.5f * inL[(size_t) i] - 1e-6f;
        }
    }

    void click (int64_t at, float level = 0.5f) { inL[(size_t) at] = level; }

    void step()
    {
        if (beforeBlock)
            beforeBlock (e, n);
        outL = inL[(size_t) n];
        outR = inR[(size_t) n];
        e.process (&outL, &outR, 1);
        ++n;
    }

    void stepUntil (int64_t sampleNumber) // processes samples up to and including sampleNumber
    {
        while (n <= sampleNumber)
            step();
    }

    // Number of the sample whose processing first sets capturePending.
    int64_t nextTrigger (int64_t last)
    {
        bool was = e.capturePending;
        while (n <= last)
        {
            step();
            if (e.capturePending && ! was)
                return n - 1;
            was = e.capturePending;
        }
        return -1;
    }
};

Engine::Params shortSlices()
{
    Engine::Params p;
    p.tempoBpm = 400.0f; // 37.5 ms slices at division 4
    p.division = 4;
    p.sustain = 0.99f;
    return p;
}
} // namespace

TEST (Capture, LengthFollowsTempoAndDivisionWithinClamps)
{
    struct Case { double sr; float tempo; int division; int length; };
    for (const Case c : { Case { 48000, 120, 2, 24000 }, Case { 48000, 120, 0, 96000 }, Case { 48000, 20, 0, 312000 },
                          Case { 48000, 400, 4, 1800 }, Case { 48000, 10, 4, 36000 }, Case { 48000, 10, 0, 312000 },
                          Case { 48000, 1000, 4, 1800 }, Case { 48000, 120, 7, 6000 }, Case { 48000, 120, -1, 96000 },
                          Case { 48000, 100, 2, 28800 }, Case { 44100, 120, 2, 22050 }, Case { 44100, 97.3f, 3, 13597 } })
    {
        Engine::Params p;
        p.tempoBpm = c.tempo;
        p.division = c.division;
        auto e = makeEngine (c.sr, p);
        e->process (nullptr, nullptr, 0);
        EXPECT_EQ (e->captureLen, c.length) << c.sr << " " << c.tempo << " " << c.division;
    }
}

TEST (Detector, AdaptiveThresholdStaysWithinItsLimits)
{
    const double sr = 22050.0;
    auto e = makeEngine (sr);
    std::vector<float> l ((size_t) sr), r ((size_t) sr);

    e->process (l.data(), r.data(), (int) l.size()); // 1 s of silence
    EXPECT_EQ (e->noiseFloor, 0.00001f);
    EXPECT_EQ (e->threshold, 0.0015f);

    // A steady tone lifts the floor by at most a doubling every 3 s ...
    auto tone = [&] (int seconds) {
        for (int s = 0; s < seconds; ++s)
        {
            for (size_t i = 0; i < l.size(); ++i)
                l[i] = r[i] = (i % 2) ? 0.1f : -0.1f;
            e->process (l.data(), r.data(), (int) l.size());
        }
    };
    tone (3);
    EXPECT_GT (e->noiseFloor, 1.9e-5f);
    EXPECT_LT (e->noiseFloor, 2.05e-5f);
    EXPECT_EQ (e->threshold, 0.0015f);

    // ... until the threshold reaches its ceiling.
    tone (30);
    EXPECT_GT (e->noiseFloor, 0.01f);
    EXPECT_EQ (e->threshold, 0.06f);
}

TEST (Detector, NothingTriggersDuringWarmUp)
{
    auto e = makeEngine (48000.0, shortSlices());
    Stepper s (*e, 30000);
    for (int i = 0; i < 14400; ++i) // a loud burst over the whole warm-up
        s.inL[(size_t) i] = (i % 2) ? 0.9f : -0.9f;
    EXPECT_EQ (s.nextTrigger (29999), -1);

    // A click in the last warm-up sample is detected in the first sample after it.
    auto f = makeEngine (48000.0, shortSlices());
    Stepper t (*f, 20000);
    t.click (14399);
    EXPECT_EQ (t.nextTrigger (19999), 14400);
    EXPECT_EQ (f->triggerPos, 14400 - 144);
}

TEST (Detector, TriggerHandsTheSliceToAVoiceAtTheStatedSample)
{
    for (bool grid : { false, true })
    {
        Engine::Params p = shortSlices();
        p.hostSync = grid;
        p.hostPlaying = grid;
        auto e = makeEngine (48000.0, p);
        const int64_t t = 20000, L = 1800, P = 960, D = 144;
        Stepper s (*e, 30000);
        s.click (t);

        ASSERT_EQ (s.nextTrigger (t), t);
        EXPECT_EQ (e->triggerPos, t - D);
        EXPECT_EQ (e->latchedLen, L);
        EXPECT_FALSE (e->armed);
        EXPECT_EQ (e->holdoff, 2880);

        s.stepUntil (t - D + L + P - 2);
        EXPECT_TRUE (e->capturePending);
        EXPECT_FALSE (e->voices[0].active);
        s.step(); // sample t - D + L + P - 1
        EXPECT_FALSE (e->capturePending);
        const auto& v = e->voices[0];
        ASSERT_TRUE (v.active);
        EXPECT_EQ (v.len, L);
        EXPECT_EQ (v.pendingStart, grid);

        // Free mode copies t - D - P .. t - D + L + P - 1; grid mode starts at the detection
        // sample's pre-roll, and its last D samples, not yet recorded, are silent.
        const int64_t first = grid ? t - P : t - D - P;
        const int64_t recorded = grid ? L + 2 * P - D : L + 2 * P;
        for (int64_t j = 0; j < L + 2 * P; ++j)
        {
            const float el = j < recorded ? s.inL[(size_t) (first + j)] : 0.0f;
            const float er = j < recorded ? s.inR[(size_t) (first + j)] : 0.0f;
            ASSERT_EQ (v.left ((size_t) j), el) << "grid " << grid << " j " << j;
            ASSERT_EQ (v.right ((size_t) j), er) << "grid " << grid << " j " << j;
        }
    }
}

TEST (Detector, TempoChangeAfterTheTriggerOnlySetsThePeriod)
{
    auto e = makeEngine (48000.0, shortSlices());
    Stepper s (*e, 30000);
    s.click (20000);
    ASSERT_EQ (s.nextTrigger (20000), 20000);
    e->params.tempoBpm = 120.0f; // captureLen 6000 from the next block on
    s.stepUntil (20000 + 2614);
    EXPECT_TRUE (e->capturePending);
    s.step();
    EXPECT_FALSE (e->capturePending);
    EXPECT_EQ (e->voices[0].len, 1800);
    EXPECT_EQ (e->voices[0].periodLen, 6000.0);
}

TEST (Detector, HoldOffAndReArm)
{
    // Two onsets 40 ms apart give one capture.
    {
        auto e = makeEngine (48000.0, shortSlices());
        Stepper s (*e, 40000);
        s.click (20000);
        s.click (21920);
        EXPECT_EQ (s.nextTrigger (39999), 20000);
        EXPECT_EQ (s.nextTrigger (39999), -1);
    }
    // Re-armed, an onset inside the 60 ms hold-off fires as soon as the hold-off has run out.
    {
        Engine::Params p = shortSlices();
        p.releaseMs = 5.0f;
        auto e = makeEngine (48000.0, p);
        Stepper s (*e, 40000);
        s.click (20000);
        s.click (20000 + 2736);
        EXPECT_EQ (s.nextTrigger (39999), 20000);
        s.stepUntil (20000 + 2735);
        EXPECT_TRUE (e->armed);
        EXPECT_FALSE (e->capturePending);
        EXPECT_EQ (s.nextTrigger (39999), 20000 + 2880);
    }
    // Without re-arming (slow release) a later onset is ignored; a fast release re-arms.
    for (float release : { 150.0f, 5.0f })
    {
        Engine::Params p = shortSlices();
        p.releaseMs = release;
        auto e = makeEngine (48000.0, p);
        Stepper s (*e, 40000);
        s.click (20000);
        s.click (24800);
        EXPECT_EQ (s.nextTrigger (24799), 20000);
        s.stepUntil (24799);
        EXPECT_EQ (e->armed, release < 10.0f);
        EXPECT_EQ (s.nextTrigger (39999), release < 10.0f ? 24800 : -1);
    }
}

TEST (Detector, ReArmsWhenTheFastEnvelopeFallsBackToTheSlowOne)
{
    // A held level after a step: the fast envelope stays up while the slow one catches up.
    auto e = makeEngine (48000.0, shortSlices());
    Stepper s (*e, 40000);
    for (int i = 20000; i < 40000; ++i)
        s.inL[(size_t) i] = (i % 2) ? 0.3f : -0.3f;
    ASSERT_EQ (s.nextTrigger (20000), 20000);
    float fast = e->envFast, slow = e->envSlow, th = e->threshold;
    while (! e->armed && s.n < 40000)
    {
        EXPECT_GE (fast, 1.3f * slow + 0.1f * th);
        s.step();
        fast = e->envFast, slow = e->envSlow, th = e->threshold;
    }
    ASSERT_TRUE (e->armed);
    EXPECT_LT (fast, 1.3f * slow + 0.1f * th);
    EXPECT_GT (s.n, 20000 + 48); // only once the slow envelope has caught up
}

TEST (Detector, FreezeAndFixedThreshold)
{
    struct Case { bool freeze, autoThreshold; float level; bool fires; };
    for (const Case c : { Case { true, true, 0.9f, false }, Case { false, false, 0.5f, false },
                          Case { false, false, 1.0f, true }, Case { false, true, 0.5f, true } })
    {
        Engine::Params p = shortSlices();
        p.freeze = c.freeze;
        p.autoThreshold = c.autoThreshold;
        auto e = makeEngine (48000.0, p);
        Stepper s (*e, 24000);
        s.click (20000, c.level);
        EXPECT_EQ (s.nextTrigger (23999) >= 0, c.fires) << c.freeze << c.autoThreshold << c.level;
        if (! c.autoThreshold)
            EXPECT_NEAR (e->threshold, 0.0316228f, 1e-6f);
    }
}

namespace
{
void makePlaying (Engine::Voice& v, float fadeEnv, float decayEnv)
{
    v.active = true;
    v.releasing = false;
    v.pendingStart = false;
    v.len = 1000;
    v.fadeEnv = fadeEnv;
    v.decayEnv = decayEnv;
    v.fadeInc = 0.0f;
}

void queueCapture (Engine& e)
{
    e.capturePending = true;
    e.triggerPos = e.writeCount - e.preDetect - 1;
    e.latchedLen = e.captureLen;
}
} // namespace

TEST (Voices, NewCaptureStealsTheQuietestAndReleasesTheRest)
{
    struct Case { float fadeMs, fadeIn, release; };
    for (const Case c : { Case { 10.0f, 0.010f, 0.030f }, Case { 100.0f, 0.100f, 0.100f },
                          Case { 1000.0f, 1.0f, 0.5f }, Case { 0.0f, 0.001f, 0.030f } })
    {
        Engine::Params p = shortSlices();
        p.fadeMs = c.fadeMs;
        auto e = makeEngine (48000.0, p);
        e->process (nullptr, nullptr, 0);
        makePlaying (e->voices[0], 1.0f, 0.5f);
        makePlaying (e->voices[1], 0.5f, 0.25f);
        makePlaying (e->voices[2], 0.25f, 0.5f); // ties with voice 1: the earlier one goes
        queueCapture (*e);
        e->startVoice();

        EXPECT_FALSE (e->capturePending);
        const auto& fresh = e->voices[1];
        EXPECT_TRUE (fresh.active);
        EXPECT_FALSE (fresh.releasing);
        EXPECT_EQ (fresh.fadeEnv, 0.0f);
        EXPECT_EQ (fresh.decayEnv, 1.0f);
        EXPECT_FLOAT_EQ (fresh.fadeInc, 1.0f / (c.fadeIn * 48000.0f)) << c.fadeMs;
        EXPECT_EQ (fresh.len, 1800);
        for (int i : { 0, 2 })
        {
            EXPECT_TRUE (e->voices[(size_t) i].releasing);
            EXPECT_FLOAT_EQ (e->voices[(size_t) i].fadeInc, -1.0f / (48000.0f * c.release)) << c.fadeMs;
        }

        // Voice 0 was at full fade: it ends after the release time.
        std::vector<float> l (30000), r (30000);
        int samples = 0;
        while (e->voices[0].active && samples < 30000)
        {
            e->process (l.data(), r.data(), 1);
            ++samples;
        }
        const float expected = c.release * 48000.0f;
        EXPECT_NEAR (samples, expected, expected * 0.002f + 1.0f) << c.fadeMs;
    }
}

TEST (Voices, FreeVoiceIsUsedBeforeStealing)
{
    auto e = makeEngine (48000.0, shortSlices());
    e->process (nullptr, nullptr, 0);
    makePlaying (e->voices[0], 0.1f, 0.1f);
    makePlaying (e->voices[2], 1.0f, 1.0f);
    queueCapture (*e);
    e->startVoice();
    EXPECT_TRUE (e->voices[1].active);
    EXPECT_FALSE (e->voices[1].releasing);
    EXPECT_TRUE (e->voices[0].releasing);
    EXPECT_TRUE (e->voices[2].releasing);
}

TEST (Voices, GridModeDropsAWaitingVoiceAndKeepsThePlayingOnes)
{
    Engine::Params p = shortSlices();
    p.hostSync = true;
    p.hostPlaying = true;
    p.ppqPosition = 720.5 / 7200.0; // 720.5 samples into a 1800-sample grid period
    auto e = makeEngine (48000.0, p);
    e->process (nullptr, nullptr, 0);
    ASSERT_TRUE (e->gridMode);
    makePlaying (e->voices[1], 1.0f, 1.0f);
    e->voices[1].pendingStart = true;
    makePlaying (e->voices[2], 1.0f, 1.0f);
    queueCapture (*e);
    e->startVoice();

    EXPECT_TRUE (e->voices[0].active);
    EXPECT_TRUE (e->voices[0].pendingStart);
    EXPECT_FALSE (e->voices[1].active); // the waiting slice is dropped
    EXPECT_TRUE (e->voices[2].active);
    EXPECT_FALSE (e->voices[2].releasing); // released only by the new voice's first grain
    EXPECT_EQ (e->voices[0].countdown, 1079); // ceil (1800 - 720.5) - 1
}

TEST (Voices, GridModeStartsOnTheNextGridPoint)
{
    // 120 BPM, division 4: 6000-sample slices and grid. The host position puts the grid
    // half a sample off, so every grid point falls between two samples.
    Engine::Params p;
    p.tempoBpm = 120.0f;
    p.division = 4;
    p.sustain = 0.99f;
    p.releaseMs = 5.0f;
    p.mix = 1.0f;
    p.hostSync = true;
    p.hostPlaying = true;
    auto e = makeEngine (48000.0, p);
    Stepper s (*e, 100000);
    s.beforeBlock = [] (Engine& en, int64_t n) { en.params.ppqPosition = ((double) n + 0.5) / 24000.0; };
    s.click (20000);
    s.click (40000);
    s.click (60000);

    // First capture: copied at 26815 (phase 2815.5), silent until the sample at phase 5999.5.
    s.stepUntil (26815);
    const auto& a = e->voices[0];
    ASSERT_TRUE (a.active);
    EXPECT_TRUE (a.pendingStart);
    EXPECT_EQ (a.countdown, 3184 - 1); // already counted down once in its first sample
    float loudest = 0.0f;
    while (s.n <= 29999)
    {
        s.step();
        loudest = std::max (loudest, std::fabs (s.outL));
    }
    EXPECT_EQ (loudest, 0.0f);
    EXPECT_FALSE (a.pendingStart);
    EXPECT_TRUE (a.grains[0].active);
    EXPECT_EQ (a.grains[0].fadeOutStart, 6000);

    // Second capture waits in voice 1; voice 0 keeps playing until voice 1's first grain.
    s.stepUntil (46815);
    const auto& b = e->voices[1];
    ASSERT_TRUE (b.pendingStart);
    EXPECT_EQ (b.countdown, 1184 - 1);
    s.stepUntil (47998);
    EXPECT_FALSE (a.releasing);
    EXPECT_TRUE (b.pendingStart);
    s.step(); // 47999
    EXPECT_FALSE (b.pendingStart);
    EXPECT_TRUE (a.releasing);

    // Third capture waits (in voice 0, whose release has ended); the host stops and it
    // starts in the next sample.
    s.stepUntil (66815);
    const auto& c = e->voices[0];
    ASSERT_TRUE (c.pendingStart);
    s.stepUntil (66900);
    ASSERT_TRUE (c.pendingStart);
    s.beforeBlock = [] (Engine& en, int64_t) { en.params.hostPlaying = false; };
    s.step();
    EXPECT_FALSE (e->gridMode);
    EXPECT_FALSE (c.pendingStart);
    EXPECT_TRUE (c.grains[0].active);
    EXPECT_EQ (c.grains[0].age, 1);
    EXPECT_TRUE (b.releasing);
}
