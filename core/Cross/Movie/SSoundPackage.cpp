#include "SSoundPackage.h"

#include "SRangeTime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr long kNewBufferShorts = 255; // 510 bytes
constexpr int32_t kFullLevel = 0x7FFFFFFF;
constexpr long kBestZeroLimit = 0x20000;
constexpr float kSampleScale = 1.0f / 32768.0f;

} // namespace

SSoundPackage::SSoundPackage()
{
    SSoundDesc::New();
    m_Buffer.NewArray(kNewBufferShorts);
}

SSoundPackage::~SSoundPackage() = default;

long SSoundPackage::SamplesPerFrame() const
{
    return std::max<long>(1, GetNumChannels());
}

long SSoundPackage::NumFrames() const
{
    return std::min(m_Buffer.GetItemsUsed(), m_Buffer.SizeArray() / SamplesPerFrame());
}

bool SSoundPackage::SetNumFrames(long frames)
{
    frames = std::max(0L, frames);
    const long samples = frames * SamplesPerFrame();
    if (!m_Buffer.GetHandle() && !m_Buffer.NewArray(samples))
        return false;
    if (m_Buffer.SizeArray() < samples && m_Buffer.ResizeArray(samples) < samples * SBufferShorts::ItemSize())
        return false;
    m_Buffer.SetItemsUsed(frames);
    return true;
}

long SSoundPackage::TimeToFrames(const STime& t) const
{
    const long rate = GetSampleRate();
    return long(t.GetTimeValue(int32_t(rate > 0 ? rate : 44100)));
}

void SSoundPackage::RangeToFrames(const SRangeTime* range, long& first, long& end) const
{
    const long frames = NumFrames();
    first = 0;
    end = frames;
    if (range) {
        first = std::clamp(TimeToFrames(range->GetStart()), 0L, frames);
        end = std::clamp(TimeToFrames(range->GetEnd()), first, frames);
    }
}

short SSoundPackage::Sample(long frame, long channel) const
{
    const long spf = SamplesPerFrame();
    return m_Buffer[frame * spf + (spf > 1 ? std::clamp(channel, 0L, spf - 1) : 0)];
}

long SSoundPackage::GetFrame(long i, long channel) const
{
    if (i < 0 || i >= NumFrames())
        return 0;
    if (channel == 2 && SamplesPerFrame() >= 2)
        return (long(Sample(i, 0)) + long(Sample(i, 1))) / 2;
    return Sample(i, channel);
}

void SSoundPackage::SetFrame(long i, long channel, long value)
{
    if (i < 0 || i >= NumFrames())
        return;
    const long spf = SamplesPerFrame();
    const long offset = (spf >= 2 && channel == 1) ? 1 : 0;
    m_Buffer[i * spf + offset] = short(value);
}

void SSoundPackage::FillIt(short value)
{
    const long samples = NumFrames() * SamplesPerFrame();
    for (long s = 0; s < samples; ++s)
        m_Buffer[s] = value;
}

void SSoundPackage::MixWith(const SSoundPackage& other)
{
    if (other.SamplesPerFrame() != SamplesPerFrame())
        return;
    const long samples = std::min(NumFrames(), other.NumFrames()) * SamplesPerFrame();
    for (long s = 0; s < samples; ++s)
        m_Buffer[s] = short(int32_t(m_Buffer[s]) + int32_t(other.m_Buffer[s]));
}

void SSoundPackage::SetupFade(const STime& length, uint32_t shape)
{
    m_FadeLength = length;
    m_FadeShape = shape;
    // A fade shorter than one frame happens within the first frame.
    const double frames = std::max(1.0, length.GetDoubleValue() * double(GetSampleRate()));
    const bool rising = shape == kFadeInLinear || shape == kFadeOutParabolic;
    m_FadeLevel = rising ? 0 : kFullLevel;
    m_FadeStep = int32_t(std::trunc((rising ? 2147483647.0 : -2147483647.0) / frames));
}

void SSoundPackage::FadeIt(const STime& t)
{
    const long frames = NumFrames();
    const long kept = TimeToFrames(t);
    if (kept < 0 || kept >= frames)
        return;
    const long spf = SamplesPerFrame();
    const bool parabolic = m_FadeShape == kFadeOutParabolic || m_FadeShape == kFadeInParabolic;
    for (long i = 0; i < frames - kept; ++i) {
        int32_t gain = m_FadeLevel >> 16;
        if (parabolic)
            gain = 0x8000 - ((gain * gain) >> 15);
        for (long c = 0; c < spf; ++c) {
            short& sample = m_Buffer[i * spf + c];
            sample = short((int32_t(sample) * gain) >> 15);
        }
        // The level stops at its end value instead of wrapping past it.
        m_FadeLevel = int32_t(std::clamp<int64_t>(int64_t(m_FadeLevel) + m_FadeStep, 0, kFullLevel));
    }
}

float SSoundPackage::GetAverage(long channel, const SRangeTime* range) const
{
    long first = 0, end = 0;
    RangeToFrames(range, first, end);
    if (end <= first)
        return 0.0f;
    int64_t sum = 0;
    for (long i = first; i < end; ++i)
        sum += std::labs(GetFrame(i, channel));
    const auto average = int16_t(std::min<int64_t>(sum / (end - first), 32767));
    return float(average) * kSampleScale;
}

long SSoundPackage::GetPeaks(long* max, long* min, long channel, const SRangeTime* range) const
{
    long first = 0, end = 0;
    RangeToFrames(range, first, end);
    const long side = channel == 1 ? 1 : 0;
    long high = 0, low = 0, index = 0;
    for (long i = first; i < end; ++i) {
        const long s = Sample(i, side);
        if (s > high) {
            high = s;
            index = i - first;
        } else if (s < low) {
            low = s;
            index = i - first;
        }
    }
    if (max)
        *max = high;
    if (min)
        *min = low;
    return index;
}

long SSoundPackage::GetPeaks(float* max, float* min, long channel, const SRangeTime* range) const
{
    long high = 0, low = 0;
    const long index = GetPeaks(&high, &low, channel, range);
    if (max)
        *max = float(short(high)) * kSampleScale;
    if (min)
        *min = float(short(low)) * kSampleScale;
    return index;
}

long SSoundPackage::FindBestUpZero(const SRangeTime* range) const
{
    long first = 0, last = NumFrames() - 1;
    if (range && range->GetLength() > 0.0) {
        long end = 0;
        RangeToFrames(range, first, end);
        last = end;
    }
    long best = -1, bestScore = kBestZeroLimit;
    for (long i = first; i <= last - 2; ++i) {
        const long l0 = Sample(i, 0), r0 = Sample(i, 1);
        const long l1 = Sample(i + 1, 0), r1 = Sample(i + 1, 1);
        if (!((l0 < 0 && l1 >= 0) || (r0 < 0 && r1 >= 0)))
            continue;
        const long score = std::labs(-256 - l0) + std::labs(-256 - r0) + std::labs(256 - l1) + std::labs(256 - r1);
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

long SSoundPackage::GetFramesInFloat(float* out, long maxCount, const SRangeTime* range, int factor) const
{
    if (!range || !(range->GetLength() > 0.0) || !out)
        return 0;
    const long spf = SamplesPerFrame();
    const long total = NumFrames() * spf;
    const long start = std::clamp(spf * TimeToFrames(range->GetStart()), 0L, total);
    const long wanted = spf * long(factor) * TimeToFrames(range->GetLength());
    const long count = std::max(0L, std::min({wanted, total - start, maxCount}));
    for (long k = 0; k < count; ++k)
        out[k] = float(m_Buffer[start + k]);
    return count;
}

void Silence_Buffer(void* buffer, long bytes)
{
    auto* p = static_cast<unsigned char*>(buffer);
    std::fill(p, p + std::max(0L, bytes), 0);
}

void Byte_Swap_Buffer(void* buffer, long bytes)
{
    auto* p = static_cast<unsigned char*>(buffer);
    for (long i = 0; i + 1 < bytes; i += 2)
        std::swap(p[i], p[i + 1]);
}

void Twos2Raw_Buffer(void* buffer, long bytes)
{
    auto* p = static_cast<unsigned char*>(buffer);
    for (long i = 0; i < bytes; ++i)
        p[i] ^= 0x80;
}
