#include "CAudioRegion.h"

#include "CAudioSession.h"
#include "CEngineErrors.h"
#include "CEngineXml.h"
#include "CSoundEngineUtil.h"
#include "CVolumePoint.h"

#include <algorithm>
#include <cmath>

namespace {

// Integer samples as JUCE's readers deliver them (left-aligned in 32 bits)
// become floats by an exact power-of-two scale, so 16- and 24-bit samples
// arrive as exact fractions.
constexpr float kFixedToFloat = 1.0f / 2147483648.0f;
constexpr int kLargestChunk = 1 << 20;
// The rate converter takes its input in blocks of this many file frames,
// whatever the reader asks for at a time: libresample's output depends on how
// its input is cut, so a fixed cut gives every reader of a region (the device's
// read thread, an offline render) the same samples.
constexpr int kConverterBlock = 4096;

// Reads frames from filePosition on; past the file's end the frames are
// silence. The reader is asked only for frames that the file holds: JUCE
// counts what is left of a file in an int, which a position far past the end
// would overflow.
void readFrames(juce::AudioFormatReader& reader, float* const* buffers, int numBuffers, std::uint64_t filePosition,
                int frames)
{
    const std::uint64_t length = reader.lengthInSamples > 0 ? std::uint64_t(reader.lengthInSamples) : 0;
    const int inFile =
        filePosition < length ? int(std::min<std::uint64_t>(std::uint64_t(frames), length - filePosition)) : 0;
    if (inFile > 0) {
        auto* const* asInt = reinterpret_cast<int* const*>(buffers);
        reader.read(asInt, numBuffers, juce::int64(filePosition), inFile, true);
        if (!reader.usesFloatingPointData)
            for (int c = 0; c < numBuffers; ++c)
                juce::FloatVectorOperations::convertFixedToFloat(buffers[c], asInt[c], kFixedToFloat, inFile);
    }
    for (int c = 0; c < numBuffers; ++c)
        std::fill(buffers[c] + inFile, buffers[c] + frames, 0.0f);
}

} // namespace

// Feeds the converter from the file, from the converter's file position on.
class CAudioRegion::FileSource : public CResampler::Source {
public:
    explicit FileSource(CAudioRegion& region) : m_Region(region) {}
    void fill(float* const* channels, int frames) override
    {
        readFrames(*m_Region.m_Reader, channels, int(m_Region.m_NumChannels), m_Region.m_ConverterFilePosition, frames);
        m_Region.m_ConverterFilePosition += std::uint64_t(frames);
    }

private:
    CAudioRegion& m_Region;
};

CAudioRegion::CAudioRegion(CAudioSession* session) : m_Session(session) {}

CAudioRegion::~CAudioRegion() = default;

bool CAudioRegion::initReader(int& error)
{
    error = CEngineError::kNone;
    m_Reader = nullptr;
    if (m_Path.isEmpty()) {
        error = CEngineError::kEmptyPath;
        return false;
    }
    if (m_Session)
        m_Reader = m_Session->readerPool().readerForFile(m_Path);
    if (!m_Reader) {
        error = CEngineError::kNoReader;
        return false;
    }
    m_NumChannels = std::min<unsigned>(m_Reader->numChannels, kMaxEngineChannels);
    m_FileRate = int(m_Reader->sampleRate);
    if (m_Length == 0 || m_Length > fileLength())
        m_Length = fileLength();
    if (m_PlayRate == -1)
        m_PlayRate = m_FileRate;
    releaseConverter();
    return true;
}

bool CAudioRegion::setFilepath(const juce::String& path, int& error, bool)
{
    error = CEngineError::kNone;
    m_Path = path;
    if (!initReader(error))
        return false;
    m_Length = fileLength();
    if (m_Length == 0) {
        m_Reader = nullptr;
        error = CEngineError::kNoReader;
        return false;
    }
    return true;
}

std::uint64_t CAudioRegion::fileLength() const
{
    return m_Reader && m_Reader->lengthInSamples > 0 ? std::uint64_t(m_Reader->lengthInSamples) : 0;
}

bool CAudioRegion::setFileStart(std::uint64_t fileSamples, int&)
{
    m_FileStart = fileSamples;
    invalidateConverter();
    return true;
}

bool CAudioRegion::setTrackStart(std::uint64_t samples, int&)
{
    m_TrackStart = samples;
    invalidateConverter();
    return true;
}

bool CAudioRegion::setLen(std::uint64_t fileSamples, int&)
{
    if (m_Reader) {
        m_Length = fileLength();
        if (fileSamples > m_Length)
            return false;
    }
    m_Length = fileSamples;
    return true;
}

bool CAudioRegion::needsConversion() const
{
    return m_Reader && m_FileRate > 0 && m_PlayRate > 0 && m_FileRate != m_PlayRate;
}

std::uint64_t CAudioRegion::len() const
{
    if (m_Length == 0)
        return 0;
    if (!needsConversion())
        return m_Length;
    return std::uint64_t(std::floor(double(m_Length) * m_PlayRate / m_FileRate + 0.0005));
}

std::uint64_t CAudioRegion::toFileSamples(std::uint64_t sessionSamples) const
{
    if (!needsConversion())
        return sessionSamples;
    return std::uint64_t(std::llround(double(sessionSamples) * m_FileRate / m_PlayRate));
}

bool CAudioRegion::setFadeInLen(std::uint64_t samples, int&)
{
    const std::uint64_t length = len();
    m_FadeIn = std::min(samples, length > m_FadeOut ? length - m_FadeOut : 0);
    return true;
}

bool CAudioRegion::setFadeOutLen(std::uint64_t samples, int&)
{
    const std::uint64_t length = len();
    m_FadeOut = std::min(samples, length > m_FadeIn ? length - m_FadeIn : 0);
    return true;
}

bool CAudioRegion::setXFadeIn(bool flag, int&)
{
    m_XFadeIn = flag;
    return true;
}

bool CAudioRegion::setXFadeOut(bool flag, int&)
{
    m_XFadeOut = flag;
    return true;
}

unsigned CAudioRegion::bitDepth() const
{
    return m_Reader ? m_Reader->bitsPerSample : 0;
}

bool CAudioRegion::setSampleRate(int rate, int& error)
{
    if (!CSoundEngineUtil::isSupportedSampleRate(rate)) {
        error = CEngineError::kBadSampleRate;
        return false;
    }
    m_PlayRate = rate;
    releaseConverter();
    return true;
}

void CAudioRegion::setBlockSize(unsigned) {}

void CAudioRegion::invalidateConverter()
{
    m_ConverterCursor = kNoCursor;
}

void CAudioRegion::releaseConverter()
{
    invalidateConverter();
    m_Converter.reset();
}

void CAudioRegion::prepareConverter()
{
    invalidateConverter();
    if (!needsConversion())
        return;
    const double factor = double(m_PlayRate) / double(m_FileRate);
    if (m_Converter == nullptr)
        m_Converter = std::make_unique<CResampler>();
    if (!m_Converter->matches(int(m_NumChannels), factor, kConverterBlock))
        m_Converter->prepare(int(m_NumChannels), factor, kConverterBlock);
}

void CAudioRegion::readDirect(std::uint64_t filePosition, float* const* buffers, int numBuffers, int frames)
{
    readFrames(*m_Reader, buffers, numBuffers, filePosition, frames);
}

void CAudioRegion::seekConverter(std::uint64_t position)
{
    // The converter starts afresh at the matching file sample.
    m_Converter->restart();
    const std::uint64_t into = position > m_TrackStart ? position - m_TrackStart : 0;
    m_ConverterFilePosition = m_FileStart + into * std::uint64_t(m_FileRate) / std::uint64_t(m_PlayRate);
    m_ConverterCursor = position;
}

void CAudioRegion::resetPlayback(std::uint64_t position)
{
    if (!needsConversion())
        return;
    // Only the regions that play at the position start their converters here;
    // the later ones start theirs when they are first read.
    if (position < m_TrackStart || position >= m_TrackStart + len()) {
        releaseConverter();
        return;
    }
    if (!holdsConverter())
        prepareConverter();
    if (holdsConverter())
        seekConverter(position);
}

void CAudioRegion::readConverted(std::uint64_t position, float* const* buffers, int numBuffers, int frames)
{
    if (!holdsConverter())
        prepareConverter();
    int got = 0;
    if (holdsConverter()) {
        if (position != m_ConverterCursor)
            seekConverter(position);
        FileSource source(*this);
        got = m_Converter->pull(buffers, numBuffers, frames, source);
    }
    for (int c = 0; c < numBuffers; ++c)
        std::fill(buffers[c] + got, buffers[c] + frames, 0.0f);
    m_ConverterCursor = position + std::uint64_t(frames);
}

void CAudioRegion::applyFades(std::uint64_t position, float* const* buffers, int numBuffers, int frames) const
{
    const std::uint64_t start = m_TrackStart;
    const std::uint64_t end = start + len();
    const std::uint64_t windowEnd = position + std::uint64_t(frames);
    if (m_FadeIn > 0 && position < start + m_FadeIn) {
        const double l = double(m_FadeIn);
        const std::uint64_t b = std::min(windowEnd, start + m_FadeIn);
        applyGainRamp(buffers, numBuffers, 0, int(b - position), double(position - start) / l, double(b - start) / l);
    }
    if (m_FadeOut > 0) {
        // The gain falls along the whole fade, from 1 at end - fade-out to 0
        // at the end; a fade longer than the region starts part-way down.
        const std::uint64_t fadeStart = end - std::min(m_FadeOut, end - start);
        if (windowEnd > fadeStart) {
            const double l = double(m_FadeOut);
            const std::uint64_t a = std::max(position, fadeStart);
            const std::uint64_t b = std::min(windowEnd, end);
            applyGainRamp(buffers, numBuffers, int(a - position), int(b - a), std::min(1.0, double(end - a) / l),
                          std::min(1.0, double(end - b) / l));
        }
    }
}

unsigned long CAudioRegion::readSamples(std::uint64_t position, float* const* buffers, int numBuffers,
                                        unsigned long count, std::uint64_t& advance, int&)
{
    if (!m_Reader || numBuffers < 1 || count == 0)
        return 0;
    numBuffers = std::min(numBuffers, kMaxEngineChannels);
    const std::uint64_t start = m_TrackStart;
    const std::uint64_t end = start + len();
    if (position >= end || position + count <= start)
        return 0;
    position = std::max(position, start);
    const std::uint64_t total = std::min<std::uint64_t>(count, end - position);

    float* chunk[kMaxEngineChannels];
    std::uint64_t done = 0;
    while (done < total) {
        const int n = int(std::min<std::uint64_t>(total - done, kLargestChunk));
        for (int c = 0; c < numBuffers; ++c)
            chunk[c] = buffers[c] + done;
        const std::uint64_t at = position + done;
        if (needsConversion())
            readConverted(at, chunk, numBuffers, n);
        else
            readDirect(m_FileStart + (at - start), chunk, numBuffers, n);
        applyFades(at, chunk, numBuffers, n);
        done += std::uint64_t(n);
    }
    // Read to its end: the converter is not needed until the region is read again.
    if (position + total >= end && m_Converter != nullptr)
        releaseConverter();
    advance = total;
    return (unsigned long)total;
}

std::unique_ptr<juce::XmlElement> CAudioRegion::toXml() const
{
    auto e = std::make_unique<juce::XmlElement>("AudioRegion");
    CEngineXml::addValue(*e, "File", m_Path);
    CEngineXml::addValue(*e, "FileStart", juce::String(m_FileStart));
    CEngineXml::addValue(*e, "TrackStart", juce::String(m_TrackStart));
    CEngineXml::addValue(*e, "Length", juce::String(m_Length));
    CEngineXml::addValue(*e, "FadeInLength", juce::String(m_FadeIn));
    CEngineXml::addValue(*e, "FadeOutLength", juce::String(m_FadeOut));
    CEngineXml::addValue(*e, "XFadeIn", m_XFadeIn ? "1" : "0");
    CEngineXml::addValue(*e, "XFadeOut", m_XFadeOut ? "1" : "0");
    return e;
}

bool CAudioRegion::saveXml(juce::String& text, int&)
{
    text = CEngineXml::toText(*toXml());
    return true;
}

bool CAudioRegion::loadXml(const juce::String& text, int& error, juce::StringArray& missingFiles)
{
    error = CEngineError::kNone;
    const auto root = CEngineXml::parse(text);
    if (!root) {
        error = CEngineError::kBadXml;
        return false;
    }
    return loadElement(*root, error, missingFiles);
}

bool CAudioRegion::loadElement(const juce::XmlElement& element, int& error, juce::StringArray& missingFiles)
{
    error = CEngineError::kNone;
    bool result = true;
    juce::String file;
    if (CEngineXml::readText(element, "File", file)) {
        juce::String path = file;
        if (!juce::File::isAbsolutePath(file) && m_AssetDirectory.isNotEmpty()) {
            const juce::String joined = m_AssetDirectory + "/" + file;
            if (juce::File::isAbsolutePath(joined) && juce::File(joined).exists())
                path = joined;
        }
        m_Path = path;
        if (initReader(error)) {
            m_Length = fileLength();
        } else {
            missingFiles.add(path);
            result = false;
        }
    }
    std::uint64_t value = 0;
    if (CEngineXml::readPosition(element, "FileStart", value))
        m_FileStart = value;
    if (CEngineXml::readPosition(element, "TrackStart", value))
        m_TrackStart = value;
    if (CEngineXml::readPosition(element, "Length", value))
        m_Length = value;
    if (CEngineXml::readPosition(element, "FadeInLength", value))
        m_FadeIn = value;
    if (CEngineXml::readPosition(element, "FadeOutLength", value))
        m_FadeOut = value;
    CEngineXml::readBool(element, "XFadeIn", m_XFadeIn);
    CEngineXml::readBool(element, "XFadeOut", m_XFadeOut);
    invalidateConverter();
    return result;
}
