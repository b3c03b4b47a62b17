#include "PluginProcessor.h"

void TindermoorProcessor::tapTempo()
{
    tapTempo (juce::Time::getMillisecondCounterHiRes());
}

void TindermoorProcessor::tapTempo (double nowMs)
{
    // Held across the parameter change too, so taps from the audio and message threads
    // never interleave their gestures.
    const juce::SpinLock::ScopedLockType lock (tapLock);

    const double dt = nowMs - lastTapMs;
    lastTapMs = nowMs;

    // Too soon (a double trigger) or after a pause: this tap starts a new series.
    if (dt < 250.0 || dt > 1500.0)
    {
        tapIntervals.clearQuick();
        return;
    }

    tapIntervals.add (dt);
    while (tapIntervals.size() > 4)
        tapIntervals.remove (0);

    double sum = 0.0;
    for (auto interval : tapIntervals)
        sum += interval;

    const double bpm = juce::jlimit (40.0, 240.0, 60000.0 / (sum / tapIntervals.size()));

    if (auto* tempo = apvts.getParameter ("tempo"))
    {
        tempo->beginChangeGesture();
        tempo->setValueNotifyingHost (tempo->convertTo0to1 ((float) bpm));
        tempo->endChangeGesture();
    }
}
