/*
 * Checks the engine by building it with makeEngine at a given rate and Params record, feeding it
 * stereo buffers through process or the run helper, then reading its public fields and output
 * samples. A call to process with a length of zero or less only derives the block's constants from
 * the record and writes no audio, so many tests use it to inspect pitch, decay, detector, grid and
 * filter values. Expected numbers are derived by hand from tempo, rate and decibel formulas, and
 * several tests compare an engine after changes or a re-prepare against a fresh engine field by
 * field.
 */
#include "AllocCounter.h"
#include "DspTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace tindermoor;
using testsupport::makeEngine;
using testsupport::run;

namespace
{
// A quiet tone with loud clicks at the given sample numbers.
std::vector<float> clickTrack (int length, std::initializer_list<int> clicks, float tone = 0.001f)
{
    // The tone is a sine advancing 0.05 radians per sample; each click then overwrites one sample
    // with 0.5, so every click index must lie below length.
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = tone * std::sin (0.05f * (float) i);
    for (int c : clicks)
        x[(size_t) c] = 0.5f;
    return x;
}
} // namespace

// Checks the record's defaults and the engine's state before any prepare: history buffers empty
// with a length of 1, and every voice inactive with unit lengths.
TEST (EngineFrame, ConstructionValuesAndParamDefaults)
{
    const Engine::Params p;
    EXPECT_EQ (p.mix, 0.5f);
    EXPECT_EQ (p.tempoBpm, 100.0f);
    EXPECT_EQ (p.division, 2);
    EXPECT_TRUE (p.pitchSnap);
    EXPECT_EQ (p.sustain, 0.5f);
    EXPECT_EQ (p.satBias, 0.5f);
    EXPECT_EQ (p.thresholdDb, -30.0f);
    EXPECT_TRUE (p.autoThreshold);
    EXPECT_EQ (p.fadeMs, 10.0f);
    EXPECT_EQ (p.releaseMs, 150.0f);
    EXPECT_EQ (p.spread, 0.5f);
    EXPECT_EQ (p.lofiMod, 0.5f);
    EXPECT_EQ (p.decay, 0.5f);
    EXPECT_EQ (p.reverbLowCut, 80.0f);
    EXPECT_FALSE (p.freeze || p.reverse || p.reverbMod || p.inFx || p.tilt || p.hostSync || p.hostPlaying);
    EXPECT_EQ (p.glitch + p.dimension + p.lofi + p.downsample + p.smear + p.filter + p.reverb + p.satDrive
                   + p.pitch + p.inputGainDb,
               0.0f);
    EXPECT_EQ (p.ppqPosition, 0.0);

    auto e = std::make_unique<Engine>();
    EXPECT_EQ (e->rng, 0x9E3779B9u);
    EXPECT_EQ (e->sampleRate, 48000.0);
    EXPECT_EQ (e->historyLen, 1);
    EXPECT_TRUE (e->historyL.empty());
    EXPECT_EQ (e->threshold, 0.03f);
    EXPECT_EQ (e->noiseFloor, 0.0001f);
    EXPECT_EQ (e->floorRise, 1.0f);
    EXPECT_TRUE (e->armed);
    EXPECT_EQ (e->captureLen, 48000);
    EXPECT_EQ (e->gridPeriod, 48000.0);
    EXPECT_EQ (e->pitchRatio, 1.0);
    EXPECT_EQ (e->decayGain, 1.0f);
    EXPECT_EQ (e->lofiModAmount, 0.5f);
    EXPECT_EQ (e->mixSmoother.coeff, 0.999f);
    EXPECT_EQ (e->dcL.r, 0.999f);
    for (const auto& v : e->voices)
    {
        EXPECT_FALSE (v.active);
        EXPECT_EQ (v.periodLen, 1.0);
        EXPECT_EQ (v.repeatLen, 1.0);
        EXPECT_EQ (v.grains[3].fadeOutStart, 1);
        EXPECT_EQ (v.grains[3].panR, 1.0f);
    }
}

TEST (EngineFrame, PrepareSizesEverythingForTheRate)
{
    // At 48000 Hz: history 576000 is 12 s, pre-roll 960 is 20 ms, pre-detect 144 is 3 ms and the
    // longest slice 312000 is 6.5 s; at 44100 Hz pre-detect is 0.003 x 44100 = 132.3, cut to 132.
    struct Case { double sr; int history, preRoll, preDetect, maxSlice; };
    for (const Case c : { Case { 48000.0, 576000, 960, 144, 312000 }, Case { 44100.0, 529200, 882, 132, 286650 },
                          Case { 22050.0, 264600, 441, 66, 143325 } })
    {
        auto e = makeEngine (c.sr);
        EXPECT_EQ (e->historyLen, c.history);
        EXPECT_EQ ((int) e->historyL.size(), c.history);
        EXPECT_EQ ((int) e->historyR.size(), c.history);
        EXPECT_EQ (e->preRoll, c.preRoll);
        EXPECT_EQ (e->preDetect, c.preDetect);
        EXPECT_EQ (e->maxSliceLen, c.maxSlice);
        for (const auto& v : e->voices)
        {
            // Each voice holds the longest slice plus a pre-roll on both sides plus 4 spare
            // frames, and its buffer holds two values per frame.
            EXPECT_EQ ((int) v.frames(), c.maxSlice + 2 * c.preRoll + 4);
            EXPECT_EQ (v.buf.size(), 2 * v.frames());
        }
        EXPECT_EQ (e->warmup, (int) (0.3 * c.sr));
        // The reverb smoother's coefficient gives a 30 ms time constant at every rate.
        EXPECT_FLOAT_EQ (e->reverbSmoother.coeff, std::exp (-1.0f / (float) (0.03 * c.sr)));
        EXPECT_FLOAT_EQ (e->dcR.r, 1.0f - 50.265484f / (float) c.sr);
        EXPECT_EQ (e->filterL.sampleRate, (float) c.sr);
    }
}

TEST (EngineFrame, DryWetLaw)
{
    // The wet signal does not depend on the mix, so the mix-1 run gives it alone.
    Engine::Params p;
    p.tempoBpm = 400.0f;
    p.division = 4;
    p.sustain = 0.99f;
    const auto input = clickTrack (40000, { 16000 });

    // Each call builds a fresh engine so runs at different mixes share no state; only the left
    // channel is returned.
    auto render = [&] (float mix) {
        p.mix = mix;
        auto e = makeEngine (48000.0, p);
        std::vector<float> l = input, r = input;
        run (*e, l, r);
        return l;
    };

    const std::vector<float> wet = render (1.0f);
    float peak = 0.0f;
    for (float w : wet)
        peak = std::max (peak, std::fabs (w));
    // A silent wet signal would let every case pass trivially, so the click must produce a real
    // wet peak first.
    ASSERT_GT (peak, 0.01f);

    struct Case { float mix, dry, wet; };
    // The cases follow dry = min(1, 2(1 - mix)) and wet = min(1, 2 mix): at mix 0.25 the dry stays
    // whole and the wet is halved, at 0.75 the reverse.
    for (const Case c : { Case { 0.0f, 1.0f, 0.0f }, Case { 0.25f, 1.0f, 0.5f }, Case { 0.5f, 1.0f, 1.0f },
                          Case { 0.75f, 0.5f, 1.0f }, Case { 1.0f, 0.0f, 1.0f } })
    {
        const std::vector<float> out = render (c.mix);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_FLOAT_EQ (out[i], input[i] * c.dry + wet[i] * c.wet) << "mix " << c.mix << " at " << i;
    }
}

TEST (EngineFrame, DryThroughFxSendsTheDrySignalThroughTheChain)
{
    Engine::Params p;
    p.mix = 0.0f;
    p.filter = -1.0f; // low-pass at 200 Hz
    // Alternating +0.5 and -0.5 is a tone at half the sample rate, far above the 200 Hz cutoff.
    std::vector<float> input (4800);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (i % 2) ? 0.5f : -0.5f;

    for (bool inFx : { false, true })
    {
        p.inFx = inFx;
        auto e = makeEngine (48000.0, p);
        std::vector<float> l = input, r = input;
        run (*e, l, r);
        if (! inFx)
        {
            for (size_t i = 0; i < l.size(); ++i)
                ASSERT_EQ (l[i], input[i]) << i;
        }
        else
        {
            // Only the second half (after 50 ms) is checked, leaving time for the filter's
            // start-up transient to fade.
            float tail = 0.0f;
            for (size_t i = 2400; i < l.size(); ++i)
                tail = std::max (tail, std::fabs (l[i]) + std::fabs (r[i]));
            EXPECT_LT (tail, 0.01f);
        }
    }
}

TEST (EngineFrame, PitchRatioSnapsAndClamps)
{
    struct Case { float pitch; bool snap; double ratio; };
    // Pitch is in semitones: with snap, 0.5 and -0.5 round away from zero to one semitone and 0.4
    // rounds to none; 30 and -30 are held at 24 semitones, a ratio of 4 or 0.25.
    for (const Case c : { Case { 0.0f, true, 1.0 }, Case { 0.5f, true, std::pow (2.0, 1.0 / 12.0) },
                          Case { -0.5f, true, std::pow (2.0, -1.0 / 12.0) }, Case { 0.4f, true, 1.0 },
                          Case { 0.5f, false, std::pow (2.0, 0.5 / 12.0) }, Case { 12.0f, true, 2.0 },
                          Case { -12.0f, true, 0.5 }, Case { 30.0f, true, 4.0 }, Case { -30.0f, false, 0.25 } })
    {
        Engine::Params p;
        p.pitch = c.pitch;
        p.pitchSnap = c.snap;
        auto e = makeEngine (48000.0, p);
        // An empty block derives the ratio without processing audio.
        e->process (nullptr, nullptr, 0);
        EXPECT_NEAR (e->pitchRatio, c.ratio, 1e-12) << c.pitch << " snap " << c.snap;
    }
}

TEST (EngineFrame, DecayGainGivesSixtyDecibelsInTheSustainTime)
{
    // 0 seconds: no decay. Close to 1 the gain is coarse in single precision, hence the
    // wider tolerance for long times.
    struct Case { float sustain; bool freeze; double seconds, toleranceDb; };
    // Expected decay times follow 0.15 x 200^sustain seconds: sustain 0.5 gives about 2.12 s, 0.98
    // about 27 s, and -1 is treated as 0 (0.15 s); sustain 0.99 and freeze both leave the gain at
    // exactly 1.
    for (const Case c : { Case { 0.0f, false, 0.15, 0.01 }, Case { -1.0f, false, 0.15, 0.01 },
                          Case { 0.5f, false, 0.15 * std::sqrt (200.0), 0.1 },
                          Case { 0.98f, false, 0.15 * std::pow (200.0, 0.98), 3.0 },
                          Case { 0.99f, false, 0.0, 0.0 }, Case { 0.0f, true, 0.0, 0.0 } })
    {
        Engine::Params p;
        p.sustain = c.sustain;
        p.freeze = c.freeze;
        auto e = makeEngine (48000.0, p);
        e->process (nullptr, nullptr, 0);
        if (c.seconds == 0.0)
            EXPECT_EQ (e->decayGain, 1.0f) << c.sustain;
        else
            EXPECT_NEAR (20.0 * std::log10 (std::pow ((double) e->decayGain, c.seconds * 48000.0)), -60.0, c.toleranceDb)
                << c.sustain;
    }
}

TEST (EngineFrame, DetectorBlockConstants)
{
    Engine::Params p;
    p.autoThreshold = false;
    p.thresholdDb = -30.0f;
    p.inputGainDb = 6.0f;
    p.releaseMs = 1.0f;
    auto e = makeEngine (48000.0, p);
    e->process (nullptr, nullptr, 0);
    // -30 dB is 10^(-30/20) = 0.0316228 and +6 dB is 10^(6/20) = 1.9952623.
    EXPECT_NEAR (e->threshold, 0.0316228f, 1e-6f);
    EXPECT_NEAR (e->inputGain, 1.9952623f, 1e-6f);
    // A 1 ms release request yields a 5 ms time constant, 240 samples at 48000 Hz.
    EXPECT_FLOAT_EQ (e->fastRelease, std::exp (-1.0f / (5.0f * 0.001f * 48000.0f)));
    // Fixed time constants in samples: 24 is 0.5 ms, 1680 is 35 ms, 19200 is 400 ms and 2400 is 50
    // ms at this rate.
    EXPECT_FLOAT_EQ (e->fastAttack, std::exp (-1.0f / 24.0f));
    EXPECT_FLOAT_EQ (e->slowAttack, std::exp (-1.0f / 1680.0f));
    EXPECT_FLOAT_EQ (e->slowRelease, std::exp (-1.0f / 19200.0f));
    EXPECT_FLOAT_EQ (e->floorFall, std::exp (-1.0f / 2400.0f));
    // The floor may double in 3 s (as closely as a float next to 1 allows).
    EXPECT_EQ (e->floorRise, std::exp2 (1.0f / (3.0f * 48000.0f)));
    EXPECT_NEAR (std::pow ((double) e->floorRise, 3.0 * 48000.0), 2.0, 0.02);

    e->params.tilt = true;
    e->params.glitch = 0.2f;
    e->params.lofiMod = 0.8f;
    e->process (nullptr, nullptr, 0);
    // With tilt on, a glitch of 0.2 still yields a glitch amount of 1 and a drive target of 1.
    EXPECT_EQ (e->glitchAmt, 1.0f);
    EXPECT_EQ (e->lofiModAmount, 0.8f);
    EXPECT_EQ (e->driveSmoother.target, 1.0f);
}

TEST (EngineFrame, SmoothersStartFromTheLastRecordAndGlide)
{
    auto e = makeEngine (48000.0);
    EXPECT_EQ (e->mixSmoother.current, 0.5f);
    EXPECT_EQ (e->reverbSmoother.current, 0.0f);

    e->params.reverb = 0.8f;
    e->params.mix = 3.0f;     // clamped to 1 as a target
    e->params.filter = -2.0f; // clamped to -1
    std::vector<float> l (1440), r (1440);
    e->process (l.data(), r.data(), 1);
    const float c = e->reverbSmoother.coeff;
    // Each smoother moves one step per sample as current = (current - target) x coeff + target,
    // here from 0 toward 0.8.
    EXPECT_EQ (e->reverbSmoother.current, (0.0f - 0.8f) * c + 0.8f);
    EXPECT_FLOAT_EQ (e->mixSmoother.current, (0.5f - 1.0f) * c + 1.0f);
    EXPECT_EQ (e->filterSmoother.target, -1.0f);
    e->process (l.data(), r.data(), 1439);
    // 1440 samples is one 30 ms time constant, so the reverb smoother has covered 1 - e^-1 (about
    // 63%) of its way to 0.8.
    EXPECT_NEAR (e->reverbSmoother.current, 0.8f * (1.0f - std::exp (-1.0f)), 1e-3f);

    // A new prepare settles every smoother on the record as the block uses it: an
    // out-of-range value at its range's end (a mix of 3 would start with the dry signal at -4).
    e->params.smear = 0.3f;
    e->params.mix = 3.0f;
    e->params.filter = -2.0f;
    // The re-prepare snaps each smoother's current value to its clamped target instead of gliding.
    e->prepare (44100.0, 64);
    EXPECT_EQ (e->reverbSmoother.current, 0.8f);
    EXPECT_EQ (e->smearSmoother.current, 0.3f);
    EXPECT_EQ (e->mixSmoother.current, 1.0f);
    EXPECT_EQ (e->filterSmoother.target, -1.0f);
}

TEST (EngineFrame, FilterPositionSetsCutoffAndDampingEvery16thSample)
{
    struct Case { float position, cutoff, k; };
    // Positions -1, -0.5 and 1 give 200, 2000 and 3000 Hz; 0.5 gives 20 x sqrt(150) = about 245
    // Hz, the geometric midpoint of 20 and 3000 Hz.
    for (const Case c : { Case { -1.0f, 200.0f, 1.0f / 1.307f }, Case { -0.5f, 2000.0f, 1.0f / 1.007f },
                          Case { 0.5f, 20.0f * std::sqrt (150.0f), 1.0f / 1.007f }, Case { 1.0f, 3000.0f, 1.0f / 1.307f } })
    {
        Engine::Params p;
        p.filter = c.position;
        auto e = makeEngine (48000.0, p);
        std::vector<float> l (16), r (16);
        // After 15 samples the coefficients have not been computed yet, so a1 still holds its
        // initial zero.
        e->process (l.data(), r.data(), 15);
        EXPECT_EQ (e->filterL.a1, 0.0f);
        e->process (l.data(), r.data(), 1);
        EXPECT_EQ (e->filterCounter, 0);
        // The 16th sample resets the counter and sets g = tan(pi x cutoff / rate).
        EXPECT_NEAR (e->filterL.g, std::tan (c.cutoff * 3.1415927f / 48000.0f), 1e-6f) << c.position;
        EXPECT_NEAR (e->filterR.k, c.k, 1e-5f) << c.position;
    }
}

TEST (EngineFrame, FilterDeadZoneLeavesTheSignalUnchanged)
{
    for (float position : { 0.0f, 0.01f, -0.01f })
    {
        Engine::Params p;
        p.filter = position;
        p.inFx = true;
        auto e = makeEngine (48000.0, p);
        std::vector<float> l (4000), r (4000);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = 0.3f * std::sin (0.3f * (float) i);
        const std::vector<float> in = l;
        // Runs in chunks of 100 samples; the output must be bit-identical to the input near the
        // centre position.
        run (*e, l, r, 100);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_EQ (l[i], in[i]) << position;
        // A nonzero filter state shows the filter keeps running in the dead zone while its output
        // is not used.
        EXPECT_NE (e->filterL.ic2eq, 0.0f); // the states still follow the signal
    }
}

TEST (EngineFrame, EmptyBlockDerivesConstantsOnly)
{
    Engine::Params p;
    p.hostSync = true;
    p.hostPlaying = true;
    p.tempoBpm = 120.0f;
    auto e = makeEngine (48000.0, p);
    e->process (nullptr, nullptr, 0);
    EXPECT_TRUE (e->gridMode);
    EXPECT_EQ (e->writeCount, 0);
    // With division 2, one beat at 120 bpm is 0.5 s, 24000 samples at 48000 Hz.
    EXPECT_EQ (e->captureLen, 24000);
    EXPECT_EQ (e->mixSmoother.current, 0.5f);

    e->params.hostPlaying = false;
    // A negative length behaves like zero: constants are derived and nothing is written.
    e->process (nullptr, nullptr, -3);
    EXPECT_FALSE (e->gridMode);
    EXPECT_EQ (e->writeCount, 0);
}

TEST (EngineFrame, GridPhaseFollowsTheHostAndWrapsKeepingTheFraction)
{
    struct Case { float tempo; int division; double ppq, period, phase; };
    // Period = beats per period x 60 / tempo x rate, with division 0, 2 and 4 giving 4, 1 and 0.25
    // beats. Phase is the fractional part of ppq / beats times the period: ppq -0.25 over one beat
    // wraps to 0.75 x 28800 = 21600; 1000 bpm gives 1800, the period 400 bpm would give.
    for (const Case c : { Case { 100.0f, 2, 2.25, 28800.0, 7200.0 }, Case { 100.0f, 2, -0.25, 28800.0, 21600.0 },
                          Case { 100.0f, 0, 5.0, 115200.0, 28800.0 }, Case { 100.0f, 4, 0.3, 7200.0, 1440.0 },
                          Case { 20.0f, 0, 0.0, 576000.0, 0.0 }, Case { 1000.0f, 4, 0.0, 1800.0, 0.0 } })
    {
        Engine::Params p;
        p.hostSync = true;
        p.hostPlaying = true;
        p.tempoBpm = c.tempo;
        p.division = c.division;
        p.ppqPosition = c.ppq;
        auto e = makeEngine (48000.0, p);
        e->process (nullptr, nullptr, 0);
        EXPECT_NEAR (e->gridPeriod, c.period, 1e-6) << c.tempo << " " << c.division;
        EXPECT_NEAR (e->gridPhase, c.phase, 1e-6) << c.ppq;
    }

    Engine::Params p;
    p.hostSync = true;
    p.hostPlaying = true;
    p.tempoBpm = 130.0f;
    auto e = makeEngine (48000.0, p);
    std::vector<float> l (30000), r (30000);
    e->process (l.data(), r.data(), 30000);
    const double period = 60.0 / 130.0 * 48000.0;
    EXPECT_NEAR (e->gridPeriod, period, 1e-6);
    // At 130 bpm one beat is about 22153.8 samples, so 30000 samples wrap once and keep the
    // remainder, about 7846.2.
    EXPECT_NEAR (e->gridPhase, 30000.0 - period, 1e-6);

    // Without host sync, or with the host stopped, there is no grid.
    e->params.hostPlaying = false;
    e->process (nullptr, nullptr, 0);
    EXPECT_FALSE (e->gridMode);
    e->params.hostPlaying = true;
    e->params.hostSync = false;
    e->process (nullptr, nullptr, 0);
    EXPECT_FALSE (e->gridMode);
}

namespace
{
struct RateCase : ::testing::TestWithParam<double> {};
} // namespace

TEST_P (RateCase, EveryBlockSizeRunsAndStaysFinite)
{
    const double sr = GetParam();
    // Signal length is 0.6 s at every rate, enough for the 0.3 s warm-up before the first click.
    const int length = (int) (0.6 * sr);
    std::vector<float> input ((size_t) length);
    uint32_t noise = 12345u;
    for (int i = 0; i < length; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits of the generator scaled into [0, 1), centred and scaled give noise
        // within +-0.001.
        input[(size_t) i] = 0.002f * ((float) (noise >> 8) / 16777216.0f - 0.5f);
    }
    // Clicks of 0.9 start at 0.31 s, past the warm-up, and repeat every 50 ms.
    for (int c = (int) (0.31 * sr); c < length; c += (int) (0.05 * sr))
        input[(size_t) c] = 0.9f;

    for (int block : { 0, 1, 7, 512, 8192 })
    {
        Engine::Params p;
        p.tempoBpm = 240.0f;
        p.division = 4;
        p.glitch = 0.9f;
        p.tilt = true;
        p.pitch = 7.0f;
        p.releaseMs = 5.0f;
        p.filter = -0.4f;
        auto e = makeEngine (sr, p);
        // A fixed seed makes the random choices the same for every block size.
        e->rng = 0xC0FFEEu;

        std::vector<float> l = input, r = input;
        bool anyVoice = false;
        if (block == 0)
        {
            // Ten empty calls must write nothing into the history.
            for (int i = 0; i < 10; ++i)
                e->process (l.data(), r.data(), 0);
            EXPECT_EQ (e->writeCount, 0);
        }
        else
        {
            for (int i = 0; i < length; i += block)
            {
                // Every third block runs without host sync, so the engine switches into and out of
                // grid mode mid-run.
                e->params.hostSync = (i / block) % 3 != 0; // in and out of the grid
                e->params.hostPlaying = true;
                // At 240 bpm there are four beats per second, so this keeps the host position in
                // step with the tempo.
                e->params.ppqPosition = (double) i / sr * 4.0;
                e->process (l.data() + i, r.data() + i, std::min (block, length - i));
                for (const auto& v : e->voices)
                    anyVoice = anyVoice || v.active;
            }
            EXPECT_TRUE (anyVoice) << sr << " block " << block;
        }
        for (int i = 0; i < length; ++i)
        {
            ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i]))
                << sr << " block " << block << " at " << i;
            ASSERT_LT (std::fabs (l[(size_t) i]), 16.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SampleRates, RateCase,
                          ::testing::Values (22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0));

TEST (EngineFrame, ProcessDoesNotAllocate)
{
    Engine::Params p;
    p.tempoBpm = 240.0f;
    p.division = 3;
    p.glitch = 1.0f;
    p.tilt = true;
    p.releaseMs = 5.0f;
    auto e = makeEngine (48000.0, p);
    std::vector<float> l (96000), r (96000);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = (i % 9600 == 5000) ? 0.8f : 0.001f * std::sin (0.01f * (float) i);

    // The scope counts heap allocations while it lives; process must make none, including when
    // host sync switches on after one second.
    const testsupport::AllocationScope scope;
    bool anyVoice = false;
    for (size_t i = 0; i < l.size(); i += 512)
    {
        e->params.hostSync = i > 48000;
        e->params.hostPlaying = true;
        e->params.ppqPosition = (double) i / 24000.0;
        e->process (l.data() + i, r.data() + i, (int) std::min<size_t> (512, l.size() - i));
        anyVoice = anyVoice || e->voices[0].active;
    }
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (anyVoice);
}

// The powers and exponentials of a block are derived again only when a field that feeds them
// changes; after any such change they must be exactly what a fresh engine derives.
TEST (EngineFrame, BlockConstantsFollowEveryChangeOfTheirFields)
{
    // Each entry names one record field and a function that changes it from the start record.
    struct Change
    {
        const char* field;
        void (*apply) (Engine::Params&);
    };
    const Change changes[] = {
        { "pitch", [] (Engine::Params& p) { p.pitch = 7.3f; } },
        { "pitchSnap", [] (Engine::Params& p) { p.pitchSnap = false; } },
        { "inputGainDb", [] (Engine::Params& p) { p.inputGainDb = -9.0f; } },
        { "thresholdDb", [] (Engine::Params& p) { p.thresholdDb = -12.0f; } },
        { "autoThreshold", [] (Engine::Params& p) { p.autoThreshold = false; } },
        { "releaseMs", [] (Engine::Params& p) { p.releaseMs = 40.0f; } },
        { "sustain", [] (Engine::Params& p) { p.sustain = 0.2f; } },
        { "freeze", [] (Engine::Params& p) { p.freeze = true; } },
        { "decay", [] (Engine::Params& p) { p.decay = 0.1f; } },
        { "decay infinite", [] (Engine::Params& p) { p.decay = 0.97f; } },
        { "pitch -0", [] (Engine::Params& p) { p.pitch = -0.0f; } },
    };
    auto same = [] (const Engine& a, const Engine& b) {
        EXPECT_EQ (a.pitchRatio, b.pitchRatio);
        EXPECT_EQ (a.inputGain, b.inputGain);
        EXPECT_EQ (a.fixedThreshold, b.fixedThreshold);
        EXPECT_EQ (a.threshold, b.threshold);
        EXPECT_EQ (a.fastRelease, b.fastRelease);
        EXPECT_EQ (a.fastAttack, b.fastAttack);
        EXPECT_EQ (a.floorRise, b.floorRise);
        EXPECT_EQ (a.decayGain, b.decayGain);
        EXPECT_EQ (a.reverbStage.feedback, b.reverbStage.feedback);
        EXPECT_EQ (a.reverbStage.infinite, b.reverbStage.infinite);
    };
    Engine::Params start;
    start.pitch = 3.6f;
    start.sustain = 0.7f;
    std::vector<float> l (64), r (64);
    for (const Change& c : changes)
    {
        SCOPED_TRACE (c.field);
        Engine::Params next = start;
        c.apply (next);
        // The first 16 samples derive the constants and the next call runs with an unchanged
        // record, so the following call must notice the single changed field.
        auto e = makeEngine (22050.0, start);
        e->process (l.data(), r.data(), 16);
        e->process (l.data(), r.data(), 1); // unchanged record
        e->params = next;
        e->process (l.data(), r.data(), 1);
        auto fresh = makeEngine (22050.0, next);
        fresh->process (l.data(), r.data(), 1);
        // Fields are compared for exact equality, not within a tolerance.
        same (*e, *fresh);
    }

    // A new rate renews every coefficient, the record unchanged.
    auto e = makeEngine (22050.0, start);
    e->process (l.data(), r.data(), 16);
    // Re-preparing at a new rate with the record unchanged must renew every coefficient as a fresh
    // engine at that rate would.
    e->prepare (44100.0, 64);
    e->process (l.data(), r.data(), 16);
    auto fresh = makeEngine (44100.0, start);
    fresh->process (l.data(), r.data(), 16);
    same (*e, *fresh);
}
