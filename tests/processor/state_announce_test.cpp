// Changes to the saved state that move no parameter must reach the host, or it never marks its
// project modified and a quit loses them.
#include "MessageLoop.h"
#include "ProcessorFixture.h"
#include "StateAnnouncements.h"

#include <functional>

using namespace testsupport;

namespace
{
// Each test owns one processor rig and one `StateAnnouncements` listener attached to it for the
// whole test. The destructor detaches the listener before the members are destroyed, so the
// processor is never left pointing at a destroyed listener.
class StateAnnounceTest : public ::testing::Test
{
protected:
    StateAnnounceTest() { rig.p.addListener (&ear); }
    ~StateAnnounceTest() override { rig.p.removeListener (&ear); }

    // Sends one controller message on channel 1 at sample 0 through `processBlock` with a silent
    // stereo block. A learn driven this way goes through the audio path, as a live controller
    // would.
    void controller (int number, int value)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0);
        rig.p.processBlock (buffer, midi);
    }

    // Whatever `action` does, plus the message thread's next looks at the learn count (four a
    // second): an announcement expected is waited for, silence is listened to for 0.4 s.
    int announcementsOf (const std::function<void()>& action, bool expected)
    {
        // Drains announcements still pending from setup or an earlier action, so they are not
        // counted for this action.
        runMessageLoop (10);
        ear.count = 0;
        action();
        if (expected)
            runMessageLoopUntil ([this] { return ear.count > 0; }, 2000);
        else
            runMessageLoop (400);
        // Several announcements can arrive for one action, which is why the tests only ask for at
        // least one.
        return ear.count;
    }

    // Declared first, so the temporary home exists before the rig is built and is torn down after
    // it.
    TempHome home;
    Rig rig;
    StateAnnouncements ear;
    // Refers into `rig.p`, so it must be declared after `rig`.
    PresetManager& presets = rig.p.presets;
};
} // namespace

TEST_F (StateAnnounceTest, EveryChangeOfTheLoadedPresetOrTheMidiMapIsAnnounced)
{
    const int mix = targetIndex (rig.p, "mix");

    // The steps depend on their order: the rename needs "First" from the saves, and the delete
    // needs "Second" from the rename. An `ASSERT_TRUE` inside a lambda ends only that lambda, but
    // its failure is still recorded.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "save as", [&] { ASSERT_TRUE (presets.saveUser ("First")); } },
        { "save again under the same name", [&] { ASSERT_TRUE (presets.saveUser ("First")); } },
        { "rename the loaded preset", [&] { ASSERT_TRUE (presets.renameUser ("First", "Second")); } },
        { "delete the loaded preset", [&] { ASSERT_TRUE (presets.deleteUser ("Second")); } },
        { "load a factory preset", [&] { presets.loadFactory (0); } },
        { "step to the next preset", [&] { presets.step (+1); } },
        { "learn completed by a controller", [&] { rig.p.midi.learnTarget.store (mix); controller (7, 64); } },
    };

    for (const auto& [what, action] : changes)
        EXPECT_GE (announcementsOf (action, true), 1) << what;

    // Confirms that the learn step really mapped controller 7 to mix, so its announcement came
    // from a learn.
    EXPECT_EQ (rig.p.midi.ccMap[7].load(), mix);
}

TEST_F (StateAnnounceTest, WhatChangesNoSavedStateStaysQuiet)
{
    // Makes "Loaded" the loaded user preset, so later renames and deletes of other presets touch
    // something that is not loaded.
    ASSERT_TRUE (presets.saveUser ("Loaded"));
    // Restoring this exact snapshot later changes nothing that is saved.
    const auto state = save (rig.p);

    const std::pair<const char*, std::function<void()>> quiet[] = {
        { "the host reads the state", [&] { save (rig.p); } },
        { "the host restores a state", [&] { rig.p.setStateInformation (state.getData(), (int) state.getSize()); } },
        { "a refused save", [&] { EXPECT_FALSE (presets.saveUser ("  ")); } },
        { "renaming a preset that is not loaded",
          [&] { presets.fileFor ("Other").replaceWithText (presets.fileFor ("Loaded").loadFileAsString());
                // The copy gives "Other" a readable preset file, since a rename of a file that
                // does not read as a preset is refused. "Another" is deleted by the next step.
                EXPECT_TRUE (presets.renameUser ("Other", "Another")); } },
        { "deleting a preset that is not loaded", [&] { EXPECT_TRUE (presets.deleteUser ("Another")); } },
        { "a user preset that cannot be read", [&] { EXPECT_FALSE (presets.loadUser ("Missing")); } },
        { "arming a learn", [&] { rig.p.midi.learnTarget.store (targetIndex (rig.p, "glitch")); } },
        { "cancelling it", [&] { rig.p.midi.learnTarget.store (-1); } },
        { "a controller with nothing armed or learned", [&] { controller (20, 1); } },
    };

    // Each quiet action is listened to for the full 0.4 s and must produce no announcement.
    for (const auto& [what, action] : quiet)
        EXPECT_EQ (announcementsOf (action, false), 0) << what;
}
