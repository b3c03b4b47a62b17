#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <vector>

namespace testsupport
{
// Points HOME (and with it the documents folder) at a fresh temporary folder for the life
// of the object, so no test reads or writes the real home folder. The name holds the process
// id: test programs run in parallel and must not pick the same folder.
class TempHome
{
public:
    TempHome()
    {
        if (const char* old = std::getenv ("HOME"))
        {
            hadHome = true;
            oldHome = old;
        }
        // The process id keeps test processes that run side by side out of each other's
        // folders; the name alone would be the same in every process.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("tindermoor_home_" + juce::String ((int) ::getpid()) + "_", "", false);
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~TempHome()
    {
        if (hadHome)
            ::setenv ("HOME", oldHome.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");
        home.deleteRecursively();
    }

    juce::File home;

private:
    bool hadHome = false;
    juce::String oldHome;
};

// A processor with a chosen bus layout, prepared the way a wrapper prepares it.
struct Rig
{
    explicit Rig (int ins = 1, int outs = 2, int block = 512, double rate = 48000.0)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (ins == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        layout.outputBuses.add (outs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        EXPECT_TRUE (p.setBusesLayout (layout));
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);
    }

    void run (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }

    // The last n samples the engine wrote into its input history: what the routing fed it.
    std::vector<float> history (int channel, int n) const
    {
        const auto& ring = channel == 0 ? p.engine.historyL : p.engine.historyR;
        std::vector<float> out ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const int64_t pos = p.engine.writeCount - n + i;
            out[(size_t) i] = ring[(size_t) (pos % p.engine.historyLen)];
        }
        return out;
    }

    TindermoorProcessor p;
};

struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        ++calls;
        return position;
    }

    juce::Optional<PositionInfo> position;
    mutable int calls = 0;
};

// Records every change gesture and value change of the processor's parameters.
class GestureLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureLog (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }

    ~GestureLog() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    void clear()
    {
        begins = ends = changes = 0;
        touched.clear();
    }

    int begins = 0, ends = 0, changes = 0;
    std::vector<int> touched; // parameter index per value change

private:
    void parameterValueChanged (int index, float) override
    {
        ++changes;
        touched.push_back (index);
    }

    void parameterGestureChanged (int, bool starting) override
    {
        ++(starting ? begins : ends);
    }

    juce::AudioProcessor& processor;
};

inline juce::RangedAudioParameter& param (TindermoorProcessor& p, const char* id)
{
    auto* r = p.apvts.getParameter (id);
    if (r == nullptr)
        ADD_FAILURE() << "no parameter " << id;
    return *r;
}

// The parameter's value in its own units.
// The processor's saved state, as a host would store it.
inline juce::MemoryBlock save (TindermoorProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline float valueOf (TindermoorProcessor& p, const char* id)
{
    auto& r = param (p, id);
    return r.convertFrom0to1 (r.getValue());
}

inline void setValue (TindermoorProcessor& p, const char* id, float value)
{
    auto& r = param (p, id);
    r.setValueNotifyingHost (r.convertTo0to1 (value));
}

// The value the engine side reads, in the parameter's own units.
inline float raw (TindermoorProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// Index of the MIDI target that drives the parameter, or -1 where none does.
inline int targetIndex (const TindermoorProcessor& p, const char* paramId)
{
    for (size_t i = 0; i < p.midi.targets.size(); ++i)
        if (p.midi.targets[i].paramId == paramId)
            return (int) i;
    return -1;
}
} // namespace testsupport
