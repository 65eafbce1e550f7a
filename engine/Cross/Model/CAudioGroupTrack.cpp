#include "CAudioGroupTrack.h"

#include "CEngineErrors.h"
#include "CEngineXml.h"

#include <algorithm>

CAudioGroupTrack::CAudioGroupTrack(CAudioSession* session) : CAudioTrack(session) {}

CAudioGroupTrack::~CAudioGroupTrack()
{
    m_Tracks.clear(true);
}

bool CAudioGroupTrack::setSampleRate(int rate, int& error)
{
    m_SampleRate = rate;
    return CTrackList::setSampleRate(m_Tracks, rate, error);
}

void CAudioGroupTrack::setBlockSize(unsigned frames)
{
    m_BlockSize = frames;
    CTrackList::setBlockSize(m_Tracks, frames);
    setNumChannels();
}

std::uint64_t CAudioGroupTrack::numSamples() const
{
    return CTrackList::numSamples(m_Tracks);
}

unsigned CAudioGroupTrack::numChannels()
{
    if (m_NumChannels == 0)
        setNumChannels();
    return m_NumChannels;
}

void CAudioGroupTrack::setNumChannels()
{
    unsigned widest = 0;
    for (auto* track : m_Tracks)
        widest = std::max(widest, track->numChannels());
    m_NumChannels = widest == 0 ? 2 : std::min<unsigned>(widest, kMaxEngineChannels);
    if (m_BlockSize > 0)
        ensureScratch(m_TrackBuffer, int(m_NumChannels), int(std::min<unsigned>(m_BlockSize, kLargestRead)));
}

unsigned CAudioGroupTrack::numChannelsIndividualTracks()
{
    unsigned sum = 0;
    for (auto* track : m_Tracks)
        sum += track->numChannels();
    return sum;
}

void CAudioGroupTrack::resetPlayback(std::uint64_t position)
{
    for (auto* track : m_Tracks)
        track->resetPlayback(position);
}

void CAudioGroupTrack::setDefaultXFades()
{
    for (auto* track : m_Tracks)
        track->setDefaultXFades();
}

CAudioTrack* CAudioGroupTrack::createTrack(void* owner)
{
    auto* track = new CAudioTrack(m_Session);
    int error = 0;
    track->setSampleRate(m_SampleRate, error);
    track->setTnrTrack(owner);
    track->setBlockSize(m_BlockSize);
    m_Tracks.add(track);
    setNumChannels();
    return track;
}

bool CAudioGroupTrack::anySolo() const
{
    return std::any_of(m_Tracks.begin(), m_Tracks.end(), [](const CAudioTrack* t) { return t->solo(); });
}

bool CAudioGroupTrack::isSilent(const CAudioTrack& track, bool soloed) const
{
    return !track.solo() && (track.mute() || soloed);
}

unsigned long CAudioGroupTrack::readSamples(std::uint64_t position, float* const* buffers, unsigned long count,
                                            std::uint64_t& advance, int& error)
{
    const bool soloed = anySolo();
    const int channels = int(numChannels());
    int widest = channels;
    for (auto* track : m_Tracks)
        widest = std::max(widest, int(track->numChannels()));
    // Prepared by setBlockSize; allocates only for a read before preparation.
    ensureScratch(m_TrackBuffer, widest, int(std::min<unsigned long>(std::max(count, 1ul), kLargestRead)));
    const int step = m_TrackBuffer.getNumSamples();

    unsigned long result = 0;
    std::uint64_t furthest = 0;
    float* at[kMaxEngineChannels];
    for (auto* track : m_Tracks) {
        if (isSilent(*track, soloed)) {
            furthest = std::max<std::uint64_t>(furthest, count);
            continue;
        }
        const int trackChannels = std::min(int(track->numChannels()), channels);
        unsigned long got = 0;
        std::uint64_t trackAdvance = 0;
        for (unsigned long done = 0; done < count;) {
            const auto n = std::min<unsigned long>(count - done, (unsigned long)step);
            std::uint64_t stepAdvance = 0;
            const auto made =
                track->readSamples(position + done, m_TrackBuffer.getArrayOfWritePointers(), n, stepAdvance, error);
            for (int c = 0; c < trackChannels; ++c)
                juce::FloatVectorOperations::add(buffers[c] + done, m_TrackBuffer.getReadPointer(c), int(made));
            got += made;
            trackAdvance += stepAdvance;
            done += n;
            if (made < n)
                break;
        }
        furthest = std::max(furthest, trackAdvance);
        result = std::max(result, got);
    }
    for (int c = 0; c < std::min(channels, kMaxEngineChannels); ++c)
        at[c] = buffers[c];
    applyVolumeCurve(m_VolumeCurve, position, int(result), at, channels, true);
    advance = furthest;
    return result;
}

unsigned long CAudioGroupTrack::readSamplesIndividualTracks(std::uint64_t position, float* const* buffers,
                                                            unsigned long count, std::uint64_t& advance, int& error)
{
    const bool soloed = anySolo();
    unsigned long result = 0;
    std::uint64_t furthest = 0;
    int offset = 0;
    for (auto* track : m_Tracks) {
        const int trackChannels = int(track->numChannels());
        if (isSilent(*track, soloed)) {
            furthest = std::max<std::uint64_t>(furthest, count);
        } else {
            std::uint64_t trackAdvance = 0;
            result = std::max(result, track->readSamples(position, buffers + offset, count, trackAdvance, error));
            furthest = std::max(furthest, trackAdvance);
        }
        offset += trackChannels;
    }
    // The group's curve shapes every sub-track's channels.
    applyVolumeCurve(m_VolumeCurve, position, int(result), buffers, offset, true);
    advance = furthest;
    return result;
}

std::unique_ptr<juce::XmlElement> CAudioGroupTrack::toXml() const
{
    auto e = std::make_unique<juce::XmlElement>("AudioGroupTrack");
    CEngineXml::addValue(*e, "Name", m_Name);
    CEngineXml::addValue(*e, "Mute", m_Mute ? "1" : "0");
    CEngineXml::addValue(*e, "Solo", m_Solo ? "1" : "0");
    for (const auto* track : m_Tracks)
        e->addChildElement(track->toXml().release());
    return e;
}

bool CAudioGroupTrack::loadXml(const juce::String& text, int& error, juce::StringArray& missingFiles)
{
    const auto root = CEngineXml::parse(text);
    if (!root) {
        m_Tracks.clear(true);
        destroyVolumeCurve();
        destroyFadeCurve();
        error = CEngineError::kBadXml;
        return false;
    }
    return loadElement(*root, error, missingFiles);
}

bool CAudioGroupTrack::loadElement(const juce::XmlElement& element, int& error, juce::StringArray& missingFiles)
{
    m_Tracks.clear(true);
    destroyVolumeCurve();
    destroyFadeCurve();
    error = CEngineError::kNone;
    readFlags(element);
    bool result = true;
    for (const auto* child : element.getChildWithTagNameIterator("AudioTrack")) {
        // The layers of a group take the group's default cross-fade length.
        if (!CTrackList::load(m_Tracks, std::make_unique<CAudioTrack>(m_Session), *child, m_AssetDirectory,
                              m_DefaultXFadeLen, m_SampleRate, m_BlockSize, error, missingFiles))
            result = false;
        setNumChannels();
    }
    if (!loadVolumePoints(element, m_VolumeCurve))
        result = false;
    // Each sub-track's loadElement has already laid out its default fades.
    return result;
}
