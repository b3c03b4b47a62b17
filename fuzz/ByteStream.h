#pragma once

// Fixed-layout fuzz inputs, read front to back (missing bytes read as zero) and written the same
// way by the seed writer.

#include <cstdint>
#include <cstring>
#include <vector>

namespace bytestream
{
struct Reader
{
    const uint8_t* data;
    size_t size;

    template <typename T>
    T take()
    {
        T v {};
        if (size >= sizeof (T))
        {
            std::memcpy (&v, data, sizeof (T));
            data += sizeof (T);
            size -= sizeof (T);
        }
        else
        {
            size = 0;
        }
        return v;
    }

    void read (float& v) { v = take<float>(); }
    void read (double& v) { v = take<double>(); }
    void read (int32_t& v) { v = take<int32_t>(); }
    void read (bool& v) { v = (take<uint8_t>() & 1) != 0; }
};

struct Writer
{
    std::vector<uint8_t> bytes;

    template <typename T>
    void put (T v)
    {
        const auto* p = reinterpret_cast<const uint8_t*> (&v);
        bytes.insert (bytes.end(), p, p + sizeof (T));
    }

    void write (float v) { put (v); }
    void write (double v) { put (v); }
    void write (int32_t v) { put (v); }
    void write (bool v) { put ((uint8_t) (v ? 1 : 0)); }
};
} // namespace bytestream
