#pragma once

// What the processor fuzz targets share: the framework started once, a HOME of their own, one
// prepared processor reset to its default state before every input, and the finite-output check.

#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzsupport
{
// Points HOME at a fresh folder before the framework reads it, so the user preset folder is a
// temporary one and the real home folder is never touched. The folder goes when the process ends.
inline juce::File makeTempHome()
{
    static std::string path = "/tmp/tindermoor_fuzz_XXXXXX";
    if (mkdtemp (path.data()) == nullptr)
        std::abort();
    ::setenv ("HOME", path.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    std::atexit ([] { std::error_code ignored; std::filesystem::remove_all (path, ignored); });
    return juce::File (path);
}

inline void requireFinite (const juce::AudioBuffer<float>& buffer, const char* where)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
            {
                std::fprintf (stderr, "non-finite output after %s: channel %d sample %d\n", where, c, i);
                std::abort();
            }
}

// Wraps XML text the way copyXmlToBinary does: magic number, text length, text, zero byte.
inline juce::MemoryBlock binaryXml (const void* text, size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) size);
    out.write (text, size);
    out.writeByte (0);
    return block;
}

struct Fixture
{
    Fixture()
        : home (makeTempHome()),
          framework (std::make_unique<juce::ScopedJuceInitialiser_GUI>()),
          processor (std::make_unique<TindermoorProcessor>())
    {
        // A low rate keeps the engine's reset between inputs cheap.
        processor->prepareToPlay (kRate, kBlock);
        processor->getStateInformation (defaultState);
    }

    // Back to the state of a new processor, with a fixed random seed, so every input runs alike.
    void reset()
    {
        processor->setStateInformation (defaultState.getData(), (int) defaultState.getSize());
        processor->midi.learnTarget.store (-1);
        processor->engine.reset();
        processor->engine.rng = 0x9E3779B9u;
    }

    // A few blocks of a plucked test signal, checked for finite output.
    void play (int blocks, const char* where)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer none;
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample (c, i, (b % 4 == 0 && i < 32) ? 0.8f * std::sin (0.3f * (float) i) : 0.001f);
            processor->processBlock (buffer, none);
            requireFinite (buffer, where);
        }
    }

    static constexpr double kRate = 8000.0;
    static constexpr int kBlock = 256;
    juce::File home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework;
    std::unique_ptr<TindermoorProcessor> processor;
    juce::MemoryBlock defaultState;
};

// Built on first use and never destroyed: libFuzzer may end the process from any point.
inline Fixture& fixture()
{
    static Fixture* f = new Fixture();
    return *f;
}
} // namespace fuzzsupport
