#pragma once

#include "editor/PluginEditor.h"
#include "tests/processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testsupport
{
// Records the areas a component asks to repaint (a component with a cached image hands every
// repaint to it), so a test can see exactly what a change invalidates.
struct RepaintLog : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { areas.push_back ({ 0, 0, 903, 558 }); return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return false; }
    void releaseResources() override {}

    std::vector<juce::Rectangle<int>> areas;
};

// A processor and its editor in a temporary home; right-clicks are recorded instead of
// opening the MIDI menu.
struct EditorFixture : ::testing::Test
{
    EditorFixture() { openEditor(); }

    ~EditorFixture() override
    {
        editor.reset();
        TindermoorEditor::withheldImages.clear();
    }

    void openEditor()
    {
        editor.reset();
        editor = std::make_unique<TindermoorEditor> (proc);
        editor->openMidiMenu = [this] (const juce::String& id) { menuRequests.add (id); };
    }

    // The plate areas that `action` asks to repaint (the plate owns the log meanwhile).
    template <typename Action>
    std::vector<juce::Rectangle<int>> repaintsDuring (Action&& action)
    {
        auto* log = new RepaintLog();
        editor->plate.setCachedComponentImage (log);
        log->areas.clear();   // installing it repaints the plate
        action();
        auto areas = std::move (log->areas);
        editor->plate.setCachedComponentImage (nullptr);
        return areas;
    }

    // Paints the plate on its own, at the given scale.
    juce::Image renderPlate (float scale = 1.0f)
    {
        auto& plate = editor->plate;
        juce::Image image (juce::Image::ARGB, (int) (plate.getWidth() * scale), (int) (plate.getHeight() * scale), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        plate.paintEntireComponent (g, false);
        return image;
    }

    TempHome home;
    TindermoorProcessor proc;
    std::unique_ptr<TindermoorEditor> editor;
    juce::StringArray menuRequests;
};
} // namespace testsupport
