// Writes the seed corpora of the fuzz targets into <dir>/<target>/ from what the processor itself
// writes: saved states and user preset files of the factory presets with MIDI assignments, and
// engine and MIDI inputs that reach captures, learning and taps.
// Usage: fuzz_seeds <dir>

#include "EngineInput.h"
#include "FuzzSupport.h"
#include "MidiInput.h"

#include <iostream>

namespace
{
// Corpus files of the state and preset targets start with a mode byte, followed by the payload. A
// failed write aborts, so a partial corpus cannot pass unnoticed.
void writeSeed (const juce::File& dir, const juce::String& name, uint8_t mode, const void* data, size_t size)
{
    juce::MemoryBlock seed (&mode, 1);
    seed.append (data, size);
    dir.createDirectory();
    if (! dir.getChildFile (name).replaceWithData (seed.getData(), seed.getSize()))
        std::abort();
}

// Engine and MIDI inputs carry no mode byte and are written exactly as built.
void writeSeed (const juce::File& dir, const juce::String& name, const std::vector<uint8_t>& bytes)
{
    dir.createDirectory();
    if (! dir.getChildFile (name).replaceWithData (bytes.data(), bytes.size()))
        std::abort();
}

void stateAndPresetSeeds (const juce::File& out)
{
    // The fixture is built here on first use: it points HOME at a temporary folder before the
    // framework starts, so saveUser below writes there.
    auto& f = fuzzsupport::fixture();
    auto& p = *f.processor;
    const auto stateDir = out.getChildFile ("state");
    const auto presetDir = out.getChildFile ("preset");

    for (int i = 0; i < (int) PresetManager::factory().size(); ++i)
    {
        // Each preset starts from the fixture's default state, not from the previous iteration's.
        f.reset();
        p.presets.loadFactory (i);
        // A few assignments, so the MIDIMAP reader has something to chew on.
        p.midi.ccMap[(size_t) (7 + i)].store (i % 26);
        p.midi.noteMap[(size_t) (60 + i)].store (25);

        juce::MemoryBlock state;
        p.getStateInformation (state);
        // Zero-padded, so i = 3 gives "03" and the files sort in preset order.
        const auto tag = juce::String (i).paddedLeft ('0', 2);
        writeSeed (stateDir, "factory" + tag + ".bin", 0, state.getData(), state.getSize());
        // The XML text alone, for the mode that wraps text in a well-formed block.
        writeSeed (stateDir, "factory" + tag + ".xml", 1, (const char*) state.getData() + 8,
                   state.getSize() - 9);

        if (! p.presets.saveUser ("Seed " + tag))
            std::abort();
        const auto file = p.presets.fileFor ("Seed " + tag);
        juce::MemoryBlock contents;
        if (! file.loadFileAsData (contents))
            std::abort();
        // i % 3 cycles the mode byte through 0, 1 and 2, so each mode gets seeds.
        writeSeed (presetDir, "factory" + tag + ".zpreset", (uint8_t) (i % 3), contents.getData(), contents.getSize());
        // Removed once read, so the temporary preset folder keeps no seed presets.
        file.deleteFile();
    }
}

void engineSeeds (const juce::File& out)
{
    const auto dir = out.getChildFile ("engine");

    struct Case
    {
        const char* name;
        uint32_t rate; // as the target reads it
        void (*set) (tindermoor::Engine::Params&);
    };
    // commonRate (3) reads back as kCommonRates[3] = 22050. anyRate (23456) sets the top bit over
    // 23456 - 8000 = 15456, which sampleRateFrom maps back to 8000 + 15456 = 23456.
    const Case cases[] = {
        { "defaults", engineinput::commonRate (3), [] (tindermoor::Engine::Params& p) { p.tempoBpm = 180.0f; } },
        { "glitch_fx", engineinput::commonRate (0),
          [] (tindermoor::Engine::Params& p)
          {
              p.mix = 1.0f;
              p.tempoBpm = 240.0f;
              p.glitch = 1.0f;
              p.reverse = true;
              p.pitch = -12.0f;
              p.dimension = p.lofi = p.downsample = p.smear = p.reverb = p.satDrive = 0.8f;
              p.filter = -0.6f;
              p.reverbMod = p.inFx = p.tilt = true;
          } },
        { "host_grid", engineinput::anyRate (23456),
          [] (tindermoor::Engine::Params& p)
          {
              p.hostSync = p.hostPlaying = true;
              p.tempoBpm = 174.0f;
              p.division = 4;
              p.ppqPosition = 16.25;
              p.freeze = true;
          } },
        { "low_rate", engineinput::anyRate (12345),
          [] (tindermoor::Engine::Params& p)
          {
              p.autoThreshold = false;
              p.thresholdDb = -50.0f;
              p.sustain = 1.0f;
              p.filter = 0.7f;
              p.division = 0;
          } },
    };

    for (const auto& c : cases)
    {
        bytestream::Writer w;
        w.put (c.rate);
        w.put (engineinput::kSkipWarmup);

        tindermoor::Engine::Params params;
        c.set (params);
        for (int block = 0; block < engineinput::kMaxBlocks; ++block)
        {
            // Only block 0 carries a Params record; the target keeps it for the later blocks.
            w.put ((uint8_t) (block == 0 ? engineinput::kNewParams : 0));
            if (block == 0)
                engineinput::forEachField (params, [&] (auto& field) { w.write (field); });
            // A short decaying burst every fourth block, silence between.
            const bool burst = block % 4 == 0;
            const uint16_t n = burst ? 200 : engineinput::kMaxBlock;
            // Stored minus one because blockSizeFrom adds one back: 199 reads as 200.
            w.put ((uint16_t) (n - 1));
            // Level 15 gives ldexp (1, 15 - 15) = gain 1. The silent bit means no sample bytes
            // follow, hence the continue.
            w.put ((uint8_t) (burst ? 15 : 15 | engineinput::kSilent)); // gain 1
            if (! burst)
                continue;
            for (int i = 0; i < n; ++i)
            {
                // A sine of amplitude 26000 that fades linearly to zero over the 200 samples,
                // identical on both channels.
                const auto s = (int16_t) (26000.0 * std::sin (0.2 * i) * (1.0 - i / 200.0));
                w.put (s);
                w.put (s);
            }
        }
        writeSeed (dir, c.name, w.bytes);
    }
}

void midiSeeds (const juce::File& out)
{
    const auto dir = out.getChildFile ("midi");
    using midiinput::Event;
    using midiinput::writeBlock;

    {
        // Learn controller 20 for glitch, then move it; learn note 60 for the tap trigger, then tap.
        bytestream::Writer w;
        // Target 4 is written as the byte 5. The second message is controller 20 on channel 4
        // instead of channel 1.
        writeBlock (w, true, 4, 256, { { { 0xB0, 20, 90 }, 0 }, { { 0xB3, 20, 10 }, 100 } });
        writeBlock (w, false, 0, 256, { { { 0xB0, 20, 127 }, 3 }, { { 0xB0, 20, 0 }, 200 } });
        writeBlock (w, true, 25, 512, { { { 0x90, 60, 100 }, 0 } });
        writeBlock (w, false, 0, 512, { { { 0x90, 60, 100 }, 0 }, { { 0x80, 60, 0 }, 10 } });
        // Note 60 on channel 16 with velocity 1.
        writeBlock (w, false, 0, 512, { { { 0x9F, 60, 1 }, 0 } });
        writeSeed (dir, "learn_cc_and_tap", w.bytes);
    }
    {
        // Toggles and choices on notes and controllers, and messages that must be ignored.
        bytestream::Writer w;
        // Note off, a two-byte program change and a channel-2 note on in a single armed block.
        writeBlock (w, true, 22, 128, { { { 0x80, 5, 0 }, 0 }, { { 0xC0, 5 }, 1 }, { { 0x91, 5, 64 }, 2 } });
        writeBlock (w, true, 21, 128, { { { 0xBF, 127, 127 }, 0 } });
        writeBlock (w, false, 0, 1024, { { { 0x91, 5, 64 }, 0 }, { { 0xBF, 127, 63 }, 5 }, { { 0xE0, 0, 64 }, 6 },
                                         { { 0xF8 }, 7 }, { { 0x90, 5, 0 }, 8 } });
        // Target -1 is written as the byte 0, which targetFrom maps back to -1, the cancel.
        writeBlock (w, true, -1, 64, { { { 0xB0, 1, 1 }, 0 } });
        writeSeed (dir, "toggles_and_choices", w.bytes);
    }
}
} // namespace

int main (int argc, char** argv)
{
    // Anything but exactly one argument prints the usage and exits with 2.
    if (argc != 2)
    {
        std::cerr << "usage: fuzz_seeds <dir>\n";
        return 2;
    }
    // A relative directory is resolved against the working directory.
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    stateAndPresetSeeds (out);
    engineSeeds (out);
    midiSeeds (out);
    return 0;
}
