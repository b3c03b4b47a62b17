/*
 * Finds onsets in the input and turns each one into a slice copied into a voice. The processor
 * calls updateCaptureAndGrid once per block, then detect for each input sample after that sample
 * is written to the history. When detect sets capturePending, process calls startVoice once the
 * slice and its post-roll are recorded. The slice length latched at detection comes from the tempo
 * and division, and the grid state sets when the new voice starts.
 */
#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace tindermoor
{

namespace
{
// Slices per beat for each division index.
constexpr float perBeat[5] = { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f };
} // namespace

void Engine::updateCaptureAndGrid() noexcept
{
    // Seconds per beat: tempos below 20 BPM count as 3 s and tempos above 400 BPM as 400; for
    // example, 100 BPM gives 0.6 s.
    const double s = params.tempoBpm < 20.0f ? 3.0 : 60.0 / std::min ((double) params.tempoBpm, 400.0);
    const double b = perBeat[std::clamp (params.division, 0, 4)];

    // Samples per slice, later held to between 30 ms and maxSliceLen; for example, 0.6 s at 1
    // slice per beat and 48 kHz gives 28800.
    const int64_t n = (int64_t) (s / b * sampleRate);
    const int64_t lo = (int64_t) (0.03 * sampleRate);
    captureLen = (int32_t) (n < lo ? lo : std::min (n, (int64_t) maxSliceLen));

    const bool wasGrid = gridMode;
    gridMode = params.hostSync ? params.hostPlaying : false;

    if (gridMode)
    {
        // q is beats per slice, so the host's beat position modulo q is how far it is into the
        // current slice.
        const double q = 1.0 / b;
        gridPeriod = std::max (q * s * sampleRate, 0.03 * sampleRate);
        double p = std::fmod (params.ppqPosition, q);
        if (p < 0.0)
            p += q;
        // Stays just below gridPeriod, so the counter in process never starts at or past a wrap.
        gridPhase = std::min (p * s * sampleRate, gridPeriod - 0.000001);
    }
    else if (wasGrid)
    {
        // The host stopped: voices waiting for a grid point start at their next sample.
        for (auto& v : voices)
            if (v.active && v.pendingStart)
                v.countdown = 0;
    }
}

void Engine::detect (float xL, float xR) noexcept
{
    const float x = std::max (std::fabs (xL), std::fabs (xR)) * inputGain;

    if (params.autoThreshold)
    {
        // The floor falls toward the slow envelope as a one-pole, but rises by at most floorRise
        // per sample, which doubles it every 3 s.
        if (noiseFloor > envSlow)
            noiseFloor = (noiseFloor - envSlow) * floorFall + envSlow;
        else
            noiseFloor = std::min (envSlow, noiseFloor * floorRise);
        noiseFloor = std::max (noiseFloor, 0.00001f);
        threshold = std::clamp (6.0f * noiseFloor, 0.0015f, 0.06f);
    }

    envFast = (envFast - x) * (x > envFast ? fastAttack : fastRelease) + x;
    envSlow = (envSlow - x) * (x > envSlow ? slowAttack : slowRelease) + x;

    if (holdoff > 0)
        --holdoff;

    // While warming up, the envelopes and floor still adapt, but nothing can trigger.
    if (warmup > 0)
    {
        --warmup;
        return;
    }

    if (armed)
    {
        // An onset needs the fast envelope above the threshold and clearly above the slow one.
        if (! (envFast > threshold && envFast > 1.9f * envSlow + 0.00001f))
            return;
        if (holdoff != 0 || capturePending || params.freeze)
            return;

        capturePending = true;
        // writeCount already counts this sample, so the trigger lands preDetect samples before it.
        triggerPos = writeCount - preDetect - 1;
        latchedLen = captureLen;
        armed = false;
        holdoff = (int32_t) (0.06 * sampleRate);
    }

    // Re-arms only once the fast envelope has sunk back near the slow one, so a single swell
    // triggers once.
    if (envFast < 1.3f * envSlow + 0.1f * threshold)
        armed = true;
}

void Engine::releasePlayingVoices (const Voice* except) noexcept
{
    const float f = (float) sampleRate;
    const float fade = std::max (params.fadeMs * 0.001f, 0.001f);
    // Per-sample fade step, with the fade held to 30 ms to 0.5 s; a 10 ms setting at 48 kHz gives
    // -1/1440.
    const float step = -1.0f / (f * std::clamp (fade, 0.03f, 0.5f));

    for (auto& v : voices)
    {
        if (&v == except)
            continue;
        if (v.pendingStart)
            v.active = false; // a slice still waiting for its grid point is dropped
        else if (v.active && ! v.releasing)
        {
            v.releasing = true;
            v.fadeInc = step;
        }
    }
}

void Engine::startVoice() noexcept
{
    capturePending = false;

    const float f = (float) sampleRate;
    const float fade = std::max (params.fadeMs * 0.001f, 0.001f);

    if (gridMode)
    {
        // Playing voices keep sounding until the new voice's first grain.
        for (auto& v : voices)
            if (v.pendingStart)
                v.active = false;
    }
    else
    {
        releasePlayingVoices (nullptr);
    }

    Voice* target = nullptr;
    for (auto& v : voices)
        if (! v.active)
        {
            target = &v;
            break;
        }
    // No free voice: the one with the lowest fadeEnv times decayEnv is taken over, and on a tie
    // the earlier voice wins.
    if (target == nullptr)
    {
        target = &voices[0];
        for (auto& v : voices)
            if (v.fadeEnv * v.decayEnv < target->fadeEnv * target->decayEnv)
                target = &v;
    }
    Voice& v = *target;

    v.len = std::min (latchedLen, maxSliceLen);

    // In grid mode slice position 0 is the detection sample itself, so the span starts
    // preDetect later and its last preDetect samples are not recorded yet: leave them
    // silent rather than replaying what the ring held 12 s ago.
    const int64_t count = (int64_t) v.len + 2 * (int64_t) preRoll;
    const int64_t first = triggerPos - preRoll + (gridMode ? preDetect : 0);
    for (int64_t j = 0; j < count; ++j)
    {
        const int64_t sampleNumber = first + j;
        if (sampleNumber >= writeCount)
        {
            v.left ((size_t) j) = 0.0f;
            v.right ((size_t) j) = 0.0f;
            continue;
        }
        // Folds sample numbers below zero back into the ring as well.
        int64_t idx = sampleNumber % historyLen;
        if (idx < 0)
            idx += historyLen;
        v.left ((size_t) j) = historyL[(size_t) idx];
        v.right ((size_t) j) = historyR[(size_t) idx];
    }

    v.active = true;
    v.releasing = false;
    v.decayEnv = 1.0f;
    v.fadeEnv = 0.0f;
    v.fadeInc = 1.0f / (fade * f);
    v.periodLen = (double) captureLen;
    v.pendingStart = false;
    for (auto& g : v.grains)
        g.active = false;
    v.elapsed = 0.0;
    v.srcPos = 0.0;
    v.countdown = 0;
    v.repeatCount = 0;

    if (gridMode)
    {
        v.pendingStart = true;
        // Samples left before the next grid point, less one for the current sample; a phase within
        // one sample of the end gives 0.
        v.countdown = std::max ((int32_t) std::ceil (gridPeriod - gridPhase), 1) - 1;
    }
}

} // namespace tindermoor
