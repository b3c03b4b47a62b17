/*
 * Checks the preset menu's entry list, as built from a processor's preset manager, against the
 * full layout it should have: the factory names, the user presets found on disk, then the tool
 * items. Each list test puts the presets into one state (nothing saved, a factory preset loaded, a
 * user preset saved and loaded, a loaded user preset whose file was then removed) and hands the
 * matching expectation to expectMenu. expectMenu compares what every entry shows, then checks
 * result ids, colours, factory indices and user names on the raw entries. A separate test checks
 * that the preset look-and-feel's popup background is translucent and is drawn in exactly its
 * reported colour.
 */
#include "MenuTestUtil.h"

#include <gtest/gtest.h>

#include <set>

using namespace testsupport;

namespace
{
constexpr auto item = MenuEntry::item;
constexpr auto header = MenuEntry::header;
constexpr auto separator = MenuEntry::separator;

// Menu order of the factory presets; expectMenu requires each loadFactory entry's factoryIndex to
// equal its position here, so "Cloud Bank" must be index 4.
const char* const factoryNames[] { "Tinderkin", "Mirror Octave", "Fifth Dimension", "Stutter Machine", "Cloud Bank",
                                   "Tape Ghost", "Rewind", "Sub Signal", "Endless Echo", "Total Mayhem" };

// The whole menu as it should read, result ids left out.
std::vector<Shown> expectedMenu (const juce::String& tickedFactory, const juce::StringArray& users,
                                 const juce::String& tickedUser, bool editable)
{
    // Every entry is built with result id 0 because expectMenu zeroes the real ids before
    // comparing.
    std::vector<Shown> m { { header, "Factory", 0, true, false } };
    for (const auto* name : factoryNames)
        m.push_back ({ item, name, 0, true, tickedFactory == name });
    m.push_back ({ separator, "", 0, true, false });
    m.push_back ({ header, "My Presets", 0, true, false });
    // The placeholder appears only when there are no user names, and it is the one entry in the
    // user section built with false in the fourth value.
    if (users.isEmpty())
        m.push_back ({ item, "None saved yet", 0, false, false });
    for (const auto& name : users)
        m.push_back ({ item, name, 0, true, tickedUser == name });
    m.push_back ({ separator, "", 0, true, false });
    m.push_back ({ item, "Save As...", 0, true, false });
    // Rename and Delete take the caller's editable flag, while Save As and Show Preset Folder are
    // always built with true.
    m.push_back ({ item, "Rename...", 0, editable, false });
    m.push_back ({ item, "Delete", 0, editable, false });
    m.push_back ({ item, "Show Preset Folder", 0, true, false });
    return m;
}

class PresetMenuList : public ::testing::Test
{
protected:
    // Checks the list against the expectation, and what every entry carries besides.
    void expectMenu (const std::vector<Shown>& expected)
    {
        // The list is rebuilt from the current preset state on each call, so a test can change
        // state and call expectMenu again.
        const auto list = PresetMenu::entries (proc.presets);
        auto seen = shown (list);

        std::set<int> ids;
        for (auto& s : seen)
        {
            // Only items need ids; headers and separators are not checked. Each item id must be
            // positive, and the set insert fails on a duplicate, so two items sharing an id fail
            // here.
            if (s.kind == item)
                EXPECT_TRUE (s.id > 0 && ids.insert (s.id).second) << s << " needs its own result id";
            // Zeroing after the check lets the expectation leave ids out.
            s.id = 0;
        }
        EXPECT_EQ (seen, expected);

        // Tool items and the empty-list placeholder must use the cream colour at 0.62 alpha; every
        // other item must carry a default-constructed colour.
        const auto muted = uiCream.withAlpha (0.62f);
        int factoryIndex = 0;
        for (const auto& e : list)
        {
            const bool tool = e.text == "None saved yet" || e.text == "Save As..." || e.text == "Rename..."
                           || e.text == "Delete" || e.text == "Show Preset Folder";
            if (e.kind == item)
                EXPECT_EQ (e.colour, tool ? muted : juce::Colour()) << e.text;
            // factoryIndex only advances on loadFactory entries, so those entries must carry 0, 1,
            // 2 ... in the order they appear.
            if (e.action == PresetMenu::Action::loadFactory)
                EXPECT_EQ (e.factoryIndex, factoryIndex++) << e.text;
            if (e.action == PresetMenu::Action::loadUser)
                EXPECT_EQ (e.userName, e.text);
        }
    }

    void writeUserFile (const juce::String& name)
    {
        // ASSERT inside a void helper aborts only this helper, not the calling test, so a failed
        // write still lets the test go on and fail later.
        ASSERT_TRUE (PresetManager::writeFile (proc.presets.fileFor (name), proc.presets.capture (name)));
    }

    // Declared before proc, so it is constructed before the processor and destroyed after it.
    ProcessHome home;
    TindermoorProcessor proc;
};

TEST_F (PresetMenuList, NoUserPresets)
{
    // A fresh processor has the first factory preset loaded and no user files, so that entry is
    // ticked and Rename and Delete stay disabled.
    expectMenu (expectedMenu ("Tinderkin", {}, {}, false));

    // Even a loaded user preset cannot be renamed or deleted when no file is there.
    proc.presets.setLoaded (proc.presets.capture ("Ghost"), true);
    expectMenu (expectedMenu ({}, {}, {}, false));
}

TEST_F (PresetMenuList, FactoryLoadedTicksOnlyThatFactoryEntry)
{
    // A user file with the same name as a factory preset; only the factory entry is expected to be
    // ticked, because the loaded preset is the factory one.
    writeUserFile ("Cloud Bank");
    writeUserFile ("cloud bank 2");
    // Index 4 is "Cloud Bank" in factoryNames.
    proc.presets.loadFactory (4);

    expectMenu (expectedMenu ("Cloud Bank", { "Cloud Bank", "cloud bank 2" }, {}, false));
}

TEST_F (PresetMenuList, UserLoadedTicksItsEntryAndAllowsRenameAndDelete)
{
    writeUserFile ("Alpha");
    // saveUser writes the file and makes it the loaded preset; its name matches a factory name,
    // yet only the user entry is ticked.
    ASSERT_TRUE (proc.presets.saveUser ("Rewind"));

    expectMenu (expectedMenu ({}, { "Alpha", "Rewind" }, "Rewind", true));
}

TEST_F (PresetMenuList, LoadedUserPresetWhoseFileWasRemoved)
{
    writeUserFile ("Alpha");
    ASSERT_TRUE (proc.presets.saveUser ("Night Drive"));
    // Once the file is deleted, the loaded preset no longer appears in the list, and nothing in
    // the user section is ticked or editable.
    ASSERT_TRUE (proc.presets.fileFor ("Night Drive").deleteFile());

    expectMenu (expectedMenu ({}, { "Alpha" }, {}, false));
}
} // namespace

namespace
{
// The framework makes a menu opaque when its background colour is; the preset menu fills
// itself translucently, so its background colour has to say so.
TEST (PresetMenuBackground, ColourIsTheTranslucentFill)
{
    PresetLookAndFeel lnf;
    // A 40 by 40 image gives the background a centre pixel at (20, 20) away from any edge.
    auto image = blankImage (40, 40);
    {
        // The Graphics context is scoped so it is destroyed before the image is read back.
        juce::Graphics g (image);
        lnf.drawPopupMenuBackgroundWithOptions (g, 40, 40, {});
    }
    const auto colour = lnf.findColour (juce::PopupMenu::backgroundColourId);
    EXPECT_FALSE (colour.isOpaque());
    const auto filled = image.getPixelAt (20, 20);  // read back through premultiplied storage
    // Alpha must match exactly, but each colour channel may differ by 1 because premultiplied
    // storage rounds on the way back out.
    EXPECT_EQ (filled.getAlpha(), colour.getAlpha());
    EXPECT_NEAR (filled.getRed(), colour.getRed(), 1);
    EXPECT_NEAR (filled.getGreen(), colour.getGreen(), 1);
    EXPECT_NEAR (filled.getBlue(), colour.getBlue(), 1);
    EXPECT_EQ (colour.getARGB(), 0xF6121110u);
}
} // namespace
