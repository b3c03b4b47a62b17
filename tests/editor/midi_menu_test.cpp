/*
 * Tests the MIDI context menu in two halves: the parameterised MidiMenuList checks the entries
 * shown for a control after a given MIDI state is set up, and MidiMenuResult checks what
 * MidiMenu::apply does to proc.midi for each choice. Helpers write straight into the processor's
 * ccMap, noteMap and learnTarget by target index, so each case sets its state without MIDI input.
 * In these tests a value of -1 in a map slot or in learnTarget means nothing is assigned or armed.
 */
#include "MenuTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testsupport;

namespace
{
// Short names for the entry kinds used in the expected lists.
constexpr auto item = MenuEntry::item;
constexpr auto header = MenuEntry::header;
constexpr auto separator = MenuEntry::separator;

// One table row: name labels the generated test, setUp may be empty, and control is the parameter
// id whose menu is built.
struct MidiMenuCase
{
    const char* name;
    std::function<void (TindermoorProcessor&)> setUp;
    const char* control;
    std::vector<Shown> expected;
};

// Indexes the map by CC or note number, 0..127 in these tests, and stores the target index;
// nothing here checks the range.
void ccTo (TindermoorProcessor& p, int cc, const char* id) { p.midi.ccMap[(size_t) cc] = targetIndexOf (p, id); }
void noteTo (TindermoorProcessor& p, int note, const char* id) { p.midi.noteMap[(size_t) note] = targetIndexOf (p, id); }
void arm (TindermoorProcessor& p, const char* id) { p.midi.learnTarget = targetIndexOf (p, id); }

class MidiMenuList : public ::testing::TestWithParam<MidiMenuCase>
{
protected:
    ProcessHome home;
    // home is declared first, so it is built before proc and destroyed after it.
    TindermoorProcessor proc;
};

TEST_P (MidiMenuList, ItemsTextsAndEnabling)
{
    const auto& c = GetParam();
    if (c.setUp)
        c.setUp (proc);

    // The assertion stops the case before entries could be given -1.
    const int target = MidiMenu::targetFor (proc.midi, c.control);
    ASSERT_GE (target, 0);
    EXPECT_EQ (shown (MidiMenu::entries (proc.midi, target)), c.expected);
    // The shown menu is made from the same list.
    EXPECT_EQ (shown (MidiMenu::build (proc.midi, target)), c.expected);
}

// Learn names the current CC or note, Forget for a control is enabled only when that control has
// an assignment, and Forget All only when any control has one; while the control is armed, Cancel
// replaces Learn. Note 60 reads C3 and note 3 reads D#-2.
INSTANTIATE_TEST_SUITE_P (
    Cases, MidiMenuList,
    ::testing::Values (
        MidiMenuCase { "NoAssignment", {}, "mix",
                       { { header, "MIX", 0, true, false },
                         { item, "MIDI Learn", 1, true, false },
                         { item, "Forget MIDI for MIX", 3, false, false },
                         { separator, "", 0, true, false },
                         { item, "Forget All MIDI Assignments", 4, false, false } } },
        MidiMenuCase { "MixOnCc7", [] (auto& p) { ccTo (p, 7, "mix"); }, "mix",
                       { { header, "MIX  (CC 7)", 0, true, false },
                         { item, "MIDI Learn (replace CC 7)", 1, true, false },
                         { item, "Forget MIDI for MIX", 3, true, false },
                         { separator, "", 0, true, false },
                         { item, "Forget All MIDI Assignments", 4, true, false } } },
        MidiMenuCase { "OtherControlWhileMixOnCc7", [] (auto& p) { ccTo (p, 7, "mix"); }, "reverbLowCut",
                       { { header, "LOW CUT", 0, true, false },
                         { item, "MIDI Learn", 1, true, false },
                         { item, "Forget MIDI for LOW CUT", 3, false, false },
                         { separator, "", 0, true, false },
                         { item, "Forget All MIDI Assignments", 4, true, false } } },
        MidiMenuCase { "TapOnNote60", [] (auto& p) { noteTo (p, 60, "tap"); }, "tap",
                       { { header, "TAP  (Note C3)", 0, true, false },
                         { item, "MIDI Learn (replace Note C3)", 1, true, false },
                         { item, "Forget MIDI for TAP", 3, true, false },
                         { separator, "", 0, true, false },
                         { item, "Forget All MIDI Assignments", 4, true, false } } },
        MidiMenuCase { "MixArmed", [] (auto& p) { arm (p, "mix"); }, "mix",
                       { { header, "MIX", 0, true, false },
                         { item, "Cancel MIDI Learn", 2, true, false },
                         { item, "Forget MIDI for MIX", 3, false, false },
                         { separator, "", 0, true, false },
                         { item, "Forget All MIDI Assignments", 4, false, false } } },
        MidiMenuCase { "OtherControlWhileMixArmed", [] (auto& p) { arm (p, "mix"); noteTo (p, 3, "outMode"); }, "outMode",
                       { { header, "OUT  (Note D#-2)", 0, true, false },
                         { item, "MIDI Learn (replace Note D#-2)", 1, true, false },
                         { item, "Forget MIDI for OUT", 3, true, false },
                         { separator, "", 0, true, false },
                         { item, "Forget All MIDI Assignments", 4, true, false } } }),
    [] (const auto& info) { return std::string (info.param.name); });

class MidiMenuResult : public ::testing::Test
{
protected:
    int target (const char* id) const { return targetIndexOf (proc, id); }

    // Counts slots in both maps that hold a target, -1 marking an empty slot.
    int assignedCount() const
    {
        int n = 0;
        for (const auto& e : proc.midi.ccMap)
            n += e.load() >= 0;
        for (const auto& e : proc.midi.noteMap)
            n += e.load() >= 0;
        return n;
    }

    ProcessHome home;
    TindermoorProcessor proc;
};

TEST_F (MidiMenuResult, LearnArmsAndMovesAnArmedLearn)
{
    // apply returns true for each choice that acts; learning another control while one is armed
    // moves the arm instead of adding a second.
    EXPECT_TRUE (MidiMenu::apply (proc.midi, target ("mix"), MidiMenu::learn));
    EXPECT_EQ (proc.midi.learnTarget.load(), target ("mix"));

    EXPECT_TRUE (MidiMenu::apply (proc.midi, target ("division"), MidiMenu::learn));
    EXPECT_EQ (proc.midi.learnTarget.load(), target ("division"));

    EXPECT_TRUE (MidiMenu::apply (proc.midi, target ("division"), MidiMenu::cancelLearn));
    EXPECT_EQ (proc.midi.learnTarget.load(), -1);
}

TEST_F (MidiMenuResult, ForgetTakesOnlyThatTarget)
{
    ccTo (proc, 7, "mix");
    noteTo (proc, 60, "mix");
    ccTo (proc, 8, "glitch");

    EXPECT_TRUE (MidiMenu::apply (proc.midi, target ("mix"), MidiMenu::forget));
    EXPECT_EQ (proc.midi.ccMap[7].load(), -1);
    EXPECT_EQ (proc.midi.noteMap[60].load(), -1);
    EXPECT_EQ (proc.midi.ccMap[8].load(), target ("glitch"));
}

TEST_F (MidiMenuResult, ForgetAllKeepsAnArmedLearn)
{
    ccTo (proc, 0, "mix");
    ccTo (proc, 127, "tap");
    noteTo (proc, 0, "freeze");
    noteTo (proc, 127, "inMode");
    arm (proc, "sustain");

    // Clears slots 0 and 127 of both maps, the ends of each range, yet keeps the armed learn on
    // sustain; the target passed in does not limit what is cleared.
    EXPECT_TRUE (MidiMenu::apply (proc.midi, target ("tempo"), MidiMenu::forgetAll));
    EXPECT_EQ (assignedCount(), 0);
    EXPECT_EQ (proc.midi.learnTarget.load(), target ("sustain"));
}

TEST_F (MidiMenuResult, DismissingChangesNothing)
{
    ccTo (proc, 7, "mix");
    arm (proc, "mix");

    // A dismissed menu reports false and leaves both the arm and the assignment.
    EXPECT_FALSE (MidiMenu::apply (proc.midi, target ("mix"), MidiMenu::dismissed));
    EXPECT_EQ (proc.midi.learnTarget.load(), target ("mix"));
    EXPECT_EQ (proc.midi.ccMap[7].load(), target ("mix"));
}

TEST_F (MidiMenuResult, AnUnknownControlHasNoMenu)
{
    EXPECT_EQ (MidiMenu::targetFor (proc.midi, "pitchSnap"), -1);
    EXPECT_EQ (MidiMenu::targetFor (proc.midi, ""), -1);
    // Target -1 and one past the last target both give an empty list, so an out-of-range target
    // builds no menu.
    EXPECT_TRUE (MidiMenu::entries (proc.midi, -1).empty());
    EXPECT_TRUE (MidiMenu::entries (proc.midi, (int) proc.midi.targets.size()).empty());
}
} // namespace
