/*
 * Turns FontSpec descriptions into juce::Font objects and provides the plate's bold font and the
 * preset side's embedded font built from them.
 */
#include "editor/Fonts.h"

#include "editor/PresetFont.h"

juce::Font FontSpec::toFont() const
{
    // A given typeface takes precedence over the style flags. Height and kerning are set
    // afterwards on both paths, so both end at the requested height.
    juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font (height, styleFlags);
    font.setHeight (height);
    font.setExtraKerningFactor (kerning);
    return font;
}

juce::Font boldFont (float height)
{
    return FontSpec (height, juce::Font::bold).toFont();
}

juce::Typeface::Ptr presetTypeface()
{
    // Created once and shared by every editor of the process.
    static const juce::Typeface::Ptr typeface =
        juce::Typeface::createSystemTypefaceFor (PresetFont::josefinSansRegular,
                                                 (size_t) PresetFont::josefinSansRegularSize);
    return typeface;
}

juce::Font uiFont (float height, float kerning)
{
    // Each call builds a new Font around the one shared typeface.
    return FontSpec (presetTypeface()).withHeight (height).withKerningFactor (kerning).toFont();
}
