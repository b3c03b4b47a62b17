#pragma once

#include "Blocks.h"

#include <cstdint>

namespace tindermoor
{

// Plate reverb in the figure-eight tank topology: a mono input through a low cut, a low-pass
// and four diffusers feeds two cross-coupled halves, each a modulated allpass, a delay,
// damping, a second allpass and a delay; the outputs are sums of taps inside both halves.
class Reverb
{
public:
    // The tank's modulation clock in seconds. Counted in whole samples since the last wrap, on
    // top of the time the wrap left over, so that it keeps time for as long as it runs (a float
    // sum of 1 / sampleRate stops advancing after a few minutes). It wraps at 100 s, where both
    // LFOs (0.61 and 0.83 Hz, 61 and 83 cycles) are back at their start.
    struct ModClock
    {
        static constexpr double kPeriod = 100.0;

        double start = 0.0; // seconds at the last wrap, in [0, kPeriod)
        int64_t count = 0;  // samples since then
        double secondsPerSample = 1.0 / 48000.0;

        void prepare (double sampleRate) noexcept
        {
            secondsPerSample = 1.0 / sampleRate;
            reset();
        }
        void reset() noexcept
        {
            start = 0.0;
            count = 0;
        }
        double seconds() const noexcept { return start + (double) count * secondsPerSample; }
        // One sample on; the new time, as the LFOs take it.
        float step() noexcept
        {
            ++count;
            double t = seconds();
            if (t >= kPeriod)
            {
                start = t - kPeriod;
                count = 0;
                t = start;
            }
            return (float) t;
        }
    };

    // One half of the tank.
    struct T
    {
        DelayLine apLine;
        DelayLine line1;
        DelayLine apLine2;
        DelayLine line2;
        float apBase = 1.0f;
        int32_t line1Len = 1;
        int32_t ap2Len = 1;
        int32_t line2Len = 1;
        float out = 0.0f;
        float apState = 0.0f;
    };

    static constexpr double kReferenceRate = 29761.0;
    static constexpr float kLowCutDamping = 1.4144272f;
    static constexpr int kBlock = 64;

    void prepare (double sampleRate);
    void reset();
    void process (float& left, float& right, float amount);
    // n samples in place, each with its own amount; the same as n calls of the above.
    void process (float* left, float* right, const float* amount, int n);
    float runHalf (T& half, int index, float in, float mod, float fb);
    // Whether n (at most kBlock) samples with these amounts take the block path of process.
    static bool runsAsBlock (const float* amount, int n) noexcept;
    // The block path past the input low cut and low-pass: m holds their output for the
    // samples l and r (at most kBlock), and is used up as scratch.
    void processFiltered (float* left, float* right, const float* amount, float* m, int n);

    // Feedback and infinite flag for a decay setting 0..1 (0.97 and above hold the tail).
    void setDecay (float decay);
    // Renews both low-cut sections when the clamped cutoff moves by 0.01 Hz or more.
    void setLowCut (float cutoffHz);

    double sampleRate = 48000.0;
    double loopLen = 1.0;
    Allpass inputAp[4];
    T tankA;
    T tankB;
    OnePole inputLp;
    OnePole damp[2];
    Svf lowCut1;
    Svf lowCut2;
    int32_t tapL[7] = {};
    int32_t tapR[7] = {};
    float modDepth = 16.0f;
    ModClock lfoTime;
    float feedback = 0.5f;
    float lowCutHz = -1.0f;
    bool modOn = false;
    bool infinite = false;
    bool tailSilent = true;

private:
    void setLowCutCoefficients (float cutoffHz);
};

} // namespace tindermoor
