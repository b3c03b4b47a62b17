// A saved state from a host: arbitrary bytes, or XML text wrapped in a well-formed binary block so
// that mutations of a real state reach the parser and the restore. First byte: 0 bytes as given,
// 1 XML text. Then the state is saved and restored again (our own output must give back the same
// parameter values, assignments and loaded preset; TINDERMOOR_FUZZ_ROUNDTRIP=0 skips that check)
// and a few blocks are played.

#include "FuzzSupport.h"

namespace
{
// What a restore sets: every parameter's value, every MIDI assignment and the loaded preset.
juce::String restoredSettings (TindermoorProcessor& p)
{
    juce::String s;
    for (auto* param : p.getParameters())
        s << juce::String (param->getValue(), 9) << ' ';
    for (const auto* map : { &p.midi.ccMap, &p.midi.noteMap })
        for (const auto& entry : *map)
            s << entry.load() << ' ';
    return s << (p.presets.loadedIsUser ? "user " : "factory ") << p.presets.loaded.name;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& f = fuzzsupport::fixture();
    auto& p = *f.processor;
    f.reset();

    const bool asText = (data[0] & 1) != 0;
    ++data;
    --size;

    if (asText)
    {
        const auto block = fuzzsupport::binaryXml (data, size);
        p.setStateInformation (block.getData(), (int) block.getSize());
    }
    else
    {
        p.setStateInformation (data, (int) size);
    }

    const auto restored = restoredSettings (p);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    static const bool checkRoundTrip = juce::SystemStats::getEnvironmentVariable ("TINDERMOOR_FUZZ_ROUNDTRIP", "1") != "0";
    if (checkRoundTrip && restoredSettings (p) != restored)
    {
        std::fprintf (stderr, "a saved state does not restore to what it saved:\n%s\n%s\n",
                      restored.toRawUTF8(), restoredSettings (p).toRawUTF8());
        std::abort();
    }

    f.play (3, "restoring a state");
    return 0;
}
