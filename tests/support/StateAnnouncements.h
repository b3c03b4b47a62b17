#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
// What a host hears through its listener: only announcements of state that moved no parameter.
struct StateAnnouncements : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }

    int count = 0;
};
} // namespace testsupport
