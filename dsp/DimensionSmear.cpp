#include "DimensionSmear.h"
#include "HotPath.h"
#include "SinLanes.h"

#include <algorithm>
#include <cmath>

namespace tindermoor
{
namespace
{
// Allpass delays in seconds; the right chain is 1.087 times longer to decorrelate the sides.
constexpr float kSmearLeft[Smear::kStages] = { 0.0047f, 0.0083000008f, 0.013100001f,
                                               0.019700002f, 0.027100002f, 0.037900005f };
constexpr float kSmearRight[Smear::kStages] = { 0.0051089004f, 0.0090221008f, 0.014239701f,
                                                0.021413902f, 0.029457701f, 0.041197307f };

int smearDelay (float seconds, float srf)
{
    const int d = (int) (seconds * srf);
    return d < 2 ? 1 : d;
}
} // namespace

void Dimension::prepare (double sr)
{
    sampleRate = sr;
    const int len = (int) (0.04 * sr) + 4;
    lineA.prepare (len);
    lineB.prepare (len);
    phase = 0.0f;
}

void Dimension::reset()
{
    lineA.clear();
    lineB.clear();
}

void Dimension::process (float& left, float& right, float a)
{
    process (&left, &right, &a, 1);
}

// A step at a time over the block so that the sines of successive samples overlap; each
// sample meets the same arithmetic in the same order as when processed alone.
TINDERMOOR_HOT_PATH void Dimension::process (float* left, float* right, const float* amount, int n)
{
    const float srf = (float) sampleRate;
    for (int start = 0; start < n; start += kBlock)
    {
        const int len = std::min (kBlock, n - start);
        float* l = left + start;
        float* r = right + start;
        const float* a = amount + start;
        float ph[kBlock], dA[kBlock], dB[kBlock];

        // At or below 0.001 the phase stands still and the sample only feeds the lines.
        const float step = 0.43f / srf;
        float p = phase;
        for (int i = 0; i < len; ++i)
        {
            if (a[i] <= 0.001f)
                continue;
            p += step;
            if (p >= 1.0f)
                p -= 1.0f;
            ph[i] = p;
        }
        phase = p;

        float sines[2 * kBlock]; // both taps' sines; 0 where idle
        for (int i = 0; i < len; ++i)
        {
            const bool idle = a[i] <= 0.001f;
            sines[i] = idle ? 0.0f : 6.2831855f * ph[i];
            sines[len + i] = idle ? 0.0f : 6.2831855f * (ph[i] + 0.33f);
        }
        sinOf (sines, sines, 2 * len);
        for (int i = 0; i < len; ++i)
        {
            if (a[i] <= 0.001f)
                continue;
            const float sA = sines[i];
            const float sB = sines[len + i];
            dA[i] = (11.0f + 2.2f * sA) * 0.001f * srf;
            dB[i] = (16.5f + 2.2f * sB) * 0.001f * srf;
            if (! (dA[i] > 1.0f))
                dA[i] = 1.0f;
            if (! (dB[i] > 1.0f))
                dB[i] = 1.0f;
        }

        if (lineA.write == lineB.write && lineA.mask == lineB.mask)
        {
            // The lines move in step: one write position serves both.
            float* const bA = lineA.buf.data();
            float* const bB = lineB.buf.data();
            const int32_t mask = lineA.mask;
            int32_t w = lineA.write;
            auto read = [mask, &w] (const float* buf, float d) {
                const float pos = (float) w - d;
                const int32_t k = (int32_t) std::floor (pos);
                const float frac = pos - (float) k;
                const float y0 = buf[k & mask];
                const float y1 = buf[(k + 1) & mask];
                return y0 + (y1 - y0) * frac;
            };
            for (int i = 0; i < len; ++i)
            {
                // Fed even while idle, so that switching on plays without a gap.
                const float m = (l[i] + r[i]) * 0.5f;
                bA[w] = m;
                bB[w] = m;
                w = (w + 1) & mask;
                if (a[i] <= 0.001f)
                    continue;
                const float tapA = read (bA, dA[i]);
                const float tapB = read (bB, dB[i]);
                const float wt = 0.75f * a[i];
                l[i] = l[i] + (tapA - 0.45f * tapB) * wt;
                r[i] = r[i] + (tapB - 0.45f * tapA) * wt;
            }
            lineA.write = lineB.write = w;
            continue;
        }

        for (int i = 0; i < len; ++i)
        {
            // Fed even while idle, so that switching on plays without a gap.
            const float m = (l[i] + r[i]) * 0.5f;
            lineA.push (m);
            lineB.push (m);
            if (a[i] <= 0.001f)
                continue;
            const float tapA = lineA.read (dA[i]);
            const float tapB = lineB.read (dB[i]);
            const float w = 0.75f * a[i];
            l[i] = l[i] + (tapA - 0.45f * tapB) * w;
            r[i] = r[i] + (tapB - 0.45f * tapA) * w;
        }
    }
}

void Smear::prepare (double sr)
{
    const float srf = (float) sr;
    for (int i = 0; i < kStages; ++i)
    {
        left[i].prepare (smearDelay (kSmearLeft[i], srf));
        right[i].prepare (smearDelay (kSmearRight[i], srf));
    }
}

void Smear::reset()
{
    for (int i = 0; i < kStages; ++i)
    {
        left[i].clear();
        right[i].clear();
    }
}

// One allpass at a time over the block; each sample still passes the chain in order.
TINDERMOOR_HOT_PATH void Smear::process (float* l, float* r, const float* amount, int n)
{
    // A few samples: the set-up of twelve ring walks costs more than the samples themselves.
    if (n < kShortRun)
    {
        for (int i = 0; i < n; ++i)
            process (l[i], r[i], amount[i]);
        return;
    }
    for (int start = 0; start < n; start += kBlock)
    {
        const int len = std::min (kBlock, n - start);
        float* bl = l + start;
        float* br = r + start;
        const float* a = amount + start;
        float g[kBlock], yL[kBlock], yR[kBlock];
        for (int i = 0; i < len; ++i)
        {
            g[i] = 0.25f * a[i] + 0.45f;
            yL[i] = bl[i];
            yR[i] = br[i];
        }
        for (int k = 0; k < kStages; ++k)
        {
            for (Allpass* ap : { &left[k], &right[k] })
            {
                float* y = ap == &left[k] ? yL : yR;
                float* buf = ap->line.buf.data();
                const int32_t mask = ap->line.mask;
                const int32_t d = ap->delay;
                int32_t w = ap->line.write;
                // In runs where neither the read nor the write position wraps, so that both
                // walk the ring without masking.
                for (int i = 0; i < len;)
                {
                    const int32_t rd = (w - d) & mask;
                    const int seg = std::min (len - i, std::min (mask + 1 - w, mask + 1 - rd));
                    const float* src = buf + rd;
                    float* dst = buf + w;
                    float* yy = y + i;
                    const float* gg = g + i;
                    for (int j = 0; j < seg; ++j)
                    {
                        const float x = src[j];
                        const float v = yy[j] + gg[j] * x;
                        dst[j] = v;
                        yy[j] = x - gg[j] * v;
                    }
                    i += seg;
                    w = (w + seg) & mask;
                }
                ap->line.write = w;
            }
        }
        for (int i = 0; i < len; ++i)
        {
            bl[i] = bl[i] + (yL[i] - bl[i]) * a[i];
            br[i] = br[i] + (yR[i] - br[i]) * a[i];
        }
    }
}

void Smear::process (float& l, float& r, float a)
{
    const float g = 0.25f * a + 0.45f;
    float yL = l;
    float yR = r;
    for (int i = 0; i < kStages; ++i)
    {
        yL = left[i].process (yL, g);
        yR = right[i].process (yR, g);
    }
    l = l + (yL - l) * a;
    r = r + (yR - r) * a;
}

} // namespace tindermoor
