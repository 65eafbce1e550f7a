#include "CAudioSession.h"

#include "CEngineErrors.h"
#include "CEngineXml.h"

#include <algorithm>

CAudioSession::CAudioSession() = default;

CAudioSession::~CAudioSession()
{
    m_Tracks.clear(true);
    m_RenderInfos.clear(true);
    m_MasterCurve.clear(true);
    m_ReaderPool.destroy();
}

bool CAudioSession::setSampleRate(int rate, int& error)
{
    m_SampleRate = rate;
    return CTrackList::setSampleRate(m_Tracks, rate, error);
}

void CAudioSession::setBlockSize(unsigned frames)
{
    m_BlockSize = frames;
    CTrackList::setBlockSize(m_Tracks, frames);
}

std::uint64_t CAudioSession::numSamples() const
{
    return CTrackList::numSamples(m_Tracks);
}

unsigned CAudioSession::numChannels()
{
    unsigned sum = 0;
    for (auto* track : m_Tracks)
        sum += track->numChannels();
    return sum;
}

unsigned CAudioSession::numChannelsIndividualTracks()
{
    unsigned sum = 0;
    for (auto* track : m_Tracks) {
        if (auto* group = dynamic_cast<CAudioGroupTrack*>(track))
            sum += group->numChannelsIndividualTracks();
        else
            sum += track->numChannels();
    }
    return sum;
}

unsigned long CAudioSession::readSamples(std::uint64_t position, float* const* buffers, unsigned long count,
                                         std::uint64_t& advance, int& error, bool individualTracks)
{
    const juce::ScopedLock lock(m_Lock);
    const std::uint64_t total = numSamples();
    if (position >= total)
        return 0;
    count = (unsigned long)std::min<std::uint64_t>(count, total - position);

    long result = 0;
    bool first = true;
    std::uint64_t firstAdvance = 0;
    int offset = 0;
    for (auto* track : m_Tracks) {
        std::uint64_t trackAdvance = 0;
        long got = 0;
        auto* group = individualTracks ? dynamic_cast<CAudioGroupTrack*>(track) : nullptr;
        if (group) {
            got = long(group->readSamplesIndividualTracks(position, buffers + offset, count, trackAdvance, error));
            offset += int(group->numChannelsIndividualTracks());
        } else {
            got = long(track->readSamples(position, buffers + offset, count, trackAdvance, error));
            offset += int(track->numChannels());
        }
        if (first)
            firstAdvance = trackAdvance;
        first = false;
        result = std::max(result, got);
    }
    // The master curve shapes every channel the read filled.
    applyVolumeCurve(m_MasterCurve, position, int(result), buffers, offset, false);
    advance = firstAdvance;
    return (unsigned long)result;
}

void CAudioSession::resetPlayback(std::uint64_t position)
{
    const juce::ScopedLock lock(m_Lock);
    for (auto* track : m_Tracks)
        track->resetPlayback(position);
}

template <class Track> Track* CAudioSession::addTrack(void* owner)
{
    auto* track = new Track(this);
    int error = 0;
    track->setSampleRate(m_SampleRate, error);
    track->setTnrTrack(owner);
    track->setBlockSize(m_BlockSize);
    m_Tracks.add(track);
    return track;
}

CAudioTrack* CAudioSession::createTrack(void* owner)
{
    return addTrack<CAudioTrack>(owner);
}

CAudioGroupTrack* CAudioSession::createGroupTrack(void* owner)
{
    return addTrack<CAudioGroupTrack>(owner);
}

bool CAudioSession::deleteTrack(void* owner)
{
    const juce::ScopedLock lock(m_Lock);
    for (int i = 0; i < m_Tracks.size(); ++i)
        if (m_Tracks[i]->tnrTrack() == owner) {
            m_Tracks.remove(i, true);
            return true;
        }
    return false;
}

juce::StringArray CAudioSession::traceSession()
{
    juce::StringArray paths;
    auto visit = [&paths](CAudioTrack& track) {
        for (const auto* region : track.regions())
            paths.add(region->filepath());
    };
    for (auto* track : m_Tracks) {
        visit(*track);
        if (auto* group = dynamic_cast<CAudioGroupTrack*>(track))
            for (auto* sub : group->tracks())
                visit(*sub);
    }
    return paths;
}

int CAudioSession::defaultXFadeSamples() const
{
    // Whole samples per millisecond first: 44 at 44.1 kHz, so 10 ms are 440.
    return (m_SampleRate / 1000) * m_DefaultXFadeMs;
}

bool CAudioSession::saveXml(juce::String& text, int&)
{
    juce::XmlElement e("AudioSession");
    CEngineXml::addValue(e, "Name", m_Name);
    CEngineXml::addValue(e, "SampleRate", juce::String(m_SampleRate));
    for (const auto* track : m_Tracks)
        e.addChildElement(track->toXml().release());
    text = CEngineXml::toText(e);
    return true;
}

bool CAudioSession::loadXml(const juce::String& text, int& error, juce::StringArray& missingFiles)
{
    m_Tracks.clear(true);
    m_MasterCurve.clear(true);
    error = CEngineError::kNone;
    const auto root = CEngineXml::parse(text);
    if (!root) {
        error = CEngineError::kBadXml;
        return false;
    }
    CEngineXml::readText(*root, "Name", m_Name);
    CEngineXml::readText(*root, "AssetDirectory", m_AssetDirectory);
    int rate = 0;
    if (!CEngineXml::readInt(*root, "SampleRate", rate)) {
        error = CEngineError::kBadSampleRate;
        return false;
    }
    m_SampleRate = rate;

    bool result = true;
    // Group tracks come first, then plain tracks, each in document order.
    auto loadTracks = [&](const char* tag, auto make) {
        for (const auto* child : root->getChildWithTagNameIterator(tag)) {
            if (!CTrackList::load(m_Tracks, std::unique_ptr<CAudioTrack>(make()), *child, m_AssetDirectory,
                                  defaultXFadeSamples(), m_SampleRate, m_BlockSize, error, missingFiles))
                result = false;
        }
    };
    loadTracks("AudioGroupTrack", [this] { return new CAudioGroupTrack(this); });
    loadTracks("AudioTrack", [this] { return new CAudioTrack(this); });

    for (const auto* child : root->getChildWithTagNameIterator("RenderInfo")) {
        auto info = std::make_unique<CAudioRenderInfo>();
        int infoError = 0;
        if (!info->loadElement(*child, infoError)) {
            error = infoError;
            result = false;
            break;
        }
        m_RenderInfos.add(info.release());
    }
    if (!loadVolumePoints(*root, m_MasterCurve))
        result = false;
    return result;
}
