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
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("tindermoor_home_" + juce::String (::getpid()) + "_", "", false);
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
