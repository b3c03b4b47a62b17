/*
 * Tests `PresetManager`'s user presets: where the folder lives, the exact bytes written, how typed
 * names are cleaned, which files are listed, how reading clamps or ignores values, and how save,
 * rename and delete move the loaded reference. The fixture gives each test a temporary home and a
 * fresh processor. `fileIn` and `writeRaw` reach the folder without going through `PresetManager`,
 * so files can be inspected or planted directly. `loadedKey` folds the loaded preset into one
 * string, with "U:" for a user preset and "F:" for a factory one, so a single check covers both
 * name and kind.
 */
#include "ProcessorFixture.h"

using namespace testsupport;

namespace
{
class UserPresetsTest : public ::testing::Test
{
protected:
    // The folder is static, so a test can address it before any preset operation has run.
    juce::File folder() const { return PresetManager::userFolder(); }
    // Joined by hand: getChildFile would read a leading '~' as a home path.
    juce::File fileIn (const juce::String& name) const
    {
        return juce::File (folder().getFullPathName() + "/" + name + ".zpreset");
    }

    void writeRaw (const juce::String& name, const juce::String& text)
    {
        // The folder does not exist at start-up, so it is created before the first raw write.
        folder().createDirectory();
        ASSERT_TRUE (fileIn (name).replaceWithText (text));
    }

    // The prefix tells a user preset apart from a factory preset of the same name, as the Rewind
    // case below needs.
    juce::String loadedKey() const { return (p.presets.loadedIsUser ? "U:" : "F:") + p.presets.loaded.name; }

    // Declared before `p`, so the temporary home exists before the processor is built and outlives
    // it.
    TempHome home;
    TindermoorProcessor p;
};

juce::String paramsXml (const juce::String& inner)
{
    // The root carries name "x", but `readFile` takes the name from the file name: the Odd test
    // reads back "Odd".
    return "<?xml version=\"1.0\"?><TINDERMOOR_PRESET version=\"1\" name=\"x\">" + inner + "</TINDERMOOR_PRESET>";
}
} // namespace

TEST_F (UserPresetsTest, FolderLivesUnderTheDocumentsFolder)
{
    // The folder is derived from the temporary home, so nothing is written to a real Documents
    // folder.
    const auto expected = home.home.getChildFile ("Documents/Brindlewick Audio/Tindermoor/Presets");
    EXPECT_EQ (folder(), expected);
    EXPECT_EQ (p.presets.fileFor ("Bass 2"), expected.getChildFile ("Bass 2.zpreset"));
    EXPECT_FALSE (folder().exists()); // nothing creates it at start-up
}

TEST_F (UserPresetsTest, FileFormatIsExact)
{
    // Freeze is set here but does not appear in the expected file, so it is not part of a preset.
    setValue (p, "tempo", 120.0f);
    setValue (p, "mix", 0.25f);
    setValue (p, "freeze", 1.0f);
    ASSERT_TRUE (p.presets.saveUser (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 Mix"))));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (fileIn (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 Mix"))).loadFileAsData (bytes));

    // Parameters are written sorted by id, all 22 of them, with CRLF line endings and a blank line
    // after the declaration. Sustain's default of 0.55 shows up widened from float.
    const char* expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<TINDERMOOR_PRESET version=\"1\" name=\"Caf&#233; Mix\">\r\n" // the writer escapes non-ASCII
        "  <PARAM id=\"decay\" value=\"0.5\"/>\r\n"
        "  <PARAM id=\"dimension\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"division\" value=\"2.0\"/>\r\n"
        "  <PARAM id=\"downsample\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"filter\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"glitch\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"inFx\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"lofi\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"lofiMod\" value=\"0.5\"/>\r\n"
        "  <PARAM id=\"mix\" value=\"0.25\"/>\r\n"
        "  <PARAM id=\"pitch\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"reverb\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"reverbLowCut\" value=\"80.0\"/>\r\n"
        "  <PARAM id=\"reverbMod\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"reverse\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"satDrive\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"smear\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"spread\" value=\"0.5\"/>\r\n"
        "  <PARAM id=\"sustain\" value=\"0.550000011920929\"/>\r\n"
        "  <PARAM id=\"sync\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"tempo\" value=\"120.0\"/>\r\n"
        "  <PARAM id=\"tilt\" value=\"0.0\"/>\r\n"
        "</TINDERMOOR_PRESET>\r\n";

    // Compared byte for byte, so line endings, indentation and escaping all count.
    EXPECT_EQ (std::string ((const char*) bytes.getData(), bytes.getSize()), std::string (expected));
}

TEST_F (UserPresetsTest, CleaningNames)
{
    // Sixty characters, against a limit of 48.
    const juce::String sixty = "abcdefghij" "abcdefghij" "abcdefghij" "abcdefghij" "abcdefghij" "abcdefghij";
    // The 48-character cut falls on the first of the two spaces. Trimming then removes it, leaving
    // the 47 x's and none of the tail.
    const juce::String cutAtSpace = juce::String::repeatedString ("x", 47) + "  tail beyond the cut";
    const auto e = juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"));

    const std::pair<juce::String, juce::String> cases[] = {
        { "  My: Preset?  ", "My Preset" },
        { "a/b\\c", "abc" },
        { "\"#@,;:<>*^|?\\/", "" },
        { "      ", "" },
        { "\t Lead \n", "Lead" },
        { " ? x ? ", "x" },
        { sixty, sixty.substring (0, 48) },
        { cutAtSpace, juce::String::repeatedString ("x", 47) },
        { juce::String::repeatedString (e, 60), juce::String::repeatedString (e, 48) },
        { "../../etc/passwd", "....etcpasswd" },
        { "~", "~" },
    };

    for (const auto& [typed, cleaned] : cases)
        EXPECT_EQ (PresetManager::cleanName (typed), cleaned) << typed;

    // The limit counts characters, not bytes: each of these characters is two bytes in UTF-8, yet
    // 48 are kept.
    EXPECT_EQ (PresetManager::cleanName (juce::String::repeatedString (e, 60)).length(), 48);
}

TEST_F (UserPresetsTest, ListingIsNaturalAndOnlyPresetFiles)
{
    // A missing folder gives an empty list instead of a failure.
    EXPECT_TRUE (p.presets.userPresetNames().isEmpty()); // no folder yet

    for (const char* name : { "bass 10", "Bass 2", "alpha", "Zed", ".hidden" })
        writeRaw (name, paramsXml (""));
    folder().getChildFile ("notes.txt").replaceWithText ("x");
    folder().getChildFile ("Dir.zpreset").createDirectory();
    folder().getChildFile ("Sub").getChildFile ("deep.zpreset").create();

    // Natural, case-insensitive order: "Bass 2" sorts before "bass 10" because 2 < 10. Hidden
    // files are listed. The text file, the directory named like a preset and the file inside a
    // subfolder are left out.
    EXPECT_EQ (p.presets.userPresetNames(), juce::StringArray ({ ".hidden", "alpha", "Bass 2", "bass 10", "Zed" }));
}

TEST_F (UserPresetsTest, ListingSkipsNamesThatCannotLeadBackToTheirFile)
{
    // Legal file names here, but names that no preset operation may use.
    writeRaw ("ok", paramsXml (""));
    // These stems contain a character that cleaning removes, or are empty, so no preset operation
    // could reach them. Listing leaves them out.
    folder().getChildFile ("back\\slash.zpreset").replaceWithText (paramsXml (""));
    folder().getChildFile ("co:lon.zpreset").replaceWithText (paramsXml (""));
    folder().getChildFile (".zpreset").replaceWithText (paramsXml (""));

    EXPECT_EQ (p.presets.userPresetNames(), juce::StringArray ({ "ok" }));
}

TEST_F (UserPresetsTest, ReadingClampsAndIgnores)
{
    writeRaw ("Odd", paramsXml ("<PARAM id=\"tempo\" value=\"300\"/>"
                                "<PARAM id=\"reverbLowCut\" value=\"5\"/>"
                                "<PARAM id=\"pitch\"/>"
                                "<PARAM id=\"sustain\" value=\"abc\"/>"
                                "<PARAM id=\"freeze\" value=\"1\"/>"
                                "<PARAM id=\"pitchSnap\" value=\"0\"/>"
                                "<PARAM id=\"inMode\" value=\"1\"/>"
                                "<PARAM id=\"outMode\" value=\"0\"/>"
                                "<PARAM id=\"bogus\" value=\"1\"/>"
                                "<PARAM value=\"1\"/>"
                                "<OTHER id=\"glitch\" value=\"1\"/>"
                                "<param id=\"dimension\" value=\"0.3\"/>"
                                "<PARAM id=\"mix\" value=\"0.2\"/>"
                                "<PARAM id=\"mix\" value=\"0.7\"/>"
                                "<PARAM id=\"spread\" value=\"0.123456\"/>"
                                "<PARAM id=\"division\" value=\"2.6\"/>"
                                "<PARAM id=\"filter\" value=\"-7\"/>"
                                "<PARAM id=\"decay\" value=\"nan\"/>"
                                "<PARAM id=\"smear\" value=\"inf\"/>"
                                "text"));

    // Pre-filled with a stale name and a leftover key. After the read both are gone, so `readFile`
    // replaces the name and values instead of merging into them.
    PresetManager::Preset read { "before", { { "leftover", 1.0f } } };
    ASSERT_TRUE (p.presets.readFile (fileIn ("Odd"), read));
    EXPECT_EQ (read.name, "Odd");

    // Traced through the file: tempo 300 is clamped to 240 and reverbLowCut 5 to 10. A missing or
    // unparsable value gives 0, and filter -7 is clamped to -1. NaN reads as 0 and inf clamps to
    // 1. For the duplicate mix, the last one (0.7) wins. The lowercase tag still counts, but a tag
    // without an id or with another name does not. Non-preset ids are dropped, and spread and
    // division are kept unrounded.
    const std::map<juce::String, float> expected = {
        { "tempo", 240.0f },   { "reverbLowCut", 10.0f }, { "pitch", 0.0f },  { "sustain", 0.0f },
        { "dimension", 0.3f }, { "mix", 0.7f },           { "spread", 0.123456f }, { "division", 2.6f },
        { "filter", -1.0f },   { "decay", 0.0f },         { "smear", 1.0f },
    };
    EXPECT_EQ (read.values, expected);

    // Without a value, a tempo is 0 brought into its range.
    writeRaw ("NoValue", paramsXml ("<PARAM id=\"tempo\"/>"));
    ASSERT_TRUE (p.presets.readFile (fileIn ("NoValue"), read));
    EXPECT_EQ (read.values, (std::map<juce::String, float> { { "tempo", 40.0f } }));
}

TEST_F (UserPresetsTest, RootTagDecides)
{
    // The root tag is matched ignoring case. A foreign root, truncated XML, an empty file and a
    // missing file must each be refused.
    writeRaw ("Lower", "<tindermoor_preset><PARAM id=\"mix\" value=\"0.1\"/></tindermoor_preset>");
    writeRaw ("Foreign", "<TINDERMOOR><PARAM id=\"mix\" value=\"0.1\"/></TINDERMOOR>");
    writeRaw ("Broken", "<TINDERMOOR_PRESET><PARAM id=");
    writeRaw ("Empty", "");

    PresetManager::Preset read { "kept", { { "mix", 0.5f } } };
    EXPECT_TRUE (p.presets.readFile (fileIn ("Lower"), read));
    EXPECT_EQ (read.values.at ("mix"), 0.1f);

    for (const char* name : { "Foreign", "Broken", "Empty", "Missing" })
    {
        // On failure the passed-in preset must come back exactly as it was given.
        PresetManager::Preset untouched { "kept", { { "mix", 0.5f } } };
        EXPECT_FALSE (p.presets.readFile (fileIn (name), untouched)) << name;
        EXPECT_EQ (untouched.name, "kept");
        EXPECT_EQ (untouched.values.size(), 1u);
        EXPECT_FALSE (p.presets.loadUser (name)) << name;
    }
    // None of the refused loads moved the reference away from the default factory preset.
    EXPECT_EQ (loadedKey(), "F:Tinderkin");
}

TEST_F (UserPresetsTest, SaveCreatesTheFolderAndReplaces)
{
    setValue (p, "mix", 0.3f);
    // The padded name is trimmed. Saving makes the preset the loaded reference, unmodified, and
    // mirrors it into the state tree, where the host's saved state carries it.
    EXPECT_TRUE (p.presets.saveUser ("  First  "));
    EXPECT_TRUE (fileIn ("First").existsAsFile());
    EXPECT_EQ (loadedKey(), "U:First");
    EXPECT_EQ (p.presets.loaded.values, p.presets.capture ("First").values);
    EXPECT_EQ (p.apvts.state.getProperty ("presetName").toString(), "First");
    EXPECT_TRUE ((bool) p.apvts.state.getProperty ("presetIsUser"));

    setValue (p, "mix", 0.6f);
    // Factory preset 2 sets pitch to 7. Saving over "First" afterwards must replace the whole
    // file, which the reload below proves through both mix and pitch.
    p.presets.loadFactory (2);
    setValue (p, "mix", 0.6f);
    EXPECT_TRUE (p.presets.saveUser ("First"));
    EXPECT_EQ (loadedKey(), "U:First");
    setValue (p, "mix", 0.1f);
    EXPECT_TRUE (p.presets.loadUser ("First"));
    EXPECT_NEAR (valueOf (p, "mix"), 0.6f, 1.0e-6f);
    EXPECT_NEAR (valueOf (p, "pitch"), 7.0f, 1.0e-6f);
    // Replacing writes no second file.
    EXPECT_EQ (p.presets.userPresetNames(), juce::StringArray ({ "First" }));
}

TEST_F (UserPresetsTest, SaveRefusesEmptyNames)
{
    // "?\?" keeps the two question marks from forming a trigraph. Every one of these names cleans
    // to empty.
    for (const char* name : { "", "    ", "?\?//::" })
    {
        EXPECT_FALSE (p.presets.saveUser (name));
        EXPECT_FALSE (p.presets.renameUser ("x", name));
    }
    // The refusals happen before anything touches the disk.
    EXPECT_FALSE (folder().exists());
    EXPECT_EQ (loadedKey(), "F:Tinderkin");
}

TEST_F (UserPresetsTest, SaveThatCannotWriteReturnsFalse)
{
    // A folder (not empty, so it cannot be replaced) where the file should be makes the
    // write fail and leaves the reference.
    ASSERT_TRUE (fileIn ("Blocked").getChildFile ("inside").create());
    EXPECT_FALSE (p.presets.saveUser ("Blocked"));
    EXPECT_EQ (loadedKey(), "F:Tinderkin");
}

TEST_F (UserPresetsTest, RenameRefusals)
{
    ASSERT_TRUE (p.presets.saveUser ("A"));
    ASSERT_TRUE (p.presets.saveUser ("B"));
    const auto before = fileIn ("A").loadFileAsString();

    // Refused in turn: a target that exists, the same name, a name that cleans to the same name, a
    // missing source, and a source that is not a preset.
    EXPECT_FALSE (p.presets.renameUser ("A", "B"));
    EXPECT_FALSE (p.presets.renameUser ("A", "A"));
    EXPECT_FALSE (p.presets.renameUser ("A", "  A "));
    EXPECT_FALSE (p.presets.renameUser ("Missing", "C"));
    writeRaw ("Foreign", "<OTHER/>");
    EXPECT_FALSE (p.presets.renameUser ("Foreign", "D"));

    EXPECT_EQ (fileIn ("A").loadFileAsString(), before);
    EXPECT_FALSE (fileIn ("C").exists());
    EXPECT_FALSE (fileIn ("D").exists());
    // "B", saved last, stays loaded through all the refusals.
    EXPECT_EQ (loadedKey(), "U:B");
}

TEST_F (UserPresetsTest, RenameCarriesTheFileAndTheReferenceFollows)
{
    // The file holds an out-of-range tempo and a non-preset id. Renaming rewrites it from what was
    // read, so the tempo comes out clamped and the extra id is dropped.
    writeRaw ("Old", paramsXml ("<PARAM id=\"mix\" value=\"0.2\"/><PARAM id=\"tempo\" value=\"500\"/>"
                                "<PARAM id=\"freeze\" value=\"1\"/>"));
    ASSERT_TRUE (p.presets.loadUser ("Old"));
    setValue (p, "mix", 0.8f); // a live change since loading

    EXPECT_TRUE (p.presets.renameUser ("Old", "  New: Name "));
    EXPECT_FALSE (fileIn ("Old").exists());
    ASSERT_TRUE (fileIn ("New Name").existsAsFile());

    const auto xml = juce::XmlDocument::parse (fileIn ("New Name"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), "New Name");
    EXPECT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "mix");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("id"), "tempo");
    EXPECT_DOUBLE_EQ (xml->getChildElement (1)->getDoubleAttribute ("value"), 240.0);

    EXPECT_EQ (loadedKey(), "U:New Name");
    // The reference keeps the file's values, not the live 0.8, so the difference from the live
    // value still counts as modified. Parameters absent from the file are filled in, giving all 22
    // entries.
    EXPECT_NEAR (p.presets.loaded.values.at ("mix"), 0.2f, 1.0e-6f); // still shows as modified
    EXPECT_EQ (p.presets.loaded.values.at ("sustain"), 0.55f);
    EXPECT_EQ (p.presets.loaded.values.size(), 22u);

    // Renaming another preset leaves the reference alone.
    writeRaw ("Other", paramsXml (""));
    EXPECT_TRUE (p.presets.renameUser ("Other", "Another"));
    EXPECT_EQ (loadedKey(), "U:New Name");

    // A factory reference of the same name does not follow.
    p.presets.loadFactory (6);
    writeRaw ("Rewind", paramsXml (""));
    EXPECT_TRUE (p.presets.renameUser ("Rewind", "Rewound"));
    EXPECT_EQ (loadedKey(), "F:Rewind");
}

TEST_F (UserPresetsTest, Delete)
{
    // Deleting a name that has no file still succeeds.
    EXPECT_TRUE (p.presets.deleteUser ("Never Saved"));

    setValue (p, "mix", 0.3f);
    ASSERT_TRUE (p.presets.saveUser ("Keep"));
    ASSERT_TRUE (p.presets.saveUser ("Doomed"));
    setValue (p, "mix", 0.9f);

    EXPECT_TRUE (p.presets.deleteUser ("Doomed"));
    EXPECT_FALSE (fileIn ("Doomed").exists());
    EXPECT_TRUE (fileIn ("Keep").exists());
    // The bar keeps the name, unmodified, still a user preset.
    EXPECT_EQ (loadedKey(), "U:Doomed");
    // After the loaded preset is deleted, the live values, including mix 0.9, become its
    // unmodified state. `capture("")` is used only for its values.
    EXPECT_EQ (p.presets.loaded.values, p.presets.capture ("").values);
    p.presets.step (+1);
    EXPECT_EQ (loadedKey(), "F:Tinderkin");

    // Deleting a preset that is not the reference leaves the reference.
    EXPECT_TRUE (p.presets.deleteUser ("Keep"));
    EXPECT_EQ (loadedKey(), "F:Tinderkin");
}

TEST_F (UserPresetsTest, NamesNeverAddressFilesOutsideTheFolder)
{
    // Files planted where a path in a name would lead.
    const juce::File planted[] = { folder().getParentDirectory().getChildFile ("evil.zpreset"),
                                   home.home.getChildFile ("evil.zpreset"),
                                   home.home.getChildFile ("Documents/evil.zpreset") };
    const auto plantedText = paramsXml ("<PARAM id=\"mix\" value=\"0.1\"/>");
    for (const auto& f : planted)
    {
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (f.replaceWithText (plantedText));
    }
    ASSERT_TRUE (p.presets.saveUser ("Good"));

    // Parent references with either separator, absolute paths, drive prefixes, a tilde path and a
    // colon suffix.
    const juce::String names[] = { "../evil",
                                   "../../evil",
                                   "../../../evil",
                                   "..\\evil",
                                   "sub/../../evil",
                                   home.home.getChildFile ("evil").getFullPathName(),
                                   "/evil",
                                   "C:evil",
                                   "C:\\evil",
                                   "~/evil",
                                   "evil:stream" };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        // Any of these names maps to the default `juce::File`, so every operation that addresses a
        // file by name fails without reaching disk.
        EXPECT_EQ (p.presets.fileFor (name), juce::File());
        EXPECT_FALSE (p.presets.loadUser (name));
        EXPECT_FALSE (p.presets.deleteUser (name));
        EXPECT_FALSE (p.presets.renameUser (name, "Taken"));
        PresetManager::Preset read;
        EXPECT_FALSE (p.presets.readFile (p.presets.fileFor (name), read));
        EXPECT_FALSE (PresetManager::writeFile (p.presets.fileFor (name), p.presets.capture (name)));

        // Typed names are cleaned into one file of the folder.
        const auto cleaned = PresetManager::cleanName (name);
        ASSERT_FALSE (cleaned.containsAnyOf ("/\\:"));
        EXPECT_TRUE (p.presets.saveUser (name));
        EXPECT_TRUE (fileIn (cleaned).existsAsFile());
        EXPECT_TRUE (p.presets.deleteUser (cleaned));
        EXPECT_TRUE (p.presets.renameUser ("Good", name));
        EXPECT_TRUE (fileIn (cleaned).existsAsFile());
        EXPECT_TRUE (p.presets.renameUser (cleaned, "Good"));
        EXPECT_TRUE (fileIn ("Good").existsAsFile());
    }

    // No refused rename created its target.
    EXPECT_FALSE (fileIn ("Taken").exists());
    // Mix is still the default 0.5, not the planted 0.1, so no planted file was ever loaded.
    EXPECT_NEAR (valueOf (p, "mix"), 0.5f, 1.0e-6f);
    for (const auto& f : planted)
        EXPECT_EQ (f.loadFileAsString(), plantedText) << f.getFullPathName();

    // Every preset file below the home folder is a planted one or sits in the folder.
    for (const auto& f : home.home.findChildFiles (juce::File::findFiles, true, "*"))
    {
        const bool isPlanted = std::find (std::begin (planted), std::end (planted), f) != std::end (planted);
        EXPECT_TRUE (isPlanted || f.getParentDirectory() == folder()) << f.getFullPathName();
    }
}

TEST_F (UserPresetsTest, NamesThatLookSpecialStayInTheFolder)
{
    // A leading tilde reads as a home path to the framework's path parser, and dots as
    // parent references; as preset names they are plain file names in the folder.
    for (const char* name : { "~", "~root", "~evil", "..", ".", "...", ".hidden" })
    {
        SCOPED_TRACE (name);
        const auto f = p.presets.fileFor (name);
        EXPECT_EQ (f.getParentDirectory(), folder());
        EXPECT_EQ (f.getFileName(), juce::String (name) + ".zpreset");

        ASSERT_TRUE (p.presets.saveUser (name));
        EXPECT_TRUE (f.existsAsFile());
        EXPECT_TRUE (p.presets.loadUser (name));
        EXPECT_TRUE (p.presets.userPresetNames().contains (name));
        EXPECT_TRUE (p.presets.deleteUser (name));
        EXPECT_FALSE (f.exists());
    }

    // Every preset saved in the loop was deleted again, so nothing may remain anywhere under the
    // home.
    for (const auto& f : home.home.findChildFiles (juce::File::findFiles, true, "*"))
        ADD_FAILURE() << "left behind: " << f.getFullPathName();
}
