/*
 * Keeps presets in step with the processor's parameter tree, each preset being a map from
 * parameter ID to a value in that parameter's own units. withDefaults completes a sparse map with
 * parameter defaults and capture reads the live values; loading applies the full map, then
 * setLoaded records the preset and mirrors its name and kind into two properties of the tree's
 * state, and changed fires the callback. restoreFromState goes the other way, rebuilding the
 * loaded reference from those properties without touching any parameter. User presets are XML
 * files in one folder, and fileFor yields an empty File for any name that would not land directly
 * in it, which every file operation then refuses.
 */
#include "PresetManager.h"

#include "OutsideText.h"

#include <cmath>

namespace
{
const char* const presetExtension = ".zpreset";
const char* const presetRootTag = "TINDERMOOR_PRESET";
const char* const presetParamTag = "PARAM";
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree) : apvts (tree)
{
    // Only marks the first factory entry as loaded without applying it; that entry lists no
    // values, so its completed map equals the parameters' own defaults anyway.
    setLoaded (withDefaults (factory().front()), false);
}

bool PresetManager::isCarried (const juce::String& paramId)
{
    // Any ID not named here, unknown ones included, counts as carried.
    return paramId != "inMode" && paramId != "outMode" && paramId != "freeze" && paramId != "pitchSnap";
}

const std::vector<PresetManager::Preset>& PresetManager::factory()
{
    // Only the values that differ from the defaults; loading completes the rest.
    static const std::vector<Preset> list {
        { "Tinderkin", {} },
        { "Mirror Octave",
          { { "mix", 0.45f }, { "pitch", 12.0f }, { "sustain", 0.75f }, { "dimension", 0.35f }, { "smear", 0.3f },
            { "reverb", 0.45f }, { "decay", 0.7f }, { "reverbMod", 1.0f }, { "filter", 0.12f } } },
        { "Fifth Dimension",
          { { "mix", 0.45f }, { "pitch", 7.0f }, { "sustain", 0.7f }, { "dimension", 0.3f }, { "spread", 0.8f },
            { "reverb", 0.3f } } },
        { "Stutter Machine",
          { { "mix", 0.55f }, { "division", 3.0f }, { "sustain", 0.45f }, { "glitch", 0.85f }, { "satDrive", 0.4f },
            { "spread", 0.7f } } },
        { "Cloud Bank",
          { { "mix", 0.5f }, { "sustain", 0.9f }, { "smear", 0.7f }, { "dimension", 0.5f }, { "lofi", 0.15f },
            { "filter", -0.25f }, { "reverb", 0.6f }, { "decay", 0.85f }, { "reverbMod", 1.0f } } },
        { "Tape Ghost",
          { { "mix", 0.5f }, { "sustain", 0.6f }, { "lofi", 0.6f }, { "lofiMod", 0.7f }, { "downsample", 0.25f },
            { "dimension", 0.25f }, { "satDrive", 0.35f }, { "filter", -0.35f } } },
        { "Rewind",
          { { "mix", 0.5f }, { "reverse", 1.0f }, { "sustain", 0.7f }, { "smear", 0.5f }, { "reverb", 0.35f } } },
        { "Sub Signal",
          { { "mix", 0.5f }, { "pitch", -12.0f }, { "sustain", 0.5f }, { "downsample", 0.55f }, { "satDrive", 0.6f },
            { "filter", -0.3f } } },
        { "Endless Echo",
          { { "mix", 0.45f }, { "sustain", 0.6f }, { "smear", 0.4f }, { "reverb", 0.7f }, { "decay", 1.0f },
            { "reverbLowCut", 200.0f }, { "reverbMod", 1.0f } } },
        { "Total Mayhem",
          { { "mix", 0.55f }, { "tilt", 1.0f }, { "sustain", 0.6f }, { "spread", 0.9f }, { "reverb", 0.25f } } },
    };
    return list;
}

PresetManager::Preset PresetManager::withDefaults (const Preset& preset) const
{
    // Only carried ranged parameters reach the result, so a listed ID that names no parameter, or
    // an excluded one, is dropped; "Rewind" ends up with every carried parameter, five from its
    // list and the rest from defaults.
    Preset result { preset.name, {} };

    for (auto* p : apvts.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr || ! isCarried (ranged->getParameterID()))
            continue;

        const auto id = ranged->getParameterID();
        const auto it = preset.values.find (id);
        // getDefaultValue is normalised 0..1, so it is converted to parameter units to match the
        // map.
        result.values[id] = it != preset.values.end() ? it->second
                                                      : ranged->convertFrom0to1 (ranged->getDefaultValue());
    }
    return result;
}

PresetManager::Preset PresetManager::capture (const juce::String& name) const
{
    Preset result { name, {} };

    for (auto* p : apvts.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged != nullptr && isCarried (ranged->getParameterID()))
            result.values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    }
    return result;
}

void PresetManager::apply (const Preset& preset)
{
    for (const auto& [id, value] : preset.values)
    {
        auto* p = apvts.getParameter (id);
        if (p == nullptr)
            continue;

        const float target = p->convertTo0to1 (value);
        // Compared in normalised space, so a parameter already within a millionth of its target
        // gets no gesture and sends the host nothing.
        if (std::abs (p->getValue() - target) < 0.000001f)
            continue;

        // Each change is bracketed as its own gesture around the notifying set.
        p->beginChangeGesture();
        p->setValueNotifyingHost (target);
        p->endChangeGesture();
    }
}

void PresetManager::setLoaded (const Preset& preset, bool isUser)
{
    // Touches only the reference and the state properties, never a parameter value.
    loaded = preset;
    loadedIsUser = isUser;
    writeToState();
}

void PresetManager::writeToState()
{
    // Passing no undo manager keeps these writes out of any undo history.
    apvts.state.setProperty ("presetName", loaded.name, nullptr);
    apvts.state.setProperty ("presetIsUser", loadedIsUser, nullptr);
}

void PresetManager::restoreFromState()
{
    const auto name = apvts.state.getProperty ("presetName").toString();
    const bool isUser = (bool) apvts.state.getProperty ("presetIsUser", false);

    // A state with no preset name: the restored values are captured under the first factory name,
    // so the reference matches what is playing.
    if (name.isEmpty())
    {
        setLoaded (capture (factory().front().name), false);
        return;
    }

    // A user preset whose file is gone or unreadable keeps its name and kind with the current
    // values, so stepping still finds its place.
    if (isUser)
    {
        Preset read;
        if (readFile (fileFor (name), read))
            setLoaded (withDefaults (read), true);
        else
            setLoaded (capture (name), true);
        return;
    }

    for (const auto& f : factory())
    {
        if (f.name == name)
        {
            setLoaded (withDefaults (f), false);
            return;
        }
    }
    // A factory name no longer in the list falls back to the same capture.
    setLoaded (capture (name), false);
}

void PresetManager::loadFactory (int index)
{
    const auto& list = factory();
    // The double cast turns a negative index into a huge unsigned value, so one comparison rejects
    // negatives and indices past the end.
    if ((size_t) (unsigned int) index >= list.size())
        return;

    const auto preset = withDefaults (list[(size_t) index]);
    // Applied before setLoaded so the parameters already hold the preset when the state names it.
    apply (preset);
    setLoaded (preset, false);
    changed();
}

bool PresetManager::loadUser (const juce::String& name)
{
    Preset read;
    if (! readFile (fileFor (name), read))
        return false;

    const auto preset = withDefaults (read);
    apply (preset);
    setLoaded (preset, true);
    changed();
    return true;
}

void PresetManager::step (int direction)
{
    juce::StringArray entries;
    for (const auto& f : factory())
        entries.add ("F:" + f.name);
    for (const auto& u : userPresetNames())
        entries.add ("U:" + u);

    // Factory entries come first, then user names in sorted order, each prefixed so a user preset
    // sharing a factory name stays distinct.
    const auto key = (loadedIsUser ? "U:" : "F:") + loaded.name;
    const int i = entries.indexOf (key);
    const int size = entries.size();
    // The double modulo wraps both ways: with 10 factory and 2 user entries, direction -1 from
    // index 0 gives (-1 % 12 + 12) % 12 = 11, the last user preset. A loaded preset not found
    // (index -1) goes to entry 0; the factory list is never empty, so size is never 0.
    const auto& target = entries[i < 0 ? 0 : ((i + direction) % size + size) % size];

    if (target.startsWith ("F:"))
    {
        const auto name = target.substring (2);
        const auto& list = factory();
        for (size_t k = 0; k < list.size(); ++k)
        {
            if (list[k].name == name)
            {
                loadFactory ((int) k);
                return;
            }
        }
        return;
    }

    // A user file that cannot be read leaves everything as it was; the failure is not reported.
    loadUser (target.substring (2));
}

//==============================================================================
juce::File PresetManager::userFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Brindlewick Audio")
        .getChildFile ("Tindermoor")
        .getChildFile ("Presets");
}

juce::File PresetManager::fileFor (const juce::String& name) const
{
    // A name is one file name inside the folder and nothing else. getChildFile would treat a
    // leading '~' (and, on Windows, a drive letter) as an absolute path, so the path is joined
    // by hand and then checked to sit directly in the folder.
    if (name.containsAnyOf ("/\\:"))
        return {};

    const auto folder = userFolder();
    const auto fileName = name + presetExtension;
    // Joined by hand rather than through getChildFile, as the comment above explains.
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);

    // Any name whose joined path resolves to another folder or another file name gets the empty
    // File, which every caller treats as failure.
    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};
    return file;
}

juce::String PresetManager::cleanName (const juce::String& typed)
{
    // Trimmed again after the 48-character cut, which can leave trailing spaces.
    return juce::File::createLegalFileName (typed.trim()).substring (0, 48).trim();
}

juce::StringArray PresetManager::userPresetNames() const
{
    juce::StringArray names;

    for (const auto& f : userFolder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetExtension))
    {
        // A listed file whose name does not lead back to it (a stray backslash or colon on
        // this platform, a file called just ".zpreset") could never be loaded.
        const auto name = f.getFileNameWithoutExtension();
        if (fileFor (name) == f)
            names.add (name);
    }

    // Natural sorting puts "Pad 2" before "Pad 10"; step relies on this order.
    names.sortNatural();
    return names;
}

bool PresetManager::writeFile (const juce::File& file, const Preset& preset)
{
    if (file == juce::File())
        return false;

    juce::XmlElement root (presetRootTag);
    // The version is written but readFile never checks it.
    root.setAttribute ("version", 1);
    root.setAttribute ("name", preset.name);

    for (const auto& [id, value] : preset.values)
    {
        auto* e = root.createNewChildElement (presetParamTag);
        e->setAttribute ("id", id);
        e->setAttribute ("value", (double) value);
    }

    // Creates the folder so the first save on a machine can succeed; writeTo's result becomes the
    // function's result.
    file.getParentDirectory().createDirectory();
    return root.writeTo (file, juce::XmlElement::TextFormat());
}

bool PresetManager::readFile (const juce::File& file, Preset& preset) const
{
    if (file == juce::File())
        return false;

    const auto xml = outsidetext::xmlFromFile (file);
    // The root tag is compared ignoring case, as the child tags are below.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (presetRootTag))
        return false;

    // The name comes from the file, not from the stored name attribute, so a file renamed outside
    // the plug-in loads under its new name.
    preset.name = file.getFileNameWithoutExtension();
    preset.values.clear();

    for (auto* e : xml->getChildIterator())
    {
        if (! e->getTagName().equalsIgnoreCase (presetParamTag))
            continue;

        const auto id = e->getStringAttribute ("id");
        auto* p = apvts.getParameter (id);
        // Unknown IDs and the excluded parameters are skipped; a repeated ID keeps its last value.
        if (p == nullptr || ! isCarried (id))
            continue;

        // A missing value, or one that is no number ("nan" would pass every bound and reach
        // the engine), reads as 0.
        const auto value = (float) outsidetext::readNumber (e->getStringAttribute ("value")).value_or (0.0);
        const auto& range = p->getNormalisableRange();
        // Values outside the parameter's range are pinned to its nearer end before they can reach
        // the engine.
        preset.values[id] = value < range.start ? range.start : (value > range.end ? range.end : value);
    }
    return true;
}

bool PresetManager::saveUser (const juce::String& typedName)
{
    const auto name = cleanName (typedName);
    if (name.isEmpty())
        return false;

    // Unlike renameUser, saving does not check for an existing file with the same name.
    const auto preset = capture (name);
    if (! writeFile (fileFor (name), preset))
        return false;

    setLoaded (preset, true);
    changed();
    return true;
}

bool PresetManager::renameUser (const juce::String& oldName, const juce::String& typedNewName)
{
    const auto newName = cleanName (typedNewName);
    if (newName.isEmpty())
        return false;

    const auto newFile = fileFor (newName);
    // Refusing an existing target means a rename never overwrites another preset.
    if (newFile == juce::File() || newFile.exists())
        return false;

    const auto oldFile = fileFor (oldName);
    Preset read;
    if (! readFile (oldFile, read))
        return false;

    read.name = newName;
    // The new file is written before the old one is deleted, so a failed write leaves the original
    // untouched.
    if (! writeFile (newFile, read))
        return false;

    // A failed deletion is ignored, leaving both files listed.
    oldFile.deleteFile();

    // Only a loaded user preset under the old name is re-pointed to the new one; otherwise nothing
    // is announced.
    if (loadedIsUser && loaded.name == oldName)
    {
        setLoaded (withDefaults (read), true);
        changed();
    }
    return true;
}

bool PresetManager::deleteUser (const juce::String& name)
{
    // An empty File would report a successful deletion of nothing.
    const auto file = fileFor (name);
    if (file == juce::File())
        return false;

    const bool deleted = file.deleteFile();
    if (deleted && loadedIsUser && loaded.name == name)
    {
        // Deleting the loaded user preset keeps it as the reference with its current values, so
        // the saved state still names it though its file is gone.
        setLoaded (capture (name), true);
        changed();
    }
    return deleted;
}

void PresetManager::changed()
{
    // An unset callback is allowed; the change then goes unannounced.
    if (onStateChanged)
        onStateChanged();
}
