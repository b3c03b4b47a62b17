#pragma once

// The byte layout the MIDI fuzz target reads, shared with the seed writer. Per block: a byte
// whose low bit arms a learn (a target byte follows: value % (targets + 1) - 1, so -1 cancels),
// the block size, the number of events, and each event as a length byte, its bytes and its
// sample position.

#include "ByteStream.h"

namespace midiinput
{
constexpr int kMaxBlock = 1024;
constexpr int kMaxEvents = 24;
constexpr uint8_t kArm = 1;

inline int blockSizeFrom (uint16_t v) { return 1 + (int) (v % kMaxBlock); }
inline int eventsFrom (uint8_t v) { return (int) (v % (kMaxEvents + 1)); }
inline int lengthFrom (uint8_t v) { return 1 + (int) (v % 4); }
inline int targetFrom (uint8_t v, int numTargets) { return (int) (v % (numTargets + 1)) - 1; }

struct Event
{
    std::vector<uint8_t> bytes;
    uint16_t position = 0;
};

// One block as the seed writer spells it out.
inline void writeBlock (bytestream::Writer& w, bool arm, int target, uint16_t size, const std::vector<Event>& events)
{
    w.put ((uint8_t) (arm ? kArm : 0));
    if (arm)
        w.put ((uint8_t) (target + 1));
    w.put ((uint16_t) (size - 1));
    w.put ((uint8_t) events.size());
    for (const auto& e : events)
    {
        w.put ((uint8_t) (e.bytes.size() - 1));
        for (auto b : e.bytes)
            w.put (b);
        w.put (e.position);
    }
}
} // namespace midiinput
