// SWaveFramePeaks: the largest and the smallest sample of each of a run of
// consecutive summary frames, the inner loop of a waveform summary.
//
// Frame k covers the samples [firsts[k], ends[k]) of the stretch of audio
// whose sample base is the buffer's first (so buffer index i - base); no frame
// starts before base. For frames that follow each other, ends may be
// firsts + 1. A frame's
// maximum and minimum both start at 0, and a NaN sample never widens them (a
// frame of NaNs gives (0, 0)), so a frame of positive samples has the minimum
// 0. The results do not depend on how the samples are grouped: the scan uses
// the widest vector unit the processor has (chosen once) and is exact.
//
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

class SWaveFramePeaks {
public:
    using Frame = std::pair<float, float>; // (maximum, minimum)

    // One channel: out receives frames results.
    static void Scan(const float* samples, uint32_t base, const uint32_t* firsts, const uint32_t* ends, size_t frames,
                     Frame* out);
    // Two channels with the same frames, in one pass.
    static void Scan(const float* left, const float* right, uint32_t base, const uint32_t* firsts, const uint32_t* ends,
                     size_t frames, Frame* outLeft, Frame* outRight);
};
