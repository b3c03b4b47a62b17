/*
 * Drives the plugin processor through the same calls a host makes and checks what reaches its
 * engine and its published status. Most tests build a Rig from the fixture header, set parameters
 * with setValue, run blocks through it, then compare the engine's history, its parameter record or
 * the processor's atomics against values the test derives itself. Input samples are copied out
 * before each run because processing overwrites the buffer in place. Exact float equality is used
 * wherever the processor is expected to copy or average samples without further arithmetic. The
 * last test counts heap allocations inside processBlock across every pairing of mono and stereo
 * buses.
 */
#include "ProcessorFixture.h"

#include "AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

using namespace testsupport;

namespace
{
using Set = juce::AudioChannelSet;

// A square wave of the given level: every sample's magnitude is exactly the level.
void fillSquare (juce::AudioBuffer<float>& buffer, int channel, float level, float sign = 1.0f)
{
    // Even samples get level * sign and odd samples get -level * sign, so every magnitude equals
    // level; with sign -1 on one side, two equal levels cancel to zero when averaged.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (channel, i, (i % 2 == 0 ? level : -level) * sign);
}

// Copies one channel out so a test can still compare against its input after rig.run has
// overwritten the buffer in place.
std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    const float* d = buffer.getReadPointer (channel);
    return { d, d + buffer.getNumSamples() };
}
} // namespace

// The processor's constant answers to host queries, plus the single-program rule.
TEST (ProcessorFixedAnswers, ReportWhatTheHostAsks)
{
    TindermoorProcessor p;
    EXPECT_EQ (p.getName(), "Tindermoor");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 20.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_FALSE (p.hasEditor());
    // No editor is offered, so createEditor is expected to return nullptr, in line with hasEditor
    // returning false.
    EXPECT_EQ (p.createEditor(), nullptr);
    EXPECT_EQ (p.getLatencySamples(), 0);

    // One program named after the product (a host's program list wants a name), whatever
    // preset is loaded.
    p.presets.loadFactory (6);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Tindermoor");
    // Neither selecting program 3 nor renaming program 0 has any visible effect: the index stays 0
    // and the name stays the product name.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Tindermoor");
}

TEST (ProcessorBuses, DefaultsAreMonoInStereoOutAndOnlyMonoOrStereoIsAccepted)
{
    TindermoorProcessor p;
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), Set::mono());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), Set::stereo());

    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Mono or stereo on each side is accepted in every pairing; disabled buses and other channel
    // sets are rejected, including discreteChannels (2), which has two channels but is a different
    // set from stereo.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::stereo(), false },
        { Set::stereo(), Set::quadraphonic(), false },
        { Set::createLCR(), Set::mono(), false },
        { Set::discreteChannels (2), Set::stereo(), false },
    };

    for (const auto& c : cases)
    {
        // Each layout holds exactly one input and one output bus, matching the bus counts asserted
        // above.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // The streamed descriptions identify which pairing failed.
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorPrepare, PreparesTheEngineAndReseedsItEveryTime)
{
    // The shared generator cannot be seeded from outside, so only the reseeding shows.
    TindermoorProcessor p;
    // Zeroing the generator state first means a nonzero value afterwards can only come from
    // prepareToPlay.
    p.engine.rng = 0;
    p.prepareToPlay (44100.0, 256);
    EXPECT_DOUBLE_EQ (p.engine.sampleRate, 44100.0);
    // History holds 12 seconds at the prepared rate: 12 * 44100 = 529200 samples.
    EXPECT_EQ (p.engine.historyLen, (int32_t) (12 * 44100));
    EXPECT_EQ (p.scratch.getNumChannels(), 2);
    EXPECT_EQ (p.scratch.getNumSamples(), 256);
    // The first seed is kept so the second prepare can be shown to produce a different one rather
    // than the same value again.
    const auto first = p.engine.rng;
    EXPECT_NE (first, 0u);

    p.prepareToPlay (48000.0, 512);
    EXPECT_NE (p.engine.rng, 0u);
    EXPECT_NE (p.engine.rng, first);
    EXPECT_EQ (p.scratch.getNumSamples(), 512);
}

// Only the one-sided input detection (chosen side and both peaks) is reset by prepareToPlay; tap
// timing and parameter values carry over.
TEST (ProcessorPrepare, ResetsTheInputSideDetectionButKeepsTheRest)
{
    Rig rig (2, 2);
    auto& p = rig.p;
    p.monoSide = 1;
    p.inputPeak[0] = 0.3f;
    p.inputPeak[1] = 0.7f;
    p.lastTapMs = 1234.0;
    setValue (p, "mix", 0.8f);

    p.prepareToPlay (96000.0, 128);
    EXPECT_EQ (p.monoSide, -1);
    EXPECT_EQ (p.inputPeak[0], 0.0f);
    EXPECT_EQ (p.inputPeak[1], 0.0f);
    // The tap time must survive, otherwise a prepare between two taps would lose the interval.
    EXPECT_EQ (p.lastTapMs, 1234.0);
    EXPECT_FLOAT_EQ (raw (p, "mix"), 0.8f);
    EXPECT_EQ (p.scratch.getNumSamples(), 128);
}

// With a single input channel there is nothing to compare, so detection stays idle and the one
// channel is copied to both engine channels.
TEST (ProcessorRouting, MonoInputBusFeedsBothEngineChannelsInEitherInputMode)
{
    for (float inMode : { 0.0f, 1.0f })
    {
        Rig rig (1, 2);
        setValue (rig.p, "inMode", inMode);
        juce::AudioBuffer<float> buffer (2, 300);
        for (int i = 0; i < 300; ++i)
        {
            buffer.setSample (0, i, 0.25f * std::sin (0.05f * (float) i));
            // Channel 1 exists only because the buffer is sized for two outputs; a constant 0.9
            // would show up in history if it were read as input.
            buffer.setSample (1, i, 0.9f); // not an input channel: must be ignored
        }
        const auto in = channelOf (buffer, 0);
        rig.run (buffer);

        // Exact equality: the mono input must reach both engine channels unscaled.
        EXPECT_EQ (rig.history (0, 300), in) << "inMode " << inMode;
        EXPECT_EQ (rig.history (1, 300), in) << "inMode " << inMode;
        // Detection does not run with one input channel: no side is chosen and no peak is tracked.
        EXPECT_EQ (rig.p.monoSide, -1);
        EXPECT_EQ (rig.p.inputPeak[0], 0.0f);
    }
}

// Stereo mode passes each side through; mono mode sends the per-sample mean to both engine
// channels.
TEST (ProcessorRouting, StereoInputInStereoModeKeepsTheSidesAndInMonoModeMixesThem)
{
    for (float inMode : { 1.0f, 0.0f })
    {
        Rig rig (2, 2);
        setValue (rig.p, "inMode", inMode);
        juce::AudioBuffer<float> buffer (2, 256);
        for (int i = 0; i < 256; ++i)
        {
            buffer.setSample (0, i, 0.4f * std::sin (0.03f * (float) i));
            buffer.setSample (1, i, 0.3f * std::cos (0.07f * (float) i));
        }
        const auto l = channelOf (buffer, 0), r = channelOf (buffer, 1);
        rig.run (buffer);

        if (inMode > 0.5f)
        {
            EXPECT_EQ (rig.history (0, 256), l);
            EXPECT_EQ (rig.history (1, 256), r);
        }
        else
        {
            // The mean is computed as (l + r) / 2 in float, so exact equality holds only when the
            // processor averages with the same arithmetic.
            std::vector<float> mean (256);
            for (int i = 0; i < 256; ++i)
                mean[(size_t) i] = (l[(size_t) i] + r[(size_t) i]) / 2.0f;
            EXPECT_EQ (rig.history (0, 256), mean);
            EXPECT_EQ (rig.history (1, 256), mean);
        }
    }
}

// Blocks of square waves of given levels on the two sides, in Mono input mode.
TEST (ProcessorRouting, OneSidedStereoInputFollowsTheOnePercentAndFivePercentRules)
{
    // One block of input, with the chosen side expected after it.
    struct Step
    {
        float left, right;
        // -1 means no side chosen (sides are averaged), 0 is left, 1 is right.
        int side; // expected afterwards
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    // Worked ratios against 0.5: 0.0045 is 0.9 % and picks the loud side, 0.0055 is 1.1 % and does
    // not; once chosen, 0.0225 (4.5 %) and 0.024 (4.8 %) keep the choice, while 0.0275 (5.5 %) and
    // 0.026 (5.2 %) end it; after that, 0.01 (2 %) is above 1 % and does not pick again; 0.0009 on
    // its own is too quiet to pick.
    const Case cases[] = {
        { "right below 1 % of left picks left", { { 0.5f, 0.0045f, 0 } } },
        { "right above 1 % of left picks nothing", { { 0.5f, 0.0055f, -1 } } },
        { "left below 1 % of right picks right", { { 0.0045f, 0.5f, 1 } } },
        { "quiet input picks nothing", { { 0.0009f, 0.0f, -1 } } },
        { "the chosen side holds until the other passes 5 %",
          { { 0.5f, 0.0025f, 0 }, { 0.5f, 0.0225f, 0 }, { 0.5f, 0.0275f, -1 }, { 0.5f, 0.01f, -1 } } },
        { "the same from the right", { { 0.002f, 0.5f, 1 }, { 0.024f, 0.5f, 1 }, { 0.026f, 0.5f, -1 } } },
    };

    for (const auto& c : cases)
    {
        // A new rig per case, so peaks and the chosen side start cleared.
        Rig rig (2, 2, 480);
        setValue (rig.p, "inMode", 0.0f);
        for (const auto& s : c.steps)
        {
            juce::AudioBuffer<float> buffer (2, 480);
            fillSquare (buffer, 0, s.left);
            // The right side is inverted so the mean differs from both sides and the history shows
            // which route was taken.
            fillSquare (buffer, 1, s.right, -1.0f);
            const auto l = channelOf (buffer, 0), r = channelOf (buffer, 1);
            rig.run (buffer);

            // ASSERT stops the case at the first wrong side, since later steps depend on the
            // earlier choice.
            ASSERT_EQ (rig.p.monoSide, s.side) << c.what;
            std::vector<float> expected (480);
            for (size_t i = 0; i < 480; ++i)
                expected[i] = s.side == 0 ? l[i] : s.side == 1 ? r[i] : (l[i] + r[i]) / 2.0f;
            EXPECT_EQ (rig.history (0, 480), expected) << c.what;
            EXPECT_EQ (rig.history (1, 480), expected) << c.what;
        }
    }
}

// Here 0.001 is 0.2 % of 0.5, which picks the left side, yet stereo mode still routes each side to
// its own engine channel.
TEST (ProcessorRouting, OneSidedInputStaysInStereoModeDetectionButRoutesBothSides)
{
    Rig rig (2, 2, 480);
    setValue (rig.p, "inMode", 1.0f);
    juce::AudioBuffer<float> buffer (2, 480);
    fillSquare (buffer, 0, 0.5f);
    fillSquare (buffer, 1, 0.001f);
    const auto l = channelOf (buffer, 0), r = channelOf (buffer, 1);
    rig.run (buffer);

    EXPECT_EQ (rig.p.monoSide, 0); // detection runs in both modes
    EXPECT_EQ (rig.history (0, 480), l);
    EXPECT_EQ (rig.history (1, 480), r);
}

// Once a side is chosen, input too quiet to judge must leave the choice in place instead of ending
// it.
TEST (ProcessorRouting, AFadeOutToQuietInputNeverFlipsTheChosenSide)
{
    Rig rig (2, 2, 480);
    setValue (rig.p, "inMode", 0.0f);
    juce::AudioBuffer<float> buffer (2, 480);
    fillSquare (buffer, 0, 0.5f);
    buffer.clear (1, 0, 480);
    rig.run (buffer);
    ASSERT_EQ (rig.p.monoSide, 0);

    // 6 s of silence: both peaks decay below 0.001.
    for (int b = 0; b < 600; ++b)
    {
        // 600 blocks of 480 samples make 288000 samples; with peaks falling by e^-1 every 0.8 s,
        // 0.5 drops to about 0.5 * e^-7.5, roughly 0.00028.
        buffer.clear();
        rig.run (buffer);
    }
    ASSERT_LE (rig.p.inputPeak[0], 0.001f);

    // Equal quiet levels on both sides would end the choice if the level counted.
    fillSquare (buffer, 0, 0.0009f);
    // Equal 0.0009 levels give a 100 % ratio, which would end the choice at normal levels; the
    // inversion also makes the mean zero.
    fillSquare (buffer, 1, 0.0009f, -1.0f);
    const auto l = channelOf (buffer, 0);
    rig.run (buffer);
    EXPECT_EQ (rig.p.monoSide, 0);
    // History equals the left side alone, not the zero mean, so the choice held.
    EXPECT_EQ (rig.history (0, 480), l);
}

// Peaks decay exponentially with a 0.8 s time constant, so about 37 % remains after each 0.8 s of
// silence.
TEST (ProcessorRouting, InputPeaksFallBy63PercentPer800Milliseconds)
{
    Rig rig (2, 2, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    fillSquare (buffer, 0, 0.5f);
    fillSquare (buffer, 1, 0.25f);
    rig.run (buffer);
    // After one full block the peak equals the square's magnitude exactly.
    EXPECT_FLOAT_EQ (rig.p.inputPeak[0], 0.5f);
    EXPECT_FLOAT_EQ (rig.p.inputPeak[1], 0.25f);

    // Each pass adds 80 blocks of 480 samples, 38400 samples or 0.8 s, so the expected peak after
    // pass n is the start value times e^-n: 0.5 gives about 0.184 after 0.8 s and 0.0677 after 1.6
    // s.
    for (int second = 1; second <= 2; ++second)
    {
        for (int b = 0; b < 80; ++b) // 80 blocks of 10 ms
        {
            buffer.clear();
            rig.run (buffer);
        }
        EXPECT_NEAR (rig.p.inputPeak[0], 0.5 * std::exp (-second), 2.0e-5);
        EXPECT_NEAR (rig.p.inputPeak[1], 0.25 * std::exp (-second), 1.0e-5);
    }
}

TEST (ProcessorRouting, MonoOutputModeAndMonoOutputBusCarryTheMeanOfTheEngineChannels)
{
    // Stereo in with different sides and a click, so that the engine's two channels differ.
    const auto render = [] (int outs, float outMode)
    {
        // Each call builds a new rig, so the four renders start from identical state.
        Rig rig (2, outs, 512);
        setValue (rig.p, "inMode", 1.0f);
        setValue (rig.p, "outMode", outMode);
        setValue (rig.p, "spread", 1.0f);
        // A fixed generator seed makes the renders reproducible, so their outputs can be compared
        // sample by sample.
        rig.p.engine.rng = 0x12345678u;

        std::vector<float> out0, out1;
        // 94 blocks of 512 make 48128 samples; the 240-sample click starts at sample 19200, inside
        // block 37.
        for (int b = 0; b < 94; ++b) // about 1 s
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int i = 0; i < 512; ++i)
            {
                const int t = b * 512 + i;
                const float click = (t >= 19200 && t < 19440) ? 0.8f * std::sin (0.3f * (float) t) : 0.0f;
                buffer.setSample (0, i, 0.2f * std::sin (0.031f * (float) t) + click);
                buffer.setSample (1, i, 0.1f * std::sin (0.047f * (float) t) - 0.5f * click);
            }
            rig.run (buffer);
            for (int i = 0; i < 512; ++i)
            {
                out0.push_back (buffer.getSample (0, i));
                out1.push_back (buffer.getSample (1, i));
            }
        }
        return std::make_pair (out0, out1);
    };

    const auto stereo = render (2, 1.0f);
    std::vector<float> mean (stereo.first.size());
    bool sidesDiffer = false;
    for (size_t i = 0; i < mean.size(); ++i)
    {
        mean[i] = (stereo.first[i] + stereo.second[i]) * 0.5f;
        sidesDiffer |= stereo.first[i] != stereo.second[i];
    }
    // Without differing sides the mean would equal each side and the comparisons below would prove
    // nothing.
    ASSERT_TRUE (sidesDiffer);

    const auto monoMode = render (2, 0.0f);
    // Mono output mode puts the exact per-sample mean of the engine's two channels on both
    // outputs.
    EXPECT_EQ (monoMode.first, mean);
    EXPECT_EQ (monoMode.second, mean);

    // A one-channel output bus carries that same mean, whichever output mode is set.
    EXPECT_EQ (render (1, 1.0f).first, mean);
    EXPECT_EQ (render (1, 0.0f).first, mean);
}

// Each row sets the sync switch and what the play head offers, then checks which tempo, sync
// flags, position and status code one block produces.
TEST (ProcessorHostSync, EveryRowOfTheTable)
{
    using PI = juce::AudioPlayHead::PositionInfo;
    // An arbitrary tempo, distinct from the host's 133 and 300, so the table shows whose tempo was
    // used.
    constexpr float knob = 97.3f;

    // Fields after playing are the expected results; asked records whether the play head was
    // queried at all.
    struct Row
    {
        const char* what;
        bool syncOn;
        bool hasHead;
        bool hasPosition;
        std::optional<double> bpm, ppq;
        bool playing;
        float tempoBpm;
        bool hostSync, hostPlaying;
        double ppqPosition;
        int syncState;
        bool asked;
    };
    // In these rows the status reads 0 with sync off, 2 with sync on but no host tempo, 1 with
    // host tempo while stopped or without a position, and 3 with tempo, position and playing; a
    // position without a tempo still sets ppqPosition.
    const Row rows[] = {
        { "sync off", false, true, true, 133.0, 17.25, true, knob, false, false, 0.0, 0, false },
        { "no play head", true, false, false, {}, {}, false, knob, false, false, 0.0, 2, false },
        { "no position", true, true, false, {}, {}, false, knob, false, false, 0.0, 2, true },
        { "neither tempo nor position", true, true, true, {}, {}, true, knob, false, false, 0.0, 2, true },
        { "position only", true, true, true, {}, 17.25, true, knob, false, false, 17.25, 2, true },
        { "tempo only, playing", true, true, true, 133.0, {}, true, 133.0f, true, false, 0.0, 1, true },
        { "tempo and position, stopped", true, true, true, 133.0, 17.25, false, 133.0f, true, false, 17.25, 1, true },
        { "tempo and position, playing", true, true, true, 133.0, 17.25, true, 133.0f, true, true, 17.25, 3, true },
        { "host tempo is not bounded", true, true, true, 300.0, 4.0, true, 300.0f, true, true, 4.0, 3, true },
    };

    for (const auto& row : rows)
    {
        Rig rig;
        auto& p = rig.p;
        setValue (p, "tempo", knob);
        setValue (p, "sync", row.syncOn ? 1.0f : 0.0f);

        TestPlayHead head;
        if (row.hasPosition)
        {
            PI info;
            if (row.bpm)
                info.setBpm (*row.bpm);
            if (row.ppq)
                info.setPpqPosition (*row.ppq);
            info.setIsPlaying (row.playing);
            head.position = info;
        }
        // The no-play-head row passes nullptr, so the processor must handle a missing play head.
        p.setPlayHead (row.hasHead ? &head : nullptr);

        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        rig.run (buffer);

        // The reference stays valid across runs because the record lives inside the processor.
        const auto& e = p.engine.params;
        EXPECT_NEAR (e.tempoBpm, row.tempoBpm, 1.0e-4) << row.what;
        EXPECT_EQ (e.hostSync, row.hostSync) << row.what;
        EXPECT_EQ (e.hostPlaying, row.hostPlaying) << row.what;
        EXPECT_EQ (e.ppqPosition, row.ppqPosition) << row.what;
        EXPECT_NEAR (p.effectiveBpm.load(), row.tempoBpm, 1.0e-4) << row.what;
        // With sync off the head is never queried, even though one is attached.
        EXPECT_EQ (p.syncState.load(), row.syncState) << row.what;
        EXPECT_EQ (head.calls > 0, row.asked) << row.what;
        // Detaches the head before it leaves scope, because the processor keeps the pointer.
        p.setPlayHead (nullptr);
    }
}

// Every parameter that feeds the engine is set away from its default, so a field copied from the
// wrong source would show.
TEST (ProcessorEngineRecord, IsFilledFieldByFieldFromTheParameters)
{
    Rig rig;
    auto& p = rig.p;
    // Choices and switches use values above their midpoint; division 3.0 must arrive as index 3.
    const std::pair<const char*, float> values[] = {
        { "mix", 0.25f }, { "tempo", 123.4f }, { "division", 3.0f }, { "pitch", -7.0f }, { "pitchSnap", 0.0f },
        { "sustain", 0.8f }, { "freeze", 1.0f }, { "reverse", 1.0f }, { "glitch", 0.3f }, { "dimension", 0.4f },
        { "lofi", 0.45f }, { "downsample", 0.35f }, { "smear", 0.2f }, { "filter", -0.6f }, { "reverb", 0.7f },
        { "spread", 0.9f }, { "lofiMod", 0.15f }, { "decay", 0.65f }, { "reverbLowCut", 250.0f },
        { "reverbMod", 1.0f }, { "inFx", 1.0f }, { "tilt", 1.0f }, { "satDrive", 0.55f },
    };
    for (const auto& [id, value] : values)
        setValue (p, id, value);

    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    rig.run (buffer);

    const auto& e = p.engine.params;
    EXPECT_FLOAT_EQ (e.mix, 0.25f);
    EXPECT_NEAR (e.tempoBpm, 123.4f, 1.0e-4);
    EXPECT_EQ (e.division, 3);
    EXPECT_FLOAT_EQ (e.pitch, -7.0f);
    EXPECT_TRUE (e.pitchSnap); // the switch is not read
    EXPECT_FLOAT_EQ (e.sustain, 0.8f);
    EXPECT_TRUE (e.freeze);
    EXPECT_TRUE (e.reverse);
    EXPECT_FLOAT_EQ (e.glitch, 0.3f);
    EXPECT_FLOAT_EQ (e.dimension, 0.4f);
    EXPECT_FLOAT_EQ (e.lofi, 0.45f);
    EXPECT_FLOAT_EQ (e.downsample, 0.35f);
    EXPECT_FLOAT_EQ (e.smear, 0.2f);
    EXPECT_FLOAT_EQ (e.filter, -0.6f);
    EXPECT_FLOAT_EQ (e.reverb, 0.7f);
    EXPECT_FLOAT_EQ (e.satDrive, 0.55f);
    // satBias is not among the values set above, yet the record is expected to hold 0.5 after the
    // run.
    EXPECT_FLOAT_EQ (e.satBias, 0.5f);
    EXPECT_FLOAT_EQ (e.spread, 0.9f);
    EXPECT_FLOAT_EQ (e.lofiMod, 0.15f);
    EXPECT_FLOAT_EQ (e.decay, 0.65f);
    EXPECT_NEAR (e.reverbLowCut, 250.0f, 1.0e-3);
    EXPECT_TRUE (e.reverbMod);
    EXPECT_TRUE (e.inFx);
    EXPECT_TRUE (e.tilt);
    EXPECT_FALSE (e.hostSync);
    EXPECT_FALSE (e.hostPlaying);
    EXPECT_EQ (e.ppqPosition, 0.0);

    // Never written: they keep the record's initial values.
    EXPECT_EQ (e.inputGainDb, 0.0f);
    EXPECT_EQ (e.thresholdDb, -30.0f);
    EXPECT_TRUE (e.autoThreshold);
    EXPECT_EQ (e.fadeMs, 10.0f);
    EXPECT_EQ (e.releaseMs, 150.0f);

    // Switches and choices below their middle read as off and index 0.
    setValue (p, "freeze", 0.0f);
    // Values below the midpoint must read as off and index 0.
    setValue (p, "tilt", 0.0f);
    setValue (p, "division", 0.0f);
    rig.run (buffer);
    EXPECT_FALSE (e.freeze);
    EXPECT_FALSE (e.tilt);
    EXPECT_EQ (e.division, 0);
}

// Without any setValue calls the record carries each parameter's default value.
TEST (ProcessorEngineRecord, AFreshProcessorSendsTheParameterDefaults)
{
    Rig rig;
    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    rig.run (buffer);

    const auto& e = rig.p.engine.params;
    EXPECT_FLOAT_EQ (e.mix, 0.5f);
    EXPECT_FLOAT_EQ (e.tempoBpm, 100.0f);
    EXPECT_EQ (e.division, 2);
    EXPECT_FLOAT_EQ (e.sustain, 0.55f); // the parameter's default, not the record's 0.5
    EXPECT_FLOAT_EQ (e.reverbLowCut, 80.0f);
    EXPECT_FLOAT_EQ (e.decay, 0.5f);
    EXPECT_FALSE (e.freeze);
}

// MIDI input is consumed whether or not it is assigned, and an assigned controller moves its
// parameter before the engine record is filled for the same block.
TEST (ProcessorMidi, EveryBlockLeavesTheMidiBufferEmptyAndAssignmentsApplyInTheSameBlock)
{
    Rig rig;
    auto& p = rig.p;
    // Controller 7 is assigned to the mix parameter by its target index.
    p.midi.ccMap[7].store (targetIndex (p, "mix"));

    juce::AudioBuffer<float> buffer (2, 128);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 100);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 5);
    midi.addEvent (juce::MidiMessage::programChange (1, 3), 7);
    // The controller event at sample 100 comes after the note-on and program change, which are
    // unassigned and only removed.
    p.processBlock (buffer, midi);

    EXPECT_TRUE (midi.isEmpty());
    EXPECT_FLOAT_EQ (raw (p, "mix"), 1.0f);
    // The engine already holds the new mix in this block: controller value 127 maps to the top of
    // the range, 1.0.
    EXPECT_FLOAT_EQ (p.engine.params.mix, 1.0f);

    // Unassigned events are consumed too.
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 20, 64), 0);
    p.processBlock (buffer, midi);
    EXPECT_TRUE (midi.isEmpty());
}

// A note assigned to tap counts once per block, however many note-ons arrive in it.
TEST (ProcessorMidi, TwoTapsInOneBlockCountAsOne)
{
    Rig rig;
    auto& p = rig.p;
    p.midi.noteMap[36].store (targetIndex (p, "tap"));
    // Pretends a tap 500 ms ago, so the first note-on in this block yields an interval of about
    // 500 ms.
    p.lastTapMs = juce::Time::getMillisecondCounterHiRes() - 500.0;

    juce::AudioBuffer<float> buffer (2, 128);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 36), 10);
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 20);
    p.processBlock (buffer, midi);

    // A second tap in the same instant would have thrown the interval away as a double trigger.
    ASSERT_EQ (p.tapIntervals.size(), 1);
    // The wide 200 ms tolerance allows for wall-clock time spent between setting lastTapMs and
    // processing.
    EXPECT_NEAR (p.tapIntervals[0], 500.0, 200.0);
    EXPECT_NE (raw (p, "tempo"), 100.0f);
}

// A block four times the prepared size must be processed in full, with the work buffer grown to
// fit.
TEST (ProcessorBlocks, ABlockLongerThanPreparedIsProcessedWhole)
{
    Rig rig (1, 2, 256);
    auto& p = rig.p;
    juce::AudioBuffer<float> buffer (2, 1024);
    for (int i = 0; i < 1024; ++i)
        buffer.setSample (0, i, 0.01f * std::sin (0.02f * (float) i));
    const auto in = channelOf (buffer, 0);
    rig.run (buffer);

    // All 1024 samples reach the engine in one processBlock call.
    EXPECT_EQ (p.engine.writeCount, 1024);
    // Growing the work buffer allocates; the real-time test below sizes its blocks to stay within
    // the prepared 512.
    EXPECT_GE (p.scratch.getNumSamples(), 1024);
    EXPECT_EQ (rig.history (0, 1024), in);
    // Nothing captured yet and every stage idle: the dry signal comes through at unity.
    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_NEAR (buffer.getSample (0, i), in[(size_t) i], 1.0e-6) << i;
        ASSERT_NEAR (buffer.getSample (1, i), in[(size_t) i], 1.0e-6) << i;
    }

    // The work buffer never shrinks.
    juce::AudioBuffer<float> small (2, 64);
    small.clear();
    rig.run (small);
    EXPECT_GE (p.scratch.getNumSamples(), 1024);
}

// The processor publishes the engine's detector values through atomics that start at fixed values
// before any block.
TEST (ProcessorStatus, StartsAtItsInitialValuesAndPublishesTheDetector)
{
    TindermoorProcessor fresh;
    EXPECT_EQ (fresh.inputLevel.load(), 0.0f);
    EXPECT_FLOAT_EQ (fresh.detectorThreshold.load(), 0.03f);
    EXPECT_FALSE (fresh.capturePending.load());
    EXPECT_EQ (fresh.effectiveBpm.load(), 100.0f);
    EXPECT_EQ (fresh.syncState.load(), 0);

    Rig rig (1, 2, 480);
    auto& p = rig.p;
    juce::AudioBuffer<float> buffer (2, 480);
    bool sawPending = false, sawLevel = false;
    for (int b = 0; b < 200; ++b) // 2 s, with a strike at 0.5 s after the detector's warm-up
    {
        buffer.clear();
        // Block 50 starts 24000 samples, 0.5 s, into the run; its first 240 samples carry a 0.8
        // sine burst.
        if (b == 50)
            for (int i = 0; i < 240; ++i)
                buffer.setSample (0, i, 0.8f * std::sin (0.2f * (float) i));
        rig.run (buffer);

        // Exact equality: each atomic is a copy of the engine field taken after every block, not a
        // smoothed value.
        EXPECT_EQ (p.inputLevel.load(), p.engine.envFast);
        EXPECT_EQ (p.detectorThreshold.load(), p.engine.threshold);
        EXPECT_EQ (p.capturePending.load(), p.engine.capturePending);
        sawPending |= p.capturePending.load();
        sawLevel |= p.inputLevel.load() > 0.1f;
    }
    EXPECT_TRUE (sawLevel);
    EXPECT_TRUE (sawPending);
    EXPECT_FALSE (p.capturePending.load()); // the 0.6 s slice has long been taken
}

// Counts heap allocations made inside processBlock across all four bus pairings, with sync,
// reverb, glitch, a playing host and MIDI assignments active.
TEST (ProcessorRealTime, ProcessBlockAllocatesNothingAfterPrepareWithMidiAssignmentsActive)
{
    for (int ins : { 1, 2 })
    {
        for (int outs : { 1, 2 })
        {
            Rig rig (ins, outs, 512);
            auto& p = rig.p;
            setValue (p, "sync", 1.0f);
            setValue (p, "reverb", 0.5f);
            setValue (p, "glitch", 0.6f);
            // Two outputs use mono output mode and one output uses stereo mode, so both mixing
            // paths run.
            setValue (p, "outMode", outs == 2 ? 0.0f : 1.0f);
            p.midi.ccMap[7].store (targetIndex (p, "mix"));
            p.midi.ccMap[8].store (targetIndex (p, "division"));
            p.midi.noteMap[60].store (targetIndex (p, "reverse"));
            p.midi.noteMap[61].store (targetIndex (p, "inMode"));

            TestPlayHead head;
            juce::AudioPlayHead::PositionInfo info;
            info.setBpm (120.0);
            info.setPpqPosition (1.0);
            info.setIsPlaying (true);
            head.position = info;
            p.setPlayHead (&head);

            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            // Events are added outside the counted scope; ensureSize keeps the event storage in
            // place between blocks.
            midi.ensureSize (1024);
            size_t allocations = 0;
            int t = 0;
            for (int b = 0; b < 120; ++b)
            {
                // Block sizes cycle through 512, 100 and 1, all within the prepared 512, covering
                // full, partial and single-sample blocks.
                const int n = b % 3 == 0 ? 512 : b % 3 == 1 ? 100 : 1;
                // The last argument avoids reallocating, so shrinking and regrowing to 512 reuses
                // the buffer's existing storage.
                buffer.setSize (2, n, false, false, true);
                for (int i = 0; i < n; ++i, ++t)
                {
                    // A 200-sample burst every 12000 samples gives the detector repeated strikes
                    // to capture.
                    const float s = (t % 12000 < 200) ? 0.7f * std::sin (0.1f * (float) t) : 0.0f;
                    buffer.setSample (0, i, s);
                    buffer.setSample (1, i, 0.5f * s);
                }
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, b % 128), 0);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 8, (b * 7) % 128), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, b % 2 == 0 ? 60 : 61, (juce::uint8) 90), 0);

                // Only allocations between this scope's creation and count() are attributed to
                // processBlock.
                testsupport::AllocationScope scope;
                p.processBlock (buffer, midi);
                allocations += scope.count();
            }
            // Streams the bus pairing so a failure names which layout allocated.
            EXPECT_EQ (allocations, 0u) << ins << " in, " << outs << " out";
            // Detaches the head before it leaves scope at the end of this pairing.
            p.setPlayHead (nullptr);
        }
    }
}
