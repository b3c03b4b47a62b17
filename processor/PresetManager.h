#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <vector>

// The preset model: the factory list, presets built from and applied to the live
// parameters, the loaded-preset reference and the user preset files. Message thread only.
class PresetManager
{
public:
    struct Preset
    {
        juce::String name;
        std::map<juce::String, float> values; // parameter ID -> value in the parameter's units
    };

    explicit PresetManager (juce::AudioProcessorValueTreeState& tree);

    static const std::vector<Preset>& factory();

    Preset withDefaults (const Preset& preset) const;
    Preset capture (const juce::String& name) const;
    void apply (const Preset& preset);
    void setLoaded (const Preset& preset, bool isUser);
    void writeToState();
    void restoreFromState();

    void loadFactory (int index);
    bool loadUser (const juce::String& name);
    void step (int direction);

    // User preset files.
    static juce::File userFolder();
    juce::File fileFor (const juce::String& name) const;
    static juce::String cleanName (const juce::String& typed);
    juce::StringArray userPresetNames() const;
    static bool writeFile (const juce::File& file, const Preset& preset);
    bool readFile (const juce::File& file, Preset& preset) const;
    bool saveUser (const juce::String& typedName);
    bool renameUser (const juce::String& oldName, const juce::String& typedNewName);
    bool deleteUser (const juce::String& name);

    // The four parameters that presets never touch.
    static bool isCarried (const juce::String& paramId);

    juce::AudioProcessorValueTreeState& apvts;
    Preset loaded;
    bool loadedIsUser = false;

    // Called after an operation changed what the saved state holds of the loaded preset (its
    // name, its kind, whether its file exists); restoring a saved state calls nothing.
    std::function<void()> onStateChanged;

private:
    void changed();
};
