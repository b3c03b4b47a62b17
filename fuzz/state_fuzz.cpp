// A saved state from a host: arbitrary bytes, or XML text wrapped in a well-formed binary block so
// that mutations of a real state reach the parser and the restore. First byte: 0 bytes as given,
// 1 XML text. Then the state is saved, restored again (our own output must come back the same)
// and a few blocks are played.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::fixture();
    return 0;
}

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

    juce::MemoryBlock saved, again;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    p.getStateInformation (again);
    if (saved != again)
    {
        std::fprintf (stderr, "a saved state does not restore to itself:\n%s\n%s\n",
                      saved.toString().toRawUTF8() + 8, again.toString().toRawUTF8() + 8);
        std::abort();
    }

    f.play (3, "restoring a state");
    return 0;
}
