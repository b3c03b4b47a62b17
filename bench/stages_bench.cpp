// Cost of each effect and saturation stage on its own at amount 1, in ns per stereo sample.
#include "DimensionSmear.h"
#include "Engine.h"
#include "LoFiCrusher.h"
#include "Reverb.h"
#include "Saturation.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// The per-sample counters below assume kBlock samples per iteration, and runBlockStage walks the
// block in chunks of 64, so kBlock must stay a multiple of 64.
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

struct NoiseBlock
{
    NoiseBlock()
    {
        // The seed is fixed, so every benchmark that builds a NoiseBlock feeds the same noise.
        uint32_t s = 0x2545F491u;
        for (int i = 0; i < kBlock; ++i)
        {
            left[(size_t) i] = 0.5f * tindermoor::xorshiftBipolar (s);
            right[(size_t) i] = 0.5f * tindermoor::xorshiftBipolar (s);
        }
    }
    std::vector<float> left = std::vector<float> (kBlock);
    std::vector<float> right = std::vector<float> (kBlock);
};

void setPerSample (benchmark::State& state)
{
    // Counting iterations × kBlock samples as a rate and inverting it reports time per stereo
    // sample instead of samples per second.
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * kBlock,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One block of the same noise per iteration; the stage's state carries on between blocks.
template <typename F>
void runStage (benchmark::State& state, F&& f)
{
    // The input is built once, before the timed loop, and each sample is copied into l and r, so
    // the stage never overwrites the source.
    const NoiseBlock in;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            float l = in.left[(size_t) i], r = in.right[(size_t) i];
            f (l, r);
            // Without these the compiler could drop a stage whose results are never used.
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    setPerSample (state);
}

// Stages with a block form run a chunk at a time in the engine, and so here: f takes the two
// channels, 64 amounts and the count.
template <typename F>
void runBlockStage (benchmark::State& state, F&& f)
{
    const NoiseBlock in;
    std::vector<float> l (kBlock), r (kBlock);
    // The 64 ones match the chunk size passed to f, so every sample of a chunk runs at amount 1.
    const std::vector<float> amount (64, 1.0f);
    for (auto _ : state)
    {
        // The block is refilled each iteration so the stage sees the same noise rather than its
        // own last output; the copy falls inside the timed loop and is counted.
        l = in.left;
        r = in.right;
        // With kBlock 512 this makes 8 calls of 64 samples per iteration.
        for (int i = 0; i < kBlock; i += 64)
            f (l.data() + i, r.data() + i, amount.data(), 64);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }
    setPerSample (state);
}

void BM_TransistorStage (benchmark::State& state)
{
    tindermoor::TransistorStage stage;
    stage.prepare (kRate);
    runBlockStage (state, [&] (float* l, float* r, const float* a, int n) { stage.process (l, r, a, 0.5f, n); });
}
BENCHMARK (BM_TransistorStage);

void BM_TwoStageDrive (benchmark::State& state)
{
    tindermoor::TwoStageDrive drive;
    drive.prepare (kRate);
    const NoiseBlock in;
    std::vector<float> l (kBlock), r (kBlock);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; i += 64)
        {
            // run takes a channel index and separate input and output pointers, so it reads the
            // noise directly and needs no refill.
            drive.run (0, in.left.data() + i, l.data() + i, 64);
            drive.run (1, in.right.data() + i, r.data() + i, 64);
        }
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }
    setPerSample (state);
}
BENCHMARK (BM_TwoStageDrive);

void BM_LoFi (benchmark::State& state)
{
    tindermoor::LoFi lofi;
    lofi.prepare (kRate);
    runBlockStage (state, [&] (float* l, float* r, const float* a, int n) { lofi.process (l, r, a, 0.5f, n); });
}
BENCHMARK (BM_LoFi);

void BM_Crusher (benchmark::State& state)
{
    tindermoor::Crusher crusher;
    crusher.prepare (kRate);
    runStage (state, [&] (float& l, float& r) { crusher.process (l, r, 1.0f); });
}
BENCHMARK (BM_Crusher);

void BM_Dimension (benchmark::State& state)
{
    tindermoor::Dimension dim;
    dim.prepare (kRate);
    runBlockStage (state, [&] (float* l, float* r, const float* a, int n) { dim.process (l, r, a, n); });
}
BENCHMARK (BM_Dimension);

void BM_Smear (benchmark::State& state)
{
    tindermoor::Smear smear;
    smear.prepare (kRate);
    runStage (state, [&] (float& l, float& r) { smear.process (l, r, 1.0f); });
}
BENCHMARK (BM_Smear);

void prepareReverb (tindermoor::Reverb& reverb, const benchmark::State& state)
{
    reverb.prepare (kRate);
    // The first argument switches modulation and the second picks the decay, giving the three
    // combinations registered below.
    reverb.modOn = state.range (0) != 0;
    reverb.setDecay (state.range (1) != 0 ? 0.97f : 0.5f);
}

// The one-sample call, as a caller outside the engine would use it.
void BM_ReverbPerSample (benchmark::State& state)
{
    tindermoor::Reverb reverb;
    prepareReverb (reverb, state);
    runStage (state, [&] (float& l, float& r) { reverb.process (l, r, 1.0f); });
}
BENCHMARK (BM_ReverbPerSample)->ArgNames ({ "mod", "infinite" })->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 1, 1 });

// The block call the engine makes, 64 samples at a time.
void BM_ReverbBlock (benchmark::State& state)
{
    tindermoor::Reverb reverb;
    prepareReverb (reverb, state);
    runBlockStage (state, [&] (float* l, float* r, const float* a, int n) { reverb.process (l, r, a, n); });
}
BENCHMARK (BM_ReverbBlock)->ArgNames ({ "mod", "infinite" })->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 1, 1 });

// The whole engine at its worst: every stage at amount 1, Mayhem on, glitch 1, three voices
// busy (frozen, so they never end and no capture replaces them).
std::unique_ptr<tindermoor::Engine> worstCaseEngine (double rate)
{
    tindermoor::Engine::Params p;
    p.tempoBpm = 120.0f;
    p.division = 1;
    p.glitch = 1.0f;
    p.tilt = true;
    p.freeze = true;
    p.pitch = 5.0f;
    p.dimension = 1.0f;
    p.lofi = 1.0f;
    p.lofiMod = 1.0f;
    p.downsample = 1.0f;
    p.smear = 1.0f;
    p.filter = 1.0f;
    p.reverb = 1.0f;
    p.satDrive = 1.0f;
    p.reverbMod = true;
    p.inFx = true;

    auto e = std::make_unique<tindermoor::Engine>();
    e->params = p;
    e->prepare (rate, 512);
    // A fixed engine seed keeps its random choices the same from run to run.
    e->rng = 0x9E3779B9u;
    // An empty block still takes the record in, before the voices are written by hand.
    e->process (nullptr, nullptr, 0);

    uint32_t s = 0xACE1u;
    const int len = e->captureLen;
    for (auto& v : e->voices)
    {
        // Each voice gets noise for the captured length plus twice preRoll.
        for (int j = 0; j < len + 2 * e->preRoll; ++j)
        {
            v.left ((size_t) j) = 0.5f * tindermoor::xorshiftBipolar (s);
            v.right ((size_t) j) = 0.5f * tindermoor::xorshiftBipolar (s);
        }
        // Every voice is set active and not releasing at full level, with fadeInc 0 so the fade
        // never moves.
        v.len = len;
        v.active = true;
        v.releasing = false;
        v.decayEnv = 1.0f;
        v.fadeEnv = 1.0f;
        v.fadeInc = 0.0f;
        v.periodLen = len;
        v.elapsed = v.srcPos = 0.0;
        v.countdown = v.repeatCount = 0;
        v.pendingStart = false;
        for (auto& g : v.grains)
            g.active = false;
    }
    return e;
}

void runWorstCase (benchmark::State& state, int block, double rate)
{
    auto e = worstCaseEngine (rate);
    // One second of input at the given rate.
    const int length = (int) rate;
    std::vector<float> inL ((size_t) length), inR ((size_t) length);
    uint32_t s = 0x1F2E3D4Cu;
    for (int i = 0; i < length; ++i)
    {
        inL[(size_t) i] = 0.3f * tindermoor::xorshiftBipolar (s);
        inR[(size_t) i] = 0.3f * tindermoor::xorshiftBipolar (s);
    }
    std::vector<float> l ((size_t) block), r ((size_t) block);
    int pos = 0;
    for (auto _ : state)
    {
        // The read position wraps once the next block would run past the end: at 48000 with
        // 4096-sample blocks, 11 blocks fit before it returns to 0.
        if (pos + block > length)
            pos = 0;
        std::copy (inL.begin() + pos, inL.begin() + pos + block, l.begin());
        std::copy (inR.begin() + pos, inR.begin() + pos + block, r.begin());
        e->process (l.data(), r.data(), block);
        benchmark::DoNotOptimize (l.data());
        pos += block;
    }
    // Voices are counted after the run, so the counter shows how many were still busy at the end.
    int busy = 0;
    for (const auto& v : e->voices)
        busy += v.active ? 1 : 0;
    const double samples = (double) state.iterations() * block;
    state.counters["per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Audio seconds rendered, taken as a rate over wall time, gives how many times faster than
    // real time the engine ran.
    state.counters["x_realtime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
    state.counters["voices"] = busy;
}

// 48 kHz, block size as argument: hosts that split blocks at automation points call with 1-32.
void BM_EngineWorstCase (benchmark::State& state)
{
    runWorstCase (state, (int) state.range (0), kRate);
}
BENCHMARK (BM_EngineWorstCase)->ArgName ("block")->Arg (1)->Arg (16)->Arg (64)->Arg (512)->Arg (4096);

// 512-sample blocks, sample rate as argument.
void BM_EngineWorstCaseRate (benchmark::State& state)
{
    runWorstCase (state, 512, (double) state.range (0));
}
BENCHMARK (BM_EngineWorstCaseRate)->ArgName ("rate")->Arg (44100)->Arg (96000)->Arg (192000);

} // namespace
