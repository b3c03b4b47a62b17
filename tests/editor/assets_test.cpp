/*
 * Checks the embedded panel images against their committed files and against what the editor
 * expects of them. A table of resource name, file name, pixel size and alpha drives the first
 * test. That test compares the embedded bytes with the file in the assets folder, walks the PNG
 * chunk list with chunksOf, reads the IHDR fields, and then decodes the image through the
 * framework's image cache. The other tests check that lookups go only by the generated resource
 * name, that each word overlay sits over yellow print on the background, and that the background
 * has light knob bodies and stays dark where the editor paints live text.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace
{
// One embedded image: the name passed to BinaryData::getNamedResource, the file it was made from,
// its width and height in pixels, and whether it must carry an alpha channel.
struct Asset
{
    const char* resource;
    const char* file;
    int width, height;
    bool alpha;
};

// In the order of both generated lists.
const Asset assets[] = {
    { "background_png",          "background.png",          1806, 1116, false },
    { "button_off_png",          "button_off.png",            75,   75, true },
    { "button_on_png",           "button_on.png",             75,   75, true },
    { "in_mono_selected_png",    "in_mono_selected.png",      61,   20, true },
    { "in_stereo_selected_png",  "in_stereo_selected.png",    77,   20, true },
    { "meter_level_png",         "meter_level.png",          455,   40, true },
    { "out_mono_selected_png",   "out_mono_selected.png",     61,   20, true },
    { "out_stereo_selected_png", "out_stereo_selected.png",   81,   20, true },
};

// Resolves from the path the compiler recorded for this source file, three folders up and then
// into assets, so the committed files are read from the source tree rather than from the build
// output.
juce::File assetsDir()
{
    return juce::File (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile ("assets");
}

// Reads four bytes most significant first, the byte order PNG uses for chunk lengths and IHDR
// sizes; for example, bytes 00 00 07 0E give 1806, the background's width.
uint32_t bigEndian (const uint8_t* p)
{
    return (uint32_t) p[0] << 24 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 8 | (uint32_t) p[3];
}

// One PNG chunk: its four-letter type, a pointer to its data inside the resource bytes (pointing
// into them, not copying them), and the data length taken from its header.
struct Chunk
{
    std::string type;
    const uint8_t* data;
    uint32_t size;
};

// Splits PNG bytes into chunks, starting past the 8-byte signature. Each chunk is a 4-byte length,
// a 4-byte type, the data and a 4-byte CRC, so each step is 12 plus the length, and the CRC is
// skipped without being checked. The loop stops once fewer than 12 bytes remain, so a tail too
// short for a chunk header is dropped without notice.
std::vector<Chunk> chunksOf (const char* bytes, int size)
{
    std::vector<Chunk> chunks;
    auto* p = reinterpret_cast<const uint8_t*> (bytes);
    for (int pos = 8; pos + 12 <= size;)
    {
        const auto length = bigEndian (p + pos);
        chunks.push_back ({ std::string (reinterpret_cast<const char*> (p + pos + 4), 4), p + pos + 8, length });
        // For IEND, whose length is 0, pos moves on by exactly 12, which lands on size in a
        // well-formed file and ends the loop.
        pos += 12 + (int) length;
    }
    return chunks;
}

// Decodes a resource through the image cache, as the editor loads its art; an unknown name gives
// an invalid image instead of reading from a null pointer.
juce::Image decoded (const char* resource)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resource, size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

// Weighted brightness on a 0 to 255 scale, with green counting most and blue least; white gives
// 255 and black gives 0. Every threshold in the panel test is on this scale.
float luminance (juce::Colour c)
{
    return 0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue();
}
}

TEST (Assets, EveryImageIsAnEightBitPngWithOnlyItsThreeChunksAndTheTablesSize)
{
    const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };

    for (const auto& a : assets)
    {
        SCOPED_TRACE (a.resource);
        int size = -1;
        const char* data = BinaryData::getNamedResource (a.resource, size);
        ASSERT_NE (data, nullptr);
        // This is the least a three-chunk file can hold: the signature, a full IHDR chunk (12
        // bytes of framing plus 13 of data), and the framing of two more chunks.
        ASSERT_GT (size, 8 + 25 + 12 + 12);
        EXPECT_EQ (std::memcmp (data, signature, 8), 0);

        // The embedded bytes are the committed file's bytes.
        juce::MemoryBlock file;
        ASSERT_TRUE (assetsDir().getChildFile (a.file).loadFileAsData (file));
        ASSERT_EQ ((size_t) size, file.getSize());
        EXPECT_EQ (std::memcmp (data, file.getData(), (size_t) size), 0);

        const auto chunks = chunksOf (data, size);
        // Exactly three chunks. Any extra chunk, such as text, gamma or a colour profile, fails
        // here, and so does an IDAT split over several chunks.
        ASSERT_EQ (chunks.size(), 3u);
        EXPECT_EQ (chunks[0].type, "IHDR");
        EXPECT_EQ (chunks[1].type, "IDAT");
        EXPECT_EQ (chunks[2].type, "IEND");
        EXPECT_EQ (chunks[2].size, 0u);
        // IEND's data pointer plus its 4-byte CRC must land exactly on the end of the resource, so
        // nothing may follow the last chunk.
        EXPECT_EQ (chunks[2].data + 4, reinterpret_cast<const uint8_t*> (data) + size);

        ASSERT_EQ (chunks[0].size, 13u);
        const auto* ihdr = chunks[0].data;
        EXPECT_EQ (bigEndian (ihdr), (uint32_t) a.width);
        EXPECT_EQ (bigEndian (ihdr + 4), (uint32_t) a.height);
        EXPECT_EQ (ihdr[8], 8);                     // bits per channel
        EXPECT_EQ (ihdr[9], a.alpha ? 6 : 2);       // RGBA or RGB
        // These are the compression and filter method fields, and 0 is the only value PNG defines
        // for each.
        EXPECT_EQ (ihdr[10], 0);
        EXPECT_EQ (ihdr[11], 0);
        EXPECT_EQ (ihdr[12], 0);                    // not interlaced

        // Decoding checks that the framework's reader agrees with the header, alpha included: an
        // image stored as RGB, colour type 2, must decode without an alpha channel.
        const auto image = decoded (a.resource);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), a.width);
        EXPECT_EQ (image.getHeight(), a.height);
        EXPECT_EQ (image.hasAlphaChannel(), a.alpha);
    }
}

TEST (Assets, LookupsGoByResourceNameOnly)
{
    int size = -1;
    EXPECT_NE (BinaryData::getNamedResource ("background_png", size), nullptr);
    EXPECT_EQ (size, BinaryData::background_pngSize);

    // Near misses for the name: the file name, an empty name, a prefix, a different case, and
    // null. Each must return null and also set size back to 0, which is why size is set to 123
    // before each call.
    for (const char* name : { "background.png", "", "background_pn", "BACKGROUND_PNG", static_cast<const char*> (nullptr) })
    {
        size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "null");
        EXPECT_EQ (size, 0);
    }

    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("meter_level_png"), "meter_level.png");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("meter_level.png"), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (""), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (nullptr), nullptr);

    // The generated lists run in the same order as the assets table, so entry i of each list
    // describes the same image.
    ASSERT_EQ (BinaryData::namedResourceListSize, 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], assets[i].resource);
        EXPECT_STREQ (BinaryData::originalFilenames[i], assets[i].file);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (assets[i].resource), assets[i].file);
    }
}

TEST (Assets, WordOverlaysAreWhiteShapesOverTheYellowPrintedWords)
{
    const auto background = decoded ("background_png");
    ASSERT_TRUE (background.isValid());

    // Where each overlay's top-left corner sits on the background, in background pixels.
    struct Word { const char* resource; int x, y; };
    for (const auto& w : { Word { "in_mono_selected_png", 776, 109 }, Word { "in_stereo_selected_png", 776, 131 },
                           Word { "out_mono_selected_png", 965, 109 }, Word { "out_stereo_selected_png", 965, 130 } })
    {
        SCOPED_TRACE (w.resource);
        const auto word = decoded (w.resource);
        ASSERT_TRUE (word.isValid());
        int solid = 0, yellowBelow = 0;
        for (int y = 0; y < word.getHeight(); ++y)
            for (int x = 0; x < word.getWidth(); ++x)
            {
                const auto c = word.getPixelAt (x, y);
                // Pixels with alpha below 200 are edges or empty space and are left out of both
                // counts.
                if (c.getAlpha() < 200)
                    continue;
                ++solid;
                EXPECT_GE (std::min ({ c.getRed(), c.getGreen(), c.getBlue() }), 250);
                const auto under = background.getPixelAt (w.x + x, w.y + y);
                // A rough test for yellow in the background pixel under the overlay: strong red
                // and green, with blue at least 40 below green.
                if (under.getRed() > 170 && under.getGreen() > 150 && under.getBlue() < under.getGreen() - 40)
                    ++yellowBelow;
            }
        // At least 40 solid pixels are needed so that a nearly empty overlay fails, and at least
        // nine in ten of them must lie over yellow. For example, 120 solid pixels need 108 over
        // yellow, using integer division.
        EXPECT_GT (solid, 40);
        EXPECT_GE (yellowBelow, solid * 9 / 10);
    }
}

TEST (Assets, PanelHasKnobBodiesAndLeavesTheLiveAreasFree)
{
    const auto bg = decoded ("background_png");
    ASSERT_TRUE (bg.isValid());

    // Knob centres and body radii (plate units); the art is at twice the scale.
    struct Knob { float x, y, r; };
    // Plate units are half the artwork's pixels, which is why every probe below doubles its
    // coordinates.
    const Knob knobs[] = { { 133.5f, 171.75f, 46.0f }, { 402.0f, 172.0f, 46.0f }, { 124.5f, 338.75f, 31.5f },
                           { 775.0f, 339.0f, 31.5f }, { 229.75f, 460.5f, 20.5f }, { 807.75f, 460.5f, 20.5f },
                           { 124.75f, 450.0f, 31.5f } };
    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.x);
        // Three probes per knob. The centre and a point 0.7 radii to its left must be light, and a
        // point 1.5 units above the body's edge must be dark. For the first knob, that last probe
        // reads pixel (267, 248).
        EXPECT_GT (luminance (bg.getPixelAt ((int) (2 * k.x), (int) (2 * k.y))), 150.0f);            // light cap
        EXPECT_GT (luminance (bg.getPixelAt ((int) (2 * (k.x - k.r * 0.7f)), (int) (2 * k.y))), 120.0f);
        EXPECT_LT (luminance (bg.getPixelAt ((int) (2 * k.x), (int) (2 * (k.y - k.r - 1.5f)))), 110.0f); // off the body
    }

    // Where the editor paints its texts the panel carries no light print.
    auto maxLuminance = [&] (juce::Rectangle<float> plateArea)
    {
        float m = 0.0f;
        // Doubles the area into artwork pixels and rounds it outward, so pixels only partly inside
        // the area are still checked.
        const auto a = (plateArea * 2.0f).getSmallestIntegerContainer();
        for (int y = a.getY(); y < a.getBottom(); ++y)
            for (int x = a.getX(); x < a.getRight(); ++x)
                m = std::max (m, luminance (bg.getPixelAt (x, y)));
        return m;
    };
    const juce::Rectangle<float> freeAreas[] = {
        { 575.0f, 40.0f, 285.0f, 15.0f },       // status line
        { 772.0f, 55.0f, 88.0f, 24.0f },        // BPM text beside the meter
        { 632.0f, 120.5f, 52.0f, 20.0f },       // division text
        { 247.5f, 228.0f, 50.0f, 14.0f },       // mix value text
        { 99.5f, 376.0f, 50.0f, 14.0f },        // glitch value text
        { 724.0f, 487.0f, 40.0f, 14.0f },       // decay value text
    };
    for (const auto& area : freeAreas)
        EXPECT_LT (maxLuminance (area), 120.0f) << area.toString();

    // The meter window is an empty yellow bar.
    const auto meter = bg.getPixelAt (2 * 600, 2 * 65);
    // The probe at plate (600, 65) falls inside the meter area the editor lays out.
    EXPECT_GT (meter.getRed(), 200);
    EXPECT_GT (meter.getGreen(), 190);
    EXPECT_LT (meter.getBlue(), 160);
}
