/*
 * Tests the engine's grain voices directly. load fills a voice's slice buffers and resets its
 * state, then render calls renderVoice one sample at a time and records every grain in the sample
 * where it starts. From those records the tests check when grains start, their lengths, fades and
 * pitch ratios, reverse reading, glitch and chaos effects, grid restarts, which slot a new grain
 * takes, when the decay ends the voice, and that a fixed seed gives identical output.
 */
#include "DspTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace tindermoor;

namespace
{
// Calls updateBlockConstants once after building the engine, because most tests here call
// renderVoice or spawnGrain directly rather than process.
std::unique_ptr<Engine> makeEngine (double sr, const Engine::Params& p)
{
    auto e = testsupport::makeEngine (sr, p);
    e->updateBlockConstants();
    return e;
}

// Puts a slice of L samples into a voice the way a capture leaves it, but already at full
// fade, so its output is the bare grain mix. content takes a slice position (negative in
// the pre-roll).
void load (Engine& e, Engine::Voice& v, int L, const std::function<float (int)>& content)
{
    v.len = L;
    // Writes L + 2 * preRoll samples and calls content with j - preRoll, so the buffer holds
    // positions -preRoll up to L + preRoll - 1: a pre-roll before the slice and a post-roll after
    // it.
    for (int j = 0; j < L + 2 * e.preRoll; ++j)
        v.left ((size_t) j) = v.right ((size_t) j) = content (j - e.preRoll);
    v.active = true;
    v.releasing = false;
    v.decayEnv = 1.0f;
    v.fadeEnv = 1.0f;
    v.fadeInc = 0.0f;
    // One period covers one slice length, so grain timing in the tests below is measured against
    // L.
    v.periodLen = L;
    v.elapsed = v.srcPos = 0.0;
    v.countdown = v.repeatCount = 0;
    v.pendingStart = false;
    // With every slot inactive, the first renderVoice call starts a fresh grain, and render can
    // see it by its age of 1.
    for (auto& g : v.grains)
        g.active = false;
    e.captureLen = L;
}

// One grain as render saw it in its first sample: at is the sample index, n and fade are its
// fadeOutStart and fadeLen, and the repeat fields and elapsedAfter are read from the voice after
// that sample.
struct Spawn
{
    int64_t at;
    double pos0, rate0, rateMul;
    int n, fade;
    float gain, panL, panR;
    int repeatCount;
    double repeatSrc, repeatLen, elapsedAfter;
};

// Renders a voice sample by sample and notes every grain as it starts.
std::vector<Spawn> render (Engine& e, Engine::Voice& v, int64_t samples, std::vector<float>* out = nullptr)
{
    std::vector<Spawn> spawns;
    // Stops early once the voice goes inactive, so fewer than samples samples may be rendered.
    for (int64_t i = 0; i < samples && v.active; ++i)
    {
        float l = 0.0f, r = 0.0f;
        e.renderVoice (v, l, r);
        if (out)
            out->push_back (l);
        for (const auto& g : v.grains)
            if (g.active && g.age == 1)
            {
                // Undoes that step on the assumption that it moved pos by the plain rate and then
                // multiplied rate by rateMul once. For example, a reverse grain at pos 4799 with
                // rate -1 gives pos0 4800.
                const double rate0 = g.rate / g.rateMul;
                spawns.push_back ({ i, g.pos - rate0, rate0, g.rateMul, g.fadeOutStart, g.fadeLen, g.gain, g.panL,
                                    g.panR, v.repeatCount, v.repeatSrc, v.repeatLen, v.elapsed });
            }
    }
    return spawns;
}
} // namespace

TEST (Grains, WithoutGlitchASliceLoopsAsOneGrainPerPeriod)
{
    struct Case { double sr; int L; float pitch; int perPeriod, n, fade; };
    // n is L divided by grains per period. At pitch 24 a 1440-sample period splits into four
    // grains of 360, so 3 * L samples hold 12 grains starting at 0, 360, 720 and so on.
    for (const Case c : { Case { 48000, 4800, 0, 1, 4800, 192 }, Case { 22050, 1000, 0, 1, 1000, 88 },
                          Case { 48000, 1440, 24, 4, 360, 120 } })
    {
        Engine::Params p;
        p.spread = 0.0f;
        p.sustain = 0.99f;
        p.pitch = c.pitch;
        auto e = makeEngine (c.sr, p);
        auto& v = e->voices[0];
        load (*e, v, c.L, [] (int) { return 1.0f; });

        std::vector<float> out;
        const auto spawns = render (*e, v, 3 * c.L, &out);
        ASSERT_EQ ((int) spawns.size(), 3 * c.perPeriod) << c.L;
        for (size_t k = 0; k < spawns.size(); ++k)
        {
            EXPECT_EQ (spawns[k].at, (int64_t) k * c.n);
            EXPECT_EQ (spawns[k].pos0, 0.0);
            EXPECT_EQ (spawns[k].n, c.n);
            EXPECT_EQ (spawns[k].fade, c.fade);
            EXPECT_EQ (spawns[k].gain, 1.0f);
            EXPECT_EQ (spawns[k].panL, 1.0f);
            EXPECT_EQ (spawns[k].panR, 1.0f);
        }
        // Each fade-out (read from the post-roll) and the next fade-in add up to full level.
        for (size_t i = (size_t) c.fade; i < out.size(); ++i)
            ASSERT_NEAR (out[i], 1.0f, 2e-6f) << c.L << " at " << i;
    }
}

TEST (Grains, OctaveUpPlaysTheSliceTwicePerPeriodOctaveDownHalfOfIt)
{
    struct Case { float pitch; double rate; int n; double period; };
    // An octave up reads at rate 2 with 2400-sample grains, giving 8 grains in 19200 samples. An
    // octave down reads at rate 0.5 with 4800-sample grains, giving 4.
    for (const Case c : { Case { 12, 2.0, 2400, 2400 }, Case { -12, 0.5, 4800, 4800 } })
    {
        Engine::Params p;
        p.spread = 0.0f;
        p.pitch = c.pitch;
        p.sustain = 0.99f;
        auto e = makeEngine (48000.0, p);
        auto& v = e->voices[0];
        // A ramp shows how far each grain reads.
        load (*e, v, 4800, [] (int x) { return (float) x / 4800.0f; });
        std::vector<float> out;
        const auto spawns = render (*e, v, 4 * 4800, &out);
        ASSERT_EQ (spawns.size(), (size_t) (4 * 4800 / c.period));
        for (size_t k = 0; k < spawns.size(); ++k)
        {
            EXPECT_EQ (spawns[k].at, (int64_t) (k * c.period));
            EXPECT_EQ (spawns[k].pos0, 0.0);
            EXPECT_EQ (spawns[k].rate0, c.rate);
            EXPECT_EQ (spawns[k].n, c.n);
        }
        // Just before its fade-out the grain has read to the slice end (up) or its middle (down).
        const double reached = (c.n - 1) * c.rate / 4800.0;
        EXPECT_NEAR (out[(size_t) c.n - 1], reached, 1e-3) << c.pitch;
    }
}

TEST (Grains, ReverseReadsTheMirroredPositionBackwards)
{
    Engine::Params p;
    p.reverse = true;
    p.sustain = 0.99f;
    p.spread = 0.0f;
    auto e = makeEngine (48000.0, p);
    auto& v = e->voices[0];
    load (*e, v, 4800, [] (int x) { return (float) x / 4800.0f; });
    std::vector<float> out;
    const auto spawns = render (*e, v, 2 * 4800, &out);
    ASSERT_EQ (spawns.size(), 2u);
    for (const auto& s : spawns)
    {
        EXPECT_EQ (s.pos0, 4800.0);
        EXPECT_EQ (s.rate0, -1.0);
    }
    // 1200 samples into a grain that starts at 4800 with rate -1, it reads position 3600, and 3600
    // / 4800 = 0.75. At 3600 samples it reads 1200, which gives 0.25.
    EXPECT_NEAR (out[1200], 0.75f, 1e-4f);
    EXPECT_NEAR (out[3600], 0.25f, 1e-4f);
}

TEST (Grains, MayhemKeepsLengthsFadesAndRatiosInBounds)
{
    for (float pitch : { 24.0f, -24.0f, 0.0f })
    {
        Engine::Params p;
        p.tilt = true;
        p.pitch = pitch;
        p.spread = 1.0f;
        p.sustain = 0.99f;
        auto e = makeEngine (48000.0, p);
        // A fixed seed makes this random run repeat exactly, so the counts below always come out
        // the same.
        e->rng = 0x2545F491u;
        auto& v = e->voices[0];
        load (*e, v, 1440, [] (int x) { return std::sin (0.01f * (float) x); });

        std::vector<float> out;
        const auto spawns = render (*e, v, 48000 * 4, &out);
        ASSERT_GT (spawns.size(), 200u);
        double lowest = 1e9, highest = 0.0;
        int reversed = 0, glides = 0, stutters = 0, silent = 0;
        float narrowest = 1.0f;
        for (const auto& s : spawns)
        {
            // Every grain is at least 192 samples long (4 ms at 48 kHz), and its fade lies between
            // 8 and 192 samples.
            ASSERT_GE (s.n, 192);
            ASSERT_GE (s.fade, 8);
            ASSERT_LE (s.fade, 192);
            const double ratio = std::fabs (s.rate0);
            // The ratio stays between 1/8 and 4 (three octaves down, two up). The small margin
            // only absorbs rounding.
            ASSERT_GE (ratio, 0.125 - 1e-12);
            ASSERT_LE (ratio, 4.0 + 1e-12);
            lowest = std::min (lowest, ratio);
            highest = std::max (highest, ratio);
            reversed += s.rate0 < 0.0;
            glides += s.rateMul != 1.0;
            silent += s.gain == 0.0f;
            if (s.repeatCount > 0)
            {
                ++stutters;
                ASSERT_GE (s.repeatLen, 576.0);
            }
            ASSERT_GE (std::min (s.panL, s.panR), 0.0f);
            // Panning only lowers one side: the louder side stays at exactly 1 and the other never
            // goes below 0.
            ASSERT_EQ (std::max (s.panL, s.panR), 1.0f);
            narrowest = std::min (narrowest, std::min (s.panL, s.panR));
        }
        // At pitch 24 some grain must reach the top ratio of 4, and at -24 the bottom ratio of
        // 1/8.
        if (pitch > 0.0f)
            EXPECT_EQ (highest, 4.0);
        if (pitch < 0.0f)
            EXPECT_EQ (lowest, 0.125);
        EXPECT_GT (reversed, 0);
        EXPECT_GT (glides, 0);
        EXPECT_GT (stutters, 0);
        EXPECT_GT (silent, 0);
        EXPECT_LT (narrowest, 0.1f);
        for (float x : out)
            ASSERT_TRUE (std::isfinite (x));
    }
}

TEST (Grains, ModerateGlitchHasNoChaos)
{
    Engine::Params p;
    p.glitch = 0.6f; // chaos starts above 0.6
    p.spread = 0.0f;
    p.sustain = 0.99f;
    auto e = makeEngine (22050.0, p);
    e->rng = 0x1F2E3D4Cu;
    auto& v = e->voices[0];
    load (*e, v, 4410, [] (int x) { return std::sin (0.01f * (float) x); });
    // 120 s at 22050 Hz, enough grains for two gaps in a row to show up if the engine allowed
    // them.
    const auto spawns = render (*e, v, 22050 * 120); // enough grains for gap-after-gap chances
    ASSERT_GT (spawns.size(), 3000u);

    int gaps = 0, stutters = 0, repeats = 0, pitched = 0, reversed = 0;
    int expectRepeats = 0;
    double repeatFrom = 0.0;
    for (size_t k = 0; k < spawns.size(); ++k)
    {
        const auto& s = spawns[k];
        ASSERT_EQ (s.rateMul, 1.0);                        // no tape stops
        ASSERT_TRUE (s.gain == 1.0f || s.gain == 0.0f);   // no random gains
        ASSERT_EQ (s.panL + s.panR, 2.0f);                 // centred
        ASSERT_GE (s.n, 88);                               // 4 ms at 22.05 kHz
        if (s.gain == 0.0f)
        {
            ++gaps;
            // A silent grain may never follow another silent grain.
            ASSERT_TRUE (k == 0 || spawns[k - 1].gain != 0.0f) << "two gaps in a row at " << k;
        }
        reversed += s.rate0 < 0.0;
        pitched += std::fabs (s.rate0) != 1.0;

        // Until a new period begins, the grains after a stutter replay its source; a
        // stutter cuts into 2, 3 or 4 pieces.
        const bool newPeriod = s.elapsedAfter == (double) s.n;
        // Inside a stutter each following grain lowers repeatCount by one, replays from the same
        // source and reads at rate 1.
        if (expectRepeats > 0 && ! newPeriod)
        {
            ++repeats;
            ASSERT_EQ (s.repeatCount, expectRepeats - 1) << k;
            ASSERT_NEAR (s.pos0, repeatFrom, 1e-9) << k;
            ASSERT_EQ (s.rate0, 1.0) << k;
            expectRepeats = s.repeatCount;
        }
        else if (s.repeatCount > 0)
        {
            ++stutters;
            ASSERT_GE (s.repeatCount + 1, 2);
            ASSERT_LE (s.repeatCount + 1, 4);
            ASSERT_NEAR (s.pos0, s.repeatSrc, 1e-9) << k;
            expectRepeats = s.repeatCount;
            repeatFrom = s.repeatSrc;
        }
        else
            expectRepeats = 0;
    }
    EXPECT_GT (gaps, 0);
    EXPECT_GT (stutters, 0);
    EXPECT_GT (repeats, stutters);
    EXPECT_GT (pitched, 0);
    EXPECT_GT (reversed, 0);
}

TEST (Grains, PartialChaosScalesGainsPanAndAddsTapeStops)
{
    Engine::Params p;
    p.glitch = 0.8f; // chaos 0.5
    p.spread = 0.0f;
    p.sustain = 0.99f;
    auto e = makeEngine (48000.0, p);
    e->rng = 0x600DF00Du;
    auto& v = e->voices[0];
    load (*e, v, 4800, [] (int x) { return std::sin (0.01f * (float) x); });
    const auto spawns = render (*e, v, 48000 * 10);
    ASSERT_GT (spawns.size(), 300u);

    float lowGain = 2.0f, highGain = 0.0f, narrowest = 1.0f;
    int tapeStops = 0;
    for (const auto& s : spawns)
    {
        if (s.gain != 0.0f)
        {
            lowGain = std::min (lowGain, s.gain);
            highGain = std::max (highGain, s.gain);
        }
        tapeStops += s.rateMul < 1.0;
        narrowest = std::min (narrowest, std::min (s.panL, s.panR));
    }
    // Gains within 1 +- 0.35 x chaos, pan within +- 0.85 x chaos, even with spread 0.
    EXPECT_GE (lowGain, 0.825f);
    // With chaos 0.5 gains must lie in 1 ± 0.175, that is 0.825 to 1.175. The next two checks also
    // require values close to both ends.
    EXPECT_LT (highGain, 1.175f);
    EXPECT_LT (lowGain, 0.9f);
    EXPECT_GT (highGain, 1.1f);
    // The quieter pan side may drop to 1 - 0.85 * 0.5 = 0.575 and no lower, and some grain must go
    // below 0.65.
    EXPECT_GE (narrowest, 0.575f - 1e-6f);
    EXPECT_LT (narrowest, 0.65f);
    EXPECT_GT (tapeStops, 0);
}

TEST (Grains, GridModeRestartsAtGridPointsAndNeverRunsPastThem)
{
    for (float glitch : { 0.0f, 1.0f })
    {
        Engine::Params p;
        p.glitch = glitch;
        p.sustain = 0.99f;
        auto e = makeEngine (48000.0, p);
        e->rng = 0xBADC0DEu;
        auto& v = e->voices[0];
        load (*e, v, 4800, [] (int x) { return std::sin (0.01f * (float) x); });
        // Advance the grid as the frame does, half a sample off the sample grid.
        e->gridMode = true;
        e->gridPeriod = 6000.0;
        e->gridPhase = 0.5;

        int onGridPoint = 0, grains = 0;
        for (int i = 0; i < 48000 * 5; ++i)
        {
            const double phase = e->gridPhase;
            float l = 0.0f, r = 0.0f;
            e->renderVoice (v, l, r);
            for (const auto& g : v.grains)
                if (g.active && g.age == 1)
                {
                    ++grains;
                    // In grid mode the period length is the grid period, whatever the slice
                    // length.
                    ASSERT_EQ (v.periodLen, 6000.0);
                    // Ends by the next grid point unless the 4 ms minimum stretches it.
                    ASSERT_TRUE (v.elapsed <= 6000.0 + 1e-9 || g.fadeOutStart == 192)
                        << "glitch " << glitch << " at " << i;
                    // A grain counts as on a grid point if it starts within 2 samples either side
                    // of the phase wrapping.
                    if (phase < 2.0 || phase > 6000.0 - 2.0)
                    {
                        ++onGridPoint;
                        // Without glitch a grid grain restarts from slice position 0, one step
                        // back from its current pos.
                        if (glitch == 0.0f)
                            ASSERT_EQ (g.pos - g.rate, 0.0) << i;
                    }
                }
            e->gridPhase += 1.0;
            if (e->gridPhase >= e->gridPeriod)
                e->gridPhase -= e->gridPeriod;
        }
        // With full glitch some grid grains may start from other positions or be replaced, so
        // fewer on-grid starts are required.
        EXPECT_GE (onGridPoint, glitch == 0.0f ? 40 : 30); // 40 grid points in 5 s
        EXPECT_GT (grains, onGridPoint);
    }
}

TEST (Grains, FullSlotsLoseTheOldestGrain)
{
    Engine::Params p;
    auto e = makeEngine (48000.0, p);
    auto& v = e->voices[0];
    load (*e, v, 4800, [] (int) { return 0.0f; });
    // All four slots are busy, and slots 1 and 2 tie for the oldest at age 9.
    const int ages[4] = { 5, 9, 9, 3 };
    for (int i = 0; i < 4; ++i)
    {
        v.grains[(size_t) i].active = true;
        v.grains[(size_t) i].age = ages[i];
    }
    e->spawnGrain (v);
    // The new grain takes slot 1 and has age 0, because spawnGrain has not stepped it yet. The
    // other slots keep their ages.
    EXPECT_EQ (v.grains[1].age, 0); // the earlier of the two oldest
    EXPECT_EQ (v.grains[0].age, 5);
    EXPECT_EQ (v.grains[2].age, 9);
    EXPECT_EQ (v.grains[3].age, 3);
}

TEST (Grains, VoiceEndsWhenItsDecayReachesMinus80Decibels)
{
    Engine::Params p;
    // At 60 dB per 0.15 s, 80 dB takes 0.2 s, which is 9600 samples at 48 kHz. The loop is capped
    // at 48000 samples.
    p.sustain = 0.0f; // 60 dB in 0.15 s, so 80 dB in 0.2 s
    auto e = makeEngine (48000.0, p);
    auto& v = e->voices[0];
    load (*e, v, 4800, [] (int) { return 0.5f; });
    int64_t samples = 0;
    while (v.active && samples < 48000)
    {
        float l = 0.0f, r = 0.0f;
        e->renderVoice (v, l, r);
        ++samples;
    }
    EXPECT_NEAR ((double) samples, 9600.0, 10.0);
}

TEST (Grains, FixedSeedGivesBitIdenticalOutput)
{
    // Runs the full process path in 256-sample blocks with glitch, tilt, a tempo grid and a short
    // release all on.
    auto renderAll = [] (uint32_t seed) {
        Engine::Params p;
        p.glitch = 0.8f;
        p.tilt = true;
        p.tempoBpm = 180.0f;
        p.division = 3;
        p.releaseMs = 5.0f;
        p.spread = 0.7f;
        auto e = testsupport::makeEngine (48000.0, p);
        e->rng = seed;
        std::vector<float> l (96000), r (96000);
        for (size_t i = 0; i < l.size(); ++i)
        {
            // A quiet sine with a 0.7 spike every 7000 samples at offset 3000. The right channel
            // is half the left.
            l[i] = (i % 7000 == 3000) ? 0.7f : 0.01f * std::sin (0.02f * (float) i);
            r[i] = 0.5f * l[i];
        }
        for (size_t i = 0; i < l.size(); i += 256)
            e->process (l.data() + i, r.data() + i, 256);
        // Appends the right channel after the left, so one memcmp compares both channels.
        l.insert (l.end(), r.begin(), r.end());
        return l;
    };
    const auto a = renderAll (0x1234567u);
    const auto b = renderAll (0x1234567u);
    const auto c = renderAll (0x7654321u);
    ASSERT_EQ (a.size(), b.size());
    EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0);
    // A different seed must change at least one byte of the output.
    EXPECT_NE (std::memcmp (a.data(), c.data(), a.size() * sizeof (float)), 0);
}
