#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Bounds of a single line of text as the framework's glyph arrangement lays it out (what the
// newer framework offers as GlyphArrangement::getStringBounds).
juce::Rectangle<float> glyphStringBounds (const juce::Font& font, const juce::String& text);

// Nearest whole number, halves to even.
int roundHalfToEven (float value);

// Installed on the whole editor: knob pointers over the printed knob bodies, the TAP button's
// press and hover tint, the invisible division box and the colours of the plate's popup lists.
class TindermoorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TindermoorLookAndFeel();
    ~TindermoorLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    // Set by the editor: false when the panel artwork is missing, so the knob bodies are drawn here.
    bool plateHasArt = true;

    static inline const juce::Colour pointerColour { 0xFF1C1A18u };
    static inline const juce::Colour bg            { 0xFF292929u };
    static inline const juce::Colour purple        { 0xFF673165u };
    static inline const juce::Colour yellow        { 0xFFF2E378u };
    static inline const juce::Colour red           { 0xFFE0342Cu };
    static inline const juce::Colour valueText     { 0xFFEEEEEEu };
    static inline const juce::Colour bpmYellow     { 0xFFEECD5Au };

    // Per knob size class (0 large, 1 medium, 2 small), in plate units.
    static constexpr float knobRadius[3]    { 46.0f, 31.5f, 20.5f };
    static constexpr float pointerWidth[3]  { 3.2f, 2.2f, 1.9f };
    static constexpr float pointerLength[3] { 41.0f, 27.5f, 17.5f };
};

// The preset menu and the preset dialogs: a dark, slightly translucent menu with cream
// capitals, accent ticks and section headers in the embedded font, every size scaled by menuScale.
class PresetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PresetLookAndFeel();
    ~PresetLookAndFeel() override;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area,
                                       bool isHighlighted, const juce::PopupMenu::Item& item,
                                       const juce::PopupMenu::Options&) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics&, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName,
                                                const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                               int standardMenuItemHeight, int& idealWidth,
                                               int& idealHeight, const juce::PopupMenu::Options&) override;
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) override;

    const float menuScale = 1.15f;
};
