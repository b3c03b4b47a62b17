#include "TanhLanes.h"
#include "DspTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using testsupport::bitsOf;
using testsupport::floatOf;

namespace
{
// Every value against tanhf, bit for bit, through both builds in one go (odd length: the tail too).
void expectSameAsTanhf (const std::vector<float>& in)
{
    std::vector<float> out (in.size()), plain (in.size());
    tindermoor::tanhOf (in.data(), out.data(), (int) in.size());
    tindermoor::tanhOfPlain (in.data(), plain.data(), (int) in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        const uint32_t expected = bitsOf (std::tanh (in[i]));
        ASSERT_EQ (bitsOf (out[i]), expected) << "input bits 0x" << std::hex << bitsOf (in[i]);
        ASSERT_EQ (bitsOf (plain[i]), expected) << "plain build, input bits 0x" << std::hex << bitsOf (in[i]);
    }
}
} // namespace

TEST (TanhLanes, DenseSampleOfAllInputsMatchesTanhf)
{
    std::vector<float> in;
    for (uint64_t b = 0; b < (1ull << 32); b += 4099)
        in.push_back (floatOf ((uint32_t) b));
    in.push_back (floatOf (0xffffffffu));
    expectSameAsTanhf (in);
}

TEST (TanhLanes, BranchEdgesAndSpecialValuesMatchTanhf)
{
    // Bit patterns around every threshold of the algorithm, both signs: 2^-55, expm1's 2^-25
    // (|x| = 2^-26), 0.5 ln 2 and 1.5 ln 2 for 2|x|, 1, 27 ln 2 / 2 and 22.
    const uint32_t edges[] = { 0x24000000u, 0x32800000u, 0x3e317218u, 0x3f051592u, 0x3f800000u, 0x4115b844u, 0x41b00000u };
    std::vector<float> in;
    for (uint32_t e : edges)
        for (int d = -3; d <= 3; ++d)
            for (uint32_t sign : { 0u, 0x80000000u })
                in.push_back (floatOf ((e + (uint32_t) d) | sign));
    const float inf = std::numeric_limits<float>::infinity();
    for (float x : { 0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min(),
                     std::numeric_limits<float>::max(), 0.5f, -0.999f, 2.0f, -7.25f, 21.99f })
        in.push_back (x);
    in.push_back (floatOf (0x7fc00000u)); // quiet NaN
    in.push_back (floatOf (0xff812345u)); // signalling NaN with a payload, negative
    expectSameAsTanhf (in);
}
