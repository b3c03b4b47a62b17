// Every one of the 2^32 float inputs through tanhOf (both its builds), compared bit for bit
// with the platform's tanhf. Exits non-zero on the first difference. Optional argument: threads.
#include "TanhLanes.h"

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
std::atomic<uint64_t> mismatches { 0 };

void sweep (uint64_t from, uint64_t to)
{
    float in[64], lanes[64], plain[64];
    for (uint64_t base = from; base < to; base += 64)
    {
        for (int i = 0; i < 64; ++i)
        {
            const uint32_t bits = (uint32_t) (base + (uint64_t) i);
            std::memcpy (&in[i], &bits, 4);
        }
        tindermoor::tanhOf (in, lanes, 64);
        tindermoor::tanhOfPlain (in, plain, 64);
        for (int i = 0; i < 64; ++i)
        {
            const float ref = std::tanh (in[i]);
            uint32_t a, b, c;
            std::memcpy (&a, &ref, 4);
            std::memcpy (&b, &lanes[i], 4);
            std::memcpy (&c, &plain[i], 4);
            if ((a != b || a != c) && mismatches.fetch_add (1) < 10)
                std::printf ("input 0x%08" PRIx32 ": tanhf 0x%08" PRIx32 ", tanhOf 0x%08" PRIx32 ", plain 0x%08" PRIx32 "\n",
                             (uint32_t) (base + (uint64_t) i), a, b, c);
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    const int threads = argc > 1 ? std::max (1, std::atoi (argv[1])) : 1;
    const auto start = std::chrono::steady_clock::now();
    const uint64_t total = 1ull << 32, share = total / (uint64_t) threads / 64 * 64;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back (sweep, share * (uint64_t) t, t + 1 == threads ? total : share * (uint64_t) (t + 1));
    for (auto& t : pool)
        t.join();
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::printf ("tanh sweep: %" PRIu64 " of 2^32 inputs differ from tanhf (%.1f s, %d thread%s)\n",
                 mismatches.load(), seconds, threads, threads == 1 ? "" : "s");
    return mismatches.load() == 0 ? 0 : 1;
}
