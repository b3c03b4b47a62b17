#pragma once

#include "processor/MidiControl.h"
#include "processor/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The editor's menus as plain lists, built from the processor's state at the moment of the
// click. The shown menus are made from the same lists, so a list can be checked without
// opening anything.
struct MenuEntry
{
    enum Kind
    {
        item,
        header,
        separator
    };

    Kind kind = item;
    juce::String text;
    int resultId = 0;       // 0 for headers and separators
    bool enabled = true;
    bool ticked = false;
    juce::Colour colour;    // transparent: the look-and-feel's own text colour
};

// Appends one entry to a framework menu; an item runs `action` when chosen, if it has one.
void addMenuEntry (juce::PopupMenu& menu, const MenuEntry& entry, std::function<void()> action = {});

//==============================================================================
namespace MidiMenu
{
enum Result
{
    dismissed = 0,
    learn = 1,
    cancelLearn = 2,
    forget = 3,
    forgetAll = 4
};

// Index of the first target whose parameter ID is `controlId`, or -1.
int targetFor (const MidiControl& midi, const juce::String& controlId);

// The menu for one target: its header, learn or cancel item, forget item, separator and
// forget-all item.
std::vector<MenuEntry> entries (const MidiControl& midi, int target);

juce::PopupMenu build (const MidiControl& midi, int target);

// Carries out the chosen item. Returns whether anything was chosen (the plate then repaints).
bool apply (MidiControl& midi, int target, int result);
} // namespace MidiMenu

//==============================================================================
namespace PresetMenu
{
enum class Action
{
    none,
    loadFactory,
    loadUser,
    saveAs,
    rename,
    remove,
    showFolder
};

struct Entry : MenuEntry
{
    Action action = Action::none;
    int factoryIndex = -1;      // for loadFactory
    juce::String userName;      // for loadUser
};

// The colour of the preset menu's tool items and of "None saved yet".
juce::Colour mutedColour();

// Rename and Delete act on the loaded preset: only a user preset whose file is still there.
bool canRenameOrDelete (const PresetManager& presets);

std::vector<Entry> entries (const PresetManager& presets);
} // namespace PresetMenu

//==============================================================================
// What one preset dialog shows.
struct DialogText
{
    juce::String title, message, confirm;
    bool withCancel = false;
    bool withNameField = false;
    juce::String initialText;
};

namespace PresetDialogs
{
DialogText save (const juce::String& initialName);
DialogText factoryName (const juce::String& name);
DialogText replace (const juce::String& name);
DialogText saveFailed();
DialogText rename (const juce::String& oldName);
DialogText renameClash (const juce::String& name);
DialogText renameFailed();
DialogText remove (const juce::String& name);

// Whether a name is taken by a factory preset, whatever its letter case.
bool isFactoryName (const juce::String& name);
} // namespace PresetDialogs
