#pragma once

#include "Blocks.h"

namespace tindermoor
{

// Two slowly swept short delays of the mono sum, each added to one side and,
// scaled, taken from the other.
class Dimension
{
public:
    void prepare (double sampleRate);
    void reset();
    void process (float& left, float& right, float amount);
    // n samples in place, each with its own amount; the same as n calls of the above.
    void process (float* left, float* right, const float* amount, int n);

    static constexpr int kBlock = 64;

    double sampleRate = 48000.0;
    DelayLine lineA;
    DelayLine lineB;
    float phase = 0.0f;
};

// Six Schroeder allpasses per channel; the amount sets both their gain and the crossfade.
class Smear
{
public:
    static constexpr int kStages = 6;

    void prepare (double sampleRate);
    void reset();
    void process (float& left, float& right, float amount);
    // n samples in place, each with its own amount; the same as n calls of the above.
    void process (float* left, float* right, const float* amount, int n);

    static constexpr int kBlock = 64;
    // Runs shorter than this go through the one-sample form.
    static constexpr int kShortRun = 4;

    Allpass left[kStages];
    Allpass right[kStages];
};

} // namespace tindermoor
