#pragma once

#include "Blocks.h"

#include <cstdint>
#include <limits>

namespace tindermoor
{

// 32-bit xorshift (13, 17, 5); values come from the new state.
inline uint32_t xorshiftStep (uint32_t& s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Bipolar value in [-1, 1) from one step.
inline float xorshiftBipolar (uint32_t& s)
{
    const float u = (float) (xorshiftStep (s) >> 8) * 5.9604645e-8f; // 2^-24
    return 2.0f * u - 1.0f;
}

// Tape stage: a ~9 ms delay wandering with wow, flutter and drift, then tanh and a tone low-pass.
class LoFi
{
public:
    void prepare (double sampleRate);
    void reset();
    void process (float& left, float& right, float amount, float mod);
    // n samples in place, each with its own amount; the same as n calls of the above.
    void process (float* left, float* right, const float* amount, float mod, int n);

    static constexpr int kBlock = 64;

    double sampleRate = 48000.0;
    DelayLine lineL;
    DelayLine lineR;
    OnePole toneL;
    OnePole toneR;
    float wowPhase = 0.0f;
    float flutterPhase = 0.0f;
    float drift = 0.0f;
    uint32_t rng = 0x1234567u;

private:
    // The tone coefficient only changes with the amount: recomputed when it moves.
    float toneAmount = std::numeric_limits<float>::quiet_NaN();
};

// Resampling crusher: 4th-order low-pass, normaliser and tanh, a wandering sample-and-hold,
// a little noise, 4th-order low-pass and an expander that restores the level.
class Crusher
{
public:
    void prepare (double sampleRate);
    void process (float& left, float& right, float amount);
    // n samples in place, each with its own amount; the same as n calls of the above.
    void process (float* left, float* right, const float* amount, int n);

    static constexpr int kBlock = 64;
    static constexpr float kSection1 = 1.8518518f; // 1 / 0.54
    static constexpr float kSection2 = 0.7633588f; // 1 / 1.31

    double sampleRate = 48000.0;
    Svf pre1[2];
    Svf pre2[2];
    Svf post1[2];
    Svf post2[2];
    float phase = 1.0f;
    float held[2] = { 0.0f, 0.0f };
    float levelIn = 0.0f;
    float levelOut = 0.0f;
    float drift = 0.0f;
    float inCoeff[2] = { 0.0f, 0.0f };
    float outCoeff[2] = { 0.0f, 0.0f };
    int32_t counter = 0;
    uint32_t rng = 0x51ED270Bu;

private:
    void renewCoefficients (float cutoffHz) noexcept;

    // powf (0.06, amount), recomputed only when the amount moves.
    float rateAmount = std::numeric_limits<float>::quiet_NaN();
    float rateScale = 1.0f;
};

} // namespace tindermoor
