// Arbitrary MIDI through processBlock, with MIDI learn armed (for any target) between blocks
// or not. After every block the maps hold only valid targets, a completed learn leaves its target
// exactly one assignment, and the output is finite.

#include "FuzzSupport.h"

#include "MidiInput.h"

namespace
{
// Aborts when either map holds anything other than -1 or a valid target index, or when a learn
// finished during the block but its target, read from lastLearned, appears across both maps other
// than exactly once.
void checkMaps (const MidiControl& midi, int learnedBefore)
{
    const int numTargets = (int) midi.targets.size();
    int assigned = 0;
    const int learned = midi.lastLearned.load();

    for (const auto* map : { &midi.ccMap, &midi.noteMap })
        for (const auto& entry : *map)
        {
            const int t = entry.load();
            if (t < -1 || t >= numTargets)
            {
                std::fprintf (stderr, "map entry %d names no target\n", t);
                std::abort();
            }
            assigned += (t == learned) ? 1 : 0;
        }

    // learnCount moves only when a learn completes, so comparing it with the count taken before
    // processBlock tells whether this block learned.
    if (midi.learnCount.load() != learnedBefore && assigned != 1)
    {
        std::fprintf (stderr, "target %d has %d assignments after its learn\n", learned, assigned);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& f = fuzzsupport::fixture();
    auto& p = *f.processor;
    f.reset();

    bytestream::Reader in { data, size };
    const int numTargets = (int) p.midi.targets.size();
    juce::AudioBuffer<float> buffer (2, midiinput::kMaxBlock);
    juce::MidiBuffer midi;

    // At most 64 blocks per input, stopping early once the byte stream is used up.
    for (int blocks = 0; blocks < 64 && in.size > 0; ++blocks)
    {
        // A learn is armed only when the flag bit is set, so blocks without an armed learn are
        // exercised too.
        if (in.take<uint8_t>() & midiinput::kArm)
            p.midi.learnTarget.store (midiinput::targetFrom (in.take<uint8_t>(), numTargets));

        const int n = midiinput::blockSizeFrom (in.take<uint16_t>());
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, (i % 97) < 8 ? 0.7f : 0.0f);

        midi.clear();
        const int events = midiinput::eventsFrom (in.take<uint8_t>());
        for (int e = 0; e < events && in.size > 0; ++e)
        {
            uint8_t bytes[4];
            const int length = midiinput::lengthFrom (in.take<uint8_t>());
            for (int b = 0; b < length; ++b)
                bytes[b] = in.take<uint8_t>();
            // The timestamp is taken modulo the block length so each event lands inside this
            // block.
            midi.addEvent (bytes, length, in.take<uint16_t>() % n);
        }

        const int learnedBefore = p.midi.learnCount.load();
        p.processBlock (buffer, midi);

        // processBlock is expected to consume its MIDI and leave the buffer empty.
        if (! midi.isEmpty())
        {
            std::fprintf (stderr, "MIDI left the plug-in\n");
            std::abort();
        }
        checkMaps (p.midi, learnedBefore);
        fuzzsupport::requireFinite (buffer, "a MIDI block");
    }
    return 0;
}
