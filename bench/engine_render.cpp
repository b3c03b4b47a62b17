// Fixed-seed regression render of the engine: the same input, parameter moves and block sizes
// on every run, written as raw float32 (left and right interleaved) so that two builds can be
// compared byte for byte with cmp.
//
//   tindermoor_render OUTDIR [--hostile]
//
// OUTDIR/engine-modoff.f32  reverb modulation off throughout
// OUTDIR/engine-modon.f32   reverb modulation on for most of the time
// OUTDIR/engine-hostile.f32 (with --hostile) non-finite and out-of-range records, tempos and
//                           positions; not meant to match another build, only to stay finite
//
// Every record of the first two files is finite and inside each field's range, so they pass
// the engine's input guard untouched. The exit code is 1 when any output sample is not finite.
#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using tindermoor::Engine;

// The tool's own generator, so that nothing here depends on the engine's.
struct Rng
{
    uint64_t s;
    explicit Rng (uint64_t seed) : s (seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    double uniform() { return (double) (next() >> 11) * (1.0 / 9007199254740992.0); }
    float range (float lo, float hi) { return lo + (hi - lo) * (float) uniform(); }
    int pick (int n) { return (int) (next() % (uint64_t) n); }
    bool chance (double p) { return uniform() < p; }
    // Zero, full or anything between: every stage spends time at both ends.
    float amount()
    {
        const double u = uniform();
        return u < 0.3 ? 0.0f : u < 0.6 ? 1.0f : range (0.0f, 1.0f);
    }
};

// Test input: a noise floor, bursts (struck-note attacks) that trigger captures, silent
// stretches and, now and then, non-finite samples.
struct Input
{
    Rng rng;
    double rate;
    int64_t untilBurst = 0;
    int burstLeft = 0;
    float burstLevel = 0.0f;
    float burstDecay = 0.999f;
    float floorLevel = 0.001f;
    int64_t untilFloorChange = 0;
    double phase = 0.0;
    double freq = 220.0;
    int64_t untilPaceChange = 0;
    bool rapid = false;
    bool nonFinite;

    Input (uint64_t seed, double sampleRate, bool withNonFinite) : rng (seed), rate (sampleRate), nonFinite (withNonFinite) {}

    void next (float& l, float& r)
    {
        if (untilFloorChange-- <= 0)
        {
            const double u = rng.uniform();
            floorLevel = u < 0.15 ? 0.0f : u < 0.3 ? 0.05f : rng.range (0.0f, 0.004f);
            untilFloorChange = (int64_t) (rate * (0.2 + 2.0 * rng.uniform()));
        }
        if (untilPaceChange-- <= 0)
        {
            // Stretches of rapid strikes fill all three voices.
            rapid = rng.chance (0.2);
            untilPaceChange = (int64_t) (rate * (0.5 + 3.0 * rng.uniform()));
        }
        if (untilBurst-- <= 0)
        {
            burstLeft = (int) (rate * (0.005 + 0.12 * rng.uniform()));
            burstLevel = rng.range (0.05f, 1.0f);
            burstDecay = 1.0f - rng.range (0.00005f, 0.002f);
            freq = 60.0 + 2000.0 * rng.uniform();
            untilBurst = (int64_t) (rate * (rapid ? 0.05 + 0.08 * rng.uniform() : 0.04 + 0.7 * rng.uniform()));
        }
        float b = 0.0f;
        if (burstLeft > 0)
        {
            --burstLeft;
            phase += freq / rate;
            if (phase >= 1.0)
                phase -= 1.0;
            b = burstLevel * (float) std::sin (6.283185307179586 * phase);
            burstLevel *= burstDecay;
        }
        l = b + floorLevel * rng.range (-1.0f, 1.0f);
        r = 0.8f * b + floorLevel * rng.range (-1.0f, 1.0f);

        if (nonFinite && rng.chance (0.00003))
        {
            const float bad[3] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity() };
            const int which = rng.pick (3);
            if (rng.chance (0.5))
                l = bad[which];
            if (rng.chance (0.5))
                r = bad[rng.pick (3)];
        }
    }
};

enum class Mod
{
    off,
    on
};

// A finite record inside each field's range.
Engine::Params drawParams (Rng& rng, Mod mod)
{
    Engine::Params p;
    p.mix = rng.chance (0.2) ? (rng.chance (0.5) ? 0.0f : 1.0f) : rng.range (0.0f, 1.0f);
    // Host tempos are not bounded: below 20 and above 400 the engine limits them itself.
    p.tempoBpm = rng.chance (0.1) ? (float) (40 + rng.pick (2001) / 10.0) : rng.range (10.0f, 450.0f);
    p.division = rng.pick (5);
    p.pitch = rng.chance (0.4) ? 0.0f : rng.range (-24.0f, 24.0f);
    p.pitchSnap = rng.chance (0.6);
    p.sustain = rng.chance (0.15) ? 1.0f : rng.range (0.0f, 1.0f);
    p.freeze = rng.chance (0.12);
    p.reverse = rng.chance (0.25);
    p.glitch = rng.amount();
    p.dimension = rng.amount();
    p.lofi = rng.amount();
    p.downsample = rng.amount();
    p.smear = rng.amount();
    p.filter = rng.chance (0.3) ? 0.0f : rng.range (-1.0f, 1.0f);
    p.reverb = rng.amount();
    p.satDrive = rng.amount();
    p.satBias = rng.chance (0.5) ? 0.5f : rng.range (0.0f, 1.0f);
    p.inputGainDb = rng.chance (0.7) ? 0.0f : rng.range (-24.0f, 24.0f);
    p.thresholdDb = rng.range (-60.0f, 0.0f);
    p.autoThreshold = rng.chance (0.7);
    p.fadeMs = rng.chance (0.5) ? 10.0f : rng.range (0.5f, 600.0f);
    p.releaseMs = rng.chance (0.6) ? 150.0f : rng.range (5.0f, 1000.0f);
    p.spread = rng.range (0.0f, 1.0f);
    p.lofiMod = rng.range (0.0f, 1.0f);
    p.decay = rng.chance (0.15) ? 1.0f : rng.range (0.0f, 1.0f);
    p.reverbLowCut = rng.range (10.0f, 1000.0f);
    p.reverbMod = mod == Mod::on ? rng.chance (0.85) : false;
    p.inFx = rng.chance (0.3);
    p.tilt = rng.chance (0.25);
    p.hostSync = rng.chance (0.35);
    p.hostPlaying = p.hostSync && rng.chance (0.75);
    p.ppqPosition = rng.chance (0.1) ? 0.0 : 72.0 * rng.uniform() - 8.0; // a pre-roll counts from below 0
    return p;
}

// Small moves between blocks of one segment, as a host's automation would make them.
void nudge (Rng& rng, Engine::Params& p)
{
    auto walk = [&] (float& v, float lo, float hi, float step) { v = std::clamp (v + rng.range (-step, step), lo, hi); };
    switch (rng.pick (9))
    {
        case 0: walk (p.mix, 0.0f, 1.0f, 0.05f); break;
        case 1: walk (p.filter, -1.0f, 1.0f, 0.1f); break;
        case 2: walk (p.reverbLowCut, 10.0f, 1000.0f, 0.02f); break; // often below the 0.01 Hz step
        case 3: walk (p.glitch, 0.0f, 1.0f, 0.1f); break;
        case 4: walk (p.pitch, -24.0f, 24.0f, 0.7f); break;
        case 5: walk (p.decay, 0.0f, 1.0f, 0.05f); break;
        case 6: walk (p.satDrive, 0.0f, 1.0f, 0.1f); break;
        case 7: p.tempoBpm = std::clamp (p.tempoBpm * rng.range (0.7f, 1.4f), 10.0f, 450.0f); break;
        default: break; // unchanged record
    }
}

struct Scenario
{
    double rate;
    double seconds;
    std::vector<int> blocks; // cycled
    uint64_t seed;
    double reprepareAt = -1.0; // seconds; prepare again at reprepareRate
    double reprepareRate = 0.0;
    double writeFrom = 0.0; // seconds rendered before the output starts
    bool reverbHeld = false; // reverb on throughout (for the long modulation clock runs)
};

class Writer
{
public:
    explicit Writer (const std::string& path) : f (std::fopen (path.c_str(), "wb"))
    {
        if (f == nullptr)
            std::fprintf (stderr, "cannot write %s\n", path.c_str());
    }
    ~Writer()
    {
        if (f != nullptr)
            std::fclose (f);
    }
    bool ok() const { return f != nullptr; }
    void write (const float* l, const float* r, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const float frame[2] = { l[i], r[i] };
            if (! std::isfinite (frame[0]) || ! std::isfinite (frame[1]))
                ++nonFinite;
            std::fwrite (frame, sizeof (float), 2, f);
        }
        frames += n;
    }
    int64_t frames = 0;
    int64_t nonFinite = 0;

private:
    std::FILE* f;
};

// A record from anything a misbehaving caller could write: NaN, infinities, huge and negative
// values in every field, garbage enum values and flags.
Engine::Params hostileParams (Rng& rng)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float wild[] = { nan, inf, -inf, 1e30f, -1e30f, 1e9f, -1e9f, 1e-30f, -1.0f, 2.0f, 0.0f, 1e-45f, 100.0f, -100.0f };
    auto bad = [&] (float sane) { return rng.chance (0.5) ? wild[rng.pick ((int) (sizeof wild / sizeof wild[0]))] : sane; };
    const Engine::Params d = drawParams (rng, Mod::on);
    Engine::Params p = d;
    for (float* f : { &p.mix, &p.tempoBpm, &p.pitch, &p.sustain, &p.glitch, &p.dimension, &p.lofi, &p.downsample,
                      &p.smear, &p.filter, &p.reverb, &p.satDrive, &p.satBias, &p.inputGainDb, &p.thresholdDb,
                      &p.fadeMs, &p.releaseMs, &p.spread, &p.lofiMod, &p.decay, &p.reverbLowCut })
        *f = bad (*f);
    const int32_t divs[] = { -1, 5, 1000, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() };
    if (rng.chance (0.3))
        p.division = divs[rng.pick (5)];
    const double ppqs[] = { std::nan (""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, -3.5, 1e-300 };
    if (rng.chance (0.5))
        p.ppqPosition = ppqs[rng.pick (7)];
    if (rng.chance (0.5))
    {
        p.hostSync = true;
        p.hostPlaying = true;
    }
    return p;
}

int64_t renderScenario (const Scenario& sc, Mod mod, bool hostile, Writer& out)
{
    auto e = std::make_unique<Engine>();
    Rng prng (sc.seed ^ 0xA5A5u);
    e->params = drawParams (prng, mod);
    e->prepare (sc.rate, 4096);
    e->rng = (uint32_t) (sc.seed * 2654435761u) | 1u;

    Input in (sc.seed + 17, sc.rate, true);
    double rate = sc.rate;
    const int64_t total = (int64_t) (sc.seconds * sc.rate);
    const int64_t writeFrom = (int64_t) (sc.writeFrom * sc.rate);
    const int64_t reprepare = sc.reprepareAt < 0.0 ? -1 : (int64_t) (sc.reprepareAt * sc.rate);
    std::vector<float> l (8192), r (8192);

    Engine::Params p = e->params;
    int64_t done = 0, segmentLeft = 0;
    size_t bi = 0;
    while (done < total)
    {
        if (reprepare >= 0 && done >= reprepare && rate == sc.rate)
        {
            rate = sc.reprepareRate;
            e->prepare (rate, 4096);
            in.rate = rate;
        }
        if (segmentLeft <= 0)
        {
            p = hostile && prng.chance (0.7) ? hostileParams (prng) : drawParams (prng, mod);
            if (sc.reverbHeld)
            {
                p.reverb = std::max (p.reverb, 0.5f);
                p.reverbMod = mod == Mod::on;
            }
            // Mostly short segments; now and then a long one lets slow grids and long slices play out.
            segmentLeft = (int64_t) (rate * (prng.chance (0.08) ? 4.0 + 12.0 * prng.uniform() : 0.05 + 1.2 * prng.uniform()));
            in.rapid = false;
            if (! hostile && prng.chance (0.15))
            {
                // Rapid strikes with short slices and long releases: all three voices sound and
                // a new slice takes the quietest; on a slow grid, waiting slices are replaced.
                const bool grid = prng.chance (0.4);
                p.freeze = false;
                p.autoThreshold = true;
                p.inputGainDb = 0.0f;
                p.releaseMs = prng.range (5.0f, 20.0f);
                p.fadeMs = prng.range (200.0f, 600.0f);
                p.sustain = prng.range (0.9f, 1.0f);
                p.division = grid ? 0 : 3 + prng.pick (2);
                p.tempoBpm = grid ? prng.range (10.0f, 36.0f) : prng.range (250.0f, 450.0f);
                p.hostSync = p.hostPlaying = grid;
                in.rapid = true;
                in.untilPaceChange = std::numeric_limits<int64_t>::max();
                segmentLeft = (int64_t) (rate * (grid ? 14.0 + 6.0 * prng.uniform() : 2.0 + 3.0 * prng.uniform()));
            }
            else
                in.untilPaceChange = std::min<int64_t> (in.untilPaceChange, (int64_t) rate);
        }
        else if (prng.chance (0.3))
            nudge (prng, p);
        int n = sc.blocks[bi++ % sc.blocks.size()];
        const double seconds = (double) std::max (n, 1) / rate;
        // The transport stops now and then (every few seconds on average) and starts again.
        if (! hostile && ! in.rapid && p.hostSync && p.hostPlaying && prng.chance (0.3 * seconds))
            p.hostPlaying = false;
        else if (! hostile && p.hostSync && ! p.hostPlaying && prng.chance (2.0 * seconds))
            p.hostPlaying = true;

        if (prng.chance (0.01))
            n = 0; // an empty block still takes the record in
        n = (int) std::min<int64_t> (n, total - done);
        for (int i = 0; i < n; ++i)
            in.next (l[(size_t) i], r[(size_t) i]);

        e->params = p;
        e->process (l.data(), r.data(), n);
        if (done + n > writeFrom)
        {
            const int skip = (int) std::max<int64_t> (0, writeFrom - done);
            out.write (l.data() + skip, r.data() + skip, n - skip);
        }

        // The host's transport moves on by the block (and now and then loops back).
        if (std::isfinite (p.ppqPosition) && std::isfinite (p.tempoBpm) && std::fabs (p.ppqPosition) < 1e12)
        {
            if (p.hostPlaying)
                p.ppqPosition += (double) n / rate * (double) p.tempoBpm / 60.0;
            if (! in.rapid && prng.chance (0.2 * seconds))
                p.ppqPosition = 4.0 * prng.pick (16); // the host loops back
        }
        done += n;
        segmentLeft -= n;
    }
    return std::max<int64_t> (0, done - writeFrom);
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s OUTDIR [--hostile]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const bool withHostile = argc > 2 && std::strcmp (argv[2], "--hostile") == 0;

    const std::vector<Scenario> scenarios = {
        { 48000.0, 20.0, { 512 }, 1 },
        { 44100.0, 12.0, { 64, 16, 1, 7, 4096, 33 }, 2 },
        { 96000.0, 8.0, { 4096, 512, 255, 3 }, 3, 5.0, 44100.0 },
        { 22050.0, 14.0, { 16, 1, 2, 1023, 64 }, 4 },
        { 48000.0, 6.0, { 1 }, 5 },
        { 48000.0, 10.0, { 16, 17, 31, 64, 100, 1000, 4096 }, 6 },
        { 192000.0, 4.0, { 512, 64, 1, 4095 }, 7 },
    };
    // Past the modulation clock's wrap: only the last seconds are written.
    Scenario longRun { 22050.0, 104.0, { 4096, 64, 1000 }, 8 };
    longRun.writeFrom = 97.0;
    longRun.reverbHeld = true;

    int64_t frames[3] = { 0, 0, 0 };
    bool finite = true;
    const struct
    {
        const char* name;
        Mod mod;
        bool hostile;
    } outputs[3] = { { "engine-modoff.f32", Mod::off, false }, { "engine-modon.f32", Mod::on, false },
                     { "engine-hostile.f32", Mod::on, true } };
    for (int o = 0; o < (withHostile ? 3 : 2); ++o)
    {
        Writer w (dir + "/" + outputs[o].name);
        if (! w.ok())
            return 2;
        for (size_t s = 0; s < scenarios.size(); ++s)
        {
            Scenario sc = scenarios[s];
            sc.seed += 100 * (uint64_t) o;
            if (outputs[o].hostile)
                sc.seconds = std::min (sc.seconds, 2.0);
            frames[o] += renderScenario (sc, outputs[o].mod, outputs[o].hostile, w);
        }
        if (outputs[o].mod == Mod::on && ! outputs[o].hostile)
            frames[o] += renderScenario (longRun, Mod::on, false, w);
        if (w.nonFinite > 0)
        {
            std::fprintf (stderr, "%s: %lld non-finite output samples\n", outputs[o].name, (long long) w.nonFinite);
            finite = false;
        }
        std::printf ("%s: %lld frames\n", outputs[o].name, (long long) frames[o]);
    }
    return finite ? 0 : 1;
}
