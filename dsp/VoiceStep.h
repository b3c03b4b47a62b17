#pragma once

// The per-sample voice step, kept inline so that the engine's sample loop holds its sums in
// registers; Engine::renderVoice is the same step out of line.
#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

#if defined(__GNUC__)
#define TINDERMOOR_ALWAYS_INLINE __attribute__ ((always_inline))
#else
#define TINDERMOOR_ALWAYS_INLINE
#endif

namespace tindermoor
{
namespace voicestep
{

inline float grainWindow (int32_t age, int32_t fadeLen, int32_t fadeOutStart, bool& done) noexcept
{
    if (age < fadeLen)
    {
        const float s = std::sin ((float) age * 1.5707964f / (float) fadeLen);
        return s * s;
    }
    if (age < fadeOutStart)
        return 1.0f;
    if (age < fadeOutStart + fadeLen)
    {
        const float c = std::cos ((float) (age - fadeOutStart) * 1.5707964f / (float) fadeLen);
        return c * c;
    }
    done = true;
    return 0.0f;
}

// Adds the voice's next output sample to lanes 0 (left) and 1 (right) of out.
TINDERMOOR_ALWAYS_INLINE inline void renderVoiceInto (Engine& e, Engine::Voice& v, __m128& out) noexcept
{
    if (v.pendingStart && v.countdown > 0)
    {
        --v.countdown; // waiting for the grid point: silent, nothing else moves
        return;
    }
    if (v.pendingStart || v.countdown <= 0)
        e.spawnGrain (v);
    --v.countdown;

    const double maxPos = (double) (v.len + 2 * e.preRoll - 2);
    // Left and right in two lanes, each lane taking the scalar steps.
    const float* const buf = v.buf.data();
    __m128 sum = _mm_setzero_ps();
    for (auto& g : v.grains)
    {
        if (! g.active)
            continue;
        bool done = false;
        const float w = grainWindow (g.age, g.fadeLen, g.fadeOutStart, done);
        if (done)
        {
            g.active = false;
            continue;
        }

        const double t = std::clamp ((double) e.preRoll + g.pos, 0.0, maxPos);
        const int32_t i = (int32_t) t;
        const float fr = (float) (t - (double) i);
        const __m128 s0 = _mm_loadu_ps (buf + 2 * (size_t) i); // l0 r0 l1 r1
        const __m128 s1 = _mm_movehl_ps (s0, s0);
        const __m128 y = _mm_add_ps (s0, _mm_mul_ps (_mm_sub_ps (s1, s0), _mm_set1_ps (fr)));
        const __m128 gain = _mm_mul_ps (_mm_mul_ps (_mm_setr_ps (g.panL, g.panR, 0.0f, 0.0f), _mm_set1_ps (w)),
                                        _mm_set1_ps (g.gain));
        sum = _mm_add_ps (sum, _mm_mul_ps (gain, y));

        g.pos += g.rate;
        g.rate *= g.rateMul;
        g.age += 1;
    }

    v.fadeEnv += v.fadeInc;
    if (v.fadeEnv >= 1.0f)
    {
        v.fadeEnv = 1.0f;
        v.fadeInc = 0.0f;
    }
    else if (v.fadeEnv <= 0.0f && v.releasing)
    {
        v.active = false;
        return;
    }

    v.decayEnv *= e.decayGain;
    if (v.decayEnv < 0.0001f)
    {
        v.active = false;
        return;
    }

    const float env = v.decayEnv * v.fadeEnv * v.fadeEnv;
    out = _mm_add_ps (out, _mm_mul_ps (sum, _mm_set1_ps (env)));
}


} // namespace voicestep
} // namespace tindermoor
