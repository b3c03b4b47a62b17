#pragma once

#include "Blocks.h"
#include "DimensionSmear.h"
#include "LoFiCrusher.h"
#include "Reverb.h"
#include "Saturation.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tindermoor
{

// The whole signal path: input history, onset detector, slice capture, three grain voices,
// wet-signal clean-up and saturation, the dry/wet law and the effect chain. A plain record:
// the processor writes `params` and `rng` and reads `envFast`, `threshold`, `capturePending`.
class Engine
{
public:
    struct Params
    {
        float mix = 0.5f;
        float tempoBpm = 100.0f;
        int32_t division = 2;
        float pitch = 0.0f;
        bool pitchSnap = true;
        float sustain = 0.5f;
        bool freeze = false;
        bool reverse = false;
        float glitch = 0.0f;
        float dimension = 0.0f;
        float lofi = 0.0f;
        float downsample = 0.0f;
        float smear = 0.0f;
        float filter = 0.0f;
        float reverb = 0.0f;
        float satDrive = 0.0f;
        float satBias = 0.5f;
        float inputGainDb = 0.0f;
        float thresholdDb = -30.0f;
        bool autoThreshold = true;
        float fadeMs = 10.0f;
        float releaseMs = 150.0f;
        float spread = 0.5f;
        float lofiMod = 0.5f;
        float decay = 0.5f;
        float reverbLowCut = 80.0f;
        bool reverbMod = false;
        bool inFx = false;
        bool tilt = false;
        bool hostSync = false;
        bool hostPlaying = false;
        double ppqPosition = 0.0;
    };

    // One-pole parameter smoother, stepped once per sample where its value is used.
    struct Smoother
    {
        float current = 0.0f;
        float target = 0.0f;
        float coeff = 0.999f;

        float step() noexcept
        {
            current = (current - target) * coeff + target;
            return current;
        }

        // At its target (finite, with a finite coefficient of at least 0) a step leaves
        // current - target a zero, so every step from the next one on gives the same value.
        bool settled() const noexcept
        {
            return current == target && std::isfinite (target) && coeff >= 0.0f && std::isfinite (coeff);
        }
    };

    struct Grain
    {
        bool active = false;
        double pos = 0.0;
        double rate = 1.0;
        int32_t age = 0;
        int32_t fadeOutStart = 1;
        int32_t fadeLen = 1;
        float gain = 1.0f;
        float panL = 1.0f;
        float panR = 1.0f;
        double rateMul = 1.0;
    };

    struct Voice
    {
        bool active = false;
        std::vector<float> buf; // frames of left and right side by side, read as pairs
        int32_t len = 0;
        float decayEnv = 1.0f;
        float fadeEnv = 0.0f;
        float fadeInc = 0.0f;
        bool releasing = false;
        double periodLen = 1.0;
        double elapsed = 0.0;
        double srcPos = 0.0;
        int32_t countdown = 0;
        int32_t repeatCount = 0;
        double repeatSrc = 0.0;
        double repeatLen = 1.0;
        bool lastGrainSilent = false;
        bool pendingStart = false;
        std::array<Grain, 4> grains {};

        float& left (size_t frame) noexcept { return buf[2 * frame]; }
        float& right (size_t frame) noexcept { return buf[2 * frame + 1]; }
        float left (size_t frame) const noexcept { return buf[2 * frame]; }
        float right (size_t frame) const noexcept { return buf[2 * frame + 1]; }
        size_t frames() const noexcept { return buf.size() / 2; }
    };

    Engine() = default;

    // Makes the record one a block can use, in place: whatever a caller wrote, nothing
    // non-finite reaches an integer or an index. NaN takes the field's default, the amounts,
    // positions, pitch and low cut are held to their ranges, a NaN tempo counts as no host tempo
    // and a non-finite host position as none. A finite record inside every range is left as it is.
    static void sanitise (Params& p) noexcept;
    // The rate prepare works at: non-finite or non-positive rates as 48 kHz, others held to
    // 8 kHz .. 768 kHz.
    static double usableSampleRate (double rate) noexcept;

    void prepare (double newSampleRate, int maxBlockSize);
    void reset() noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

    // Per-block and per-sample steps, in the order process uses them.
    void updateBlockConstants() noexcept;
    // The part of updateBlockConstants that costs powers and exponentials (pitch ratio, detector
    // gain, threshold and coefficients, voice decay, reverb feedback), and whether the fields
    // that feed it are the ones it was last derived from.
    void updateDerivedConstants() noexcept;
    bool derivedConstantsCurrent() const noexcept;
    void updateCaptureAndGrid() noexcept;
    void detect (float xL, float xR) noexcept;
    void startVoice() noexcept;
    void releasePlayingVoices (const Voice* except) noexcept;
    void renderVoice (Voice& v, float& outL, float& outR) noexcept;
    void spawnGrain (Voice& v) noexcept;
    void runFx (float& left, float& right) noexcept;
    // The same chain over n samples (at most kChunk), one stage after the other.
    void runFxChunk (float* left, float* right, int n) noexcept;

    // process takes this many samples at a time through each step of the per-sample path.
    static constexpr int kChunk = 64;

    // The chain's smoothed amounts for a chunk, sample by sample.
    struct FxAmounts
    {
        float lofi[kChunk], crush[kChunk], dimension[kChunk], smear[kChunk], filter[kChunk], reverb[kChunk];
    };
    // One step of each of the chain's smoothers, into sample i of a.
    void stepFxSmoothers (FxAmounts& a, int i) noexcept
    {
        a.lofi[i] = lofiSmoother.step();
        a.crush[i] = crusherSmoother.step();
        a.dimension[i] = dimensionSmoother.step();
        a.smear[i] = smearSmoother.step();
        a.filter[i] = filterSmoother.step();
        a.reverb[i] = reverbSmoother.step();
    }
    // runFxChunk with the smoothers already stepped.
    void runFxChunk (float* left, float* right, int n, const FxAmounts& a) noexcept;

    // One xorshift step; uniform in [0, 1).
    float draw() noexcept
    {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return (float) (rng >> 8) * 5.9604645e-8f;
    }

    Params params;
    double sampleRate = 48000.0;
    std::vector<float> historyL, historyR;
    int32_t historyLen = 1;
    int64_t writeCount = 0;
    int32_t preRoll = 0;
    int32_t preDetect = 0;
    int32_t maxSliceLen = 1;

    float envFast = 0.0f;
    float envSlow = 0.0f;
    float inputGain = 1.0f;
    float threshold = 0.03f;
    float noiseFloor = 0.0001f;
    float floorFall = 0.0f;
    float floorRise = 1.0f;
    float fixedThreshold = 0.03f;
    int32_t warmup = 0;
    float fastAttack = 0.0f, fastRelease = 0.0f;
    float slowAttack = 0.0f, slowRelease = 0.0f;
    bool armed = true;
    int32_t holdoff = 0;
    bool capturePending = false;
    int64_t triggerPos = 0;
    int32_t latchedLen = 0;

    std::array<Voice, 3> voices {};
    int32_t captureLen = 48000;
    bool gridMode = false;
    double gridPeriod = 48000.0;
    double gridPhase = 0.0;
    double pitchRatio = 1.0;
    float decayGain = 1.0f;
    float glitchAmt = 0.0f;
    uint32_t rng = 0x9E3779B9u;

    LoFi lofiStage;
    Crusher crusherStage;
    Dimension dimensionStage;
    Smear smearStage;
    Reverb reverbStage;
    Svf filterL, filterR;
    DcBlocker dcL, dcR;
    TransistorStage transistorStage;
    TwoStageDrive driveStage;

    int32_t filterCounter = 0;
    Smoother mixSmoother, lofiSmoother, crusherSmoother, dimensionSmoother, smearSmoother,
        filterSmoother, reverbSmoother, satSmoother, driveSmoother;
    float lofiModAmount = 0.5f;

    // The record updateDerivedConstants last ran on; prepare clears derivedValid.
    Params derivedFrom;
    bool derivedValid = false;
};

} // namespace tindermoor
