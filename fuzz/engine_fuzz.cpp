// The engine alone, as any caller could drive it: any sample rate from 8 kHz to 768 kHz, any
// Params record between blocks (NaN, infinities, huge and negative values included), any block
// size, input within +-16 full scale. The output must stay finite.

#include "EngineInput.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace
{
// Preparing allocates and clears up to 200 MB. Each rate seen keeps an engine prepared at it and
// a working copy of the same size, so an input starts from a copy of a freshly prepared engine
// without allocating. A few rates are kept at a time.
tindermoor::Engine& freshAt (double rate)
{
    struct Prepared
    {
        tindermoor::Engine pristine, work;
    };
    static std::map<double, std::unique_ptr<Prepared>> prepared;

    auto found = prepared.find (rate);
    if (found == prepared.end())
    {
        if (prepared.size() >= 4)
            prepared.clear();
        auto entry = std::make_unique<Prepared>();
        entry->pristine.prepare (rate, engineinput::kMaxBlock);
        entry->pristine.rng = 0x9E3779B9u;
        found = prepared.emplace (rate, std::move (entry)).first;
    }
    auto& entry = *found->second;
    entry.work = entry.pristine;
    return entry.work;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    bytestream::Reader in { data, size };
    const double rate = engineinput::sampleRateFrom (in.take<uint32_t>());
    const auto flags = in.take<uint8_t>();

    auto& engine = freshAt (rate);
    if (flags & engineinput::kSkipWarmup)
        engine.warmup = 0;

    float left[engineinput::kMaxBlock], right[engineinput::kMaxBlock];
    tindermoor::Engine::Params params;

    for (int block = 0; block < engineinput::kMaxBlocks && in.size > 0; ++block)
    {
        if (in.take<uint8_t>() & engineinput::kNewParams)
            engineinput::forEachField (params, [&] (auto& field) { in.read (field); });

        const int n = engineinput::blockSizeFrom (in.take<uint16_t>());
        const auto level = in.take<uint8_t>();
        const float gain = std::ldexp (1.0f, (int) (level % 20) - 15); // up to 16 full scale
        for (int i = 0; i < n; ++i)
        {
            const bool silent = (level & engineinput::kSilent) != 0;
            left[i] = silent ? 0.0f : (float) in.take<int16_t>() / 32768.0f * gain;
            right[i] = silent ? 0.0f : (float) in.take<int16_t>() / 32768.0f * gain;
        }

        engine.params = params;
        engine.process (left, right, n);

        for (int i = 0; i < n; ++i)
            if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
            {
                std::fprintf (stderr, "non-finite output in block %d at sample %d (rate %.0f)\n", block, i, rate);
                std::abort();
            }
    }
    return 0;
}
