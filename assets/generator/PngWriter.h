#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
// Writes an 8-bit, non-interlaced PNG that holds only IHDR, IDAT and IEND: RGB when
// withAlpha is false (the alpha channel is dropped), else straight (unpremultiplied) RGBA.
// The framework's own writer adds an sBIT chunk, which the embedded files must not carry.
juce::MemoryBlock encodePng (const juce::Image& image, bool withAlpha);

bool writePng (const juce::Image& image, bool withAlpha, const juce::File& file);
}
