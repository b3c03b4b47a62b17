#pragma once

#include "MidiControl.h"
#include "PresetManager.h"
#include "dsp/Engine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

class TindermoorProcessor : public juce::AudioProcessor
{
public:
    TindermoorProcessor();
    ~TindermoorProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Tap tempo: the first form reads the high-resolution millisecond clock and calls the
    // second, which tests drive with their own times.
    void tapTempo();
    void tapTempo (double nowMs);

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // Tells the host that the saved state changed though no parameter moved (the loaded
    // preset's name or kind, the MIDI assignments), so it marks its project modified.
    // Message thread only.
    void announceStateChange();

    MidiControl midi;
    juce::AudioProcessorValueTreeState apvts;
    PresetManager presets;

    std::atomic<float> inputLevel { 0.0f };
    std::atomic<float> detectorThreshold { 0.03f };
    std::atomic<bool> capturePending { false };
    std::atomic<float> effectiveBpm { 100.0f };
    std::atomic<int> syncState { 0 };

    tindermoor::Engine engine;
    tindermoor::Engine::Params params;
    juce::AudioBuffer<float> scratch;
    float inputPeak[2] { 0.0f, 0.0f };
    int monoSide = -1;

    // A parameter's raw value as the audio thread reads it. JUCE's range clamps let a NaN
    // from a host through, so NaN reads as the parameter's default.
    struct RawValue
    {
        std::atomic<float>* value = nullptr;
        float fallback = 0.0f;

        float load() const noexcept
        {
            const float v = value->load();
            return std::isnan (v) ? fallback : v;
        }
    };

    RawValue mixValue;
    RawValue tempoValue;
    RawValue divisionValue;
    RawValue syncValue;
    RawValue pitchValue;
    RawValue sustainValue;
    RawValue freezeValue;
    RawValue reverseValue;
    RawValue glitchValue;
    RawValue dimensionValue;
    RawValue lofiValue;
    RawValue downsampleValue;
    RawValue smearValue;
    RawValue filterValue;
    RawValue reverbValue;
    RawValue spreadValue;
    RawValue lofiModValue;
    RawValue decayValue;
    RawValue inFxValue;
    RawValue tiltValue;
    RawValue satDriveValue;
    RawValue inModeValue;
    RawValue outModeValue;
    RawValue reverbLowCutValue;
    RawValue reverbModValue;

    double lastTapMs = 0.0;
    juce::Array<double> tapIntervals;
    juce::SpinLock tapLock;

private:
    RawValue rawValue (const char* paramId);

    // A learn completes on the audio thread, which may not call the host: the message thread
    // looks for new learns a few times a second and announces them.
    struct LearnWatch : juce::Timer
    {
        explicit LearnWatch (TindermoorProcessor&);
        ~LearnWatch() override;
        void timerCallback() override;

        TindermoorProcessor& owner;
        int32_t seenLearnCount = 0;
    };

    LearnWatch learnWatch { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TindermoorProcessor)
};
