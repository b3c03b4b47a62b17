/*
 * Checks the two look-and-feels by drawing into blank images and reading pixels back, plus a few
 * colour, font and size getters. Knob tests paint TindermoorLookAndFeel's rotary slider through
 * KnobDrawing at eight pixels per unit. They sample points placed with along and compare colours
 * with near. Preset-menu tests paint PresetLookAndFeel items through drawItem and measure areas
 * with maxAlphaIn. Each test builds its own look-and-feel, so a property such as plateHasArt set
 * in one test does not carry into another, and the Renders test only writes images when
 * TINDERMOOR_RENDER_DIR is set.
 */
#include "editor/Fonts.h"
#include "editor/LookAndFeels.h"
#include "EditorTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace testsupport;

namespace
{
// The editor's rotary angles: seven o'clock to five o'clock.
constexpr float startAngle = 3.6651914f;
// 7π/6 is about 3.6652, and 5π/6 plus a full turn is about 8.9012, so a position of 1 lands on the
// same fiveOClock angle the tests compute; the midpoint of the two, about 6.2832, is one full
// turn, which is why position 0.5 points straight up.
constexpr float endAngle = 8.901179f;

// A point at `distance` from `centre` in the direction `angle` (clockwise from straight up).
juce::Point<float> along (juce::Point<float> centre, float angle, float distance, float sideways = 0.0f)
{
    // Angle 0 gives dir (0, -1), straight up because screen y grows downwards; angle π/2 gives (1,
    // 0), pointing right.
    const juce::Point<float> dir (std::sin (angle), -std::cos (angle));
    // side is dir turned a quarter clockwise, so at angle 0 it is (1, 0) and a positive sideways
    // value moves to the right of an upward pointer.
    const juce::Point<float> side (-dir.y, dir.x);
    return centre + dir * distance + side * sideways;
}

// True when each ARGB channel, on the 0..255 scale, differs by at most tolerance; antialiased
// edges and alpha rounding make exact equality too strict for most samples.
bool near (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    return std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance
        && std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

// Draws one knob into a 960 by 960 pixel image under an 8x transform, so the 120-unit square holds
// the default 100-unit bounds with room for parts reaching past them. The slider carries the
// properties the look-and-feel reads; a fresh one has none.
struct KnobDrawing
{
    juce::Slider slider;
    static constexpr float scale = 8.0f;

    juce::Image draw (TindermoorLookAndFeel& lnf, float pos, juce::Rectangle<int> bounds = { 0, 0, 100, 100 })
    {
        auto image = blankImage ((int) (120 * scale), (int) (120 * scale));
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        lnf.drawRotarySlider (g, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                              pos, startAngle, endAngle, slider);
        return image;
    }
};

// Paints one popup-menu item with empty options; the image reaches from the origin to the area's
// right and bottom edges times scale, so an area that does not start at 0 still fits.
juce::Image drawItem (PresetLookAndFeel& lnf, const juce::PopupMenu::Item& item, bool highlighted,
                      juce::Rectangle<int> area, float scale = 1.0f)
{
    auto image = blankImage ((int) (area.getRight() * scale), (int) (area.getBottom() * scale));
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    lnf.drawPopupMenuItemWithOptions (g, area, highlighted, item, {});
    return image;
}

// Largest alpha over the half-open rectangle r; an empty rectangle gives 0, which the tests read
// as nothing drawn.
int maxAlphaIn (const juce::Image& image, juce::Rectangle<int> r)
{
    int best = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            best = juce::jmax (best, (int) image.getPixelAt (x, y).getAlpha());
    return best;
}
} // namespace

TEST (Palette, ColoursAndKnobTablesHoldTheirValues)
{
    // Whole ARGB words are compared, so a change to any channel, alpha included, fails here.
    EXPECT_EQ (uiCream.getARGB(), 0xFFE9E4D8u);
    EXPECT_EQ (uiAccent.getARGB(), 0xFFF2E378u);
    EXPECT_EQ (TindermoorLookAndFeel::pointerColour.getARGB(), 0xFF1C1A18u);
    EXPECT_EQ (TindermoorLookAndFeel::bg.getARGB(), 0xFF292929u);
    EXPECT_EQ (TindermoorLookAndFeel::purple.getARGB(), 0xFF673165u);
    EXPECT_EQ (TindermoorLookAndFeel::yellow.getARGB(), 0xFFF2E378u);
    EXPECT_EQ (TindermoorLookAndFeel::red.getARGB(), 0xFFE0342Cu);
    EXPECT_EQ (TindermoorLookAndFeel::valueText.getARGB(), 0xFFEEEEEEu);
    EXPECT_EQ (TindermoorLookAndFeel::bpmYellow.getARGB(), 0xFFEECD5Au);

    // Index k is the size class read from the slider's size property; class 0 has the largest
    // radius and the widest, longest pointer.
    const float radius[] { 46.0f, 31.5f, 20.5f }, width[] { 3.2f, 2.2f, 1.9f }, length[] { 41.0f, 27.5f, 17.5f };
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (TindermoorLookAndFeel::knobRadius[k], radius[k]);
        EXPECT_EQ (TindermoorLookAndFeel::pointerWidth[k], width[k]);
        EXPECT_EQ (TindermoorLookAndFeel::pointerLength[k], length[k]);
    }
}

TEST (PlateLookAndFeel, PointerTurnsFromSevenToFiveOClock)
{
    TindermoorLookAndFeel lnf;
    KnobDrawing knob;
    const juce::Point<float> centre (50.0f, 50.0f);
    const auto core = TindermoorLookAndFeel::pointerColour;
    // 7π/6 clockwise from straight up is the seven o'clock direction and 5π/6 the five o'clock
    // one.
    const float sevenOClock = juce::MathConstants<float>::pi * 7.0f / 6.0f;
    const float fiveOClock = juce::MathConstants<float>::pi * 5.0f / 6.0f;

    const auto atStart = knob.draw (lnf, 0.0f);
    // 25 units lies well inside the class 0 pointer length of 41, so the sample falls on the
    // pointer's core, while the five o'clock direction must stay untouched.
    EXPECT_TRUE (near (pixelAt (atStart, knob.scale, along (centre, sevenOClock, 25.0f)), core));
    EXPECT_EQ (pixelAt (atStart, knob.scale, along (centre, fiveOClock, 25.0f)).getAlpha(), 0);

    const auto atEnd = knob.draw (lnf, 1.0f);
    EXPECT_TRUE (near (pixelAt (atEnd, knob.scale, along (centre, fiveOClock, 25.0f)), core));
    EXPECT_EQ (pixelAt (atEnd, knob.scale, along (centre, sevenOClock, 25.0f)).getAlpha(), 0);

    const auto atMiddle = knob.draw (lnf, 0.5f);
    // Position 0.5 is half way from startAngle to endAngle, one full turn, so the pointer points
    // straight up (angle 0).
    EXPECT_TRUE (near (pixelAt (atMiddle, knob.scale, along (centre, 0.0f, 25.0f)), core));
}

TEST (PlateLookAndFeel, PointerIsACoreInsideATranslucentHalo)
{
    TindermoorLookAndFeel lnf;
    KnobDrawing knob;
    const auto image = knob.draw (lnf, 0.5f);   // pointing straight up
    const juce::Point<float> centre (50.0f, 50.0f);
    // Class 0 values from the tables, since a slider with no size property is drawn at class 0.
    const float w = 3.2f, len = 41.0f;
    const auto halo = TindermoorLookAndFeel::pointerColour.withAlpha (0.35f);

    // Samples just inside the tip, 0.45w to the side, and one unit behind the centre show only the
    // 35 % halo; only the centre shows the solid core.
    EXPECT_TRUE (near (pixelAt (image, knob.scale, along (centre, 0.0f, len - 0.15f)), halo, 4));         // tip end
    EXPECT_TRUE (near (pixelAt (image, knob.scale, along (centre, 0.0f, 20.0f, 0.45f * w)), halo, 4));    // side
    EXPECT_TRUE (near (pixelAt (image, knob.scale, along (centre, 0.0f, -1.0f)), halo, 4));               // past the centre
    EXPECT_TRUE (near (pixelAt (image, knob.scale, along (centre, 0.0f, 0.0f)), TindermoorLookAndFeel::pointerColour));
    // Just past each halo edge nothing is drawn: beyond the tip at 41.2, behind the centre at
    // -0.5·3.2 - 0.2 = -1.8 units, and 1.8 units to the side, so the halo is w wide and reaches
    // half a width behind the centre.
    EXPECT_EQ (pixelAt (image, knob.scale, along (centre, 0.0f, len + 0.2f)).getAlpha(), 0);
    EXPECT_EQ (pixelAt (image, knob.scale, along (centre, 0.0f, -0.5f * w - 0.2f)).getAlpha(), 0);
    EXPECT_EQ (pixelAt (image, knob.scale, along (centre, 0.0f, 20.0f, 0.5f * w + 0.2f)).getAlpha(), 0);
}

TEST (PlateLookAndFeel, KnobBodyIsDrawnOnlyWithoutArtwork)
{
    TindermoorLookAndFeel lnf;
    KnobDrawing knob;
    const juce::Point<float> centre (50.0f, 50.0f);
    const float r = TindermoorLookAndFeel::knobRadius[0];
    const float down = juce::MathConstants<float>::pi;

    // Looks straight down, away from the upward pointer, so only a body could colour these
    // samples; with a freshly made look-and-feel both stay transparent.
    const auto withArt = knob.draw (lnf, 0.5f);
    EXPECT_EQ (pixelAt (withArt, knob.scale, along (centre, down, 20.0f)).getAlpha(), 0);
    EXPECT_EQ (pixelAt (withArt, knob.scale, along (centre, down, r)).getAlpha(), 0);

    lnf.plateHasArt = false;
    const auto withoutArt = knob.draw (lnf, 0.5f);
    // With plateHasArt off a body is painted: a lighter fill at 20 units and a darker rim colour
    // at the 46-unit radius, with nothing 1.7 units beyond it.
    EXPECT_EQ (pixelAt (withoutArt, knob.scale, along (centre, down, 20.0f)), juce::Colour (0xFFC8C8C8u));
    EXPECT_EQ (pixelAt (withoutArt, knob.scale, along (centre, down, r)), juce::Colour (0xFF3A3A3Au));
    EXPECT_EQ (pixelAt (withoutArt, knob.scale, along (centre, down, r + 1.7f)).getAlpha(), 0);
    // The pointer lies over the body.
    EXPECT_TRUE (near (pixelAt (withoutArt, knob.scale, along (centre, 0.0f, 25.0f)), TindermoorLookAndFeel::pointerColour));
}

TEST (PlateLookAndFeel, SizeClassAndCentreComeFromSliderProperties)
{
    struct Case { juce::var size; int expectedClass; };
    // Size values outside 0..2 are clamped: 7 gives class 2 and -1 gives class 0, and no property
    // at all gives class 0.
    const Case cases[] { { juce::var(), 0 }, { 0, 0 }, { 1, 1 }, { 2, 2 }, { 7, 2 }, { -1, 0 } };

    TindermoorLookAndFeel lnf;

    for (const auto& c : cases)
    {
        KnobDrawing knob;
        // The void case leaves the property unset rather than storing a void var.
        if (! c.size.isVoid())
            knob.slider.getProperties().set ("size", c.size);
        // cx and cy move the turning centre to (30, 60) inside the 100-unit bounds.
        knob.slider.getProperties().set ("cx", 30.0);
        knob.slider.getProperties().set ("cy", 60.0);

        const auto image = knob.draw (lnf, 0.5f);
        const juce::Point<float> centre (30.0f, 60.0f);
        const auto len = TindermoorLookAndFeel::pointerLength[c.expectedClass];
        SCOPED_TRACE (c.size.toString());
        // The pointer reaches one unit short of its class's length but not half a unit beyond it;
        // the class lengths differ by at least 10, so this tells the three classes apart.
        EXPECT_GT (pixelAt (image, knob.scale, along (centre, 0.0f, len - 1.0f)).getAlpha(), 0);
        EXPECT_EQ (pixelAt (image, knob.scale, along (centre, 0.0f, len + 0.5f)).getAlpha(), 0);
    }

    // Without "cx" and "cy" the pointer turns around the centre of the bounds it is given.
    KnobDrawing knob;
    // Bounds {10, 20, 100, 60} have centre (60, 50); the sample 40 units up sits at y 10, above
    // the bounds' top edge at 20, so the pointer is not clipped to the bounds.
    const auto image = knob.draw (lnf, 0.5f, { 10, 20, 100, 60 });
    EXPECT_TRUE (near (pixelAt (image, knob.scale, along ({ 60.0f, 50.0f }, 0.0f, 0.0f)), TindermoorLookAndFeel::pointerColour));
    EXPECT_TRUE (near (pixelAt (image, knob.scale, along ({ 60.0f, 50.0f }, 0.0f, 40.0f)), TindermoorLookAndFeel::pointerColour));
}

TEST (PlateLookAndFeel, TapButtonShowsOnlyAPressOrHoverTint)
{
    TindermoorLookAndFeel lnf;
    juce::TextButton tap ("TAP");
    tap.setBounds (0, 0, 82, 29);

    // Pressing wins over hover, and the red button colour passed in never shows in any expected
    // fill.
    struct Case { bool highlighted, down; juce::Colour expected; };
    const Case cases[] {
        { false, false, juce::Colours::transparentBlack },
        { true, false, juce::Colours::white.withAlpha (0.06f) },
        { false, true, TindermoorLookAndFeel::yellow.withAlpha (0.35f) },
        { true, true, TindermoorLookAndFeel::yellow.withAlpha (0.35f) },
    };

    for (const auto& c : cases)
    {
        auto image = blankImage (82, 29);
        {
            juce::Graphics g (image);
            lnf.drawButtonBackground (g, tap, juce::Colours::red, c.highlighted, c.down);
            // The text call runs too, and the centre pixel must still match the tint, so no label
            // is painted there.
            lnf.drawButtonText (g, tap, c.highlighted, c.down);
        }
        SCOPED_TRACE (juce::String ((int) c.highlighted) + " " + juce::String ((int) c.down));
        EXPECT_TRUE (near (image.getPixelAt (41, 14), c.expected, 3));
        EXPECT_TRUE (near (image.getPixelAt (2, 14), c.expected, 3));
        EXPECT_TRUE (near (image.getPixelAt (79, 14), c.expected, 3));
        EXPECT_EQ (image.getPixelAt (1, 14).getAlpha(), 0);     // inset by 2 on every side
        EXPECT_EQ (image.getPixelAt (80, 14).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (41, 1).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (41, 27).getAlpha(), 0);
        // With a visible tint the corner pixel (2, 2) is weaker than the flat fill because the
        // corner is curved; in the idle case both sides are false, since alpha cannot go below 0.
        EXPECT_EQ (image.getPixelAt (2, 2).getAlpha() < c.expected.getAlpha(), c.expected.getAlpha() > 0);  // curved corner
    }
}

TEST (PlateLookAndFeel, DivisionBoxIsInvisibleAndItsListIsPurple)
{
    TindermoorLookAndFeel lnf;
    juce::ComboBox box;
    box.setLookAndFeel (&lnf);
    box.addItemList ({ "1/4", "1/2", "x1", "x2", "x4" }, 1);
    box.setSelectedId (3);
    box.setBounds (0, 0, 82, 29);

    // The combo box's first child is its label; it must have empty bounds so the selected text is
    // never laid out.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int>());

    auto image = blankImage (82, 29);
    {
        juce::Graphics g (image);
        // Painting the whole component, children included, must leave every pixel transparent.
        box.paintEntireComponent (g, false);
    }
    EXPECT_EQ (maxAlphaIn (image, image.getBounds()), 0);
    // Detaches the box from lnf; the remaining checks query lnf directly.
    box.setLookAndFeel (nullptr);

    EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId), TindermoorLookAndFeel::purple);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::textColourId), juce::Colours::white);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId), TindermoorLookAndFeel::yellow);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedTextColourId), TindermoorLookAndFeel::bg);
    // A transparent text colour is a second way the box's text stays hidden.
    EXPECT_EQ (lnf.findColour (juce::ComboBox::textColourId), juce::Colours::transparentWhite);

    const auto font = lnf.getPopupMenuFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 15.0f);
    EXPECT_TRUE (font.isBold());
}

TEST (PresetLookAndFeel, DialogColoursAndFonts)
{
    PresetLookAndFeel lnf;
    EXPECT_EQ (lnf.findColour (juce::AlertWindow::backgroundColourId).getARGB(), 0xFF121110u);
    EXPECT_EQ (lnf.findColour (juce::AlertWindow::textColourId), uiCream);
    EXPECT_EQ (lnf.findColour (juce::AlertWindow::outlineColourId), uiCream.withAlpha (0.22f));
    EXPECT_EQ (lnf.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xFF1E1C1Au);
    EXPECT_EQ (lnf.findColour (juce::TextEditor::textColourId), uiCream);
    EXPECT_EQ (lnf.findColour (juce::TextEditor::outlineColourId), uiCream.withAlpha (0.25f));
    EXPECT_EQ (lnf.findColour (juce::TextEditor::focusedOutlineColourId), uiAccent.withAlpha (0.8f));
    EXPECT_EQ (lnf.findColour (juce::TextEditor::highlightColourId), uiAccent.withAlpha (0.35f));
    EXPECT_EQ (lnf.findColour (juce::CaretComponent::caretColourId), uiCream);
    EXPECT_EQ (lnf.findColour (juce::TextButton::buttonColourId).getARGB(), 0xFF24221Fu);
    EXPECT_EQ (lnf.findColour (juce::TextButton::buttonOnColourId), uiAccent);
    EXPECT_EQ (lnf.findColour (juce::TextButton::textColourOffId), uiCream);
    EXPECT_EQ (lnf.findColour (juce::TextButton::textColourOnId), uiCream);
    EXPECT_EQ (lnf.findColour (juce::ComboBox::outlineColourId), uiCream.withAlpha (0.25f));

    struct FontCase { juce::Font font; float height, kerning; };
    juce::TextButton button;
    // Button font height follows the button height: 20 gives 11, while 30 would go past the cap
    // and is held at 14. The popup-menu height 13.225 equals 11.5 times the 1.15 menuScale checked
    // in the next test.
    const FontCase fonts[] {
        { lnf.getTextButtonFont (button, 20), 11.0f, 0.12f },
        { lnf.getTextButtonFont (button, 30), 14.0f, 0.12f },     // capped
        { lnf.getAlertWindowTitleFont(), 16.0f, 0.12f },
        { lnf.getAlertWindowMessageFont(), 13.5f, 0.04f },
        { lnf.getAlertWindowFont(), 14.0f, 0.04f },
        { lnf.getPopupMenuFont(), 13.225f, 0.1f },
    };
    // Every font must use the same typeface as uiFont, so a fallback typeface fails here.
    const auto embedded = uiFont (10.0f, 0.0f).getTypefaceName();
    for (const auto& f : fonts)
    {
        EXPECT_NEAR (f.font.getHeight(), f.height, 1.0e-4f);
        EXPECT_FLOAT_EQ (f.font.getExtraKerningFactor(), f.kerning);
        EXPECT_EQ (f.font.getTypefaceName(), embedded);
    }
}

TEST (PresetLookAndFeel, ItemSizesAndBorderRoundHalvesToEven)
{
    // Ties go to the even neighbour on both sides of zero, 0.5 to 0 and -1.5 to -2, while anything
    // past the tie, such as 2.51, rounds away from it.
    EXPECT_EQ (roundHalfToEven (0.5f), 0);
    EXPECT_EQ (roundHalfToEven (1.5f), 2);
    EXPECT_EQ (roundHalfToEven (2.5f), 2);
    EXPECT_EQ (roundHalfToEven (2.51f), 3);
    EXPECT_EQ (roundHalfToEven (-1.5f), -2);

    PresetLookAndFeel lnf;
    EXPECT_FLOAT_EQ (lnf.menuScale, 1.15f);
    EXPECT_EQ (lnf.getPopupMenuBorderSizeWithOptions ({}), 6);

    int w = -1, h = -1;
    // 99 is passed as the standard item height, yet the expected sizes are 50 by 10 for a
    // separator and 60 by 20 for an item.
    lnf.getIdealPopupMenuItemSizeWithOptions ({}, true, 99, w, h, {});
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 10);

    lnf.getIdealPopupMenuItemSizeWithOptions ({}, false, 99, w, h, {});
    EXPECT_EQ (w, 60);      // 59.8 and no text
    EXPECT_EQ (h, 20);

    // The width is measured on the upper-cased text in the menu font.
    int lowerW = 0, upperW = 0;
    lnf.getIdealPopupMenuItemSizeWithOptions ("cloud bank", false, 99, lowerW, h, {});
    lnf.getIdealPopupMenuItemSizeWithOptions ("CLOUD BANK", false, 99, upperW, h, {});
    // Equal widths for lower and upper case, plus a gap of over 3 units to the lower-case measure,
    // show the text is upper-cased before measuring.
    EXPECT_EQ (lowerW, upperW);
    EXPECT_NEAR (upperW, 59.8f + lnf.getPopupMenuFont().getStringWidthFloat ("CLOUD BANK"), 1.0f);
    EXPECT_GT (upperW, 59.8f + lnf.getPopupMenuFont().getStringWidthFloat ("cloud bank") + 3.0f);
}

TEST (PresetLookAndFeel, ItemFillsTickDotAndTextAlpha)
{
    PresetLookAndFeel lnf;
    const auto s = lnf.menuScale;
    const juce::Colour muted = uiCream.withAlpha (0.62f);

    // textAlpha is the strongest text pixel, over the fill where there is one.
    struct Case { bool ticked, highlighted, enabled; juce::Colour colour; int fillAlpha; int textAlpha; };
    const Case cases[] {
        { false, false, true, {}, 0, 230 },
        { false, true, true, {}, 26, 255 },
        { false, true, false, {}, 0, 80 },      // disabled: no highlight fill, 35 % text
        { false, false, false, {}, 0, 80 },
        { true, false, true, {}, 43, 234 },     // ticked: fill and dot, highlighted or not
        { true, true, true, {}, 43, 255 },
        { false, false, true, muted, 0, 158 },
        { false, false, false, muted, 0, 55 },
    };

    // Drawn at 4x so that glyph stems cover whole pixels.
    constexpr float k = 4.0f;
    // Maps item coordinates into the 4x image; truncation picks the pixel whose top-left corner is
    // at or before the point.
    auto px = [k] (const juce::Image& im, float x, float y) { return im.getPixelAt ((int) (x * k), (int) (y * k)); };

    for (const auto& c : cases)
    {
        juce::PopupMenu::Item item ("Night Drive");
        item.isTicked = c.ticked;
        item.isEnabled = c.enabled;
        item.colour = c.colour;
        SCOPED_TRACE (juce::String ((int) c.ticked) + juce::String ((int) c.highlighted) + juce::String ((int) c.enabled) + " " + c.colour.toString());

        const auto image = drawItem (lnf, item, c.highlighted, { 0, 0, 200, 20 }, k);
        // (195, 2) is inside the item near its right end, away from the text, so it reads only the
        // fill: 26 for a highlight, 43 for a tick, 0 otherwise.
        EXPECT_NEAR (px (image, 195.0f, 2.0f).getAlpha(), c.fillAlpha, 1);
        EXPECT_EQ (px (image, 0.5f, 2.0f).getAlpha(), 0);          // the fill starts 1 in
        EXPECT_EQ (px (image, 199.5f, 2.0f).getAlpha(), 0);
        // The dot is sampled at 13.5·s = 15.525 units across and at mid height; it must be exactly
        // uiAccent when ticked and anything else when not.
        EXPECT_EQ (px (image, 11.0f * s + 2.5f * s, 10.0f) == uiAccent, c.ticked);
        // The text box starts at 25·s = 28.75 units, pixel 115, and is 150 units wide; disabled
        // items peak at 80, and muted coloured items at 158 enabled or 55 disabled.
        EXPECT_NEAR (maxAlphaIn (image, { (int) (25.0f * s * k), 0, (int) (150 * k), (int) (20 * k) }), c.textAlpha, 2);
        // The left strip, 11·s·k - 1 = 49 pixels wide, holds none of the dot or text, only the
        // fill when there is one.
        EXPECT_EQ (maxAlphaIn (image, { 0, 0, (int) (11.0f * s * k) - 1, (int) (20 * k) }), c.fillAlpha > 0 ? px (image, 195.0f, 2.0f).getAlpha() : 0);
    }
}

TEST (PresetLookAndFeel, SeparatorBackgroundAndHeader)
{
    PresetLookAndFeel lnf;
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;

    // 100 wide: the line runs from 9.2 to 90.8, one pixel high in the middle of the area.
    const auto line = drawItem (lnf, separator, true, { 0, 0, 100, 9 });
    // 9.2 is 8·s and 90.8 is 100 - 8·s with s = 1.15, so the line is inset 8·s at each end; 16·s
    // is 18.4, which is why the 18-wide area below draws no line.
    EXPECT_NEAR (line.getPixelAt (10, 4).getAlpha(), 41, 1);
    EXPECT_NEAR (line.getPixelAt (89, 4).getAlpha(), 41, 1);
    EXPECT_EQ (line.getPixelAt (8, 4).getAlpha(), 0);
    EXPECT_EQ (line.getPixelAt (91, 4).getAlpha(), 0);
    EXPECT_EQ (line.getPixelAt (50, 3).getAlpha(), 0);
    EXPECT_EQ (line.getPixelAt (50, 5).getAlpha(), 0);

    // Narrower than 16s: no line at all.
    EXPECT_EQ (maxAlphaIn (drawItem (lnf, separator, false, { 0, 0, 18, 9 }), { 0, 0, 18, 9 }), 0);

    auto background = blankImage (120, 80);
    {
        juce::Graphics g (background);
        lnf.drawPopupMenuBackgroundWithOptions (g, 120, 80, {});
    }
    // The centre shows the translucent fill; the outermost pixels, the left edge and the
    // bottom-right corner, add a 20 % cream outline over it.
    EXPECT_TRUE (near (background.getPixelAt (60, 40), juce::Colour (0xF6121110u)));
    EXPECT_TRUE (near (background.getPixelAt (0, 40), juce::Colour (0xF6121110u).overlaidWith (uiCream.withAlpha (0.2f)), 4));
    EXPECT_TRUE (near (background.getPixelAt (119, 79), juce::Colour (0xF6121110u).overlaidWith (uiCream.withAlpha (0.2f)), 4));

    // A header's text box starts 4s below the top: nothing is drawn in that band.
    auto header = blankImage (200, 30);
    {
        juce::Graphics g (header);
        lnf.drawPopupMenuSectionHeaderWithOptions (g, { 0, 0, 200, 30 }, "My Presets", {});
    }
    const auto s = lnf.menuScale;
    // 4·s = 4.6 and 12·s = 13.8 truncate to 4 rows and 13 columns; both bands must stay empty
    // while the header text still shows with alpha over 40.
    EXPECT_EQ (maxAlphaIn (header, { 0, 0, 200, (int) (4.0f * s) }), 0);
    EXPECT_EQ (maxAlphaIn (header, { 0, 0, (int) (12.0f * s), 30 }), 0);
    EXPECT_GT (maxAlphaIn (header, { 0, 0, 200, 30 }), 40);
}

// Not a check: writes the drawings to $TINDERMOOR_RENDER_DIR for looking at (scripts/render-controls).
TEST (Renders, LookAndFeels)
{
    // GTEST_SKIP returns from the test, so ordinary runs only report a skip.
    if (juce::SystemStats::getEnvironmentVariable ("TINDERMOOR_RENDER_DIR", {}).isEmpty())
        GTEST_SKIP() << "TINDERMOOR_RENDER_DIR not set";

    constexpr float scale = 2.0f;
    TindermoorLookAndFeel lnf;

    for (const bool art : { true, false })
    {
        lnf.plateHasArt = art;
        auto image = juce::Image (juce::Image::ARGB, (int) (330 * scale), (int) (330 * scale), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF8A8A8Au));
        g.addTransform (juce::AffineTransform::scale (scale));

        const float positions[] { 0.0f, 0.5f, 1.0f };
        // Rows are size classes 0..2 and columns the positions 0, 0.5 and 1, each in a 110-unit
        // cell.
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
            {
                juce::Slider slider;
                slider.getProperties().set ("size", k);
                lnf.drawRotarySlider (g, i * 110, k * 110, 110, 110, positions[i], startAngle, endAngle, slider);
            }
        saveRender (image, art ? "knobs_with_art" : "knobs_without_art");
    }

    {
        juce::TextButton tap;
        tap.setBounds (0, 0, 82, 29);
        // Three 92-unit cells, each holding the 82 by 29 button 5 units in from the cell's corner.
        auto image = juce::Image (juce::Image::ARGB, (int) (3 * 92 * scale), (int) (39 * scale), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF673165u));
        g.addTransform (juce::AffineTransform::scale (scale));
        for (int i = 0; i < 3; ++i)
        {
            // Saving the state keeps each translation local to its cell instead of adding up
            // across iterations.
            juce::Graphics::ScopedSaveState save (g);
            g.addTransform (juce::AffineTransform::translation (5.0f + i * 92.0f, 5.0f));
            // Index 0 is idle, 1 hovered, 2 pressed; the colour argument is left empty.
            lnf.drawButtonBackground (g, tap, {}, i == 1, i == 2);
        }
        saveRender (image, "tap_idle_hover_down");
    }

    {
        PresetLookAndFeel preset;
        const int border = preset.getPopupMenuBorderSizeWithOptions ({});
        struct Row { juce::String text; bool header, separator, ticked, highlighted, enabled; juce::Colour colour; };
        const juce::Colour muted = uiCream.withAlpha (0.62f);
        const Row rows[] {
            { "Factory", true, false, false, false, true, {} },
            { "Tinderkin", false, false, true, false, true, {} },
            { "Cloud Bank", false, false, false, true, true, {} },
            { "Night Drive", false, false, false, false, true, {} },
            { {}, false, true, false, false, true, {} },
            { "My Presets", true, false, false, false, true, {} },
            { "None saved yet", false, false, false, false, false, muted },
            { {}, false, true, false, false, true, {} },
            { "Save As...", false, false, false, true, true, muted },
            { "Rename...", false, false, false, false, false, muted },
            { "Delete", false, false, false, false, false, muted },
            { "Show Preset Folder", false, false, false, false, true, muted },
        };

        const int width = 260;
        // The menu height is the border above and below plus each row's ideal height.
        int height = 2 * border;
        std::vector<int> heights;
        for (const auto& r : rows)
        {
            int w = 0, h = 0;
            preset.getIdealPopupMenuItemSizeWithOptions (r.text, r.separator, 0, w, h, {});
            if (r.header)
                h += h / 2;     // the framework's header height
            heights.push_back (h);
            height += h;
        }

        auto image = juce::Image (juce::Image::ARGB, (int) (width * scale), (int) (height * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        preset.drawPopupMenuBackgroundWithOptions (g, width, height, {});
        int y = border;
        for (size_t i = 0; i < std::size (rows); ++i)
        {
            const auto& r = rows[i];
            // Each row spans the width inside the border and sits directly below the previous one,
            // using the heights measured above.
            const juce::Rectangle<int> area (border, y, width - 2 * border, heights[i]);
            if (r.header)
                preset.drawPopupMenuSectionHeaderWithOptions (g, area, r.text, {});
            else
            {
                juce::PopupMenu::Item item (r.text);
                item.isSeparator = r.separator;
                item.isTicked = r.ticked;
                item.isEnabled = r.enabled;
                item.colour = r.colour;
                preset.drawPopupMenuItemWithOptions (g, area, r.highlighted, item, {});
            }
            y += heights[i];
        }
        saveRender (image, "preset_menu");
    }
}
