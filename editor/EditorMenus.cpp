/*
 * Builds the editor's popup menus and dialog texts as plain data, then turns that data into
 * juce::PopupMenu entries. addMenuEntry maps one MenuEntry onto a menu. MidiMenu lists the learn
 * and forget entries for one MIDI target, builds a menu from them, and applies the chosen result
 * id to the MidiControl, whose learn target and cc and note maps are atomics the audio thread may
 * read while they change. PresetMenu lists factory and user presets with numbered result ids and
 * an action each. PresetDialogs returns the text and settings for each save, rename and delete
 * prompt.
 */
#include "EditorMenus.h"

#include "Palette.h"

// Headers and separators return early and drop the action; only items carry an id, enabled and
// tick state, colour and action.
void addMenuEntry (juce::PopupMenu& menu, const MenuEntry& entry, std::function<void()> action)
{
    switch (entry.kind)
    {
        case MenuEntry::header:
            menu.addSectionHeader (entry.text);
            return;

        case MenuEntry::separator:
            menu.addSeparator();
            return;

        case MenuEntry::item:
            break;
    }

    juce::PopupMenu::Item item (entry.text);
    item.itemID = entry.resultId;
    item.isEnabled = entry.enabled;
    item.isTicked = entry.ticked;
    item.colour = entry.colour;
    item.action = std::move (action);
    menu.addItem (std::move (item));
}

//==============================================================================
namespace MidiMenu
{
// Linear search: returns the index of the first target whose paramId matches, or -1 when none
// does.
int targetFor (const MidiControl& midi, const juce::String& controlId)
{
    for (size_t i = 0; i < midi.targets.size(); ++i)
        if (midi.targets[i].paramId == controlId)
            return (int) i;
    return -1;
}

// A negative entry means unassigned, so this returns true as soon as any cc or note entry holds 0
// or more.
static bool anyAssignment (const MidiControl& midi)
{
    for (const auto& e : midi.ccMap)
        if (e.load() >= 0)
            return true;
    for (const auto& e : midi.noteMap)
        if (e.load() >= 0)
            return true;
    return false;
}

std::vector<MenuEntry> entries (const MidiControl& midi, int target)
{
    // The unsigned cast turns a negative target such as -1 into a huge value, so one compare
    // rejects both negative and too-large targets with an empty list.
    if ((size_t) (unsigned int) target >= midi.targets.size())
        return {};

    const auto a = midi.assignmentText (target);
    const auto& label = midi.targets[(size_t) target].label;
    // When this target is the one waiting to learn, the learn item becomes a cancel item.
    const bool armed = midi.learnTarget.load() == target;

    std::vector<MenuEntry> list;
    // The header shows the assignment text in parentheses only when the target has one.
    list.push_back ({ MenuEntry::header, a.isEmpty() ? label : label + "  (" + a + ")" });

    if (armed)
        list.push_back ({ MenuEntry::item, "Cancel MIDI Learn", cancelLearn });
    else
        list.push_back ({ MenuEntry::item, a.isEmpty() ? juce::String ("MIDI Learn") : "MIDI Learn (replace " + a + ")", learn });

    // Forget is enabled only for an assigned target, and Forget All only while some cc or note is
    // assigned.
    list.push_back ({ MenuEntry::item, "Forget MIDI for " + label, forget, a.isNotEmpty() });
    list.push_back ({ MenuEntry::separator });
    list.push_back ({ MenuEntry::item, "Forget All MIDI Assignments", forgetAll, anyAssignment (midi) });
    return list;
}

juce::PopupMenu build (const MidiControl& midi, int target)
{
    juce::PopupMenu menu;
    for (const auto& e : entries (midi, target))
        addMenuEntry (menu, e);
    return menu;
}

// Cases that act return true, and unknown ids also return true; only the dismissed result gives
// false.
bool apply (MidiControl& midi, int target, int result)
{
    switch (result)
    {
        case learn:
            midi.learnTarget.store (target);
            return true;

        case cancelLearn:
            midi.learnTarget.store (-1);
            return true;

        case forget:
            midi.forget (target);
            return true;

        case forgetAll:
            // Entry by entry while the audio thread may still dispatch; an armed learn stays.
            for (auto& e : midi.ccMap)
                e.store (-1);
            for (auto& e : midi.noteMap)
                e.store (-1);
            return true;

        default:
            return result != dismissed;
    }
}
} // namespace MidiMenu

//==============================================================================
namespace PresetMenu
{
juce::Colour mutedColour()
{
    return uiCream.withAlpha (0.62f);
}

// Only a loaded user preset whose file still exists under its cleaned name can be renamed or
// deleted.
bool canRenameOrDelete (const PresetManager& presets)
{
    return presets.loadedIsUser
        && presets.fileFor (PresetManager::cleanName (presets.loaded.name)).existsAsFile();
}

std::vector<Entry> entries (const PresetManager& presets)
{
    std::vector<Entry> list;
    // Only items take ids, counting from 1 in list order, while headers and separators get 0. For
    // example, with three factory presets, those take 1 to 3, and the first user preset or the
    // placeholder takes 4.
    int nextId = 1;

    const auto add = [&] (MenuEntry::Kind kind, const juce::String& text, Action action = Action::none,
                          bool enabled = true, bool ticked = false, juce::Colour colour = {})
    {
        Entry e;
        e.kind = kind;
        e.text = text;
        e.resultId = kind == MenuEntry::item ? nextId++ : 0;
        e.enabled = enabled;
        e.ticked = ticked;
        e.colour = colour;
        e.action = action;
        list.push_back (e);
        // The pointer is valid only until the next push_back, so callers set factoryIndex or
        // userName on it at once.
        return &list.back();
    };

    add (MenuEntry::header, "Factory");
    const auto& factory = PresetManager::factory();
    for (size_t i = 0; i < factory.size(); ++i)
    {
        // A factory entry is ticked only when the loaded preset is not a user one, so a user
        // preset sharing a factory name leaves the factory entry unticked.
        const bool ticked = ! presets.loadedIsUser && presets.loaded.name == factory[i].name;
        add (MenuEntry::item, factory[i].name, Action::loadFactory, true, ticked)->factoryIndex = (int) i;
    }

    add (MenuEntry::separator, {});
    add (MenuEntry::header, "My Presets");
    const auto names = presets.userPresetNames();
    if (names.isEmpty())
        add (MenuEntry::item, "None saved yet", Action::none, false, false, mutedColour());

    for (const auto& name : names)
    {
        const bool ticked = presets.loadedIsUser && presets.loaded.name == name;
        add (MenuEntry::item, name, Action::loadUser, true, ticked)->userName = name;
    }

    const bool editable = canRenameOrDelete (presets);
    add (MenuEntry::separator, {});
    add (MenuEntry::item, "Save As...", Action::saveAs, true, false, mutedColour());
    add (MenuEntry::item, "Rename...", Action::rename, editable, false, mutedColour());
    add (MenuEntry::item, "Delete", Action::remove, editable, false, mutedColour());
    add (MenuEntry::item, "Show Preset Folder", Action::showFolder, true, false, mutedColour());
    return list;
}
} // namespace PresetMenu

//==============================================================================
namespace PresetDialogs
{
static DialogText notice (const juce::String& title, const juce::String& message)
{
    // Notices have a single OK button, both flags off and no initial text.
    return { title, message, "OK", false, false, {} };
}

DialogText save (const juce::String& initialName)
{
    return { "Save Preset", "Name this preset:", "Save", true, true, initialName };
}

DialogText factoryName (const juce::String& name)
{
    return notice ("Save Preset", name.toUpperCase() + " is a factory preset. Please choose another name.");
}

DialogText replace (const juce::String& name)
{
    return { "Replace Preset?", "A preset called " + name.toUpperCase() + " already exists. Replace it?",
             "Replace", true, false, {} };
}

DialogText saveFailed()
{
    return notice ("Save Preset", "The preset couldn't be saved. Check that your Documents folder can be written to.");
}

DialogText rename (const juce::String& oldName)
{
    return { "Rename Preset", "New name:", "Rename", true, true, oldName };
}

DialogText renameClash (const juce::String& name)
{
    return notice ("Rename Preset", "A preset called " + name.toUpperCase() + " already exists.");
}

DialogText renameFailed()
{
    return notice ("Rename Preset", "The preset couldn't be renamed.");
}

DialogText remove (const juce::String& name)
{
    return { "Delete Preset?", "Delete " + name.toUpperCase() + "? This can't be undone.", "Delete", true, false, {} };
}

// Matching ignores case, so a name differing from a factory preset only in letter case still
// counts as a factory name.
bool isFactoryName (const juce::String& name)
{
    for (const auto& f : PresetManager::factory())
        if (f.name.equalsIgnoreCase (name))
            return true;
    return false;
}
} // namespace PresetDialogs
