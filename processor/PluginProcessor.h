#pragma once

#include "MidiControl.h"
#include "PresetManager.h"
#include "dsp/Engine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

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

    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* tempoValue = nullptr;
    std::atomic<float>* divisionValue = nullptr;
    std::atomic<float>* syncValue = nullptr;
    std::atomic<float>* pitchValue = nullptr;
    std::atomic<float>* sustainValue = nullptr;
    std::atomic<float>* freezeValue = nullptr;
    std::atomic<float>* reverseValue = nullptr;
    std::atomic<float>* glitchValue = nullptr;
    std::atomic<float>* dimensionValue = nullptr;
    std::atomic<float>* lofiValue = nullptr;
    std::atomic<float>* downsampleValue = nullptr;
    std::atomic<float>* smearValue = nullptr;
    std::atomic<float>* filterValue = nullptr;
    std::atomic<float>* reverbValue = nullptr;
    std::atomic<float>* spreadValue = nullptr;
    std::atomic<float>* lofiModValue = nullptr;
    std::atomic<float>* decayValue = nullptr;
    std::atomic<float>* inFxValue = nullptr;
    std::atomic<float>* tiltValue = nullptr;
    std::atomic<float>* satDriveValue = nullptr;
    std::atomic<float>* inModeValue = nullptr;
    std::atomic<float>* outModeValue = nullptr;
    std::atomic<float>* reverbLowCutValue = nullptr;
    std::atomic<float>* reverbModValue = nullptr;

    double lastTapMs = 0.0;
    juce::Array<double> tapIntervals;
    juce::SpinLock tapLock;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TindermoorProcessor)
};
