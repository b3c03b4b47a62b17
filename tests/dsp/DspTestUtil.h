#pragma once

#include "Engine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace testsupport
{
// A float's bit pattern and back, for bit-for-bit comparisons.
inline uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, 4);
    return b;
}

inline float floatOf (uint32_t b)
{
    float x;
    std::memcpy (&x, &b, 4);
    return x;
}

// Engines hold a 12 s history; keep them off the stack.
inline std::unique_ptr<tindermoor::Engine> makeEngine (double sr, const tindermoor::Engine::Params& p = {})
{
    auto e = std::make_unique<tindermoor::Engine>();
    e->params = p;
    e->prepare (sr, 512);
    return e;
}

// 32-bit xorshift (13, 17, 5), bipolar in [-1, 1): kept here so the test signals do not
// depend on the code under test.
inline float noise (uint32_t& s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return (float) (s >> 8) * 5.9604645e-8f * 2.0f - 1.0f;
}

inline std::vector<float> noiseTrack (int length, uint32_t seed, float level)
{
    std::vector<float> x ((size_t) length);
    for (auto& v : x)
        v = level * noise (seed);
    return x;
}

// Processes both channels in place, `block` samples at a time.
inline void run (tindermoor::Engine& e, std::vector<float>& l, std::vector<float>& r, int block = 512)
{
    for (size_t i = 0; i < l.size(); i += (size_t) block)
        e.process (l.data() + i, r.data() + i, (int) std::min<size_t> ((size_t) block, l.size() - i));
}
} // namespace testsupport
