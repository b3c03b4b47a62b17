#include "PluginEditor.h"

void TindermoorEditor::showPresetMenu()
{
}

void TindermoorEditor::savePresetAs()
{
}

void TindermoorEditor::showDialog (const juce::String&, const juce::String&, const juce::String&, bool, bool,
                                   const juce::String&, std::function<void (bool, juce::String)>)
{
}

void TindermoorEditor::savePresetNamed (const juce::String&)
{
}

void TindermoorEditor::renamePreset()
{
}

void TindermoorEditor::deletePreset()
{
}
