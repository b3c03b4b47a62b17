// A user preset file with arbitrary contents in the (temporary) user preset folder, loaded the
// three ways a file is read: loading it by name, a saved state that names it as the loaded user
// preset, and stepping onto it. A load that fails changes nothing; whatever loads plays finite.

#include "FuzzSupport.h"

namespace
{
const juce::String presetName ("Fuzzed");

juce::MemoryBlock stateOf (TindermoorProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& f = fuzzsupport::fixture();
    auto& p = *f.processor;
    f.reset();

    const int way = data[0] % 3;
    const auto file = p.presets.fileFor (presetName);
    file.getParentDirectory().createDirectory();
    if (! file.replaceWithData (data + 1, size - 1))
        std::abort();

    if (way == 0)
    {
        const auto before = stateOf (p);
        if (! p.presets.loadUser (presetName) && stateOf (p) != before)
        {
            std::fprintf (stderr, "a preset file that failed to load changed the state\n");
            std::abort();
        }
    }
    else if (way == 1)
    {
        auto state = p.apvts.copyState();
        state.setProperty ("presetName", presetName, nullptr);
        state.setProperty ("presetIsUser", true, nullptr);
        juce::MemoryBlock block;
        if (auto xml = state.createXml())
            p.copyXmlToBinary (*xml, block);
        p.setStateInformation (block.getData(), (int) block.getSize());
    }
    else
    {
        p.presets.step (-1); // from the first factory preset back onto the only user preset
    }

    f.play (3, "loading a preset file");
    return 0;
}
