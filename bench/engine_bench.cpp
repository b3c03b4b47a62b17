#include "Engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Two seconds of quiet noise with a short decaying burst (a struck note's attack) every
// clickSpacing samples; looped by the runs.
std::vector<float> makeInput (int clickSpacing)
{
    std::vector<float> x (96000);
    uint32_t s = 0x12345678u;
    for (size_t i = 0; i < x.size(); ++i)
    {
        s = s * 1664525u + 1013904223u;
        x[i] = 0.002f * ((float) (s >> 8) / 16777216.0f - 0.5f);
    }
    for (size_t i = 1000; i + 480 < x.size(); i += (size_t) clickSpacing)
        for (size_t k = 0; k < 480; ++k)
            x[i + k] = 0.8f * std::exp (-(float) k / 96.0f) * ((k % 2) ? 1.0f : -1.0f);
    return x;
}

int activeVoices (const tindermoor::Engine& e)
{
    return (int) std::count_if (e.voices.begin(), e.voices.end(), [] (const auto& v) { return v.active; });
}

// Fills every voice with a captured slice at full level and freezes them: no new captures
// release them and nothing decays, so all three keep rendering grains.
void pinThreeVoices (tindermoor::Engine& e, tindermoor::Engine::Params& params)
{
    const tindermoor::Engine::Voice* source = nullptr;
    for (const auto& v : e.voices)
        if (v.len > 0)
            source = &v;
    if (source == nullptr)
        return;
    for (auto& v : e.voices)
    {
        if (v.len == 0)
        {
            v.buf = source->buf; // same size: no allocation
            v.len = source->len;
        }
        v.active = true;
        v.releasing = false;
        v.pendingStart = false;
        v.fadeEnv = 1.0f;
        v.fadeInc = 0.0f;
        v.decayEnv = 1.0f;
    }
    e.capturePending = false; // a slice still being recorded would release them
    params.freeze = true;
}

void runEngine (benchmark::State& state, tindermoor::Engine::Params params, int clickSpacing, int wantVoices)
{
    auto engine = std::make_unique<tindermoor::Engine>();
    engine->params = params;
    engine->prepare (kRate, kBlock);
    engine->rng = 0x9E3779B9u;

    const std::vector<float> input = makeInput (clickSpacing);
    std::vector<float> left (kBlock), right (kBlock);
    size_t pos = 0;
    int minVoices = 3;

    auto block = [&] {
        for (int i = 0; i < kBlock; ++i)
        {
            left[(size_t) i] = input[pos];
            right[(size_t) i] = 0.7f * input[pos];
            pos = (pos + 1) % input.size();
        }
        engine->params = params;
        engine->process (left.data(), right.data(), kBlock);
    };

    // Past the detector's warm-up and the first captures.
    for (int i = 0; i < (int) (2.0 * kRate) / kBlock; ++i)
        block();
    if (wantVoices == 3)
        pinThreeVoices (*engine, params);

    for (auto _ : state)
    {
        block();
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
        minVoices = std::min (minVoices, activeVoices (*engine));
    }

    if (minVoices < wantVoices)
        state.SkipWithError ("the voices did not stay busy");

    const double samples = (double) state.iterations() * kBlock;
    state.SetItemsProcessed ((int64_t) samples);
    state.counters["samples_per_s"] = benchmark::Counter (samples, benchmark::Counter::kIsRate);
    state.counters["realtime_x"] = benchmark::Counter (samples / kRate, benchmark::Counter::kIsRate);
    state.counters["min_voices"] = minVoices;
}

void BM_EngineDefaultClickEvery500ms (benchmark::State& state)
{
    runEngine (state, tindermoor::Engine::Params {}, 24000, 1);
}

void BM_EngineMayhemThreeVoices (benchmark::State& state)
{
    tindermoor::Engine::Params p;
    p.glitch = 1.0f;
    p.tilt = true;
    p.tempoBpm = 240.0f;
    p.division = 4;    // 62.5 ms slices
    p.sustain = 0.99f; // no decay
    p.releaseMs = 5.0f;
    runEngine (state, p, 7200, 3); // captures every 150 ms until the voices are pinned
}
} // namespace

BENCHMARK (BM_EngineDefaultClickEvery500ms);
BENCHMARK (BM_EngineMayhemThreeVoices);
