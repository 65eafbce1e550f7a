/*
 * Opens the source on first use and hands each read to the virtual hooks of the derived loader,
 * which find and deliver the samples.
 */
#include "SSoundDataLoader.h"

#include "SLog.h"

#include <cmath>

STime SSoundDataLoader::GetLength()
{
    return HasSource() ? m_Length : STime();
}

bool SSoundDataLoader::IsFileUseable() const
{
    if (!m_File.Exists()) {
        SLog::Get()->Log("Error: SFileSpec referenced for SoundDataLoading does not exist.", kLogError);
        return false;
    }
    if (!m_File.IsFile()) {
        SLog::Get()->Log("Error: SFileSpec referenced for SoundDataLoading is not a file.", kLogError);
        return false;
    }
    return true;
}

bool SSoundDataLoader::HasSource()
{
    // A failed open leaves the flag false, so the next call tries to open the source again.
    if (!m_bLoaded)
        m_bLoaded = LoadSource();
    return m_bLoaded;
}

STime SSoundDataLoader::LoadSegment(SSoundPackageFloat& package, const SRangeTime& range)
{
    if (!HasSource())
        return STime();
    package.SetSampleRate(m_SampleRate);
    return LoadSegmentData(package, range);
}

bool SSoundDataLoader::GetSegmentFrames(const SRangeTime& range, int64_t& first, uint32_t& count)
{
    first = 0;
    count = 0;
    return HasSource() && SegmentFrames(range, first, count);
}

uint32_t SSoundDataLoader::ReadFrames(int64_t first, uint32_t count, float* left, float* right)
{
    if (!HasSource() || count == 0 || first < 0)
        return 0;
    return ReadFramesData(first, count, left, right);
}

int64_t SSoundDataLoader::NearestSample(const STime& t) const
{
    // Rounds to the nearest sample: at 44100 Hz, 0.00002 s is 0.882 samples and gives sample 1.
    // Times before zero give sample 0.
    const double s = std::floor(t.GetDoubleValue() * double(m_SampleRate) + 0.5);
    return s <= 0.0 ? 0 : int64_t(s);
}
