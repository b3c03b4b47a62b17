#pragma once

#include "Blocks.h"

#include <cmath>
#include <vector>

namespace tindermoor
{

// One bipolar transistor in a common-emitter stage, solved once into a table of
// collector voltage against base voltage (0..3 V) and read per sample.
class TransistorStage
{
public:
    // Shared by every instance in the process; built on first use, read-only afterwards.
    static const std::vector<float>& table();
    static double collectorVoltage (double baseVolts);
    static float lookup (float baseVolts);
    // lookup on a table already at hand (the block loops fetch it once per block).
    static float read (const float* table, float baseVolts);

    void prepare (double sampleRate);
    void process (float& left, float& right, float amount, float bias);
    // n samples in place, each with its own amount; the same as n calls of the above.
    void process (float* left, float* right, const float* amount, float bias, int n);

    static constexpr int kBlock = 64;

    double sampleRate = 48000.0;
    OnePole hp[2];
    OnePole lp[2];
    DcBlocker dc[2];
    float prevIn[2] = { 0.0f, 0.0f };
    float quiescent = 4.5f;
    float norm = 1.0f;
    float inGain = 0.1f;
    float biasVolts = 1.1f;
    float lastAmount = -1.0f;
    float lastBias = -1.0f;

private:
    static std::vector<float> buildTable();
};

// Quiescent voltage and output normaliser of a stage with input gain G around base voltage vb.
struct OperatingPoint
{
    float quiescent;
    float norm;
};
OperatingPoint transistorOperatingPoint (float gain, float biasVolts);

// The "Mayhem" drive: two fixed transistor stages in series with filters between and after.
class TwoStageDrive
{
public:
    void prepare (double sampleRate);
    float run (int channel, float x);
    // n samples of one channel; the same as n calls of the above. out may be in.
    void run (int channel, const float* in, float* out, int n);
    // Both channels over n samples; the same as the above for channel 0 and then 1.
    void run (const float* inL, const float* inR, float* outL, float* outR, int n);

    static constexpr int kBlock = 64;

    double sampleRate = 48000.0;
    OnePole hpA[2];
    OnePole hpB[2];
    OnePole lpA[2];
    OnePole lpB[2];
    OnePole lpC[2];
    OnePole lpD[2];
    DcBlocker dc[2];
    float prevA[2] = { 0.0f, 0.0f };
    float prevB[2] = { 0.0f, 0.0f };
    float quiescentA = 4.5f;
    float normA = 1.0f;
    float quiescentB = 4.5f;
    float normB = 1.0f;
    float gainA = 1.0f;
    float biasA = 1.1f;
    float gainB = 1.0f;
    float biasB = 1.1f;
};

// Inline: the per-sample paths read the table four times per channel.
inline const std::vector<float>& TransistorStage::table()
{
    static const std::vector<float> t = buildTable();
    return t;
}

inline float TransistorStage::lookup (float v)
{
    return read (table().data(), v);
}

inline float TransistorStage::read (const float* t, float v)
{
    if (! std::isfinite (v))
        v = 0.0f; // no voltage at all: read as 0 V
    // Loud signals hit both ends at random, so clamp without branches (min/max).
    float pos = v / 3.0f * 4096.0f;
    pos = pos > 0.0f ? pos : 0.0f;
    pos = pos < 4094.999f ? pos : 4094.999f; // keeps i + 1 inside the table
    const int i = (int) pos;
    return t[i] + (t[i + 1] - t[i]) * (pos - (float) i);
}

} // namespace tindermoor
