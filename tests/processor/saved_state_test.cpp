/*
 * Tests how the processor writes and reads its state block: JUCE's binary XML wrapper around a
 * TINDERMOOR root holding preset attributes, one PARAM child per parameter and a trailing MIDIMAP
 * of controller and note assignments. The helpers convert between blocks, XML and a flattened
 * assignment table, so each test can build a block by hand, restore it into a processor and
 * compare the parameters, MIDI maps and preset reference that result, or save again and compare
 * bytes. Because a restore consults user preset files, HOME is redirected to a temporary directory
 * during static initialisation, before any test body runs.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

using namespace testsupport;

namespace
{
// Restores look up user preset files; keep them away from the real Documents folder.
const bool homeRedirected = []
{
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array; being static
    // it outlives this lambda and the exit handler can use it without a capture.
    static char dir[] = "/tmp/tindermoor-state-test-XXXXXX";
    if (mkdtemp (dir) == nullptr)
        return false;
    setenv ("HOME", dir, 1);
    // atexit needs a plain function pointer, which a capture-free lambda converts to; it removes
    // the directory and everything in it at exit.
    std::atexit ([] { std::filesystem::remove_all (dir); });
    return true;
}();

// Each parameter's default as a plain value, 26 entries, one for each PARAM child a fresh save
// should hold.
const std::map<std::string, float> defaults = {
    { "mix", 0.5f },       { "tempo", 100.0f },  { "division", 2.0f },   { "sync", 0.0f },
    { "pitch", 0.0f },     { "pitchSnap", 1.0f }, { "sustain", 0.55f },  { "freeze", 0.0f },
    { "reverse", 0.0f },   { "glitch", 0.0f },   { "dimension", 0.0f },  { "lofi", 0.0f },
    { "downsample", 0.0f }, { "smear", 0.0f },   { "filter", 0.0f },     { "reverb", 0.0f },
    { "spread", 0.5f },    { "lofiMod", 0.5f },  { "decay", 0.5f },      { "reverbLowCut", 80.0f },
    { "reverbMod", 0.0f }, { "inFx", 0.0f },     { "tilt", 0.0f },       { "inMode", 0.0f },
    { "outMode", 1.0f },   { "satDrive", 0.0f },
};

void restore (TindermoorProcessor& p, const juce::MemoryBlock& block)
{
    // Passes the block's bytes and size straight to the host entry point.
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Wraps XML in the same binary format the processor saves, so hand-made states arrive as a host
// would deliver them.
juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

juce::MemoryBlock blockOf (const char* xmlText)
{
    // Lets tests write states as XML literals.
    const auto xml = juce::parseXML (juce::String (xmlText));
    EXPECT_NE (xml, nullptr) << xmlText;
    return blockOf (*xml);
}

// Unwraps a saved block back to XML for inspection.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Flattens controller assignments followed by note assignments; the tests below treat index n as
// controller n and 128 + n as note n, for 256 entries.
std::vector<int> maps (const TindermoorProcessor& p)
{
    std::vector<int> all;
    for (const auto& e : p.midi.ccMap)
        all.push_back (e.load());
    for (const auto& e : p.midi.noteMap)
        all.push_back (e.load());
    return all;
}

// -1 marks a number with no assignment.
bool noAssignments (const TindermoorProcessor& p)
{
    for (int e : maps (p))
        if (e != -1)
            return false;
    return true;
}

// A processor far from its defaults: parameters, assignments and a factory preset.
void makeBusy (TindermoorProcessor& p)
{
    p.presets.loadFactory (6); // "Rewind"
    setValue (p, "mix", 0.8f);
    setValue (p, "tempo", 133.3f);
    setValue (p, "pitch", 5.0f);
    setValue (p, "reverbLowCut", 321.0f);
    setValue (p, "inMode", 1.0f);
    setValue (p, "outMode", 0.0f);
    setValue (p, "pitchSnap", 0.0f);
    setValue (p, "freeze", 1.0f);
    p.midi.ccMap[7].store (targetIndex (p, "mix"));
    p.midi.ccMap[1].store (targetIndex (p, "glitch"));
    p.midi.noteMap[36].store (targetIndex (p, "tap"));
    p.midi.noteMap[60].store (targetIndex (p, "reverse"));
}
} // namespace

// A fresh processor's block: header, single-line XML with the factory preset reference, all 26
// parameters at their defaults and an empty MIDIMAP.
TEST (SavedState, AFreshProcessorSavesTheBinaryXmlBlock)
{
    ASSERT_TRUE (homeRedirected);
    TindermoorProcessor p;
    // Stale contents prove the save replaces the block rather than appending to it.
    juce::MemoryBlock block ("stale bytes that must go", 24);
    p.getStateInformation (block);

    const auto* b = static_cast<const uint8_t*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    // The first four bytes are the fixed number JUCE's binary XML format begins with.
    EXPECT_EQ (b[0], 0x56);
    EXPECT_EQ (b[1], 0x43);
    EXPECT_EQ (b[2], 0x32);
    EXPECT_EQ (b[3], 0x21);
    // Assembles the little-endian 32-bit text length stored in bytes 4 to 7.
    const uint32_t length = (uint32_t) b[4] | (uint32_t) b[5] << 8 | (uint32_t) b[6] << 16 | (uint32_t) b[7] << 24;
    // 8 header bytes, the text, and one terminating zero byte.
    ASSERT_EQ (block.getSize(), 8u + length + 1u);
    EXPECT_EQ (b[8 + length], 0);

    const std::string text (reinterpret_cast<const char*> (b + 8), length);
    // The text must start with an XML declaration and hold no line break or embedded zero byte.
    EXPECT_EQ (text.rfind ("<?xml", 0), 0u) << text.substr (0, 60);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\0'), std::string::npos);

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TINDERMOOR");
    // Exactly these two root attributes, in this order.
    ASSERT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getAttributeName (0), "presetName");
    EXPECT_EQ (xml->getAttributeValue (0), "Tinderkin");
    EXPECT_EQ (xml->getAttributeName (1), "presetIsUser");
    EXPECT_EQ (xml->getAttributeValue (1), "0");

    // 26 PARAM children come first, then MIDIMAP as child 26.
    ASSERT_EQ (xml->getNumChildElements(), 27);
    std::map<std::string, float> values;
    for (int i = 0; i < 26; ++i)
    {
        const auto* param = xml->getChildElement (i);
        ASSERT_EQ (param->getTagName(), "PARAM");
        values[param->getStringAttribute ("id").toStdString()] = (float) param->getDoubleAttribute ("value");
    }
    // Collecting into a map also shows that no id repeats and none is missing.
    ASSERT_EQ (values.size(), defaults.size());
    for (const auto& [id, value] : defaults)
        EXPECT_NEAR (values[id], value, 1.0e-6) << id;

    const auto* midiMap = xml->getChildElement (26);
    EXPECT_EQ (midiMap->getTagName(), "MIDIMAP");
    EXPECT_EQ (midiMap->getNumChildElements(), 0);
    EXPECT_EQ (midiMap->getNumAttributes(), 0);
}

// Assignments are written controllers first, then notes, each in ascending number, whatever order
// they were made in.
TEST (SavedState, AssignmentsSaveControllersFirstThenNotesEachByNumber)
{
    TindermoorProcessor p;
    p.midi.noteMap[36].store (targetIndex (p, "tap"));
    p.midi.ccMap[7].store (targetIndex (p, "mix"));
    p.midi.noteMap[12].store (targetIndex (p, "freeze"));
    p.midi.ccMap[127].store (targetIndex (p, "tilt"));
    p.midi.ccMap[3].store (targetIndex (p, "reverb"));
    p.midi.ccMap[50].store (99); // names no target: not saved

    // Inserted as note 36, cc 7, note 12, cc 127, cc 3; saved as cc 3, 7, 127 then notes 12, 36.
    const auto xml = xmlOf (save (p));
    ASSERT_NE (xml, nullptr);
    const auto* midiMap = xml->getChildElement (xml->getNumChildElements() - 1);
    ASSERT_EQ (midiMap->getTagName(), "MIDIMAP");

    const char* expected[][3] = {
        { "cc", "3", "reverb" }, { "cc", "7", "mix" },   { "cc", "127", "tilt" },
        { "note", "12", "freeze" }, { "note", "36", "tap" },
    };
    ASSERT_EQ (midiMap->getNumChildElements(), 5);
    for (int i = 0; i < 5; ++i)
    {
        const auto* map = midiMap->getChildElement (i);
        EXPECT_EQ (map->getTagName(), "MAP");
        ASSERT_EQ (map->getNumAttributes(), 3);
        EXPECT_EQ (map->getAttributeName (0), "type");
        EXPECT_EQ (map->getAttributeName (1), "num");
        EXPECT_EQ (map->getAttributeName (2), "target");
        EXPECT_EQ (map->getAttributeValue (0), expected[i][0]) << i;
        EXPECT_EQ (map->getAttributeValue (1), expected[i][1]) << i;
        EXPECT_EQ (map->getAttributeValue (2), expected[i][2]) << i;
    }

    // Saving changes nothing live: the tree never holds the map.
    EXPECT_FALSE (p.apvts.state.getChildWithName ("MIDIMAP").isValid());
    // The invalid entry survives the save untouched although it was not written.
    EXPECT_EQ (p.midi.ccMap[50].load(), 99);
}

// A busy processor saved and restored into a new one matches on every parameter, every assignment
// and the preset reference.
TEST (SavedState, RoundTripIntoANewProcessor)
{
    TindermoorProcessor a;
    makeBusy (a);
    const auto block = save (a);

    TindermoorProcessor b;
    // b starts at defaults, so each match below comes from the block.
    restore (b, block);

    for (int i = 0; i < 26; ++i)
        EXPECT_EQ (b.getParameters()[i]->getValue(), a.getParameters()[i]->getValue()) << i;
    EXPECT_EQ (maps (b), maps (a));
    EXPECT_EQ (b.midi.noteMap[36].load(), targetIndex (b, "tap"));
    EXPECT_EQ (b.presets.loaded.name, "Rewind");
    EXPECT_FALSE (b.presets.loadedIsUser);
    // The reference is the factory preset itself, so the changed mix shows as a modification.
    EXPECT_FLOAT_EQ (b.presets.loaded.values.at ("mix"), 0.5f);
    // The live mix is the saved 0.8 while the reference holds the preset's 0.5.
    EXPECT_FLOAT_EQ (raw (b, "mix"), 0.8f);

    // A second save reproduces the original block byte for byte.
    EXPECT_EQ (save (b), block);
}

// A user preset name with no file behind it still restores, and the restored values become the
// reference.
TEST (SavedState, AUserPresetWhoseFileIsGoneStaysAUserReferenceOfTheRestoredValues)
{
    TindermoorProcessor p;
    restore (p, blockOf (R"(<TINDERMOOR presetName="Vanished" presetIsUser="1">
                              <PARAM id="mix" value="0.3"/><MIDIMAP/></TINDERMOOR>)"));
    EXPECT_EQ (p.presets.loaded.name, "Vanished");
    EXPECT_TRUE (p.presets.loadedIsUser);
    EXPECT_FLOAT_EQ (p.presets.loaded.values.at ("mix"), 0.3f);
    EXPECT_FLOAT_EQ (raw (p, "mix"), 0.3f);

    const auto xml = xmlOf (save (p));
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Vanished");
    EXPECT_EQ (xml->getStringAttribute ("presetIsUser"), "1");
}

// Every malformed block, and a null pointer with size zero, leaves the processor exactly as it
// was: parameters, preset, assignments and learn state.
TEST (SavedState, RejectedBlocksChangeNothingAtAll)
{
    TindermoorProcessor donor;
    const auto good = save (donor);
    const auto* g = static_cast<const char*> (good.getData());

    juce::MemoryBlock foreignMagic (good);
    // Changing the first byte breaks the header number.
    static_cast<char*> (foreignMagic.getData())[0] = 0x57;
    juce::MemoryBlock zeroLength (good);
    // Zeroes the four length bytes.
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    juce::MemoryBlock notXml;
    {
        // Writes the four-byte header number the earlier test checks, a length of 12, then 12
        // bytes of text ending in its zero byte.
        juce::MemoryOutputStream out (notXml, false);
        out.writeInt (0x21324356);
        out.writeInt (12);
        out.write ("just words.", 12);
    }
    // Valid wrapper and well-formed XML, but under a different root tag.
    auto foreignXml = xmlOf (good);
    foreignXml->setTagName ("OTHERPLUGIN");

    // Cases run from too short and empty, through broken header, length and text, to well-formed
    // XML with the wrong root name.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "eight bytes", juce::MemoryBlock (g, 8) },
        { "empty", juce::MemoryBlock() },
        { "foreign number", foreignMagic },
        { "zero length", zeroLength },
        { "not xml", notXml },
        { "foreign root", blockOf (*foreignXml) },
        { "foreign root, lower case", blockOf (R"(<tindermoorx presetName="X"><MIDIMAP/></tindermoorx>)") },
    };

    for (const auto& [what, block] : cases)
    {
        TindermoorProcessor p;
        makeBusy (p);
        // An armed learn slot shows that a rejected block leaves learn state alone too.
        p.midi.learnTarget.store (4);
        const auto before = save (p);

        // Comparing a fresh save against the earlier one covers everything the block records at
        // once.
        restore (p, block);
        EXPECT_EQ (save (p), before) << what;
        EXPECT_EQ (p.presets.loaded.name, "Rewind") << what;
        EXPECT_EQ (p.midi.ccMap[7].load(), targetIndex (p, "mix")) << what;
        EXPECT_EQ (p.midi.learnTarget.load(), 4) << what;
    }

    TindermoorProcessor p;
    makeBusy (p);
    const auto before = save (p);
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (save (p), before);
}

// A root named tindermoor in lower case is accepted, and the next save keeps that spelling.
TEST (SavedState, ARootInLowerCaseIsAppliedAndKeptForTheNextSave)
{
    TindermoorProcessor donor;
    setValue (donor, "reverb", 0.6f);
    donor.midi.ccMap[9].store (targetIndex (donor, "smear"));
    auto xml = xmlOf (save (donor));
    // Only the tag's case changes; contents stay as the donor saved them.
    xml->setTagName ("tindermoor");

    TindermoorProcessor p;
    restore (p, blockOf (*xml));
    EXPECT_FLOAT_EQ (raw (p, "reverb"), 0.6f);
    EXPECT_EQ (p.midi.ccMap[9].load(), targetIndex (p, "smear"));
    // The save echoes the spelling that was restored rather than writing the upper-case name.
    EXPECT_EQ (xmlOf (save (p))->getTagName(), "tindermoor");

    // And a state in that case can be restored once more.
    setValue (p, "reverb", 0.1f);
    restore (p, save (p));
    EXPECT_FLOAT_EQ (raw (p, "reverb"), 0.1f);
}

// One MAP entry per restore, showing which attributes are checked and how each is read.
TEST (SavedState, EachMapEntryCase)
{
    enum Where { None, Cc, Note };
    struct Case
    {
        const char* map;
        Where where;
        int num;
        const char* target;
    };
    // Traced: numbers outside 0 to 127, a missing num, a missing or wrongly cased target and the
    // pitchSnap target drop the entry; type is read so that only note selects notes, and CC, Note
    // or no type all mean controller; num reads its leading digits, so 12abc gives 12 and abc
    // gives 0; the element's own tag name is not checked.
    const Case cases[] = {
        { R"(<MAP type="cc" num="7" target="mix"/>)", Cc, 7, "mix" },
        { R"(<MAP type="note" num="36" target="tap"/>)", Note, 36, "tap" },
        { R"(<MAP type="cc" num="0" target="tempo"/>)", Cc, 0, "tempo" },
        { R"(<MAP type="note" num="127" target="outMode"/>)", Note, 127, "outMode" },
        { R"(<MAP type="cc" num="128" target="mix"/>)", None, 0, "" },
        { R"(<MAP type="cc" num="-1" target="mix"/>)", None, 0, "" },
        { R"(<MAP type="cc" target="mix"/>)", None, 0, "" },
        { R"(<MAP type="cc" num="7" target="Mix"/>)", None, 0, "" },
        { R"(<MAP type="cc" num="7"/>)", None, 0, "" },
        { R"(<MAP type="cc" num="7" target="pitchSnap"/>)", None, 0, "" },
        { R"(<MAP type="CC" num="7" target="mix"/>)", Cc, 7, "mix" },
        { R"(<MAP num="7" target="mix"/>)", Cc, 7, "mix" },
        { R"(<MAP type="Note" num="7" target="mix"/>)", Cc, 7, "mix" },
        { R"(<MAP type="cc" num="12abc" target="glitch"/>)", Cc, 12, "glitch" },
        { R"(<MAP type="cc" num="abc" target="glitch"/>)", Cc, 0, "glitch" },
        { R"(<ENTRY type="note" num="40" target="freeze"/>)", Note, 40, "freeze" },
    };

    TindermoorProcessor p;
    for (const auto& c : cases)
    {
        p.midi.ccMap[100].store (targetIndex (p, "decay")); // cleared by every restore
        const auto text = juce::String (R"(<TINDERMOOR presetName="Tinderkin" presetIsUser="0"><MIDIMAP>)")
                          + c.map + "</MIDIMAP></TINDERMOOR>";
        restore (p, blockOf (text.toRawUTF8()));

        // 256 slots, all -1 except one at controller n or 128 + n.
        auto expected = std::vector<int> (256, -1);
        if (c.where != None)
            expected[(size_t) ((c.where == Note ? 128 : 0) + c.num)] = targetIndex (p, c.target);
        EXPECT_EQ (maps (p), expected) << c.map;
    }
}

// Entries load in document order: a later entry for the same number replaces an earlier one, and
// an out-of-range entry is skipped without affecting the rest.
TEST (SavedState, SeveralEntriesLoadInOrder)
{
    TindermoorProcessor p;
    restore (p, blockOf (R"(<TINDERMOOR presetName="Tinderkin" presetIsUser="0"><MIDIMAP>
        <MAP type="cc" num="1" target="glitch"/>
        <MAP type="note" num="36" target="glitch"/>
        <MAP type="cc" num="5" target="mix"/>
        <MAP type="cc" num="200" target="smear"/>
        <MAP type="cc" num="5" target="reverb"/>
        <MAP type="note" num="60" target="tap"/>
      </MIDIMAP></TINDERMOOR>)"));

    const int glitch = targetIndex (p, "glitch");
    EXPECT_EQ (p.midi.ccMap[1].load(), glitch);
    EXPECT_EQ (p.midi.noteMap[36].load(), glitch);
    // glitch is assigned to both controller 1 and note 36; the text shown for it is the
    // controller.
    EXPECT_EQ (p.midi.assignmentText (glitch), "CC 1");
    EXPECT_EQ (p.midi.ccMap[5].load(), targetIndex (p, "reverb")); // the later one wins
    EXPECT_EQ (p.midi.noteMap[60].load(), targetIndex (p, "tap"));
    // smear's only entry used controller 200, which is dropped, so it reports no assignment.
    EXPECT_EQ (p.midi.assignmentText (targetIndex (p, "smear")), "");
}

// A block without MIDIMAP clears every assignment, while learn progress and the last seen
// controller values stay as they were.
TEST (SavedState, ABlockWithoutMidiMapClearsAssignmentsAndLeavesAnArmedLearnArmed)
{
    TindermoorProcessor p;
    makeBusy (p);
    p.midi.learnTarget.store (4);
    p.midi.lastLearned.store (2);
    p.midi.learnCount.store (5);
    p.midi.lastCcValue[20] = 99;

    restore (p, blockOf (R"(<TINDERMOOR presetName="Rewind" presetIsUser="0"><PARAM id="mix" value="0.7"/></TINDERMOOR>)"));
    // Assignments from makeBusy are gone even though the block never mentions them.
    EXPECT_TRUE (noAssignments (p));
    EXPECT_EQ (p.midi.learnTarget.load(), 4);
    EXPECT_EQ (p.midi.lastLearned.load(), 2);
    EXPECT_EQ (p.midi.learnCount.load(), 5);
    EXPECT_EQ (p.midi.lastCcValue[20], 99);
    EXPECT_FLOAT_EQ (raw (p, "mix"), 0.7f);
}

// Restored assignments live only in the maps, never in the parameter tree, so a later save
// reflects edits made after the restore.
TEST (SavedState, TheLiveTreeNeverHoldsTheMapAndTheNextSaveIsFresh)
{
    TindermoorProcessor a;
    makeBusy (a);
    TindermoorProcessor p;
    restore (p, save (a));
    EXPECT_FALSE (p.apvts.state.getChildWithName ("MIDIMAP").isValid());

    // Clearing controller 7 and adding 64 leaves controllers 1 and 64 and notes 36 and 60: four
    // entries.
    p.midi.ccMap[7].store (-1);
    p.midi.ccMap[64].store (targetIndex (p, "freeze"));
    const auto xml = xmlOf (save (p));
    const auto* midiMap = xml->getChildByName ("MIDIMAP");
    ASSERT_NE (midiMap, nullptr);
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1), midiMap);
    // MIDIMAP is still the last child, holding exactly those four.
    ASSERT_EQ (midiMap->getNumChildElements(), 4);
    EXPECT_EQ (midiMap->getChildElement (0)->getStringAttribute ("num"), "1");
    EXPECT_EQ (midiMap->getChildElement (1)->getStringAttribute ("num"), "64");
    EXPECT_EQ (midiMap->getChildElement (1)->getStringAttribute ("target"), "freeze");
}

// A bare root is applied in full: parameters it omits return to defaults, a PARAM without a value
// reads as the default, and a missing MIDIMAP clears assignments.
TEST (SavedState, AnyWellFormedRootIsAppliedHoweverLittleItHolds)
{
    TindermoorProcessor p;
    makeBusy (p);
    setValue (p, "reverb", 0.9f);
    restore (p, blockOf (R"(<TINDERMOOR><PARAM id="mix"/><PARAM id="bogus" value="3"/>
                              <PARAM id="reverb" value="0.25"/></TINDERMOOR>)"));

    // The mix entry has no value attribute, so it comes back at its default 0.5 like the absent
    // ones.
    for (const auto& [id, value] : defaults)
        if (id != "reverb")
            EXPECT_NEAR (raw (p, id.c_str()), value, 1.0e-5) << id;
    EXPECT_FLOAT_EQ (raw (p, "reverb"), 0.25f);
    EXPECT_TRUE (noAssignments (p));

    // No name: the reference is the restored values under the first factory preset's name.
    EXPECT_EQ (p.presets.loaded.name, "Tinderkin");
    EXPECT_FALSE (p.presets.loadedIsUser);
    EXPECT_FLOAT_EQ (p.presets.loaded.values.at ("reverb"), 0.25f);
    EXPECT_EQ (p.apvts.state.getProperty ("presetName").toString(), "Tinderkin");
    // The unknown bogus entry stays in the tree, although it matches no parameter.
    EXPECT_TRUE (p.apvts.state.getChildWithProperty ("id", "bogus").isValid());
}

// A value that parses as nan gives the parameter's default, while inf is clamped like any
// out-of-range value.
TEST (SavedState, AValueThatReadsAsNanRestoresTheDefault)
{
    TindermoorProcessor p;
    setValue (p, "mix", 0.8f);
    setValue (p, "reverb", 0.9f);
    restore (p, blockOf (R"(<TINDERMOOR presetName="Tinderkin" presetIsUser="0">
                              <PARAM id="mix" value="nan"/><PARAM id="reverb" value="0.25"/>
                              <PARAM id="tempo" value="inf"/></TINDERMOOR>)"));

    EXPECT_FLOAT_EQ (raw (p, "mix"), 0.5f);
    EXPECT_FLOAT_EQ (raw (p, "reverb"), 0.25f);
    // Infinity is an ordinary out-of-range value: it clamps to the top of the range.
    EXPECT_TRUE (std::isfinite (raw (p, "tempo")));
    // No parameter may end up non-finite after the restore.
    for (const auto& [id, value] : defaults)
        EXPECT_TRUE (std::isfinite (raw (p, id.c_str()))) << id;
}
