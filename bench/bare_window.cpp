// The floor under the standalone program's idle figure: a bare framework window of the
// editor's size, with nothing of the plug-in in it. With the argument "strip" it also repaints
// the editor's meter strip 30 times a second, as the editor's timer does. scripts/measure-idle
// measures it next to the standalone program.
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct Content : juce::Component, private juce::Timer
{
    explicit Content (bool strip)
    {
        setSize (965, 663);
        if (strip)
            startTimerHz (30);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void timerCallback() override { repaint (570, 122, 236, 31); }
};

struct BareWindowApp : juce::JUCEApplication
{
    const juce::String getApplicationName() override { return "Bare window"; }
    const juce::String getApplicationVersion() override { return "1"; }

    void initialise (const juce::String& commandLine) override
    {
        window = std::make_unique<juce::DocumentWindow> ("Bare window", juce::Colours::black, 0);
        window->setContentOwned (new Content (commandLine.contains ("strip")), true);
        window->setVisible (true);
    }

    void shutdown() override { window.reset(); }

    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION (BareWindowApp)
