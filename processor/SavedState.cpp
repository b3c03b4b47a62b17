#include "OutsideText.h"
#include "PluginProcessor.h"

#include <cmath>

namespace
{
const juce::Identifier midiMapType { "MIDIMAP" };
const juce::Identifier mapType { "MAP" };
const juce::Identifier typeId { "type" };
const juce::Identifier numId { "num" };
const juce::Identifier targetId { "target" };
const juce::Identifier valueId { "value" };

// Only checked number text reaches the parameters: JUCE's own reader overflows on huge
// exponents, and "nan" would pass every range clamp and reach the engine. A value that does
// not read as a number counts as missing, so its parameter returns to its default. Every
// child is checked, whatever its tag: the parameter tree finds its values by "id" alone.
void readValues (juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        if (! child.hasProperty (valueId))
            continue;

        if (const auto value = outsidetext::readNumber (child[valueId].toString()))
            child.setProperty (valueId, *value, nullptr);
        else
            child.removeProperty (valueId, nullptr);
    }
}

// A host can leave a parameter at NaN (JUCE's range clamps let it through); the saved state
// carries the parameter's default instead, so no session stores a value that cannot be read.
void replaceNanValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& apvts)
{
    for (auto child : state)
    {
        if (! child[valueId].isDouble()
            || ! std::isnan ((double) child[valueId]))
            continue;

        if (auto* p = apvts.getParameter (child["id"].toString()))
            child.setProperty (valueId, p->convertFrom0to1 (p->getDefaultValue()), nullptr);
        else
            child.removeProperty (valueId, nullptr);
    }
}
} // namespace

void TindermoorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    replaceNanValues (state, apvts);
    midi.writeTo (state);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TindermoorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = outsidetext::xmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // Older sessions may carry the root tag in another letter case.
    if (! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    midi.readFrom (tree);

    // The live tree never holds the assignments.
    const auto map = tree.getChildWithName (midiMapType);
    if (map.isValid())
        tree.removeChild (map, nullptr);

    readValues (tree);
    apvts.replaceState (tree);
    presets.restoreFromState();
}

void MidiControl::writeTo (juce::ValueTree& tree) const
{
    const auto old = tree.getChildWithName (midiMapType);
    if (old.isValid())
        tree.removeChild (old, nullptr);

    juce::ValueTree map (midiMapType);
    const int numTargets = (int) targets.size();

    const auto appendGroup = [&] (const std::array<std::atomic<int32_t>, 128>& entries, const char* type)
    {
        for (int number = 0; number < 128; ++number)
        {
            const int target = entries[(size_t) number].load();
            if (target < 0 || target >= numTargets)
                continue;

            juce::ValueTree entry (mapType);
            entry.setProperty (typeId, type, nullptr);
            entry.setProperty (numId, number, nullptr);
            entry.setProperty (targetId, targets[(size_t) target].paramId, nullptr);
            map.appendChild (entry, nullptr);
        }
    };

    appendGroup (ccMap, "cc");
    appendGroup (noteMap, "note");
    tree.appendChild (map, nullptr);
}

void MidiControl::readFrom (const juce::ValueTree& tree)
{
    for (auto& entry : ccMap)
        entry.store (-1);
    for (auto& entry : noteMap)
        entry.store (-1);

    const auto map = tree.getChildWithName (midiMapType);
    if (! map.isValid())
        return;

    for (const auto& child : map)
    {
        const int number = child.hasProperty (numId) ? outsidetext::readInt (child[numId].toString()) : -1;
        if (number < 0 || number > 127)
            continue;

        const auto paramId = child[targetId].toString();
        int target = -1;
        for (size_t i = 0; i < targets.size(); ++i)
        {
            if (targets[i].paramId == paramId)
            {
                target = (int) i;
                break;
            }
        }
        if (target < 0)
            continue;

        auto& entries = child[typeId].toString() == "note" ? noteMap : ccMap;
        entries[(size_t) number].store (target);
    }
}
