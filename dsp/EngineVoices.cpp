/*
 * Plays a voice and decides each new grain it gets. spawnGrain sets the grain's period position,
 * either locked to the shared grid or free-running over the capture. A glitch amount then picks a
 * variation: stutter, jump, reverse, pitch, gap or tape stop. The Mayhem (tilt) changes come next,
 * and last the grain's slot, fades, pan, countdown and next source position. A stutter's
 * repeatSrc, repeatLen and repeatCount carry over between calls, and lastGrainSilent links one
 * grain to the next. Every branch takes values from draw(), so the order of the draws decides the
 * sequence.
 */
#include "Engine.h"
#include "VoiceStep.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace tindermoor
{

namespace
{
// Pieces a stutter cuts a grain into.
constexpr int32_t divs[6] = { 2, 3, 4, 8, 16, 32 };
// Pitch-jump factors: fifth up, fourth down, two octaves up/down, fifth down, octave + fifth up.
constexpr double jumps[6] = { 1.4983, 0.7492, 4.0, 0.25, 0.6674, 2.9966 };
// Pitch leaps under Mayhem.
constexpr double leaps[8] = { 2.0, 0.5, 4.0, 0.25, 1.4983, 0.6674, 1.4142, 3.0 };
// Factor a Mayhem glide reaches by the grain's end.
constexpr double ends[4] = { 0.2, 0.45, 1.7, 2.0 };
// Octave pair of plain pitch events.
constexpr double octaves[2] = { 0.5, 2.0 };

} // namespace

void Engine::renderVoice (Voice& v, float& outL, float& outR) noexcept
{
    // Left sits in lane 0 and right in lane 1; renderVoiceInto adds into them and the lanes are
    // read back.
    __m128 out = _mm_setr_ps (outL, outR, 0.0f, 0.0f);
    voicestep::renderVoiceInto (*this, v, out);
    outL = _mm_cvtss_f32 (out);
    outR = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, 1));
}

void Engine::spawnGrain (Voice& v) noexcept
{
    const double sr = sampleRate;

    // 1. Period.
    double P, E;
    if (gridMode)
    {
        P = gridPeriod;
        // Within 2 samples of either grid edge, or on a pending start, the voice restarts from
        // source position 0. A remainder under 2 reaches into the next period, so the grain is not
        // cut to a sliver.
        double rem = gridPeriod - gridPhase;
        if (v.pendingStart || gridPhase < 2.0 || rem < 2.0)
        {
            if (v.pendingStart)
            {
                v.pendingStart = false;
                releasePlayingVoices (&v);
            }
            v.srcPos = 0.0;
            v.repeatCount = 0;
            if (rem < 2.0)
                rem += P;
        }
        v.periodLen = P;
        v.elapsed = E = P - rem;
    }
    else
    {
        if (v.pendingStart)
        {
            v.pendingStart = false;
            releasePlayingVoices (&v);
        }
        P = v.periodLen;
        E = v.elapsed;
        // Within one sample of the period end, a new loop starts, with the capture length as its
        // period.
        if (E >= P - 1.0)
        {
            v.elapsed = 0.0;
            v.srcPos = 0.0;
            v.periodLen = (double) captureLen;
            v.repeatCount = 0;
            P = v.periodLen;
            E = 0.0;
        }
    }
    double S = v.srcPos;
    const double L = (double) v.len;

    // 2. Defaults: play to the slice end or the period end.
    double ratio = pitchRatio;
    bool rev = params.reverse;
    const float g = glitchAmt;
    // h is the top of the glitch range: 0 up to g = 0.6, then linear to 1 at g = 1. For example, g
    // = 0.8 gives h = 0.5.
    const float h = std::clamp ((g - 0.6f) / 0.4f, 0.0f, 1.0f);
    const double remP = P - E;
    double dur = std::min ((L - S) / ratio, remP);
    double start = S;
    float gain = 1.0f;
    double rateMul = 1.0;
    bool advance = true;
    bool gap = false;

    auto repeat = [&] {
        v.repeatCount -= 1;
        start = v.repeatSrc;
        dur = std::min (v.repeatLen, remP);
        advance = false;
    };

    // 3. Choice of grain.
    if (g <= 0.0f)
    {
        if (v.repeatCount > 0)
            repeat();
    }
    else
    {
        const int N = (int) std::round (6.0f * g);
        // For example, g = 0.5 gives N = 3 and Pg = P / 5.
        double Pg = P / (double) (N + 2);
        if (h > 0.0f)
        {
            const float u = draw();
            // The scale factor lies between 1 - 0.7h and 1 + 0.8h.
            Pg *= (double) ((1.5f * u - 0.7f) * h + 1.0f);
        }

        if (v.repeatCount > 0)
            repeat();
        else
        {
            // A glitch grain lasts at least 30 ms but never longer than the default duration.
            const double gl = std::min (std::max (Pg, 0.03 * sr), dur);
            // This draw gives a plain grain of length gl. At g = 1 and h = 1 the threshold is
            // 0.95, so 5% of grains are plain.
            if (draw() >= 0.75f * g + 0.2f * h)
                dur = gl;
            else
            {
                const float k = draw();
                bool tapeStop = false;
                if (h > 0.0f && draw() < 0.16f * h)
                {
                    tapeStop = true;
                    const float u = draw();
                    // rateMul raised to the power gl lands between 0.15 and 0.5, so the rate falls
                    // to that fraction by the grain's end.
                    rateMul = std::pow ((double) (0.15f + 0.35f * u), 1.0 / std::max (gl, 1.0));
                    dur = gl;
                }

                if (tapeStop)
                {
                }
                else if (k < 0.32f)
                {
                    // Only tilt reaches all six cuts; otherwise h opens up 3, 4 or 5 of them.
                    const int n = params.tilt ? 6 : h > 0.85f ? 5 : h > 0.5f ? 4 : 3;
                    const float u = draw();
                    const int32_t J = divs[(int) ((float) n * u) % n];
                    v.repeatLen = std::max (gl / (double) J, 0.012 * sr);
                    dur = std::min (v.repeatLen, gl);
                    // The repeat lambda replays the remaining J - 1 pieces on later calls, each
                    // from repeatSrc.
                    v.repeatCount = J - 1;
                    v.repeatSrc = S;
                    advance = false;
                }
                else if (k < 0.54f)
                {
                    bool anywhere = false;
                    if (h > 0.0f && draw() < h)
                    {
                        anywhere = true;
                        start = (double) draw() * 0.95 * L;
                    }
                    if (! anywhere)
                        start = (double) ((int) (8.0f * draw()) % 8) * L / 8.0;
                    dur = std::min ((L - start) / ratio, remP);
                }
                else if (k < 0.74f)
                {
                    rev = ! rev;
                    dur = gl;
                }
                else if (k < 0.92f || v.lastGrainSilent)
                {
                    bool jumped = false;
                    if (h > 0.0f && draw() < 0.6f * h)
                    {
                        jumped = true;
                        ratio *= jumps[(int) (6.0f * draw()) % 6];
                    }
                    if (! jumped)
                        ratio *= octaves[draw() < 0.6f ? 1 : 0];
                    dur = std::min ((L - S) / ratio, remP);
                }
                else
                {
                    v.lastGrainSilent = true;
                    gain = 0.0f;
                    dur = gl;
                    gap = true;
                }
            }
        }
    }

    // 4. Gain.
    if (! gap)
    {
        v.lastGrainSilent = false;
        if (h > 0.0f)
            gain = (0.7f * draw() - 0.35f) * h + 1.0f;
    }

    // 5. Mayhem variations.
    if (params.tilt)
    {
        if (draw() < 0.7f)
            ratio *= leaps[(int) (8.0f * draw()) % 8];
        ratio = std::clamp (ratio, 0.125, 4.0);
        const bool flip = draw() < 0.5f;
        if (draw() < 0.6f)
            dur *= (double) (0.15f + 0.45f * draw());
        if (draw() < 0.18f)
            rateMul = std::pow (ends[(int) (4.0f * draw()) % 4], 1.0 / std::max (dur, 1.0));
        if (! gap && gain > 0.0f)
        {
            if (draw() < 0.14f)
                gain = 0.0f;
            else
                gain *= 0.5f + 1.2f * draw();
        }
        // flip reverses the direction, or cancels a reversal already chosen.
        rev = rev != flip;
        v.lastGrainSilent = gain <= 0.0f;
    }

    // 6. The grain: never shorter than 4 ms; a full set of slots loses its oldest grain.
    const double D = std::max (0.004 * sr, std::min ((L - start) / ratio, dur));
    Grain* slot = nullptr;
    for (auto& gr : v.grains)
        if (! gr.active)
        {
            slot = &gr;
            break;
        }
    if (slot == nullptr)
    {
        // With no free slot, the grain with the largest age is replaced.
        slot = &v.grains[0];
        for (auto& gr : v.grains)
            if (gr.age > slot->age)
                slot = &gr;
    }

    const int32_t n = (int32_t) D;
    // At least 8 samples, and at most a third of the grain or 4 ms.
    const int32_t fade = std::max (8, std::min (n / 3, (int32_t) (0.004 * sr)));
    slot->active = true;
    slot->age = 0;
    slot->fadeOutStart = n;
    slot->fadeLen = fade;
    slot->gain = gain;
    slot->rate = rev ? -ratio : ratio;
    // A reversed grain reads from the mirrored position L - start.
    slot->pos = rev ? L - start : start;
    slot->rateMul = rateMul;

    // 7. Pan.
    const float wd = std::max (0.85f * h, params.spread);
    const float p = std::clamp ((2.0f * draw() - 1.0f) * wd, -1.0f, 1.0f);
    // Linear pan: a positive p lowers only the left channel, a negative p only the right.
    slot->panL = p > 0.0f ? 1.0f - p : 1.0f;
    slot->panR = p < 0.0f ? 1.0f + p : 1.0f;

    // 8. Timing: the next grain starts at this one's fade-out.
    v.countdown = n;
    v.elapsed += (double) n;

    // 9. Source position for the next grain.
    if (advance)
        S = start + ratio * D;
    // A position within one sample of the slice end wraps to 0, even after a repeat, which leaves
    // S where it was.
    if (advance || S >= L - 1.0)
        v.srcPos = S >= L - 1.0 ? 0.0 : S;
}

} // namespace tindermoor
