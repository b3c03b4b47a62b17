/*
 * Out-of-line prepare and clear for the filter and delay records; DelayLine::prepare is where ring
 * memory is allocated.
 */
#include "Blocks.h"

#include <algorithm>

namespace tindermoor
{

void Svf::prepare (double newSampleRate) noexcept
{
    // Coefficients stay until the next setCutoff.
    sampleRate = (float) newSampleRate;
    ic1eq = 0.0f;
    ic2eq = 0.0f;
}

void DelayLine::prepare (int minLength)
{
    // The length is rounded up to a power of two so mask works: 6 becomes 8.
    int32_t n = 1;
    while (n < minLength)
        n *= 2;
    buf.assign ((size_t) n, 0.0f);
    mask = n - 1;
    write = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (buf.begin(), buf.end(), 0.0f);
}

void Allpass::prepare (int delaySamples)
{
    delay = std::max (delaySamples, 1);
    line.prepare (delay + 5);
}

void DcBlocker::prepare (double sampleRate) noexcept
{
    x1 = 0.0f;
    y1 = 0.0f;
    // r is 1 − 2π·8/rate, about 0.998953 at 48000.
    r = -50.265484f / (float) sampleRate + 1.0f;
}

} // namespace tindermoor
