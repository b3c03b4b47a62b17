// Bytes and values from outside: host states, preset files, host parameter values, typed
// text and play-head values. Each refused input must leave the processor as it was.
#include "ProcessorFixture.h"

#include "processor/OutsideText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

using namespace testsupport;

namespace
{
std::string repeat (const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string nested (int depth)
{
    return repeat ("<e>", depth) + repeat ("</e>", depth);
}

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

bool readable (const std::string& text)
{
    return outsidetext::isReadableXml (text.data(), text.size());
}

// The framework's binary form around any text: magic, length, text, zero byte.
juce::MemoryBlock binaryOf (const std::string& text, int announcedLength = -1, bool zeroByte = true)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (announcedLength < 0 ? (int) text.size() : announcedLength);
    out.write (text.data(), text.size());
    if (zeroByte)
        out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock save (TindermoorProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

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
    ASSERT_TRUE (p.presets.saveUser (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x9c\x93"))));
    setValue (p, "glitch", 0.4f);
    p.midi.ccMap[7].store (targetIndex (p, "mix"));
    p.midi.noteMap[36].store (targetIndex (p, "tap"));
}

class OutsideInputTest : public ::testing::Test
{
protected:
    juce::File presetFile (const juce::String& name) const
    {
        PresetManager::userFolder().createDirectory();
        return PresetManager::userFolder().getChildFile (name + ".zpreset");
    }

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
    for (const auto& block : { binaryOf (good, (int) good.size() + 1), binaryOf (good.substr (0, good.size() / 2), (int) good.size()),
                               binaryOf (good, 0), binaryOf (good, -5) })
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (save (p), before);
    }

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
        PresetManager::Preset read { "kept", { { "mix", 0.5f } } };
        EXPECT_FALSE (p.presets.readFile (presetFile ("Bad"), read)) << c.what;
        EXPECT_EQ (read.name, "kept") << c.what;
        EXPECT_FALSE (p.presets.loadUser ("Bad")) << c.what;
        EXPECT_EQ (save (p), before) << c.what;
    }

    // A byte-order mark in front of good text is skipped; a UTF-16 file is no UTF-8 text.
    const std::string good = "<TINDERMOOR_PRESET><PARAM id=\"mix\" value=\"0.25\"/></TINDERMOOR_PRESET>";
    ASSERT_TRUE (presetFile ("Bom").replaceWithData (("\xef\xbb\xbf" + good).data(), good.size() + 3));
    EXPECT_TRUE (p.presets.loadUser ("Bom"));
    EXPECT_FLOAT_EQ (valueOf (p, "mix"), 0.25f);

    juce::MemoryOutputStream utf16;
    utf16.writeShort ((short) 0xfeff);
    for (char c : good)
        utf16.writeShort ((short) c);
    ASSERT_TRUE (presetFile ("Wide").replaceWithData (utf16.getData(), utf16.getDataSize()));
    EXPECT_FALSE (p.presets.loadUser ("Wide"));
}

TEST_F (OutsideInputTest, WhatWeWriteIsAlwaysReadable)
{
    makeBusy (p);
    // Control characters and characters beyond the Basic Multilingual Plane in names
    // reach our writers as numbered references.
    p.presets.setLoaded ({ juce::String (juce::CharPointer_UTF8 ("tab\tline\n\xf0\x9f\x98\x80 \x01")), {} }, true);
    EXPECT_TRUE (readable (textOf (save (p))));

    const auto name = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x9c\x93"));
    juce::MemoryBlock file;
    ASSERT_TRUE (presetFile (name).loadFileAsData (file));
    EXPECT_TRUE (outsidetext::isReadableXml (static_cast<const char*> (file.getData()), file.getSize()));

    // Every factory preset and its round trip through a file.
    for (int i = 0; i < (int) PresetManager::factory().size(); ++i)
    {
        p.presets.loadFactory (i);
        EXPECT_TRUE (readable (textOf (save (p)))) << i;
        ASSERT_TRUE (p.presets.saveUser ("Copy " + juce::String (i)));
        EXPECT_TRUE (p.presets.loadUser ("Copy " + juce::String (i))) << i;
    }
}
