/*
 * Checks that the processor exposes its 26 parameters in the same order and with the same ids,
 * names, ranges, defaults and types as the local table. It also checks the texts the host shows
 * for values and what typed text reads back as. The helpers textOf and readBack pass a value
 * through the parameter's normalised 0-to-1 form, as a host does, so every expectation includes
 * the rounding and snapping of that trip. The tests cover the percent, tempo, pitch, filter, decay
 * and low-cut texts, typed-text reading and stored values snapping to their steps.
 */
#include "ProcessorFixture.h"

#include <cmath>

using namespace testsupport;

namespace
{
// Expected framework class of each row: Float, Choice and Switch are checked against the float,
// choice and bool parameter classes.
enum class Kind
{
    Float,
    Choice,
    Switch
};

// start, end, interval and skew give the expected normalisable range; an interval of 0 means a
// continuous range and a skew of 1 a linear one. defaultValue is in the parameter's own units,
// which for a choice is an index.
struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, interval, skew;
    float defaultValue;
    const char* label;
};

// Order matters: row i must describe the host's parameter i. Choice rows span 0 to the choice
// count minus one with step 1, so division's default of 2 is its third choice.
const Row table[] = {
    { "mix", "Mix", Kind::Float, 0, 1, 0, 1, 0.5f, "" },
    { "tempo", "Tempo", Kind::Float, 40, 240, 0.1f, 1, 100, "BPM" },
    { "division", "Division", Kind::Choice, 0, 4, 1, 1, 2, "" },
    { "sync", "Host Sync", Kind::Switch, 0, 1, 1, 1, 0, "" },
    { "pitch", "Pitch", Kind::Float, -24, 24, 1, 1, 0, "st" },
    { "pitchSnap", "Pitch Snap", Kind::Switch, 0, 1, 1, 1, 1, "" },
    { "sustain", "Sustain", Kind::Float, 0, 1, 0, 1, 0.55f, "" },
    { "freeze", "Freeze", Kind::Switch, 0, 1, 1, 1, 0, "" },
    { "reverse", "Reverse", Kind::Switch, 0, 1, 1, 1, 0, "" },
    { "glitch", "Glitch", Kind::Float, 0, 1, 0, 1, 0, "" },
    { "dimension", "Dimension", Kind::Float, 0, 1, 0, 1, 0, "" },
    { "lofi", "Lo-Fi", Kind::Float, 0, 1, 0, 1, 0, "" },
    { "downsample", "Downsample", Kind::Float, 0, 1, 0, 1, 0, "" },
    { "smear", "Smear", Kind::Float, 0, 1, 0, 1, 0, "" },
    { "filter", "Filter", Kind::Float, -1, 1, 0, 1, 0, "" },
    { "reverb", "Reverb", Kind::Float, 0, 1, 0, 1, 0, "" },
    { "spread", "Stereo Spread", Kind::Float, 0, 1, 0, 1, 0.5f, "" },
    { "lofiMod", "Lo-Fi Mod", Kind::Float, 0, 1, 0, 1, 0.5f, "" },
    { "decay", "Reverb Decay", Kind::Float, 0, 1, 0, 1, 0.5f, "" },
    { "reverbLowCut", "Reverb Low Cut", Kind::Float, 10, 1000, 0.1f, 0.3f, 80, "Hz" },
    { "reverbMod", "Reverb Mod", Kind::Switch, 0, 1, 1, 1, 0, "" },
    { "inFx", "Dry Through FX", Kind::Switch, 0, 1, 1, 1, 0, "" },
    { "tilt", "Mayhem", Kind::Switch, 0, 1, 1, 1, 0, "" },
    { "inMode", "Input", Kind::Choice, 0, 1, 1, 1, 0, "" },
    { "outMode", "Output", Kind::Choice, 0, 1, 1, 1, 1, "" },
    { "satDrive", "Saturation", Kind::Float, 0, 1, 0, 1, 0, "" },
};

// The text the host shows for a value in the parameter's own units.
juce::String textOf (TindermoorProcessor& p, const char* id, float value)
{
    auto& r = param (p, id);
    // getText takes a normalised value, so the plain value is converted first; 1024 is the longest
    // text allowed, which is ample for all of these.
    return r.getText (r.convertTo0to1 (value), 1024);
}

float readBack (TindermoorProcessor& p, const char* id, const juce::String& text)
{
    auto& r = param (p, id);
    // getValueForText yields a normalised value, which is mapped back to plain units; text beyond
    // the range lands on its nearest end, as the tests below show.
    return r.convertFrom0to1 (r.getValueForText (text));
}

juce::String utf8 (const char* s)
{
    // Builds the String from UTF-8 bytes, so the non-ASCII characters in the expected pitch texts
    // compare correctly.
    return juce::String (juce::CharPointer_UTF8 (s));
}
} // namespace

TEST (Parameters, HostSeesTheTableInOrder)
{
    TindermoorProcessor p;
    const auto& params = p.getParameters();
    // The host list must hold exactly the table's 26 rows; any other count stops the test before
    // the table is indexed.
    ASSERT_EQ (params.size(), 26);

    for (int i = 0; i < 26; ++i)
    {
        const auto& row = table[i];
        SCOPED_TRACE (row.id);
        // Every parameter must be a ranged one; the ASSERT ends the test on the first that is not,
        // before r is dereferenced.
        auto* r = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (r, nullptr);

        EXPECT_EQ (r->getParameterID(), row.id);
        EXPECT_EQ (r->getName (100), row.name);
        EXPECT_EQ (r->getVersionHint(), 1);
        EXPECT_EQ (r->getLabel(), row.label);

        const auto& range = r->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // The default, the current value and the atomic raw value the processor reads must all
        // equal the table default right after construction.
        EXPECT_FLOAT_EQ (r->convertFrom0to1 (r->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (r->convertFrom0to1 (r->getValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue (row.id)->load(), row.defaultValue);

        switch (row.kind)
        {
            case Kind::Float: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (r), nullptr); break;
            case Kind::Choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (r), nullptr); break;
            case Kind::Switch: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (r), nullptr); break;
        }
    }

    EXPECT_EQ (p.apvts.state.getType().toString(), "TINDERMOOR");
    // Choice lists follow their indices, so division's default of 2 reads x1 and outMode's index 1
    // reads Stereo.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param (p, "division")).choices,
               juce::StringArray ({ "1/4", "1/2", "x1", "x2", "x4" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param (p, "inMode")).choices,
               juce::StringArray ({ "Mono", "Stereo" }));
    EXPECT_EQ (textOf (p, "division", 2), "x1");
    EXPECT_EQ (textOf (p, "outMode", 1), "Stereo");
}

TEST (Parameters, ValueTexts)
{
    TindermoorProcessor p;

    struct Case
    {
        const char* id;
        float value;
        juce::String text;
    };
    // Worked percents: 0.125 gives 12.5, which rounds to the even 12, and 0.995 gives 99.5, which
    // rounds to 100. Filter values within 1% of 0 read Open. Decay reads Infinite from 0.97, while
    // 0.969 still shows 20 s. Low cut reads Off below 11 Hz, which is why 10.9 shows Off rather
    // than 11 Hz.
    const Case cases[] = {
        // Percent: whole percents, halves to the even neighbour.
        { "mix", 0.5f, "50%" },
        { "mix", 0.125f, "12%" },
        { "mix", 0.375f, "38%" },
        { "sustain", 0.005f, "0%" },
        { "glitch", 0.995f, "100%" },
        { "satDrive", 1.0f, "100%" },
        // Tempo: one decimal.
        { "tempo", 100.0f, "100.0 BPM" },
        { "tempo", 120.0f, "120.0 BPM" },
        { "tempo", 97.3f, "97.3 BPM" },
        // Pitch: sign, number, middle dot, interval.
        { "pitch", 0, utf8 ("0 \xc2\xb7 unison") },
        { "pitch", 1, utf8 ("+1 \xc2\xb7 min 2nd") },
        { "pitch", 6, utf8 ("+6 \xc2\xb7 tritone") },
        { "pitch", 7, utf8 ("+7 \xc2\xb7 5th") },
        { "pitch", -12, utf8 ("-12 \xc2\xb7 octave") },
        { "pitch", 19, utf8 ("+19 \xc2\xb7 oct+5th") },
        { "pitch", -13, utf8 ("-13 \xc2\xb7 oct+min 2nd") },
        { "pitch", 23, utf8 ("+23 \xc2\xb7 oct+maj 7th") },
        { "pitch", 24, utf8 ("+24 \xc2\xb7 2 oct") },
        { "pitch", -24, utf8 ("-24 \xc2\xb7 2 oct") },
        // Filter.
        { "filter", 0.0f, "Open" },
        { "filter", -0.005f, "Open" },
        { "filter", 0.009f, "Open" },
        { "filter", -0.25f, "LP 25%" },
        { "filter", 0.5f, "HP 50%" },
        { "filter", -1.0f, "LP 100%" },
        { "filter", 1.0f, "HP 100%" },
        // Decay.
        { "decay", 0.0f, "0.5 s" },
        { "decay", 0.5f, "3.3 s" },
        { "decay", 0.8f, "10 s" },
        { "decay", 0.95f, "19 s" },
        { "decay", 0.969f, "20 s" },
        { "decay", 0.97f, "Infinite" },
        { "decay", 1.0f, "Infinite" },
        // Low cut.
        { "reverbLowCut", 10.0f, "Off" },
        { "reverbLowCut", 10.9f, "Off" },
        { "reverbLowCut", 11.0f, "11 Hz" },
        { "reverbLowCut", 80.0f, "80 Hz" },
        { "reverbLowCut", 1000.0f, "1000 Hz" },
    };

    // The streamed id and value name the failing case.
    for (const auto& c : cases)
        EXPECT_EQ (textOf (p, c.id, c.value), c.text) << c.id << " " << c.value;
}

TEST (Parameters, FilterThresholdAtOnePercent)
{
    // -0.01 itself lands a hair inside the threshold after the trip through the normalised
    // form (0.495 back to -0.0099999905), so the threshold is checked just either side.
    TindermoorProcessor p;
    EXPECT_EQ (textOf (p, "filter", -0.0101f), "LP 1%");
    EXPECT_EQ (textOf (p, "filter", 0.0101f), "HP 1%");
    EXPECT_EQ (textOf (p, "filter", -0.0099f), "Open");
    EXPECT_EQ (textOf (p, "filter", 0.0099f), "Open");
}

TEST (Parameters, TypedTextReadsBack)
{
    TindermoorProcessor p;

    // Pitch has its own reader. It takes the leading signed number and tolerates a doubled sign
    // and surrounding spaces. It clamps to the range ends and reads text without a number as 0.
    EXPECT_FLOAT_EQ (readBack (p, "pitch", utf8 ("+7 \xc2\xb7 5th")), 7.0f);
    EXPECT_FLOAT_EQ (readBack (p, "pitch", "++12"), 12.0f);
    EXPECT_FLOAT_EQ (readBack (p, "pitch", "  -5 "), -5.0f);
    EXPECT_FLOAT_EQ (readBack (p, "pitch", "-30"), -24.0f);
    EXPECT_FLOAT_EQ (readBack (p, "pitch", "99"), 24.0f);
    EXPECT_FLOAT_EQ (readBack (p, "pitch", "fifth"), 0.0f);

    // Every pitch text reads back as its own value.
    for (int st = -24; st <= 24; ++st)
        EXPECT_FLOAT_EQ (readBack (p, "pitch", textOf (p, "pitch", (float) st)), (float) st) << st;

    // Without a reader of their own, texts are read as a number in the parameter's units.
    EXPECT_FLOAT_EQ (readBack (p, "mix", "0.5"), 0.5f);
    // 50 is taken as 50 in mix's 0-to-1 units and clamped to 1, with or without the percent sign,
    // so the shown 50% does not read back as 0.5.
    EXPECT_FLOAT_EQ (readBack (p, "mix", "50"), 1.0f);
    EXPECT_FLOAT_EQ (readBack (p, "mix", "50%"), 1.0f);
    // Filter's own texts do not read back: LP 25% lands on 0, not on -0.25.
    EXPECT_FLOAT_EQ (readBack (p, "filter", "LP 25%"), 0.0f);
    // The framework's number reader takes a leading "inf" as infinity, so "Infinite" lands on
    // the top of the range, which is the infinite decay it names.
    EXPECT_FLOAT_EQ (readBack (p, "decay", "Infinite"), 1.0f);
    // 3.3 s is read as the number 3.3 and clamped to 1, not as the decay whose text is 3.3 s.
    EXPECT_FLOAT_EQ (readBack (p, "decay", "3.3 s"), 1.0f);
    EXPECT_FLOAT_EQ (readBack (p, "decay", "0.25"), 0.25f);
    // Off lands on the range start of 10 Hz, which is the value shown as Off.
    EXPECT_FLOAT_EQ (readBack (p, "reverbLowCut", "Off"), 10.0f);
    // The tempo's 0.1 step snaps 97.34 to 97.3 on the way back.
    EXPECT_NEAR (readBack (p, "tempo", "97.34"), 97.3f, 1.0e-4f);
}

TEST (Parameters, StoredValuesSnapToTheirSteps)
{
    TindermoorProcessor p;

    // The stored value snaps as well: tempo to its 0.1 step, and pitch to whole semitones, so 6.6
    // becomes 7.
    setValue (p, "tempo", 97.34f);
    EXPECT_NEAR (valueOf (p, "tempo"), 97.3f, 1.0e-4f);
    EXPECT_EQ (textOf (p, "tempo", valueOf (p, "tempo")), "97.3 BPM");

    setValue (p, "pitch", 6.6f);
    EXPECT_FLOAT_EQ (valueOf (p, "pitch"), 7.0f);

    // The skewed low cut gives the low frequencies more of the travel.
    auto& lowCut = param (p, "reverbLowCut");
    EXPECT_LT (lowCut.convertFrom0to1 (0.5f), 505.0f);
    // With skew 0.3, the halfway point maps to 10 + 990 × 0.5^(1/0.3), which is about 10 + 990 ×
    // 0.099, or roughly 108 Hz, far below the linear midpoint of 505.
    EXPECT_NEAR (lowCut.convertFrom0to1 (0.5f), 10.0f + 990.0f * std::pow (0.5f, 1.0f / 0.3f), 0.05f);
}
