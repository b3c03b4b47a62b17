/*
 * Pins the editor's layout to fixed tables, then checks how its controls answer the mouse and what
 * they repaint. The Layout suite runs twice, once with all artwork and once with the background
 * withheld, and expects the same geometry both times: window and plate sizes, each knob's bounds,
 * centre and value anchor, the round buttons, the choice words, and the fixed text areas. The
 * EditorFixture tests drive controls with synthetic mouse events and read the processor's
 * parameters, the gesture log and the menu requests. A right click on any control only asks for
 * its MIDI menu, left clicks toggle, tap or choose, and value changes repaint only their own area.
 */
#include "EditorFixture.h"
#include "EditorTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace testsupport;

namespace
{
// One knob's expected layout: the parameter ID, the size class, the slider bounds on the plate,
// and the centre stored in the slider's properties, local to those bounds. Centre and value anchor
// are given in plate units; for mix, 83 + 50.5 = 133.5 and 121 + 50.75 = 171.75.
struct KnobRow
{
    const char* id;
    int size;
    juce::Rectangle<int> bounds;
    double cx, cy;
    juce::Point<float> centre, anchor;
};

// Slider bounds and look-and-feel centre as laid out on the plate; centre and value anchor
// are the artwork positions halved.
const KnobRow knobTable[] = {
    { "mix",          0, { 83, 121, 101, 101 }, 50.5,  50.75, { 133.5f, 171.75f }, { 136.25f, 235.25f } },
    { "tempo",        0, { 217, 122, 101, 101 }, 50.5, 50.25, { 267.5f, 172.25f }, { 269.25f, 235.25f } },
    { "pitch",        0, { 352, 122, 100, 100 }, 50.0, 50.0,  { 402.0f, 172.0f },  { 403.5f, 235.5f } },
    { "sustain",      0, { 485, 122, 100, 100 }, 50.0, 50.0,  { 535.0f, 172.0f },  { 535.0f, 235.5f } },
    { "glitch",       1, { 89, 303, 71, 71 },   35.5,  35.75, { 124.5f, 338.75f }, { 126.25f, 383.5f } },
    { "dimension",    1, { 195, 304, 70, 70 },  35.0,  35.0,  { 230.0f, 339.0f },  { 230.5f, 383.5f } },
    { "lofi",         1, { 300, 304, 71, 70 },  35.25, 35.0,  { 335.25f, 339.0f }, { 336.25f, 383.5f } },
    { "downsample",   1, { 414, 304, 70, 70 },  35.0,  35.0,  { 449.0f, 339.0f },  { 449.5f, 383.5f } },
    { "smear",        1, { 528, 304, 71, 70 },  35.25, 35.0,  { 563.25f, 339.0f }, { 563.75f, 383.5f } },
    { "filter",       1, { 634, 304, 70, 71 },  35.0,  35.25, { 669.0f, 339.25f }, { 669.5f, 383.5f } },
    { "reverb",       1, { 740, 304, 70, 70 },  35.0,  35.0,  { 775.0f, 339.0f },  { 775.25f, 383.75f } },
    { "spread",       2, { 206, 437, 47, 47 },  23.75, 23.5,  { 229.75f, 460.5f }, { 229.75f, 494.0f } },
    { "lofiMod",      2, { 312, 437, 47, 47 },  23.25, 23.5,  { 335.25f, 460.5f }, { 336.0f, 494.0f } },
    { "decay",        2, { 718, 437, 47, 47 },  23.75, 23.5,  { 741.75f, 460.5f }, { 743.25f, 494.0f } },
    { "reverbLowCut", 2, { 784, 437, 47, 47 },  23.75, 23.5,  { 807.75f, 460.5f }, { 808.75f, 494.0f } },
    { "satDrive",     1, { 89, 415, 71, 70 },   35.75, 35.0,  { 124.75f, 450.0f }, { 125.25f, 494.0f } },
};

struct RoundRow
{
    const char* id;
    juce::Rectangle<int> bounds;
    juce::Point<float> centre;
};

// Listed in the order the editor stores its round buttons, since the test indexes both by the same
// position; centre is the face centre, local to the bounds.
const RoundRow roundTable[] = {
    { "inFx",      { 626, 151, 98, 38 },  { 19.0f, 19.0f } },
    { "sync",      { 725, 151, 74, 38 },  { 19.5f, 19.0f } },
    { "reverse",   { 626, 191, 97, 39 },  { 19.0f, 19.5f } },
    { "freeze",    { 438, 417, 89, 39 },  { 19.5f, 19.5f } },
    { "reverbMod", { 556, 457, 107, 39 }, { 19.0f, 19.5f } },
    { "tilt",      { 438, 457, 94, 39 },  { 19.5f, 19.5f } },
};

struct WordRow
{
    // A pointer to a member of the editor, so one row can reach the same word on whichever editor
    // the fixture has open.
    TindermoorEditor::ChoiceWord TindermoorEditor::* word;
    juce::Rectangle<float> area;
    juce::Rectangle<int> bounds;
};

const WordRow wordTable[] = {
    { &TindermoorEditor::inMonoWord,    { 388.0f, 54.5f, 30.5f, 10.0f },  { 385, 52, 37, 15 } },
    { &TindermoorEditor::inStereoWord,  { 388.0f, 65.5f, 38.5f, 10.0f },  { 385, 63, 45, 15 } },
    { &TindermoorEditor::outMonoWord,   { 482.5f, 54.5f, 30.5f, 10.0f },  { 479, 52, 37, 15 } },
    { &TindermoorEditor::outStereoWord, { 482.5f, 65.0f, 40.5f, 10.0f },  { 479, 63, 47, 14 } },
};

// The layout is the same with and without the panel artwork.
struct Layout : EditorFixture, ::testing::WithParamInterface<bool>
{
    Layout()
    {
        // When the parameter is false, the fixture's editor is replaced by one opened with the
        // background withheld. This second run is how the suite sees the editor without panel art.
        if (! GetParam())
        {
            TindermoorEditor::withheldImages = { "background_png" };
            openEditor();
        }
    }
};
} // namespace

// The name function labels the two runs by their parameter.
INSTANTIATE_TEST_SUITE_P (Artwork, Layout, ::testing::Values (true, false),
                          [] (const auto& info) { return info.param ? "WithArtwork" : "WithoutBackground"; });

TEST_P (Layout, WindowPlateAndPresetBar)
{
    EXPECT_EQ (editor->getWidth(), 965);
    EXPECT_EQ (editor->getHeight(), 663);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (editor->plate.getBounds(), juce::Rectangle<int> (31, 73, 903, 558));
    EXPECT_EQ (editor->presetBar.getBounds(), juce::Rectangle<int> (332, 14, 300, 40));
    EXPECT_EQ (editor->plate.getParentComponent(), editor.get());
    EXPECT_EQ (editor->presetBar.getParentComponent(), editor.get());
    // The plate comes earlier among the children than the preset bar, so the bar is drawn above
    // the plate.
    EXPECT_LT (editor->getIndexOfChildComponent (&editor->plate), editor->getIndexOfChildComponent (&editor->presetBar));
    EXPECT_EQ (&editor->getLookAndFeel(), &editor->lookAndFeel);
    EXPECT_EQ (editor->lookAndFeel.plateHasArt, GetParam());
    EXPECT_EQ (editor->backgroundImage.isValid(), GetParam());
}

TEST_P (Layout, Knobs)
{
    // Asserted rather than merely expected, so the loop below cannot index past the end of the
    // editor's knobs.
    ASSERT_EQ (editor->knobs.size(), std::size (knobTable));

    for (size_t i = 0; i < std::size (knobTable); ++i)
    {
        const auto& row = knobTable[i];
        auto& knob = *editor->knobs[i];
        auto& slider = knob.slider;
        SCOPED_TRACE (row.id);

        EXPECT_EQ (knob.paramId, row.id);
        EXPECT_EQ (editor->knobById.at (row.id), &knob);
        EXPECT_EQ (knob.sizeClass, row.size);
        EXPECT_EQ (knob.centre, row.centre);
        EXPECT_EQ (knob.valueAnchor, row.anchor);
        EXPECT_EQ (slider.getBounds(), row.bounds);
        EXPECT_EQ (slider.getParentComponent(), &editor->plate);
        EXPECT_TRUE (slider.isVisible());
        // The checks pin both the values and the variant types of these properties, an int for
        // size and a double for cx.
        EXPECT_EQ ((int) slider.getProperties()["size"], row.size);
        EXPECT_TRUE (slider.getProperties()["size"].isInt());
        EXPECT_TRUE (slider.getProperties()["cx"].isDouble());
        EXPECT_EQ ((double) slider.getProperties()["cx"], row.cx);
        EXPECT_EQ ((double) slider.getProperties()["cy"], row.cy);

        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_FALSE (slider.isTextBoxEditable());
        EXPECT_EQ (slider.getTextBoxWidth(), 0);
        EXPECT_EQ (slider.getTextBoxHeight(), 0);
        const auto rotary = slider.getRotaryParameters();
        EXPECT_EQ (rotary.startAngleRadians, 3.6651914f);
        EXPECT_EQ (rotary.endAngleRadians, 8.901179f);
        EXPECT_TRUE (rotary.stopAtEnd);
        EXPECT_EQ (slider.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

        // Bound to the parameter: its range and value.
        auto& p = param (proc, row.id);
        EXPECT_EQ (slider.getMinimum(), p.getNormalisableRange().start);
        EXPECT_EQ (slider.getMaximum(), p.getNormalisableRange().end);
        // The slider shows the parameter's real value, which is the normalised value converted
        // back through its range.
        EXPECT_FLOAT_EQ ((float) slider.getValue(), p.convertFrom0to1 (p.getValue()));
    }

    EXPECT_EQ (editor->knobById.size(), std::size (knobTable));
    // pitchSnap is a parameter that has no knob on the panel.
    EXPECT_EQ (editor->knobById.count ("pitchSnap"), 0u) << "no control on the panel";
}

TEST_P (Layout, ValueBoxes)
{
    // For mix, the anchor is (136.25, 235.25) and the width is 132, so x = 136.25 - 66 = 70.25 and
    // y = 235.25 - 8 = 227.25.
    EXPECT_EQ (TindermoorEditor::valueBox (*editor->knobById.at ("mix")), juce::Rectangle<float> (70.25f, 227.25f, 132.0f, 16.0f));

    for (const auto& row : knobTable)
    {
        // Size class 2 knobs get a 64-wide box and all others a 132-wide box; every box is 16 high
        // and centred on the anchor.
        const auto w = row.size == 2 ? 64.0f : 132.0f;
        EXPECT_EQ (TindermoorEditor::valueBox (*editor->knobById.at (row.id)),
                   juce::Rectangle<float> (row.anchor.x - w / 2, row.anchor.y - 8.0f, w, 16.0f)) << row.id;
    }
}

TEST_P (Layout, RoundButtons)
{
    ASSERT_EQ (editor->rounds.size(), std::size (roundTable));
    // One attachment per round button.
    ASSERT_EQ (editor->buttonAttachments.size(), std::size (roundTable));

    for (size_t i = 0; i < std::size (roundTable); ++i)
    {
        const auto& row = roundTable[i];
        auto& button = *editor->rounds[i];
        SCOPED_TRACE (row.id);

        EXPECT_EQ (editor->roundById.at (row.id), &button);
        EXPECT_EQ (button.getBounds(), row.bounds);
        EXPECT_EQ (button.centre, row.centre);
        EXPECT_EQ (button.onImage, &editor->buttonOnImage);
        EXPECT_EQ (button.offImage, &editor->buttonOffImage);
        EXPECT_EQ (button.getParentComponent(), &editor->plate);
        EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        EXPECT_TRUE (button.getButtonText().isEmpty());
    }

    // A further layout pass leaves the buttons where they are.
    editor->resized();
    EXPECT_EQ (editor->rounds[0]->getBounds(), roundTable[0].bounds);
}

TEST_P (Layout, WordsAndFixedRectangles)
{
    for (const auto& row : wordTable)
    {
        auto& word = editor.get()->*row.word;
        EXPECT_EQ (word.area, row.area);
        EXPECT_EQ (word.getBounds(), row.bounds);
        EXPECT_EQ (word.getParentComponent(), &editor->plate);
        EXPECT_TRUE (word.image.isValid());
    }

    EXPECT_EQ (editor->divisionBox.getBounds(), juce::Rectangle<int> (631, 116, 82, 29));
    EXPECT_EQ (editor->tapButton.getBounds(), juce::Rectangle<int> (723, 116, 82, 29));
    EXPECT_TRUE (editor->tapButton.getButtonText().isEmpty());
    EXPECT_EQ (editor->divisionBox.getNumItems(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (editor->divisionBox.getItemText (i), juce::StringArray ({ "1/4", "1/2", "x1", "x2", "x4" })[i]);
    // Item IDs start at 1 for "1/4", so x1, the third item, has ID 3.
    EXPECT_EQ (editor->divisionBox.getSelectedId(), 3) << "bound to division (x1)";

    EXPECT_EQ (editor->meterArea, juce::Rectangle<float> (543.0f, 55.5f, 227.5f, 18.5f));
    EXPECT_EQ (editor->meterDirty, juce::Rectangle<int> (539, 49, 236, 31));
    EXPECT_EQ (editor->bpmArea, juce::Rectangle<int> (692, 41, 168, 39));
    EXPECT_EQ (editor->statusArea, juce::Rectangle<int> (575, 40, 285, 15));
}

//==============================================================================
namespace
{
// Every plate control and the ID its right-click asks the MIDI menu for.
std::vector<std::pair<juce::Component*, juce::String>> plateControls (TindermoorEditor& e)
{
    std::vector<std::pair<juce::Component*, juce::String>> controls;
    // Knobs and the buttons from roundById come first, followed by the fixed controls. Both words
    // of each pair ask for the same mode parameter.
    for (auto& knob : e.knobs)
        controls.emplace_back (&knob->slider, knob->paramId);
    for (const auto& [id, button] : e.roundById)
        controls.emplace_back (button, id);
    controls.emplace_back (&e.divisionBox, "division");
    controls.emplace_back (&e.tapButton, "tap");
    controls.emplace_back (&e.inMonoWord, "inMode");
    controls.emplace_back (&e.inStereoWord, "inMode");
    controls.emplace_back (&e.outMonoWord, "outMode");
    controls.emplace_back (&e.outStereoWord, "outMode");
    return controls;
}

std::vector<float> parameterValues (TindermoorProcessor& p)
{
    // Normalised values of every parameter in the processor's order, used to compare the state
    // before and after.
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (param->getValue());
    return values;
}

const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

void press (juce::Component& c, juce::ModifierKeys button, juce::Point<float> from, juce::Point<float> to)
{
    c.mouseDown (mouseEvent (c, from, button, from));
    if (to != from)
        c.mouseDrag (mouseEvent (c, to, button, from, true));
    c.mouseUp (mouseEvent (c, to, button, from, to != from));
}
} // namespace

TEST_F (EditorFixture, RightClickOnEveryControlAsksForItsMidiMenuOnly)
{
    GestureLog gestures (proc);
    const auto before = parameterValues (proc);
    std::set<juce::String> ids;

    for (const auto& [control, id] : plateControls (*editor))
    {
        SCOPED_TRACE (id);
        menuRequests.clear();
        const auto centre = control->getLocalBounds().getCentre().toFloat();
        // The press drags 120 units upward, which would change a knob if the right press leaked
        // through to it.
        press (*control, rightButton, centre, centre.translated (0.0f, -120.0f));

        // Exactly the one ID, so each right press asks for its own menu and asks only once.
        EXPECT_EQ (menuRequests, juce::StringArray (id));
        ids.insert (id);
    }

    // Nothing changed: no parameter moved, no gesture began or changed, no tap was recorded, and
    // no list opened.
    EXPECT_EQ (parameterValues (proc), before);
    EXPECT_EQ (gestures.begins + gestures.changes, 0);
    EXPECT_EQ (proc.tapIntervals.size(), 0);
    EXPECT_EQ (proc.lastTapMs, 0.0);
    EXPECT_FALSE (editor->divisionBox.isPopupActive());

    // Exactly the MIDI-learn targets.
    std::set<juce::String> targets;
    for (const auto& t : proc.midi.targets)
        targets.insert (t.paramId);
    // Set equality means every MIDI target has a control and every control has a target. The set
    // holds 26 IDs from 28 controls, because the two word pairs share inMode and outMode.
    EXPECT_EQ (ids, targets);
    EXPECT_EQ (ids.size(), 26u);
}

TEST_F (EditorFixture, LeftClickOnAPrintedLabelTogglesItsButton)
{
    for (const auto& row : roundTable)
    {
        SCOPED_TRACE (row.id);
        auto& button = *editor->roundById.at (row.id);
        const auto before = valueOf (proc, row.id);
        // Near the right end of the bounds: on the label, far from the face.
        const juce::Point<float> onLabel ((float) button.getWidth() - 3.0f, (float) button.getHeight() * 0.5f);
        press (button, leftButton, onLabel, onLabel);
        // The value flips between 0 and 1, whatever it was before the click.
        EXPECT_EQ (valueOf (proc, row.id), 1.0f - before);
    }
    // Left clicks never ask for a menu.
    EXPECT_TRUE (menuRequests.isEmpty());
}

TEST_F (EditorFixture, LeftClickOnTheTapButtonTaps)
{
    auto& tap = editor->tapButton;
    const auto centre = tap.getLocalBounds().getCentre().toFloat();
    press (tap, leftButton, centre, centre);
    // A tap records a time; in a fresh processor, lastTapMs is 0.
    EXPECT_GT (proc.lastTapMs, 0.0);
}

TEST_F (EditorFixture, WordsSetTheirChoiceWithAFullGestureEvenWhenAlreadySet)
{
    struct Row
    {
        TindermoorEditor::ChoiceWord TindermoorEditor::* word;
        const char* id;
        float value;
    };
    // The repeated rows click a word whose choice is already set. Each click must still make
    // exactly one begin and one end, and touch only that parameter.
    const Row rows[] = {
        { &TindermoorEditor::inStereoWord,  "inMode",  1.0f },
        { &TindermoorEditor::inStereoWord,  "inMode",  1.0f },  // already stereo
        { &TindermoorEditor::inMonoWord,    "inMode",  0.0f },
        { &TindermoorEditor::outMonoWord,   "outMode", 0.0f },
        { &TindermoorEditor::outMonoWord,   "outMode", 0.0f },  // already mono
        { &TindermoorEditor::outStereoWord, "outMode", 1.0f },
    };

    GestureLog gestures (proc);
    const auto paramIndex = [this] (const char* id) { return param (proc, id).getParameterIndex(); };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + juce::String (row.value));
        gestures.clear();
        auto& word = editor.get()->*row.word;
        const auto at = word.getLocalBounds().getCentre().toFloat();
        press (word, leftButton, at, at);

        EXPECT_EQ (valueOf (proc, row.id), row.value);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_EQ (gestures.touched, std::vector<int> { paramIndex (row.id) });
    }

    // A dragged press sets nothing.
    gestures.clear();
    auto& word = editor->inStereoWord;
    // The press moves from x 5 to x 30 before the release, so nothing is chosen.
    press (word, leftButton, { 5.0f, 5.0f }, { 30.0f, 5.0f });
    EXPECT_EQ (gestures.begins + gestures.changes, 0);
}

TEST_F (EditorFixture, SetChoiceRepaintsTheWordStripEvenForAnUnknownId)
{
    GestureLog gestures (proc);
    const auto areas = repaintsDuring ([this]
    {
        editor->setChoice ("noSuchParameter", 1);
        editor->setChoice ("inMode", 1);
    });

    EXPECT_EQ (gestures.begins, 1);
    // The unknown ID begins no gesture but still repaints the word strip. That gives two repaints
    // of the same area and only one gesture begin, which comes from inMode.
    EXPECT_EQ (areas, (std::vector<juce::Rectangle<int>> { { 0, 40, 540, 50 }, { 0, 40, 540, 50 } }));
}

TEST_F (EditorFixture, KnobChangeRepaintsItsBoundsAndValueBox)
{
    // mix: slider (83, 121, 101, 101) with value box (70.25, 227.25, 132, 16), grown by 2.
    // decay: slider (718, 437, 47, 47) with value box (711.25, 486, 64, 16), grown by 2.
    struct Row { const char* id; juce::Rectangle<int> area; };
    // For mix: the slider's right and bottom edges are 184 and 222, and the value box's are 202.25
    // and 243.25. Their union, (70.25, 121) to (202.25, 243.25), grown by 2 gives (68.25, 119) to
    // (204.25, 245.25), and rounding outward gives (68, 119) to (205, 246).
    for (const auto& row : { Row { "mix", juce::Rectangle<int>::leftTopRightBottom (68, 119, 205, 246) },
                             Row { "decay", juce::Rectangle<int>::leftTopRightBottom (709, 435, 778, 504) } })
    {
        const auto areas = repaintsDuring ([&] { setValue (proc, row.id, 0.9f); });

        // The slider repaints itself too; nothing reaches beyond the area.
        EXPECT_NE (std::find (areas.begin(), areas.end(), row.area), areas.end()) << row.id;
        for (const auto& a : areas)
            EXPECT_TRUE (row.area.contains (a)) << row.id << " " << a.toString();
    }
}

TEST_F (EditorFixture, DivisionChangeRepaintsOnlyItsBox)
{
    const juce::Rectangle<int> box (631, 116, 82, 29);
    const auto areas = repaintsDuring ([this] { setValue (proc, "division", 4.0f); });

    EXPECT_NE (std::find (areas.begin(), areas.end(), box), areas.end());
    for (const auto& a : areas)
        EXPECT_TRUE (box.contains (a)) << a.toString();
}

TEST_F (EditorFixture, PresetBarButtonsStepThroughThePresets)
{
    // Starting from factory preset 0 gives next and previous known neighbours to land on.
    proc.presets.loadFactory (0);
    editor->presetBar.onNext();
    EXPECT_EQ (proc.presets.loaded.name, PresetManager::factory()[1].name);
    editor->presetBar.onPrevious();
    EXPECT_EQ (proc.presets.loaded.name, PresetManager::factory()[0].name);
}

TEST_F (EditorFixture, ShowsTheModifiedMarkWhenItOpens)
{
    // decay is linear 0..1: the normalised difference is the value difference.
    struct Row { float live; bool modified; };
    // A difference of 0.006 from the stored 0 does not yet count as modified, while 0.0061 does.
    // The preset's entry for an unknown ID does not count as a change.
    for (const auto row : { Row { 0.006f, false }, Row { 0.0061f, true } })
    {
        SCOPED_TRACE (row.live);
        proc.presets.loaded = { "Night Drive", { { "decay", 0.0f }, { "noSuchParameter", 99.0f } } };
        setValue (proc, "decay", row.live);
        // Replaces the fixture's editor, so the mark is read as the window opens.
        openEditor();
        // The name is shown in capitals, with " *" appended when the live values differ from the
        // preset.
        EXPECT_EQ (editor->presetBar.text, row.modified ? "NIGHT DRIVE *" : "NIGHT DRIVE");
    }
}

TEST_F (EditorFixture, TheProcessorCreatesThisWindow)
{
    std::unique_ptr<juce::AudioProcessorEditor> created (proc.createEditor());
    auto* window = dynamic_cast<TindermoorEditor*> (created.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (&window->proc, &proc);
    // The created editor sits at the origin with the fixed 965 by 663 window size.
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (0, 0, 965, 663));
}
