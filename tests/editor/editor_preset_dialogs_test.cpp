/*
 * Tests that drive the editor's preset dialogs and preset menu the way a user would. Each test
 * opens a Save As, Rename or Delete flow, types into the name field, and presses buttons or keys.
 * It then checks the dialog's text, the files in the user preset folder and which preset the
 * processor reports as loaded. PresetsOnEditor builds on EditorOnScreen and works through the
 * editor's single active dialog; its press and key helpers run the message loop until the dialog
 * they targeted is gone. RenameOnEditor starts each test with two user presets, Alpha loaded, and
 * a record of the folder so tests can prove nothing changed. The last tests open the preset menu
 * inside the editor and check its placement, painting and item actions, and that closing the
 * editor drops any pending answer or choice.
 */
#include "MenuTestUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace testsupport;

namespace
{
class PresetsOnEditor : public EditorOnScreen
{
protected:
    // Null when no dialog is open; expectDialog, type and press assert on this before touching the
    // window.
    juce::AlertWindow* dialog() const { return editor->activeDialog.getComponent(); }

    // Counts AlertWindow children of the editor directly rather than trusting activeDialog, so a
    // window the editor stopped tracking but never removed still shows up.
    int dialogsShown() const
    {
        int n = 0;
        for (auto* c : editor->getChildren())
            n += dynamic_cast<juce::AlertWindow*> (c) != nullptr;
        return n;
    }

    // The open dialog reads exactly so: title, message, buttons in order, and the name field.
    void expectDialog (const juce::String& title, const juce::String& message, const juce::StringArray& buttons,
                       bool withField = false, const juce::String& fieldText = {})
    {
        auto* d = dialog();
        ASSERT_NE (d, nullptr) << "no dialog open, expected " << title;
        EXPECT_EQ (dialogsShown(), 1);
        EXPECT_EQ (d->getName(), title);
        // The description joins title and message, e.g. "Save Preset" and "Name this preset:" give
        // "Save Preset. Name this preset:".
        EXPECT_EQ (d->getDescription(), title + ". " + message);

        juce::StringArray seen;
        // Buttons are collected in child order, so the expected list also checks their order, e.g.
        // Save before Cancel.
        for (auto* c : d->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (c))
                seen.add (b->getButtonText());
        EXPECT_EQ (seen, buttons);

        auto* field = d->getTextEditor ("name");
        // Message-only dialogs such as the error and confirm ones must have no "name" field at
        // all.
        EXPECT_EQ (field != nullptr, withField);
        if (field != nullptr)
            EXPECT_EQ (field->getText(), fieldText);
    }

    void type (const juce::String& text)
    {
        ASSERT_NE (dialog(), nullptr);
        auto* field = dialog()->getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        // Replaces the whole field text untrimmed; any trimming of surrounding spaces is left to
        // the editor's flows.
        field->setText (text);
    }

    void press (const juce::String& button)
    {
        ASSERT_NE (dialog(), nullptr);
        // The click deletes the window, so a SafePointer is polled until it turns null; if it
        // never does, the failure names the button.
        juce::Component::SafePointer<juce::AlertWindow> pressed (dialog());
        pressed->triggerButtonClick (button);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return pressed == nullptr; })) << button << " did not close its dialog";
    }

    // A key as the window delivers it: to the focused component, and up through its parents.
    void key (int code)
    {
        // Going through the peer lets the key reach the focused component and bubble up through
        // its parents, like real keyboard input.
        ASSERT_NE (editor->getPeer(), nullptr);
        juce::Component::SafePointer<juce::AlertWindow> pressed (dialog());
        editor->getPeer()->handleKeyPress (juce::KeyPress (code));
        // Unlike press, a dialog that stays open is not a failure here; callers check dialog()
        // themselves, and with no dialog the wait ends at once.
        runMessageLoopUntil ([&] { return pressed == nullptr; });
    }

    // Paths come from the preset manager itself, so tests look where it writes.
    juce::File file (const juce::String& name) const { return proc.presets.fileFor (name); }

    void writeUser (const juce::String& name)
    {
        // Writes a captured preset straight to disk, leaving the loaded preset unchanged.
        ASSERT_TRUE (PresetManager::writeFile (file (name), proc.presets.capture (name)));
    }

    juce::StringArray userFiles() const
    {
        juce::StringArray names;
        for (const auto& f : PresetManager::userFolder().findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName() + "=" + f.loadFileAsString());
        // Sorted with case kept significant so two listings of the same folder compare equal.
        names.sort (false);
        return names;
    }

    // The parameter takes a normalised value, so the real mix value is converted first.
    void setMix (float v) { auto* p = proc.apvts.getParameter ("mix"); p->setValueNotifyingHost (p->convertTo0to1 (v)); }
};

TEST_F (PresetsOnEditor, SaveUnderANewName)
{
    editor->savePresetAs();
    expectDialog ("Save Preset", "Name this preset:", { "Save", "Cancel" }, true, "");
    keepRender (snapshot(), "Dialog_Save");

    auto* d = dialog();
    EXPECT_EQ (d->getParentComponent(), editor.get());
    // The last child is painted on top, so the dialog covers every other control.
    EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1), d);
    EXPECT_EQ (d->getBounds().getCentre(), juce::Point<int> (482, 331));
    EXPECT_EQ (&d->getLookAndFeel(), &editor->presetLookAndFeel);
    EXPECT_TRUE (d->isCurrentlyModal());

    // Its faint outline lies over the plate, not over whatever was painted there last.
    EXPECT_FALSE (d->isOpaque());
    const auto shown = snapshot();
    // Points 40 pixels below the left and right top corners; full alpha there means the plate was
    // painted beneath the non-opaque dialog.
    for (const auto& p : { d->getBounds().getTopLeft().translated (0, 40), d->getBounds().getTopRight().translated (-1, 40) })
        EXPECT_EQ (shown.getPixelAt (p.x, p.y).getAlpha(), 255) << p.toString();

    // The surrounding spaces are trimmed, which the file and loaded name below show.
    type ("  Night Drive ");
    press ("Save");

    EXPECT_EQ (dialog(), nullptr);
    EXPECT_EQ (dialogsShown(), 0);
    EXPECT_TRUE (file ("Night Drive").existsAsFile());
    EXPECT_TRUE (proc.presets.loadedIsUser);
    EXPECT_EQ (proc.presets.loaded.name, "Night Drive");
}

TEST_F (PresetsOnEditor, ReturnInTheNameFieldSavesAndEscapeCancels)
{
    editor->savePresetAs();
    type ("Keyed");
    key (juce::KeyPress::escapeKey);
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_FALSE (file ("Keyed").exists());

    editor->savePresetAs();
    type ("Keyed");
    // Return must go through the focused name field, so focus is checked first.
    ASSERT_TRUE (dialog()->getTextEditor ("name")->hasKeyboardFocus (false));
    key (juce::KeyPress::returnKey);
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_TRUE (file ("Keyed").existsAsFile());
}

TEST_F (PresetsOnEditor, FactoryNameInAnyCaseIsRefused)
{
    editor->savePresetAs();
    // Trimmed and compared without case, this matches a factory name; the refusal shows it in
    // capitals.
    type ("  cLOUD bank  ");
    press ("Save");

    expectDialog ("Save Preset", "CLOUD BANK is a factory preset. Please choose another name.", { "OK" });
    press ("OK");

    EXPECT_EQ (dialog(), nullptr);  // the save dialog does not come back
    EXPECT_TRUE (userFiles().isEmpty());
    EXPECT_FALSE (proc.presets.loadedIsUser);
}

TEST_F (PresetsOnEditor, SavingOverAUserPresetAsksFirst)
{
    ASSERT_TRUE (proc.presets.saveUser ("Night Drive"));
    const auto before = file ("Night Drive").loadFileAsString();
    // Changing mix makes the replaced file's contents differ from the saved ones.
    setMix (0.9f);

    editor->savePresetAs();
    // The field starts with the loaded user preset's name, so the second round below saves it
    // without typing.
    expectDialog ("Save Preset", "Name this preset:", { "Save", "Cancel" }, true, "Night Drive");
    press ("Save");
    expectDialog ("Replace Preset?", "A preset called NIGHT DRIVE already exists. Replace it?", { "Replace", "Cancel" });
    press ("Cancel");
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_EQ (file ("Night Drive").loadFileAsString(), before);

    editor->savePresetAs();
    press ("Save");
    press ("Replace");
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_NE (file ("Night Drive").loadFileAsString(), before);
    EXPECT_EQ (proc.presets.loaded.name, "Night Drive");
}

TEST_F (PresetsOnEditor, SaveFailureIsReported)
{
    const auto folder = PresetManager::userFolder();
    folder.createDirectory();
    // geteuid() is 0 for root.
    if (::geteuid() == 0)
    {
        // Folder permissions do not stop root: put a file where the folder belongs.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.replaceWithText ("in the way"));
    }
    else
    {
        ASSERT_TRUE (folder.setReadOnly (true));
    }

    editor->savePresetAs();
    type ("Night Drive");
    press ("Save");

    expectDialog ("Save Preset", "The preset couldn't be saved. Check that your Documents folder can be written to.", { "OK" });
    press ("OK");
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_FALSE (proc.presets.loadedIsUser);
    // Failure leaves the initially loaded factory preset in place.
    EXPECT_EQ (proc.presets.loaded.name, "Tinderkin");

    // Write access is given back before the test ends.
    folder.setReadOnly (false);
}

TEST_F (PresetsOnEditor, NothingHappensWithoutAName)
{
    struct Case { const char* typed; const char* button; };
    // A cancelled valid name, an empty name, spaces only, and only path characters with spaces;
    // each closes without an error dialog or a file.
    const Case cases[] { { "Fine Name", "Cancel" }, { "", "Save" }, { "    ", "Save" }, { " /\\:*?<>| ", "Save" } };

    for (const auto& c : cases)
    {
        editor->savePresetAs();
        type (c.typed);
        press (c.button);
        EXPECT_EQ (dialog(), nullptr) << '"' << c.typed << '"';
        EXPECT_EQ (dialogsShown(), 0);
    }
    EXPECT_TRUE (userFiles().isEmpty());
    EXPECT_FALSE (proc.presets.loadedIsUser);
}

class RenameOnEditor : public PresetsOnEditor
{
protected:
    // Alpha is written and loaded and Beta only written, so Beta is the clash case for renaming
    // Alpha.
    void SetUp() override
    {
        writeUser ("Alpha");
        writeUser ("Beta");
        ASSERT_TRUE (proc.presets.loadUser ("Alpha"));
        // Kept to prove later that failed or cancelled renames leave the folder unchanged.
        files = userFiles();
    }

    juce::StringArray files;
};

TEST_F (RenameOnEditor, ClashWithAUserOrFactoryPreset)
{
    struct Case { const char* typed; const char* message; };
    // A user preset, a factory preset given with spaces and a different case, and the factory name
    // loaded before SetUp.
    const Case cases[] { { "Beta", "A preset called BETA already exists." },
                         { "  rewind ", "A preset called REWIND already exists." },
                         { "TINDERKIN", "A preset called TINDERKIN already exists." } };

    for (const auto& c : cases)
    {
        editor->renamePreset();
        // The rename field starts with the loaded preset's name.
        expectDialog ("Rename Preset", "New name:", { "Rename", "Cancel" }, true, "Alpha");
        type (c.typed);
        press ("Rename");
        expectDialog ("Rename Preset", c.message, { "OK" });
        press ("OK");
        EXPECT_EQ (dialog(), nullptr);
    }
    EXPECT_EQ (userFiles(), files);
    EXPECT_EQ (proc.presets.loaded.name, "Alpha");
}

TEST_F (RenameOnEditor, ToTheOldNameOrCancelledDoesNothing)
{
    struct Case { const char* typed; const char* button; };
    // The unchanged name, with or without spaces, a cancel and a blank name all close quietly.
    const Case cases[] { { "Alpha", "Rename" }, { "  Alpha  ", "Rename" }, { "Gamma", "Cancel" }, { "   ", "Rename" } };

    for (const auto& c : cases)
    {
        editor->renamePreset();
        type (c.typed);
        press (c.button);
        EXPECT_EQ (dialog(), nullptr) << '"' << c.typed << '"';
    }
    EXPECT_EQ (userFiles(), files);
}

TEST_F (RenameOnEditor, RenamesTheLoadedPreset)
{
    editor->renamePreset();
    type ("Gamma");
    press ("Rename");

    EXPECT_EQ (dialog(), nullptr);
    EXPECT_FALSE (file ("Alpha").exists());
    EXPECT_TRUE (file ("Gamma").existsAsFile());
    EXPECT_EQ (proc.presets.loaded.name, "Gamma");
}

TEST_F (RenameOnEditor, FailureIsReported)
{
    editor->renamePreset();
    // Deleting the file behind the open dialog makes the rename fail.
    ASSERT_TRUE (file ("Alpha").deleteFile());  // gone while the dialog was open
    type ("Gamma");
    press ("Rename");

    expectDialog ("Rename Preset", "The preset couldn't be renamed.", { "OK" });
    press ("OK");
    EXPECT_FALSE (file ("Gamma").exists());
}

TEST_F (PresetsOnEditor, DeleteAsksAndThenRemovesTheFile)
{
    ASSERT_TRUE (proc.presets.saveUser ("Night Drive"));

    editor->deletePreset();
    expectDialog ("Delete Preset?", "Delete NIGHT DRIVE? This can't be undone.", { "Delete", "Cancel" });
    press ("Cancel");
    EXPECT_TRUE (file ("Night Drive").existsAsFile());

    editor->deletePreset();
    press ("Delete");
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_FALSE (file ("Night Drive").exists());
    // After deletion no user preset is loaded, so the menu no longer offers rename or delete.
    EXPECT_FALSE (PresetMenu::canRenameOrDelete (proc.presets));
}

TEST_F (PresetsOnEditor, OneDialogAtATime)
{
    std::vector<std::pair<bool, juce::String>> first, second;

    // The two flags give a Cancel button and a name field, as expectDialog below shows.
    editor->showDialog ("First", "one", "Go", true, true, "typed", [&] (bool ok, juce::String t) { first.push_back ({ ok, t }); });
    editor->showDialog ("Second", "two", "Go", true, true, "more", [&] (bool ok, juce::String t) { second.push_back ({ ok, t }); });
    // The replaced dialog's callback arrives through the message loop, hence the wait.
    runMessageLoopUntil ([&] { return ! first.empty(); });

    expectDialog ("Second", "two", { "Go", "Cancel" }, true, "more");
    ASSERT_EQ (first.size(), 1u);  // deleted unanswered: not confirmed, no text
    EXPECT_EQ (first[0], std::make_pair (false, juce::String()));
    EXPECT_TRUE (second.empty());

    press ("Go");
    ASSERT_EQ (second.size(), 1u);
    EXPECT_EQ (second[0], std::make_pair (true, juce::String ("more")));
    EXPECT_EQ (dialog(), nullptr);
}

TEST_F (PresetsOnEditor, NoResultCallbackAndEscapeWithoutCancel)
{
    // With both flags false there is no Cancel button and no field; escape still closes the
    // dialog, even with no callback to run.
    editor->showDialog ("Note", "text", "OK", false, false, {}, {});
    key (juce::KeyPress::escapeKey);
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_EQ (dialogsShown(), 0);

    bool confirmed = true;
    editor->showDialog ("Note", "text", "OK", false, false, {}, [&] (bool ok, juce::String) { confirmed = ok; });
    key (juce::KeyPress::escapeKey);
    // Escape answers as not confirmed.
    EXPECT_FALSE (confirmed);
}

// Closing the editor removes the dialog and runs no flow, even one already answered.
TEST_F (PresetsOnEditor, ClosingTheEditorWhileADialogIsOpen)
{
    editor->savePresetAs();
    type ("Night Drive");
    // Destroying the editor with the dialog open must remove it and save nothing.
    editor.reset();
    runMessageLoop();
    EXPECT_TRUE (userFiles().isEmpty());

    openEditor();
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_EQ (dialogsShown(), 0);

    editor->savePresetAs();
    type ("Night Drive");
    juce::Component::SafePointer<juce::AlertWindow> answered (dialog());
    answered->exitModalState (1);
    // The editor closes after the answer has been handled and posted, before it is delivered.
    bool answerHandledFirst = false;
    // Posted after exitModalState, so it runs only once the queued modal handling has run;
    // answered being null shows the window was already gone.
    juce::MessageManager::callAsync ([&]
                                     {
                                         answerHandledFirst = answered == nullptr;
                                         // Resetting here drops the save the answer posted, so no
                                         // file appears.
                                         editor.reset();
                                     });
    runMessageLoop();
    EXPECT_TRUE (answerHandledFirst);
    EXPECT_TRUE (userFiles().isEmpty());
    EXPECT_FALSE (proc.presets.loadedIsUser);
}

//==============================================================================
TEST_F (PresetsOnEditor, MenuOpensInsideTheEditorAtThePresetBox)
{
    editor->showPresetMenu();
    // Found among the editor's children, while the desktop has no menu window.
    auto* menu = openMenu (editor.get());
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (openMenu(), nullptr);  // no window of its own
    EXPECT_EQ (&menu->getLookAndFeel(), &editor->presetLookAndFeel);

    const auto box = editor->presetBar.boxScreenArea();
    // The preset box in editor coordinates, as a screen rectangle.
    EXPECT_EQ (box, editor->localAreaToGlobal (juce::Rectangle<int> (352, 27, 260, 26)));
    const auto bounds = menu->getScreenBounds();
    EXPECT_GE (bounds.getWidth(), 260);
    EXPECT_FALSE (bounds.intersects (box)) << bounds.toString() << " over " << box.toString();
    // Not overlapping the box yet touching it when grown by 1 means the menu sits flush against
    // the box's edge.
    EXPECT_TRUE (bounds.expanded (1).intersects (box)) << bounds.toString() << " away from " << box.toString();
    keepRender (snapshot(), "PresetMenu");

    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoop();
    EXPECT_EQ (openMenu (editor.get()), nullptr);
}

TEST_F (PresetsOnEditor, MenuLeavesNoTracesOnThePlate)
{
    // A captured, non-user preset named "Loose" matches no menu row, so no tick appears.
    proc.presets.setLoaded (proc.presets.capture ("Loose"), false);  // no ticked row
    // One tick makes the bar show the new name before the reference picture.
    editor->timerCallback();                                         // the bar shows it
    const auto before = snapshot();

    editor->showPresetMenu();
    auto* menu = openMenu (editor.get());
    ASSERT_NE (menu, nullptr);
    EXPECT_FALSE (menu->isOpaque());

    // Along the menu's inner border the plate shows through the slightly translucent fill.
    const auto open = snapshot();
    const auto r = menu->getBounds();
    const juce::Colour fill (0xF6121110u);
    int checked = 0;
    // Columns 3 pixels in from each side of the menu.
    for (int x : { r.getX() + 3, r.getRight() - 4 })
    {
        // Rows start at 80 or the menu's top, whichever is lower on screen, and stop 3 pixels
        // above the bottom.
        for (int y = juce::jmax (r.getY(), 80); y < r.getBottom() - 3; ++y)
        {
            // The expected pixel is the plate from before with the menu's fill laid over it; red,
            // green and blue differences may total 3.
            const auto expected = before.getPixelAt (x, y).overlaidWith (fill);
            const auto seen = open.getPixelAt (x, y);
            ASSERT_LE (std::abs (seen.getRed() - expected.getRed()) + std::abs (seen.getGreen() - expected.getGreen())
                           + std::abs (seen.getBlue() - expected.getBlue()), 3)
                << x << ", " << y << ": " << seen.toDisplayString (true) << " instead of " << expected.toDisplayString (true);
            ++checked;
        }
    }
    // More than 400 pixels checked, so the loops cannot pass by checking almost nothing.
    EXPECT_GT (checked, 400);

    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoop();
    const auto after = snapshot();
    int differing = 0;
    // Every pixel must match the picture from before the menu opened.
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            differing += after.getPixelAt (x, y) != before.getPixelAt (x, y);
    EXPECT_EQ (differing, 0);
}

TEST_F (PresetsOnEditor, MenuItemsRunTheirActions)
{
    writeUser ("Alpha");

    // Selectable items in order: ten factory presets, the user presets, then the tools.
    editor->showPresetMenu();
    // Item 11 being the first user preset shows indexes start at 1, so item 5 is the fifth factory
    // preset.
    chooseItem (*openMenu (editor.get()), 5);
    runMessageLoopUntil ([&] { return proc.presets.loaded.name == "Cloud Bank"; });
    EXPECT_EQ (proc.presets.loaded.name, "Cloud Bank");
    EXPECT_FALSE (proc.presets.loadedIsUser);

    editor->showPresetMenu();
    chooseItem (*openMenu (editor.get()), 11);
    runMessageLoopUntil ([&] { return proc.presets.loaded.name == "Alpha"; });
    EXPECT_EQ (proc.presets.loaded.name, "Alpha");
    EXPECT_TRUE (proc.presets.loadedIsUser);

    // Save, Rename and Delete follow the single user preset as items 12 to 14.
    const struct { int item; const char* title; } tools[] { { 12, "Save Preset" }, { 13, "Rename Preset" }, { 14, "Delete Preset?" } };
    for (const auto& t : tools)
    {
        editor->showPresetMenu();
        chooseItem (*openMenu (editor.get()), t.item);
        runMessageLoopUntil ([&] { return dialog() != nullptr; });
        ASSERT_NE (dialog(), nullptr) << t.title;
        EXPECT_EQ (dialog()->getName(), t.title);
        // Each tool dialog is closed before the menu is opened again.
        press ("Cancel");
    }
}

TEST_F (PresetsOnEditor, ClosingTheEditorWhileTheMenuIsOpen)
{
    editor->showPresetMenu();
    // Destroying the editor with the menu open must leave no menu in a new editor.
    editor.reset();
    runMessageLoop();

    openEditor();
    EXPECT_EQ (openMenu (editor.get()), nullptr);

    // A choice made just before the editor closes is dropped.
    editor->showPresetMenu();
    chooseItem (*openMenu (editor.get()), 5);
    editor.reset();
    runMessageLoop();
    // The chosen item is never applied, so the initial preset stays loaded.
    EXPECT_EQ (proc.presets.loaded.name, "Tinderkin");
}
} // namespace
