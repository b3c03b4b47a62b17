/*
 * Encodes a JUCE image as a minimal PNG. Pixels are copied into tightly packed RGB or RGBA rows,
 * and each row is given the PNG filter that scores lowest. The filtered stream is compressed with
 * zlib at level 9 and wrapped in the signature and IHDR, IDAT and IEND chunks, each with its
 * length and CRC. writePng puts the result in place of a file.
 */
#include "PngWriter.h"

namespace artwork
{
namespace
{
// This is the reflected CRC-32 (polynomial 0xEDB88320) that PNG chunks use. Its table is built
// once, on the first call.
uint32_t crc32 (const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static const auto table = []
    {
        std::array<uint32_t, 256> t {};
        for (uint32_t n = 0; n < 256; ++n)
        {
            auto c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();

    // Inverting before and after lets a previous result be passed in as crc to continue a running
    // checksum.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void writeBigEndian (juce::MemoryOutputStream& out, uint32_t v)
{
    const uint8_t b[4] = { (uint8_t) (v >> 24), (uint8_t) (v >> 16), (uint8_t) (v >> 8), (uint8_t) v };
    out.write (b, 4);
}

void writeChunk (juce::MemoryOutputStream& out, const char* type, const void* data, size_t size)
{
    // The CRC covers the chunk type and data but not the length, so the body is built as type
    // followed by data.
    juce::MemoryBlock body (type, 4);
    body.append (data, size);
    writeBigEndian (out, (uint32_t) size);
    out.write (body.getData(), body.getSize());
    writeBigEndian (out, crc32 (static_cast<const uint8_t*> (body.getData()), body.getSize()));
}

int paeth (int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    // The neighbour nearest to p wins, with ties going to a and then b. For a = 10, b = 20, c =
    // 15: p = 15, pa = 5, pb = 5, pc = 0, so c is returned.
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Each row gets the filter whose output has the smallest sum of absolute (signed) bytes,
// the usual heuristic; it is deterministic and compresses textured artwork well.
void filterRow (const uint8_t* row, const uint8_t* prev, int length, int bpp, std::vector<uint8_t>& out)
{
    // The types are 0 None, 1 Sub, 2 Up, 3 Average and 4 Paeth. The strict < keeps the lower type
    // on a tie.
    std::array<std::vector<uint8_t>, 5> candidates;
    long bestScore = -1;
    int best = 0;

    for (int type = 0; type < 5; ++type)
    {
        auto& c = candidates[(size_t) type];
        c.resize ((size_t) length);
        long score = 0;

        for (int i = 0; i < length; ++i)
        {
            // a is the same channel of the previous pixel. At the left edge it is 0, and on the
            // first row, with no prev, b and cc are 0 as well.
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = prev != nullptr ? prev[i] : 0;
            const int cc = (prev != nullptr && i >= bpp) ? prev[i - bpp] : 0;
            int predictor = 0;
            switch (type)
            {
                case 1: predictor = a; break;
                case 2: predictor = b; break;
                case 3: predictor = (a + b) / 2; break;
                case 4: predictor = paeth (a, b, cc); break;
                default: break;
            }
            // The subtraction wraps mod 256, and the score reads the byte as signed. For row byte
            // 5 and predictor 6, v = 255, which scores 1.
            const auto v = (uint8_t) (row[i] - predictor);
            c[(size_t) i] = v;
            score += std::abs ((int) (int8_t) v);
        }

        if (bestScore < 0 || score < bestScore)
        {
            bestScore = score;
            best = type;
        }
    }

    // Each row is led by its filter-type byte, which gives the (rowBytes + 1) * h bytes reserved
    // above.
    out.push_back ((uint8_t) best);
    out.insert (out.end(), candidates[(size_t) best].begin(), candidates[(size_t) best].end());
}
}

juce::MemoryBlock encodePng (const juce::Image& image, bool withAlpha)
{
    const int w = image.getWidth(), h = image.getHeight();
    const int bpp = withAlpha ? 4 : 3;
    const int rowBytes = w * bpp;

    std::vector<uint8_t> raw ((size_t) (rowBytes * h));
    {
        // The bitmap access is scoped so that it is released before filtering starts.
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
        {
            auto* dst = raw.data() + (size_t) (y * rowBytes);
            for (int x = 0; x < w; ++x)
            {
                const auto c = bitmap.getPixelColour (x, y);   // unpremultiplied
                *dst++ = c.getRed();
                *dst++ = c.getGreen();
                *dst++ = c.getBlue();
                if (withAlpha)
                    *dst++ = c.getAlpha();
            }
        }
    }

    std::vector<uint8_t> filtered;
    filtered.reserve ((size_t) ((rowBytes + 1) * h));
    for (int y = 0; y < h; ++y)
        filterRow (raw.data() + (size_t) (y * rowBytes),
                   y > 0 ? raw.data() + (size_t) ((y - 1) * rowBytes) : nullptr,
                   rowBytes, bpp, filtered);

    juce::MemoryOutputStream compressed;
    {
        // windowBits 0 selects the zlib stream format, which is what IDAT holds.
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        zlib.write (filtered.data(), filtered.size());
        zlib.flush();
    }

    juce::MemoryOutputStream out;
    const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    out.write (signature, 8);

    // IHDR holds the big-endian width and height, then bit depth 8, colour type 6 (RGBA) or 2
    // (RGB), and zero for the compression, filter and interlace methods.
    uint8_t ihdr[13] = { (uint8_t) (w >> 24), (uint8_t) (w >> 16), (uint8_t) (w >> 8), (uint8_t) w,
                         (uint8_t) (h >> 24), (uint8_t) (h >> 16), (uint8_t) (h >> 8), (uint8_t) h,
                         8, (uint8_t) (withAlpha ? 6 : 2), 0, 0, 0 };
    writeChunk (out, "IHDR", ihdr, sizeof (ihdr));
    writeChunk (out, "IDAT", compressed.getData(), compressed.getDataSize());
    writeChunk (out, "IEND", nullptr, 0);
    return out.getMemoryBlock();
}

bool writePng (const juce::Image& image, bool withAlpha, const juce::File& file)
{
    const auto data = encodePng (image, withAlpha);
    // The result is false if the file could not be replaced.
    return file.replaceWithData (data.getData(), data.getSize());
}
}
