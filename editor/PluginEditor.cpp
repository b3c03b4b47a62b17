/*
 * Builds the editor: a black window holding a preset bar and the plate, a component whose painting
 * the editor supplies through callbacks and on which every knob, round button, word, the division
 * box and the TAP button are placed at half the artwork's pixel coordinates. Each control is bound
 * to its parameter by an attachment and sends right-clicks to openMidiMenu with its parameter ID.
 * Every component present at construction refuses keyboard focus; inside a host, hostx11 also
 * keeps clicks from taking the X focus except while a dialog is open. resized lays everything out
 * at fixed positions.
 */
#include "PluginEditor.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
// Images come by resource name through the image cache, so editors in one process share them;
// an unknown (or withheld) name gives an invalid image.
juce::Image resourceImage (const char* name)
{
    // A withheld name gives the same invalid image as a missing one, so callers take their
    // fallback drawing.
    if (TindermoorEditor::withheldImages.contains (name))
        return {};

    int size = 0;
    if (const auto* data = BinaryData::getNamedResource (name, size))
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}

// The panel needs no keys: no click on it, anywhere, takes the keyboard focus.
void refuseKeyboardFocus (juce::Component& c)
{
    c.setWantsKeyboardFocus (false);
    c.setMouseClickGrabsKeyboardFocus (false);

    // Only children present now are covered; components added later keep their defaults.
    for (auto* child : c.getChildren())
        refuseKeyboardFocus (*child);
}
} // namespace

//==============================================================================
TindermoorEditor::Plate::~Plate() = default;

void TindermoorEditor::Plate::paint (juce::Graphics& g)
{
    // Nothing is painted until the editor sets the callback.
    if (onPaint)
        onPaint (g);
}

void TindermoorEditor::Plate::paintOverChildren (juce::Graphics& g)
{
    // Runs after the children paint, so paintPlateOver draws on top of the knobs and words.
    if (onPaintOver)
        onPaintOver (g);
}

//==============================================================================
TindermoorEditor::TindermoorEditor (TindermoorProcessor& p)
    : juce::AudioProcessorEditor (p), proc (p)
{
    // Learns finished before this window opened are old news: a reopened window would
    // otherwise announce the last one again, even after it was forgotten.
    seenLearnCount = proc.midi.learnCount.load();

    // Children that set no look of their own use this one, which is how the knobs and division box
    // draw through TindermoorLookAndFeel.
    setLookAndFeel (&lookAndFeel);

    backgroundImage = resourceImage ("background_png");
    // Without the background image the look draws the knob bodies itself.
    lookAndFeel.plateHasArt = backgroundImage.isValid();
    buttonOnImage = resourceImage ("button_on_png");
    buttonOffImage = resourceImage ("button_off_png");
    meterImage = resourceImage ("meter_level_png");

    // Arguments: parameter ID, size class, knob centre, then the centre of its value text, all in
    // artwork pixels; mix lands at 133.5, 171.75 on the plate.
    addKnob ("mix",          0, 267.0f,  343.5f, 272.5f,  470.5f);
    addKnob ("tempo",        0, 535.0f,  344.5f, 538.5f,  470.5f);
    addKnob ("pitch",        0, 804.0f,  344.0f, 807.0f,  471.0f);
    addKnob ("sustain",      0, 1070.0f, 344.0f, 1070.0f, 471.0f);
    addKnob ("glitch",       1, 249.0f,  677.5f, 252.5f,  767.0f);
    addKnob ("dimension",    1, 460.0f,  678.0f, 461.0f,  767.0f);
    addKnob ("lofi",         1, 670.5f,  678.0f, 672.5f,  767.0f);
    addKnob ("downsample",   1, 898.0f,  678.0f, 899.0f,  767.0f);
    addKnob ("smear",        1, 1126.5f, 678.0f, 1127.5f, 767.0f);
    addKnob ("filter",       1, 1338.0f, 678.5f, 1339.0f, 767.0f);
    addKnob ("reverb",       1, 1550.0f, 678.0f, 1550.5f, 767.5f);
    addKnob ("spread",       2, 459.5f,  921.0f, 459.5f,  988.0f);
    addKnob ("lofiMod",      2, 670.5f,  921.0f, 672.0f,  988.0f);
    addKnob ("decay",        2, 1483.5f, 921.0f, 1486.5f, 988.0f);
    addKnob ("reverbLowCut", 2, 1615.5f, 921.0f, 1617.5f, 988.0f);
    addKnob ("satDrive",     1, 249.5f,  900.0f, 250.5f,  988.0f);

    // Arguments: parameter ID, face centre, and the right edge of the printed label, in artwork
    // pixels.
    addRound ("inFx",      1290.0f, 340.0f, 1440.0f);
    addRound ("sync",      1489.0f, 340.0f, 1590.0f);
    addRound ("reverse",   1290.0f, 421.0f, 1437.0f);
    addRound ("freeze",    915.0f,  873.0f, 1045.0f);
    addRound ("reverbMod", 1150.0f, 953.0f, 1317.0f);
    addRound ("tilt",      915.0f,  953.0f, 1056.0f);

    // Item IDs start at 1, so "1/4" is ID 1; the attachment maps the parameter's choice index onto
    // these IDs.
    divisionBox.addItemList ({ "1/4", "1/2", "x1", "x2", "x4" }, 1);
    // The box draws nothing; paintPlate prints the division under it.
    divisionBox.onChange = [this] { plate.repaint (divisionBox.getBounds()); };
    plate.addAndMakeVisible (divisionBox);
    // Created after the items exist, so its first selection finds them.
    divisionAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (proc.apvts, "division", divisionBox);
    divisionBox.onRightClick = [this] { openMidiMenu ("division"); };

    tapButton.onRightClick = [this] { openMidiMenu ("tap"); };
    tapButton.onClick = [this] { proc.tapTempo(); };
    plate.addAndMakeVisible (tapButton);

    // The artwork rectangle is halved into plate units: in mono's 776, 109, 61, 20 becomes 388,
    // 54.5, 30.5, 10.
    const auto setUpWord = [this] (ChoiceWord& word, const char* imageName, juce::Rectangle<float> artwork,
                                   const char* paramId, int index)
    {
        word.image = resourceImage (imageName);
        word.area = { artwork.getX() * 0.5f, artwork.getY() * 0.5f, artwork.getWidth() * 0.5f, artwork.getHeight() * 0.5f };
        word.onClick = [this, paramId, index] { setChoice (paramId, index); };
        word.onRightClick = [this, paramId] { openMidiMenu (paramId); };
        word.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        plate.addAndMakeVisible (word);
    };

    setUpWord (inMonoWord,    "in_mono_selected_png",    { 776.0f, 109.0f, 61.0f, 20.0f }, "inMode",  0);
    setUpWord (inStereoWord,  "in_stereo_selected_png",  { 776.0f, 131.0f, 77.0f, 20.0f }, "inMode",  1);
    setUpWord (outMonoWord,   "out_mono_selected_png",   { 965.0f, 109.0f, 61.0f, 20.0f }, "outMode", 0);
    setUpWord (outStereoWord, "out_stereo_selected_png", { 965.0f, 130.0f, 81.0f, 20.0f }, "outMode", 1);

    plate.onPaint = [this] (juce::Graphics& g) { paintPlate (g); };
    plate.onPaintOver = [this] (juce::Graphics& g) { paintPlateOver (g); };

    addAndMakeVisible (plate);
    addAndMakeVisible (presetBar);

    presetBar.onPrevious = [this] { proc.presets.step (-1); };
    presetBar.onNext = [this] { proc.presets.step (+1); };
    presetBar.onOpenList = [this] { showPresetMenu(); };

    // Shows the loaded preset's name and whether the knobs have moved from it.
    showLoadedPreset();

    // Called after every child is added, so the recursion reaches them all.
    refuseKeyboardFocus (*this);

    setSize (965, 663);
    startTimerHz (30);
}

TindermoorEditor::~TindermoorEditor()
{
    // The timer is stopped and menus dismissed before any member is torn down.
    stopTimer();
    juce::PopupMenu::dismissAllActiveMenus();

    if (auto* dialog = activeDialog.getComponent())
    {
        // A dialog still open is deleted here, then dialogClosed restores the focus rules and
        // hands focus back.
        delete dialog;
        dialogClosed();
    }

    // Cleared before the lookAndFeel member is destroyed.
    setLookAndFeel (nullptr);
}

void TindermoorEditor::parentHierarchyChanged()
{
    // A new peer (the host attached the window, or attached it again) starts out taking focus.
    keepFocusWithHost();
}

void TindermoorEditor::keepFocusWithHost()
{
    // Click focus is refused while no dialog is open and allowed while one is, so a dialog's text
    // field can take keys.
    if (auto* peer = getPeer(); peer != nullptr && hostx11::inHost())
        hostx11::refuseClickFocus (*peer, activeDialog == nullptr);
}

void TindermoorEditor::dialogClosed()
{
    auto* peer = getPeer();
    if (peer == nullptr || ! hostx11::inHost())
        return;

    // The window refuses focus again; focus is handed back only if it ended up inside this window,
    // and focus elsewhere is left alone.
    hostx11::refuseClickFocus (*peer, true);

    if (hostx11::focusIsWithin (*peer))
        hostx11::giveFocusTo (focusBeforeDialog);

    focusBeforeDialog = 0;
}

//==============================================================================
TindermoorEditor::Knob& TindermoorEditor::addKnob (const char* paramId, int sizeClass, float knobX, float knobY,
                                                   float valueX, float valueY)
{
    // Each knob lives on the heap, so the pointer captured in the callbacks and stored in knobById
    // stays valid as the vector grows.
    auto knob = std::make_unique<Knob>();
    auto* k = knob.get();
    k->sizeClass = sizeClass;
    k->centre = { knobX * 0.5f, knobY * 0.5f };
    k->valueAnchor = { valueX * 0.5f, valueY * 0.5f };
    k->paramId = paramId;

    auto& slider = k->slider;
    slider.onRightClick = [this, k] { openMidiMenu (k->paramId); };
    // Read back by drawRotarySlider to pick the radius and pointer tables.
    slider.getProperties().set ("size", sizeClass);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // 3.665 to 8.901 radians is 210 to 510 degrees: a 300-degree sweep with the gap at the bottom,
    // stopping at both ends.
    slider.setRotaryParameters (3.6651914f, 8.901179f, true);
    slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    plate.addAndMakeVisible (slider);

    k->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (proc.apvts, paramId, slider);

    slider.onValueChange = [this, k]
    {
        // The float value box is widened to whole pixels, joined with the knob and grown by 2 so
        // the old and new text are both repainted.
        const auto text = valueBox (*k).getSmallestIntegerContainer();
        plate.repaint (k->slider.getBounds().getUnion (text).expanded (2));
    };

    knobById[k->paramId] = k;
    knobs.push_back (std::move (knob));
    return *k;
}

TindermoorEditor::RoundButton& TindermoorEditor::addRound (const char* paramId, float x, float y, float labelRight)
{
    auto button = std::make_unique<RoundButton>();
    auto* b = button.get();
    b->onImage = &buttonOnImage;
    b->offImage = &buttonOffImage;

    // The 34-pixel face, widened to just past the printed label on its right, plus 2 pixels
    // all round: the label takes clicks too.
    const auto cx = x * 0.5f, cy = y * 0.5f, r = labelRight * 0.5f;
    const auto bounds = juce::Rectangle<float>::leftTopRightBottom (cx - 19.0f, cy - 19.0f, r + 4.0f, cy + 19.0f)
                            .getSmallestIntegerContainer();
    b->setBounds (bounds);
    // Stored relative to the bounds for paintButton: inFx's centre 645, 170 and label edge 720
    // give bounds 626, 151 to 724, 189, so the centre is 19, 19.
    b->centre = { cx - (float) bounds.getX(), cy - (float) bounds.getY() };

    b->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    plate.addAndMakeVisible (*b);

    const juce::String id (paramId);
    b->onRightClick = [this, id] { openMidiMenu (id); };

    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (proc.apvts, paramId, *b));

    roundById[id] = b;
    rounds.push_back (std::move (button));
    return *b;
}

juce::Rectangle<float> TindermoorEditor::valueBox (const Knob& knob)
{
    // Small knobs get a 64-wide box and the others 132, all 16 tall and centred on the anchor.
    const auto w = knob.sizeClass == 2 ? 64.0f : 132.0f;
    return { knob.valueAnchor.x - w * 0.5f, knob.valueAnchor.y - 8.0f, w, 16.0f };
}

void TindermoorEditor::setChoice (const char* paramId, int index)
{
    // Always a full gesture, even when the choice is already set: the host hears the click.
    if (auto* param = proc.apvts.getParameter (paramId))
    {
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 ((float) index));
        param->endChangeGesture();
    }

    plate.repaint (inOutStrip);
}

bool TindermoorEditor::loadedPresetModified() const
{
    // Compares normalised values; a gap over 0.006 counts as a change, so small rounding does not
    // mark the preset modified. IDs with no parameter are skipped, and a preset with no values is
    // never modified.
    for (const auto& [id, value] : proc.presets.loaded.values)
        if (auto* param = proc.apvts.getParameter (id))
            if (std::abs (param->getValue() - param->convertTo0to1 (value)) > 0.006f)
                return true;

    return false;
}

void TindermoorEditor::showLoadedPreset()
{
    presetBar.setPreset (proc.presets.loaded.name, loadedPresetModified());
}

//==============================================================================
void TindermoorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void TindermoorEditor::resized()
{
    // Children of the plate are positioned in plate coordinates; the 300-wide preset bar starts at
    // 482 - 150 = 332 in the 965-wide window.
    plate.setBounds (31, 73, 903, 558);
    presetBar.setBounds (getWidth() / 2 - 150, 14, 300, 40);

    for (auto& knob : knobs)
    {
        // Square bounds per size class, widened to whole pixels; the centre is stored relative to
        // them. Mix at 133.5, 171.75 with side 100 gets 83, 121, 101, 101, so cx is 50.5 and cy
        // 50.75.
        const auto side = knob->sizeClass == 0 ? 100.0f : knob->sizeClass == 1 ? 70.0f : 46.0f;
        const auto bounds = juce::Rectangle<float> (knob->centre.x - side * 0.5f, knob->centre.y - side * 0.5f, side, side)
                                .getSmallestIntegerContainer();
        knob->slider.setBounds (bounds);
        knob->slider.getProperties().set ("cx", (double) (knob->centre.x - (float) bounds.getX()));
        knob->slider.getProperties().set ("cy", (double) (knob->centre.y - (float) bounds.getY()));
    }

    divisionBox.setBounds (631, 116, 82, 29);
    tapButton.setBounds (723, 116, 82, 29);

    for (auto* word : { &inMonoWord, &inStereoWord, &outMonoWord, &outStereoWord })
        word->setBounds (word->area.expanded (3.0f, 2.0f).getSmallestIntegerContainer());

    meterArea = { 543.0f, 55.5f, 227.5f, 18.5f };
    meterDirty = { 539, 49, 236, 31 };
    bpmArea = { 692, 41, 168, 39 };
    statusArea = { 575, 40, 285, 15 };
}
