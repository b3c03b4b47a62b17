/*
 * Pixel-level tests of the editor's painting. They check that the cached prescaled artwork matches
 * direct drawing, that the window margins are black, and that the meter image is cut at the level.
 * They also cover the white overlay on the selected in/out words, the fallback drawing when images
 * are withheld, the division and value texts, and the meter, BPM and status strip. Helpers count
 * differing or matching pixels over a rectangle and render the whole window under a transform.
 * Most checks compare a render with a reference drawn with the same fonts and colours, and require
 * zero differing pixels. withheldImages is set before openEditor, so the new editor is built
 * without those images.
 */
#include "EditorFixture.h"
#include "EditorTestUtil.h"
#include "editor/Fonts.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testsupport;

namespace
{
using LF = TindermoorLookAndFeel;

// Exact comparison with no tolerance; the area must lie inside both images.
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    // A size mismatch is reported but the count still runs, over a's bounds.
    EXPECT_EQ (a.getBounds(), b.getBounds());
    return differingPixels (a, b, a.getBounds());
}

// Exact colour match only, so antialiased edge pixels are not counted.
int pixelsOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y) == colour ? 1 : 0;
    return n;
}

juce::Image renderWindow (TindermoorEditor& editor, juce::AffineTransform transform = {})
{
    // The image stays window-sized whatever the transform, e.g. scale 2 shows only the top-left
    // quarter of the window; both renders in a comparison use the same transform.
    auto image = blankImage (editor.getWidth(), editor.getHeight());
    juce::Graphics g (image);
    g.addTransform (transform);
    editor.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST_F (EditorFixture, PrescaledArtworkGivesTheSamePixels)
{
    // A nonzero level makes the meter part of the plate differ from empty, so that region is
    // really compared.
    proc.inputLevel = 0.2f;
    // One tick carries the level into the editor before painting.
    editor->timerCallback();

    const auto cached = renderPlate();
    ASSERT_TRUE (editor->scaledBackground.isValid()) << "drawn 1:1, so the copy is used";
    const auto cachedWindow = renderWindow (*editor);
    testsupport::saveRender (cachedWindow, "editor_window");

    // Disabling the cache and dropping the copy forces the direct drawing path, which must give
    // identical pixels.
    editor->cacheArtwork = false;
    editor->scaledBackground = {};
    EXPECT_EQ (differingPixels (cached, renderPlate()), 0);
    EXPECT_EQ (differingPixels (cachedWindow, renderWindow (*editor)), 0) << "at the plate's offset in the window";

    // A part of the plate (an idle tick's repaint) gives the same pixels too.
    juce::Image part (juce::Image::ARGB, 903, 558, true, juce::SoftwareImageType());
    editor->cacheArtwork = true;
    {
        juce::Graphics g (part);
        g.reduceClipRegion (editor->meterDirty);
        editor->plate.paintEntireComponent (g, false);
    }
    EXPECT_EQ (differingPixels (cached, part, editor->meterDirty), 0);
    // The cached copy survives a clipped paint.
    EXPECT_TRUE (editor->scaledBackground.isValid());
}

TEST_F (EditorFixture, WindowIsBlackAroundThePlateAndTheBar)
{
    // Margins of 31 pixels left and right, 73 above and 32 below the plate.
    const auto window = renderWindow (*editor);
    // The plate spans x 31 to 933 and y 73 to 630, so (30, 300), (934, 300) and (480, 631) are the
    // first pixels outside it. (480, 60) and (100, 40) lie in the top margin, and (964, 662) is
    // the window's last pixel.
    for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (30, 300), juce::Point<int> (934, 300),
                           juce::Point<int> (964, 662), juce::Point<int> (480, 5), juce::Point<int> (480, 60),
                           juce::Point<int> (480, 631), juce::Point<int> (100, 40) })
        EXPECT_EQ (window.getPixelAt (p.x, p.y), juce::Colours::black) << p.toString();
}

TEST_F (EditorFixture, ScaledOrShiftedDrawingResamplesTheArtworkAsBefore)
{
    struct Row { const char* name; juce::AffineTransform transform; };
    const Row rows[] = {
        { "scale 2", juce::AffineTransform::scale (2.0f) },
        { "scale 1.5", juce::AffineTransform::scale (1.5f) },
        { "half-pixel offset", juce::AffineTransform::translation (0.5f, 0.0f) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A fresh editor for each row, so no copy left from an earlier row can be used.
        openEditor();
        const auto first = renderWindow (*editor, row.transform);
        EXPECT_FALSE (editor->scaledBackground.isValid()) << "the copy is only for 1:1 drawing";

        editor->cacheArtwork = false;
        EXPECT_EQ (differingPixels (first, renderWindow (*editor, row.transform)), 0);
    }
}

TEST_F (EditorFixture, MeterImageIsCutAtTheLevel)
{
    editor->timerCallback();
    const auto empty = renderPlate();

    // -30 dBFS: halfway, the fill ends at 543 + 113.75.
    proc.inputLevel = std::pow (10.0f, -30.0f / 20.0f);
    editor->timerCallback();
    // -30 dB lies halfway, so the fill ends at 543 + 113.75 = 656.75.
    EXPECT_NEAR (TindermoorEditor::scalePosition (editor->meterLevel), 0.5f, 1.0e-5f);
    const auto half = renderPlate();

    // Changes must appear left of the fill end, none from x 658 to 778, and none above y 49 or
    // below y 80.
    EXPECT_GT (differingPixels (empty, half, { 543, 56, 100, 18 }), 0) << "the meter image shows left of the level";
    EXPECT_EQ (differingPixels (empty, half, { 658, 40, 120, 40 }), 0) << "and nothing right of it";
    EXPECT_EQ (differingPixels (empty, half, { 0, 0, 903, 49 }), 0);
    EXPECT_EQ (differingPixels (empty, half, { 0, 80, 903, 478 }), 0);
}

TEST_F (EditorFixture, MeterImageIsDrawnAtHalfSizeFromTheWindowsLeftEdge)
{
    editor->timerCallback();
    // The plate with an empty meter; the meter image is drawn onto it by hand below.
    auto reference = renderPlate();

    proc.inputLevel = 1.0f;
    editor->timerCallback();
    const auto full = renderPlate();

    // The 455 x 40 image shown as (543, 54.5, 227.5, 20) over the empty window.
    {
        juce::Graphics g (reference);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // 455 x 40 shown at half size, 227.5 x 20, with high-quality resampling, as the full-level
        // render should show it.
        g.drawImage (editor->meterImage, { 543.0f, 54.5f, 227.5f, 20.0f });
    }

    // Left of the threshold marker, which is drawn over the fill.
    EXPECT_EQ (differingPixels (full, reference, { 530, 50, 120, 30 }), 0);
}

TEST_F (EditorFixture, SelectedInOutWordsAreOverlaidInWhite)
{
    // The artwork prints the words in yellow; the selected one of each pair turns white.
    const auto whitePixels = [] (const juce::Image& image, juce::Rectangle<float> area)
    {
        int n = 0;
        // Pixels with all channels above 230 count as white, over the smallest integer rectangle
        // enclosing the area.
        const auto r = area.getSmallestIntegerContainer();
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 230)
                    ++n;
        return n;
    };

    const juce::Rectangle<float> inMono (388.0f, 54.5f, 30.5f, 10.0f), inStereo (388.0f, 65.5f, 38.5f, 10.0f),
                                 outMono (482.5f, 54.5f, 30.5f, 10.0f), outStereo (482.5f, 65.0f, 40.5f, 10.0f);

    struct Row { float in, out; };
    // Both mono, both stereo, and mixed; a value above 0.5 selects stereo.
    for (const auto row : { Row { 0.0f, 0.0f }, Row { 1.0f, 1.0f }, Row { 0.0f, 1.0f } })
    {
        SCOPED_TRACE (juce::String (row.in) + " " + juce::String (row.out));
        setValue (proc, "inMode", row.in);
        setValue (proc, "outMode", row.out);
        const auto image = renderPlate();

        // The selected word must show more than 20 white pixels and its partner none.
        EXPECT_GT (whitePixels (image, row.in > 0.5f ? inStereo : inMono), 20);
        EXPECT_EQ (whitePixels (image, row.in > 0.5f ? inMono : inStereo), 0);
        EXPECT_GT (whitePixels (image, row.out > 0.5f ? outStereo : outMono), 20);
        EXPECT_EQ (whitePixels (image, row.out > 0.5f ? outMono : outStereo), 0);
    }
}

TEST_F (EditorFixture, FallbacksWhenTheImagesAreMissing)
{
    // Every named image is withheld, so all fallback drawing paths run.
    TindermoorEditor::withheldImages = { "background_png", "button_on_png", "button_off_png", "meter_level_png",
                                         "in_mono_selected_png", "in_stereo_selected_png",
                                         "out_mono_selected_png", "out_stereo_selected_png" };
    openEditor();
    EXPECT_FALSE (editor->lookAndFeel.plateHasArt);
    editor->timerCallback();
    auto image = renderPlate();
    testsupport::saveRender (image, "editor_plate_fallback");

    // Probes one pixel apart on each side of the panel's edges. (40, 100) and (862, 539) are its
    // corners, which show background because of the rounding.
    EXPECT_EQ (image.getPixelAt (10, 300), LF::bg);
    EXPECT_EQ (image.getPixelAt (60, 530), LF::purple);
    EXPECT_GT (pixelsOf (image, { 40, 12, 400, 40 }, LF::yellow), 100) << "the title";
    EXPECT_EQ (pixelsOf (image, { 440, 12, 100, 28 }, LF::yellow), 0);
    EXPECT_EQ (image.getPixelAt (760, 65), LF::yellow) << "the meter window";

    // The panel (40, 100, 823, 440) with its rounded corners.
    struct Probe { int x, y; juce::Colour colour; };
    for (const auto& p : { Probe { 40, 200, LF::purple }, Probe { 39, 200, LF::bg }, Probe { 862, 200, LF::purple },
                           Probe { 863, 200, LF::bg }, Probe { 100, 100, LF::purple }, Probe { 100, 99, LF::bg },
                           Probe { 100, 539, LF::purple }, Probe { 100, 540, LF::bg },
                           Probe { 40, 100, LF::bg }, Probe { 862, 539, LF::bg } })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), p.colour) << p.x << ", " << p.y;

    // Underlines under the selected words only: input mono, output stereo.
    EXPECT_EQ (image.getPixelAt (400, 65), juce::Colours::white);
    EXPECT_NE (image.getPixelAt (400, 76), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (490, 75), juce::Colours::white);
    EXPECT_NE (image.getPixelAt (490, 65), juce::Colours::white);

    // A full-scale input fills the window with the purple bar.
    proc.inputLevel = 1.0f;
    editor->timerCallback();
    image = renderPlate();
    EXPECT_EQ (image.getPixelAt (760, 65), LF::purple);
    EXPECT_EQ (image.getPixelAt (545, 60), LF::purple);
}

TEST_F (EditorFixture, DivisionTextFollowsTheBox)
{
    const auto x1 = renderPlate();
    // At least 10 white pixels show that the default division text is drawn.
    EXPECT_GT (pixelsOf (x1, { 628, 120, 60, 21 }, juce::Colours::white), 10);

    setValue (proc, "division", 4.0f);
    // The box text is lower case; it is drawn in capitals, as the next test checks.
    EXPECT_EQ (editor->divisionBox.getText(), "x4");
    EXPECT_GT (differingPixels (x1, renderPlate(), { 628, 120, 60, 21 }), 0);
}

TEST_F (EditorFixture, DivisionTextIsPrintedInWhiteCapitalsInItsWindow)
{
    // Only the background is withheld, so the text sits on plain purple and can be matched by a
    // reference drawing.
    TindermoorEditor::withheldImages = { "background_png" };
    openEditor();
    const juce::Rectangle<float> window (628.0f, 120.5f, 60.0f, 20.0f);

    struct Row { float division; const char* text; };
    // Division values 0, 2 and 4 give "1/4", "X1" and "X4".
    for (const auto& row : { Row { 0.0f, "1/4" }, Row { 2.0f, "X1" }, Row { 4.0f, "X4" } })
    {
        SCOPED_TRACE (row.text);
        setValue (proc, "division", row.division);
        const auto plate = renderPlate();

        auto reference = blankImage (903, 558);
        {
            juce::Graphics g (reference);
            g.fillAll (LF::purple);
            g.setColour (juce::Colours::white);
            g.setFont (boldFont (16.5f));
            g.drawText (row.text, window, juce::Justification::centred, false);
        }
        // The compared area (620, 112, 90, 34) surrounds the text window (628, 120.5, 60, 20) on
        // every side.
        EXPECT_EQ (differingPixels (plate, reference, { 620, 112, 90, 34 }), 0);
    }
}

TEST_F (EditorFixture, ValueTextsAreTheParameterTextsInCapitalsCentredUnderTheKnobs)
{
    // On the plain purple panel of the fallback, so a reference drawing can be compared.
    TindermoorEditor::withheldImages = { "background_png" };
    openEditor();
    editor->timerCallback();
    const auto plate = renderPlate();

    struct Row { const char* id; const char* text; };
    // Default parameter texts in capitals, e.g. "3.3 S" and "80 HZ".
    for (const auto& row : { Row { "mix", "50%" }, Row { "tempo", "100.0 BPM" }, Row { "filter", "OPEN" },
                             Row { "decay", "3.3 S" }, Row { "reverbLowCut", "80 HZ" } })
    {
        SCOPED_TRACE (row.id);
        // The text box is derived from the knob's slider.
        const auto box = TindermoorEditor::valueBox (*editor->knobById.at (row.id));
        auto reference = blankImage (903, 558);
        {
            juce::Graphics g (reference);
            g.fillAll (LF::purple);
            g.setColour (LF::valueText);
            g.setFont (boldFont (13.5f));
            g.drawText (row.text, box, juce::Justification::centred, false);
        }
        EXPECT_EQ (differingPixels (plate, reference, box.getSmallestIntegerContainer()), 0);
        // At least 10 text-coloured pixels keep the match above from passing on an empty box.
        EXPECT_GT (pixelsOf (plate, box.getSmallestIntegerContainer(), LF::valueText), 10);
    }
}

TEST_F (EditorFixture, MeterBpmAndStatusLineOfThePlainPanel)
{
    // Without the artwork and the meter image everything in the strip is drawn: the grey plate,
    // the yellow window (543, 55.5, 227.5, 18.5), the purple level bar, the 1.5 x 22 marker, the
    // BPM in (692, 55, 168, 24) and the status line in (575, 40, 285, 15).
    TindermoorEditor::withheldImages = { "background_png", "meter_level_png" };
    // The marker is 1.5 wide, centred on its level position, so 0.75 is taken off. For 0.03: 20 *
    // log10 (0.03) is about -30.46 dB, giving (29.54 / 60) * 227.5, about 112.0, so the left edge
    // is about 654.3.
    const auto markerFor003 = 543.0f + 227.5f * (20.0f * std::log10 (0.03f) + 60.0f) / 60.0f - 0.75f;

    struct Row
    {
        float level, threshold;
        bool pending;
        int sync;
        const char* armed;
        float bpm;
        float fillWidth, markerLeft;
        const char* bpmText;
        const char* status;
        juce::Colour statusColour;
    };
    // Threshold 0 puts the marker at the left end, 543 - 0.75 = 542.25, and threshold 1 at 543 +
    // 227.5 - 0.75 = 769.75. Level 0.1 is -20 dB, a fill of 2/3. BPM 120.5 shows as "120" and 99.5
    // as "100". An armed learn shows its line although sync is 2.
    const Row rows[] = {
        { 0.0f, 0.03f, false, 0, nullptr, 100.0f, 0.0f, markerFor003, "100 BPM", "", LF::bpmYellow },
        { 1.0f, 0.0f, true, 2, nullptr, 120.5f, 227.5f, 542.25f, "120 BPM", "SYNC: NO HOST TEMPO", LF::red },
        { 0.1f, 1.0f, false, 3, nullptr, 99.5f, 227.5f * 2.0f / 3.0f, 769.75f, "100 BPM", "SYNC: LOCKED TO GRID", LF::bpmYellow },
        { 0.0f, 0.03f, false, 2, "mix", 87.0f, 0.0f, markerFor003, "87 BPM", "MIDI LEARN: MIX - MOVE A CONTROL", LF::bpmYellow },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.status);
        proc.inputLevel = row.level;
        proc.detectorThreshold = row.threshold;
        proc.capturePending = row.pending;
        proc.syncState = row.sync;
        proc.effectiveBpm = row.bpm;
        proc.midi.learnTarget = row.armed != nullptr ? targetIndex (proc, row.armed) : -1;
        // Opened after the state is set, so the first tick and paint see it.
        openEditor();
        editor->timerCallback();
        const auto plate = renderPlate();

        auto reference = blankImage (903, 558);
        {
            juce::Graphics g (reference);
            g.fillAll (LF::bg);
            g.setColour (LF::yellow);
            g.fillRect (juce::Rectangle<float> (543.0f, 55.5f, 227.5f, 18.5f));
            g.setColour (LF::purple);
            g.fillRect (juce::Rectangle<float> (543.0f, 55.5f, row.fillWidth, 18.5f));
            // The marker is red while a capture is pending and white otherwise.
            g.setColour (row.pending ? LF::red : juce::Colours::white);
            g.fillRect (juce::Rectangle<float> (row.markerLeft, 53.5f, 1.5f, 22.0f));
            g.setColour (LF::bpmYellow);
            g.setFont (boldFont (19.5f));
            g.drawText (row.bpmText, juce::Rectangle<int> (692, 55, 168, 24), juce::Justification::centredRight, false);
            g.setColour (row.statusColour);
            g.setFont (boldFont (9.5f));
            g.drawText (row.status, juce::Rectangle<int> (575, 40, 285, 15), juce::Justification::centredRight, false);
        }

        // The compared area (539, 40, 330, 40) covers the whole strip: window, marker, BPM and
        // status line.
        EXPECT_EQ (differingPixels (plate, reference, { 539, 40, 330, 40 }), 0);
    }

    // Put back to -1, the unarmed value.
    proc.midi.learnTarget = -1;
}
