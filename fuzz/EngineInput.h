#pragma once

// The byte layout the engine fuzz target reads, shared with the seed writer: a sample rate, a
// flag byte, then at most kMaxBlocks blocks. Each block starts with a byte whose low bit says a whole Params record
// follows (raw floats, so any bit pattern - NaN, infinities, huge, negative - can arrive), then the
// block size and a level byte (a gain shift, or silence), then the samples as 16-bit pairs. Missing bytes read as zero.

#include "ByteStream.h"
#include "Engine.h"

namespace engineinput
{
// Every field of the record, in one fixed order.
template <typename Visit>
void forEachField (tindermoor::Engine::Params& p, Visit&& visit)
{
    for (float* f : { &p.mix, &p.tempoBpm, &p.pitch, &p.sustain, &p.glitch, &p.dimension, &p.lofi,
                      &p.downsample, &p.smear, &p.filter, &p.reverb, &p.satDrive, &p.satBias, &p.inputGainDb,
                      &p.thresholdDb, &p.fadeMs, &p.releaseMs, &p.spread, &p.lofiMod, &p.decay, &p.reverbLowCut })
        visit (*f);
    for (bool* b : { &p.pitchSnap, &p.freeze, &p.reverse, &p.autoThreshold, &p.reverbMod, &p.inFx, &p.tilt,
                     &p.hostSync, &p.hostPlaying })
        visit (*b);
    visit (p.division);
    visit (p.ppqPosition);
}

constexpr uint32_t kMinRate = 8000, kMaxRate = 768000;
constexpr int kMaxBlock = 1024;
constexpr int kMaxBlocks = 16;
constexpr uint8_t kSkipWarmup = 1;
constexpr uint8_t kNewParams = 1;
constexpr uint8_t kSilent = 0x80; // in the level byte: the block's input is silence, no samples follow

// Half of the values give a common rate (so prepared engines can be reused), the other half any
// whole rate of the range.
constexpr uint32_t kCommonRates[] = { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200,
                                      96000, 176400, 192000, 352800, 384000, 705600, 768000, 48000 };
inline double sampleRateFrom (uint32_t v)
{
    if ((v & 0x80000000u) == 0)
        return (double) kCommonRates[v % 16];
    return (double) (kMinRate + (v & 0x7FFFFFFFu) % (kMaxRate - kMinRate + 1));
}
inline uint32_t commonRate (int index) { return (uint32_t) index; }
inline uint32_t anyRate (uint32_t rate) { return 0x80000000u | (rate - kMinRate); }
inline int blockSizeFrom (uint16_t v) { return 1 + (int) (v % kMaxBlock); }
} // namespace engineinput
