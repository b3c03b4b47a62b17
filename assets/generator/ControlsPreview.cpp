// Renders the plate controls over the embedded artwork, at the artwork's scale, for looking at:
//
//   tindermoor_controls_preview <output dir>
//
// Writes controls_preview.png (the whole plate with every knob, button and the TAP face),
// close-ups of one knob per size class, the lit, unlit and hovered buttons, the pressed TAP
// face, and preset_bar.png. Nothing here needs a window or a display.

#include "editor/PluginEditor.h"
#include "editor/PresetBar.h"

#include <BinaryData.h>

namespace
{
// Each knob's centre is in artwork pixels and is halved to plate coordinates below; sizeClass 0, 1
// or 2 picks a square side of 100, 70 or 46.
struct KnobSpot { int sizeClass; float x, y; };

// Sixteen knobs: four of class 0, eight of class 1 (the last one alone on its row) and four of
// class 2.
constexpr KnobSpot knobSpots[] = {
    { 0, 267.0f, 343.5f }, { 0, 535.0f, 344.5f }, { 0, 804.0f, 344.0f }, { 0, 1070.0f, 344.0f },
    { 1, 249.0f, 677.5f }, { 1, 460.0f, 678.0f }, { 1, 670.5f, 678.0f }, { 1, 898.0f, 678.0f },
    { 1, 1126.5f, 678.0f }, { 1, 1338.0f, 678.5f }, { 1, 1550.0f, 678.0f },
    { 2, 459.5f, 921.0f }, { 2, 670.5f, 921.0f }, { 2, 1483.5f, 921.0f }, { 2, 1615.5f, 921.0f },
    { 1, 249.5f, 900.0f },
};

// The centre and labelRight (the right end of the button's label) are in artwork pixels; lit
// becomes the toggle state.
struct ButtonSpot { float x, y, labelRight; bool lit; };

constexpr ButtonSpot buttonSpots[] = {
    { 1290.0f, 340.0f, 1440.0f, false }, { 1489.0f, 340.0f, 1590.0f, true }, { 1290.0f, 421.0f, 1437.0f, false },
    { 915.0f, 873.0f, 1045.0f, true }, { 1150.0f, 953.0f, 1317.0f, false }, { 915.0f, 953.0f, 1056.0f, false },
};

// A missing resource gives an invalid Image, which the caller can test with isValid().
juce::Image load (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

struct PlateView : public juce::Component
{
    juce::Image background;

    void paint (juce::Graphics& g) override
    {
        // The black is what remains if the background failed to load.
        g.fillAll (juce::Colours::black);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (background, getLocalBounds().toFloat());
    }
};

bool save (const juce::Image& image, const juce::File& file)
{
    // Deleting first makes the PNG replace an old file instead of being appended to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <output dir>\n", argv[0]);
        return 2;
    }

    // The GUI initialiser must exist before any component, font or image cache is used.
    juce::ScopedJuceInitialiser_GUI framework;
    const auto outDir = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));
    outDir.createDirectory();

    TindermoorLookAndFeel lookAndFeel;
    const auto onImage = load ("button_on_png");
    const auto offImage = load ("button_off_png");

    PlateView plate;
    plate.background = load ("background_png");
    lookAndFeel.plateHasArt = plate.background.isValid();
    plate.setLookAndFeel (&lookAndFeel);
    // The plate is in half-artwork coordinates, so a snapshot at scale 2 matches the artwork's
    // resolution.
    plate.setBounds (0, 0, 903, 558);

    std::vector<std::unique_ptr<juce::Slider>> knobs;
    for (size_t i = 0; i < std::size (knobSpots); ++i)
    {
        const auto& k = knobSpots[i];
        auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        // The angles are in radians: 210 to 510 degrees, a 300-degree sweep.
        slider->setRotaryParameters (3.6651914f, 8.901179f, true);
        slider->setRange (0.0, 1.0);
        // This spreads the pointers over tenths of the range: i = 1 gives 37 % 11 = 4, so 0.4; i =
        // 2 gives 74 % 11 = 8, so 0.8.
        slider->setValue ((double) ((i * 37) % 11) / 10.0, juce::dontSendNotification);
        slider->getProperties().set ("size", k.sizeClass);

        const float side = k.sizeClass == 0 ? 100.0f : (k.sizeClass == 1 ? 70.0f : 46.0f);
        const juce::Point<float> centre (k.x * 0.5f, k.y * 0.5f);
        // The bounds are rounded outwards, so the exact centre is kept apart. For the first knob,
        // the centre (133.5, 171.75) and side 100 give bounds (83, 121, 101, 101), so cx = 50.5
        // and cy = 50.75.
        const auto bounds = juce::Rectangle<float> (centre.x - side * 0.5f, centre.y - side * 0.5f, side, side).getSmallestIntegerContainer();
        slider->setBounds (bounds);
        slider->getProperties().set ("cx", (double) (centre.x - (float) bounds.getX()));
        slider->getProperties().set ("cy", (double) (centre.y - (float) bounds.getY()));
        plate.addAndMakeVisible (*slider);
        knobs.push_back (std::move (slider));
    }

    std::vector<std::unique_ptr<TindermoorEditor::RoundButton>> buttons;
    for (const auto& b : buttonSpots)
    {
        auto button = std::make_unique<TindermoorEditor::RoundButton>();
        // The buttons hold pointers to these local images, which outlive them because they are
        // declared earlier in main.
        button->onImage = &onImage;
        button->offImage = &offImage;
        const float cx = b.x * 0.5f, cy = b.y * 0.5f, right = b.labelRight * 0.5f;
        // The area runs from 19 left of the centre to 4 past the label. The first spot gives (626,
        // 151) to (724, 189), with the centre at (19, 19).
        const auto area = juce::Rectangle<float>::leftTopRightBottom (cx - 19.0f, cy - 19.0f, right + 4.0f, cy + 19.0f)
                              .getSmallestIntegerContainer();
        button->setBounds (area);
        button->centre = { cx - (float) area.getX(), cy - (float) area.getY() };
        button->setToggleState (b.lit, juce::dontSendNotification);
        plate.addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }
    // Index 2 is the unlit spot at (1290, 421).
    buttons[2]->setState (juce::Button::buttonOver);   // the hover glow on an unlit button

    juce::TextButton tap;
    tap.setBounds (723, 116, 82, 29);
    plate.addAndMakeVisible (tap);

    const auto whole = plate.createComponentSnapshot (plate.getLocalBounds(), true, 2.0f);
    bool ok = save (whole, outDir.getChildFile ("controls_preview.png"));

    auto closeUp = [&] (juce::Rectangle<int> plateArea, const char* file)
    {
        // Multiplying by 2 maps plate coordinates onto the snapshot's pixels. Because save is
        // called before && ok, every file is still attempted after an earlier failure.
        ok = save (whole.getClippedImage (plateArea * 2), outDir.getChildFile (file)) && ok;
    };
    closeUp ({ 78, 110, 112, 140 }, "knob_large.png");
    closeUp ({ 84, 285, 82, 112 }, "knob_medium.png");
    closeUp ({ 200, 420, 60, 88 }, "knob_small.png");
    // This area holds the first three button spots: unlit, lit and hovered.
    closeUp ({ 620, 148, 180, 86 }, "buttons_lit_unlit_hover.png");

    tap.setState (juce::Button::buttonDown);
    // This crop comes from the snapshot taken before the press, so it shows TAP idle.
    closeUp ({ 715, 100, 98, 50 }, "tap_idle.png");
    // A fresh snapshot is needed here to show the buttonDown state.
    ok = save (plate.createComponentSnapshot ({ 715, 100, 98, 50 }, true, 2.0f), outDir.getChildFile ("tap_pressed.png")) && ok;

    PresetBar bar;
    bar.setBounds (0, 0, 300, 40);
    bar.setPreset ("Tinderkin", true);
    // A 600 by 80 image is the 300 by 40 bar at scale 2.
    juce::Image barImage (juce::Image::RGB, 600, 80, true);
    {
        // The Graphics has to go out of scope, ending the drawing, before the image is saved.
        juce::Graphics g (barImage);
        g.fillAll (juce::Colours::black);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        bar.paintEntireComponent (g, true);
    }
    ok = save (barImage, outDir.getChildFile ("preset_bar.png")) && ok;

    // Detaching the look-and-feel leaves no component referring to lookAndFeel when it is
    // destroyed.
    plate.setLookAndFeel (nullptr);
    if (! ok)
    {
        std::fprintf (stderr, "writing the previews failed\n");
        // Exit status 1 means at least one file failed to write; 2 is kept for bad usage.
        return 1;
    }
    return 0;
}
