/*
 * Mouse handling and painting for two kinds of plate control. RoundButton is a toggle whose
 * right-clicks go to onRightClick: mouseDown records whether the right button began the gesture,
 * and the matching drag and release then skip the toggle's own handling. It paints the shared on
 * or off artwork around its stored centre, or plain circles when the artwork is invalid.
 * ChoiceWord calls onRightClick on a right press and onClick on an undragged left release.
 */
#include "PluginEditor.h"

//==============================================================================
TindermoorEditor::RoundButton::RoundButton() = default;
TindermoorEditor::RoundButton::~RoundButton() = default;

void TindermoorEditor::RoundButton::mouseDown (const juce::MouseEvent& e)
{
    // Kept for the rest of the gesture so the base class sees none of a right-button press, drag
    // or release.
    rightDown = e.mods.isRightButtonDown();

    if (rightDown)
    {
        if (onRightClick)
            onRightClick();
        return;
    }

    juce::ToggleButton::mouseDown (e);
}

void TindermoorEditor::RoundButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightDown)
        juce::ToggleButton::mouseDrag (e);
}

void TindermoorEditor::RoundButton::mouseUp (const juce::MouseEvent& e)
{
    if (rightDown)
    {
        rightDown = false;
        return;
    }

    juce::ToggleButton::mouseUp (e);
}

void TindermoorEditor::RoundButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto lit = getToggleState();
    const auto* image = lit ? onImage : offImage;

    if (image != nullptr && image->isValid())
    {
        // The artwork is drawn at half its pixel size.
        const auto d = static_cast<float> (image->getWidth()) * 0.5f;
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (*image, { centre.x - d * 0.5f, centre.y - d * 0.5f, d, d },
                     juce::RectanglePlacement::stretchToFit, false);
    }
    else
    {
        // Fallback face: a white 34-pixel disc with a 20-pixel dot, red when on and dark when off.
        g.setColour (juce::Colours::white);
        g.fillEllipse (centre.x - 17.0f, centre.y - 17.0f, 34.0f, 34.0f);
        g.setColour (lit ? TindermoorLookAndFeel::red : TindermoorLookAndFeel::bg);
        g.fillEllipse (centre.x - 10.0f, centre.y - 10.0f, 20.0f, 20.0f);
    }

    // The hover glow only shows on an unlit button.
    if (! lit && shouldDrawButtonAsHighlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.fillEllipse (centre.x - 11.0f, centre.y - 11.0f, 22.0f, 22.0f);
    }
}

//==============================================================================
TindermoorEditor::ChoiceWord::ChoiceWord() = default;
TindermoorEditor::ChoiceWord::~ChoiceWord() = default;

void TindermoorEditor::ChoiceWord::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onRightClick)
        onRightClick();
}

void TindermoorEditor::ChoiceWord::mouseUp (const juce::MouseEvent& e)
{
    // Acts on the release, and only for a click that was not dragged.
    if (! e.mods.isRightButtonDown() && e.mouseWasClicked() && onClick)
        onClick();
}
