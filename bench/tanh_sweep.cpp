// Every one of the 2^32 float inputs through the lane functions (tanhOf in both its builds,
// sinOf), compared bit for bit with the platform's tanhf and sinf. Exits non-zero on any
// difference. Optional argument: threads.
#include "SinLanes.h"
#include "TanhLanes.h"

#include <algorithm>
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
struct Check
{
    const char* name;
    void (*lanes) (const float*, float*, int) noexcept;
    float (*reference) (float);
    // Shared by all threads; atomic so concurrent increments are not lost.
    std::atomic<uint64_t> mismatches { 0 };
};

// Named float wrappers give the table one float(float) target for the overloaded std::tanh and
// std::sin.
float tanhf_ (float x) { return std::tanh (x); }
float sinf_ (float x) { return std::sin (x); }

Check checks[] = { { "tanhOf", tindermoor::tanhOf, tanhf_ },
                   { "tanhOfPlain", tindermoor::tanhOfPlain, tanhf_ },
                   { "sinOf", tindermoor::sinOf, sinf_ } };

void sweep (uint64_t from, uint64_t to)
{
    float in[64], out[64];
    for (uint64_t base = from; base < to; base += 64)
    {
        for (int i = 0; i < 64; ++i)
        {
            // Each 32-bit value is copied in as a float bit pattern, so NaNs, infinities and
            // denormals are swept too.
            const uint32_t bits = (uint32_t) (base + (uint64_t) i);
            std::memcpy (&in[i], &bits, 4);
        }
        for (Check& c : checks)
        {
            c.lanes (in, out, 64);
            for (int i = 0; i < 64; ++i)
            {
                const float ref = c.reference (in[i]);
                uint32_t a, b;
                std::memcpy (&a, &ref, 4);
                std::memcpy (&b, &out[i], 4);
                // fetch_add returns the earlier count, so only the first ten mismatches of each
                // function are printed across all threads, while every one is counted.
                if (a != b && c.mismatches.fetch_add (1) < 10)
                    std::printf ("%s: input 0x%08" PRIx32 ": platform 0x%08" PRIx32 ", lanes 0x%08" PRIx32 "\n", c.name,
                                 (uint32_t) (base + (uint64_t) i), a, b);
            }
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    // A non-numeric argument gives 0 from atoi and is raised to 1.
    const int threads = argc > 1 ? std::max (1, std::atoi (argv[1])) : 1;
    const auto start = std::chrono::steady_clock::now();
    // Each share is rounded down to a multiple of 64 and the last thread runs to total, so every
    // range length is a multiple of 64: with 3 threads the shares are 1431655744, and the last
    // covers 1431655808.
    const uint64_t total = 1ull << 32, share = total / (uint64_t) threads / 64 * 64;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back (sweep, share * (uint64_t) t, t + 1 == threads ? total : share * (uint64_t) (t + 1));
    for (auto& t : pool)
        t.join();
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    bool ok = true;
    for (const Check& c : checks)
    {
        std::printf ("lane sweep: %s differs from the platform for %" PRIu64 " of 2^32 inputs\n", c.name, c.mismatches.load());
        ok = ok && c.mismatches.load() == 0;
    }
    std::printf ("lane sweep: %.1f s, %d thread%s; sin lanes %s on this processor\n", seconds, threads, threads == 1 ? "" : "s",
                 tindermoor::sinLanesInUse() ? "in use" : "not in use (sinOf is sinf)");
    return ok ? 0 : 1;
}
