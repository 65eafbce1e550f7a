#include "SSoundPackageFloat.h"

#include <algorithm>
#include <cmath>

SSoundPackageFloat::SSoundPackageFloat()
    : m_Capacity(kInitialCapacity), m_Left(kInitialCapacity), m_Right(kInitialCapacity)
{
}

void SSoundPackageFloat::Reserve(uint32_t frames)
{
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
    m_FrameCount = std::min(frames, m_Capacity);
}

void SSoundPackageFloat::FrameRange(const SRangeTime* range, uint32_t& first, uint32_t& end) const
{
    first = 0;
    end = m_FrameCount;
    if (!range || range->GetLength() <= STime(0.0))
        return;
    const auto toFrame = [&](const STime& t) {
        const double f = std::floor(t.GetDoubleValue() * m_SampleRate + 0.5);
        return f <= 0.0 ? 0u : uint32_t(std::min<double>(f, m_FrameCount));
    };
    first = toFrame(range->GetStart());
    end = std::max(first, toFrame(range->GetEnd()));
}

// The widest vector unit the processor has, chosen once when the library loads.
// Defined before its first use: clang refuses to make a function multiversioned
// once a call to it has been seen. Not in sanitizer builds: the chooser runs
// while the loader relocates the library, before the sanitizer's run-time is
// ready, and its instrumented code crashes there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TF_PEAKS_SANITIZED 1
#endif
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__) && !defined(TF_PEAKS_SANITIZED)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void SSoundPackageFloat::GetPeakValues(float& maximum, float& minimum, int channel, uint32_t first, uint32_t end) const
{
    const float* samples = channel == 1 ? m_Right.data() : m_Left.data();
    end = std::min(end, m_FrameCount);
    // Sixteen independent lanes without branches, so that the compiler keeps
    // them in vector registers; a NaN sample never widens a lane.
    constexpr uint32_t kLanes = 16;
    float hi[kLanes] = {}, lo[kLanes] = {};
    uint32_t i = first;
    for (; i + kLanes <= end; i += kLanes)
        for (uint32_t k = 0; k < kLanes; ++k) {
            const float s = samples[i + k];
            hi[k] = s > hi[k] ? s : hi[k];
            lo[k] = s < lo[k] ? s : lo[k];
        }
    for (; i < end; ++i) {
        const float s = samples[i];
        hi[0] = s > hi[0] ? s : hi[0];
        lo[0] = s < lo[0] ? s : lo[0];
    }
    maximum = *std::max_element(hi, hi + kLanes);
    minimum = *std::min_element(lo, lo + kLanes);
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

uint32_t SSoundPackageFloat::GetPeakOffset(float maximum, float minimum, int channel, uint32_t first,
                                           uint32_t end) const
{
    // A scan from the start raises the maximum for the last time at the
    // first sample equal to it, and lowers the minimum likewise.
    const float* samples = channel == 1 ? m_Right.data() : m_Left.data();
    end = std::min(end, m_FrameCount);
    bool maxFound = !(maximum > 0.0f), minFound = !(minimum < 0.0f);
    uint32_t offset = 0;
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
    int64_t best = -1;
    float bestScore = 4.0f;
    for (uint32_t i = first; i + 1 < end; ++i) {
        const float l0 = m_Left[i], l1 = m_Left[i + 1], r0 = m_Right[i], r1 = m_Right[i + 1];
        const bool up = (l0 < 0.0f && l1 >= 0.0f) || (r0 < 0.0f && r1 >= 0.0f);
        if (!up)
            continue;
        const float score =
            std::fabs(-0.005f - l0) + std::fabs(-0.005f - r0) + std::fabs(0.005f - l1) + std::fabs(0.005f - r1);
        if (score < bestScore) {
            bestScore = score;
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
    interleaved.resize(size_t(m_FrameCount) * 2);
    for (uint32_t i = 0; i < m_FrameCount; ++i) {
        interleaved[2 * size_t(i)] = m_Left[i];
        interleaved[2 * size_t(i) + 1] = m_Right[i];
    }
}
