#pragma once

#include <juce_graphics/juce_graphics.h>

// Font description in the shape of the newer framework's juce::FontOptions, which this
// framework version lacks: a typeface (or the default sans-serif), a height in pixels, style
// flags and a kerning factor, turned into a juce::Font with exactly those settings.
struct FontSpec
{
    FontSpec() = default;
    FontSpec (float heightToUse, int styleFlagsToUse) : height (heightToUse), styleFlags (styleFlagsToUse) {}
    explicit FontSpec (juce::Typeface::Ptr typefaceToUse) : typeface (std::move (typefaceToUse)) {}

    FontSpec withHeight (float newHeight) const          { auto s = *this; s.height = newHeight; return s; }
    FontSpec withKerningFactor (float newKerning) const  { auto s = *this; s.kerning = newKerning; return s; }

    juce::Font toFont() const;

    juce::Typeface::Ptr typeface;                   // null: the default sans-serif typeface
    float height = 15.0f;
    int styleFlags = juce::Font::plain;             // ignored when a typeface is given
    float kerning = 0.0f;
};

// Plate texts: the default sans-serif typeface in bold at the given height.
juce::Font boldFont (float height);

// Preset side texts: the embedded Josefin Sans Regular at the given height and kerning factor.
juce::Font uiFont (float height, float kerning);

// The embedded typeface behind uiFont, created once per process on first use.
juce::Typeface::Ptr presetTypeface();
