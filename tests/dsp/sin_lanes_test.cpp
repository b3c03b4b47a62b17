#include "SinLanes.h"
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
// Every value against sinf, bit for bit, in one go (odd length: the tail too), in place.
void expectSameAsSinf (std::vector<float> in)
{
    std::vector<float> out = in;
    tindermoor::sinOf (out.data(), out.data(), (int) out.size());
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (bitsOf (out[i]), bitsOf (std::sin (in[i]))) << "input bits 0x" << std::hex << bitsOf (in[i]);
}
} // namespace

TEST (SinLanes, DenseSampleOfAllInputsMatchesSinf)
{
    std::vector<float> in;
    for (uint64_t b = 0; b < (1ull << 32); b += 4099)
        in.push_back (floatOf ((uint32_t) b));
    in.push_back (floatOf (0xffffffffu));
    expectSameAsSinf (in);
}

TEST (SinLanes, QuadrantEdgesRangeEdgesAndSpecialValuesMatchSinf)
{
    std::vector<float> in;
    // Around 2^-12, pi/4 and 120 (where the lanes hand over to sinf), both signs.
    for (uint32_t e : { 0x39800000u, 0x3f490fdbu, 0x42f00000u })
        for (int d = -3; d <= 3; ++d)
            for (uint32_t sign : { 0u, 0x80000000u })
                in.push_back (floatOf ((e + (uint32_t) d) | sign));
    // Around the quadrant boundaries k pi / 4 up to the lo-fi's and dimension's 2 pi + 2.1.
    for (int k = 1; k <= 11; ++k)
    {
        const float q = (float) k * 0.78539816f;
        for (int d = -2; d <= 2; ++d)
            in.push_back (floatOf (bitsOf (q) + (uint32_t) d));
    }
    const float inf = std::numeric_limits<float>::infinity();
    for (float x : { 0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::denorm_min(), 1e30f, -3.0e5f })
        in.push_back (x);
    in.push_back (floatOf (0x7fc00000u));
    expectSameAsSinf (in);
}
