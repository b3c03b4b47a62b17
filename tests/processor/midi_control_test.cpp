/*
 * Tests the processor's MIDI control layer: controller and note numbers map through ccMap and
 * noteMap to indexes in p.midi.targets, and p.midi.process turns a buffer of messages into
 * parameter writes, taps and learn completions. Each test builds a buffer, sends it through
 * process, then reads the parameters back, while GestureLog counts the gestures and value changes
 * the writes cause. Learning is armed by storing a target index in learnTarget (-1 when idle), and
 * a completed learn sets the map entry, lastLearned and learnCount. In these tests, process
 * returns true only for buffers in which a tap fired.
 */
#include "ProcessorFixture.h"

#include <thread>

using namespace testsupport;

namespace
{
// JUCE channels are 1-based, so the default of 1 is the first channel; tests pass 5, 9 or 16 to
// show that channels do not matter.
juce::MidiMessage cc (int number, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

// A note-on with velocity 0 is built here too; the tests use it as a note-on that counts as no
// press.
juce::MidiMessage noteOn (int number, int velocity = 100, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, number, (juce::uint8) velocity);
}

juce::MidiMessage noteOff (int number, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, number);
}

// Each message gets its own sample position (0, 1, 2 …), so the buffer hands them to process in
// the order of the list, and later events see what earlier ones did.
juce::MidiBuffer buffer (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer b;
    int pos = 0;
    for (const auto& m : messages)
        b.addEvent (m, pos++);
    return b;
}

// log is declared after p, so it is built after p and destroyed before it: its listeners are
// removed while the parameters still exist.
class MidiControlTest : public ::testing::Test
{
protected:
    // On an unknown id this records a failure and returns -1; stored in a map, -1 leaves that
    // number unassigned.
    int indexOf (const char* id) const
    {
        const int i = targetIndex (p, id);
        if (i < 0)
            ADD_FAILURE() << "no target " << id;
        return i;
    }

    // These write the maps directly, bypassing learning, so learnCount and lastLearned stay
    // untouched.
    void assignCc (int number, const char* id) { p.midi.ccMap[(size_t) number].store (indexOf (id)); }
    void assignNote (int number, const char* id) { p.midi.noteMap[(size_t) number].store (indexOf (id)); }

    bool send (std::initializer_list<juce::MidiMessage> messages) { return p.midi.process (buffer (messages)); }

    // The normalised 0..1 value, where valueOf gives the value in the parameter's own units.
    float normalised (const char* id) { return param (p, id).getValue(); }

    TindermoorProcessor p;
    GestureLog log { p };
};
} // namespace

// The 26 targets must come in registration order with their labels and kinds, and nothing may be
// assigned or armed at start.
TEST_F (MidiControlTest, TargetsInRegistrationOrder)
{
    struct Row
    {
        const char* id;
        const char* label;
        MidiControl::Kind kind;
    };
    const Row rows[] = {
        { "mix", "MIX", MidiControl::Continuous },        { "tempo", "TEMPO", MidiControl::Continuous },
        { "pitch", "PITCH", MidiControl::Continuous },    { "sustain", "SUSTAIN", MidiControl::Continuous },
        { "glitch", "GLITCH", MidiControl::Continuous },  { "dimension", "DIMENSION", MidiControl::Continuous },
        { "lofi", "LO-FI", MidiControl::Continuous },     { "downsample", "DOWN SAMPLE", MidiControl::Continuous },
        { "smear", "SMEAR", MidiControl::Continuous },    { "filter", "FILTER", MidiControl::Continuous },
        { "reverb", "REVERB", MidiControl::Continuous },  { "spread", "SPREAD", MidiControl::Continuous },
        { "lofiMod", "MOD", MidiControl::Continuous },    { "decay", "DECAY", MidiControl::Continuous },
        { "reverbLowCut", "LOW CUT", MidiControl::Continuous }, { "satDrive", "SATURATION", MidiControl::Continuous },
        { "inFx", "DRY IN FX", MidiControl::Toggle },     { "sync", "SYNC", MidiControl::Toggle },
        { "reverse", "REVERSE", MidiControl::Toggle },    { "freeze", "FREEZE", MidiControl::Toggle },
        { "reverbMod", "PLATE MOD", MidiControl::Toggle }, { "tilt", "MAYHEM", MidiControl::Toggle },
        { "division", "DIVISION", MidiControl::Choice },  { "inMode", "IN", MidiControl::Choice },
        { "outMode", "OUT", MidiControl::Choice },        { "tap", "TAP", MidiControl::Trigger },
    };

    // Asserting the count first keeps the loop's indexes into targets and rows in range.
    ASSERT_EQ (p.midi.targets.size(), 26u);
    for (size_t i = 0; i < 26; ++i)
    {
        const auto& t = p.midi.targets[i];
        EXPECT_EQ (t.paramId, rows[i].id);
        EXPECT_EQ (t.label, rows[i].label);
        EXPECT_EQ (t.kind, rows[i].kind);
        // The trigger has no parameter behind it; every other target points at the tree's own
        // parameter object.
        if (t.kind == MidiControl::Trigger)
            EXPECT_EQ (t.param, nullptr);
        else
            EXPECT_EQ (t.param, p.apvts.getParameter (rows[i].id));
    }

    // 128 entries per table cover every MIDI controller and note number; -1 means unassigned and
    // each last controller value starts at 0.
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ (p.midi.ccMap[(size_t) i].load(), -1);
        EXPECT_EQ (p.midi.noteMap[(size_t) i].load(), -1);
        EXPECT_EQ (p.midi.lastCcValue[(size_t) i], 0);
    }
    EXPECT_EQ (p.midi.learnTarget.load(), -1);
    EXPECT_EQ (p.midi.lastLearned.load(), -1);
    EXPECT_EQ (p.midi.learnCount.load(), 0);
}

// A controller value v sets the continuous target to v/127 normalised: 64 gives 64/127 = 0.503937.
TEST_F (MidiControlTest, ContinuousControllerAndNote)
{
    assignCc (7, "mix");
    log.clear();

    send ({ cc (7, 127) });
    EXPECT_FLOAT_EQ (normalised ("mix"), 1.0f);
    send ({ cc (7, 0) });
    EXPECT_FLOAT_EQ (normalised ("mix"), 0.0f);
    send ({ cc (7, 64) });
    EXPECT_NEAR (normalised ("mix"), 0.503937f, 1.0e-6f);
    // Each of the three differing values opened one gesture, closed it and changed the value once.
    EXPECT_EQ (log.begins, 3);
    EXPECT_EQ (log.ends, 3);
    EXPECT_EQ (log.changes, 3);

    // A repeated value writes nothing and opens no gesture.
    send ({ cc (7, 64), cc (7, 64, 16) });
    // Channel 16 reaches the same entry as channel 1, and 64 equals the current value, so neither
    // event writes.
    EXPECT_EQ (log.begins, 3);
    EXPECT_EQ (log.changes, 3);

    // Three events in one buffer: one gesture each, the last one stands.
    send ({ cc (7, 10), cc (7, 20, 5), cc (7, 30, 16) });
    // 10, 20 and 30 all differ from what precedes them, so 3 more gestures make 6, and 30/127 is
    // left.
    EXPECT_EQ (log.begins, 6);
    EXPECT_EQ (log.ends, 6);
    EXPECT_NEAR (normalised ("mix"), 30.0f / 127.0f, 1.0e-6f);

    // Note velocity, at most 1.
    assignNote (40, "sustain");
    send ({ noteOn (40, 100) });
    // sustain's units equal its normalised value here, so velocity 100 reads as 100/127.
    EXPECT_NEAR (valueOf (p, "sustain"), 100.0f / 127.0f, 1.0e-6f);
    send ({ noteOn (40, 127) });
    EXPECT_FLOAT_EQ (valueOf (p, "sustain"), 1.0f);
    // A note-off leaves a continuous target where the last note-on put it.
    send ({ noteOff (40) });
    EXPECT_FLOAT_EQ (valueOf (p, "sustain"), 1.0f);
}

// A write happens only when the new normalised value differs from the current one by at least one
// millionth.
TEST_F (MidiControlTest, ChangeBelowOneMillionthWritesNothing)
{
    assignCc (7, "mix");
    auto& mix = param (p, "mix");

    // The controller's 64/127 lies about 5e-7 below this, under the threshold: no gesture, no
    // change.
    mix.setValueNotifyingHost (64.0f / 127.0f + 0.0000005f);
    log.clear();
    send ({ cc (7, 64) });
    EXPECT_EQ (log.begins, 0);
    EXPECT_EQ (log.changes, 0);

    // At 2e-6 apart the write happens, and the value snaps back to exactly 64/127.
    mix.setValueNotifyingHost (64.0f / 127.0f + 0.000002f);
    log.clear();
    send ({ cc (7, 64) });
    EXPECT_EQ (log.begins, 1);
    EXPECT_FLOAT_EQ (mix.getValue(), 64.0f / 127.0f);
}

// Controller travel is converted through each parameter's own range, so steps and skew come from
// the parameter.
TEST_F (MidiControlTest, ControllerFollowsTheParameterRange)
{
    assignCc (1, "pitch");
    assignCc (2, "reverbLowCut");

    send ({ cc (1, 90) });
    const float pitch = valueOf (p, "pitch");
    // 48 × 90 / 127 = 34.016; minus 24 gives 10.016, rounded to the whole semitone 10.
    EXPECT_FLOAT_EQ (pitch, std::round (-24.0f + 48.0f * 90.0f / 127.0f));

    send ({ cc (2, 64) });
    auto& lowCut = param (p, "reverbLowCut");
    // The expectation uses the parameter's own convertFrom0to1, so the skew is the parameter's,
    // not restated by the test.
    EXPECT_NEAR (valueOf (p, "reverbLowCut"), lowCut.convertFrom0to1 (64.0f / 127.0f), 0.051f);
    EXPECT_LT (valueOf (p, "reverbLowCut"), 300.0f); // skewed: mid travel is far below the middle
}

// Toggles read a controller as off below 64 and on from 64 up; a value that keeps the current
// state opens no gesture.
TEST_F (MidiControlTest, Toggles)
{
    assignCc (3, "reverse");
    send ({ cc (3, 63) });
    EXPECT_FLOAT_EQ (valueOf (p, "reverse"), 0.0f);
    send ({ cc (3, 64) });
    EXPECT_FLOAT_EQ (valueOf (p, "reverse"), 1.0f);
    log.clear();
    send ({ cc (3, 127) });
    EXPECT_FLOAT_EQ (valueOf (p, "reverse"), 1.0f);
    EXPECT_EQ (log.begins, 0);
    send ({ cc (3, 0) });
    EXPECT_FLOAT_EQ (valueOf (p, "reverse"), 0.0f);

    // By note, each note-on with velocity above 0 flips the toggle.
    assignNote (50, "freeze");
    send ({ noteOn (50) });
    EXPECT_FLOAT_EQ (valueOf (p, "freeze"), 1.0f);
    send ({ noteOff (50), noteOn (50, 0) }); // note-off and velocity 0: nothing
    EXPECT_FLOAT_EQ (valueOf (p, "freeze"), 1.0f);
    send ({ noteOn (50) });
    EXPECT_FLOAT_EQ (valueOf (p, "freeze"), 0.0f);
    // Two flips in one buffer bring it back: 0 → 1 → 0.
    send ({ noteOn (50), noteOn (50) }); // two flips in one buffer
    EXPECT_FLOAT_EQ (valueOf (p, "freeze"), 0.0f);
}

// The five bands match rounding v × 4 / 127 to the nearest choice: 47 gives 1.48 → 1 and 48 gives
// 1.51 → 2; with two choices the split falls between 63 and 64 in the same way.
TEST_F (MidiControlTest, ChoiceBandsAndNoteSteps)
{
    assignCc (4, "division");
    for (int v = 0; v < 128; ++v)
    {
        const int band = v <= 15 ? 0 : v <= 47 ? 1 : v <= 79 ? 2 : v <= 111 ? 3 : 4;
        send ({ cc (4, v) });
        EXPECT_FLOAT_EQ (valueOf (p, "division"), (float) band) << v;
    }

    assignCc (5, "inMode");
    for (int v = 0; v < 128; ++v)
    {
        send ({ cc (5, v) });
        EXPECT_FLOAT_EQ (valueOf (p, "inMode"), v <= 63 ? 0.0f : 1.0f) << v;
    }

    // Notes step through the choices and wrap.
    assignNote (60, "division");
    // From the last choice, 4, one step wraps to 0, and two more steps reach 2.
    setValue (p, "division", 4);
    send ({ noteOn (60) });
    EXPECT_FLOAT_EQ (valueOf (p, "division"), 0.0f);
    send ({ noteOn (60), noteOn (60) });
    EXPECT_FLOAT_EQ (valueOf (p, "division"), 2.0f);

    assignNote (61, "inMode");
    // With two choices, each note alternates between them.
    setValue (p, "inMode", 0);
    send ({ noteOn (61) });
    EXPECT_FLOAT_EQ (valueOf (p, "inMode"), 1.0f);
    send ({ noteOn (61) });
    EXPECT_FLOAT_EQ (valueOf (p, "inMode"), 0.0f);
}

// A tap fires when the controller goes from below 64 to 64 or above, compared with its last value.
TEST_F (MidiControlTest, TapOnRisingEdgeOnly)
{
    assignCc (11, "tap");
    log.clear();
    // The last value starts at 0, and 0 is no rise.
    EXPECT_FALSE (send ({ cc (11, 0) }));
    EXPECT_TRUE (send ({ cc (11, 127) }));
    EXPECT_FALSE (send ({ cc (11, 127) }));
    EXPECT_FALSE (send ({ cc (11, 40) }));
    EXPECT_TRUE (send ({ cc (11, 100) }));
    EXPECT_FALSE (send ({ cc (11, 64) })); // from 100 to 64 is no rise
    // Within one buffer, 63 becomes the last value that the following 64 rises from.
    EXPECT_TRUE (send ({ cc (11, 63), cc (11, 64) }));
    // Two rises in one buffer still report a single tap.
    EXPECT_TRUE (send ({ cc (11, 0), cc (11, 127), cc (11, 0), cc (11, 127) }));

    assignNote (36, "tap");
    // Any note-on with velocity above 0 taps, on any channel; several in one buffer still give one
    // true.
    EXPECT_TRUE (send ({ noteOn (36) }));
    EXPECT_TRUE (send ({ noteOn (36), noteOn (36, 90, 9) }));
    EXPECT_FALSE (send ({ noteOff (36), noteOn (36, 0) }));
    EXPECT_EQ (log.changes, 0); // the trigger writes no parameter

    // A controller value arriving while unassigned is not remembered.
    EXPECT_FALSE (send ({ cc (12, 127) }));
    EXPECT_EQ (p.midi.lastCcValue[12], 0);
}

// The event that completes a learn moves no parameter; events after it in the same buffer already
// go through the new assignment.
TEST_F (MidiControlTest, LearnCompletesOnFirstControllerOrNoteOn)
{
    const int glitch = indexOf ("glitch");
    setValue (p, "glitch", 0.25f);
    p.midi.learnTarget.store (glitch);
    log.clear();

    // cc 20 at 90 completes the learn and does not return a tap; 127 then sets glitch to its top,
    // one gesture.
    EXPECT_FALSE (send ({ cc (20, 90), cc (20, 127) }));
    EXPECT_EQ (p.midi.ccMap[20].load(), glitch);
    EXPECT_EQ (p.midi.learnTarget.load(), -1);
    EXPECT_EQ (p.midi.lastLearned.load(), glitch);
    EXPECT_EQ (p.midi.learnCount.load(), 1);
    // The learning event moved nothing; the second one went through the new assignment.
    EXPECT_EQ (log.begins, 1);
    EXPECT_FLOAT_EQ (valueOf (p, "glitch"), 1.0f);
    // The last value is the 127 of the second event.
    EXPECT_EQ (p.midi.lastCcValue[20], 127);

    // Learning a note leaves the controllers' last values alone and fires nothing.
    const int tap = indexOf ("tap");
    p.midi.learnTarget.store (tap);
    EXPECT_FALSE (send ({ noteOn (70, 100, 3) }));
    EXPECT_EQ (p.midi.noteMap[70].load(), tap);
    EXPECT_EQ (p.midi.lastCcValue[20], 127);
    EXPECT_EQ (p.midi.learnCount.load(), 2);
    EXPECT_EQ (p.midi.lastLearned.load(), tap);
}

// The learning event's value is remembered as the last value, so that event cannot count as a
// rise; only 30 → 64 fires.
TEST_F (MidiControlTest, LearnedTapControllerNeedsARise)
{
    p.midi.learnTarget.store (indexOf ("tap"));
    EXPECT_FALSE (send ({ cc (11, 100) }));
    EXPECT_EQ (p.midi.lastCcValue[11], 100);
    EXPECT_FALSE (send ({ cc (11, 100) }));
    EXPECT_FALSE (send ({ cc (11, 30) }));
    EXPECT_TRUE (send ({ cc (11, 64) }));
}

// Only a controller or a note-on with velocity above 0 completes a learn; none of these messages
// do, and the note-off on note 60 does not flip reverse either.
TEST_F (MidiControlTest, OtherMessagesLeaveALearnArmed)
{
    const int smear = indexOf ("smear");
    assignNote (60, "reverse");
    p.midi.learnTarget.store (smear);

    send ({ noteOff (60), juce::MidiMessage::programChange (1, 5), juce::MidiMessage::pitchWheel (1, 9000),
            juce::MidiMessage::aftertouchChange (1, 60, 70), juce::MidiMessage::channelPressureChange (1, 40),
            juce::MidiMessage::midiClock(), noteOn (61, 0) });
    EXPECT_EQ (p.midi.learnTarget.load(), smear);
    EXPECT_EQ (p.midi.learnCount.load(), 0);
    EXPECT_EQ (p.midi.noteMap[60].load(), indexOf ("reverse"));
    EXPECT_EQ (p.midi.noteMap[61].load(), -1);
    EXPECT_FLOAT_EQ (valueOf (p, "reverse"), 0.0f);

    // Re-arming replaces the target; cancelling leaves the assignments.
    p.midi.learnTarget.store (indexOf ("reverb"));
    p.midi.learnTarget.store (-1);
    send ({ cc (1, 10) });
    EXPECT_EQ (p.midi.ccMap[1].load(), -1);
    EXPECT_EQ (p.midi.learnCount.load(), 0);
}

// Learning gives the number to the armed target, takes it from its former owner and clears the
// armed target's other controllers and notes; the note table is separate, so note 5 keeps mix.
TEST_F (MidiControlTest, LearningMovesANumberBetweenTargets)
{
    const int smear = indexOf ("smear");
    const int reverb = indexOf ("reverb");
    assignCc (5, "reverb");
    assignCc (9, "smear");
    assignNote (60, "smear");
    assignNote (5, "mix"); // the note of the same number is independent

    p.midi.learnTarget.store (smear);
    send ({ cc (5, 1) });

    EXPECT_EQ (p.midi.ccMap[5].load(), smear);
    EXPECT_EQ (p.midi.ccMap[9].load(), -1);
    EXPECT_EQ (p.midi.noteMap[60].load(), -1);
    EXPECT_EQ (p.midi.noteMap[5].load(), indexOf ("mix"));
    // A target with no assignment has empty text.
    EXPECT_EQ (p.midi.assignmentText (reverb), "");
    EXPECT_EQ (p.midi.assignmentText (smear), "CC 5");
}

// A controller and a note of the same number drive their own targets from one buffer.
TEST_F (MidiControlTest, ControllerAndNoteOfOneNumberSideBySide)
{
    assignCc (60, "mix");
    assignNote (60, "reverse");
    send ({ cc (60, 127), noteOn (60) });
    EXPECT_FLOAT_EQ (valueOf (p, "mix"), 1.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "reverse"), 1.0f);
}

// Numbers up to 127 can be learned, on channel 1 + n % 16: 120 on channel 9 up to 127 on channel
// 16.
TEST_F (MidiControlTest, HighNumbersAndEveryChannel)
{
    for (int n = 120; n <= 127; ++n)
    {
        p.midi.learnTarget.store (indexOf ("dimension"));
        send ({ cc (n, 0, 1 + (n % 16)) });
        EXPECT_EQ (p.midi.ccMap[(size_t) n].load(), indexOf ("dimension")) << n;
        send ({ cc (n, n) });
        EXPECT_NEAR (valueOf (p, "dimension"), (float) n / 127.0f, 1.0e-6f) << n;
    }

    // All 16 channels drive the same controller entry; the value ch shows which event went
    // through.
    assignCc (7, "mix");
    for (int ch = 1; ch <= 16; ++ch)
    {
        send ({ cc (7, ch) });
        EXPECT_NEAR (valueOf (p, "mix"), (float) ch / 127.0f, 1.0e-6f) << ch;
    }
}

// 26 is one past the last target index and 1000 far beyond it: both entries are skipped without a
// write or a tap.
TEST_F (MidiControlTest, EntriesNamingNoTargetAreIgnored)
{
    p.midi.ccMap[1].store (26);
    p.midi.noteMap[1].store (1000);
    log.clear();
    EXPECT_FALSE (send ({ cc (1, 127), noteOn (1) }));
    EXPECT_EQ (log.changes, 0);
}

// forget clears the target from both tables, but leaves other targets, the armed learn and the
// last controller values alone.
TEST_F (MidiControlTest, ForgetRemovesOnlyThatTarget)
{
    const int mix = indexOf ("mix");
    assignCc (1, "mix");
    assignCc (2, "reverb");
    assignNote (1, "mix");
    assignNote (127, "mix");
    p.midi.learnTarget.store (mix);
    p.midi.lastCcValue[1] = 55;

    p.midi.forget (mix);
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_NE (p.midi.ccMap[(size_t) i].load(), mix);
        EXPECT_NE (p.midi.noteMap[(size_t) i].load(), mix);
    }
    EXPECT_EQ (p.midi.ccMap[2].load(), indexOf ("reverb"));
    EXPECT_EQ (p.midi.learnTarget.load(), mix);
    EXPECT_EQ (p.midi.lastCcValue[1], 55);
}

// A controller assignment is named before a note: mix has note 10 and CC 3 and reads "CC 3"; of
// pitch's notes 72 and 61, the lower, 61, is named.
TEST_F (MidiControlTest, AssignmentText)
{
    const int a = indexOf ("mix"), b = indexOf ("pitch"), c = indexOf ("tap");
    assignNote (10, "mix");
    assignCc (3, "mix");
    assignNote (72, "pitch");
    assignNote (61, "pitch");

    EXPECT_EQ (p.midi.assignmentText (a), "CC 3");
    EXPECT_EQ (p.midi.assignmentText (b), "Note C#3");
    EXPECT_EQ (p.midi.assignmentText (c), "");

    // Note names use 60 = C3, with octave n / 12 − 2: 0 is C-2, 127 = 10 × 12 + 7 is G8, 23 is
    // B-1.
    const std::pair<int, const char*> names[] = { { 60, "Note C3" }, { 0, "Note C-2" }, { 127, "Note G8" },
                                                  { 70, "Note A#3" }, { 23, "Note B-1" } };
    for (const auto& [note, text] : names)
    {
        // Forgetting before each assignment leaves tap with exactly one note.
        p.midi.forget (c);
        assignNote (note, "tap");
        EXPECT_EQ (p.midi.assignmentText (c), text);
    }
}

// The main thread arms and completes one learn per round; the observer checks after learnCount
// moves, and each round waits for its acknowledgement.
TEST_F (MidiControlTest, LearnPublishesTheCountLast)
{
    // An observer that sees the count move must find the assignment and lastLearned in
    // place and the learn disarmed.
    constexpr int rounds = 20000;
    std::atomic<int> acknowledged { 0 };
    std::atomic<int> faults { 0 };

    std::thread observer ([&] {
        for (int k = 1; k <= rounds; ++k)
        {
            while (p.midi.learnCount.load() < k)
                std::this_thread::yield();
            // The same formulas the main loop uses, so both sides agree on round k's target and
            // number.
            const int target = (k - 1) % 25;
            const int number = (k - 1) % 128;
            if (p.midi.ccMap[(size_t) number].load() != target || p.midi.lastLearned.load() != target
                || p.midi.learnTarget.load() != -1)
                faults.fetch_add (1);
            acknowledged.store (k);
        }
    });

    for (int k = 1; k <= rounds; ++k)
    {
        // (k − 1) % 25 arms the targets 0 to 24 in turn.
        p.midi.learnTarget.store ((k - 1) % 25);
        p.midi.process (buffer ({ cc ((k - 1) % 128, 0) }));
        // Waiting here keeps the next round's arm from being seen while the observer checks round
        // k.
        while (acknowledged.load() < k)
            std::this_thread::yield();
    }
    observer.join();
    EXPECT_EQ (faults.load(), 0);
    // Every round completed exactly one learn.
    EXPECT_EQ (p.midi.learnCount.load(), rounds);
}
