// Whatever a caller writes into the record, and whatever rate it prepares with, the engine
// keeps running with finite output and in-range state.
#include "Engine.h"
#include "DspTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

using tindermoor::Engine;
using Params = tindermoor::Engine::Params;

namespace
{
// Both constants are floats, so the float fields hold NaN and infinity exactly; `allFloats` widens
// them to double for `ppqPosition`, which keeps them NaN and infinite.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Member pointers let one loop write or compare all 21 listed fields; the tests below cover only
// the fields named here.
float Params::*const kFloatFields[] = { &Params::mix,       &Params::tempoBpm,     &Params::pitch,      &Params::sustain,
                                        &Params::glitch,    &Params::dimension,    &Params::lofi,       &Params::downsample,
                                        &Params::smear,     &Params::filter,       &Params::reverb,     &Params::satDrive,
                                        &Params::satBias,   &Params::inputGainDb,  &Params::thresholdDb, &Params::fadeMs,
                                        &Params::releaseMs, &Params::spread,       &Params::lofiMod,    &Params::decay,
                                        &Params::reverbLowCut };

// Every stage on, Mayhem off, the host grid running: the paths a bad value can reach.
Params busy()
{
    Params p;
    p.glitch = 0.8f;
    // The chained assignment gives all six stages the same amount, 0.7.
    p.dimension = p.lofi = p.downsample = p.smear = p.reverb = p.satDrive = 0.7f;
    p.filter = 0.4f;
    p.reverbMod = true;
    p.hostSync = true;
    p.hostPlaying = true;
    p.ppqPosition = 3.25;
    p.tempoBpm = 140.0f;
    p.division = 3;
    return p;
}

// Starting from `busy()` keeps the integer and bool fields valid, so only the floats, the position
// and `tilt` carry the hostile value; in the case names, `tilt` true is called Mayhem.
Params allFloats (float v, bool tilt)
{
    Params p = busy();
    for (float Params::*f : kFloatFields)
        p.*f = v;
    p.ppqPosition = (double) v;
    p.tilt = tilt;
    return p;
}

// The record is taken by value, so the caller's copy keeps its hostile values for comparison.
Params sanitised (Params p)
{
    Engine::sanitise (p);
    return p;
}

// A factory rather than a stored record lets the test build one record to prepare the engine and a
// fresh one for the hostile run.
struct Case
{
    const char* name;
    std::function<Params()> make;
};

// Cases run from every float at once, at six extremes with `tilt` alternating, down to single
// fields on the busy record. The tempo, position and division cases keep `hostSync` on, so bad
// values reach the host grid; only "pitch NaN" turns it off.
const Case kCases[] = {
    { "every float NaN", [] { return allFloats (kNaN, false); } },
    { "every float NaN, Mayhem", [] { return allFloats (kNaN, true); } },
    { "every float +inf", [] { return allFloats (kInf, true); } },
    { "every float -inf", [] { return allFloats (-kInf, false); } },
    { "every float 1e30", [] { return allFloats (1e30f, true); } },
    { "every float -1e30", [] { return allFloats (-1e30f, false); } },
    { "pitch NaN", [] { Params p = busy(); p.pitch = kNaN; p.hostSync = false; return p; } },
    { "glitch NaN", [] { Params p = busy(); p.glitch = kNaN; return p; } },
    { "spread +inf", [] { Params p = busy(); p.spread = kInf; return p; } },
    { "fade NaN", [] { Params p = busy(); p.fadeMs = kNaN; return p; } },
    { "tempo NaN on the grid", [] { Params p = busy(); p.tempoBpm = kNaN; return p; } },
    { "tempo +inf on the grid", [] { Params p = busy(); p.tempoBpm = kInf; return p; } },
    { "tempo -inf on the grid", [] { Params p = busy(); p.tempoBpm = -kInf; return p; } },
    { "tempo 0 on the grid", [] { Params p = busy(); p.tempoBpm = 0.0f; return p; } },
    { "tempo -120 on the grid", [] { Params p = busy(); p.tempoBpm = -120.0f; return p; } },
    { "tempo 1e9 on the grid", [] { Params p = busy(); p.tempoBpm = 1e9f; return p; } },
    { "tempo 1e-30 on the grid", [] { Params p = busy(); p.tempoBpm = 1e-30f; return p; } },
    { "position NaN", [] { Params p = busy(); p.ppqPosition = std::nan (""); return p; } },
    { "position +inf", [] { Params p = busy(); p.ppqPosition = HUGE_VAL; return p; } },
    { "position -inf", [] { Params p = busy(); p.ppqPosition = -HUGE_VAL; return p; } },
    { "position 1e300", [] { Params p = busy(); p.ppqPosition = 1e300; return p; } },
    { "position -1e300", [] { Params p = busy(); p.ppqPosition = -1e300; return p; } },
    { "division -7", [] { Params p = busy(); p.division = -7; return p; } },
    { "division INT32_MAX", [] { Params p = busy(); p.division = std::numeric_limits<int32_t>::max(); return p; } },
    { "division INT32_MIN", [] { Params p = busy(); p.division = std::numeric_limits<int32_t>::min(); return p; } },
};

// Quiet noise with a struck burst every 0.2 s, so that slices are captured and voices play.
void fill (std::vector<float>& l, std::vector<float>& r, uint32_t& seed, int64_t& t, double rate)
{
    // At 48 kHz the period is 9600 samples, and a burst lasts `period / 20` = 480 samples (10 ms).
    const int64_t period = (int64_t) (0.2 * rate);
    for (size_t i = 0; i < l.size(); ++i, ++t)
    {
        // `t` keeps counting across calls and blocks, so bursts stay 0.2 s apart whatever the
        // block sizes are.
        const float burst = t % period < period / 20 ? 0.8f : 0.0f;
        // Each channel draws two noise values per sample from the shared seed, so the sequence
        // carries on between calls.
        l[i] = 0.01f * testsupport::noise (seed) + burst * testsupport::noise (seed);
        r[i] = 0.01f * testsupport::noise (seed) + burst * testsupport::noise (seed);
    }
}

// Runs `seconds` of audio in blocks cycling through 1..512, the record rewritten before every
// block as a processor does; false at the first non-finite output sample.
bool runsFinite (Engine& e, const Params& p, double seconds, uint32_t& seed, int64_t& t)
{
    // The sizes add up to 933 and include odd lengths, so block edges fall at many different
    // phases.
    const int sizes[] = { 512, 1, 16, 7, 64, 333 };
    // The total uses the rate the engine actually took, not the one asked for, so 0.6 s at 48 kHz
    // is 28800 samples; the last block is not trimmed and may run past it.
    const int64_t total = (int64_t) (seconds * e.sampleRate);
    std::vector<float> l, r;
    for (int64_t done = 0, k = 0; done < total; ++k)
    {
        const int n = sizes[k % 6];
        l.resize ((size_t) n);
        r.resize ((size_t) n);
        fill (l, r, seed, t, e.sampleRate);
        // The record is copied in before every block, the same way a processor writes it on each
        // callback.
        e.params = p;
        e.process (l.data(), r.data(), n);
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (l[(size_t) i]) || ! std::isfinite (r[(size_t) i]))
                return false;
        done += n;
    }
    return true;
}
} // namespace

TEST (HostileParams, OutputStaysFiniteAndASaneRecordTakesOver)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE (c.name);
        // The engine is prepared with the hostile record already in place.
        auto e = testsupport::makeEngine (48000.0, c.make());
        uint32_t seed = 0x1234567u;
        int64_t t = 0;
        // Seed and `t` are threaded through all three runs, so the input carries on instead of
        // restarting.
        EXPECT_TRUE (runsFinite (*e, busy(), 0.6, seed, t)); // voices busy first
        EXPECT_TRUE (runsFinite (*e, c.make(), 1.5, seed, t));
        EXPECT_TRUE (std::isfinite (e->envFast));
        EXPECT_TRUE (std::isfinite (e->threshold));
        // Going back to a sane record after the hostile run checks that no non-finite value stayed
        // in the engine's state.
        EXPECT_TRUE (runsFinite (*e, busy(), 0.5, seed, t));
        EXPECT_TRUE (std::isfinite (e->envFast));
    }
}

TEST (HostileParams, WhatTheBlockUses)
{
    const Params nan = allFloats (kNaN, false);
    const Params s = sanitised (nan);
    const Params defaults;
    // Each NaN field must come back as the default-constructed value, compared with `EXPECT_EQ`.
    for (float Params::*f : kFloatFields)
        EXPECT_EQ (s.*f, defaults.*f);
    // A tempo the engine cannot use is no host tempo, a position it cannot use no position.
    EXPECT_FALSE (s.hostSync);
    // In the all-NaN record, NaN tempo and position clear both host flags and zero the position.
    EXPECT_FALSE (s.hostPlaying);
    EXPECT_EQ (s.ppqPosition, 0.0);

    // An infinite position on its own keeps `hostSync` and clears only `hostPlaying`.
    Params p = busy();
    p.ppqPosition = HUGE_VAL;
    EXPECT_TRUE (sanitised (p).hostSync);
    EXPECT_FALSE (sanitised (p).hostPlaying);

    // Out of range: the nearest end of the field's range; tempos are the engine's own to limit.
    const Params hi = sanitised (allFloats (kInf, false));
    // Infinity clamps each field to the top of its range, while `tempoBpm` passes through
    // unchanged.
    EXPECT_EQ (hi.mix, 1.0f);
    EXPECT_EQ (hi.filter, 1.0f);
    EXPECT_EQ (hi.pitch, 24.0f);
    EXPECT_EQ (hi.reverbLowCut, 1000.0f);
    EXPECT_EQ (hi.tempoBpm, kInf);
    // -1e30 clamps to the bottom of each range: reverb 0, filter -1, low cut 10 Hz.
    const Params lo = sanitised (allFloats (-1e30f, false));
    EXPECT_EQ (lo.reverb, 0.0f);
    EXPECT_EQ (lo.filter, -1.0f);
    EXPECT_EQ (lo.reverbLowCut, 10.0f);
    EXPECT_EQ (lo.tempoBpm, -1e30f);
}

// A record inside every range passes bit for bit, so a well-behaved caller hears no change.
TEST (HostileParams, RecordsInRangePassUnchanged)
{
    // -0.0 is included so the `signbit` check can catch a clamp that turns -0.0 into +0.0.
    for (const float v : { 0.0f, -0.0f, 0.25f, 1.0f })
    {
        Params p = allFloats (v, true);
        // At v = 0.25: pitch -12, filter -0.5, low cut 257.5 Hz, fade and release 249995 ms,
        // position -2.5e11.
        p.pitch = -24.0f + 48.0f * v;
        p.filter = 2.0f * v - 1.0f;
        p.reverbLowCut = 10.0f + 990.0f * v;
        // At v = 0 both are -5, so negative values must pass too.
        p.fadeMs = p.releaseMs = 1e6f * v - 5.0f; // no range of their own
        p.ppqPosition = -1e12 * v;
        const Params s = sanitised (p);
        for (float Params::*f : kFloatFields)
        {
            EXPECT_EQ (s.*f, p.*f);
            EXPECT_EQ (std::signbit (s.*f), std::signbit (p.*f));
        }
        EXPECT_EQ (s.ppqPosition, p.ppqPosition);
        EXPECT_EQ (s.hostSync, p.hostSync);
        EXPECT_EQ (s.hostPlaying, p.hostPlaying);
        EXPECT_EQ (s.division, p.division);
    }
}

TEST (HostileParams, AnySampleRatePreparesAUsableEngine)
{
    // Rates that are NaN, infinite, zero or negative become 48000; rates below 8000 are raised to
    // 8000; 1e12 is capped at 768000; 22050 is kept.
    const struct
    {
        double given, used;
    } rates[] = { { std::nan (""), 48000.0 }, { HUGE_VAL, 48000.0 }, { -HUGE_VAL, 48000.0 }, { 0.0, 48000.0 },
                  { -44100.0, 48000.0 },      { 1.0, 8000.0 },       { 7999.0, 8000.0 },      { 22050.0, 22050.0 },
                  { 1e12, 768000.0 } };
    for (const auto& r : rates)
    {
        EXPECT_EQ (Engine::usableSampleRate (r.given), r.used) << r.given;
        if (r.used > 100000.0)
            continue; // the largest rate is left to the rate sweep of the engine tests
        // The engine is built with the rate as given, and must store the usable rate and then run.
        auto e = testsupport::makeEngine (r.given, busy());
        EXPECT_EQ (e->sampleRate, r.used);
        uint32_t seed = 99;
        int64_t t = 0;
        EXPECT_TRUE (runsFinite (*e, busy(), 0.7, seed, t)) << r.given;
    }
}
