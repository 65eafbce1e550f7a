#include "CAudioTrack.h"

#include "CAudioSession.h"
#include "CEngineErrors.h"
#include "CEngineXml.h"
#include "CSoundEngineUtil.h"

#include <algorithm>

CAudioTrack::CAudioTrack(CAudioSession* session) : m_Session(session) {}

CAudioTrack::~CAudioTrack()
{
    // Regions before the points, last first (OwnedArray deletes from the end).
    m_Regions.clear(true);
    m_VolumeCurve.clear(true);
    m_FadeCurve.clear(true);
}

bool CAudioTrack::setSampleRate(int rate, int& error)
{
    if (!CSoundEngineUtil::isSupportedSampleRate(rate)) {
        error = CEngineError::kBadSampleRate;
        return false;
    }
    m_SampleRate = rate;
    for (auto* region : m_Regions)
        if (!region->setSampleRate(rate, error))
            return false;
    return true;
}

void CAudioTrack::ensureScratch(juce::AudioBuffer<float>& scratch, int channels, int frames)
{
    if (scratch.getNumChannels() < channels || scratch.getNumSamples() < frames)
        scratch.setSize(std::max(channels, scratch.getNumChannels()), std::max(frames, scratch.getNumSamples()), false,
                        false, true);
}

void CAudioTrack::setBlockSize(unsigned frames)
{
    m_BlockSize = frames;
    for (auto* region : m_Regions)
        region->setBlockSize(frames);
    m_Scratch.setSize(int(m_NumChannels), int(std::min<unsigned>(frames, kLargestRead)));
}

std::uint64_t CAudioTrack::numSamples() const
{
    std::uint64_t end = 0;
    for (const auto* region : m_Regions)
        if (const auto length = region->len(); length > 0)
            end = std::max(end, region->trackStart() + length);
    return end;
}

unsigned CAudioTrack::numChannels()
{
    return m_NumChannels;
}

void CAudioTrack::setNumChannels()
{
    unsigned widest = 0;
    for (const auto* region : m_Regions)
        widest = std::max(widest, region->numChannels());
    m_NumChannels = widest == 0 ? 2 : std::min<unsigned>(widest, kMaxEngineChannels);
    if (m_BlockSize > 0)
        ensureScratch(m_Scratch, int(m_NumChannels), int(std::min<unsigned>(m_BlockSize, kLargestRead)));
}

void CAudioTrack::resetPlayback(std::uint64_t position)
{
    setNumChannels();
    for (auto* region : m_Regions)
        region->resetPlayback(position);
}

void CAudioTrack::readRegions(std::uint64_t position, float* const* buffers, int numChannels, int count, int& error)
{
    for (int c = 0; c < numChannels; ++c)
        std::fill(buffers[c], buffers[c] + count, 0.0f);
    const std::uint64_t end = position + std::uint64_t(count);
    float* at[kMaxEngineChannels];
    bool outputSilent = true;
    for (auto* region : m_Regions) {
        const std::uint64_t start = region->trackStart();
        const std::uint64_t length = region->len();
        if (length == 0 || start >= end || start + length <= position)
            continue;
        const int offset = start > position ? int(start - position) : 0;
        std::uint64_t advance = 0;
        if (outputSilent) {
            // Nothing is in the output yet: the region writes straight into it.
            for (int c = 0; c < numChannels; ++c)
                at[c] = buffers[c] + offset;
            if (region->readSamples(position + std::uint64_t(offset), at, numChannels, (unsigned long)(count - offset),
                                    advance, error) > 0)
                outputSilent = false;
            continue;
        }
        const int got = int(region->readSamples(position + std::uint64_t(offset), m_Scratch.getArrayOfWritePointers(),
                                                numChannels, (unsigned long)(count - offset), advance, error));
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::add(buffers[c] + offset, m_Scratch.getReadPointer(c), got);
    }
}

unsigned long CAudioTrack::readSamples(std::uint64_t position, float* const* buffers, unsigned long count,
                                       std::uint64_t& advance, int& error)
{
    if (count < 1)
        return 0;
    const int channels = int(std::min<unsigned>(numChannels(), kMaxEngineChannels));
    // Prepared by setBlockSize and setNumChannels; this only allocates when a
    // caller reads before preparing the track.
    ensureScratch(m_Scratch, channels, int(std::min<unsigned long>(count, kLargestRead)));
    const int step = m_Scratch.getNumSamples();

    float* at[kMaxEngineChannels];
    for (unsigned long done = 0; done < count;) {
        const int n = int(std::min<unsigned long>(count - done, (unsigned long)step));
        for (int c = 0; c < channels; ++c)
            at[c] = buffers[c] + done;
        const std::uint64_t p = position + done;
        readRegions(p, at, channels, n, error);
        applyVolumeCurve(m_FadeCurve, p, n, at, channels, true);
        applyVolumeCurve(m_VolumeCurve, p, n, at, channels, true);
        done += (unsigned long)n;
    }
    advance = count;
    return count;
}

void CAudioTrack::setDefaultXFades()
{
    const int x = m_DefaultXFadeLen;
    if (x <= 0 || m_Regions.isEmpty())
        return;
    const auto fade = std::uint64_t(x);
    int error = 0;
    auto end = [](const CAudioRegion* r) { return r->trackStart() + r->len(); };

    if (m_Regions.getFirst()->fadeInLen() == 0)
        m_Regions.getFirst()->setFadeInLen(fade, error);
    if (m_Regions.getLast()->fadeOutLen() == 0)
        m_Regions.getLast()->setFadeOutLen(fade, error);

    for (int i = 1; i < m_Regions.size(); ++i) {
        CAudioRegion* q = m_Regions[i - 1];
        CAudioRegion* r = m_Regions[i];
        const std::uint64_t qEnd = end(q);
        const std::uint64_t rStart = r->trackStart();
        if (qEnd + 1 < rStart) {
            if (r->fadeInLen() == 0)
                r->setFadeInLen(fade, error);
        } else if (qEnd == rStart || qEnd + 1 == rStart) {
            // Lengths and file positions are file samples: each region turns
            // the cross-fade into samples of its own file.
            const std::uint64_t rFade = r->toFileSamples(fade);
            const std::uint64_t qFade = q->toFileSamples(fade);
            const bool qHasMore = q->fileStart() + q->storedLength() + qFade <= q->fileLength();
            if (r->fadeInLen() == 0 && r->fileStart() >= rFade && rStart >= fade && qHasMore) {
                q->setLen(q->storedLength() + qFade, error);
                r->setLen(r->storedLength() + rFade, error);
                r->setTrackStart(rStart - fade, error);
                r->setFileStart(r->fileStart() - rFade, error);
                q->setFadeOutLen(fade, error);
                q->setXFadeOut(true, error);
                r->setFadeInLen(fade, error);
                r->setXFadeIn(true, error);
                continue;
            }
            if (r->fadeInLen() == 0)
                r->setFadeInLen(fade, error);
            if (q->fadeOutLen() == 0)
                q->setFadeOutLen(fade, error);
        }
    }
    for (int i = 0; i + 1 < m_Regions.size(); ++i) {
        CAudioRegion* r = m_Regions[i];
        if (m_Regions[i + 1]->trackStart() > end(r) + 1 && r->fadeOutLen() == 0)
            r->setFadeOutLen(fade, error);
    }
}

void CAudioTrack::readFlags(const juce::XmlElement& element)
{
    CEngineXml::readText(element, "Name", m_Name);
    bool flag = false;
    if (CEngineXml::readBool(element, "Mute", flag))
        m_Mute = flag;
    if (CEngineXml::readBool(element, "Solo", flag))
        m_Solo = flag;
}

std::unique_ptr<juce::XmlElement> CAudioTrack::toXml() const
{
    auto e = std::make_unique<juce::XmlElement>("AudioTrack");
    CEngineXml::addValue(*e, "Name", m_Name);
    CEngineXml::addValue(*e, "Mute", m_Mute ? "1" : "0");
    CEngineXml::addValue(*e, "Solo", m_Solo ? "1" : "0");
    for (const auto* region : m_Regions)
        e->addChildElement(region->toXml().release());
    return e;
}

bool CAudioTrack::saveXml(juce::String& text, int&)
{
    text = CEngineXml::toText(*toXml());
    return true;
}

bool CAudioTrack::loadXml(const juce::String& text, int& error, juce::StringArray& missingFiles)
{
    const auto root = CEngineXml::parse(text);
    if (!root) {
        destroyRegions();
        destroyVolumeCurve();
        destroyFadeCurve();
        error = CEngineError::kBadXml;
        return false;
    }
    return loadElement(*root, error, missingFiles);
}

bool CAudioTrack::loadElement(const juce::XmlElement& element, int& error, juce::StringArray& missingFiles)
{
    destroyRegions();
    destroyVolumeCurve();
    destroyFadeCurve();
    error = CEngineError::kNone;
    readFlags(element);
    bool result = true;
    for (const auto* child : element.getChildWithTagNameIterator("AudioRegion")) {
        auto region = std::make_unique<CAudioRegion>(m_Session);
        region->setAssetDirectory(m_AssetDirectory);
        int regionError = 0;
        if (!region->setSampleRate(m_SampleRate, regionError)) {
            error = regionError;
            result = false;
            continue;
        }
        if (m_BlockSize > 0)
            region->setBlockSize(m_BlockSize);
        // A region whose file cannot be opened is left out (its path is
        // listed); the track keeps the others.
        if (!region->loadElement(*child, regionError, missingFiles)) {
            error = regionError;
            result = false;
            continue;
        }
        m_Regions.add(region.release());
    }
    setNumChannels();
    if (!loadVolumePoints(element, m_VolumeCurve))
        result = false;
    setDefaultXFades();
    return result;
}

bool CTrackList::setSampleRate(CAudioTrackList& tracks, int rate, int& error)
{
    for (auto* track : tracks)
        if (!track->setSampleRate(rate, error))
            return false;
    return true;
}

void CTrackList::setBlockSize(CAudioTrackList& tracks, unsigned frames)
{
    for (auto* track : tracks)
        track->setBlockSize(frames);
}

std::uint64_t CTrackList::numSamples(const CAudioTrackList& tracks)
{
    std::uint64_t longest = 0;
    for (const auto* track : tracks)
        longest = std::max(longest, track->numSamples());
    return longest;
}

bool CTrackList::load(CAudioTrackList& tracks, std::unique_ptr<CAudioTrack> track, const juce::XmlElement& element,
                      const juce::String& assetDirectory, int defaultXFadeLen, int rate, unsigned blockSize, int& error,
                      juce::StringArray& missingFiles)
{
    track->setAssetDirectory(assetDirectory);
    track->setDefaultXFadeLen(defaultXFadeLen);
    int trackError = 0;
    if (!track->setSampleRate(rate, trackError)) {
        error = trackError;
        return false;
    }
    track->setBlockSize(blockSize);
    const bool loaded = track->loadElement(element, trackError, missingFiles);
    if (!loaded)
        error = trackError;
    tracks.add(track.release());
    return loaded;
}
