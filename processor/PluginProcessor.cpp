/*
 * Builds the plug-in's parameter layout with its own value-to-text and text-to-value conversions,
 * then sets up the processor around it. The constructor caches each parameter's raw value and
 * default, registers the MIDI learn targets in a fixed order, and forwards preset changes to the
 * host. A learn completes inside MidiControl::process, so LearnWatch polls learnCount on a timer
 * and reports each change through the same announceStateChange path that preset changes use.
 */
#include "PluginProcessor.h"

#include "OutsideText.h"

#include <cmath>

namespace
{
// Nearest integer, ties to the even neighbour (the default rounding mode). A host may ask
// for the text of any value, NaN included, and those must not reach the int conversion.
int nearest (float x)
{
    if (std::isnan (x))
        return 0;
    // Clamping to ±1e6 first keeps the int conversion in range for infinities and huge values;
    // nearbyint then rounds ties to even, so 12.5 gives 12 and 13.5 gives 14.
    return (int) std::nearbyint (juce::jlimit (-1.0e6f, 1.0e6f, x));
}

juce::String pct (float value, int)
{
    // A value of 0.125 gives 12.5, which rounds to even and reads "12%".
    return juce::String (nearest (value * 100.0f)) + "%";
}

juce::String pitchText (int semitones)
{
    static const char* const names[13] = { "unison", "min 2nd", "maj 2nd", "min 3rd", "maj 3rd",
                                           "4th", "tritone", "5th", "min 6th", "maj 6th",
                                           "min 7th", "maj 7th", "octave" };
    // Only the size counts here: the sign is dropped and anything beyond two octaves reads as two
    // octaves.
    const int m = juce::jmin (std::abs (semitones), 24);

    if (m <= 12)
        return names[m];
    if (m == 24)
        return "2 oct";
    // 13 to 23 semitones name the interval above the octave, so 19 gives "oct+5th".
    return juce::String ("oct+") + names[m - 12];
}

juce::String pitchValueText (float value, int)
{
    const int n = nearest (value);
    // Only positive values get a '+', since a negative number carries its own sign: 7 reads "+7 ·
    // 5th", -7 "-7 · 5th" and 0 "0 · unison".
    return (n > 0 ? "+" : "") + juce::String (n) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "))
           + pitchText (n);
}

// Typed text in the parameter's own units: its leading number, read only once checked
// ("nan" and text without a number read as 0, "inf" as the largest float; the parameter's
// range then limits both).
float numberFromText (const juce::String& text)
{
    return (float) outsidetext::readNumber (text).value_or (0.0);
}

float pitchFromText (const juce::String& text)
{
    auto t = text.trim();
    // Every leading '+' is dropped before reading, so text this parameter displayed, such as "+7 ·
    // 5th", reaches the reader as "7 · 5th".
    while (t.startsWithChar ('+'))
        t = t.substring (1);
    // The result is held to the parameter's range of -24 to 24 semitones.
    return (float) juce::jlimit (-24, 24, outsidetext::readInt (t));
}

juce::String tempoText (float value, int)
{
    // One decimal, matching the 0.1 BPM step of the tempo range: 100 reads "100.0 BPM".
    return juce::String (value, 1) + " BPM";
}

juce::String filterText (float value, int)
{
    const float a = std::abs (value);
    // Values within 0.01 of zero show as "Open"; otherwise the sign picks the side, so -0.25 reads
    // "LP 25%" and 0.4 "HP 40%".
    if (a < 0.01f)
        return "Open";
    return juce::String (value < 0.0f ? "LP " : "HP ") + juce::String (nearest (a * 100.0f)) + "%";
}

juce::String decayText (float value, int)
{
    if (value >= 0.97f)
        return "Infinite";

    // Rises exponentially from 0.5 s at 0 toward 20 s just below 0.97: a value of 0.5 gives 0.5 ×
    // 40^0.515 ≈ 3.3 s. Negative values count as 0.
    const float seconds = std::pow (40.0f, juce::jmax (0.0f, value) / 0.97f) * 0.5f;
    // Below ten seconds one decimal is shown, from ten up whole seconds.
    if (seconds < 10.0f)
        return juce::String (seconds, 1) + " s";
    return juce::String (nearest (seconds)) + " s";
}

juce::String lowCutText (float value, int)
{
    // The range starts at 10 Hz, so its lowest hertz reads "Off"; 80 reads "80 Hz".
    if (value < 11.0f)
        return "Off";
    return juce::String (nearest (value)) + " Hz";
}

using ParamPtr = std::unique_ptr<juce::RangedAudioParameter>;

juce::ParameterID pid (const char* id)
{
    return { id, 1 };
}

ParamPtr switchParam (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (pid (id), name, defaultValue);
}

ParamPtr floatParam (const char* id, const char* name, juce::NormalisableRange<float> range, float defaultValue,
                     juce::AudioParameterFloatAttributes attributes)
{
    // Parameters that bring no parser of their own read typed text with numberFromText; pitch
    // supplies pitchFromText instead.
    if (attributes.getValueFromStringFunction() == nullptr)
        attributes = attributes.withValueFromStringFunction (numberFromText);
    return std::make_unique<juce::AudioParameterFloat> (pid (id), name, range, defaultValue, attributes);
}

ParamPtr percentParam (const char* id, const char* name, float defaultValue)
{
    // A linear 0 to 1 range with no step, shown as a percentage.
    return floatParam (id, name, juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f), defaultValue,
                       juce::AudioParameterFloatAttributes().withStringFromValueFunction (pct));
}

ParamPtr choiceParam (const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (pid (id), name, choices, defaultIndex);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TindermoorProcessor::createLayout()
{
    using Attributes = juce::AudioParameterFloatAttributes;
    using Range = juce::NormalisableRange<float>;

    // The order of these pushes is the order in which the processor lists its parameters.
    std::vector<ParamPtr> p;
    p.push_back (percentParam ("mix", "Mix", 0.5f));
    p.push_back (floatParam ("tempo", "Tempo", Range (40.0f, 240.0f, 0.1f, 1.0f), 100.0f,
                             Attributes().withLabel ("BPM").withStringFromValueFunction (tempoText)));
    p.push_back (choiceParam ("division", "Division", { "1/4", "1/2", "x1", "x2", "x4" }, 2));
    p.push_back (switchParam ("sync", "Host Sync", false));
    p.push_back (floatParam ("pitch", "Pitch", Range (-24.0f, 24.0f, 1.0f, 1.0f), 0.0f,
                             Attributes().withLabel ("st")
                                 .withStringFromValueFunction (pitchValueText)
                                 .withValueFromStringFunction (pitchFromText)));
    p.push_back (switchParam ("pitchSnap", "Pitch Snap", true));
    p.push_back (percentParam ("sustain", "Sustain", 0.55f));
    p.push_back (switchParam ("freeze", "Freeze", false));
    p.push_back (switchParam ("reverse", "Reverse", false));
    p.push_back (percentParam ("glitch", "Glitch", 0.0f));
    p.push_back (percentParam ("dimension", "Dimension", 0.0f));
    p.push_back (percentParam ("lofi", "Lo-Fi", 0.0f));
    p.push_back (percentParam ("downsample", "Downsample", 0.0f));
    p.push_back (percentParam ("smear", "Smear", 0.0f));
    p.push_back (floatParam ("filter", "Filter", Range (-1.0f, 1.0f, 0.0f, 1.0f), 0.0f,
                             Attributes().withStringFromValueFunction (filterText)));
    p.push_back (percentParam ("reverb", "Reverb", 0.0f));
    p.push_back (percentParam ("spread", "Stereo Spread", 0.5f));
    p.push_back (percentParam ("lofiMod", "Lo-Fi Mod", 0.5f));
    p.push_back (floatParam ("decay", "Reverb Decay", Range (0.0f, 1.0f, 0.0f, 1.0f), 0.5f,
                             Attributes().withStringFromValueFunction (decayText)));
    // A skew of 0.3 gives the low frequencies more of the normalised range: the default of 80 Hz
    // sits near 0.45 rather than near 0.07.
    p.push_back (floatParam ("reverbLowCut", "Reverb Low Cut", Range (10.0f, 1000.0f, 0.1f, 0.3f), 80.0f,
                             Attributes().withLabel ("Hz").withStringFromValueFunction (lowCutText)));
    p.push_back (switchParam ("reverbMod", "Reverb Mod", false));
    p.push_back (switchParam ("inFx", "Dry Through FX", false));
    p.push_back (switchParam ("tilt", "Mayhem", false));
    p.push_back (choiceParam ("inMode", "Input", { "Mono", "Stereo" }, 0));
    p.push_back (choiceParam ("outMode", "Output", { "Mono", "Stereo" }, 1));
    p.push_back (percentParam ("satDrive", "Saturation", 0.0f));

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (p.begin(), p.end());
    return layout;
}

TindermoorProcessor::TindermoorProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::mono(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, juce::Identifier ("TINDERMOOR"), createLayout()),
      presets (apvts)
{
    // Each cached entry gives later reads the parameter's current value in its own units without a
    // lookup by name, together with its default in those units.
    mixValue = rawValue ("mix");
    tempoValue = rawValue ("tempo");
    divisionValue = rawValue ("division");
    syncValue = rawValue ("sync");
    pitchValue = rawValue ("pitch");
    sustainValue = rawValue ("sustain");
    freezeValue = rawValue ("freeze");
    reverseValue = rawValue ("reverse");
    glitchValue = rawValue ("glitch");
    dimensionValue = rawValue ("dimension");
    lofiValue = rawValue ("lofi");
    downsampleValue = rawValue ("downsample");
    smearValue = rawValue ("smear");
    filterValue = rawValue ("filter");
    reverbValue = rawValue ("reverb");
    spreadValue = rawValue ("spread");
    lofiModValue = rawValue ("lofiMod");
    decayValue = rawValue ("decay");
    inFxValue = rawValue ("inFx");
    tiltValue = rawValue ("tilt");
    satDriveValue = rawValue ("satDrive");
    inModeValue = rawValue ("inMode");
    outModeValue = rawValue ("outMode");
    reverbLowCutValue = rawValue ("reverbLowCut");
    reverbModValue = rawValue ("reverbMod");

    struct Registration
    {
        const char* id;
        const char* label;
        MidiControl::Kind kind;
    };
    // A target's position in this table is the index the maps store, so reordering or inserting
    // entries changes which target an existing assignment names.
    static const Registration targets[] = {
        { "mix", "MIX", MidiControl::Continuous },
        { "tempo", "TEMPO", MidiControl::Continuous },
        { "pitch", "PITCH", MidiControl::Continuous },
        { "sustain", "SUSTAIN", MidiControl::Continuous },
        { "glitch", "GLITCH", MidiControl::Continuous },
        { "dimension", "DIMENSION", MidiControl::Continuous },
        { "lofi", "LO-FI", MidiControl::Continuous },
        { "downsample", "DOWN SAMPLE", MidiControl::Continuous },
        { "smear", "SMEAR", MidiControl::Continuous },
        { "filter", "FILTER", MidiControl::Continuous },
        { "reverb", "REVERB", MidiControl::Continuous },
        { "spread", "SPREAD", MidiControl::Continuous },
        { "lofiMod", "MOD", MidiControl::Continuous },
        { "decay", "DECAY", MidiControl::Continuous },
        { "reverbLowCut", "LOW CUT", MidiControl::Continuous },
        { "satDrive", "SATURATION", MidiControl::Continuous },
        { "inFx", "DRY IN FX", MidiControl::Toggle },
        { "sync", "SYNC", MidiControl::Toggle },
        { "reverse", "REVERSE", MidiControl::Toggle },
        { "freeze", "FREEZE", MidiControl::Toggle },
        { "reverbMod", "PLATE MOD", MidiControl::Toggle },
        { "tilt", "MAYHEM", MidiControl::Toggle },
        { "division", "DIVISION", MidiControl::Choice },
        { "inMode", "IN", MidiControl::Choice },
        { "outMode", "OUT", MidiControl::Choice },
        { "tap", "TAP", MidiControl::Trigger },
    };

    // "tap" has no parameter in the layout; as a Trigger it is never looked up by addTarget.
    for (const auto& t : targets)
        midi.addTarget (apvts, t.id, t.label, t.kind);

    // A MIDI tap runs on the audio thread: the interval list (at most five while the oldest is
    // dropped) never grows there.
    tapIntervals.ensureStorageAllocated (5);

    // Preset loads and steps reach the host through the same announcement a completed learn uses.
    presets.onStateChanged = [this] { announceStateChange(); };
}

void TindermoorProcessor::announceStateChange()
{
    // Tells the host that state other than parameter values changed, as MIDI assignments and the
    // loaded preset are.
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

// Starting from the current count keeps learns that happened before the watch existed from being
// announced.
TindermoorProcessor::LearnWatch::LearnWatch (TindermoorProcessor& p)
    : owner (p), seenLearnCount (p.midi.learnCount.load())
{
    startTimer (250);
}

TindermoorProcessor::LearnWatch::~LearnWatch()
{
    stopTimer();
}

void TindermoorProcessor::LearnWatch::timerCallback()
{
    const auto count = owner.midi.learnCount.load();
    // Several learns within one 250 ms interval lead to a single announcement.
    if (count == seenLearnCount)
        return;

    seenLearnCount = count;
    owner.announceStateChange();
}

TindermoorProcessor::RawValue TindermoorProcessor::rawValue (const char* paramId)
{
    auto* p = apvts.getParameter (paramId);
    // The default is converted out of the 0 to 1 range, so tempo's default comes out as 100 BPM
    // rather than its normalised position.
    return { apvts.getRawParameterValue (paramId), p->convertFrom0to1 (p->getDefaultValue()) };
}
