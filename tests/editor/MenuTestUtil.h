#pragma once

#include "EditorTestUtil.h"
#include "MessageLoop.h"
#include "editor/EditorMenus.h"
#include "editor/PluginEditor.h"
#include "editor/Palette.h"
#include "processor/PluginProcessor.h"
#include "../processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testsupport
{
// HOME (and with it the Documents folder) in a folder of this process alone.
using ProcessHome = TempHome;

// An entry as a test writes it: kind, text, result, enabled, ticked.
struct Shown
{
    MenuEntry::Kind kind;
    juce::String text;
    int id;
    bool enabled;
    bool ticked;

    bool operator== (const Shown& o) const
    {
        return kind == o.kind && text == o.text && id == o.id && enabled == o.enabled && ticked == o.ticked;
    }
};

inline std::ostream& operator<< (std::ostream& os, const Shown& s)
{
    static const char* kinds[] { "item", "header", "separator" };
    return os << "{" << kinds[s.kind] << " \"" << s.text << "\" id " << s.id << (s.enabled ? " on" : " off")
              << (s.ticked ? " ticked" : "") << "}";
}

template <class Entry>
std::vector<Shown> shown (const std::vector<Entry>& entries)
{
    std::vector<Shown> out;
    for (const auto& e : entries)
        out.push_back ({ e.kind, e.text, e.resultId, e.enabled, e.ticked });
    return out;
}

// The items of a framework menu, in the same form.
inline std::vector<Shown> shown (const juce::PopupMenu& menu)
{
    std::vector<Shown> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        const auto kind = i.isSeparator ? MenuEntry::separator : (i.isSectionHeader ? MenuEntry::header : MenuEntry::item);
        out.push_back ({ kind, i.text, i.itemID, kind == MenuEntry::item ? i.isEnabled : true, i.isTicked });
    }
    return out;
}

inline int targetIndexOf (const TindermoorProcessor& p, const juce::String& id)
{
    return MidiMenu::targetFor (p.midi, id);
}

// Writes the image for looking at, when $TINDERMOOR_RENDER_DIR asks for renders.
inline void keepRender (const juce::Image& image, const juce::String& name)
{
    if (juce::SystemStats::getEnvironmentVariable ("TINDERMOOR_RENDER_DIR", {}).isNotEmpty())
        saveRender (image, name);
}

// The open menu: a window of its own on the desktop, or a child of `parent`.
inline juce::Component* openMenu (juce::Component* parent = nullptr)
{
    if (parent != nullptr)
    {
        for (auto* c : parent->getChildren())
            if (c->getName() == "menu")
                return c;
        return nullptr;
    }

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu")
            return c;
    return nullptr;
}

// Chooses the n-th selectable item of an open menu from the keyboard, as a user can.
inline void chooseItem (juce::Component& menu, int n)
{
    for (int i = 0; i < n; ++i)
        menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

// A processor in a home of its own and its editor, shown on the desktop like a host shows it.
struct EditorOnScreen : ::testing::Test
{
    EditorOnScreen()
    {
        // Keep the pointer away from where the menus open.
        juce::Desktop::setMousePosition ({ 1270, 1015 });
        openEditor();
    }

    ~EditorOnScreen() override
    {
        editor.reset();
        runMessageLoop (20);
    }

    void openEditor()
    {
        editor = std::make_unique<TindermoorEditor> (proc);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        editor->timerCallback();  // the first tick's full repaint is behind us
        runMessageLoop (20);
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    ProcessHome home;
    TindermoorProcessor proc;
    std::unique_ptr<TindermoorEditor> editor;
};
} // namespace testsupport
