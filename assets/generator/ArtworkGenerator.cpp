// Draws the editor's artwork: the printed front panel at twice the plate scale, the round
// button lit and unlit, the meter strip and the four selected-word overlays.
//
//   tindermoor_artwork <font package dir> <output dir> [<preview dir>]
//
// Everything is drawn with the framework's software renderer from fixed numbers, the pinned
// Josefin Sans files and seeded random generators, so the same build always writes the same
// bytes. The preview dir, when given, receives a composite of the panel with its live parts
// painted in, for looking at the alignment.

#include <juce_graphics/juce_graphics.h>

#include "PngWriter.h"

namespace
{
using juce::Colour;
using juce::Point;
using juce::Rectangle;

// ---------------------------------------------------------------------------------------------
// Layout, in artwork pixels where the editor's tables are written in artwork pixels, in plate
// units (half the artwork pixels) elsewhere.

constexpr int artW = 1806, artH = 1116;
// plateW and plateH are exactly half of artW and artH (1806 / 2 = 903, 1116 / 2 = 558), so the
// doubling in toArt maps the whole plate rectangle onto the whole background image; changing one
// pair without the other leaves a margin or crops the plate.
constexpr float plateW = 903.0f, plateH = 558.0f;

// One knob. x, y and valueX, valueY are in artwork pixels, since every use halves them. sizeClass
// indexes knobRadius, pointerWidth and pointerLength, so it must be 0, 1 or 2.
struct KnobSpot { const char* caption; int sizeClass; float x, y, valueX, valueY; };

// Order matters. drawPreview pairs entry i with values[i]. The printed links address entries 5, 6
// and 10 to 14 by index. drawKnobBody seeds run from 700 in table order. Inserting or reordering
// entries therefore moves links, preview values and brushing patterns.
constexpr KnobSpot knobSpots[] = {
    { "MIX",         0,  267.0f, 343.5f,  272.5f, 470.5f },
    { "TEMPO",       0,  535.0f, 344.5f,  538.5f, 470.5f },
    { "PITCH",       0,  804.0f, 344.0f,  807.0f, 471.0f },
    { "SUSTAIN",     0, 1070.0f, 344.0f, 1070.0f, 471.0f },
    { "GLITCH",      1,  249.0f, 677.5f,  252.5f, 767.0f },
    { "DIMENSION",   1,  460.0f, 678.0f,  461.0f, 767.0f },
    { "LO-FI",       1,  670.5f, 678.0f,  672.5f, 767.0f },
    { "DOWN SAMPLE", 1,  898.0f, 678.0f,  899.0f, 767.0f },
    { "SMEAR",       1, 1126.5f, 678.0f, 1127.5f, 767.0f },
    { "FILTER",      1, 1338.0f, 678.5f, 1339.0f, 767.0f },
    { "REVERB",      1, 1550.0f, 678.0f, 1550.5f, 767.5f },
    { "SPREAD",      2,  459.5f, 921.0f,  459.5f, 988.0f },
    { "MOD",         2,  670.5f, 921.0f,  672.0f, 988.0f },
    { "DECAY",       2, 1483.5f, 921.0f, 1486.5f, 988.0f },
    { "LOW CUT",     2, 1615.5f, 921.0f, 1617.5f, 988.0f },
    { "SATURATION",  1,  249.5f, 900.0f,  250.5f, 988.0f },
};

// Knob body radius and pointer geometry per size class, plate units (the plate look-and-feel
// draws the pointers with the same numbers).
constexpr float knobRadius[] = { 46.0f, 31.5f, 20.5f };
// Only drawPreview reads pointerWidth and pointerLength, drawing a pointer over a knob body of the
// same size class.
constexpr float pointerWidth[] = { 3.2f, 2.2f, 1.9f };
constexpr float pointerLength[] = { 41.0f, 27.5f, 17.5f };

// x and y are the button centre and labelRight is the right edge of its caption, all in artwork
// pixels. The caption ends at labelRight * 0.5 plate units and may start no nearer than 22 units
// to the right of the centre.
struct ButtonSpot { const char* caption; float x, y, labelRight; };

// drawRoundButton puts a 34 pixel bezel on each x, y. The preview lights entries 1 and 3 (SYNC and
// FREEZE) by index.
constexpr ButtonSpot buttonSpots[] = {
    { "DRY IN FX", 1290.0f, 340.0f, 1440.0f },
    { "SYNC",      1489.0f, 340.0f, 1590.0f },
    { "REVERSE",   1290.0f, 421.0f, 1437.0f },
    { "FREEZE",     915.0f, 873.0f, 1045.0f },
    { "PLATE MOD", 1150.0f, 953.0f, 1317.0f },
    { "MAYHEM",     915.0f, 953.0f, 1056.0f },
};

// file is the overlay's output name. x, y, w, h is the word's box in artwork pixels, and w by h is
// also the overlay image size.
struct WordSpot { const char* file; const char* text; int x, y, w, h; };

// The same box drives the printed word on the background and its white overlay, so both outlines
// land on the same pixels. For example, in_mono's ink box is (777, 112, 59, 14) pixels, which is
// (388.5, 56, 29.5, 7) in plate units. drawPreview repeats entries 1 and 2 as literals.
constexpr WordSpot wordSpots[] = {
    { "in_mono_selected.png",    "MONO",   776, 109, 61, 20 },
    { "in_stereo_selected.png",  "STEREO", 776, 131, 77, 20 },
    { "out_mono_selected.png",   "MONO",   965, 109, 61, 20 },
    { "out_stereo_selected.png", "STEREO", 965, 130, 81, 20 },
};

// Live areas (plate units) that the editor paints over the artwork.
const Rectangle<float> meterArea { 543.0f, 55.5f, 227.5f, 18.5f };
// divisionText's right edge (688) lies inside divisionBox (631 to 713). The divider line and the
// chevron are placed from it, and the chevron is centred at (689.5 + 713) / 2 = 701.25.
const Rectangle<float> divisionBox { 631.0f, 116.0f, 82.0f, 29.0f };
// Only the divider and chevron positions and the preview's sample division text use this
// rectangle.
const Rectangle<float> divisionText { 628.0f, 120.5f, 60.0f, 20.0f };
// tapFace is both the raised pad and the box in which the TAP lettering is centred. The TAP TEMPO
// caption above it uses its width.
const Rectangle<float> tapFace { 723.0f, 116.0f, 82.0f, 29.0f };
// bpmBand and statusArea are read only by drawPreview, to place its sample tempo and status text.
const Rectangle<float> bpmBand { 692.0f, 55.0f, 168.0f, 24.0f };
const Rectangle<float> statusArea { 575.0f, 40.0f, 285.0f, 15.0f };

// drawBackground loops over both panels for their fill, grain, edge wear, shadow, bevel and
// rotated name. It tells them apart by comparing the area with repeatsPanel.
const Rectangle<float> repeatsPanel { 20.0f, 94.0f, 863.0f, 164.0f };
const Rectangle<float> effectsPanel { 20.0f, 268.0f, 863.0f, 256.0f };

// Print and material colours.
const Colour frameBlack { 0xFF141414 };
// panelPurple is the middle stop of each panel gradient; a brighter and a darker shade of it form
// the two ends.
const Colour panelPurple { 0xFF673165 };
const Colour printYellow { 0xFFF2E378 };
const Colour printCream { 0xFFEDE7D8 };
const Colour meterYellow { 0xFFF4E27A };

// Vector drawing is written in plate units and goes through toArt. Per-pixel passes, the panel
// shadows, the button bezels and the small images work directly in pixels.
const auto toArt = juce::AffineTransform::scale (2.0f);

// Clamps v into [lo, hi]. If lo > hi the result is always hi.
float clampf (float v, float lo, float hi) { return std::min (hi, std::max (lo, v)); }

// ---------------------------------------------------------------------------------------------
// Lettering: glyph outlines of the pinned Josefin Sans files, never a system font.

struct Type
{
    // Both faces must be set before any lettering call. main loads them first and exits with
    // status 1 if either is null.
    juce::Typeface::Ptr regular, bold;

    // Reads the two weights from fixed paths under packageDir. Returns true only when both files
    // produced a typeface.
    bool load (const juce::File& packageDir)
    {
        regular = loadFace (packageDir.getChildFile ("400Regular/JosefinSans_400Regular.ttf"));
        bold = loadFace (packageDir.getChildFile ("700Bold/JosefinSans_700Bold.ttf"));
        return regular != nullptr && bold != nullptr;
    }

    // Returns null for an unreadable or empty file. Otherwise it builds the typeface from the
    // bytes in memory rather than from an installed font.
    static juce::Typeface::Ptr loadFace (const juce::File& file)
    {
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data) || data.getSize() == 0)
            return nullptr;
        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }
};

// Shared by every lettering call. main fills it once before any image is drawn.
Type type;

// The outline of a line of text whose capitals are capHeight tall, tracked by the given
// kerning factor; returned with its ink bounds starting at (0, 0).
juce::Path lettering (const juce::String& text, float capHeight, float tracking, bool heavy = true)
{
    // heavy selects the bold face; the default true makes bold the normal case.
    juce::Font font (heavy ? type.bold : type.regular);
    // Josefin's capitals are about 0.75 of its height; heights here are in plate units.
    font.setHeight (capHeight / 0.75f);
    // The tracking is juce's extra kerning factor, which widens the spacing between glyphs in
    // proportion to the font height.
    font.setExtraKerningFactor (tracking);
    juce::GlyphArrangement glyphs;
    // Lays the text out on one line at the origin. That position is discarded by the normalisation
    // below.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path p;
    glyphs.createPath (p);
    // Ink bounds are the outline's real extent rather than the font's line box.
    const auto b = p.getBounds();
    // Shifting by minus the ink origin puts the top-left of the visible ink at (0, 0). placed and
    // fitted then align letters by their ink, not by font ascent or side bearings.
    p.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY()));
    return p;
}

// Places ink bounds by a justification inside a box.
juce::Path placed (juce::Path p, Rectangle<float> box, juce::Justification j)
{
    // Works from the ink bounds. Flags other than horizontally centred, right, vertically centred
    // and bottom leave the ink at the box's left or top edge.
    const auto b = p.getBounds();
    float x = box.getX(), y = box.getY();
    // horizontallyCentred is tested before right, so a justification carrying both centres.
    if (j.testFlags (juce::Justification::horizontallyCentred))  x = box.getCentreX() - b.getWidth() * 0.5f;
    else if (j.testFlags (juce::Justification::right))           x = box.getRight() - b.getWidth();
    if (j.testFlags (juce::Justification::verticallyCentred))    y = box.getCentreY() - b.getHeight() * 0.5f;
    else if (j.testFlags (juce::Justification::bottom))          y = box.getBottom() - b.getHeight();
    // Moves the ink origin to the chosen corner. For example, ink 40 wide in a box from x = 400,
    // 75 wide, with topRight gives x = 475 - 40 = 435.
    p.applyTransform (juce::AffineTransform::translation (x - b.getX(), y - b.getY()));
    return p;
}

// A word squeezed or stretched horizontally so that its ink exactly fills a box.
juce::Path fitted (const juce::String& text, Rectangle<float> box, float tracking)
{
    // Letters at the box height first, so the vertical scale below stays near 1 and the horizontal
    // factor sets the width.
    auto p = lettering (text, box.getHeight(), tracking);
    const auto b = p.getBounds();
    // Scales the ink, which starts at (0, 0), to exactly the box size, then moves it to the box
    // origin. For in_mono, the ink is scaled to 29.5 by 7 plate units at (388.5, 56).
    p.applyTransform (juce::AffineTransform::scale (box.getWidth() / b.getWidth(), box.getHeight() / b.getHeight())
                          .translated (box.getX(), box.getY()));
    return p;
}

// ---------------------------------------------------------------------------------------------
// Pixel helpers.

struct Noise
{
    // Smooth value noise on a grid of the given cell size (pixels), values 0..1.
    Noise (int width, int height, float cell, juce::int64 seed) : cellSize (cell)
    {
        // Two spare cells per axis let at() read the cell to the right of and below the last
        // covered one. For example, width 1806 with cell 90 gives ceil(20.07) + 2 = 23 columns.
        gw = (int) std::ceil ((float) width / cell) + 2;
        gh = (int) std::ceil ((float) height / cell) + 2;
        // The grid comes from a seeded generator, so the same seed always yields the same noise
        // and the same output bytes.
        juce::Random r (seed);
        grid.resize ((size_t) (gw * gh));
        for (auto& v : grid)
            v = r.nextFloat();
    }

    // Blends the four surrounding grid values bilinearly with smoothstep weights. Index lookups
    // clamp to the last row and column. The result is a convex mix of values in 0..1, so it stays
    // in 0..1.
    float at (float x, float y) const
    {
        const float gx = x / cellSize, gy = y / cellSize;
        // Casting truncates toward zero, which equals floor for the non-negative pixel coordinates
        // callers pass.
        const int ix = (int) gx, iy = (int) gy;
        const float fx = smooth (gx - (float) ix), fy = smooth (gy - (float) iy);
        auto v = [&] (int cx, int cy) { return grid[(size_t) (std::min (cy, gh - 1) * gw + std::min (cx, gw - 1))]; };
        const float top = v (ix, iy) + (v (ix + 1, iy) - v (ix, iy)) * fx;
        const float bottom = v (ix, iy + 1) + (v (ix + 1, iy + 1) - v (ix, iy + 1)) * fx;
        return top + (bottom - top) * fy;
    }

    // Smoothstep 3t² - 2t³ goes from 0 at t = 0 to 1 at t = 1 with zero slope at both ends, so no
    // creases show along cell borders.
    static float smooth (float t) { return t * t * (3.0f - 2.0f * t); }

    float cellSize;
    int gw = 0, gh = 0;
    std::vector<float> grid;
};

// Calls f(x, y, pixel) for every (premultiplied) pixel of an ARGB image.
template <typename F>
void forEachPixel (juce::Image& image, F&& f)
{
    // Visits pixels row by row, left to right. Callers that draw one random number per pixel rely
    // on this fixed order for repeatable output.
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            f (x, y, *reinterpret_cast<juce::PixelARGB*> (bitmap.getPixelPointer (x, y)));
}

// Rounds to nearest and clamps to 0..255, so products above 255 or below 0 saturate instead of
// wrapping.
uint8_t toByte (float v) { return (uint8_t) juce::roundToInt (clampf (v, 0.0f, 255.0f)); }

// Multiplies the colour of opaque pixels by (1 + amount * (n - 0.5) * 2) for a noise value n.
void grain (juce::Image& image, juce::int64 seed, float fine, float coarse, float coarseCell,
            const juce::Image* mask = nullptr)
{
    // Fine grain draws one value per pixel from this generator. Coarse blotches come from value
    // noise seeded with seed + 17, so one seed fixes both.
    juce::Random r (seed);
    Noise blotch (image.getWidth(), image.getHeight(), coarseCell, seed + 17);
    std::unique_ptr<juce::Image::BitmapData> m;
    // Pixels whose mask alpha is 0 keep their value. drawBackground passes the panels image as its
    // own mask, so only painted panel pixels are textured.
    if (mask != nullptr)
        m = std::make_unique<juce::Image::BitmapData> (*mask, juce::Image::BitmapData::readOnly);

    forEachPixel (image, [&] (int x, int y, juce::PixelARGB& p)
    {
        const float n = r.nextFloat();   // drawn for every pixel, so the sequence never depends on the mask
        if (m != nullptr && m->getPixelColour (x, y).getAlpha() == 0)
            return;
        // k = 1 + fine * (2n - 1) + coarse * (2b - 1). With fine = coarse = 0.10, k ranges from
        // 0.8 (n = b = 0) to 1.2 (n = b = 1).
        const float k = 1.0f + fine * (n - 0.5f) * 2.0f + coarse * (blotch.at ((float) x, (float) y) - 0.5f) * 2.0f;
        // Premultiplied: no channel may exceed the alpha.
        const float a = (float) p.getAlpha();
        // Alpha is kept. Transparent pixels have zero channels and therefore stay transparent
        // under any k.
        p.setARGB (p.getAlpha(), toByte (std::min (a, p.getRed() * k)), toByte (std::min (a, p.getGreen() * k)),
                   toByte (std::min (a, p.getBlue() * k)));
    });
}

// ---------------------------------------------------------------------------------------------
// Parts of the panel. Vector drawing is in plate units through the toArt transform.

void fillEllipse (juce::Graphics& g, Point<float> c, float r)
{
    // Fills a circle of radius r around c, in the context's current units.
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
}

// Callers pass the shape, blur radius and offset in the units the context currently draws in.
// drawKnobBody and the TAP pad switch the context back to pixels first.
void softShadow (juce::Graphics& g, const juce::Path& shape, float alpha, int radius, Point<int> offset)
{
    juce::DropShadow (juce::Colours::black.withAlpha (alpha), radius, offset).drawForPath (g, shape);
}

// Brushed, knurled aluminium knob body of radius r centred on c.
void drawKnobBody (juce::Graphics& g, Point<float> c, float r, juce::int64 seed)
{
    // The disc is used only for the shadow; the body itself is filled with fillEllipse.
    juce::Path disc;
    disc.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);

    {
        // Shadow cast down and to the right, in artwork pixels for a finer blur.
        juce::Graphics::ScopedSaveState s (g);
        // The inverse transform cancels the inherited toArt inside this saved state, so the
        // integer radius and offset below count in pixels.
        g.addTransform (toArt.inverted());
        auto shape = disc;
        // The disc is scaled to pixels to match the cancelled transform.
        shape.applyTransform (toArt);
        // For the largest knob (r = 46), the blur radius is 16 + 4 = 20 pixels and the offset is
        // (4 + 2, 7 + 3) = (6, 10).
        softShadow (g, shape, 0.75f, (int) (r * 0.35f) + 4, { (int) (r * 0.10f) + 2, (int) (r * 0.16f) + 3 });
    }

    // Skirt: a darker knurled ring under the cap.
    g.setGradientFill (juce::ColourGradient (Colour (0xFFB9B9B6), c.x - r, c.y - r,
                                             Colour (0xFF545453), c.x + r * 0.7f, c.y + r, false));
    // The skirt fills the full radius. The cap drawn later covers all but its outer ring from 0.89
    // r to r.
    fillEllipse (g, c, r);

    // The knobRadius values 46, 31.5 and 20.5 give 120, 90 and 60 teeth.
    const int teeth = r > 40.0f ? 120 : (r > 25.0f ? 90 : 60);
    for (int i = 0; i < teeth; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) i / (float) teeth;
        // Angles run clockwise from twelve o'clock: with y pointing down, (sin a, -cos a) points
        // up at a = 0.
        const auto dir = Point<float> (std::sin (a), -std::cos (a));
        // light is 1 for teeth facing the upper left (a = -π/4). Those get the faintest dark
        // stroke, alpha 0.30; teeth facing the lower right get 0.55.
        const float light = 0.5f + 0.5f * std::cos (a + juce::MathConstants<float>::pi * 0.25f);
        g.setColour (Colour (0xFF1E1E1E).withAlpha (0.30f + 0.25f * (1.0f - light)));
        // Each tooth is a radial stroke from 0.905 r to 0.4 units inside the rim, never thinner
        // than 0.35 units.
        g.drawLine ({ c + dir * (r * 0.905f), c + dir * (r - 0.4f) }, std::max (0.35f, r * 0.012f));
    }

    // Cap: brushed top with a spun sheen.
    const float rc = r * 0.89f;
    // The cap gradient runs from light at the upper left to darker at the lower right, like the
    // skirt.
    g.setGradientFill (juce::ColourGradient (Colour (0xFFF1F1EE), c.x - rc * 0.6f, c.y - rc * 0.8f,
                                             Colour (0xFFA2A2A0), c.x + rc * 0.5f, c.y + rc, false));
    fillEllipse (g, c, rc);

    // Each knob gets its own seed, so the caps' brushed rings differ from knob to knob yet repeat
    // from run to run.
    juce::Random rnd (seed);
    // Concentric rings every 0.45 units from radius 1.5 to just inside the cap. Each ring is
    // randomly lighter or darker, with alpha 0.03 to 0.08.
    for (float rr = 1.5f; rr < rc - 0.6f; rr += 0.45f)
    {
        const bool lighter = rnd.nextBool();
        g.setColour ((lighter ? juce::Colours::white : juce::Colours::black).withAlpha (0.03f + 0.05f * rnd.nextFloat()));
        g.drawEllipse (c.x - rr, c.y - rr, 2.0f * rr, 2.0f * rr, 0.25f);
    }

    constexpr int wedges = 96;
    for (int i = 0; i < wedges; ++i)
    {
        const float a0 = juce::MathConstants<float>::twoPi * (float) i / (float) wedges;
        // The extra 0.002 radians overlaps neighbouring wedges, so no unpainted hairline of cap
        // shows between them.
        const float a1 = a0 + juce::MathConstants<float>::twoPi / (float) wedges + 0.002f;
        const float m = a0 + 0.5f * (a1 - a0);
        // Two bright lobes on the light's diagonal, two darker ones across it.
        const float s = std::cos (2.0f * (m + juce::MathConstants<float>::pi * 0.25f));
        juce::Path wedge;
        // Each wedge is a full pie slice of the cap, centre to rim.
        wedge.addPieSegment (c.x - rc, c.y - rc, 2.0f * rc, 2.0f * rc, a0, a1, 0.0f);
        // The sixth power narrows the lobes. At 30° from a lobe centre |s| = cos 60° = 0.5, which
        // leaves 0.5⁶ ≈ 0.016 of the full strength.
        const float lobe = std::pow (std::abs (s), 6.0f);
        g.setColour (s > 0 ? juce::Colours::white.withAlpha (0.30f * lobe) : juce::Colours::black.withAlpha (0.16f * lobe));
        g.fillPath (wedge);
    }

    // Bevels: light upper rim of the cap, dark lower one; fine outline of the whole knob.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.8f), c.x, c.y - rc,
                                             juce::Colours::black.withAlpha (0.35f), c.x, c.y + rc, false));
    // The ellipse is inset by half its 0.6 stroke width, so the whole stroke stays inside the cap.
    g.drawEllipse (c.x - rc + 0.3f, c.y - rc + 0.3f, 2.0f * rc - 0.6f, 2.0f * rc - 0.6f, 0.6f);
    g.setColour (Colour (0xFF2A2A2A).withAlpha (0.7f));
    g.drawEllipse (c.x - rc, c.y - rc, 2.0f * rc, 2.0f * rc, 0.35f);
    g.setColour (Colour (0xFF161616));
    // The same inset keeps the outer outline within the knob radius and inside the shadow's shape.
    g.drawEllipse (c.x - r + 0.3f, c.y - r + 0.3f, 2.0f * r - 0.6f, 2.0f * r - 0.6f, 0.6f);
}

// The round push button in pixels of its own 75 x 75 image, centred on c (also used to print
// the unlit bezels on the panel at the same pixel scale).
void drawRoundButton (juce::Graphics& g, Point<float> c, bool lit)
{
    // Radii in pixels: bezel 34, dark gap 24, cap 21.5. In the 75 pixel image the bezel spans 68
    // pixels, leaving 3.5 on each side for the glow.
    const float rOuter = 34.0f, rInner = 24.0f, rCap = 21.5f;

    // Chrome bezel.
    g.setGradientFill (juce::ColourGradient (Colour (0xFFEDEDEB), c.x - rOuter * 0.7f, c.y - rOuter,
                                             Colour (0xFF3E3F42), c.x + rOuter * 0.6f, c.y + rOuter, false));
    // The first fill shows only as a 3.5 pixel outer rim, lit at the upper left, once the ring
    // below is drawn over it.
    fillEllipse (g, c, rOuter);
    {
        // The ring is shaded top to bottom through four grey stops, dark at the top and light at
        // the bottom, opposite to the rim.
        juce::ColourGradient ring (Colour (0xFF5C5D61), c.x, c.y - rOuter, Colour (0xFFDADAD8), c.x, c.y + rOuter, false);
        ring.addColour (0.3, Colour (0xFF9A9B9E));
        ring.addColour (0.55, Colour (0xFFCFCFCD));
        ring.addColour (0.75, Colour (0xFF8D8E91));
        g.setGradientFill (ring);
        // The ring is inset 3.5 pixels, which is what leaves the rim visible.
        fillEllipse (g, c, rOuter - 3.5f);
    }
    // The dark outline is inset by half its 1 pixel stroke so it stays inside the bezel radius.
    g.setColour (Colour (0xFF1A1A1A).withAlpha (0.85f));
    g.drawEllipse (c.x - rOuter + 0.5f, c.y - rOuter + 0.5f, 2.0f * rOuter - 1.0f, 2.0f * rOuter - 1.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawEllipse (c.x - rOuter + 2.0f, c.y - rOuter + 2.0f, 2.0f * rOuter - 4.0f, 2.0f * rOuter - 4.0f, 0.8f);

    // Gap between bezel and cap.
    g.setColour (Colour (0xFF0B0B0B));
    // The dark gap is visible only between radius 21.5 and 24 once the cap is drawn.
    fillEllipse (g, c, rInner);

    // Lit order: cap, then spill, then cap again. The red spill tints the gap ring, and the second
    // cap covers the spill's inner part.
    if (lit)
    {
        // A radial gradient whose centre sits 4 pixels left of and 6 pixels above the cap centre,
        // so the hot spot is off centre.
        juce::ColourGradient cap (Colour (0xFFFF8A6E), c.x - 4.0f, c.y - 6.0f, Colour (0xFF8E1712), c.x, c.y + rCap + 4.0f, true);
        cap.addColour (0.45, Colour (0xFFE0342C));
        g.setGradientFill (cap);
        fillEllipse (g, c, rCap);
        // Light spilling onto the gap.
        juce::ColourGradient spill (Colour (0x00E0342C), c.x, c.y, Colour (0x00E0342C), c.x + rInner + 3.0f, c.y, true);
        // The spill is transparent at the centre and at radius 27 and peaks at stop 21.5 / 27 ≈
        // 0.80, which is the cap's edge; it fades outwards over the gap.
        spill.addColour (rCap / (rInner + 3.0f), Colour (0xB0FF4A36));
        g.setGradientFill (spill);
        fillEllipse (g, c, rInner + 0.5f);
        // The cap again over the spill, brighter at its heart.
        juce::ColourGradient again (Colour (0xFFFFB29A), c.x - 3.0f, c.y - 5.0f, Colour (0xFF9C1A14), c.x, c.y + rCap + 2.0f, true);
        // Same layout as the first cap with brighter stops and a centre shifted 3 left and 5 up,
        // so the repaint hides the spill inside the cap.
        again.addColour (0.5, Colour (0xFFE53A2F));
        g.setGradientFill (again);
        fillEllipse (g, c, rCap);
    }
    else
    {
        // Unlit: a linear dark gradient from the upper left. This is the version printed on the
        // panel and written as button_off.
        juce::ColourGradient cap (Colour (0xFF3C3C3F), c.x - 6.0f, c.y - rCap, Colour (0xFF111112), c.x + 4.0f, c.y + rCap, false);
        g.setGradientFill (cap);
        fillEllipse (g, c, rCap);
    }

    // Specular highlight and a soft rim on the cap.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lit ? 0.55f : 0.22f), c.x, c.y - rCap + 2.0f,
                                             juce::Colours::white.withAlpha (0.0f), c.x, c.y - 2.0f, false));
    // The highlight ellipse spans the upper part of the cap. Its gradient fades from white near
    // the cap top to nothing 2 pixels above the centre.
    g.fillEllipse (c.x - rCap * 0.62f, c.y - rCap * 0.86f, rCap * 1.24f, rCap * 0.78f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // A 0.8 pixel dark rim on the cap edge separates it from the gap or the spill.
    g.drawEllipse (c.x - rCap, c.y - rCap, 2.0f * rCap, 2.0f * rCap, 0.8f);
}

// Printed scale around a knob: ticks from seven to five o'clock.
void drawKnobScale (juce::Graphics& ink, Point<float> c, float r, int sizeClass)
{
    // In the clockwise-from-twelve convention 7π/6 is seven o'clock and 17π/6 (5π/6 + 2π) is five
    // o'clock, a 300° sweep through twelve.
    const float start = juce::MathConstants<float>::pi * 7.0f / 6.0f;
    const float end = juce::MathConstants<float>::pi * 17.0f / 6.0f;
    // Small knobs get 7 ticks 50° apart; the other sizes get 11 ticks 30° apart.
    const int ticks = sizeClass == 2 ? 7 : 11;
    // Ticks start 2 or 3 units outside the knob body, so they clear the knurled skirt.
    const float inner = r + (sizeClass == 2 ? 2.0f : 3.0f);
    const float longLen = sizeClass == 0 ? 6.0f : (sizeClass == 1 ? 4.5f : 3.5f);
    const float shortLen = longLen * 0.6f;
    const float width = sizeClass == 0 ? 1.3f : 1.1f;

    for (int i = 0; i < ticks; ++i)
    {
        const float a = start + (end - start) * (float) i / (float) (ticks - 1);
        // Majors are both ends and the middle: i = 0, 5, 10 for 11 ticks and i = 0, 3, 6 for 7
        // ticks. The middle tick falls at twelve o'clock.
        const bool major = i == 0 || i == ticks - 1 || i == ticks / 2;
        const auto dir = Point<float> (std::sin (a), -std::cos (a));
        ink.setColour (printCream.withAlpha (major ? 0.95f : 0.7f));
        ink.drawLine ({ c + dir * inner, c + dir * (inner + (major ? longLen : shortLen)) }, width);
    }
}

// Two rings, an eight-point star and three pairs of opposed arcs, all in printYellow.
void drawEmblem (juce::Graphics& ink, Point<float> c, float r)
{
    // A spark struck on a ring, with its echoes: rings of fading yellow.
    ink.setColour (printYellow);
    ink.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 2.2f);
    ink.drawEllipse (c.x - r * 0.8f, c.y - r * 0.8f, 1.6f * r, 1.6f * r, 0.9f);

    juce::Path spark;
    // Eight points: inner radius 0.14 r, outer radius 0.62 r.
    spark.addStar (c, 8, r * 0.14f, r * 0.62f, 0.0f);
    ink.fillPath (spark);

    for (int k = 0; k < 3; ++k)
    {
        // Arc radii are 0.40, 0.54 and 0.68 of r for k = 0, 1, 2, with alpha 1, 0.75 and 0.5.
        const float rr = r * (0.18f + 0.14f * (float) k) + r * 0.22f;
        juce::Path arc;
        arc.addCentredArc (c.x, c.y, rr, rr, 0.0f, juce::MathConstants<float>::pi * 0.15f, juce::MathConstants<float>::pi * 0.6f, true);
        ink.setColour (printYellow.withAlpha (1.0f - 0.25f * (float) k));
        ink.strokePath (arc, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        juce::Path arc2;
        // The second arc is the first turned by π, so each echo appears on both sides of the spark
        // in the same colour.
        arc2.addCentredArc (c.x, c.y, rr, rr, 0.0f, juce::MathConstants<float>::pi * 1.15f, juce::MathConstants<float>::pi * 1.6f, true);
        ink.strokePath (arc2, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

// Screw head: shadow, a dome gradient lit from the upper left, an outline and a cross slot at the
// given angle.
void drawScrew (juce::Graphics& g, Point<float> c, float r, float angle)
{
    juce::Path head;
    head.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    softShadow (g, head, 0.8f, 3, { 1, 1 });
    g.setGradientFill (juce::ColourGradient (Colour (0xFFD9D9D6), c.x - r, c.y - r, Colour (0xFF5A5A5A), c.x + r, c.y + r, false));
    g.fillPath (head);
    g.setColour (Colour (0xFF202020));
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 0.5f);
    for (float a : { angle, angle + juce::MathConstants<float>::halfPi })
    {
        // d is half a slot, 0.72 r long. The second pass adds a quarter turn to form the cross.
        const auto d = Point<float> (std::cos (a), std::sin (a)) * (r * 0.72f);
        g.setColour (Colour (0xFF2B2B2B));
        g.drawLine ({ c - d, c + d }, r * 0.28f);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        // A thin light line offset by 0.35 down and right gives each slot a lit lower edge.
        g.drawLine ({ c - d + Point<float> (0.35f, 0.35f), c + d + Point<float> (0.35f, 0.35f) }, r * 0.08f);
    }
}

// A recessed window: dark fill, inner shadow at the top, a fine light lip at the bottom.
void drawRecess (juce::Graphics& g, Rectangle<float> area, float corner, Colour fill)
{
    // The near-black rim extends 1.5 units beyond the area and its corner radius grows by the same
    // amount, so the rim is even all round.
    g.setColour (Colour (0xFF050505));
    g.fillRoundedRectangle (area.expanded (1.5f), corner + 1.5f);
    g.setColour (fill);
    g.fillRoundedRectangle (area, corner);
    // The inner shadow darkens only the top 4 units. Below that the gradient is transparent.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), area.getX(), area.getY(),
                                             juce::Colours::black.withAlpha (0.0f), area.getX(), area.getY() + 4.0f, false));
    g.fillRoundedRectangle (area, corner);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // The light lip sits 1.6 units below the area, on the dark rim, inset by the corner radius at
    // both ends.
    g.drawLine (area.getX() + corner, area.getBottom() + 1.6f, area.getRight() - corner, area.getBottom() + 1.6f, 0.6f);
}

// ---------------------------------------------------------------------------------------------
// The images.

juce::Image drawBackground()
{
    // Layers in order: frame, grain, wear, purple panels, recesses, printed ink, knobs, buttons,
    // vignette. Each Graphics has its own block, so its drawing is done before the next step takes
    // over the image.
    juce::Image base (juce::Image::ARGB, artW, artH, true);
    const juce::Rectangle<float> plate (0.0f, 0.0f, plateW, plateH);

    // Frame: black powder coat with grain and a soft light from the upper left.
    {
        juce::Graphics g (base);
        g.addTransform (toArt);
        g.setGradientFill (juce::ColourGradient (Colour (0xFF1D1D1D), 0.0f, 0.0f, Colour (0xFF0C0C0C), plateW, plateH, false));
        g.fillRect (plate);
    }
    // Grain over the whole unmasked image, fine and coarse at 0.10 with 90 pixel blotches.
    grain (base, 101, 0.10f, 0.10f, 90.0f);

    // Wear on the frame: fine scratches and scuffs.
    {
        juce::Graphics g (base);
        g.addTransform (toArt);
        // Seed 202 feeds the scratches and then the rubbed edges. Changing the scratch count
        // therefore also changes the edge pattern.
        juce::Random r (202);
        for (int i = 0; i < 260; ++i)
        {
            const Point<float> p (r.nextFloat() * plateW, r.nextFloat() * plateH);
            const float a = r.nextFloat() * juce::MathConstants<float>::twoPi;
            const float len = 1.5f + r.nextFloat() * 9.0f;
            g.setColour (juce::Colours::white.withAlpha (0.025f + 0.05f * r.nextFloat()));
            g.drawLine ({ p, p + Point<float> (std::cos (a), std::sin (a)) * len }, 0.3f);
        }
        // Rubbed edges of the frame.
        for (int i = 0; i < 900; ++i)
        {
            // Each rubbed dot sits at a random point t along one edge of the plate.
            const float t = r.nextFloat();
            const int side = r.nextInt (4);
            // Cubing a uniform value crowds dots toward the edge: half of them lie within 0.125 *
            // 5 = 0.625 units of it.
            const float d = std::pow (r.nextFloat(), 3.0f) * 5.0f;
            Point<float> p;
            // Side 0 is the top, 1 the bottom, 2 the left and 3 the right.
            switch (side)
            {
                case 0: p = { t * plateW, d }; break;
                case 1: p = { t * plateW, plateH - d }; break;
                case 2: p = { d, t * plateH }; break;
                default: p = { plateW - d, t * plateH }; break;
            }
            g.setColour (Colour (0xFF8A8A86).withAlpha (0.05f + 0.12f * r.nextFloat()));
            const float s = 0.4f + r.nextFloat() * 1.2f;
            g.fillEllipse (p.x - s, p.y - s, 2.0f * s, 2.0f * s);
        }
        // Bevelled outer edge.
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.drawRoundedRectangle (plate.reduced (0.75f), 6.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRoundedRectangle (plate.reduced (0.25f), 6.0f, 0.5f);

        // Four corner screws 10 units in from each corner, each at its own slot angle.
        drawScrew (g, { 10.0f, 10.0f }, 5.0f, 0.4f);
        drawScrew (g, { plateW - 10.0f, 10.0f }, 5.0f, 1.1f);
        drawScrew (g, { 10.0f, plateH - 10.0f }, 5.0f, 0.2f);
        drawScrew (g, { plateW - 10.0f, plateH - 10.0f }, 5.0f, 0.8f);
    }

    // Purple panels, printed on their own layer so that they can get their paint texture.
    juce::Image panels (juce::Image::ARGB, artW, artH, true);
    {
        juce::Graphics g (panels);
        g.addTransform (toArt);
        for (auto area : { repeatsPanel, effectsPanel })
        {
            juce::ColourGradient fill (panelPurple.brighter (0.16f), area.getX(), area.getY(),
                                       panelPurple.darker (0.22f), area.getRight(), area.getBottom(), false);
            fill.addColour (0.5, panelPurple);
            g.setGradientFill (fill);
            g.fillRoundedRectangle (area, 10.0f);
        }
    }
    // Masked by itself, so grain touches only pixels the panels cover.
    grain (panels, 303, 0.06f, 0.07f, 40.0f, &panels);
    {
        // Paint rubbed off along the panel edges and at a few knocks.
        juce::Graphics g (panels);
        g.addTransform (toArt);
        // Seed 404 serves both panels in turn, edge chips before scuffs. Changing any count shifts
        // everything drawn after it.
        juce::Random r (404);
        for (auto area : { repeatsPanel, effectsPanel })
        {
            // Chip positions are spread uniformly along the whole rectangle outline.
            const float perimeter = 2.0f * (area.getWidth() + area.getHeight());
            for (int i = 0; i < 520; ++i)
            {
                float t = r.nextFloat() * perimeter;
                const float d = std::pow (r.nextFloat(), 2.5f) * 4.0f;
                Point<float> p;
                // t walks the outline: one width along the top, one width along the bottom, then
                // the height down the left and down the right. Subtracting inside the conditions
                // rebases t at each step. For repeatsPanel (863 by 164), t = 900 falls on the
                // bottom, 37 units from the left.
                if (t < area.getWidth())                              p = { area.getX() + t, area.getY() + d };
                else if ((t -= area.getWidth()) < area.getWidth())    p = { area.getX() + t, area.getBottom() - d };
                else if ((t -= area.getWidth()) < area.getHeight())   p = { area.getX() + d, area.getY() + t };
                else                                                  p = { area.getRight() - d, area.getY() + t - area.getHeight() };
                // The chips are dark purple ellipses 2s wide and 1.4s tall, inset from the edge by
                // d.
                const float s = 0.3f + r.nextFloat() * 1.1f;
                g.setColour (Colour (0xFF2A1629).withAlpha (0.35f + 0.4f * r.nextFloat()));
                g.fillEllipse (p.x - s, p.y - s * 0.7f, 2.0f * s, 1.4f * s);
            }
            // Surface wear where hands rest: faint lighter scuffs.
            for (int i = 0; i < 140; ++i)
            {
                // Scuffs fall uniformly inside the panel rectangle, as short light strokes in any
                // direction.
                const Point<float> p (area.getX() + r.nextFloat() * area.getWidth(), area.getY() + r.nextFloat() * area.getHeight());
                const float a = r.nextFloat() * juce::MathConstants<float>::twoPi;
                const float len = 1.0f + r.nextFloat() * 6.0f;
                g.setColour (juce::Colours::white.withAlpha (0.03f + 0.05f * r.nextFloat()));
                g.drawLine ({ p, p + Point<float> (std::cos (a), std::sin (a)) * len }, 0.35f);
            }
        }
    }
    {
        // This context has no transform: the shadow paths below are scaled to pixels by hand.
        juce::Graphics g (base);
        // Panel shadow on the frame, then the panels and their bevel.
        for (auto area : { repeatsPanel, effectsPanel })
        {
            juce::Path p;
            // area * 2 converts the panel to artwork pixels, and 20 is the 10 unit corner doubled.
            p.addRoundedRectangle (area * 2.0f, 20.0f);
            softShadow (g, p, 0.9f, 8, { 2, 4 });
        }
        // The panels go over their shadows, so only the part of each shadow outside its panel
        // stays visible.
        g.drawImageAt (panels, 0, 0);
        // From here on the context draws in plate units again, for the bevel.
        g.addTransform (toArt);
        for (auto area : { repeatsPanel, effectsPanel })
        {
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), area.getX(), area.getY(),
                                                     juce::Colours::black.withAlpha (0.4f), area.getX(), area.getBottom(), false));
            // A top-light, bottom-dark gradient stroke gives each panel a raised edge.
            g.drawRoundedRectangle (area.reduced (0.4f), 10.0f, 0.8f);
        }
    }

    // Recessed and raised parts.
    {
        juce::Graphics g (base);
        g.addTransform (toArt);

        // Meter window: an empty yellow bar in a black bezel.
        drawRecess (g, meterArea.expanded (1.0f, 1.0f), 1.5f, meterYellow);
        // The top highlight fades to nothing at the meter's vertical centre. It covers the bar
        // minus 1 unit at top and bottom.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.25f), meterArea.getX(), meterArea.getY() + 1.0f,
                                                 juce::Colours::white.withAlpha (0.0f), meterArea.getX(), meterArea.getCentreY(), false));
        g.fillRect (meterArea.reduced (0.0f, 1.0f));

        // Division box: a dark window with a selector chevron at its right end.
        drawRecess (g, divisionBox, 4.0f, Colour (0xFF151314));
        g.setColour (Colour (0xFF3A3336));
        // The divider sits 1.5 units right of the text area and 4 units short of the box top and
        // bottom.
        g.drawLine (divisionText.getRight() + 1.5f, divisionBox.getY() + 4.0f, divisionText.getRight() + 1.5f, divisionBox.getBottom() - 4.0f, 0.8f);
        juce::Path chevron;
        // The chevron is centred between the divider and the box's right edge.
        const float chevronX = (divisionText.getRight() + 1.5f + divisionBox.getRight()) * 0.5f, chevronY = divisionBox.getCentreY();
        // A downward triangle 9 units wide and 5.4 tall.
        chevron.addTriangle (chevronX - 4.5f, chevronY - 2.2f, chevronX + 4.5f, chevronY - 2.2f, chevronX, chevronY + 3.2f);
        g.setColour (printCream.withAlpha (0.85f));
        g.fillPath (chevron);

        // TAP face: a raised rubber pad.
        {
            // The pad casts its shadow in pixels, using the same inverse-transform step as
            // drawKnobBody.
            juce::Path pad;
            pad.addRoundedRectangle (tapFace, 5.0f);
            juce::Graphics::ScopedSaveState s (g);
            g.addTransform (toArt.inverted());
            auto shape = pad;
            shape.applyTransform (toArt);
            softShadow (g, shape, 0.85f, 8, { 2, 4 });
        }
        g.setGradientFill (juce::ColourGradient (Colour (0xFF4A4649), tapFace.getX(), tapFace.getY(),
                                                 Colour (0xFF1F1D1F), tapFace.getX(), tapFace.getBottom(), false));
        // The pad face is a vertical gradient, lighter at the top, with a light inner line and a
        // dark outline.
        g.fillRoundedRectangle (tapFace, 5.0f);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawRoundedRectangle (tapFace.reduced (0.6f), 4.5f, 0.7f);
        g.setColour (juce::Colours::black.withAlpha (0.9f));
        g.drawRoundedRectangle (tapFace, 5.0f, 0.6f);
        g.setColour (printYellow);
        // TAP uses the bold face at 9 unit capitals, centred by its ink.
        g.fillPath (placed (lettering ("TAP", 9.0f, 0.22f), tapFace, juce::Justification::centred));

        // Button holes: a shadowed ring the bezel sits in.
        for (const auto& b : buttonSpots)
        {
            // The hole radius is 19 units (38 pixels), wider than the 34 pixel bezel drawn later,
            // so a 4 pixel dark ring shows around each button.
            const Point<float> c (b.x * 0.5f, b.y * 0.5f);
            g.setColour (juce::Colours::black.withAlpha (0.8f));
            // The slightly larger circle, shifted (0.6, 1), leaves a shadow at the lower right of
            // each hole.
            fillEllipse (g, c + Point<float> (0.6f, 1.0f), 19.6f);
            g.setColour (Colour (0xFF0A0A0A));
            fillEllipse (g, c, 19.0f);
        }
    }

    // Printed ink: captions, scales, words, logo and emblem; worn as a whole.
    juce::Image ink (juce::Image::ARGB, artW, artH, true);
    {
        juce::Graphics g (ink);
        g.addTransform (toArt);

        // Logo and maker's line.
        g.setColour (printYellow);
        // The logo is placed top-left by its ink, so its left edge is exactly x = 32.
        g.fillPath (placed (lettering ("TINDERMOOR", 27.0f, 0.12f), { 32.0f, 24.0f, 320.0f, 27.0f }, juce::Justification::topLeft));
        g.setColour (printCream.withAlpha (0.85f));
        // The only lettering drawn in the regular weight (heavy = false).
        g.fillPath (placed (lettering ("ONSET REPEATER", 6.5f, 0.55f, false), { 33.0f, 61.0f, 300.0f, 6.5f }, juce::Justification::topLeft));
        g.setColour (printYellow.withAlpha (0.8f));
        g.fillRect (Rectangle<float> (33.0f, 73.5f, 40.0f, 1.2f));

        g.setColour (Colour (0xFF8E8A82));
        // A full plate-width box centres this line horizontally, with its top at y = 538.
        g.fillPath (placed (lettering ("BRINDLEWICK AUDIO", 6.0f, 0.45f), { 0.0f, 538.0f, plateW, 6.0f }, juce::Justification::centredTop));

        // IN and OUT with their mode words.
        g.setColour (printYellow);
        // IN and OUT end at x = 380 and x = 475 by their ink.
        g.fillPath (placed (lettering ("IN", 13.0f, 0.08f), { 330.0f, 58.5f, 50.0f, 13.0f }, juce::Justification::topRight));
        g.fillPath (placed (lettering ("OUT", 13.0f, 0.08f), { 400.0f, 58.5f, 75.0f, 13.0f }, juce::Justification::topRight));
        // Each word is printed with the same box arithmetic that drawWordImage uses; both must
        // change together or the overlay drifts off the print.
        for (const auto& w : wordSpots)
            g.fillPath (fitted (w.text, Rectangle<float> ((float) w.x + 1.0f, (float) w.y + 3.0f, (float) w.w - 2.0f, (float) w.h - 6.0f) * 0.5f, 0.14f));
        g.setColour (printYellow.withAlpha (0.7f));
        // Thin vertical rules just right of the IN and OUT captions.
        g.fillRect (Rectangle<float> (384.0f, 55.0f, 0.9f, 20.5f));
        g.fillRect (Rectangle<float> (478.5f, 55.0f, 0.9f, 20.5f));

        // Meter caption and scale.
        g.setColour (printCream);
        g.fillPath (placed (lettering ("LINE IN", 6.0f, 0.3f), { meterArea.getX(), 83.5f, 80.0f, 6.0f }, juce::Justification::topLeft));
        // Thirteen ticks, k = 0 to 12, about 18.96 units apart across the meter. Even ticks are
        // longer and brighter.
        for (int k = 0; k <= 12; ++k)
        {
            const float x = meterArea.getX() + meterArea.getWidth() * (float) k / 12.0f;
            g.setColour (printCream.withAlpha (k % 2 == 0 ? 0.9f : 0.55f));
            g.fillRect (Rectangle<float> (x - 0.45f, 77.5f, 0.9f, k % 2 == 0 ? 3.5f : 2.0f));
        }

        // Panel names and the emblem.
        for (auto [name, area] : { std::pair<const char*, Rectangle<float>> { "REPEATS", repeatsPanel },
                                   std::pair<const char*, Rectangle<float>> { "EFFECTS", effectsPanel } })
        {
            // The name is rotated -90°, so it reads from bottom to top.
            auto p = lettering (name, 8.0f, 0.38f);
            p.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi));
            // The exact comparison holds because area is a copy of the same constant.
            const bool repeats = area == repeatsPanel;
            // The REPEATS strip starts 78 units down, clearing the emblem centred 44 down with
            // radius 19, which reaches 63.
            const Rectangle<float> strip (area.getX() + 12.0f, repeats ? area.getY() + 78.0f : area.getY() + 12.0f,
                                          20.0f, repeats ? area.getHeight() - 90.0f : area.getHeight() - 24.0f);
            g.setColour (printYellow);
            g.fillPath (placed (p, strip, juce::Justification::centred));
            g.setColour (printYellow.withAlpha (0.55f));
            // A vertical rule 54 units in from the panel's left edge, 12 units short of top and
            // bottom.
            g.fillRect (Rectangle<float> (area.getX() + 54.0f, area.getY() + 12.0f, 0.8f, area.getHeight() - 24.0f));
        }
        // Centres the emblem at (46, 138), at the top of the REPEATS side strip.
        drawEmblem (g, { repeatsPanel.getX() + 26.0f, repeatsPanel.getY() + 44.0f }, 19.0f);

        // Knob captions and scales.
        for (const auto& k : knobSpots)
        {
            // Centre in plate units. The same halving places the knob body and the preview
            // pointer.
            const Point<float> c (k.x * 0.5f, k.y * 0.5f);
            const float r = knobRadius[k.sizeClass];
            drawKnobScale (g, c, r, k.sizeClass);
            // Caption height and gap to the knob top shrink with the size class.
            const float capHeight = k.sizeClass == 0 ? 8.0f : (k.sizeClass == 1 ? 7.0f : 6.0f);
            const float gap = k.sizeClass == 0 ? 12.5f : (k.sizeClass == 1 ? 10.0f : 8.0f);
            g.setColour (printCream);
            // The caption's bottom sits gap above the knob top. For MIX: c.y = 171.75, r = 46, gap
            // 12.5 and cap height 8 put the box top at 105.25.
            g.fillPath (placed (lettering (k.caption, capHeight, 0.2f), { c.x - 80.0f, c.y - r - gap - capHeight, 160.0f, capHeight },
                                juce::Justification::centredTop));
        }

        // Button captions, right-aligned on the printed label edge.
        for (const auto& b : buttonSpots)
        {
            // left is 22 units right of the button centre, just past the 19 unit hole.
            const float right = b.labelRight * 0.5f, left = b.x * 0.5f + 22.0f;
            auto p = lettering (b.caption, 7.0f, 0.18f);
            const float width = p.getBounds().getWidth();
            // A caption is only squeezed to fit, never stretched.
            if (width > right - left)
                p.applyTransform (juce::AffineTransform::scale ((right - left) / width, 1.0f));
            g.setColour (printCream);
            // A 7 unit box starting 3.5 above the centre, so the caption is vertically centred on
            // the button.
            g.fillPath (placed (p, { left, b.y * 0.5f - 3.5f, right - left, 7.0f }, juce::Justification::topRight));
        }

        // Printed links from a main effect to its smaller companions.
        g.setColour (printCream.withAlpha (0.45f));
        // Links 5 to 11 (DIMENSION to SPREAD) and 6 to 12 (LO-FI to MOD). Each is a 20 unit
        // vertical line that starts 11 units below the main knob's value line, at the companion's
        // x. For example, x = 229.75 and top = 394.5.
        for (const auto& link : { std::pair<int, int> { 5, 11 }, std::pair<int, int> { 6, 12 } })
        {
            const auto& from = knobSpots[link.first];
            const auto& to = knobSpots[link.second];
            g.fillRect (Rectangle<float> (to.x * 0.5f - 0.4f, from.valueY * 0.5f + 11.0f, 0.8f, 20.0f));
        }
        {
            // REVERB (entry 10) branches to DECAY and LOW CUT (entries 13 and 14): a stem 8 units
            // long, a bar across, and a 12 unit drop to each.
            const auto& reverb = knobSpots[10];
            const float top = reverb.valueY * 0.5f + 11.0f, bar = top + 8.0f;
            const float left = knobSpots[13].x * 0.5f, right = knobSpots[14].x * 0.5f;
            g.fillRect (Rectangle<float> (reverb.x * 0.5f - 0.4f, top, 0.8f, bar - top));
            // The bar is 0.8 units wider than the span, so it meets both drops flush.
            g.fillRect (Rectangle<float> (left - 0.4f, bar - 0.4f, right - left + 0.8f, 0.8f));
            g.fillRect (Rectangle<float> (left - 0.4f, bar, 0.8f, 12.0f));
            g.fillRect (Rectangle<float> (right - 0.4f, bar, 0.8f, 12.0f));
        }

        g.setColour (printCream);
        // DIVISION and TAP TEMPO share a baseline row and are centred over their boxes.
        g.fillPath (placed (lettering ("DIVISION", 6.0f, 0.3f), { divisionBox.getX(), 106.5f, divisionBox.getWidth(), 6.0f },
                            juce::Justification::centredTop));
        g.fillPath (placed (lettering ("TAP TEMPO", 6.0f, 0.3f), { tapFace.getX(), 106.5f, tapFace.getWidth(), 6.0f },
                            juce::Justification::centredTop));
    }
    {
        // Print wear: the ink thins in a mottled pattern and a few specks are missing.
        juce::Random r (505);
        Noise mottle (artW, artH, 6.0f, 606);
        // The wear pass thins the ink layer alone, before it is composited onto the base.
        forEachPixel (ink, [&] (int x, int y, juce::PixelARGB& p)
        {
            // The random value is drawn before the alpha test, as in grain, so the speck pattern
            // does not depend on where ink lies.
            const float n = r.nextFloat();
            if (p.getAlpha() == 0)
                return;
            // Ink keeps 90 to 100 % by the mottle. About 1.2 % of inked pixels are further
            // multiplied by 0.35, giving specks.
            float k = 0.9f + 0.1f * mottle.at ((float) x, (float) y);
            if (n < 0.012f)
                k *= 0.35f;
            // The pixels are premultiplied, so scaling alpha and colour together thins the ink
            // without shifting its hue.
            p.setARGB (toByte (p.getAlpha() * k), toByte (p.getRed() * k), toByte (p.getGreen() * k), toByte (p.getBlue() * k));
        });
    }
    {
        juce::Graphics g (base);
        // The worn ink is composited once, at pixel origin, over the frame and panels.
        g.drawImageAt (ink, 0, 0);
    }

    // Hardware: knob bodies and unlit button bezels.
    {
        juce::Graphics g (base);
        g.addTransform (toArt);
        // Seeds count up from 700 in table order, one per knob.
        juce::int64 seed = 700;
        for (const auto& k : knobSpots)
            drawKnobBody (g, { k.x * 0.5f, k.y * 0.5f }, knobRadius[k.sizeClass], seed++);
    }
    {
        juce::Graphics g (base);
        // This context has no transform: buttonSpots are in pixels, and drawRoundButton draws in
        // pixels, matching the 75 pixel button images.
        for (const auto& b : buttonSpots)
        {
            juce::Path hole;
            // The shadow circle has the 34 pixel bezel radius.
            hole.addEllipse (b.x - 34.0f, b.y - 34.0f, 68.0f, 68.0f);
            softShadow (g, hole, 0.7f, 5, { 1, 2 });
            // The unlit bezel painted here matches button_off.png drawn at the same centre.
            drawRoundButton (g, { b.x, b.y }, false);
        }
    }

    // A faint vignette over the whole plate.
    {
        juce::Graphics g (base);
        // A radial gradient, transparent at (0.45 w, 0.4 h) and 16 % black at a radius reaching
        // the top-left corner. Farther corners are clamped to that end colour.
        juce::ColourGradient v (juce::Colours::transparentBlack, artW * 0.45f, artH * 0.4f,
                                juce::Colours::black.withAlpha (0.16f), 0.0f, 0.0f, true);
        g.setGradientFill (v);
        g.fillRect (0, 0, artW, artH);
    }
    return base;
}

// Button images are 75 by 75 pixels, the size drawRoundButton is laid out for.
juce::Image drawButtonImage (bool lit)
{
    juce::Image image (juce::Image::ARGB, 75, 75, true);
    juce::Graphics g (image);
    if (lit)
    {
        // The lit glow fades radially from the centre to the image edge at radius 37.5, under the
        // button.
        juce::ColourGradient glow (Colour (0x55FF3B2E), 37.5f, 37.5f, Colour (0x00FF3B2E), 37.5f, 0.0f, true);
        g.setGradientFill (glow);
        g.fillEllipse (0.0f, 0.0f, 75.0f, 75.0f);
    }
    // Centred at 37.5, so the 34 pixel bezel leaves 3.5 pixels of glow around it.
    drawRoundButton (g, { 37.5f, 37.5f }, lit);
    return image;
}

// The 455 by 40 pixel strip is about twice the meter area. The preview draws it at 227.5 by 20
// plate units.
juce::Image drawMeterImage()
{
    constexpr int w = 455, h = 40;
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (image);
        juce::ColourGradient body (Colour (0xFF8A4487), 0.0f, 4.0f, Colour (0xFF3E1A3D), 0.0f, (float) h - 4.0f, false);
        body.addColour (0.35, Colour (0xFF6E336B));
        g.setGradientFill (body);
        // The purple body fills y 4 to 36, between the two 4 pixel gold rails drawn last.
        g.fillRect (0, 4, w, h - 8);

        // Segments of the bar.
        for (int x = 6; x < w; x += 7)
        {
            g.setColour (Colour (0xFF26102A).withAlpha (0.55f));
            g.fillRect ((float) x, 4.0f, 1.4f, (float) h - 8.0f);
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            g.fillRect ((float) x + 1.4f, 4.0f, 0.8f, (float) h - 8.0f);
        }
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.28f), 0.0f, 5.0f,
                                                 juce::Colours::white.withAlpha (0.0f), 0.0f, 15.0f, false));
        // The gloss band spans y 5 to 15, fading downwards.
        g.fillRect (0, 5, w, 10);

        // Gold rails at y 0 to 4 and 36 to 40.
        for (const int y : { 0, h - 4 })
        {
            juce::ColourGradient gold (Colour (0xFFFBE7A1), 0.0f, (float) y, Colour (0xFF9A7023), 0.0f, (float) y + 4.0f, false);
            gold.addColour (0.45, Colour (0xFFE0B550));
            g.setGradientFill (gold);
            g.fillRect (0, y, w, 4);
        }
    }
    // No mask: the strip is opaque, so the whole image is textured.
    grain (image, 808, 0.07f, 0.06f, 12.0f);
    return image;
}

// The image is exactly w by h pixels. The word is built in plate units like the print, toArt
// doubles it, and the shift by (-x, -y) moves its box origin to the image origin.
juce::Image drawWordImage (const WordSpot& w)
{
    juce::Image image (juce::Image::ARGB, w.w, w.h, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        // The same outline as the printed word, at the same pixel position.
        g.fillPath (fitted (w.text, Rectangle<float> ((float) w.x + 1.0f, (float) w.y + 3.0f, (float) w.w - 2.0f, (float) w.h - 6.0f) * 0.5f, 0.14f),
                    toArt.translated (-(float) w.x, -(float) w.y));
    }
    // Straight white: colour channels are white everywhere, the shape lives in alpha only.
    forEachPixel (image, [] (int, int, juce::PixelARGB& p) { p.setARGB (p.getAlpha(), p.getAlpha(), p.getAlpha(), p.getAlpha()); });
    // Returned as opaque white with alpha coverage.
    return image;
}

// ---------------------------------------------------------------------------------------------
// Preview: the panel at full artwork size with its live parts painted as the editor does.

juce::Image drawPreview (const juce::Image& background, const juce::Image& on, const juce::Image& off,
                         const juce::Image& meter, const std::vector<juce::Image>& words)
{
    // The preview is an opaque RGB image at full artwork size.
    juce::Image preview (juce::Image::RGB, artW, artH, true);
    juce::Graphics g (preview);
    g.addTransform (toArt);
    // The background is drawn 1:1 in pixels through toArt. High quality applies to the images
    // scaled down, such as the meter strip.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The plate rectangle under toArt covers exactly artW by artH pixels.
    g.drawImage (background, { 0.0f, 0.0f, plateW, plateH });

    // Selected states: words[1] (IN STEREO) and words[2] (OUT MONO), at the boxes their wordSpots
    // entries give.
    g.drawImage (words[1], Rectangle<float> (776, 131, 77, 20) * 0.5f);
    g.drawImage (words[2], Rectangle<float> (965, 109, 61, 20) * 0.5f);

    // Sixteen strings, matched to knobSpots by index.
    const char* values[] = { "50%", "120 BPM", "+7 ST", "62%", "35%", "40%", "0%", "12%", "80%", "-0.25", "30%",
                             "50%", "50%", "4.0 S", "180 HZ", "25%" };
    // Seed 1, so pointer angles are the same on every run.
    juce::Random r (1);
    for (size_t i = 0; i < std::size (knobSpots); ++i)
    {
        const auto& k = knobSpots[i];
        const Point<float> c (k.x * 0.5f, k.y * 0.5f);
        const float w = pointerWidth[k.sizeClass], len = pointerLength[k.sizeClass];
        // A random angle between 3.6651914 and 8.901179 radians, which are 7π/6 and 17π/6: the
        // same 300° sweep as the printed scale.
        const float a = 3.6651914f + r.nextFloat() * (8.901179f - 3.6651914f);
        // The pointer is built pointing up from the origin, rotated, then moved to the knob
        // centre.
        const auto t = juce::AffineTransform::rotation (a).translated (c);
        juce::Path halo, core;
        // The halo runs from the tip to 0.5w below the centre, behind the core.
        halo.addRoundedRectangle (-0.5f * w, -len, w, len + 0.5f * w, 0.5f * w);
        // The core is 0.8 of the halo's width and starts 0.3 units below the tip.
        core.addRoundedRectangle (-0.4f * w, 0.3f - len, 0.8f * w, len, 0.4f * w);
        g.setColour (Colour (0xFF1C1A18).withAlpha (0.35f));
        g.fillPath (halo, t);
        g.setColour (Colour (0xFF1C1A18));
        g.fillPath (core, t);

        // Size class 2 knobs sit closer together, so their value box is narrower.
        const float vw = k.sizeClass == 2 ? 64.0f : 132.0f;
        g.setColour (Colour (0xFFEEEEEE));
        g.setFont (juce::Font (13.5f, juce::Font::bold));
        g.drawText (values[i], Rectangle<float> (k.valueX * 0.5f - vw * 0.5f, k.valueY * 0.5f - 8.0f, vw, 16.0f),
                    juce::Justification::centred, false);
    }

    for (size_t i = 0; i < std::size (buttonSpots); ++i)
    {
        const auto& b = buttonSpots[i];
        // Buttons 1 and 3 are shown lit.
        const auto& img = (i == 1 || i == 3) ? on : off;
        // 37.5 plate units is 75 pixels, the button image's own size, centred on the button.
        g.drawImage (img, { b.x * 0.5f - 18.75f, b.y * 0.5f - 18.75f, 37.5f, 37.5f });
    }

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (16.5f, juce::Font::bold));
    // Sample division text in the division window.
    g.drawText ("X1", divisionText, juce::Justification::centred, false);

    {
        juce::Graphics::ScopedSaveState s (g);
        // The meter shows 62 %: the clip ends at 543 + 0.62 × 227.5 = 684.05 units, and the full
        // strip is drawn inside it.
        const float end = meterArea.getX() + 0.62f * meterArea.getWidth();
        g.reduceClipRegion (Rectangle<float> (meterArea.getX(), meterArea.getY() - 2.0f, end - meterArea.getX(), meterArea.getHeight() + 4.0f)
                                .getSmallestIntegerContainer());
        // The strip is drawn 20 units tall from y = 54.5, slightly taller than the 18.5 unit
        // window.
        g.drawImage (meter, { meterArea.getX(), 54.5f, 227.5f, 20.0f });
    }
    g.setColour (juce::Colours::white);
    // A white marker line at a fixed x inside the meter.
    g.fillRect (Rectangle<float> (654.3f, 53.5f, 1.5f, 22.0f));

    g.setColour (Colour (0xFFEECD5A));
    g.setFont (juce::Font (19.5f, juce::Font::bold));
    // Sample tempo text, right-aligned in bpmBand.
    g.drawText ("120 BPM", bpmBand, juce::Justification::centredRight, false);
    g.setFont (juce::Font (9.5f, juce::Font::bold));
    // Sample status line, right-aligned in statusArea.
    g.drawText ("MIDI LEARN: DOWN SAMPLE - MOVE A CONTROL", statusArea, juce::Justification::centredRight, false);
    return preview;
}
}

// Exit codes: 2 for wrong arguments, 1 for a font or write failure, 0 on success.
int main (int argc, char** argv)
{
    // The font and output directories are required; the preview directory is optional.
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <font package dir> <output dir> [<preview dir>]\n", argv[0]);
        return 2;
    }

    // The initialiser stays alive for the rest of main, so juce's font and graphics code is
    // available while drawing.
    juce::ScopedJuceInitialiser_GUI framework;
    // Relative arguments are resolved against the current working directory, as are the other
    // paths below.
    if (! type.load (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]))))
    {
        std::fprintf (stderr, "cannot load the Josefin Sans files under %s\n", argv[1]);
        return 1;
    }

    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[2]));
    // Creates the output directory when missing.
    out.createDirectory();

    // All images are drawn before any is written; the preview reuses them.
    const auto background = drawBackground();
    const auto on = drawButtonImage (true);
    const auto off = drawButtonImage (false);
    const auto meter = drawMeterImage();
    std::vector<juce::Image> words;
    for (const auto& w : wordSpots)
        words.push_back (drawWordImage (w));

    // The && chain stops at the first failed write, so later files are not attempted.
    bool ok = artwork::writePng (background, false, out.getChildFile ("background.png"))
           && artwork::writePng (off, true, out.getChildFile ("button_off.png"))
           && artwork::writePng (on, true, out.getChildFile ("button_on.png"))
           && artwork::writePng (meter, true, out.getChildFile ("meter_level.png"));
    // After a failure, ok stays false and the remaining word overlays are skipped.
    for (size_t i = 0; i < words.size(); ++i)
        ok = ok && artwork::writePng (words[i], true, out.getChildFile (wordSpots[i].file));

    // The preview is written only when every other image succeeded and a third argument was given.
    if (ok && argc > 3)
    {
        const auto previewDir = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[3]));
        previewDir.createDirectory();
        ok = artwork::writePng (drawPreview (background, on, off, meter, words), false, previewDir.getChildFile ("panel_preview.png"));
    }

    // A failed preview write also ends here with status 1.
    if (! ok)
    {
        std::fprintf (stderr, "writing the images failed\n");
        return 1;
    }
    return 0;
}
