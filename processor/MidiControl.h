#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// MIDI learn and dispatch: controller and note numbers bound to learnable targets. The maps
// and learn fields are single atomics shared with the editor; lastCcValue is the audio
// thread's own.
class MidiControl
{
public:
    enum Kind
    {
        Continuous,
        Toggle,
        Choice,
        Trigger
    };

    struct Target
    {
        juce::String paramId;
        juce::String label;
        juce::RangedAudioParameter* param = nullptr; // null for the tap trigger
        Kind kind = Continuous;
    };

    MidiControl();

    void addTarget (juce::AudioProcessorValueTreeState& tree, const char* paramId, const char* label, Kind kind);

    // Audio thread. Returns true when at least one tap fired.
    bool process (const juce::MidiBuffer& midi);

    void forget (int target);
    juce::String assignmentText (int target) const;

    void writeTo (juce::ValueTree& tree) const;
    void readFrom (const juce::ValueTree& tree);

    std::atomic<int32_t> learnCount { 0 };
    std::atomic<int32_t> lastLearned { -1 };
    std::vector<Target> targets;
    std::array<std::atomic<int32_t>, 128> ccMap;
    std::array<std::atomic<int32_t>, 128> noteMap;
    std::array<int32_t, 128> lastCcValue {};
    std::atomic<int32_t> learnTarget { -1 };

private:
    void write (const Target& target, float normalised);
};
