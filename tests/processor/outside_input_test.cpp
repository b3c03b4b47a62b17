// Bytes and values from outside: host states, preset files, host parameter values, typed
// text and play-head values. Each refused input must leave the processor as it was.
#include "ProcessorFixture.h"

#include "AllocCounter.h"
#include "processor/OutsideText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

using namespace testsupport;

namespace
{
// Sent below as host parameter values and as play-head tempo and position.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::string repeat (const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Well formed at every depth, so only the depth itself can get it refused.
std::string nested (int depth)
{
    return repeat ("<e>", depth) + repeat ("</e>", depth);
}

// what labels the failure message of each case.
struct XmlCase
{
    const char* what;
    std::string text;
};

// Texts the parser would hang on, read past its buffer on, run out of stack on (200000
// levels, 1.4 MB), expand entities from a DOCTYPE for, or read as complete although they
// are cut off.
const XmlCase refused[] = {
    { "instruction inside an element (parser loops for ever)", "<a><?pi x?>text</a>" },
    { "instruction before the root", "<?xml version=\"1.0\"?><?pi x?><a/>" },
    { "instruction after the root", "<a/><?pi x?>" },
    { "declaration-like instruction", "<?xml-stylesheet href=\"x\"?><a/>" },
    { "text ending inside a UTF-8 sequence (over-read)", std::string ("<a>") + '\xc3' },
    { "attribute ending inside a UTF-8 sequence", std::string ("<a b=\"") + '\xe2' + '\x82' },
    { "overlong UTF-8", std::string ("<a>") + '\xc0' + '\xbc' + "</a>" },
    { "UTF-8 surrogate", std::string ("<a>") + '\xed' + '\xa0' + '\x80' + "</a>" },
    { "UTF-8 above U+10FFFF", std::string ("<a>") + '\xf4' + '\x90' + '\x80' + '\x80' + "</a>" },
    { "stray continuation byte", std::string ("<a>") + '\x80' + "</a>" },
    { "embedded NUL", std::string ("<a/>\0<b/>", 9) },
    { "DOCTYPE with entities", "<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a>&e;</a>" },
    { "DOCTYPE naming a file", "<!DOCTYPE a SYSTEM \"/etc/passwd\"><a>&x;</a>" },
    { "unknown entity", "<a>&nbsp;</a>" },
    { "bare ampersand", "<a b=\"x & y\"/>" },
    { "hex reference cut off at the end (over-read)", "<a b=\"&#x" },
    { "hex reference without digits", "<a>&#x;</a>" },
    { "character reference 0", "<a>&#0;</a>" },
    { "character reference beyond 21 bits", "<a>&#x200000;</a>" },
    { "overlong decimal reference", "<a>&#00000065;</a>" },
    { "unterminated comment", "<a><!-- x</a>" },
    { "unterminated CDATA", "<a><![CDATA[x</a>" },
    { "other declaration inside an element", "<a><!ELEMENT a ANY></a>" },
    { "unclosed root", "<a><b/>" },
    { "start tag cut off inside a value", "<TINDERMOOR presetName=\"" },
    { "start tag cut off after a value", "<TINDERMOOR presetName=\"x\"" },
    { "mismatched close", "<a><b></a></b>" },
    { "unquoted attribute", "<a b=1/>" },
    { "attribute without value", "<a b/>" },
    { "'<' inside a value", "<a b=\"<\"/>" },
    { "text after the root", "<a/>tail" },
    { "second root", "<a/><b/>" },
    { "no root", "<?xml version=\"1.0\"?>" },
    { "empty", "" },
    { "name outside ASCII", "<\xc3\xa9/>" },
    { "space before the name", "< a/>" },
    { "repeated attribute", "<TINDERMOOR><PARAM id=\"mix\" value=\"0\" value=\"1\"/></TINDERMOOR>" },
    { "repeated attribute among others", "<a b='1' c='2' d='3' b='4'></a>" },
    { "nesting beyond the bound", nested (outsidetext::maxDepth + 1) },
    { "nesting 200000 levels deep", nested (200000) },
};

// Everything our writers produce, and what a hand-edited file may sensibly hold.
const XmlCase accepted[] = {
    { "state form", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TINDERMOOR presetName=\"Caf&#233;\" "
                    "presetIsUser=\"0\"><PARAM id=\"mix\" value=\"0.5\"/><MIDIMAP/></TINDERMOOR>" },
    { "preset form", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TINDERMOOR_PRESET version=\"1\" "
                     "name=\"x\">\r\n  <PARAM id=\"mix\" value=\"0.5\"/>\r\n</TINDERMOOR_PRESET>\r\n" },
    { "no declaration", "<a/>" },
    { "predefined and numbered references", "<a b=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x1F600;&#1114111;\">&amp;</a>" },
    { "raw UTF-8", "<a b=\"Caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80\">\xc3\xa9</a>" },
    { "comments, CDATA and text", "<!-- c --><a>t<!-- c --><![CDATA[<?pi?> & ]]>u<b/></a><!-- c -->\n" },
    { "single quotes and spaces", "<a  b = 'x' ></a >" },
    { "nesting at the bound", nested (outsidetext::maxDepth) },
};

// The size is passed explicitly, so bytes after an embedded NUL are checked too.
bool readable (const std::string& text)
{
    return outsidetext::isReadableXml (text.data(), text.size());
}

// The framework's binary form around any text: magic, length, text, zero byte.
juce::MemoryBlock binaryOf (const std::string& text, int announcedLength = -1, bool zeroByte = true)
{
    // JUCE's writeInt writes little-endian, matching the layout textOf reads back; a negative
    // announcedLength means the real text size.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (announcedLength < 0 ? (int) text.size() : announcedLength);
    out.write (text.data(), text.size());
    if (zeroByte)
        out.writeByte (0);
    return out.getMemoryBlock();
}

// Takes the length from the four bytes after the magic and the text from byte 8 on.
std::string textOf (const juce::MemoryBlock& block)
{
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    return { static_cast<const char*> (block.getData()) + 8, (size_t) length };
}

// A processor far from its defaults, with assignments and a user preset loaded.
void makeBusy (TindermoorProcessor& p)
{
    setValue (p, "mix", 0.8f);
    setValue (p, "tempo", 133.3f);
    setValue (p, "reverbLowCut", 321.0f);
    setValue (p, "freeze", 1.0f);
    // Saving here makes the loaded preset a user preset with a name outside ASCII; glitch is
    // changed afterwards, so the state differs from the preset.
    ASSERT_TRUE (p.presets.saveUser (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x9c\x93"))));
    setValue (p, "glitch", 0.4f);
    p.midi.ccMap[7].store (targetIndex (p, "mix"));
    p.midi.noteMap[36].store (targetIndex (p, "tap"));
}

// Blocks of silence with a strike in every tenth, so slices are captured and voices play;
// true when every output sample stays finite.
bool strikesStayFinite (Rig& rig, int blocks, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    bool finite = true;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // Blocks with b % 10 == 5 carry the strike in their first 240 samples, a sine stepping
            // 0.2 rad at 0.8 amplitude, inverted on the right; 40 blocks strike in blocks 5, 15,
            // 25 and 35.
            const float s = b % 10 == 5 && i < 240 ? 0.8f * std::sin (0.2f * (float) i) : 0.0f;
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, -s);
        }
        rig.run (buffer);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                finite &= std::isfinite (buffer.getSample (c, i));
    }
    return finite;
}

class OutsideInputTest : public ::testing::Test
{
protected:
    // The folder is created first so files can be written into it; it lies under the temporary
    // HOME.
    juce::File presetFile (const juce::String& name) const
    {
        PresetManager::userFolder().createDirectory();
        return PresetManager::userFolder().getChildFile (name + ".zpreset");
    }

    // home is built before p and destroyed after it, so HOME points at the temporary folder for
    // the processor's whole life.
    TempHome home;
    TindermoorProcessor p;
};
} // namespace

TEST (OutsideXml, RefusesEveryConstructThatMakesTheParserMisbehave)
{
    for (const auto& c : refused)
        EXPECT_FALSE (readable (c.text)) << c.what;
}

TEST (OutsideXml, AcceptsWhatOurWritersAndCarefulHandsProduce)
{
    for (const auto& c : accepted)
    {
        EXPECT_TRUE (readable (c.text)) << c.what;
        EXPECT_NE (juce::parseXML (juce::String::fromUTF8 (c.text.data(), (int) c.text.size())), nullptr) << c.what;
    }
}

// Each refused text arrives in a well-formed binary block, so only the text can get it refused;
// the whole saved state and the loaded preset name must stay as they were.
TEST_F (OutsideInputTest, RefusedStatesChangeNothing)
{
    makeBusy (p);
    const auto before = save (p);
    const auto preset = p.presets.loaded.name;

    for (const auto& c : refused)
    {
        const auto block = binaryOf (c.text);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (save (p), before) << c.what;
        EXPECT_EQ (p.presets.loaded.name, preset) << c.what;
    }

    // The block itself: a length beyond the bytes given is a cut-off block, whatever the
    // text it holds; the zero byte at the end is not needed.
    const auto good = textOf (before);
    // Announcing one byte past the text reaches into the zero byte, and half the text under the
    // full length runs past the block's end; neither may change the state.
    for (const auto& block : { binaryOf (good, (int) good.size() + 1), binaryOf (good.substr (0, good.size() / 2), (int) good.size()),
                               binaryOf (good, 0), binaryOf (good, -5) })
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (save (p), before);
    }

    // A fresh processor given the exact length and no zero byte must reproduce the busy state byte
    // for byte.
    TindermoorProcessor fresh;
    const auto exact = binaryOf (good, -1, false);
    fresh.setStateInformation (exact.getData(), (int) exact.getSize());
    EXPECT_EQ (save (fresh), before);
}

TEST_F (OutsideInputTest, RefusedPresetFilesLoadNothing)
{
    makeBusy (p);
    const auto before = save (p);

    for (const auto& c : refused)
    {
        ASSERT_TRUE (presetFile ("Bad").replaceWithData (c.text.data(), c.text.size()));
        // Filled in beforehand so the test can tell that a failed read leaves the struct as it
        // was.
        PresetManager::Preset read { "kept", { { "mix", 0.5f } } };
        EXPECT_FALSE (p.presets.readFile (presetFile ("Bad"), read)) << c.what;
        EXPECT_EQ (read.name, "kept") << c.what;
        EXPECT_FALSE (p.presets.loadUser ("Bad")) << c.what;
        EXPECT_EQ (save (p), before) << c.what;
    }

    // A byte-order mark in front of good text is skipped; a UTF-16 file is no UTF-8 text.
    const std::string good = "<TINDERMOOR_PRESET><PARAM id=\"mix\" value=\"0.25\"/></TINDERMOOR_PRESET>";
    // The three mark bytes come before the text, hence the size of good.size() + 3.
    ASSERT_TRUE (presetFile ("Bom").replaceWithData (("\xef\xbb\xbf" + good).data(), good.size() + 3));
    EXPECT_TRUE (p.presets.loadUser ("Bom"));
    EXPECT_FLOAT_EQ (valueOf (p, "mix"), 0.25f);

    // Each character is widened to two bytes after the mark, so the file is full of zero bytes.
    juce::MemoryOutputStream utf16;
    utf16.writeShort ((short) 0xfeff);
    for (char c : good)
        utf16.writeShort ((short) c);
    ASSERT_TRUE (presetFile ("Wide").replaceWithData (utf16.getData(), utf16.getDataSize()));
    EXPECT_FALSE (p.presets.loadUser ("Wide"));
}

// Every state and preset file the processor writes must pass the same check that guards reading.
TEST_F (OutsideInputTest, WhatWeWriteIsAlwaysReadable)
{
    makeBusy (p);
    // Control characters and characters beyond the Basic Multilingual Plane in names
    // reach our writers as numbered references.
    p.presets.setLoaded ({ juce::String (juce::CharPointer_UTF8 ("tab\tline\n\xf0\x9f\x98\x80 \x01")), {} }, true);
    EXPECT_TRUE (readable (textOf (save (p))));

    // The user preset file makeBusy saved is checked as raw bytes.
    const auto name = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x9c\x93"));
    juce::MemoryBlock file;
    ASSERT_TRUE (presetFile (name).loadFileAsData (file));
    EXPECT_TRUE (outsidetext::isReadableXml (static_cast<const char*> (file.getData()), file.getSize()));

    // Every factory preset and its round trip through a file.
    for (int i = 0; i < (int) PresetManager::factory().size(); ++i)
    {
        p.presets.loadFactory (i);
        EXPECT_TRUE (readable (textOf (save (p)))) << i;
        // Each factory preset is also saved under a numbered name and must load back.
        ASSERT_TRUE (p.presets.saveUser ("Copy " + juce::String (i)));
        EXPECT_TRUE (p.presets.loadUser ("Copy " + juce::String (i))) << i;
    }
}

// A number is read after leading spaces and up to any trailing text; values beyond the float range
// become ±FLT_MAX, and "inf" does too, while NaN, text with no number and exponents like 99999 are
// refused.
TEST (OutsideNumbers, ReadsPlainNumbersAndRefusesTheRest)
{
    const struct
    {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        { "0.5", 0.5 },       { "-12", -12.0 },         { "+7", 7.0 },          { "1.0e-05", 1.0e-5 },
        { "  97.3", 97.3 },   { "120 BPM", 120.0 },     { "50%", 50.0 },        { ".25", 0.25 },
        { "5.", 5.0 },        { "2e", 2.0 },            { "1e0000003", 1000.0 }, { "1E+2", 100.0 },
        { "1e400", FLT_MAX }, { "-1e39", -FLT_MAX },    { "inf", FLT_MAX },     { "-Infinite", -FLT_MAX },
        { "nan", {} },        { "-NaN", {} },           { "abc", {} },          { "", {} },
        { ".", {} },          { "-", {} },              { "LP 25%", {} },       { "1e99999", {} },
        { "1e99999999999", {} }, { "1e-2147483649", {} },
        // 64 characters are read (JUCE keeps 18 digits, so this one is 0); 65 are not.
        { "0.00000000000000000000000000000000000000000000000000000000000001", 0.0 },
        { "0.000000000000000000000000000000000000000000000000000000000000001", {} },
    };
    // An empty optional expects refusal; otherwise the exact value.
    for (const auto& c : cases)
        EXPECT_EQ (outsidetext::readNumber (c.text), c.value) << c.text;
}

// Reading stops at the first character that is not a digit ("7.5" → 7, "1e2" → 1), text with no
// digits gives 0, and values beyond int stop at its limits instead of wrapping.
TEST (OutsideNumbers, WholeNumbersReadAsJuceReadsThemButNeverWrap)
{
    const struct { const char* text; int value; } cases[] {
        { "7", 7 },   { "  60", 60 }, { "-3", -3 },  { "7.5", 7 },  { "1e2", 1 },  { "x", 0 },  { "", 0 },
        { "2147483647", 2147483647 },  { "2147483648", 2147483647 },  { "99999999999999999999", 2147483647 },
        { "-2147483648", -2147483647 - 1 },  { "-99999999999999999999", -2147483647 - 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (outsidetext::readInt (c.text), c.value) << c.text;
}

TEST_F (OutsideInputTest, MidiMapNumbersBeyondTheIntRangeAreIgnored)
{
    // 4294967303 is 2^32 + 7, so a 32-bit wrap would land on controller 7; the note entry must
    // still load.
    const auto block = binaryOf ("<TINDERMOOR><MIDIMAP><MAP type=\"cc\" num=\"-2147483648\" target=\"mix\"/>"
                                 "<MAP type=\"cc\" num=\"4294967303\" target=\"mix\"/>"
                                 "<MAP type=\"note\" num=\"60\" target=\"tap\"/></MIDIMAP></TINDERMOOR>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ (p.midi.ccMap[(size_t) n].load(), -1) << n;
    EXPECT_GE (p.midi.noteMap[60].load(), 0);
}

TEST_F (OutsideInputTest, NumberTextInStatesAndPresetFiles)
{
    // An unreadable state value returns its parameter to the default; a preset value reads
    // as 0, then limited to the range.
    // The parameter tree finds a value by its id under any tag, so every tag is checked.
    const char* unreadable[] = { "1e99999999999", "nan", "abc" };
    for (const char* text : unreadable)
    for (const std::string tag : { "PARAM", "X" })
    {
        // Set to 150 first, so a return to the default 100 shows.
        setValue (p, "tempo", 150.0f);
        const std::string state = "<TINDERMOOR><" + tag + " id=\"tempo\" value=\"" + text
                                  + "\"/><PARAM id=\"mix\" value=\"0.25\"/><PARAM id=\"bogus\" value=\"" + text
                                  + "\"/></TINDERMOOR>";
        const auto block = binaryOf (state);
        p.setStateInformation (block.getData(), (int) block.getSize());
        // The unreadable value brings tempo back to its default while mix takes its value and the
        // unknown id is passed over.
        EXPECT_FLOAT_EQ (valueOf (p, "tempo"), 100.0f) << text << " " << tag;
        EXPECT_FLOAT_EQ (valueOf (p, "mix"), 0.25f) << text;
        EXPECT_TRUE (readable (textOf (save (p)))) << text;

        ASSERT_TRUE (presetFile ("Num").replaceWithText (
            juce::String ("<TINDERMOOR_PRESET><PARAM id=\"tempo\" value=\"") + text + "\"/></TINDERMOOR_PRESET>"));
        PresetManager::Preset read;
        ASSERT_TRUE (p.presets.readFile (presetFile ("Num"), read)) << text;
        // The preset reads the text as 0, which the tempo range lifts to its minimum, 40.
        EXPECT_EQ (read.values.at ("tempo"), 40.0f) << text;
    }

    // Huge but readable values are limited to the range.
    const auto block = binaryOf ("<TINDERMOOR><PARAM id=\"tempo\" value=\"1e400\"/><PARAM id=\"filter\" "
                                 "value=\"-1e30\"/></TINDERMOOR>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    // 1e400 becomes FLT_MAX, then the top of the range, 240; -1e30 lands on filter's bottom, -1.
    EXPECT_FLOAT_EQ (valueOf (p, "tempo"), 240.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "filter"), -1.0f);
}

TEST_F (OutsideInputTest, HostParameterValuesReachTheEngineFiniteAndInRange)
{
    Rig rig (2, 2, 256);
    auto& q = rig.p;
    for (const char* id : { "reverb", "glitch", "dimension", "smear" })
        setValue (q, id, 0.6f);

    for (float sent : { (float) notANumber, (float) inf, (float) -inf, 1.5f, -0.5f, 1.0e30f })
    {
        // As a host's wrapper sets them: straight into the parameter, then the listeners.
        for (auto* param : q.getParameters())
        {
            // The same value goes to every parameter, the choices and toggles included.
            param->setValue (sent);
            param->sendValueChangedMessageToListeners (sent);
        }

        EXPECT_TRUE (strikesStayFinite (rig, 40, 256)) << sent;

        const auto& e = q.engine.params;
        // The engine's copies must stay inside their ranges: these in 0..1, filter in -1..1, pitch
        // in ±24, tempo in 40..240, low cut in 10..1000 and division in 0..4.
        for (float v : { e.mix, e.sustain, e.glitch, e.dimension, e.lofi, e.downsample, e.smear, e.reverb,
                         e.spread, e.lofiMod, e.decay, e.satDrive })
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << sent << " " << v;
        EXPECT_TRUE (e.filter >= -1.0f && e.filter <= 1.0f) << sent;
        EXPECT_TRUE (e.pitch >= -24.0f && e.pitch <= 24.0f) << sent;
        EXPECT_TRUE (e.tempoBpm >= 40.0f && e.tempoBpm <= 240.0f) << sent;
        EXPECT_TRUE (e.reverbLowCut >= 10.0f && e.reverbLowCut <= 1000.0f) << sent;
        EXPECT_TRUE (e.division >= 0 && e.division <= 4) << sent;

        // The saved state carries readable numbers only, and restores.
        const auto state = save (q);
        const auto text = textOf (state);
        // Searches the saved text for "nan" in any letter case.
        EXPECT_EQ (juce::String (text).indexOfIgnoreCase ("nan"), -1) << sent;
        EXPECT_TRUE (readable (text)) << sent;
        // A new processor restoring that state must end with every parameter finite.
        TindermoorProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        for (auto* param : restored.getParameters())
            EXPECT_TRUE (std::isfinite (param->getValue())) << sent;
    }
}

TEST (OutsideText, TypedTextLandsInsideTheRange)
{
    TindermoorProcessor p;
    const char* typed[] = { "nan", "-nan", "inf", "-inf", "1e99999999999", "1e400", "-1e400", "Infinite" };

    for (auto* param : p.getParameters())
    {
        for (const char* text : typed)
        {
            // The result is normalised, so 0..1 is the range for every parameter.
            const float v = param->getValueForText (text);
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << param->getName (40) << " " << text << " " << v;
        }
        // Any value the host asks the text of, NaN included, has one (choices are the
        // framework's own texts).
        if (dynamic_cast<juce::AudioParameterFloat*> (param) != nullptr)
            for (float v : { (float) notANumber, (float) inf, (float) -inf, 2.0f })
                EXPECT_TRUE (param->getText (v, 40).isNotEmpty()) << param->getName (40);
    }

    // "nan" is text without a number: 0 in the parameter's units, then its range.
    EXPECT_FLOAT_EQ (param (p, "mix").getValueForText ("nan"), 0.0f);
    // Tempo's 0 lies below its minimum, so it reads as the bottom, 0; filter's 0 is the middle of
    // -1..1, 0.5.
    EXPECT_FLOAT_EQ (param (p, "tempo").getValueForText ("nan"), 0.0f);
    EXPECT_FLOAT_EQ (param (p, "filter").getValueForText ("nan"), 0.5f);
    EXPECT_FLOAT_EQ (param (p, "mix").getValueForText ("inf"), 1.0f);
    EXPECT_FLOAT_EQ (param (p, "mix").getValueForText ("-inf"), 0.0f);
}

// Going by the rows, tempos from 1 to 1000 BPM and positions up to 1e9 in size are taken; anything
// else counts as not reported.
TEST (OutsidePlayHead, TempoAndPositionAHostCannotGiveCountAsNotReported)
{
    const struct
    {
        double bpm, ppq;
        bool tempoUsed, positionUsed;
    } rows[] = {
        // Real host values pass unchanged, also those the engine limits itself.
        { 120.0, 4.0, true, true },
        { 97.123456789, -4.0, true, true },
        { 10.0, 0.0, true, true },
        { 1.0, 12345.678, true, true },
        { 1000.0, 1.0e9, true, true },
        { 999.5, -1.0e9, true, true },
        // Tempos no host gives.
        { notANumber, 4.0, false, true },
        { inf, 4.0, false, true },
        { -inf, 4.0, false, true },
        { 0.0, 4.0, false, true },
        { -120.0, 4.0, false, true },
        { 1.0e9, 4.0, false, true },
        { 1.0e-300, 4.0, false, true },
        { 0.99, 4.0, false, true },
        { 1000.1, 4.0, false, true },
        // Positions no host gives.
        { 120.0, notANumber, true, false },
        { 120.0, inf, true, false },
        { 120.0, -inf, true, false },
        { 120.0, 1.0e300, true, false },
        { 120.0, -1.0e10, true, false },
        { notANumber, notANumber, false, false },
    };

    for (const auto& row : rows)
    {
        // A new rig per row, so nothing carries over from the row before.
        Rig rig (1, 2, 480);
        auto& p = rig.p;
        // With sync on and the tempo parameter at 133.3, a tempo that is not used shows up as
        // 133.3 in the engine.
        setValue (p, "sync", 1.0f);
        setValue (p, "tempo", 133.3f);
        setValue (p, "glitch", 0.5f);
        setValue (p, "division", 0.0f);

        TestPlayHead head;
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (row.bpm);
        info.setPpqPosition (row.ppq);
        info.setIsPlaying (true);
        head.position = info;
        // The processor keeps the pointer, so it is set back to nullptr before head goes out of
        // scope at the end of the iteration.
        p.setPlayHead (&head);

        // Voices wait for and start on the grid.
        const bool finite = strikesStayFinite (rig, 150, 480);

        const auto what = juce::String (row.bpm) + " BPM at " + juce::String (row.ppq);
        const auto& e = p.engine.params;
        EXPECT_TRUE (finite) << what;
        EXPECT_EQ (e.hostSync, row.tempoUsed) << what;
        EXPECT_EQ (e.hostPlaying, row.tempoUsed && row.positionUsed) << what;
        // 2 when the tempo is not used, 3 when tempo and position both are, 1 when only the tempo
        // is.
        EXPECT_EQ (p.syncState.load(), ! row.tempoUsed ? 2 : row.positionUsed ? 3 : 1) << what;
        // A tempo that is used passes unchanged, as a float.
        EXPECT_EQ (e.tempoBpm, row.tempoUsed ? (float) row.bpm : valueOf (p, "tempo")) << what;
        EXPECT_EQ (p.effectiveBpm.load(), e.tempoBpm) << what;
        // A position that is not used counts as 0.
        EXPECT_EQ (e.ppqPosition, row.positionUsed ? row.ppq : 0.0) << what;
        EXPECT_TRUE (std::isfinite (p.engine.gridPhase) && std::isfinite (p.engine.gridPeriod)) << what;
        p.setPlayHead (nullptr);
    }
}

TEST (OutsideMidi, ALearnedTapAllocatesNothingOnTheAudioThread)
{
    Rig rig (1, 2, 256);
    auto& p = rig.p;
    p.midi.noteMap[36].store (targetIndex (p, "tap"));

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    // Reserves room for the events before any counting starts.
    midi.ensureSize (64);
    size_t allocations = 0;

    // The interval list grows through malloc, which the counter does not see: its storage
    // must be in place before the first tap and stay where it is.
    const double* storage = p.tapIntervals.getRawDataPointer();
    ASSERT_NE (storage, nullptr);

    // Six accepted taps: the interval list fills up and drops its oldest entries.
    for (int tap = 0; tap < 7; ++tap)
    {
        // Setting the last tap 500 ms back makes each tap measure about 500 ms, 60000 / 500 = 120
        // BPM.
        p.lastTapMs = juce::Time::getMillisecondCounterHiRes() - 500.0;
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
        // The scope counts only the allocations made inside processBlock.
        AllocationScope scope;
        p.processBlock (buffer, midi);
        allocations += scope.count();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (p.tapIntervals.getRawDataPointer(), storage);
    // The list holds 4 intervals and drops the oldest beyond that.
    EXPECT_EQ (p.tapIntervals.size(), 4);
    // The 0.15 margin covers the time between setting lastTapMs and the tap being processed.
    EXPECT_NEAR (valueOf (p, "tempo"), 120.0f, 0.15f);
}
