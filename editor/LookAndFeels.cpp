/*
 * Draws the plug-in's two looks: the plate look, where most controls paint little or nothing
 * because the panel artwork already shows them, and the preset look for the dark preset menu and
 * dialogs. The plate look sets the popup colours, tints buttons only while pressed or hovered,
 * hides the combo box's text and draws just the knob pointer unless plateHasArt is false. The
 * preset look derives every menu size from menuScale, rounded through roundHalfToEven, and
 * measures item widths with glyphStringBounds on the same upper-cased text that
 * drawPopupMenuItemWithOptions prints, so measured and drawn widths match.
 */
#include "LookAndFeels.h"

#include "Fonts.h"

#include <cmath>

// Lays the text out as one line from the origin; the range 0, -1 takes every glyph, and the true
// argument keeps whitespace in the box.
juce::Rectangle<float> glyphStringBounds (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    return arrangement.getBoundingBox (0, -1, true);
}

// Works for negatives too: -2.5 floors to -3, fraction 0.5, and fmod gives -1 (odd), so the result
// is -2.
int roundHalfToEven (float value)
{
    const auto below = std::floor (value);
    const auto fraction = value - below;
    auto result = below;

    // Rounds up past a half, and at exactly a half only from an odd floor: 2.5 stays 2, 3.5
    // becomes 4, and 5.75 (a border of 5 times 1.15) becomes 6.
    if (fraction > 0.5f || (fraction == 0.5f && std::fmod (below, 2.0f) != 0.0f))
        result += 1.0f;

    return static_cast<int> (result);
}

//==============================================================================
TindermoorLookAndFeel::TindermoorLookAndFeel()
{
    // Colours for the popup lists the plate opens: purple with white text, and the highlighted row
    // in yellow with the dark background colour as its text.
    setColour (juce::PopupMenu::backgroundColourId, purple);
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, yellow);
    setColour (juce::PopupMenu::highlightedTextColourId, bg);
    // The division box's own label never shows; the plate prints the division.
    setColour (juce::ComboBox::textColourId, juce::Colours::transparentWhite);
}

TindermoorLookAndFeel::~TindermoorLookAndFeel() = default;

// The colour passed in is ignored. At rest nothing is drawn, so the printed artwork shows; a press
// wins over a hover. The tint is inset 2 pixels on each side with corner radius 5, and the width
// and height are clamped at zero for buttons under 4 pixels.
void TindermoorLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    juce::Colour tint;

    if (shouldDrawButtonAsDown)
        tint = yellow.withAlpha (0.35f);
    else if (shouldDrawButtonAsHighlighted)
        tint = juce::Colours::white.withAlpha (0.06f);
    else
        return;

    const auto b = button.getLocalBounds().toFloat();
    g.setColour (tint);
    g.fillRoundedRectangle (b.getX() + 2.0f, b.getY() + 2.0f,
                            juce::jmax (b.getWidth() - 4.0f, 0.0f), juce::jmax (b.getHeight() - 4.0f, 0.0f), 5.0f);
}

void TindermoorLookAndFeel::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
    // The word TAP is printed on the panel.
}

juce::Font TindermoorLookAndFeel::getPopupMenuFont()
{
    return boldFont (15.0f);
}

void TindermoorLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
    // An invisible click area over the printed division box.
}

// A zero-sized label gives the selected item's text no area at all, on top of its transparent
// colour.
void TindermoorLookAndFeel::positionComboBoxText (juce::ComboBox&, juce::Label& label)
{
    label.setBounds (0, 0, 0, 0);
}

// Size class and pointer centre come from slider properties the editor sets; the class is clamped
// to 0..2 so it can never index past the three-entry tables, and a missing centre falls back to
// the middle of the bounds.
void TindermoorLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                              float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                              juce::Slider& slider)
{
    const auto& props = slider.getProperties();
    const auto k = juce::jlimit (0, 2, static_cast<int> (props.getWithDefault ("size", 0)));
    const auto cx = static_cast<float> (static_cast<double> (props.getWithDefault ("cx", (double) x + width * 0.5)));
    const auto cy = static_cast<float> (static_cast<double> (props.getWithDefault ("cy", (double) y + height * 0.5)));

    // Without the panel artwork the body is drawn here: a light grey disc of the table radius with
    // a 3-pixel dark outline.
    if (! plateHasArt)
    {
        const auto r = knobRadius[k];
        const juce::Rectangle<float> body (cx - r, cy - r, 2.0f * r, 2.0f * r);
        g.setColour (juce::Colour (0xFFC8C8C8u));
        g.fillEllipse (body);
        g.setColour (juce::Colour (0xFF3A3A3Au));
        g.drawEllipse (body, 3.0f);
    }

    const auto w = pointerWidth[k];
    const auto len = pointerLength[k];
    // With the editor's range of 3.665 to 8.901 radians, a slider at 0.5 gives 6.283 radians, a
    // full turn, so the pointer stands straight up.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    // Both paths are built pointing up from the origin; rotating before translating spins them
    // about the knob centre rather than the slider's corner.
    const auto transform = juce::AffineTransform::rotation (angle).translated (cx, cy);

    // A soft halo from the tip to half a width past the centre, then the solid core inside it.
    juce::Path halo;
    halo.addRoundedRectangle (-0.5f * w, -len, w, len + 0.5f * w, 0.5f * w);
    g.setColour (pointerColour.withAlpha (0.35f));
    g.fillPath (halo, transform);

    juce::Path core;
    // For a large knob (width 3.2, length 41) the halo spans x -1.6..1.6 and y -41..1.6, and the
    // core x -1.28..1.28 and y -40.7..0.3, leaving a soft edge all round.
    core.addRoundedRectangle (-0.4f * w, 0.3f - len, 0.8f * w, len, 0.4f * w);
    g.setColour (pointerColour);
    g.fillPath (core, transform);
}

//==============================================================================
// Slightly translucent, so the plate shows faintly through the preset menu.
static const juce::Colour menuBackground { 0xF6121110u };

// The alert window uses the menu's colour made fully opaque; text fields and buttons share the
// cream and accent colours.
PresetLookAndFeel::PresetLookAndFeel()
{
    setColour (juce::AlertWindow::backgroundColourId, menuBackground.withAlpha (1.0f));
    setColour (juce::AlertWindow::textColourId, uiCream);
    setColour (juce::AlertWindow::outlineColourId, uiCream.withAlpha (0.22f));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF1E1C1Au));
    setColour (juce::TextEditor::textColourId, uiCream);
    setColour (juce::TextEditor::outlineColourId, uiCream.withAlpha (0.25f));
    setColour (juce::TextEditor::focusedOutlineColourId, uiAccent.withAlpha (0.8f));
    setColour (juce::TextEditor::highlightColourId, uiAccent.withAlpha (0.35f));
    setColour (juce::CaretComponent::caretColourId, uiCream);
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF24221Fu));
    setColour (juce::TextButton::buttonOnColourId, uiAccent);
    setColour (juce::TextButton::textColourOffId, uiCream);
    setColour (juce::TextButton::textColourOnId, uiCream);
    // The alert window takes its text fields' outline from this colour.
    setColour (juce::ComboBox::outlineColourId, uiCream.withAlpha (0.25f));
    // The menu's own fill: the framework makes a menu whose background colour is opaque an
    // opaque component, and an opaque component with a translucent fill leaves traces of
    // whatever was painted there before.
    setColour (juce::PopupMenu::backgroundColourId, menuBackground);
}

PresetLookAndFeel::~PresetLookAndFeel() = default;

juce::Font PresetLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Fifty-five percent of the button height, capped at 14: a 24-pixel button gets 13.2, a
    // 30-pixel one gets 14.
    return uiFont (juce::jmin (static_cast<float> (buttonHeight) * 0.55f, 14.0f), 0.12f);
}

juce::Font PresetLookAndFeel::getAlertWindowTitleFont()   { return uiFont (16.0f, 0.12f); }
juce::Font PresetLookAndFeel::getAlertWindowMessageFont() { return uiFont (13.5f, 0.04f); }
juce::Font PresetLookAndFeel::getAlertWindowFont()        { return uiFont (14.0f, 0.04f); }
// At the fixed scale of 1.15 this is 13.225.
juce::Font PresetLookAndFeel::getPopupMenuFont()          { return uiFont (11.5f * menuScale, 0.1f); }

int PresetLookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
{
    // 5 times 1.15 is 5.75, which rounds to a 6-pixel border.
    return roundHalfToEven (5.0f * menuScale);
}

// Sizes must match what drawPopupMenuItemWithOptions draws: the text is measured upper-cased in
// the menu font, since that is how it is printed.
void PresetLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int,
                                                              int& idealWidth, int& idealHeight,
                                                              const juce::PopupMenu::Options&)
{
    const auto s = menuScale;

    if (isSeparator)
    {
        idealWidth = 50;
        // Separators get a fixed width of 50 and a height of 9 times 1.15 = 10.35, rounded to 10.
        idealHeight = roundHalfToEven (9.0f * s);
        return;
    }

    // Items are 17 times 1.15 = 19.55, so 20 pixels tall.
    idealHeight = roundHalfToEven (17.0f * s);
    // 52 times 1.15 = 59.8 pixels are added to the text width: 25 times scale is the left column
    // where the tick dot sits, and the rest is margin.
    idealWidth = roundHalfToEven (52.0f * s + glyphStringBounds (getPopupMenuFont(), text.toUpperCase()).getWidth());
}

void PresetLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                            const juce::PopupMenu::Options&)
{
    // The fill is the translucent menu colour, framed by a 1-pixel cream line at 20 percent.
    g.fillAll (menuBackground);
    g.setColour (uiCream.withAlpha (0.2f));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void PresetLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      bool isHighlighted, const juce::PopupMenu::Item& item,
                                                      const juce::PopupMenu::Options&)
{
    const auto s = menuScale;
    const auto r = area.toFloat();
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    if (item.isSeparator)
    {
        // A separator is a 1-pixel line centred in its row, 8 times scale short of each side,
        // clamped at zero for narrow rows.
        const auto lineWidth = juce::jmax (w - 16.0f * s, 0.0f);
        g.setColour (uiCream.withAlpha (0.16f));
        g.fillRect (x + w * 0.5f - lineWidth * 0.5f, y + h * 0.5f - 0.5f, lineWidth, 1.0f);
        return;
    }

    // Disabled rows get no hover fill, but a ticked row is always filled; the tick fill at 0.17 is
    // stronger than the hover fill at 0.10.
    if (item.isTicked || (isHighlighted && item.isEnabled))
    {
        g.setColour (uiAccent.withAlpha (item.isTicked ? 0.17f : 0.10f));
        g.fillRect (x + 1.0f, y, juce::jmax (w - 2.0f, 0.0f), h);
    }

    if (item.isTicked)
    {
        // The dot is 5 times scale across, starting 11 times scale in, so it sits inside the
        // 25-times-scale column left before the text.
        const auto d = 5.0f * s;
        g.setColour (uiAccent);
        g.fillEllipse (x + 11.0f * s, y + h * 0.5f - d * 0.5f, d, d);
    }

    const auto ownColour = ! item.colour.isTransparent();
    // An item's own colour wins over cream at 90 percent; disabled rows scale the alpha down to 35
    // percent, and an enabled hovered row is made fully opaque.
    auto colour = ownColour ? item.colour : uiCream.withAlpha (0.9f);

    if (! item.isEnabled)
        colour = colour.withMultipliedAlpha (0.35f);
    else if (isHighlighted)
        colour = colour.withAlpha (1.0f);

    g.setColour (colour);
    // Items with their own colour use a smaller 10-times-scale font than the menu font.
    g.setFont (ownColour ? uiFont (10.0f * s, 0.12f) : getPopupMenuFont());
    g.drawText (item.text.toUpperCase(),
                juce::Rectangle<float> (x + 25.0f * s, y, juce::jmax (w - 25.0f * s, 0.0f), h),
                juce::Justification::centredLeft, true);
}

void PresetLookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                               const juce::String& sectionName,
                                                               const juce::PopupMenu::Options&)
{
    const auto s = menuScale;
    const auto r = area.toFloat();

    // Headers are dimmer (40 percent cream) and smaller (8 times scale) than items; the
    // 4-times-scale top inset lowers the text within its area.
    g.setColour (uiCream.withAlpha (0.4f));
    g.setFont (uiFont (8.0f * s, 0.25f));
    g.drawText (sectionName.toUpperCase(),
                juce::Rectangle<float> (r.getX() + 12.0f * s, r.getY() + 4.0f * s,
                                        juce::jmax (r.getWidth() - 12.0f * s, 0.0f),
                                        juce::jmax (r.getHeight() - 4.0f * s, 0.0f)),
                juce::Justification::centredLeft, true);
}
