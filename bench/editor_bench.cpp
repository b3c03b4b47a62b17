// What the open window costs: a full repaint of the plate, and one idle timer tick with the
// meter strip it repaints, drawn by the framework's software renderer as a Linux window is.
// At 30 ticks a second, ms per idle tick x 3 is the percentage of one core. Run under a
// display (xvfb-run). Arguments: the display scale, and whether the editor keeps
// its pre-scaled copy of the artwork (1) or resamples the full-size image on every paint (0).
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
const juce::Rectangle<int> plateArea { 31, 73, 903, 558 };
const juce::Rectangle<int> meterStrip = juce::Rectangle<int> (539, 49, 236, 31) + plateArea.getPosition();

struct Window
{
    explicit Window (const benchmark::State& state)
        : scale ((float) state.range (0)),
          image (juce::Image::RGB, juce::roundToInt (965 * scale), juce::roundToInt (663 * scale), true, juce::SoftwareImageType())
    {
        editor.cacheArtwork = state.range (1) != 0;
    }

    // What the window's peer does for a dirty region: paint the editor clipped to it.
    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (area);
        editor.paintEntireComponent (g, false);
    }

    void tick() { editor.timerCallback(); }

    float scale;
    TindermoorProcessor proc;
    TindermoorEditor editor { proc };
    juce::Image image;
};

void BM_FullPlateRepaint (benchmark::State& state)
{
    Window w (state);
    w.tick();
    for (auto _ : state)
        w.paint (plateArea);
}

void BM_IdleTick (benchmark::State& state)
{
    Window w (state);
    w.tick();
    w.paint (w.editor.getLocalBounds());
    for (auto _ : state)
    {
        w.tick();
        w.paint (meterStrip);
    }
}

} // namespace

BENCHMARK (BM_FullPlateRepaint)->ArgsProduct ({ { 1, 2 }, { 1, 0 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_IdleTick)->ArgsProduct ({ { 1, 2 }, { 1, 0 } })->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
