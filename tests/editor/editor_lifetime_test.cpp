/*
 * Tests that several editors can share one processor and be destroyed in either order, and that
 * repeatedly opening and closing an editor while audio runs makes no heap allocation inside
 * processBlock. Two helpers find the plate child and a slider on it purely by their exact bounds.
 * AudioThread prepares the processor, maps CC 7 to the mix target and then calls processBlock in a
 * loop on its own thread until stop() joins it. It publishes its block and allocation counts
 * through atomics, which the test reads only after stopping it.
 */
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "AllocCounter.h"
#include "EditorTestUtil.h"
#include "MenuTestUtil.h"
#include "../processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace testsupport;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The plate child of an editor: the component at (31, 73, 903, 558).
juce::Component* plateOf (juce::Component& editor)
{
    // The plate is found by its exact bounds, not by type; if the layout moves, these numbers must
    // follow or every lookup returns null.
    for (auto* c : editor.getChildren())
        if (c->getBounds() == juce::Rectangle<int> (31, 73, 903, 558))
            return c;
    return nullptr;
}

// The knob slider of the plate at the given plate bounds.
juce::Slider* sliderAt (juce::Component& editor, juce::Rectangle<int> bounds)
{
    // Returns null when the plate is missing or no slider on it has exactly these bounds; callers
    // assert non-null before use.
    if (auto* plate = plateOf (editor))
        for (auto* c : plate->getChildren())
            if (auto* s = dynamic_cast<juce::Slider*> (c); s != nullptr && s->getBounds() == bounds)
                return s;
    return nullptr;
}

// In plate coordinates, not window coordinates.
const juce::Rectangle<int> mixSliderBounds { 83, 121, 101, 101 };

// A host's audio thread: blocks of clicks with a controller sweep on CC 7 (learned on MIX),
// counting every heap allocation made inside processBlock.
class AudioThread
{
public:
    explicit AudioThread (TindermoorProcessor& p) : proc (p)
    {
        // The CC mapping and prepareToPlay both come before the thread starts, so the first block
        // already routes the sweep to mix.
        proc.midi.ccMap[7].store (targetIndex (proc, "mix"));
        proc.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        proc.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    // Joining here keeps run() from using proc after this object is gone; in the test it is
    // declared after the processor, so it is destroyed first.
    ~AudioThread() { stop(); }

    void stop()
    {
        // Clearing the flag first lets the loop exit at its next check, and join then waits for
        // the block in progress; a second call finds the thread no longer joinable.
        running = false;
        if (thread.joinable())
            thread.join();
    }

    // Written only by the audio thread; read by the test after stop() has joined it.
    std::atomic<size_t> allocations { 0 };
    std::atomic<int> blocks { 0 };

private:
    void run()
    {
        // The buffers are created once, outside any AllocationScope, and reused for every block.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (64);
        long long sample = 0;

        while (running)
        {
            for (int i = 0; i < blockSize; ++i, ++sample)
            {
                // a decaying click four times a second: the detector captures now and then
                const auto phase = (int) (sample % 12000);
                // phase repeats every 12000 samples, which is four times a second at 48 kHz; it
                // decays with a 400-sample time constant and flips sign every sample, e.g. phase
                // 400 gives 0.8 * e^-1, about 0.294.
                const auto v = 0.8f * std::exp (-phase / 400.0f) * (phase % 2 == 0 ? 1.0f : -1.0f);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            const auto n = blocks.load();
            // The controller value rises by one per block and wraps, e.g. block 130 sends 2, so
            // the mapped mix value keeps changing; one event at offset 0.
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, n % 128), 0);

            {
                // Only allocations inside processBlock are counted; filling the buffer, adding the
                // event and clearing lie outside the scope.
                AllocationScope scope;
                proc.processBlock (buffer, midi);
                allocations += scope.count();
            }
            // Cleared after each block so every block carries exactly one CC event.
            midi.clear();
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    TindermoorProcessor& proc;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace

TEST (EditorLifetime, TwoEditorsOnOneProcessorFollowItAndCloseInEitherOrder)
{
    TempHome home;
    TindermoorProcessor proc;
    auto first = std::make_unique<TindermoorEditor> (proc);
    auto second = std::make_unique<TindermoorEditor> (proc);
    // Every editor opens at 965 x 663.
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 0, 965, 663));
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (0, 0, 965, 663));

    setValue (proc, "mix", 0.25f);
    // Lets the editors' message-thread updates carry the new parameter value into their sliders
    // before they are read.
    runMessageLoop (100);
    for (auto* editor : { first.get(), second.get() })
    {
        auto* mix = sliderAt (*editor, mixSliderBounds);
        ASSERT_NE (mix, nullptr);
        EXPECT_NEAR (mix->getValue(), 0.25, 1e-6);
    }

    // The first one goes; the second still follows the processor and paints.
    first.reset();
    setValue (proc, "mix", 0.75f);
    runMessageLoop (100);
    auto* mix = sliderAt (*second, mixSliderBounds);
    ASSERT_NE (mix, nullptr);
    EXPECT_NEAR (mix->getValue(), 0.75, 1e-6);
    // One timer tick is run directly on the surviving editor after the other has been destroyed.
    second->timerCallback();
    EXPECT_TRUE (renderComponent (*second, 1.0f).isValid());
    second.reset();

    // And the other order.
    first = std::make_unique<TindermoorEditor> (proc);
    second = std::make_unique<TindermoorEditor> (proc);
    runMessageLoop (50);
    second.reset();
    runMessageLoop (50);
    first.reset();
    runMessageLoop (50);
}

TEST (EditorLifetime, OpenAndCloseFiftyTimesWhileAudioRunsWithoutAllocatingOnTheAudioThread)
{
    TempHome home;
    TindermoorProcessor proc;
    // Taken before audio starts, so the final check shows the CC sweep reached the parameter.
    const auto mixBefore = valueOf (proc, "mix");
    AudioThread audio (proc);

    for (int round = 0; round < 50; ++round)
    {
        // As a host opens its plug-in window: through the processor, which keeps the editor.
        std::unique_ptr<juce::AudioProcessorEditor> editor (proc.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        ASSERT_NE (dynamic_cast<TindermoorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (proc.getActiveEditor(), editor.get());

        // Every fifth round runs the loop longer, e.g. rounds 0, 5, 10 get 80 instead of 10.
        runMessageLoop (round % 5 == 0 ? 80 : 10); // a few timer ticks now and then
        renderComponent (*editor, 1.0f);
        editor.reset();
        EXPECT_EQ (proc.getActiveEditor(), nullptr);
    }

    runMessageLoop (50);
    // Stopped before the counters are read, so the audio thread is no longer writing them.
    audio.stop();
    EXPECT_GT (audio.blocks.load(), 100);
    EXPECT_NE (valueOf (proc, "mix"), mixBefore) << "the controller sweep reached the parameter";
    EXPECT_EQ (audio.allocations.load(), 0u);
}
