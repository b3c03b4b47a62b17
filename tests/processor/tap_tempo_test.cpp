/*
 * Tests tap tempo through the processor's `tapTempo`: each tap after the first adds the time since
 * the previous tap as an interval, the last four intervals are averaged, and the Tempo parameter
 * becomes 60000 divided by that mean, on a 0.1 BPM step. An interval outside 250 to 1500 ms clears
 * the series and leaves the tempo as it was. `HostView` counts the begin, change and end notices a
 * host would get for Tempo, so gestures can be checked. Further cases cover the real-clock
 * overload, host sync overriding the tapped value, and a reference tap that survives
 * `prepareToPlay`.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Returns Tempo in BPM, the unit every expected value below uses.
float tempo (TindermoorProcessor& p)
{
    return testsupport::raw (p, "tempo");
}

// Counts what the host would see of the Tempo parameter.
struct HostView : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index == tempoIndex)
            ++changes;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index == tempoIndex)
            ++begins;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index == tempoIndex)
            ++ends;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Tempo's position in `getParameters()`. The gesture test asserts this before it relies on it,
    // so a reordered parameter list fails there instead of counting the wrong parameter.
    int tempoIndex = 1;
    int begins = 0, changes = 0, ends = 0;
};

// Taps at t0 and then after each interval, on the processor's clock seam.
void tapSeries (TindermoorProcessor& p, const std::vector<double>& intervals, double t0 = 100000.0)
{
    // The first tap only sets the reference time. Each later tap is `dt` after the previous one,
    // so `intervals` holds exactly the gaps the processor will see.
    double t = t0;
    p.tapTempo (t);
    for (double dt : intervals)
    {
        t += dt;
        p.tapTempo (t);
    }
}
} // namespace

TEST (TapTempo, IntervalCases)
{
    struct Case
    {
        const char* what;
        std::vector<double> intervals;
        float bpm;
    };
    // Worked numbers: a lone tap keeps the default 100. 700 ms gives 60000/700 = 85.71, stored as
    // 85.7. 1000, 500, 500 and 500 ms have a mean of 625, which gives 96; a fifth 500 ms pushes
    // out the 1000, leaving 120. In the double trigger, 500 ms gives 120, 100 ms clears the series
    // but still becomes the new reference, and 600 ms then gives 100. In the pause case, 2000 ms
    // is thrown away and the next 1000 ms gives 60.
    const Case cases[] = {
        { "a single tap only sets the reference", {}, 100.0f },
        { "taps 500 ms apart", { 500.0 }, 120.0f },
        { "and again", { 500.0, 500.0, 500.0 }, 120.0f },
        { "the mean of 400 and 600 ms", { 400.0, 600.0 }, 120.0f },
        { "700 ms snaps to the 0.1 BPM step", { 700.0 }, 85.7f },
        { "250 ms is accepted", { 250.0 }, 240.0f },
        { "1500 ms is accepted", { 1500.0 }, 40.0f },
        { "249 ms begins a new series", { 249.0 }, 100.0f },
        { "1501 ms begins a new series", { 1501.0 }, 100.0f },
        { "only the last four intervals count", { 1000.0, 500.0, 500.0, 500.0, 500.0 }, 120.0f },
        { "four intervals are all kept", { 1000.0, 500.0, 500.0, 500.0 }, 96.0f },
        { "a double trigger throws the series away", { 500.0, 100.0, 600.0 }, 100.0f },
        { "a pause throws the series away", { 400.0, 2000.0, 1000.0 }, 60.0f },
        { "a rejected tap leaves the tempo", { 750.0, 100.0 }, 80.0f },
    };

    // A fresh processor for each case, so no interval or reference time carries over from one case
    // to the next.
    for (const auto& c : cases)
    {
        TindermoorProcessor p;
        tapSeries (p, c.intervals);
        EXPECT_NEAR (tempo (p), c.bpm, 1.0e-4) << c.what;
    }
}

TEST (TapTempo, EveryAcceptedTapIsOneGestureEvenWhenTheTempoStays)
{
    TindermoorProcessor p;
    // Guards `HostView::tempoIndex`.
    ASSERT_EQ (p.getParameters()[1], p.apvts.getParameter ("tempo"));
    HostView host;
    p.addListener (&host);

    // Four taps make three accepted intervals. Each one is a full begin, change and end, even
    // though all three set the same 120.
    tapSeries (p, { 500.0, 500.0, 500.0 }); // 120 BPM three times
    EXPECT_EQ (host.begins, 3);
    EXPECT_EQ (host.changes, 3);
    EXPECT_EQ (host.ends, 3);

    // Rejected taps touch nothing.
    p.tapTempo (200000.0);
    p.tapTempo (200100.0);
    EXPECT_EQ (host.begins, 3);
    EXPECT_EQ (host.changes, 3);
    EXPECT_NEAR (tempo (p), 120.0f, 1.0e-4);
    EXPECT_TRUE (p.tapIntervals.isEmpty());
    p.removeListener (&host);
}

TEST (TapTempo, HoldsAtMostFourIntervalsOldestFirst)
{
    TindermoorProcessor p;
    // Only 500 to 800 ms are kept, with the oldest at index 0.
    tapSeries (p, { 300.0, 400.0, 500.0, 600.0, 700.0, 800.0 });
    ASSERT_EQ (p.tapIntervals.size(), 4);
    EXPECT_EQ (p.tapIntervals[0], 500.0);
    EXPECT_EQ (p.tapIntervals[3], 800.0);
    EXPECT_NEAR (tempo (p), 92.3f, 1.0e-4); // 60000 / 650
}

TEST (TapTempo, TheRealClockFormTapsToo)
{
    TindermoorProcessor p;
    // Places the previous tap 750 ms before now, so the no-argument overload measures about 750 ms
    // on the real clock. The 200 ms tolerance allows for scheduling delay.
    p.lastTapMs = juce::Time::getMillisecondCounterHiRes() - 750.0;
    p.tapTempo();
    ASSERT_EQ (p.tapIntervals.size(), 1);
    EXPECT_NEAR (p.tapIntervals[0], 750.0, 200.0);
    EXPECT_NE (tempo (p), 100.0f);
}

TEST (TapTempo, TappingUnderTheHostTempoChangesTheKnobButNotTheTempoInUse)
{
    struct Head : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (128.0);
            info.setPpqPosition (2.0);
            info.setIsPlaying (true);
            return info;
        }
    } head;

    TindermoorProcessor p;
    p.prepareToPlay (48000.0, 256);
    auto* sync = p.apvts.getParameter ("sync");
    // Host Sync on, so `processBlock` should take the tempo from the play head instead of the
    // knob.
    sync->setValueNotifyingHost (1.0f);
    p.setPlayHead (&head);

    tapSeries (p, { 500.0 });
    EXPECT_NEAR (tempo (p), 120.0f, 1.0e-4);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // The host's 128 reaches both the processor and the engine, while the Tempo parameter still
    // shows the tapped 120.
    EXPECT_FLOAT_EQ (p.effectiveBpm.load(), 128.0f);
    EXPECT_FLOAT_EQ (p.engine.params.tempoBpm, 128.0f);
    EXPECT_EQ (sync->getValue(), 1.0f); // tapping never touches Host Sync

    // Without the host the tapped tempo is in force.
    p.setPlayHead (nullptr);
    // The play head is removed and sync is switched off, and the 120 from the knob takes over.
    sync->setValueNotifyingHost (0.0f);
    p.processBlock (buffer, midi);
    EXPECT_NEAR (p.effectiveBpm.load(), 120.0f, 1.0e-4);
}

TEST (TapTempo, SurvivesPrepare)
{
    TindermoorProcessor p;
    // The reference tap is made before `prepareToPlay`. The 500 ms interval measured after it can
    // only give 120 if prepare kept that reference.
    p.tapTempo (5000.0);
    p.prepareToPlay (48000.0, 128);
    p.tapTempo (5500.0);
    EXPECT_NEAR (tempo (p), 120.0f, 1.0e-4);
}
