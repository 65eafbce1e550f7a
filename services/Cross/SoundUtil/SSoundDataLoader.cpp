#include "SSoundDataLoader.h"

#include "SLog.h"

#include <cmath>

STime SSoundDataLoader::GetLength()
{
    if (!m_bLoaded)
        m_bLoaded = LoadSource();
    return m_bLoaded ? m_Length : STime();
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

STime SSoundDataLoader::LoadSegment(SSoundPackageFloat& package, const SRangeTime& range)
{
    if (!m_bLoaded)
        m_bLoaded = LoadSource();
    if (!m_bLoaded)
        return STime();
    package.SetSampleRate(m_SampleRate);
    return LoadSegmentData(package, range);
}

int64_t SSoundDataLoader::NearestSample(const STime& t) const
{
    const double s = std::floor(t.GetDoubleValue() * double(m_SampleRate) + 0.5);
    return s <= 0.0 ? 0 : int64_t(s);
}
