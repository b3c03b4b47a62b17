#include "PluginEditor.h"

juce::Rectangle<float> TindermoorEditor::learnArea (const juce::String&) const
{
    return {};
}

void TindermoorEditor::paintPlateOver (juce::Graphics&)
{
}

void TindermoorEditor::showMidiMenu (const juce::String&)
{
}
