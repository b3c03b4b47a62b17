/*
 * Tests the MIDI-learn parts of the editor: the learn area of each control, the yellow highlight
 * drawn on the plate for the armed target, and the popup menu opened by showMidiMenu. areaCases
 * pairs control ids with their expected area and mark shape. The fixture renders the plate at 4x
 * and probes pixels on the expected outline and 3 plate pixels inside and outside it. Menu tests
 * open a menu, find it with openMenu, choose or dismiss items, and then check learnTarget, ccMap
 * and noteMap. Repaints are recorded by installing a RepaintLog as the plate's cached image.
 */
#include "EditorFixture.h"
#include "MenuTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testsupport;

namespace
{
// ring: a circle around a knob; box: a rectangular outline; none: no highlight is expected for the
// id.
enum class Mark
{
    ring,
    box,
    none
};

struct AreaCase
{
    const char* id;
    juce::Rectangle<float> area;  // plate pixels
    Mark mark;
};

// Knob squares of side 2 x (radius + 5), 40-pixel squares on the button faces, boxes 2 pixels
// outside the division box, the TAP button and each pair of words.
const AreaCase areaCases[] {
    { "mix",        { 82.5f, 120.75f, 102.0f, 102.0f }, Mark::ring },
    { "glitch",     { 88.0f, 302.25f, 73.0f, 73.0f },   Mark::ring },
    { "satDrive",   { 88.25f, 413.5f, 73.0f, 73.0f },   Mark::ring },
    { "spread",     { 204.25f, 435.0f, 51.0f, 51.0f },  Mark::ring },
    { "inFx",       { 625.0f, 150.0f, 40.0f, 40.0f },   Mark::ring },
    { "sync",       { 724.5f, 150.0f, 40.0f, 40.0f },   Mark::ring },
    { "division",   { 629.0f, 114.0f, 86.0f, 33.0f },   Mark::box },
    { "tap",        { 721.0f, 114.0f, 86.0f, 33.0f },   Mark::box },
    { "inMode",     { 383.0f, 50.0f, 49.0f, 30.0f },    Mark::box },
    { "outMode",    { 477.0f, 50.0f, 51.0f, 29.0f },    Mark::box },
    { "pitchSnap",  {}, Mark::none },
    { "nothing",    {}, Mark::none },
};

// Allows up to 3 per channel for rounding but requires full opacity, so antialiased edge pixels
// blended with the panel do not count as yellow.
bool isYellow (juce::Colour c)
{
    const auto y = TindermoorLookAndFeel::yellow;
    return std::abs (c.getRed() - y.getRed()) <= 3 && std::abs (c.getGreen() - y.getGreen()) <= 3
        && std::abs (c.getBlue() - y.getBlue()) <= 3 && c.getAlpha() == 255;
}

class MidiLearnOnEditor : public EditorOnScreen
{
protected:
    // At 4x, a 3-pixel offset in plate coordinates becomes 12 pixels in the image.
    static constexpr float scale = 4.0f;

    // Index of the id in the processor's list of learn targets.
    int target (const char* id) const { return targetIndexOf (proc, id); }

    juce::Image renderPlate()
    {
        auto& plate = editor->plate;
        // The image is the plate's size times scale, e.g. a 903 x 558 plate gives 3612 x 2232.
        auto image = blankImage ((int) (plate.getWidth() * scale), (int) (plate.getHeight() * scale));
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        plate.paintEntireComponent (g, false);
        return image;
    }

    bool yellowAt (const juce::Image& image, juce::Point<float> p) { return isYellow (pixelAt (image, scale, p)); }

    // Points on the mark's line, and points 3 pixels inside and outside it.
    void expectMark (const juce::Image& image, const AreaCase& c, bool shown)
    {
        const auto r = c.area;
        std::vector<std::pair<juce::Point<float>, juce::Point<float>>> onAndNormal;

        // For a ring, eight points at 45-degree steps around the circle of radius width / 2, each
        // with its outward normal: k = 0 gives (0, -1) at the top and k = 2 gives (1, 0) at the
        // right. For a box, the four side midpoints with their outward normals are used.
        if (c.mark == Mark::ring)
        {
            for (int k = 0; k < 8; ++k)
            {
                const auto a = juce::MathConstants<float>::pi * 0.25f * (float) k;
                const juce::Point<float> n (std::sin (a), -std::cos (a));
                onAndNormal.push_back ({ r.getCentre() + n * (r.getWidth() * 0.5f), n });
            }
        }
        else
        {
            onAndNormal = { { { r.getCentreX(), r.getY() }, { 0.0f, -1.0f } },
                            { { r.getCentreX(), r.getBottom() }, { 0.0f, 1.0f } },
                            { { r.getX(), r.getCentreY() }, { -1.0f, 0.0f } },
                            { { r.getRight(), r.getCentreY() }, { 1.0f, 0.0f } } };
            // Rounded corners: the corner point itself lies outside the line.
            EXPECT_FALSE (yellowAt (image, r.getTopLeft())) << c.id;
            // Moved 0.01 back from the exclusive corner, so the probe stays within the area's last
            // pixel.
            EXPECT_FALSE (yellowAt (image, r.getBottomRight() - juce::Point<float> (0.01f, 0.01f))) << c.id;
        }

        for (const auto& [p, n] : onAndNormal)
        {
            // On the line, yellow must match shown; 3 pixels to either side it must never be
            // yellow. This pins the size and position of the mark, not only whether it is present.
            EXPECT_EQ (yellowAt (image, p), shown) << c.id << " at " << p.toString();
            EXPECT_FALSE (yellowAt (image, p + n * 3.0f)) << c.id << " outside " << p.toString();
            EXPECT_FALSE (yellowAt (image, p - n * 3.0f)) << c.id << " inside " << p.toString();
        }
    }
};

TEST_F (MidiLearnOnEditor, LearnAreaOfEveryKindOfControl)
{
    // The ids with no mark expect an empty rectangle.
    for (const auto& c : areaCases)
        EXPECT_EQ (editor->learnArea (c.id), c.area) << c.id;
}

TEST_F (MidiLearnOnEditor, HighlightShapeAndSizeFollowTheArmedControl)
{
    // Rendered before anything is armed, so every case can also be checked for the absence of its
    // mark.
    const auto idle = renderPlate();

    for (const auto& c : areaCases)
    {
        if (c.mark == Mark::none)
            continue;

        // Arming only sets learnTarget; renderPlate paints directly, so no message loop is needed
        // before the mark shows.
        proc.midi.learnTarget = target (c.id);
        const auto armed = renderPlate();
        keepRender (armed, juce::String ("Highlight_") + c.id);
        expectMark (armed, c, true);
        expectMark (idle, c, false);
    }
}

TEST_F (MidiLearnOnEditor, NoHighlightForAnIndexOutsideTheTargets)
{
    const auto idle = renderPlate();

    // Negative values, one past the last index and a large value are all out of range and must
    // draw nothing.
    for (int t : { -1, -7, (int) proc.midi.targets.size(), 1000 })
    {
        proc.midi.learnTarget = t;
        const auto image = renderPlate();
        bool same = true;
        // Every third pixel is compared with the idle render, stopping at the first difference.
        for (int y = 0; y < image.getHeight() && same; y += 3)
            for (int x = 0; x < image.getWidth() && same; x += 3)
                same = image.getPixelAt (x, y) == idle.getPixelAt (x, y);
        EXPECT_TRUE (same) << t;
    }
}

TEST_F (MidiLearnOnEditor, MenuIsTheFrameworksOwnWindowBesideTheControl)
{
    editor->showMidiMenu ("mix");
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    EXPECT_TRUE (menu->isOnDesktop());
    EXPECT_EQ (menu->getParentComponent(), nullptr);
    // The menu uses the default look and feel, not the editor's.
    EXPECT_EQ (&menu->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());

    // The integer square (82, 120, 103, 103) encloses mix's ring square (82.5, 120.75, 102, 102).
    // The menu must not overlap it, yet must touch it once grown by 1 pixel, so it sits directly
    // beside the control.
    const auto area = editor->plate.localAreaToGlobal (juce::Rectangle<int> (82, 120, 103, 103));
    const auto bounds = menu->getScreenBounds();
    EXPECT_FALSE (bounds.intersects (area)) << bounds.toString() << " over " << area.toString();
    EXPECT_TRUE (bounds.expanded (1).intersects (area)) << bounds.toString() << " away from " << area.toString();
    keepRender (menu->createComponentSnapshot (menu->getLocalBounds()), "MidiMenu_mix");

    // The loop is run so the dismissal completes before openMenu is asked again.
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoop();
    EXPECT_EQ (openMenu(), nullptr);
}

TEST_F (MidiLearnOnEditor, ChoosingLearnArmsAndMovesTheHighlight)
{
    // Mix is armed first, so the test shows the highlight moving to glitch rather than a second
    // one appearing.
    proc.midi.learnTarget = target ("mix");

    editor->showMidiMenu ("glitch");
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    // Invoked immediately. The RepaintLog installed as the plate's cached image records the areas
    // repainted while the choice is handled; setting nullptr afterwards removes it again.
    const auto repaints = [&]
    {
        RepaintLog* log = new RepaintLog();
        editor->plate.setCachedComponentImage (log);
        // Cleared after installing, so only repaints caused by the choice are logged.
        log->areas.clear();
        chooseItem (*menu, 1);
        // The choice is applied asynchronously, so the loop runs until learnTarget holds glitch's
        // index.
        runMessageLoopUntil ([&] { return proc.midi.learnTarget.load() == target ("glitch"); });
        // The whole plate, (0, 0, 903, 558), must be among the repainted areas.
        const bool whole = std::find (log->areas.begin(), log->areas.end(), juce::Rectangle<int> (0, 0, 903, 558)) != log->areas.end();
        editor->plate.setCachedComponentImage (nullptr);
        return whole;
    }();

    EXPECT_EQ (proc.midi.learnTarget.load(), target ("glitch"));
    EXPECT_TRUE (repaints);
    EXPECT_EQ (openMenu(), nullptr);

    const auto image = renderPlate();
    // areaCases[1] is glitch and areaCases[0] is mix.
    expectMark (image, areaCases[1], true);
    expectMark (image, areaCases[0], false);
}

TEST_F (MidiLearnOnEditor, DismissingChangesAndRepaintsNothing)
{
    // An existing CC 7 mapping shows that dismissing leaves assignments alone.
    proc.midi.ccMap[7] = target ("mix");
    editor->showMidiMenu ("mix");
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    auto* log = new RepaintLog();
    editor->plate.setCachedComponentImage (log);
    log->areas.clear();
    // Escape closes the menu without choosing an item.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    runMessageLoop();

    // Any repaint must be exactly meterDirty; an empty log passes too.
    for (const auto& a : log->areas)
        EXPECT_EQ (a, editor->meterDirty);  // only the meter's own tick
    editor->plate.setCachedComponentImage (nullptr);

    EXPECT_EQ (openMenu(), nullptr);
    EXPECT_EQ (proc.midi.learnTarget.load(), -1);
    EXPECT_EQ (proc.midi.ccMap[7].load(), target ("mix"));
}

TEST_F (MidiLearnOnEditor, ForgetAllFromAnUnassignedControlKeepsTheArmedLearn)
{
    // A CC mapping, a note mapping and an armed learn on a third control; tempo itself has no
    // assignment.
    proc.midi.ccMap[7] = target ("mix");
    proc.midi.noteMap[60] = target ("tap");
    proc.midi.learnTarget = target ("sustain");

    editor->showMidiMenu ("tempo");
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    chooseItem (*menu, 2);  // past the disabled forget item
    // The choice arrives asynchronously; clearing CC 7 marks it as applied.
    runMessageLoopUntil ([&] { return proc.midi.ccMap[7].load() == -1; });

    EXPECT_EQ (proc.midi.ccMap[7].load(), -1);
    EXPECT_EQ (proc.midi.noteMap[60].load(), -1);
    // Forget-all cleared both maps but left the armed learn as it was.
    EXPECT_EQ (proc.midi.learnTarget.load(), target ("sustain"));
}

TEST_F (MidiLearnOnEditor, UnknownControlOpensNoMenu)
{
    // pitchSnap has an empty learn area in areaCases, and no menu opens for it.
    editor->showMidiMenu ("pitchSnap");
    EXPECT_EQ (openMenu(), nullptr);
}

// Closing the editor loses the open menu, and a choice already made is dropped.
TEST_F (MidiLearnOnEditor, ClosingTheEditorDropsTheMenuAndItsChoice)
{
    // First half: the editor is destroyed while its menu is open.
    editor->showMidiMenu ("mix");
    ASSERT_NE (openMenu(), nullptr);
    editor.reset();
    runMessageLoop();
    EXPECT_EQ (openMenu(), nullptr);

    openEditor();
    editor->showMidiMenu ("mix");
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    // Second half: item 1 is chosen but the editor goes before the loop delivers the choice, so
    // learnTarget stays -1.
    chooseItem (*menu, 1);
    editor.reset();
    runMessageLoop();

    EXPECT_EQ (openMenu(), nullptr);
    EXPECT_EQ (proc.midi.learnTarget.load(), -1);
}

TEST_F (MidiLearnOnEditor, AnArmedLearnOutlivesTheEditorAndShowsInTheNextOne)
{
    editor->showMidiMenu ("division");
    // Item 1 arms division; after the editor is destroyed, the target is still held by the
    // processor.
    chooseItem (*openMenu(), 1);
    runMessageLoopUntil ([&] { return proc.midi.learnTarget.load() == target ("division"); });
    editor.reset();
    EXPECT_EQ (proc.midi.learnTarget.load(), target ("division"));

    openEditor();
    // A fresh editor draws the box for division (areaCases[6]) without any further arming.
    expectMark (renderPlate(), areaCases[6], true);
}
} // namespace
