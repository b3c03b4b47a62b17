/*
 * Checks that the embedded preset font bytes are the pinned Josefin Sans Regular file in full, and
 * sane as a TrueType font. It also checks that uiFont shares one typeface built from them at the
 * requested height and kerning, and that boldFont is the system sans serif in bold. The sfnt
 * header is read by hand: bigEndian assembles integers, and table walks the table directory.
 */
#include <gtest/gtest.h>

#include "editor/Fonts.h"
#include "editor/PresetFont.h"

#include <cstring>

namespace
{
juce::File pinnedFontFile()
{
    // Three parent steps from this source file lead to the directory above tests, where the
    // package's copy of the font lives; loading fails if it is absent.
    return juce::File (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory()
        .getChildFile ("node_modules/@expo-google-fonts/josefin-sans/400Regular/JosefinSans_400Regular.ttf");
}

uint32_t bigEndian (const unsigned char* p, int bytes)
{
    // Most significant byte first: 00 01 00 00 gives 0x00010000.
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

const unsigned char* table (const char* tag)
{
    const auto* font = PresetFont::josefinSansRegular;
    // numTables sits at offset 4, and the 16-byte table records start at offset 12. Each record
    // holds its tag at +0 and the table's offset from the file start at +8. Returns nullptr when
    // no record has the tag.
    const int tables = (int) bigEndian (font + 4, 2);
    for (int i = 0; i < tables; ++i)
        if (std::memcmp (font + 12 + 16 * i, tag, 4) == 0)
            return font + bigEndian (font + 12 + 16 * i + 8, 4);
    return nullptr;
}
}

TEST (Fonts, EmbeddedFontIsThePinnedJosefinSansRegularWhole)
{
    juce::MemoryBlock file;
    ASSERT_TRUE (pinnedFontFile().loadFileAsData (file));
    ASSERT_EQ ((size_t) PresetFont::josefinSansRegularSize, file.getSize());
    EXPECT_EQ (PresetFont::josefinSansRegularSize, 59876);
    EXPECT_EQ (std::memcmp (PresetFont::josefinSansRegular, file.getData(), file.getSize()), 0);

    // TrueType outlines, sfnt 1.0, 16 tables, 1000 units per em, weight class 400.
    EXPECT_EQ (bigEndian (PresetFont::josefinSansRegular, 4), 0x00010000u);
    EXPECT_EQ (bigEndian (PresetFont::josefinSansRegular + 4, 2), 16u);
    ASSERT_NE (table ("head"), nullptr);
    ASSERT_NE (table ("OS/2"), nullptr);
    ASSERT_NE (table ("glyf"), nullptr);
    // unitsPerEm is at offset 18 of head, and usWeightClass at offset 4 of OS/2.
    EXPECT_EQ (bigEndian (table ("head") + 18, 2), 1000u);
    EXPECT_EQ (bigEndian (table ("OS/2") + 4, 2), 400u);
}

TEST (Fonts, UiFontSharesOneEmbeddedTypefaceAtTheGivenHeightAndKerning)
{
    const auto small = uiFont (9.2f, 0.25f);
    const auto large = uiFont (16.0f, 0.12f);

    ASSERT_NE (presetTypeface(), nullptr);
    // The same pointer for both sizes, so every uiFont uses the one shared typeface rather than a
    // copy per call.
    EXPECT_EQ (small.getTypefacePtr().get(), presetTypeface().get());
    EXPECT_EQ (large.getTypefacePtr().get(), presetTypeface().get());

    EXPECT_EQ (small.getTypefaceName(), "Josefin Sans");
    EXPECT_EQ (small.getTypefaceStyle(), "Regular");
    EXPECT_FALSE (small.isBold());
    EXPECT_FLOAT_EQ (small.getHeight(), 9.2f);
    EXPECT_FLOAT_EQ (small.getExtraKerningFactor(), 0.25f);
    EXPECT_FLOAT_EQ (large.getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (large.getExtraKerningFactor(), 0.12f);

    // The whole file was read: its glyphs have outlines and kerning widens the text.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    large.getGlyphPositions ("T", glyphs, offsets);
    ASSERT_EQ (glyphs.size(), 1);
    juce::Path outline;
    presetTypeface()->getOutlineForGlyph (glyphs[0], outline);
    EXPECT_FALSE (outline.isEmpty());
    // A positive kerning factor must widen the same string.
    EXPECT_GT (uiFont (16.0f, 0.12f).getStringWidthFloat ("PRESET"), uiFont (16.0f, 0.0f).getStringWidthFloat ("PRESET"));
}

TEST (Fonts, BoldFontIsTheDefaultSansSerifInBoldDifferingOnlyInHeight)
{
    const auto small = boldFont (9.5f);
    const auto large = boldFont (30.0f);

    EXPECT_TRUE (small.isBold());
    EXPECT_TRUE (large.isBold());
    EXPECT_FALSE (small.isItalic());
    EXPECT_EQ (small.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (small.getHeight(), 9.5f);
    EXPECT_FLOAT_EQ (large.getHeight(), 30.0f);
    EXPECT_FLOAT_EQ (small.getExtraKerningFactor(), 0.0f);
    // Equal once only the height is changed, so nothing else differs between sizes.
    EXPECT_TRUE (small.withHeight (30.0f) == large);
}
