/*
 * Stores one stretch of stereo audio in two buffers of equal length and measures the frames in it.
 * Reserve sets the size and SetFrameCount then says how many of those frames count, in that order,
 * because a new size resets the count to 0. The measuring methods turn a time range into frames
 * [first, end) through FrameRange and scan just those. The static variants work on a caller's
 * buffers, so both uses follow the same rules.
 */
#include "SSoundPackageFloat.h"

#include "SWaveFramePeaks.h"

#include <algorithm>
#include <cmath>

SSoundPackageFloat::SSoundPackageFloat()
    : m_Capacity(kInitialCapacity), m_Left(kInitialCapacity), m_Right(kInitialCapacity)
{
}

void SSoundPackageFloat::Reserve(uint32_t frames)
{
    // With an equal size the old samples and the old frame count stay in place until they are
    // overwritten, so a caller must set the count for each new segment.
    if (frames == m_Capacity)
        return;
    // Replace rather than resize, so the memory really shrinks with the request.
    std::vector<float>(frames).swap(m_Left);
    std::vector<float>(frames).swap(m_Right);
    m_Capacity = frames;
    m_FrameCount = 0;
    ++m_Reallocations;
}

void SSoundPackageFloat::SetFrameCount(uint32_t frames)
{
    // Both buffers are m_Capacity long, so this cap is what keeps the loops over m_FrameCount
    // inside them.
    m_FrameCount = std::min(frames, m_Capacity);
}

void SSoundPackageFloat::FrameRange(const SRangeTime* range, uint32_t& first, uint32_t& end) const
{
    FrameRange(range, m_FrameCount, m_SampleRate, first, end);
}

void SSoundPackageFloat::FrameRange(const SRangeTime* range, uint32_t frameCount, int32_t rate, uint32_t& first,
                                    uint32_t& end)
{
    first = 0;
    end = frameCount;
    if (!range || range->GetLength() <= STime(0.0))
        return;
    // Rounds to the nearest frame: at 44100 Hz, 0.1 s becomes frame 4410. The limits are applied
    // while the value is still a double, because converting a negative or too large double to
    // uint32_t is undefined.
    const auto toFrame = [&](const STime& t) {
        const double f = std::floor(t.GetDoubleValue() * rate + 0.5);
        return f <= 0.0 ? 0u : uint32_t(std::min<double>(f, frameCount));
    };
    first = toFrame(range->GetStart());
    // The end can't fall before the start. With 4410 frames at 44100 Hz, a range from 0.2 s to 0.3
    // s gives 4410 for both, an empty scan rather than the whole package.
    end = std::max(first, toFrame(range->GetEnd()));
}

uint32_t SSoundPackageFloat::GetPeaks(float* maximum, float* minimum, int channel, const SRangeTime* range) const
{
    uint32_t first = 0, end = 0;
    FrameRange(range, first, end);
    float hi = 0.0f, lo = 0.0f;
    GetPeakValues(hi, lo, channel, first, end);
    if (maximum)
        *maximum = hi;
    if (minimum)
        *minimum = lo;
    return GetPeakOffset(hi, lo, channel, first, end);
}

void SSoundPackageFloat::GetPeakValues(float& maximum, float& minimum, int channel, uint32_t first, uint32_t end) const
{
    end = std::min(end, m_FrameCount);
    // A first frame beyond the frame count would turn the interval around; the max makes it empty
    // instead.
    const uint32_t bounds[2] = {first, std::max(first, end)};
    SWaveFramePeaks::Frame peaks;
    SWaveFramePeaks::Scan(channel == 1 ? m_Right.data() : m_Left.data(), 0, bounds, bounds + 1, 1, &peaks);
    maximum = peaks.first;
    minimum = peaks.second;
}

uint32_t SSoundPackageFloat::GetPeakOffset(float maximum, float minimum, int channel, uint32_t first,
                                           uint32_t end) const
{
    return PeakOffset(channel == 1 ? m_Right.data() : m_Left.data(), first, std::min(end, m_FrameCount), maximum,
                      minimum);
}

uint32_t SSoundPackageFloat::PeakOffset(const float* samples, uint32_t first, uint32_t end, float maximum,
                                        float minimum)
{
    // A scan from the start raises the maximum for the last time at the
    // first sample equal to it, and lowers the minimum likewise.
    bool maxFound = !(maximum > 0.0f), minFound = !(minimum < 0.0f);
    uint32_t offset = 0;
    // For samples 0.2, 0.5, -0.3, 0.5 with peaks 0.5 and -0.3, the maximum is met at offset 1 and
    // the minimum at 2, so the result is 2 and the second 0.5 is not visited. Exact comparison
    // works because the peaks are copies of samples.
    for (uint32_t i = first; i < end && !(maxFound && minFound); ++i) {
        const float s = samples[i];
        if (!maxFound && s == maximum) {
            maxFound = true;
            offset = i - first;
        } else if (!minFound && s == minimum) {
            minFound = true;
            offset = i - first;
        }
    }
    return offset;
}

int64_t SSoundPackageFloat::FindBestUpZero(const SRangeTime* range) const
{
    uint32_t first = 0, end = 0;
    FrameRange(range, first, end);
    return FindBestUpZero(m_Left.data(), m_Right.data(), first, end);
}

int64_t SSoundPackageFloat::FindBestUpZero(const float* left, const float* right, uint32_t first, uint32_t end)
{
    int64_t best = -1;
    float bestScore = 4.0f;
    // Written as i + 1 < end because end - 1 would wrap around when end is 0.
    for (uint32_t i = first; i + 1 < end; ++i) {
        const float l0 = left[i], l1 = left[i + 1], r0 = right[i], r1 = right[i + 1];
        const bool up = (l0 < 0.0f && l1 >= 0.0f) || (r0 < 0.0f && r1 >= 0.0f);
        if (!up)
            continue;
        // Measures how far the four samples lie from an ideal step of -0.005 to 0.005. A step from
        // -0.01 to 0.01 in both channels scores 4 * 0.005 = 0.02. A loud second channel raises the
        // score, so quiet crossings win.
        const float score =
            std::fabs(-0.005f - l0) + std::fabs(-0.005f - r0) + std::fabs(0.005f - l1) + std::fabs(0.005f - r1);
        if (score < bestScore) {
            bestScore = score;
            // This is an index into the buffers, not an offset from first as in PeakOffset. The
            // strict comparison above keeps the earliest of equal scores.
            best = i;
        }
    }
    return best;
}

std::vector<float> SSoundPackageFloat::GetInterleaved() const
{
    std::vector<float> interleaved;
    GetInterleaved(interleaved);
    return interleaved;
}

void SSoundPackageFloat::GetInterleaved(std::vector<float>& interleaved) const
{
    // Widened before doubling so the product can't overflow 32 bits.
    interleaved.resize(size_t(m_FrameCount) * 2);
    for (uint32_t i = 0; i < m_FrameCount; ++i) {
        interleaved[2 * size_t(i)] = m_Left[i];
        interleaved[2 * size_t(i) + 1] = m_Right[i];
    }
}
