// SSoundPackageFloat: the reusable two-channel buffer that a sound-data
// loader reads one segment into.
//
// Left and right lie in separate buffers of 32-bit floats (not interleaved).
// The package starts with room for 441000 frames (10 s at 44100 Hz); Reserve
// resizes both buffers to exactly the frames asked for, so a task reuses one
// package for every segment and only a segment of another size reallocates.
//
// A plain value owned by the thread that runs the task.
#pragma once

#include "SRangeTime.h"

#include <cstdint>
#include <vector>

class SSoundPackageFloat {
public:
    static constexpr uint32_t kInitialCapacity = 441000;
    static constexpr int32_t kDefaultSampleRate = 44100;

    SSoundPackageFloat();

    // Makes both buffers exactly frames long (frame count 0); an equal
    // request changes nothing.
    void Reserve(uint32_t frames);
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetFrameCount() const { return m_FrameCount; }
    // At most the capacity.
    void SetFrameCount(uint32_t frames);
    int32_t GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(int32_t rate) { m_SampleRate = rate; }
    // How often Reserve had to reallocate.
    uint32_t GetReallocations() const { return m_Reallocations; }

    float* GetLeft() { return m_Left.data(); }
    float* GetRight() { return m_Right.data(); }
    const float* GetLeft() const { return m_Left.data(); }
    const float* GetRight() const { return m_Right.data(); }

    // Scans one channel (1 the right, else the left) over the range (frames at
    // the package's rate, cut to the frame count; none or an empty range is
    // the whole package). Maximum and minimum start at 0; returns the offset
    // from the range's first frame of the last sample that widened them.
    uint32_t GetPeaks(float* maximum, float* minimum, int channel, const SRangeTime* range) const;
    // The same in two steps over frames [first, end) (cut to the frame
    // count): the values alone, one fast pass; then, when wanted, the offset
    // from first of the last sample that widened them (the first sample at
    // the maximum or at the minimum, whichever comes later).
    void GetPeakValues(float& maximum, float& minimum, int channel, uint32_t first, uint32_t end) const;
    uint32_t GetPeakOffset(float maximum, float minimum, int channel, uint32_t first, uint32_t end) const;
    // The frame of the range where the signal crosses upward through zero
    // most cleanly in both channels, or -1 when no channel crosses upward.
    int64_t FindBestUpZero(const SRangeTime* range) const;
    // Left and right samples alternating; empty when no frames were read.
    std::vector<float> GetInterleaved() const;
    // The same into a caller's buffer, which keeps its memory between segments.
    void GetInterleaved(std::vector<float>& interleaved) const;

    // The frames [first, end) of a range as GetPeaks scans them.
    void FrameRange(const SRangeTime* range, uint32_t& first, uint32_t& end) const;
    // The same for a package of frameCount frames at the rate.
    static void FrameRange(const SRangeTime* range, uint32_t frameCount, int32_t rate, uint32_t& first, uint32_t& end);

    // GetPeakOffset and FindBestUpZero over frames [first, end) of a
    // caller's channel buffers (no cut to a frame count).
    static uint32_t PeakOffset(const float* samples, uint32_t first, uint32_t end, float maximum, float minimum);
    static int64_t FindBestUpZero(const float* left, const float* right, uint32_t first, uint32_t end);

private:
    uint32_t m_Capacity = 0;
    uint32_t m_FrameCount = 0;
    int32_t m_SampleRate = kDefaultSampleRate;
    uint32_t m_Reallocations = 0;
    std::vector<float> m_Left;
    std::vector<float> m_Right;
};
