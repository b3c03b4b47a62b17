/*
 * Builds and shows the preset menu and runs the dialogs behind its Save As, Rename and Delete
 * items. showPresetMenu turns each PresetMenu entry into a framework menu item, with a callback
 * chosen by the entry's action. Each callback holds a SafePointer and does nothing once the editor
 * is gone. showDialog keeps at most one AlertWindow inside the editor and hands back (confirmed,
 * name text) on a later message-loop turn. savePresetAs, renamePreset and deletePreset chain these
 * dialogs: they clean and check the name, ask about a clash or a replacement, then call the
 * PresetManager.
 */
#include "PluginEditor.h"

#include "EditorMenus.h"
#include "processor/PluginProcessor.h"

namespace
{
using SafeEditor = juce::Component::SafePointer<TindermoorEditor>;

void show (TindermoorEditor& editor, const DialogText& d, std::function<void (bool, juce::String)> onResult = {})
{
    // An empty onResult makes the dialog only inform.
    editor.showDialog (d.title, d.message, d.confirm, d.withCancel, d.withNameField, d.initialText, std::move (onResult));
}

// The child menu is drawn over the plate; it must let the plate show through its
// translucent fill. The framework also makes a menu opaque where desktop windows cannot be
// translucent, which says nothing about a menu inside the editor.
void letPlateShowThrough (juce::Component& editor, int childrenBefore)
{
    // Only children added after the count was taken are checked; the menu just opened is among
    // them.
    for (int i = childrenBefore; i < editor.getNumChildComponents(); ++i)
        if (auto* c = editor.getChildComponent (i); c->getName() == "menu")
            c->setOpaque (false);
}
} // namespace

void TindermoorEditor::showPresetMenu()
{
    juce::PopupMenu menu;
    // This menu is drawn by the preset look-and-feel, unlike the MIDI menu, which uses the
    // framework's own.
    menu.setLookAndFeel (&presetLookAndFeel);

    const SafeEditor safe (this);

    for (const auto& e : PresetMenu::entries (proc.presets))
    {
        std::function<void()> action;

        switch (e.action)
        {
            case PresetMenu::Action::loadFactory:
                // The index and name are copied into each lambda, because the entry list is a
                // temporary that ends with the loop.
                action = [safe, index = e.factoryIndex] { if (safe != nullptr) safe->proc.presets.loadFactory (index); };
                break;
            case PresetMenu::Action::loadUser:
                action = [safe, name = e.userName] { if (safe != nullptr) safe->proc.presets.loadUser (name); };
                break;
            case PresetMenu::Action::saveAs:
                action = [safe] { if (safe != nullptr) safe->savePresetAs(); };
                break;
            case PresetMenu::Action::rename:
                action = [safe] { if (safe != nullptr) safe->renamePreset(); };
                break;
            case PresetMenu::Action::remove:
                action = [safe] { if (safe != nullptr) safe->deletePreset(); };
                break;
            case PresetMenu::Action::showFolder:
                // Opening the folder needs no editor, so nothing is captured. The folder is
                // created first, so there is always something to open.
                action = []
                {
                    const auto folder = PresetManager::userFolder();
                    folder.createDirectory();
                    folder.startAsProcess ({});
                };
                break;
            // Headers, separators and other entries without an action go in with an empty action.
            case PresetMenu::Action::none:
                break;
        }

        addMenuEntry (menu, e, std::move (action));
    }

    const auto box = presetBar.boxScreenArea();
    // Counted before showMenuAsync, which adds the menu as a child of this editor;
    // letPlateShowThrough then looks only at children past this count.
    const int childrenBefore = getNumChildComponents();

    // The menu is at least as wide as the preset box it opens from.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetScreenArea (box)
                            .withParentComponent (this)
                            .withMinimumWidth (box.getWidth()));

    letPlateShowThrough (*this, childrenBefore);
}

void TindermoorEditor::showDialog (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                                   bool withCancel, bool withNameField, const juce::String& initialText,
                                   std::function<void (bool, juce::String)> onResult)
{
    // A modal dialog takes the keys (its name field, Return, Escape) until it closes; then the
    // host gets them back (dialogClosed).
    if (auto* peer = getPeer(); peer != nullptr && hostx11::inHost())
    {
        // The focused window is recorded only when the focus lies outside the editor's window; a
        // focus already inside leaves the earlier record in place.
        if (! hostx11::focusIsWithin (*peer))
            focusBeforeDialog = hostx11::inputFocus();
        // Removing the user-time stamp lets clicks in the dialog take the X focus again.
        hostx11::refuseClickFocus (*peer, false);
    }

    // One dialog at a time.
    if (auto* old = activeDialog.getComponent())
        delete old;

    // The dialog has no associated component and is placed by hand below.
    auto* dialog = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, nullptr);
    dialog->setLookAndFeel (&presetLookAndFeel);
    // A window is made opaque, but this one is drawn inside the editor with rounded corners
    // and a faint outline: the plate has to be painted under them.
    dialog->setOpaque (false);

    if (withNameField)
        dialog->addTextEditor ("name", initialText, {}, false);

    // Return confirms with code 1; Escape cancels with code 0, but only when there is a Cancel
    // button.
    dialog->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    if (withCancel)
        dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Made a child before it is shown: shown first, it would flash up as a window of its own
    // (an alert window starts on the desktop) and take the focus there.
    addChildComponent (dialog);
    dialog->setVisible (true);
    const auto b = getLocalBounds();
    // Centred in the editor's local bounds.
    dialog->setCentrePosition (b.getX() + b.getWidth() / 2, b.getY() + b.getHeight() / 2);

    activeDialog = dialog;

    const SafeEditor safe (this);
    const juce::Component::SafePointer<juce::AlertWindow> safeDialog (dialog);

    // The final true makes the framework delete the dialog once it is dismissed, so the editor
    // keeps only a SafePointer to it.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe, safeDialog, onResult] (int code)
                                 {
                                     juce::String text;
                                     // The field is read first, while the dialog still exists; a
                                     // dialog that has already gone gives empty text.
                                     if (safeDialog != nullptr && safeDialog->getTextEditor ("name") != nullptr)
                                         text = safeDialog->getTextEditorContents ("name");

                                     // A dialog replaced by a newer one answers later: the newer one
                                     // stays the editor's open dialog.
                                     if (safe != nullptr && safe->activeDialog.getComponent() == safeDialog.getComponent())
                                     {
                                         safe->activeDialog = nullptr;
                                         safe->dialogClosed();
                                     }

                                     if (! onResult)
                                         return;

                                     // The answer arrives on a later message-loop turn, after this
                                     // dialog has closed. A follow-up dialog opened by onResult,
                                     // as for a replace, therefore shows on its own, and nothing
                                     // runs if the editor has gone.
                                     juce::MessageManager::callAsync ([safe, onResult, confirmed = code == 1, text]
                                                                      {
                                                                          if (safe != nullptr)
                                                                              onResult (confirmed, text);
                                                                      });
                                 }),
                             true);

    // The name field takes the keys with its text selected, so typing replaces the suggested name.
    if (auto* field = dialog->getTextEditor ("name"))
    {
        field->selectAll();
        field->grabKeyboardFocus();
    }
}

void TindermoorEditor::savePresetAs()
{
    auto& presets = proc.presets;
    // Only a user preset's name is offered as the starting text, since saving under a factory name
    // is refused anyway.
    show (*this, PresetDialogs::save (presets.loadedIsUser ? presets.loaded.name : juce::String()),
          [this] (bool confirmed, juce::String text)
          {
              // The name is cleaned before any check, so input that cleans to empty is ignored
              // like a cancel.
              const auto name = PresetManager::cleanName (text);
              if (! confirmed || name.isEmpty())
                  return;

              // A factory name is refused whatever its case, and that dialog only informs.
              if (PresetDialogs::isFactoryName (name))
              {
                  show (*this, PresetDialogs::factoryName (name));
                  return;
              }

              // An existing file of that name prompts a question first; only a confirmed replace
              // saves.
              if (proc.presets.fileFor (name).existsAsFile())
              {
                  show (*this, PresetDialogs::replace (name),
                        [this, name] (bool replace, juce::String)
                        {
                            if (replace)
                                savePresetNamed (name);
                        });
                  return;
              }

              savePresetNamed (name);
          });
}

void TindermoorEditor::savePresetNamed (const juce::String& name)
{
    // Success shows nothing; a false return from saveUser shows the save-failed dialog.
    if (! proc.presets.saveUser (name))
        show (*this, PresetDialogs::saveFailed());
}

void TindermoorEditor::renamePreset()
{
    // The name is captured when the dialog opens, so the rename acts on the preset loaded at that
    // moment.
    const auto oldName = proc.presets.loaded.name;
    show (*this, PresetDialogs::rename (oldName),
          [this, oldName] (bool confirmed, juce::String text)
          {
              const auto newName = PresetManager::cleanName (text);
              // An unchanged name is not a rename and closes silently.
              if (! confirmed || newName.isEmpty() || newName == oldName)
                  return;

              // A factory name and an existing user file both count as a clash, so neither is
              // overwritten.
              if (PresetDialogs::isFactoryName (newName) || proc.presets.fileFor (newName).existsAsFile())
              {
                  show (*this, PresetDialogs::renameClash (newName));
                  return;
              }

              if (! proc.presets.renameUser (oldName, newName))
                  show (*this, PresetDialogs::renameFailed());
          });
}

void TindermoorEditor::deletePreset()
{
    // The name is fixed when the dialog opens, and only a confirmed answer deletes.
    const auto name = proc.presets.loaded.name;
    show (*this, PresetDialogs::remove (name),
          [this, name] (bool confirmed, juce::String)
          {
              if (confirmed)
                  proc.presets.deleteUser (name);
          });
}
