#include "Engine.h"
#include "VoiceStep.h"

#include <algorithm>
#include <cmath>

namespace tindermoor
{

namespace
{
struct FieldRange
{
    float Engine::Params::*field;
    float lo, hi;
};

// The fields whose range the engine knows; the rest are only kept from NaN.
constexpr FieldRange kRanges[] = {
    { &Engine::Params::mix, 0.0f, 1.0f },          { &Engine::Params::pitch, -24.0f, 24.0f },
    { &Engine::Params::sustain, 0.0f, 1.0f },      { &Engine::Params::glitch, 0.0f, 1.0f },
    { &Engine::Params::dimension, 0.0f, 1.0f },    { &Engine::Params::lofi, 0.0f, 1.0f },
    { &Engine::Params::downsample, 0.0f, 1.0f },   { &Engine::Params::smear, 0.0f, 1.0f },
    { &Engine::Params::filter, -1.0f, 1.0f },      { &Engine::Params::reverb, 0.0f, 1.0f },
    { &Engine::Params::satDrive, 0.0f, 1.0f },     { &Engine::Params::satBias, 0.0f, 1.0f },
    { &Engine::Params::spread, 0.0f, 1.0f },       { &Engine::Params::lofiMod, 0.0f, 1.0f },
    { &Engine::Params::decay, 0.0f, 1.0f },        { &Engine::Params::reverbLowCut, 10.0f, 1000.0f },
    // No control reaches further; beyond, the detector's gain and threshold overflow.
    { &Engine::Params::inputGainDb, -100.0f, 100.0f }, { &Engine::Params::thresholdDb, -100.0f, 100.0f },
};
} // namespace

Engine::Params Engine::sanitised (const Params& in) noexcept
{
    const Params defaults;
    Params p = in;
    for (const FieldRange& r : kRanges)
    {
        float& v = p.*r.field;
        v = std::isnan (v) ? defaults.*r.field : std::clamp (v, r.lo, r.hi);
    }
    for (float Params::*f : { &Params::fadeMs, &Params::releaseMs })
        if (std::isnan (p.*f))
            p.*f = defaults.*f;
    if (std::isnan (p.tempoBpm))
    {
        // No host tempo: no grid either.
        p.tempoBpm = defaults.tempoBpm;
        p.hostSync = false;
        p.hostPlaying = false;
    }
    if (! std::isfinite (p.ppqPosition))
    {
        p.ppqPosition = 0.0;
        p.hostPlaying = false;
    }
    return p;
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
    params = sanitised (params);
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

void Engine::updateBlockConstants() noexcept
{
    const float srf = (float) sampleRate;

    updateCaptureAndGrid();

    float p = std::clamp (params.pitch, -24.0f, 24.0f);
    if (params.pitchSnap)
        p = std::round (p);
    pitchRatio = std::pow (2.0, (double) p / 12.0);

    inputGain = std::pow (10.0f, params.inputGainDb / 20.0f);
    fixedThreshold = std::pow (10.0f, params.thresholdDb / 20.0f);
    if (! params.autoThreshold)
        threshold = fixedThreshold;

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

    reverbStage.setDecay (params.decay);
    reverbStage.setLowCut (params.reverbLowCut);
    reverbStage.modOn = params.reverbMod;
}

void Engine::process (float* left, float* right, int numSamples) noexcept
{
    params = sanitised (params);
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
