#include "Engine.h"
#include "VoiceStep.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tindermoor
{

void Engine::sanitise (Params& p) noexcept
{
    static constexpr Params d {};
    // In range: untouched; NaN: the default; out of range: the nearest end.
    auto hold = [] (float& v, float lo, float hi, float fallback) {
        if (! (v >= lo && v <= hi))
            v = std::isnan (v) ? fallback : std::clamp (v, lo, hi);
    };
    hold (p.mix, 0.0f, 1.0f, d.mix);
    hold (p.pitch, -24.0f, 24.0f, d.pitch);
    hold (p.sustain, 0.0f, 1.0f, d.sustain);
    hold (p.glitch, 0.0f, 1.0f, d.glitch);
    hold (p.dimension, 0.0f, 1.0f, d.dimension);
    hold (p.lofi, 0.0f, 1.0f, d.lofi);
    hold (p.downsample, 0.0f, 1.0f, d.downsample);
    hold (p.smear, 0.0f, 1.0f, d.smear);
    hold (p.filter, -1.0f, 1.0f, d.filter);
    hold (p.reverb, 0.0f, 1.0f, d.reverb);
    hold (p.satDrive, 0.0f, 1.0f, d.satDrive);
    hold (p.satBias, 0.0f, 1.0f, d.satBias);
    hold (p.spread, 0.0f, 1.0f, d.spread);
    hold (p.lofiMod, 0.0f, 1.0f, d.lofiMod);
    hold (p.decay, 0.0f, 1.0f, d.decay);
    hold (p.reverbLowCut, 10.0f, 1000.0f, d.reverbLowCut);
    // No control reaches further; beyond, the detector's gain and threshold overflow.
    hold (p.inputGainDb, -100.0f, 100.0f, d.inputGainDb);
    hold (p.thresholdDb, -100.0f, 100.0f, d.thresholdDb);
    // No range of their own: only kept from NaN.
    constexpr float inf = std::numeric_limits<float>::infinity();
    hold (p.fadeMs, -inf, inf, d.fadeMs);
    hold (p.releaseMs, -inf, inf, d.releaseMs);

    if (std::isnan (p.tempoBpm))
    {
        // No host tempo: no grid either.
        p.tempoBpm = d.tempoBpm;
        p.hostSync = false;
        p.hostPlaying = false;
    }
    if (! std::isfinite (p.ppqPosition))
    {
        p.ppqPosition = 0.0;
        p.hostPlaying = false;
    }
}

double Engine::usableSampleRate (double rate) noexcept
{
    if (! std::isfinite (rate) || rate <= 0.0)
        return 48000.0;
    return std::clamp (rate, 8000.0, 768000.0);
}

void Engine::prepare (double newSampleRate, int /*maxBlockSize*/)
{
    sampleRate = usableSampleRate (newSampleRate);
    derivedValid = false; // every coefficient follows the rate

    historyLen = (int32_t) (12.0 * sampleRate);
    historyL.assign ((size_t) historyLen, 0.0f);
    historyR.assign ((size_t) historyLen, 0.0f);

    preRoll = (int32_t) (0.02 * sampleRate);
    preDetect = (int32_t) (0.003 * sampleRate);
    maxSliceLen = (int32_t) (6.5 * sampleRate);

    const size_t voiceLen = (size_t) maxSliceLen + 2 * (size_t) preRoll + 4;
    for (auto& v : voices)
    {
        v.buf.assign (2 * voiceLen, 0.0f);
    }

    lofiStage.prepare (sampleRate);
    crusherStage.prepare (sampleRate);
    dimensionStage.prepare (sampleRate);
    smearStage.prepare (sampleRate);
    reverbStage.prepare (sampleRate);
    filterL.prepare (sampleRate);
    filterR.prepare (sampleRate);
    dcL.prepare (sampleRate);
    dcR.prepare (sampleRate);
    transistorStage.prepare (sampleRate);
    driveStage.prepare (sampleRate);

    const float coeff = std::exp (-1.0f / (float) (0.03 * sampleRate));
    for (Smoother* s : { &mixSmoother, &lofiSmoother, &crusherSmoother, &dimensionSmoother, &smearSmoother,
                         &filterSmoother, &reverbSmoother, &satSmoother, &driveSmoother })
        s->coeff = coeff;

    reset();
}

void Engine::reset() noexcept
{
    std::fill (historyL.begin(), historyL.end(), 0.0f);
    std::fill (historyR.begin(), historyR.end(), 0.0f);
    writeCount = 0;

    envFast = 0.0f;
    envSlow = 0.0f;
    noiseFloor = 0.0001f;
    warmup = (int32_t) (0.3 * sampleRate);
    armed = true;
    holdoff = 0;
    capturePending = false;

    for (auto& v : voices)
        v.active = false;

    lofiStage.reset();
    dimensionStage.reset();
    smearStage.reset();
    reverbStage.reset();
    filterL.ic1eq = filterL.ic2eq = 0.0f;
    filterR.ic1eq = filterR.ic2eq = 0.0f;

    // Start from the last record copied in, as the next block will use it, so that block
    // glides from there.
    sanitise (params);
    auto settle = [] (Smoother& s, float v) { s.current = s.target = v; };
    settle (mixSmoother, params.mix);
    settle (lofiSmoother, params.lofi);
    settle (crusherSmoother, params.downsample);
    settle (dimensionSmoother, params.dimension);
    settle (smearSmoother, params.smear);
    settle (filterSmoother, params.filter);
    settle (reverbSmoother, params.reverb);
    settle (satSmoother, params.satDrive);
    settle (driveSmoother, params.tilt ? 1.0f : 0.0f);
}

namespace
{
bool sameBits (float a, float b) noexcept
{
    uint32_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x == y;
}
} // namespace

bool Engine::derivedConstantsCurrent() const noexcept
{
    const Params& p = params;
    const Params& q = derivedFrom;
    return derivedValid && p.pitchSnap == q.pitchSnap && p.freeze == q.freeze && sameBits (p.pitch, q.pitch)
           && sameBits (p.inputGainDb, q.inputGainDb) && sameBits (p.thresholdDb, q.thresholdDb)
           && sameBits (p.releaseMs, q.releaseMs) && sameBits (p.sustain, q.sustain) && sameBits (p.decay, q.decay);
}

void Engine::updateBlockConstants() noexcept
{
    updateCaptureAndGrid();

    // Hosts that split blocks at automation points call with a handful of samples: the powers
    // and exponentials are derived again only when a field that feeds them has changed.
    if (! derivedConstantsCurrent())
    {
        updateDerivedConstants();
        derivedFrom = params;
        derivedValid = true;
    }
    if (! params.autoThreshold)
        threshold = fixedThreshold;

    glitchAmt = params.tilt ? 1.0f : params.glitch;
    lofiModAmount = params.lofiMod;

    mixSmoother.target = std::clamp (params.mix, 0.0f, 1.0f);
    lofiSmoother.target = params.lofi;
    crusherSmoother.target = params.downsample;
    dimensionSmoother.target = params.dimension;
    smearSmoother.target = params.smear;
    filterSmoother.target = std::clamp (params.filter, -1.0f, 1.0f);
    reverbSmoother.target = params.reverb;
    satSmoother.target = params.satDrive;
    driveSmoother.target = params.tilt ? 1.0f : 0.0f;

    reverbStage.setLowCut (params.reverbLowCut);
    reverbStage.modOn = params.reverbMod;
}

void Engine::updateDerivedConstants() noexcept
{
    const float srf = (float) sampleRate;

    float p = std::clamp (params.pitch, -24.0f, 24.0f);
    if (params.pitchSnap)
        p = std::round (p);
    pitchRatio = std::pow (2.0, (double) p / 12.0);

    inputGain = std::pow (10.0f, params.inputGainDb / 20.0f);
    fixedThreshold = std::pow (10.0f, params.thresholdDb / 20.0f);

    floorFall = std::exp (-1.0f / (0.05f * srf));
    floorRise = std::exp2 (1.0f / (3.0f * srf));
    fastAttack = std::exp (-1.0f / (0.0005f * srf));
    fastRelease = std::exp (-1.0f / (std::max (params.releaseMs, 5.0f) * 0.001f * srf));
    slowAttack = std::exp (-1.0f / (0.035f * srf));
    slowRelease = std::exp (-1.0f / (0.4f * srf));

    if (params.freeze || params.sustain >= 0.99f)
        decayGain = 1.0f;
    else
        decayGain = std::exp (-6.9078f / (std::pow (200.0f, std::max (params.sustain, 0.0f)) * 0.15f * srf));

    reverbStage.setDecay (params.decay);
}

void Engine::process (float* left, float* right, int numSamples) noexcept
{
    sanitise (params);
    updateBlockConstants();
    if (numSamples <= 0)
        return;

    // The stages after the voices depend only on their own state and the sample handed to
    // them, so a chunk is taken through one step at a time: each stage then runs as a tight
    // loop whose samples overlap in the processor, instead of one long chain per sample.
    // Every sample still meets the same arithmetic in the same order.
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        float* outL = left + start;
        float* outR = right + start;
        float dryL[kChunk], dryR[kChunk], wetL[kChunk], wetR[kChunk], dryGain[kChunk];
        // The ring position of writeCount, stepped along instead of divided out per sample.
        int64_t w = writeCount % historyLen;

        // Every smoother depends on nothing but itself: all of them stepped side by side, so
        // that their recursions overlap instead of each holding up its stage.
        float amount[kChunk], drive[kChunk], mixAmt[kChunk];
        FxAmounts fx;
        Smoother* const all[9] = { &satSmoother, &driveSmoother, &mixSmoother, &lofiSmoother, &crusherSmoother,
                                   &dimensionSmoother, &smearSmoother, &filterSmoother, &reverbSmoother };
        bool settled = true;
        for (const Smoother* s : all)
            settled = settled && s->settled();
        if (settled)
        {
            // The first step is taken; the others would repeat its value.
            float* const out[9] = { amount, drive, mixAmt, fx.lofi, fx.crush, fx.dimension, fx.smear, fx.filter, fx.reverb };
            for (int k = 0; k < 9; ++k)
                std::fill (out[k], out[k] + n, all[k]->step());
        }
        else
            for (int i = 0; i < n; ++i)
            {
                amount[i] = satSmoother.step();
                drive[i] = driveSmoother.step();
                mixAmt[i] = mixSmoother.step();
                stepFxSmoothers (fx, i);
            }

        for (int i = 0; i < n; ++i)
        {
            // A non-finite sample would stay in the history, the reverb tank and the filters
            // for good: it enters as silence.
            const float xL = std::isfinite (outL[i]) ? outL[i] : 0.0f;
            const float xR = std::isfinite (outR[i]) ? outR[i] : 0.0f;
            dryL[i] = xL;
            dryR[i] = xR;

            historyL[(size_t) w] = xL;
            historyR[(size_t) w] = xR;
            ++writeCount;
            if (++w == historyLen)
                w = 0;

            detect (xL, xR);

            if (capturePending && writeCount >= triggerPos + latchedLen + preRoll)
                startVoice();

            __m128 wet = _mm_setzero_ps();
            for (auto& v : voices)
                if (v.active)
                    voicestep::renderVoiceInto (*this, v, wet);
            const float wL = _mm_cvtss_f32 (wet), wR = _mm_cvtss_f32 (_mm_shuffle_ps (wet, wet, 1));

            wetL[i] = dcL.process (wL);
            wetR[i] = dcR.process (wR);

            if (gridMode)
            {
                gridPhase += 1.0;
                if (gridPhase >= gridPeriod)
                    gridPhase -= gridPeriod;
            }
        }

        // Transistor stage; it skips every sample whose amount is at or below 0.001.
        transistorStage.process (wetL, wetR, amount, params.satBias, n);

        // Mayhem drive, run on the samples whose crossfade is above 0.0005 and blended in by it.
        int driven[kChunk];
        float dL[kChunk], dR[kChunk];
        int numDriven = 0;
        for (int i = 0; i < n; ++i)
        {
            if (drive[i] > 0.0005f)
            {
                driven[numDriven] = i;
                dL[numDriven] = wetL[i];
                dR[numDriven] = wetR[i];
                ++numDriven;
            }
        }
        driveStage.run (dL, dR, dL, dR, numDriven);
        for (int k = 0; k < numDriven; ++k)
        {
            const int i = driven[k];
            wetL[i] = wetL[i] + (dL[k] - wetL[i]) * drive[i];
            wetR[i] = wetR[i] + (dR[k] - wetR[i]) * drive[i];
        }

        // Dry/wet law; the scaled signal that is to pass the chain goes back into wetL/wetR.
        for (int i = 0; i < n; ++i)
        {
            const float mix = mixAmt[i];
            const float wetGain = std::min (2.0f * mix, 1.0f);
            dryGain[i] = std::min (2.0f * (1.0f - mix), 1.0f);
            if (params.inFx)
            {
                wetL[i] = dryL[i] * dryGain[i] + wetL[i] * wetGain;
                wetR[i] = dryR[i] * dryGain[i] + wetR[i] * wetGain;
            }
            else
            {
                wetL[i] = wetL[i] * wetGain;
                wetR[i] = wetR[i] * wetGain;
            }
        }

        runFxChunk (wetL, wetR, n, fx);

        for (int i = 0; i < n; ++i)
        {
            if (params.inFx)
            {
                outL[i] = wetL[i];
                outR[i] = wetR[i];
            }
            else
            {
                outL[i] = dryL[i] * dryGain[i] + wetL[i];
                outR[i] = dryR[i] * dryGain[i] + wetR[i];
            }
        }
    }
}

} // namespace tindermoor
