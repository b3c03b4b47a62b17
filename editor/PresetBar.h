#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The strip above the plate: the caption "PRESET" over a box with a previous chevron, the
// loaded preset's name with a drop triangle, and a next chevron. Presses go to the callbacks.
class PresetBar : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    PresetBar();
    ~PresetBar() override;

    // Shows the name in capitals, with " *" when the live parameters differ from the preset.
    void setPreset (const juce::String& name, bool modified);

    // The preset box on screen: the anchor and minimum width of the preset menu.
    juce::Rectangle<int> boxScreenArea();

    // 0 none, 1 previous, 2 next, 3 name.
    int zoneAt (juce::Point<float> position);

    static void drawChevron (juce::Graphics&, juce::Rectangle<float> area, bool pointsLeft, bool hot);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onPrevious;
    std::function<void()> onNext;
    std::function<void()> onOpenList;

    juce::Rectangle<float> box, prevZone, nextZone, nameZone;
    juce::String text { "TINDERKIN" };
    int hoverZone = 0;

private:
    void layout();
};
