/*
 * Reads sound through a private engine session and region. LoadSource builds the pair, settles the
 * rate and takes the length; FramesOf turns a time range into frames clipped to that length, and
 * ReadFramesData fetches them. LoadSegmentData runs these two in sequence, so it covers the same
 * frames that SegmentFrames reports.
 */
#include "SSoundDataLoaderJuce.h"

#include "CAudioRegion.h"
#include "CAudioSession.h"

#include <algorithm>

SSoundDataLoaderJuce::SSoundDataLoaderJuce(const SFileSpec& file, unsigned long sampleRate)
{
    SetFile(file);
    SetSampleRate(static_cast<int32_t>(sampleRate));
}

SSoundDataLoaderJuce::~SSoundDataLoaderJuce()
{
    DeleteRegion();
}

void SSoundDataLoaderJuce::DeleteRegion()
{
    // The region reads through the session's reader pool: it goes first.
    m_pRegion.reset();
    m_pSession.reset();
}

bool SSoundDataLoaderJuce::LoadSource(const SFileSpec& file)
{
    SetFile(file);
    m_bLoaded = LoadSource();
    return m_bLoaded;
}

bool SSoundDataLoaderJuce::LoadSource()
{
    DeleteRegion();
    m_bLoaded = false;
    m_Length = STime();
    const juce::String path = m_File.IsValid() ? m_File.GetPath().GetJuceString() : juce::String();
    m_pSession = std::make_unique<CAudioSession>();
    m_pRegion = std::make_unique<CAudioRegion>(m_pSession.get());
    int error = 0;
    if (!m_pRegion->setFilepath(path, error, true)) {
        DeleteRegion();
        return false;
    }
    m_FileSampleRate = m_pRegion->sampleRate();
    if (m_SampleRate == 0)
        m_SampleRate = m_FileSampleRate;
    if (m_SampleRate != m_FileSampleRate && !m_pRegion->setSampleRate(m_SampleRate, error)) {
        // The engine converts only to its session rates.
        DeleteRegion();
        return false;
    }
    m_pRegion->setBlockSize(unsigned(10 * m_FileSampleRate));
    // Read after the rate is set, because the frames are divided by the loader's rate: 441000
    // frames at 44100 Hz give 10 s.
    m_Length = STime(double(m_pRegion->len()) / double(m_SampleRate));
    return true;
}

bool SSoundDataLoaderJuce::SegmentFrames(const SRangeTime& range, int64_t& first, uint32_t& count) const
{
    return FramesOf(range, first, count);
}

// True with a count of 0 means an empty range or one at or beyond the end; false means that no
// region is open. With a length of 1000, frames 900 to 1200 give first 900 and count 100.
bool SSoundDataLoaderJuce::FramesOf(const SRangeTime& range, int64_t& first, uint32_t& count) const
{
    first = 0;
    count = 0;
    if (!m_pRegion)
        return false;
    const uint64_t length = m_pRegion->len();
    const uint64_t from = uint64_t(NearestSample(range.GetStart()));
    first = int64_t(std::min(from, length));
    const uint64_t end = std::min<uint64_t>(uint64_t(NearestSample(range.GetEnd())), length);
    // Both tests come before the subtraction, which is unsigned and would wrap for a reversed
    // range.
    if (from < length && end > from)
        count = uint32_t(std::min<uint64_t>(end - from, UINT32_MAX));
    return true;
}

uint32_t SSoundDataLoaderJuce::ReadFramesData(int64_t first, uint32_t count, float* left, float* right)
{
    if (!m_pRegion)
        return 0;
    float* buffers[2] = {left, right};
    uint64_t advance = 0;
    int error = 0;
    return uint32_t(m_pRegion->readSamples(uint64_t(first), buffers, 2, count, advance, error));
}

STime SSoundDataLoaderJuce::LoadSegmentData(SSoundPackageFloat& package, const SRangeTime& range)
{
    int64_t first = 0;
    uint32_t n = 0;
    if (!FramesOf(range, first, n) || n == 0)
        return STime();
    package.Reserve(n);
    // The region may deliver fewer frames than asked, so the frame count and the returned time
    // follow read, not n.
    const uint32_t read = ReadFramesData(first, n, package.GetLeft(), package.GetRight());
    package.SetFrameCount(read);
    return STime(double(read) / double(m_SampleRate));
}
