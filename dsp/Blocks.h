#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Small filter and delay records the engine's stages are built from. Everything here is
// single precision; the exact step arithmetic matters for the sound, so keep the order of
// the operations as written.
namespace tindermoor
{

// One-pole low-pass; a high-pass is x minus its result.
struct OnePole
{
    float z = 0.0f;
    float a = 0.0f;

    void setCutoff (float cutoffHz, float sampleRate) noexcept
    {
        const float f = cutoffHz < 10.0f ? 10.0f : std::fmin (0.49f * sampleRate, cutoffHz);
        a = std::exp ((-6.2831855f * f) / sampleRate);
    }

    float process (float x) noexcept
    {
        z = (z - x) * a + x;
        return z;
    }
};

// Trapezoidal state-variable section. With zero coefficients (never set) the low output is 0
// and the high output passes the input.
struct Svf
{
    struct Out
    {
        float band;
        float low;
    };

    float sampleRate = 48000.0f;
    float g = 0.0f;
    float k = 1.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float ic1eq = 0.0f, ic2eq = 0.0f;

    void prepare (double newSampleRate) noexcept;

    void setCutoff (float cutoffHz, float damping) noexcept
    {
        const float angle = cutoffHz < 10.0f ? 31.415928f
                                             : std::fmin (0.45f * sampleRate, cutoffHz) * 3.1415927f;
        g = std::tan (angle / sampleRate);
        k = damping;
        a1 = 1.0f / ((g + k) * g + 1.0f);
        a2 = g * a1;
        a3 = g * a2;
    }

    Out process (float x) noexcept
    {
        const float e = x - ic2eq;
        const float band = a1 * ic1eq + a2 * e;
        const float low = ic2eq + a2 * ic1eq + a3 * e;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
        return { band, low };
    }

    float highOf (float x, Out o) const noexcept { return x - k * o.band - o.low; }
};

// Power-of-two ring; every read is masked, so any delay stays inside the ring.
struct DelayLine
{
    std::vector<float> buf;
    int32_t mask = 0;
    int32_t write = 0;

    void prepare (int minLength); // the only allocating call
    void clear() noexcept;

    void push (float x) noexcept
    {
        buf[(size_t) write] = x;
        write = (write + 1) & mask;
    }

    // After a push, tap (1) is the sample just pushed; before a push, tap (d) delays by d.
    float tap (int d) const noexcept { return buf[(size_t) ((write - d) & mask)]; }

    // Linear interpolation, called after push; negative indices wrap through the mask.
    float read (float d) const noexcept
    {
        const float pos = (float) write - d;
        const int32_t i = (int32_t) std::floor (pos);
        const float frac = pos - (float) i;
        const float y0 = buf[(size_t) (i & mask)];
        const float y1 = buf[(size_t) ((i + 1) & mask)];
        return y0 + (y1 - y0) * frac;
    }
};

// Schroeder allpass, read before write.
struct Allpass
{
    DelayLine line;
    int32_t delay = 1;

    void prepare (int delaySamples);
    void clear() noexcept { line.clear(); }

    float process (float x, float g) noexcept
    {
        const float d = line.tap (delay);
        const float v = x + g * d;
        line.push (v);
        return d - g * v;
    }
};

// 8 Hz DC blocker.
struct DcBlocker
{
    float x1 = 0.0f;
    float y1 = 0.0f;
    float r = 0.999f;

    void prepare (double sampleRate) noexcept;

    float process (float x) noexcept
    {
        const float y = r * y1 + (x - x1);
        x1 = x;
        y1 = y;
        return y;
    }
};

} // namespace tindermoor
