/*
 * Drives the editor's timer one tick at a time against a processor whose fields the tests set
 * directly, then checks what each tick changed. The areas covered are tempo control enabling and
 * dimming per sync state, the BPM readout and its redraw threshold, the meter's decay and
 * threshold marker, MIDI learn messages, the in/out mode strip and the preset's modified mark. The
 * Ticker fixture records the areas repainted during a single timerCallback, and the rectangles
 * below are what the tests look for in that list. Several tests also render the plate and read
 * pixels, so drawing is checked as well as state.
 */
#include "EditorFixture.h"
#include "EditorTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testsupport;

namespace
{
using LF = TindermoorLookAndFeel;

// Repaint rectangles are compared by exact equality, so each must match the editor's repaint call
// to the pixel. The band, repainted on tempo and learn-message changes, is the union of two
// rectangles taken as one.
const juce::Rectangle<int> wholePlate { 0, 0, 903, 558 };
const juce::Rectangle<int> meterDirty { 539, 49, 236, 31 };
const juce::Rectangle<int> band = juce::Rectangle<int> (692, 41, 168, 39).getUnion ({ 575, 40, 285, 15 });
const juce::Rectangle<int> inOutStrip { 0, 40, 540, 50 };

// Exact match only: a repaint of a larger area that covers r does not count.
bool contains (const std::vector<juce::Rectangle<int>>& areas, juce::Rectangle<int> r)
{
    return std::find (areas.begin(), areas.end(), r) != areas.end();
}

// Runs one tick with the plate's repaints recorded.
struct Ticker : EditorFixture
{
    // Returns the rectangles the plate asked to repaint during one timerCallback, so a test can
    // tell a partial redraw from a full one.
    std::vector<juce::Rectangle<int>> tick()
    {
        return repaintsDuring ([this] { editor->timerCallback(); });
    }

    // Looks the knob up on every call, so after openEditor() it follows the new editor, not the
    // destroyed one.
    TindermoorEditor::Knob& tempoKnob() { return *editor->knobById.at ("tempo"); }

    // Brightest channel value inside a rectangle of a plate render.
    static int brightest (const juce::Image& image, juce::Rectangle<float> area)
    {
        int best = 0;
        const auto r = area.getSmallestIntegerContainer();
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                best = std::max (best, (int) image.getPixelAt (x, y).getGreen());
        return best;
    }
};
} // namespace

TEST_F (Ticker, SyncStatesEnableAndDimTheTempoControls)
{
    // One expected outcome per sync state. The rows run in order, so each tick changes from the
    // previous row's state, and the last row returns to state 0.
    struct Row
    {
        int sync;
        bool enabled;
        float alpha;
        const char* status;
        juce::Colour colour;
    };
    const Row rows[] = {
        { 1, false, 0.35f, "SYNC: HOST TEMPO", LF::bpmYellow },
        { 2, true, 1.0f, "SYNC: NO HOST TEMPO", LF::red },
        { 3, false, 0.35f, "SYNC: LOCKED TO GRID", LF::bpmYellow },
        { 0, true, 1.0f, "", LF::bpmYellow },
    };

    // Captured before any sync state is set, while the knob is enabled, as the undimmed reference.
    const auto& valueBox = TindermoorEditor::valueBox (tempoKnob());
    const auto textAt = [&] { return brightest (renderPlate(), valueBox); };
    const auto fullText = textAt();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.sync);
        proc.syncState = row.sync;
        const auto areas = tick();

        EXPECT_EQ (tempoKnob().slider.isEnabled(), row.enabled);
        // Alpha is held in 8 bits, so 0.35 comes back as the nearest n/255 (89/255 ≈ 0.349); half
        // a step is the tolerance.
        EXPECT_NEAR (tempoKnob().slider.getAlpha(), row.alpha, 0.5f / 255.0f);   // kept in 8 bits
        EXPECT_EQ (editor->tapButton.isEnabled(), row.enabled);
        EXPECT_EQ (editor->tapButton.getAlpha(), 1.0f);
        EXPECT_EQ (editor->shownSyncState, row.sync);
        // A sync change repaints the whole plate as well as the band.
        EXPECT_TRUE (contains (areas, wholePlate));
        EXPECT_TRUE (contains (areas, band));
        EXPECT_EQ (editor->statusLine().text, row.status);
        EXPECT_EQ (editor->statusLine().colour, row.colour);

        // The value text dims with the knob.
        if (row.enabled)
            EXPECT_EQ (textAt(), fullText);
        else
            EXPECT_LT (textAt(), fullText - 40);
    }

    // Other knobs are never dimmed.
    for (auto& knob : editor->knobs)
        EXPECT_EQ (knob->slider.getAlpha(), 1.0f);
}

TEST_F (Ticker, DisabledValueTextIsDrawnAtFortyPercent)
{
    // Without artwork the value text lies on the plain purple panel, so its colour is exact.
    TindermoorEditor::withheldImages = { "background_png" };
    // Reopened after setting withheldImages, so the new editor is built without the background.
    openEditor();
    const auto anchor = tempoKnob().valueAnchor;

    const auto greenAt = [&] (juce::Image image)
    {
        // A 132 by 16 box centred on the value anchor.
        return brightest (image, { anchor.x - 66.0f, anchor.y - 8.0f, 132.0f, 16.0f });
    };

    proc.syncState = 0;
    editor->timerCallback();
    EXPECT_EQ (greenAt (renderPlate()), LF::valueText.getGreen());

    proc.syncState = 1;
    editor->timerCallback();
    // A 40% blend from the purple panel toward the full text colour: green = purple + 0.4 × (text
    // − purple), allowed 2 levels for rounding and antialiasing.
    const auto expected = LF::purple.getGreen() + 0.4f * (LF::valueText.getGreen() - LF::purple.getGreen());
    EXPECT_NEAR (greenAt (renderPlate()), expected, 2.0f);
}

TEST_F (Ticker, IdleTickRepaintsOnlyTheMeter)
{
    // The first tick can carry changes from the initial state, so only the second counts as idle.
    tick();
    const auto areas = tick();
    ASSERT_FALSE (areas.empty());
    for (const auto& a : areas)
        EXPECT_EQ (a, meterDirty);
}

TEST_F (Ticker, TempoRedrawsOnlyAfterMovingMoreThanFiveHundredths)
{
    tick();
    // Shown BPM starts at 100. 100.04 differs by 0.04, not more than 0.05, so shownBpm stays and
    // the band is not repainted.
    proc.effectiveBpm = 100.04f;
    EXPECT_FALSE (contains (tick(), band));
    EXPECT_EQ (editor->shownBpm, 100.0f);

    // A difference of 0.06 exceeds 0.05: only the band is repainted, and shownBpm takes the exact
    // value while the text still rounds to 100.
    proc.effectiveBpm = 100.06f;
    const auto areas = tick();
    EXPECT_TRUE (contains (areas, band));
    EXPECT_FALSE (contains (areas, wholePlate));
    EXPECT_EQ (editor->shownBpm, 100.06f);
    EXPECT_EQ (editor->bpmText(), "100 BPM");

    // Halves go to the even neighbour.
    for (const auto& [bpm, text] : { std::pair { 120.5f, "120 BPM" }, { 121.5f, "122 BPM" }, { 99.49f, "99 BPM" } })
    {
        // 120.5 rounds to the even 120 and 121.5 to 122; 99.49 is below the half and goes down.
        proc.effectiveBpm = bpm;
        tick();
        EXPECT_EQ (editor->bpmText(), text);
    }
}

TEST_F (Ticker, MeterFallsByAFactorPerTickAndFollowsTheInput)
{
    // A rising input is taken at once.
    proc.inputLevel = 1.0f;
    tick();
    EXPECT_EQ (editor->meterLevel, 1.0f);

    proc.inputLevel = 0.0f;
    // With no input the level is multiplied by 0.85 each tick: 1.0, then 0.85, then 0.7225.
    tick();
    EXPECT_FLOAT_EQ (editor->meterLevel, 0.85f);
    tick();
    EXPECT_FLOAT_EQ (editor->meterLevel, 0.85f * 0.85f);

    // About 1.41 dB per tick.
    EXPECT_NEAR (20.0 * std::log10 (0.85), -1.41, 0.005);

    // 0.9 is above the decayed 0.7225, so the meter jumps straight to the input.
    proc.inputLevel = 0.9f;
    tick();
    EXPECT_EQ (editor->meterLevel, 0.9f);

    // The threshold and the pending flag are copied from the processor on the same tick.
    proc.detectorThreshold = 0.2f;
    proc.capturePending = true;
    tick();
    EXPECT_EQ (editor->meterThreshold, 0.2f);
    EXPECT_TRUE (editor->meterPending);
}

TEST_F (Ticker, MeterScale)
{
    struct Row { float level, position; };
    // A level maps to (20·log10(level) + 60) / 60, clamped to 0..1. So 0.1 (−20 dB) gives 40/60,
    // 0.001 (−60 dB) gives 0, 0.0001 is clamped to 0, zero and negatives give 0, and 1 or more
    // gives 1.
    for (const auto row : { Row { 0.0f, 0.0f }, Row { -1.0f, 0.0f }, Row { 0.001f, 0.0f }, Row { 0.0001f, 0.0f },
                            Row { 1.0f, 1.0f }, Row { 4.0f, 1.0f }, Row { 0.1f, 40.0f / 60.0f }, Row { 0.5f, (float) ((20.0 * std::log10 (0.5) + 60.0) / 60.0) } })
        EXPECT_NEAR (TindermoorEditor::scalePosition (row.level), row.position, 1.0e-6f) << row.level;

    // The initial threshold marker's left edge.
    EXPECT_NEAR (543.0f + 227.5f * TindermoorEditor::scalePosition (0.03f) - 0.75f, 654.3f, 0.05f);
}

TEST_F (Ticker, ThresholdMarkerIsWhiteOrRedWhileACaptureIsPending)
{
    // The marker spans x 654.26 .. 655.76, y 53.5 .. 75.5 for the threshold 0.03.
    tick();
    auto image = renderPlate();
    EXPECT_EQ (editor->meterThreshold, 0.03f);
    // 0.03 is about −30.46 dB, a scale position of about 0.492. The left edge is then 543 + 227.5
    // × 0.492 − 0.75 ≈ 654.3, so pixel 655 lies inside the marker.
    const auto idle = image.getPixelAt (655, 64);
    EXPECT_GT (idle.getBlue(), 180);
    EXPECT_GT (idle.getGreen(), 180);

    proc.capturePending = true;
    tick();
    image = renderPlate();
    // Pending turns the marker red: high red, low green.
    const auto pending = image.getPixelAt (655, 64);
    EXPECT_GT (pending.getRed(), 180);
    EXPECT_LT (pending.getGreen(), 110);

    // Neighbours beyond the marker are untouched by the colour change.
    proc.capturePending = false;
    tick();
    const auto white = renderPlate();
    // image still holds the pending render, so equal pixels at 652 and 657 show that only the
    // marker's own columns changed colour.
    for (const auto x : { 652, 657 })
        EXPECT_EQ (white.getPixelAt (x, 64), image.getPixelAt (x, 64)) << x;
}

TEST_F (Ticker, LearnMessageShowsForThreeSecondsBelowAnArmedLearn)
{
    auto& midi = proc.midi;
    const auto mix = targetIndex (proc, "mix");
    const auto tempo = targetIndex (proc, "tempo");
    // Sync state 1 makes SYNC: HOST TEMPO the fallback text, checked once the message expires.
    proc.syncState = 1;
    tick();

    // The audio thread completes a learn of CC 7 on MIX.
    midi.ccMap[7] = mix;
    // The editor notices the learn from learnCount changing, and finds CC 7 by looking for
    // lastLearned in ccMap.
    midi.lastLearned = mix;
    ++midi.learnCount;
    const auto before = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (contains (tick(), band));
    EXPECT_EQ (editor->learnMessage, "MIDI: MIX = CC 7");
    // The deadline is the tick's millisecond counter plus 3000, so it lies between the counter
    // before and after the tick, plus 3000.
    EXPECT_GE (editor->learnMessageUntil, before + 3000.0);
    EXPECT_LE (editor->learnMessageUntil, juce::Time::getMillisecondCounterHiRes() + 3000.0);
    EXPECT_EQ (editor->statusLine().text, "MIDI: MIX = CC 7");

    // An armed learn wins; cancelled, the message is back.
    midi.learnTarget = tempo;
    // Arming or cancelling a learn repaints the whole plate, not only the band.
    EXPECT_TRUE (contains (tick(), wholePlate));
    EXPECT_EQ (editor->statusLine().text, "MIDI LEARN: TEMPO - MOVE A CONTROL");
    EXPECT_EQ (editor->statusLine().colour, LF::bpmYellow);
    midi.learnTarget = -1;
    EXPECT_TRUE (contains (tick(), wholePlate));
    EXPECT_EQ (editor->statusLine().text, "MIDI: MIX = CC 7");

    // Still there until its time is up, then the sync text returns.
    editor->learnMessageUntil = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    tick();
    EXPECT_EQ (editor->learnMessage, "MIDI: MIX = CC 7");
    editor->learnMessageUntil = juce::Time::getMillisecondCounterHiRes() - 1.0;
    EXPECT_TRUE (contains (tick(), band));
    EXPECT_TRUE (editor->learnMessage.isEmpty());
    EXPECT_EQ (editor->statusLine().text, "SYNC: HOST TEMPO");

    // A note learn on TAP reads in capitals.
    midi.noteMap[60] = targetIndex (proc, "tap");
    midi.lastLearned = targetIndex (proc, "tap");
    ++midi.learnCount;
    tick();
    EXPECT_EQ (editor->learnMessage, "MIDI: TAP = NOTE C3");
}

TEST_F (Ticker, OutOfRangeLearnIndicesShowNothing)
{
    auto& midi = proc.midi;
    tick();
    // Indices outside the target list still count as a learn and repaint the band, but produce no
    // message and no armed-learn text.
    for (const auto index : { -1, 26, 1000 })
    {
        midi.lastLearned = index;
        ++midi.learnCount;
        EXPECT_TRUE (contains (tick(), band)) << index;
        EXPECT_TRUE (editor->learnMessage.isEmpty());

        midi.learnTarget = index;
        tick();
        EXPECT_EQ (editor->statusLine().text, "");
        midi.learnTarget = -1;
    }
}

TEST_F (Ticker, InOutModeChangeRepaintsTheWordStrip)
{
    tick();
    // The expected values follow inMode + 2 × outMode: 0 + 2 = 2, then 1 + 2 = 3, then 1 + 0 = 1.
    // A second tick with no change leaves the strip alone.
    EXPECT_EQ (editor->shownInOut, 2);  // input mono, output stereo
    EXPECT_FALSE (contains (tick(), inOutStrip));

    setValue (proc, "inMode", 1.0f);
    EXPECT_TRUE (contains (tick(), inOutStrip));
    EXPECT_EQ (editor->shownInOut, 3);
    setValue (proc, "outMode", 0.0f);
    tick();
    EXPECT_EQ (editor->shownInOut, 1);
}

TEST_F (Ticker, ModifiedMarkFollowsTheLiveParameters)
{
    // decay is linear 0..1, so normalised and plain differences are the same.
    proc.presets.loaded = { "Night Drive", { { "decay", 0.0f }, { "noSuchParameter", 5.0f } } };
    // The mark appears once a live value differs from the preset's by more than 0.006: 0.006 does
    // not, 0.0061 does. The entry for an unknown parameter is expected to be ignored.
    struct Row { float live; const char* text; };
    for (const auto& row : { Row { 0.0f, "NIGHT DRIVE" }, Row { 0.006f, "NIGHT DRIVE" }, Row { 0.0061f, "NIGHT DRIVE *" },
                             Row { 0.0f, "NIGHT DRIVE" } })
    {
        setValue (proc, "decay", row.live);
        tick();
        EXPECT_EQ (editor->presetBar.text, row.text) << row.live;
    }

    // A preset without values is never modified.
    proc.presets.loaded = { "Empty", {} };
    // With no stored values nothing can differ, so the name shows in capitals without the mark.
    setValue (proc, "decay", 0.9f);
    tick();
    EXPECT_EQ (editor->presetBar.text, "EMPTY");
}

TEST_F (Ticker, FirstTickOfANewEditorAppliesTheSyncState)
{
    proc.syncState = 3;
    tick();
    EXPECT_FALSE (tempoKnob().slider.isEnabled());

    // A new editor starts with shownSyncState −1, which no sync state has, so its first tick
    // applies the state even though the processor did not change.
    openEditor();
    EXPECT_TRUE (tempoKnob().slider.isEnabled());
    EXPECT_EQ (editor->shownSyncState, -1);
    tick();
    EXPECT_FALSE (tempoKnob().slider.isEnabled());
    EXPECT_FALSE (editor->tapButton.isEnabled());
    EXPECT_EQ (editor->statusLine().text, "SYNC: LOCKED TO GRID");
}

TEST_F (Ticker, LearnsFromBeforeTheWindowOpenedAreNotAnnounced)
{
    auto& midi = proc.midi;
    midi.ccMap[7] = targetIndex (proc, "mix");
    midi.lastLearned = targetIndex (proc, "mix");
    ++midi.learnCount;
    midi.ccMap[7] = -1; // forgotten since

    // The new editor takes the current learnCount as already seen, so the earlier learn is not
    // announced.
    openEditor();
    tick();
    EXPECT_TRUE (editor->learnMessage.isEmpty());

    // A learn completed while this window is open still is.
    midi.ccMap[7] = targetIndex (proc, "mix");
    // Only a change of learnCount after opening is announced.
    ++midi.learnCount;
    tick();
    EXPECT_EQ (editor->learnMessage, "MIDI: MIX = CC 7");
}
