/*
 * Tests PresetBar: its default text, how a press in each zone of its box calls onPrevious, onNext
 * or onOpenList, when setPreset and hover changes repaint, where its box lies on screen, and how
 * long names are fitted. BarFixture places the bar, counts callback calls, and counts repaints
 * through a RepaintCounter installed as the bar's cached image. Drawing tests paint the bar at
 * four pixels per unit over black and find the name and triangle by scanning for bright pixels.
 */
#include "editor/Fonts.h"
#include "editor/LookAndFeels.h"
#include "editor/PresetBar.h"
#include "EditorTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testsupport;

namespace
{
// Counts the repaints that reach a component.
struct RepaintCounter : juce::CachedComponentImage
{
    // Holds a reference, so the counted int must outlive this object.
    explicit RepaintCounter (int& countToUse) : count (countToUse) {}
    void paint (juce::Graphics&) override {}
    // JUCE passes a component's repaint requests to its cached image, so each call to either
    // invalidate method counts as one repaint.
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}
    int& count;
};

struct BarFixture : ::testing::Test
{
    PresetBar bar;
    int previous = 0, next = 0, list = 0, repaints = 0;

    BarFixture()
    {
        bar.setBounds (332, 14, 300, 40);      // where the editor puts it
        bar.setVisible (true);
        bar.onPrevious = [this] { ++previous; };
        bar.onNext = [this] { ++next; };
        bar.onOpenList = [this] { ++list; };
        // The bar takes ownership of the counter.
        bar.setCachedComponentImage (new RepaintCounter (repaints));
        // Clears any count made while setting up, so each test starts from zero.
        repaints = 0;
    }

    // Removing the counter in the destructor body, before any member is destroyed, keeps it from
    // outliving the int it refers to.
    ~BarFixture() override { bar.setCachedComponentImage (nullptr); }

    juce::String pressAt (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        // Snapshots the three counters so the result names only the callbacks this press fired,
        // such as "previous", or is empty when none fired.
        const int before[] { previous, next, list };
        bar.mouseDown (mouseEvent (bar, p, mods));
        juce::String called;
        if (previous != before[0]) called << "previous";
        if (next != before[1]) called << "next";
        if (list != before[2]) called << "list";
        return called;
    }

    // A drawing of the bar at four pixels per unit over black.
    juce::Image render()
    {
        auto image = blankImage (300 * scale, 40 * scale);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        bar.paint (g);
        return image;
    }

    // Left edge of the last bright run in the name zone on the row at y (units).
    float lastRunStart (const juce::Image& image, float y)
    {
        // y is in units; at scale 4, 24.6 becomes pixel row 98.
        const int row = (int) std::floor (y * scale);
        float start = -1.0f;
        bool inRun = false;
        // Scans 53..247 units, one unit inside each end of the 52..248 name zone; a pixel is
        // bright when its red exceeds 100. Returns -1 when no run is found.
        for (int x = 53 * scale; x < 247 * scale; ++x)
        {
            const bool bright = image.getPixelAt (x, row).getRed() > 100;
            if (bright && ! inRun)
                start = (float) x / scale;
            inRun = bright;
        }
        return start;
    }

    float firstBright (const juce::Image& image)
    {
        // Columns are the outer loop, so the first column with any bright pixel over rows 15..38
        // units wins, giving the name's left edge.
        for (int x = 53 * scale; x < 247 * scale; ++x)
            for (int y = 15 * scale; y < 38 * scale; ++y)
                if (image.getPixelAt (x, y).getRed() > 100)
                    return (float) x / scale;
        return -1.0f;
    }

    static constexpr int scale = 4;
};
} // namespace

TEST_F (BarFixture, StartsWithTheDefaultNameAndTooltip)
{
    EXPECT_EQ (bar.text, "TINDERKIN");
    EXPECT_EQ (bar.hoverZone, 0);
    EXPECT_EQ (bar.getTooltip(), "Presets: click the name for the list, or use the arrows");
    EXPECT_TRUE (bar.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (BarFixture, ZonesSplitTheBoxWithSharedEdgesGoingRight)
{
    // Zone codes are 0 none, 1 previous, 2 next and 3 name; the box is the 300 by 40 bar inset 20
    // on each side and 13 from the top.
    EXPECT_EQ (bar.zoneAt ({ 0, 0 }), 0);
    EXPECT_EQ (bar.box, juce::Rectangle<float> (20, 13, 260, 26));
    EXPECT_EQ (bar.prevZone, juce::Rectangle<float> (20, 13, 32, 26));
    EXPECT_EQ (bar.nameZone, juce::Rectangle<float> (52, 13, 196, 26));
    EXPECT_EQ (bar.nextZone, juce::Rectangle<float> (248, 13, 32, 26));

    struct Case { juce::Point<float> at; int zone; const char* called; };
    // Left and top edges belong to a zone while right and bottom edges do not, so 52.0 is already
    // the name zone and 280.0 is outside the box.
    const Case cases[] {
        { { 20.0f, 13.0f }, 1, "previous" }, { { 51.9f, 20.0f }, 1, "previous" },
        { { 52.0f, 20.0f }, 3, "list" },     { { 247.9f, 20.0f }, 3, "list" },
        { { 248.0f, 20.0f }, 2, "next" },    { { 279.9f, 38.9f }, 2, "next" },
        { { 280.0f, 20.0f }, 0, "" },        { { 19.9f, 20.0f }, 0, "" },
        { { 100.0f, 39.0f }, 0, "" },        { { 100.0f, 12.9f }, 0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        EXPECT_EQ (bar.zoneAt (c.at), c.zone);
        EXPECT_EQ (pressAt (c.at), c.called);
    }
}

TEST_F (BarFixture, AnyButtonPressesAndUnsetCallbacksDoNothing)
{
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    // A right click still acts, and on press.
    EXPECT_EQ (pressAt ({ 30, 25 }, right), "previous");
    EXPECT_EQ (pressAt ({ 260, 25 }, right), "next");

    // Releases and drags do nothing; the press already acted.
    bar.mouseUp (mouseEvent (bar, { 30, 25 }));
    bar.mouseDrag (mouseEvent (bar, { 260, 25 }));
    EXPECT_EQ (previous + next + list, 2);

    // No expectations follow: pressing every zone of a bar whose callbacks were never set only has
    // to return.
    PresetBar bare;
    bare.setBounds (0, 0, 300, 40);
    for (const auto x : { 30.0f, 150.0f, 260.0f })
        bare.mouseDown (mouseEvent (bare, { x, 25.0f }));
}

TEST_F (BarFixture, SetPresetShowsCapitalsAndTheModifiedMarkRepaintingOnlyOnChange)
{
    // The text is upper-cased and gains " *" when modified; a repaint happens only when the
    // resulting text changes.
    bar.setPreset ("Cloud Bank", true);
    EXPECT_EQ (bar.text, "CLOUD BANK *");
    EXPECT_EQ (repaints, 1);

    bar.setPreset ("Cloud Bank", true);
    EXPECT_EQ (repaints, 1);

    bar.setPreset ("Cloud Bank", false);
    EXPECT_EQ (bar.text, "CLOUD BANK");
    EXPECT_EQ (repaints, 2);

    bar.setPreset ("CLOUD BANK", false);     // same text, exact comparison
    EXPECT_EQ (repaints, 2);
}

TEST_F (BarFixture, HoverFollowsTheZoneAndRepaintsOnlyOnChange)
{
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor), normal (juce::MouseCursor::NormalCursor);

    bar.mouseMove (mouseEvent (bar, { 150, 25 }));
    // Entering the name zone sets hoverZone 3 and repaints once; another point in the same zone
    // does not repaint again.
    EXPECT_EQ (bar.hoverZone, 3);
    EXPECT_EQ (repaints, 1);
    bar.mouseMove (mouseEvent (bar, { 160, 30 }));
    EXPECT_EQ (repaints, 1);

    // Up into the caption band: no zone, normal cursor.
    bar.mouseMove (mouseEvent (bar, { 150, 8 }));
    EXPECT_EQ (bar.hoverZone, 0);
    EXPECT_TRUE (bar.getMouseCursor() == normal);
    EXPECT_EQ (repaints, 2);

    bar.mouseMove (mouseEvent (bar, { 30, 25 }));
    EXPECT_EQ (bar.hoverZone, 1);
    EXPECT_TRUE (bar.getMouseCursor() == hand);

    // Leaving from zone 1 is the fourth change, hence 4 repaints; a second exit finds hoverZone
    // already 0 and adds none.
    bar.mouseExit (mouseEvent (bar, { 30, 60 }));
    EXPECT_EQ (bar.hoverZone, 0);
    EXPECT_TRUE (bar.getMouseCursor() == normal);
    EXPECT_EQ (repaints, 4);
    bar.mouseExit (mouseEvent (bar, { 30, 60 }));
    EXPECT_EQ (repaints, 4);
}

TEST (PresetBar, BoxScreenAreaFollowsTheBarsScreenPosition)
{
    juce::Component parent;
    parent.setBounds (40, 150, 500, 300);
    PresetBar bar;
    parent.addAndMakeVisible (bar);
    // Parent at (40, 150) plus bar at (60, 50) puts the bar at screen (100, 200); adding the box's
    // (20, 13) offset gives (120, 213).
    bar.setBounds (60, 50, 300, 40);        // screen (100, 200)
    EXPECT_EQ (bar.boxScreenArea(), juce::Rectangle<int> (120, 213, 260, 26));

    // A position that is not whole takes the smallest integer rectangle around the box.
    PresetBar odd;
    // A 301-wide bar gives a box 261 units wide, still 20 in from the left.
    odd.setBounds (0, 0, 301, 40);
    EXPECT_EQ (odd.boxScreenArea(), juce::Rectangle<int> (20, 13, 261, 26));
}

TEST_F (BarFixture, LongNamesShrinkToFitAndTheTriangleFollowsTheName)
{
    // Fits at height 12: the block of text, gap and triangle is centred in the name zone.
    bar.setPreset ("Dust", false);
    const auto w = glyphStringBounds (uiFont (12.0f, 0.12f), "DUST").getWidth();
    ASSERT_LT (w, 166.0f);
    // The text plus 14 extra units, which include an 8-unit gap before the triangle, form a block
    // of width w + 14 centred on the name zone's middle at 150; the triangle starts 8 units after
    // the text ends.
    const auto triangle = 150.0f - (w + 14.0f) * 0.5f + w + 8.0f;
    auto image = render();
    EXPECT_NEAR (lastRunStart (image, 24.6f), triangle, 0.5f);
    EXPECT_NEAR (firstBright (image), 150.0f - (w + 14.0f) * 0.5f, 1.5f);

    // Needs more than 166 pixels: drawn to exactly 166, starting at 150 - 180 / 2.
    bar.setPreset ("The Longest Preset Name Anyone Typed", true);
    ASSERT_GT (glyphStringBounds (uiFont (12.0f, 0.12f), bar.text).getWidth(), 166.0f);
    image = render();
    // Text wider than 166 units is drawn at 166, so the block is 180 wide and starts at 150 - 90 =
    // 60, with the triangle at 60 + 166 + 8 = 234.
    EXPECT_NEAR (lastRunStart (image, 24.6f), 60.0f + 166.0f + 8.0f, 0.5f);
    EXPECT_NEAR (firstBright (image), 60.0f, 1.5f);
}

// Not a check: writes the drawings to $TINDERMOOR_RENDER_DIR for looking at (scripts/render-controls).
TEST (Renders, PresetBar)
{
    if (juce::SystemStats::getEnvironmentVariable ("TINDERMOOR_RENDER_DIR", {}).isEmpty())
        GTEST_SKIP() << "TINDERMOOR_RENDER_DIR not set";

    constexpr int scale = 3;
    struct State { const char* name; bool modified; int hover; };
    const State states[] {
        { "Tinderkin", false, 0 }, { "Cloud Bank", true, 1 }, { "Night Drive", false, 3 },
        { "The Longest Preset Name Anyone Typed", true, 2 },
    };

    // Four bars stacked 40 units apart, 120 pixels each at scale 3.
    juce::Image sheet (juce::Image::ARGB, 300 * scale, 40 * scale * (int) std::size (states), true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colours::black);

    for (size_t i = 0; i < std::size (states); ++i)
    {
        PresetBar bar;
        bar.setBounds (0, 0, 300, 40);
        bar.setPreset (states[i].name, states[i].modified);
        // hoverZone is set directly so each bar shows a different hover without mouse events.
        bar.hoverZone = states[i].hover;
        juce::Graphics::ScopedSaveState save (g);
        // The translation is applied first and then scaled, so bar i lands 120·i pixels down.
        g.addTransform (juce::AffineTransform::translation (0.0f, 40.0f * (float) i).scaled ((float) scale));
        bar.paint (g);
    }
    saveRender (sheet, "preset_bar");
}
