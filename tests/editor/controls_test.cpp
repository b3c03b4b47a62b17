/*
 * Exercises the editor's mouse-driven controls one at a time, outside any editor window: the
 * Learnable wrapper around a slider, a combo box and a text button, then RoundButton and
 * ChoiceWord. Events go straight to each component through the mouseEvent helper, so every test
 * controls which button is held and whether the pointer moved. The common rule is that a right
 * press calls onRightClick once, at the press, and never reaches the wrapped control, while left
 * clicks behave as they normally would. RoundButton drawing is checked pixel by pixel with
 * solid-colour artwork. Two render tests write images only when TINDERMOOR_RENDER_DIR is set.
 */
#include "editor/PluginEditor.h"
#include "EditorTestUtil.h"

#include <gtest/gtest.h>

#if __has_include(<BinaryData.h>)
 #include <BinaryData.h>
#endif

#include <cmath>

using namespace testsupport;

namespace
{
// Every synthetic event in this file carries one of these as its button state.
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

// Press at `from`, drag to `to`, release there, all with the same button.
void pressDragRelease (juce::Component& c, juce::ModifierKeys button, juce::Point<float> from, juce::Point<float> to)
{
    // A press and release at one point make a plain click. Only a moved pointer adds the drag
    // event and passes true as the release's last argument.
    c.mouseDown (mouseEvent (c, from, button, from));
    if (to != from)
        c.mouseDrag (mouseEvent (c, to, button, from, true));
    c.mouseUp (mouseEvent (c, to, button, from, to != from));
}

void click (juce::Component& c, juce::ModifierKeys button, juce::Point<float> at = { 10.0f, 10.0f })
{
    pressDragRelease (c, button, at, at);
}

// Button's enter and exit handlers are protected; the framework reaches them as a Component's.
juce::Component& asComponent (juce::Component& c) { return c; }

// A 75 by 75 ARGB image filled with one colour, the same size as the button artwork in the assets
// table.
juce::Image solidImage (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 75, 75, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

// A round button with solid green (lit) and blue (unlit) artwork.
struct ArtButton
{
    // The button keeps raw pointers to these images. Declaring the images before the button means
    // they are destroyed after it, so the pointers never dangle during the button's lifetime.
    const juce::Image onImage = solidImage (juce::Colour (0xFF00C000u));
    const juce::Image offImage = solidImage (juce::Colour (0xFF0000C0u));
    TindermoorEditor::RoundButton button;

    ArtButton()
    {
        button.onImage = &onImage;
        button.offImage = &offImage;
        button.centre = { 19.0f, 19.0f };
        // Bounds of 98 by 38 with the face centred at (19, 19) leave the right-hand part of the
        // bounds free for a label.
        button.setBounds (0, 0, 98, 38);
        button.setVisible (true);
    }
};

// Paints the button through its normal paint path, at `scale` pixels per unit.
juce::Image paintButton (juce::Component& button, float scale)
{
    // Scaling the graphics before painting turns each unit into `scale` pixels, so at scale 4 a
    // position such as 0.25 falls on a whole pixel.
    auto image = blankImage ((int) (button.getWidth() * scale), (int) (button.getHeight() * scale));
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    button.paintEntireComponent (g, false);
    return image;
}

struct KnobFixture : ::testing::Test
{
    // A rotary knob over 0 to 1, starting at 0.5, whose callbacks only count calls. Tests can
    // therefore tell a right press from a drag by the counters and the value alone.
    TindermoorEditor::Learnable<juce::Slider> knob;
    int rightClicks = 0, dragStarts = 0;

    KnobFixture()
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setRange (0.0, 1.0);
        knob.setValue (0.5, juce::dontSendNotification);
        knob.setBounds (0, 0, 100, 100);
        knob.setVisible (true);
        knob.onRightClick = [this] { ++rightClicks; };
        knob.onDragStart = [this] { ++dragStarts; };
    }
};

// As the editor fetches its artwork: by resource name through the image cache.
juce::Image resourceImage (const char* name)
{
#if __has_include(<BinaryData.h>)
    // Without the generated header this returns an invalid image, and buttons given that image
    // paint the fallback a missing image gets.
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource (name, size))
        return juce::ImageCache::getFromMemory (data, size);
#endif
    // Keeps the parameter from drawing an unused warning when the BinaryData branch is compiled
    // out.
    juce::ignoreUnused (name);
    return {};
}
} // namespace

TEST_F (KnobFixture, RightPressAndDragLeaveTheValueAlone)
{
    // A drag 200 units upward would raise the value if the slider saw it, so the unchanged 0.5
    // shows that the right press swallowed the whole gesture.
    pressDragRelease (knob, rightButton, { 50, 50 }, { 50, -150 });
    EXPECT_EQ (knob.getValue(), 0.5);
    EXPECT_EQ (rightClicks, 1);     // once, at the press
    EXPECT_EQ (dragStarts, 0);
    // The release clears rightDown, so the following left drag starts as a fresh gesture.
    EXPECT_FALSE (knob.rightDown);

    // The next left drag works normally.
    pressDragRelease (knob, leftButton, { 50, 50 }, { 50, -150 });
    EXPECT_GT (knob.getValue(), 0.5);
    EXPECT_EQ (dragStarts, 1);
    EXPECT_EQ (rightClicks, 1);
}

TEST_F (KnobFixture, DragsAfterARightPressNeverReachTheSlider)
{
    // A left drag arriving while the right press is held is still kept away.
    knob.mouseDown (mouseEvent (knob, { 50, 50 }, rightButton, { 50, 50 }));
    EXPECT_TRUE (knob.rightDown);
    // This drag carries the left button flag, yet the value must not move: rightDown, set by the
    // right press, covers the rest of that gesture.
    knob.mouseDrag (mouseEvent (knob, { 50, -150 }, leftButton, { 50, 50 }, true));
    knob.mouseUp (mouseEvent (knob, { 50, -150 }, leftButton, { 50, 50 }, true));
    EXPECT_EQ (knob.getValue(), 0.5);
    EXPECT_FALSE (knob.rightDown);

    // Without a callback a right press is still kept from the slider.
    knob.onRightClick = nullptr;
    pressDragRelease (knob, rightButton, { 50, 50 }, { 50, -150 });
    EXPECT_EQ (knob.getValue(), 0.5);
    EXPECT_EQ (dragStarts, 0);
}

TEST (Learnable, RightClickOnTheDivisionBoxOpensNoList)
{
    TindermoorEditor::Learnable<juce::ComboBox> box;
    int rightClicks = 0;
    box.onRightClick = [&] { ++rightClicks; };
    box.addItemList ({ "1/4", "1/2", "x1", "x2", "x4" }, 1);
    box.setBounds (0, 0, 82, 29);
    box.setVisible (true);
    EXPECT_EQ (box.getName(), juce::String());

    // After a right press and a drag off the box, the list must stay closed and the callback must
    // have fired once.
    pressDragRelease (box, rightButton, { 10, 10 }, { 10, 60 });
    EXPECT_FALSE (box.isPopupActive());
    EXPECT_EQ (rightClicks, 1);

    // A left press opens the list as a plain combo box does. hidePopup closes it again so that no
    // menu window outlives the test.
    box.mouseDown (mouseEvent (box, { 10, 10 }, leftButton, { 10, 10 }));
    EXPECT_TRUE (box.isPopupActive());
    box.mouseUp (mouseEvent (box, { 10, 10 }, leftButton, { 10, 10 }));
    box.hidePopup();
    EXPECT_EQ (rightClicks, 1);
}

TEST (Learnable, RightClickOnTheTapButtonDoesNotTap)
{
    TindermoorEditor::Learnable<juce::TextButton> tap;
    int taps = 0, rightClicks = 0;
    tap.onClick = [&] { ++taps; };
    tap.onRightClick = [&] { ++rightClicks; };
    tap.setBounds (0, 0, 82, 29);
    tap.setVisible (true);

    click (tap, rightButton);
    EXPECT_EQ (taps, 0);
    EXPECT_EQ (rightClicks, 1);
    // The button never entered its pressed state during the right click.
    EXPECT_FALSE (tap.isDown());

    click (tap, leftButton);
    EXPECT_EQ (taps, 1);
    EXPECT_EQ (rightClicks, 1);
}

TEST (RoundButton, RightClickOpensTheMenuWithoutToggling)
{
    TindermoorEditor::RoundButton button;
    int rightClicks = 0;
    button.onRightClick = [&] { ++rightClicks; };
    button.setBounds (0, 0, 98, 38);
    button.setVisible (true);
    // Clicking toggles the state, and the button carries no text of its own.
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_TRUE (button.getButtonText().isEmpty());

    pressDragRelease (button, rightButton, { 10, 10 }, { 60, 30 });
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (rightClicks, 1);
    EXPECT_FALSE (button.rightDown);

    // A left click anywhere on the bounds, the label included, toggles.
    click (button, leftButton, { 90, 20 });
    EXPECT_TRUE (button.getToggleState());
    // A right click between the two left clicks leaves the state alone. The state ends unlit after
    // two toggles, and the right-click count reaches 2.
    click (button, rightButton);
    EXPECT_TRUE (button.getToggleState());
    click (button, leftButton);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (rightClicks, 2);

    // No callback: the press is still kept from the button.
    button.onRightClick = nullptr;
    click (button, rightButton);
    EXPECT_FALSE (button.getToggleState());
}

TEST (ChoiceWord, LeftClickActsOnReleaseAndNotAfterADrag)
{
    TindermoorEditor::ChoiceWord word;
    int clicks = 0, rightClicks = 0;
    word.onClick = [&] { ++clicks; };
    word.onRightClick = [&] { ++rightClicks; };
    word.setBounds (0, 0, 37, 15);

    word.mouseDown (mouseEvent (word, { 5, 5 }, leftButton, { 5, 5 }));
    EXPECT_EQ (clicks, 0);                  // nothing at the press
    word.mouseUp (mouseEvent (word, { 5, 5 }, leftButton, { 5, 5 }));
    EXPECT_EQ (clicks, 1);

    // The pointer moved from x 5 to x 30 before the release, and a release after a drag chooses
    // nothing.
    pressDragRelease (word, leftButton, { 5, 5 }, { 30, 5 });
    EXPECT_EQ (clicks, 1);                  // dragged: no choice

    word.mouseDown (mouseEvent (word, { 5, 5 }, rightButton, { 5, 5 }));
    // The right button acts at the press, the left button at the release.
    EXPECT_EQ (rightClicks, 1);             // at the press
    word.mouseUp (mouseEvent (word, { 5, 5 }, rightButton, { 5, 5 }));
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (rightClicks, 1);

    // Callbacks left empty do nothing.
    TindermoorEditor::ChoiceWord bare;
    // No assertions here: the test passes as long as the empty callbacks are not invoked.
    click (bare, leftButton);
    click (bare, rightButton);
}

TEST (RoundButton, DrawsHalfSizeArtworkCentredOnItsFace)
{
    ArtButton art;
    auto& button = art.button;

    // (0.25, 0.25, 37.5, 37.5): whole pixels at four pixels per unit.
    constexpr float k = 4.0f;
    for (const bool lit : { false, true })
    {
        button.setToggleState (lit, juce::dontSendNotification);
        const auto image = paintButton (button, k);
        const auto expected = lit ? juce::Colour (0xFF00C000u) : juce::Colour (0xFF0000C0u);
        SCOPED_TRACE (lit ? "lit" : "unlit");
        // The 75-pixel art drawn at half size is 37.5 units across. Centred at 19, it spans 0.25
        // to 37.75, so probes on the inner edges must hit art, and probes at 0 and 37.75 must find
        // transparency.
        EXPECT_EQ (pixelAt (image, k, 19.0f, 19.0f), expected);
        EXPECT_EQ (pixelAt (image, k, 0.25f, 19.0f), expected);
        EXPECT_EQ (pixelAt (image, k, 37.5f, 19.0f), expected);
        EXPECT_EQ (pixelAt (image, k, 19.0f, 0.25f), expected);
        EXPECT_EQ (pixelAt (image, k, 19.0f, 37.5f), expected);
        EXPECT_EQ (pixelAt (image, k, 0.0f, 19.0f).getAlpha(), 0);
        EXPECT_EQ (pixelAt (image, k, 37.75f, 19.0f).getAlpha(), 0);
        EXPECT_EQ (pixelAt (image, k, 19.0f, 0.0f).getAlpha(), 0);
        EXPECT_EQ (pixelAt (image, k, 19.0f, 37.75f).getAlpha(), 0);
        EXPECT_EQ (pixelAt (image, k, 60.0f, 19.0f).getAlpha(), 0);   // the label area stays clear
    }
}

TEST (RoundButton, HoverGlowOnlyWhileUnlit)
{
    ArtButton art;
    auto& button = art.button;
    // Entering through the Component base sets the button's over state, which decides whether the
    // glow is drawn.
    asComponent (button).mouseEnter (mouseEvent (button, { 19, 19 }, {}, { 19, 19 }));
    ASSERT_TRUE (button.isOver());

    constexpr float k = 4.0f;
    // The expected glow is white at 12 percent opacity laid over the unlit art.
    const auto glow = juce::Colour (0xFF0000C0u).overlaidWith (juce::Colours::white.withAlpha (0.12f));
    const auto unlit = paintButton (button, k);
    EXPECT_EQ (pixelAt (unlit, k, 19.0f, 19.0f), glow);
    EXPECT_EQ (pixelAt (unlit, k, 19.0f + 10.5f, 19.0f), glow);
    // The probes at 10.5 and 11.25 units from the centre bracket the glow's radius.
    EXPECT_EQ (pixelAt (unlit, k, 19.0f + 11.25f, 19.0f), juce::Colour (0xFF0000C0u));   // 22 wide

    button.setToggleState (true, juce::dontSendNotification);
    const auto lit = paintButton (button, k);
    // Once the button is lit, no glow is drawn even though the mouse is still over it.
    EXPECT_EQ (pixelAt (lit, k, 19.0f, 19.0f), juce::Colour (0xFF00C000u));

    asComponent (button).mouseExit (mouseEvent (button, { 80, 80 }, {}, { 19, 19 }));
    button.setToggleState (false, juce::dontSendNotification);
    // After the exit, the unlit face is drawn without a glow again.
    EXPECT_EQ (pixelAt (paintButton (button, k), k, 19.0f, 19.0f), juce::Colour (0xFF0000C0u));
}

TEST (RoundButton, MissingArtworkGivesFallbackDiscsForThatStateOnly)
{
    const juce::Image missing;
    const auto offImage = solidImage (juce::Colour (0xFF0000C0u));
    TindermoorEditor::RoundButton button;
    // An invalid image counts as missing artwork, just as the null pointer set later in the test
    // does.
    button.onImage = &missing;
    button.offImage = &offImage;
    button.centre = { 19.5f, 19.0f };
    button.setBounds (0, 0, 74, 38);
    button.setVisible (true);
    constexpr float k = 4.0f;
    const float cx = 19.5f, cy = 19.0f;

    // The unlit state still draws its own art, so the fallback replaces only the state whose image
    // is missing.
    EXPECT_EQ (pixelAt (paintButton (button, k), k, cx, cy), juce::Colour (0xFF0000C0u));

    button.setToggleState (true, juce::dontSendNotification);
    const auto lit = paintButton (button, k);
    EXPECT_EQ (pixelAt (lit, k, cx, cy), TindermoorLookAndFeel::red);
    // The lit fallback is a red disc reaching at least 9.5 units, a white ring at 12 and at 16.5
    // units, and transparency by 17.5 units.
    EXPECT_EQ (pixelAt (lit, k, cx + 9.5f, cy), TindermoorLookAndFeel::red);
    EXPECT_EQ (pixelAt (lit, k, cx + 12.0f, cy), juce::Colours::white);
    EXPECT_EQ (pixelAt (lit, k, cx, cy - 16.5f), juce::Colours::white);
    EXPECT_EQ (pixelAt (lit, k, cx + 17.5f, cy).getAlpha(), 0);

    // Neither image: the unlit fallback has a dark centre.
    button.offImage = nullptr;
    button.setToggleState (false, juce::dontSendNotification);
    const auto unlit = paintButton (button, k);
    // With both images gone, the unlit fallback has a dark centre and a white ring at 12 units.
    EXPECT_EQ (pixelAt (unlit, k, cx, cy), TindermoorLookAndFeel::bg);
    EXPECT_EQ (pixelAt (unlit, k, cx - 12.0f, cy), juce::Colours::white);
}

// Not a check: writes the drawings to $TINDERMOOR_RENDER_DIR for looking at (scripts/render-controls).
TEST (Renders, RoundButtons)
{
    if (juce::SystemStats::getEnvironmentVariable ("TINDERMOOR_RENDER_DIR", {}).isEmpty())
        GTEST_SKIP() << "TINDERMOOR_RENDER_DIR not set";

    const auto onImage = resourceImage ("button_on_png");
    const auto offImage = resourceImage ("button_off_png");
    const juce::Image missing;

    constexpr float scale = 3.0f;
    const int cell = 50;
    // Columns: unlit, unlit under the mouse, lit, lit under the mouse; rows: artwork, fallback.
    juce::Image sheet (juce::Image::ARGB, (int) (4 * cell * scale), (int) (2 * cell * scale), true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xFF673165u));
    }

    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
        {
            TindermoorEditor::RoundButton button;
            button.onImage = row == 0 ? &onImage : &missing;
            button.offImage = row == 0 ? &offImage : &missing;
            button.centre = { 19.0f, 19.0f };
            button.setBounds (0, 0, 38, 38);
            button.setVisible (true);
            // Columns 2 and 3 are lit, and the odd columns are drawn with the mouse over the
            // button.
            button.setToggleState (col >= 2, juce::dontSendNotification);
            if (col % 2 == 1)
                asComponent (button).mouseEnter (mouseEvent (button, { 19, 19 }, {}, { 19, 19 }));

            juce::Graphics g (sheet);
            g.addTransform (juce::AffineTransform::scale (scale));
            // The 6-unit offset inside each 50-unit cell leaves a margin around the 38-unit
            // button.
            g.addTransform (juce::AffineTransform::translation ((float) (col * cell + 6), (float) (row * cell + 6)));
            button.paintEntireComponent (g, false);
        }

    saveRender (sheet, "round_buttons");
}

// Not a check: the knob pointers and round buttons over the panel artwork, where the editor
// places them.
TEST (Renders, PlateControls)
{
    if (juce::SystemStats::getEnvironmentVariable ("TINDERMOOR_RENDER_DIR", {}).isEmpty())
        GTEST_SKIP() << "TINDERMOOR_RENDER_DIR not set";

    const auto background = resourceImage ("background_png");
    const auto onImage = resourceImage ("button_on_png");
    const auto offImage = resourceImage ("button_off_png");

    TindermoorLookAndFeel lnf;
    // Set from whether the background decoded, as the layout test expects of the editor.
    lnf.plateHasArt = background.isValid();

    constexpr float scale = 2.0f;
    // 903 by 558 units is the plate's size in the layout test; at scale 2 that is 1806 by 1116
    // pixels, the background's own size.
    juce::Image plate (juce::Image::ARGB, (int) (903 * scale), (int) (558 * scale), true);
    juce::Graphics g (plate);
    g.addTransform (juce::AffineTransform::scale (scale));
    if (background.isValid())
        g.drawImage (background, { 0.0f, 0.0f, 903.0f, 558.0f });
    else
        g.fillAll (TindermoorLookAndFeel::purple);

    // Knob centres in artwork pixels and size classes, as the editor lays them out.
    struct KnobAt { float x, y; int size; };
    const KnobAt knobs[] {
        { 267, 343.5f, 0 }, { 535, 344.5f, 0 }, { 804, 344, 0 }, { 1070, 344, 0 },
        { 249, 677.5f, 1 }, { 460, 678, 1 }, { 670.5f, 678, 1 }, { 898, 678, 1 }, { 1126.5f, 678, 1 },
        { 1338, 678.5f, 1 }, { 1550, 678, 1 }, { 459.5f, 921, 2 }, { 670.5f, 921, 2 }, { 1483.5f, 921, 2 },
        { 1615.5f, 921, 2 }, { 249.5f, 900, 1 },
    };
    int i = 0;
    for (const auto& k : knobs)
    {
        juce::Slider slider;
        slider.getProperties().set ("size", k.size);
        // The knob table is in artwork pixels, so it is halved into plate units. With the slider
        // at the origin, plate coordinates serve as its local centre.
        slider.getProperties().set ("cx", k.x * 0.5);
        slider.getProperties().set ("cy", k.y * 0.5);
        // Values cycle through 0, 0.25, 0.5, 0.75 and 1, so neighbouring knobs show different
        // pointer positions. The two angles are the rotary limits the layout test expects on the
        // editor's sliders.
        lnf.drawRotarySlider (g, 0, 0, 0, 0, (float) (i++ % 5) / 4.0f, 3.6651914f, 8.901179f, slider);
    }

    // Round buttons: printed centre and right edge of the label, artwork pixels.
    struct RoundAt { float x, y, labelRight; };
    const RoundAt rounds[] { { 1290, 340, 1440 }, { 1489, 340, 1590 }, { 1290, 421, 1437 },
                             { 915, 873, 1045 }, { 1150, 953, 1317 }, { 915, 953, 1056 } };
    i = 0;
    for (const auto& r : rounds)
    {
        const auto cx = r.x * 0.5f, cy = r.y * 0.5f;
        // The bounds run from 19 units left of and above the face centre to 4 units past the
        // label's right edge, rounded outward to whole units. For the first button, the centre
        // (645, 170) and right edge 720 + 4 give (626, 151, 98, 38), the inFx row of the layout
        // table.
        const auto bounds = juce::Rectangle<float>::leftTopRightBottom (cx - 19.0f, cy - 19.0f, r.labelRight * 0.5f + 4.0f, cy + 19.0f)
                                .getSmallestIntegerContainer();
        TindermoorEditor::RoundButton button;
        button.onImage = &onImage;
        button.offImage = &offImage;
        button.setBounds (bounds);
        // The centre is stored relative to the bounds, so any shift from rounding the bounds is
        // taken up here; for the first button it comes out at (19, 19).
        button.centre = { cx - (float) bounds.getX(), cy - (float) bounds.getY() };
        button.setVisible (true);
        button.setToggleState (i++ % 2 == 1, juce::dontSendNotification);

        // Restoring the saved state undoes each button's translation before the next button is
        // drawn.
        juce::Graphics::ScopedSaveState save (g);
        g.addTransform (juce::AffineTransform::translation ((float) bounds.getX(), (float) bounds.getY()));
        button.paintEntireComponent (g, false);
    }

    saveRender (plate, "plate_controls");
}
