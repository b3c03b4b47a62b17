/*
 * Tests the preset manager against a local copy of the factory list. A preset carries 22
 * parameters: all 26 except inMode, outMode, freeze and pitchSnap. Each preset stores only values
 * that differ from the defaults and is completed by the defaults when it loads. PresetsTest builds
 * a TempHome, a processor and a gesture log, in that order, so each test starts at Tinderkin and
 * can count the begin, change and end gestures that loads send. The tests cover loading, capture,
 * stepping through factory then user entries, user files, and restoreFromState, which rebuilds the
 * loaded reference from the state's presetName and presetIsUser without changing parameters.
 */
#include "ProcessorFixture.h"

#include <limits>
#include <map>

using namespace testsupport;

namespace
{
using Values = std::map<juce::String, float>;

// The defaults of the 22 carried parameters.
const Values defaults = {
    { "decay", 0.5f },   { "dimension", 0.0f }, { "division", 2.0f }, { "downsample", 0.0f }, { "filter", 0.0f },
    { "glitch", 0.0f },  { "inFx", 0.0f },      { "lofi", 0.0f },     { "lofiMod", 0.5f },    { "mix", 0.5f },
    { "pitch", 0.0f },   { "reverb", 0.0f },    { "reverbLowCut", 80.0f }, { "reverbMod", 0.0f }, { "reverse", 0.0f },
    { "satDrive", 0.0f }, { "smear", 0.0f },    { "spread", 0.5f },   { "sustain", 0.55f },   { "sync", 0.0f },
    { "tempo", 100.0f }, { "tilt", 0.0f },
};

// Builds the full 22-value map a preset should load: the defaults with each stored entry
// overwriting its id, so an empty map gives the defaults.
Values completed (const Values& stored)
{
    auto v = defaults;
    for (const auto& [id, value] : stored)
        v[id] = value;
    return v;
}

struct Factory
{
    const char* name;
    Values stored;
};

// Kept in the factory list's order, so index i here matches loadFactory(i); Tinderkin stores
// nothing and therefore equals the defaults.
const Factory factoryTable[] = {
    { "Tinderkin", {} },
    { "Mirror Octave",
      { { "mix", 0.45f }, { "pitch", 12 }, { "sustain", 0.75f }, { "dimension", 0.35f }, { "smear", 0.3f },
        { "reverb", 0.45f }, { "decay", 0.7f }, { "reverbMod", 1 }, { "filter", 0.12f } } },
    { "Fifth Dimension",
      { { "mix", 0.45f }, { "pitch", 7 }, { "sustain", 0.7f }, { "dimension", 0.3f }, { "spread", 0.8f },
        { "reverb", 0.3f } } },
    { "Stutter Machine",
      { { "mix", 0.55f }, { "division", 3 }, { "sustain", 0.45f }, { "glitch", 0.85f }, { "satDrive", 0.4f },
        { "spread", 0.7f } } },
    { "Cloud Bank",
      { { "mix", 0.5f }, { "sustain", 0.9f }, { "smear", 0.7f }, { "dimension", 0.5f }, { "lofi", 0.15f },
        { "filter", -0.25f }, { "reverb", 0.6f }, { "decay", 0.85f }, { "reverbMod", 1 } } },
    { "Tape Ghost",
      { { "mix", 0.5f }, { "sustain", 0.6f }, { "lofi", 0.6f }, { "lofiMod", 0.7f }, { "downsample", 0.25f },
        { "dimension", 0.25f }, { "satDrive", 0.35f }, { "filter", -0.35f } } },
    { "Rewind", { { "mix", 0.5f }, { "reverse", 1 }, { "sustain", 0.7f }, { "smear", 0.5f }, { "reverb", 0.35f } } },
    { "Sub Signal",
      { { "mix", 0.5f }, { "pitch", -12 }, { "sustain", 0.5f }, { "downsample", 0.55f }, { "satDrive", 0.6f },
        { "filter", -0.3f } } },
    { "Endless Echo",
      { { "mix", 0.45f }, { "sustain", 0.6f }, { "smear", 0.4f }, { "reverb", 0.7f }, { "decay", 1 },
        { "reverbLowCut", 200 }, { "reverbMod", 1 } } },
    { "Total Mayhem",
      { { "mix", 0.55f }, { "tilt", 1 }, { "sustain", 0.6f }, { "spread", 0.9f }, { "reverb", 0.25f } } },
};

class PresetsTest : public ::testing::Test
{
protected:
    // Compares each expected id with the live parameter in plain units, within 1e-5.
    void expectLive (const Values& expected)
    {
        for (const auto& [id, value] : expected)
            EXPECT_NEAR (valueOf (p, id.toRawUTF8()), value, 1.0e-5f) << id;
    }

    // Writes directly to the file the manager uses for that name; on failure the ASSERT ends only
    // this helper, not the calling test.
    void writeUserFile (const juce::String& name, const Values& values)
    {
        PresetManager::Preset preset { name, values };
        ASSERT_TRUE (PresetManager::writeFile (p.presets.fileFor (name), preset));
    }

    juce::String loadedKey() const
    {
        // The prefix tells a user entry from a factory entry of the same name, as with the user
        // preset Rewind.
        return (p.presets.loadedIsUser ? "U:" : "F:") + p.presets.loaded.name;
    }

    // Members are built in declaration order: home first, then the processor, then the log, which
    // is given the processor.
    TempHome home;
    TindermoorProcessor p;
    GestureLog log { p };
};
} // namespace

TEST_F (PresetsTest, ConstructionRecordsTinderkin)
{
    // A new processor records Tinderkin as loaded, holding the full defaults. It writes presetName
    // and presetIsUser into the state, with the flag stored as 0, and sends no parameter change.
    EXPECT_EQ (p.presets.loaded.name, "Tinderkin");
    EXPECT_FALSE (p.presets.loadedIsUser);
    EXPECT_EQ (p.presets.loaded.values, defaults);
    EXPECT_EQ (p.apvts.state.getProperty ("presetName").toString(), "Tinderkin");
    EXPECT_TRUE (p.apvts.state.hasProperty ("presetIsUser"));
    EXPECT_FALSE ((bool) p.apvts.state.getProperty ("presetIsUser"));
    EXPECT_EQ (p.apvts.state.getProperty ("presetIsUser").toString(), "0");
    EXPECT_EQ (log.changes, 0);
}

TEST_F (PresetsTest, FactoryListCompletedByDefaults)
{
    const auto& list = PresetManager::factory();
    ASSERT_EQ (list.size(), 10u);
    // factory() returns the same list object on every call; its entries hold only the stored
    // values, and withDefaults completes them without changing the name.
    EXPECT_EQ (&list, &PresetManager::factory());

    for (size_t i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (factoryTable[i].name);
        EXPECT_EQ (list[i].name, factoryTable[i].name);
        EXPECT_EQ (list[i].values, factoryTable[i].stored);
        const auto full = p.presets.withDefaults (list[i]);
        EXPECT_EQ (full.name, factoryTable[i].name);
        EXPECT_EQ (full.values, completed (factoryTable[i].stored));
    }
}

TEST_F (PresetsTest, LoadingSetsCarriedValuesAndNeverTheOtherFour)
{
    // The four parameters that presets do not carry are moved off their defaults first, so any
    // load that touched them would show.
    setValue (p, "inMode", 1);
    setValue (p, "outMode", 0);
    setValue (p, "freeze", 1);
    setValue (p, "pitchSnap", 0);

    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (factoryTable[i].name);
        p.presets.loadFactory (i);
        expectLive (completed (factoryTable[i].stored));
        EXPECT_EQ (p.presets.loaded.name, factoryTable[i].name);
        EXPECT_FALSE (p.presets.loadedIsUser);
        EXPECT_EQ (p.apvts.state.getProperty ("presetName").toString(), factoryTable[i].name);
        EXPECT_FLOAT_EQ (valueOf (p, "inMode"), 1.0f);
        EXPECT_FLOAT_EQ (valueOf (p, "outMode"), 0.0f);
        EXPECT_FLOAT_EQ (valueOf (p, "freeze"), 1.0f);
        EXPECT_FLOAT_EQ (valueOf (p, "pitchSnap"), 0.0f);
    }

    // Rewind after Stutter Machine brings back what Stutter Machine set.
    p.presets.loadFactory (3);
    p.presets.loadFactory (6);
    EXPECT_FLOAT_EQ (valueOf (p, "division"), 2.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "glitch"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "satDrive"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "spread"), 0.5f);

    // Every factory load resets tempo, sync and Dry Through FX.
    setValue (p, "tempo", 133.3f);
    setValue (p, "sync", 1);
    setValue (p, "inFx", 1);
    // No factory preset stores tempo, sync or inFx, so loading Total Mayhem puts all three back to
    // their defaults.
    p.presets.loadFactory (9);
    EXPECT_FLOAT_EQ (valueOf (p, "tempo"), 100.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "sync"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "inFx"), 0.0f);
}

TEST_F (PresetsTest, OneGesturePerChangedParameterAndNoneForEqualValues)
{
    p.presets.loadFactory (0); // already at the defaults
    EXPECT_EQ (log.begins, 0);
    EXPECT_EQ (log.changes, 0);

    p.presets.loadFactory (6); // Rewind's mix is the default; reverse, sustain, smear and reverb differ
    // Each differing parameter gets one begin, one change and one end, four of each here. Loading
    // Rewind a second time finds every value equal and sends nothing.
    EXPECT_EQ (log.begins, 4);
    EXPECT_EQ (log.ends, 4);
    EXPECT_EQ (log.changes, 4);

    log.clear();
    p.presets.loadFactory (6);
    EXPECT_EQ (log.begins, 0);
    EXPECT_EQ (log.changes, 0);
}

TEST_F (PresetsTest, OutOfRangeFactoryIndexDoesNothing)
{
    p.presets.loadFactory (2);
    log.clear();
    // Indices outside 0 to 9, including the int extremes, leave the loaded reference and every
    // parameter unchanged.
    for (int index : { 10, -1, 11, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        p.presets.loadFactory (index);
        EXPECT_EQ (p.presets.loaded.name, "Fifth Dimension");
    }
    EXPECT_EQ (log.changes, 0);
}

TEST_F (PresetsTest, ApplySkipsUnknownIds)
{
    // An id that names no parameter is skipped, so only mix changes, with one gesture;
    // withDefaults also drops the unknown id, leaving just the 22 carried ids.
    PresetManager::Preset odd { "odd", { { "nothing", 1.0f }, { "mix", 0.25f } } };
    p.presets.apply (odd);
    EXPECT_FLOAT_EQ (valueOf (p, "mix"), 0.25f);
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (p.presets.withDefaults (odd).values, completed ({ { "mix", 0.25f } }));
}

TEST_F (PresetsTest, CaptureHoldsTheCarriedLiveValues)
{
    setValue (p, "mix", 0.8f);
    setValue (p, "tempo", 121.5f);
    setValue (p, "freeze", 1);
    // capture reads the 22 carried live values; freeze is left out even though it was changed.
    const auto c = p.presets.capture ("Now");
    EXPECT_EQ (c.name, "Now");
    ASSERT_EQ (c.values.size(), 22u);
    EXPECT_NEAR (c.values.at ("mix"), 0.8f, 1.0e-6f);
    EXPECT_NEAR (c.values.at ("tempo"), 121.5f, 1.0e-4f);
    EXPECT_EQ (c.values.count ("freeze"), 0u);
}

TEST_F (PresetsTest, SteppingWithoutUserPresets)
{
    // Stepping wraps both ways: back from Tinderkin reaches Total Mayhem, forward from Total
    // Mayhem reaches Tinderkin, and ten forward steps return to the start.
    p.presets.step (+1);
    EXPECT_EQ (loadedKey(), "F:Mirror Octave");
    p.presets.step (-1);
    p.presets.step (-1);
    EXPECT_EQ (loadedKey(), "F:Total Mayhem");
    expectLive (completed (factoryTable[9].stored));
    p.presets.step (+1);
    EXPECT_EQ (loadedKey(), "F:Tinderkin");

    for (int i = 1; i <= 10; ++i)
    {
        p.presets.step (+1);
        EXPECT_EQ (p.presets.loaded.name, factoryTable[i % 10].name);
    }
}

TEST_F (PresetsTest, SteppingThroughUserPresets)
{
    // User entries follow the ten factory entries. They are ordered ignoring case, with digit runs
    // compared by value, so Bass 2 comes before bass 10, and Rewind comes last.
    writeUserFile ("bass 10", { { "mix", 0.1f } });
    writeUserFile ("Bass 2", { { "mix", 0.2f } });
    writeUserFile ("Rewind", { { "mix", 0.3f } });

    p.presets.loadFactory (9);
    p.presets.step (+1);
    EXPECT_EQ (loadedKey(), "U:Bass 2");
    EXPECT_NEAR (valueOf (p, "mix"), 0.2f, 1.0e-6f);
    p.presets.step (+1);
    EXPECT_EQ (loadedKey(), "U:bass 10");
    p.presets.step (+1);
    EXPECT_EQ (loadedKey(), "U:Rewind"); // a user entry of its own, after all factory entries
    EXPECT_NEAR (valueOf (p, "mix"), 0.3f, 1.0e-6f);
    // The user Rewind holds only mix, so reverse is at its default of 0 rather than the factory
    // Rewind's 1.
    EXPECT_FLOAT_EQ (valueOf (p, "reverse"), 0.0f);
    p.presets.step (+1);
    EXPECT_EQ (loadedKey(), "F:Tinderkin");
    // Back from the first factory entry wraps to the last user entry; three more steps back pass
    // bass 10 and Bass 2 and reach Total Mayhem.
    p.presets.step (-1);
    EXPECT_EQ (loadedKey(), "U:Rewind");
    p.presets.step (-1);
    p.presets.step (-1);
    p.presets.step (-1);
    EXPECT_EQ (loadedKey(), "F:Total Mayhem");

    // The factory Rewind steps to Sub Signal, not to the user's Rewind.
    p.presets.loadFactory (6);
    // The place in the list is found by kind as well as name, so stepping starts from the factory
    // Rewind.
    p.presets.step (+1);
    EXPECT_EQ (loadedKey(), "F:Sub Signal");
}

TEST_F (PresetsTest, ReferenceOutsideTheListStepsToTinderkin)
{
    p.presets.loadFactory (4);
    // A user reference with no file and a factory reference with an unknown name both lie outside
    // the list, so any step from them goes to Tinderkin and applies the defaults.
    p.presets.setLoaded (p.presets.capture ("Gone"), true);
    p.presets.step (-1);
    EXPECT_EQ (loadedKey(), "F:Tinderkin");
    expectLive (defaults);

    p.presets.setLoaded (p.presets.capture ("Nameless"), false);
    p.presets.step (+1);
    EXPECT_EQ (loadedKey(), "F:Tinderkin");
}

TEST_F (PresetsTest, UserFileWithOnlyMixLoadsDefaultsForTheRest)
{
    p.presets.loadFactory (4);
    writeUserFile ("Only Mix", { { "mix", 0.9f } });
    // loadUser completes the file's values with the defaults and records a user reference with
    // flag 1. A missing file returns false and changes neither the reference nor any parameter.
    EXPECT_TRUE (p.presets.loadUser ("Only Mix"));
    expectLive (completed ({ { "mix", 0.9f } }));
    EXPECT_EQ (loadedKey(), "U:Only Mix");
    EXPECT_EQ (p.presets.loaded.values, completed ({ { "mix", 0.9f } }));
    EXPECT_EQ (p.apvts.state.getProperty ("presetIsUser").toString(), "1");

    log.clear();
    EXPECT_FALSE (p.presets.loadUser ("Missing"));
    EXPECT_EQ (loadedKey(), "U:Only Mix");
    EXPECT_EQ (log.changes, 0);
}

//==============================================================================
class RestoreTest : public PresetsTest
{
protected:
    // A void var removes the property, to test an absent name or flag. The log is cleared so that
    // the check afterwards counts only what the restore sent. The restore must write back a name
    // and flag equal to the loaded reference.
    void restore (const juce::var& name, const juce::var& isUser)
    {
        auto& s = p.apvts.state;
        if (name.isVoid())
            s.removeProperty ("presetName", nullptr);
        else
            s.setProperty ("presetName", name, nullptr);
        if (isUser.isVoid())
            s.removeProperty ("presetIsUser", nullptr);
        else
            s.setProperty ("presetIsUser", isUser, nullptr);
        log.clear();
        p.presets.restoreFromState();
        EXPECT_EQ (log.changes, 0) << "a restore changes no parameter";
        EXPECT_EQ (s.getProperty ("presetName").toString(), p.presets.loaded.name);
        EXPECT_EQ ((bool) s.getProperty ("presetIsUser"), p.presets.loadedIsUser);
    }

    // mix 0.9 and pitch 5 match neither the defaults nor any preset, so the tests can tell whether
    // loaded values came from the live parameters or from a file.
    void SetUp() override
    {
        setValue (p, "mix", 0.9f);
        setValue (p, "pitch", 5);
    }

    // The carried live values, read through capture.
    Values live() { return p.presets.capture ("").values; }
};

TEST_F (RestoreTest, MissingOrEmptyNameIsTinderkinHoldingTheRestoredValues)
{
    // An absent or empty name gives Tinderkin whatever the flag says, but the reference holds the
    // live values, not the defaults.
    for (const auto& name : { juce::var(), juce::var ("") })
    {
        restore (name, juce::var ("1"));
        EXPECT_EQ (loadedKey(), "F:Tinderkin");
        EXPECT_EQ (p.presets.loaded.values, live());
        EXPECT_NE (p.presets.loaded.values, defaults);
    }
}

TEST_F (RestoreTest, UserPresetWithFileReadsTheFile)
{
    // The file's values are completed with defaults and clamped to their ranges, so tempo 300 is
    // held as 240, while the live parameters keep their restored values.
    writeUserFile ("Mine", { { "mix", 0.3f }, { "tempo", 300.0f } });
    restore ("Mine", "1");
    EXPECT_EQ (loadedKey(), "U:Mine");
    EXPECT_EQ (p.presets.loaded.values, completed ({ { "mix", 0.3f }, { "tempo", 240.0f } }));
    EXPECT_NEAR (valueOf (p, "mix"), 0.9f, 1.0e-6f); // the restored values stand
}

TEST_F (RestoreTest, UserPresetWithoutFileKeepsNameAndValues)
{
    // A true var counts as user, just as 1 does. With no file the name stays and the live values
    // are kept; that reference is outside the list, so stepping goes to Tinderkin.
    restore ("Deleted One", juce::var (true));
    EXPECT_EQ (loadedKey(), "U:Deleted One");
    EXPECT_EQ (p.presets.loaded.values, live());
    p.presets.step (+1);
    EXPECT_EQ (loadedKey(), "F:Tinderkin");
}

TEST_F (RestoreTest, FactoryNames)
{
    // An exact factory name takes that preset's completed values. A name that differs only in
    // case, or matches no preset, is kept as a factory reference holding the live values.
    restore ("Cloud Bank", "0");
    EXPECT_EQ (loadedKey(), "F:Cloud Bank");
    EXPECT_EQ (p.presets.loaded.values, completed (factoryTable[4].stored));

    restore ("cloud bank", juce::var()); // names match exactly; an absent flag is false
    EXPECT_EQ (loadedKey(), "F:cloud bank");
    EXPECT_EQ (p.presets.loaded.values, live());

    restore ("Nonexistent", "0");
    EXPECT_EQ (loadedKey(), "F:Nonexistent");
    EXPECT_EQ (p.presets.loaded.values, live());
}

TEST_F (RestoreTest, UserNameWithPathReadsNothingOutsideTheFolder)
{
    // A preset file planted where the name's path would lead.
    const auto folder = PresetManager::userFolder();
    PresetManager::Preset planted { "evil", { { "mix", 0.1f } } };
    ASSERT_TRUE (PresetManager::writeFile (folder.getParentDirectory().getChildFile ("evil.zpreset"), planted));
    ASSERT_TRUE (PresetManager::writeFile (home.home.getChildFile ("evil.zpreset"), planted));

    // Names with parent steps, either separator, a drive prefix or a leading root read no file.
    // The preset planted beside the user folder and in the home is not loaded, and the live values
    // stay.
    for (const char* name : { "../evil", "..\\evil", "../../../../evil", "C:evil", "/evil" })
    {
        SCOPED_TRACE (name);
        restore (name, "1");
        EXPECT_EQ (loadedKey(), juce::String ("U:") + name);
        EXPECT_EQ (p.presets.loaded.values, live());
    }
}
