#include "SSoundClipIterator.h"

#include "SSeqTrackEdit.h"
#include "SSoundFile.h"

#include <cmath>

SSoundClipIterator::SSoundClipIterator() = default;

SSoundClipIterator::~SSoundClipIterator() = default;

int32_t SSoundClipIterator::SetAssemblySRate(uint32_t rate)
{
    if (rate < 22050 || rate > 192000)
        return 1;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_AssemblyRate = rate;
    return 0;
}

void SSoundClipIterator::Initialize(SSeqTrackEdit* track, uint32_t lookBehind)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_pTrack = track;
    m_LookBehind = lookBehind;
}

bool SSoundClipIterator::IsInvalid() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_bInvalid;
}

bool SSoundClipIterator::IsAtEnd() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_bAtEnd;
}

size_t SSoundClipIterator::FirstStoppingAfter(const SSoundClipVector& clips, const STime& t)
{
    for (size_t i = 0; i < clips.size(); ++i) {
        if (clips[i].GetStop() > t)
            return i;
    }
    return clips.size();
}

bool SSoundClipIterator::OnUpdateClips()
{
    if (m_pTrack == nullptr)
        return false;
    auto fresh = std::make_unique<SSoundClipVector>(m_pTrack->GetSoundClipVector());

    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    size_t next = 0;
    if (m_LookBehind == 0 || !m_pSnapshot) {
        m_bInvalid = true;
    } else if (!m_bInvalid) {
        const SSoundClipVector& old = *m_pSnapshot;
        // The delivered clips that must be unchanged, as old[from, m_Current),
        // and where they must stand in the fresh snapshot.
        size_t checked = 0;
        size_t freshFrom = 0;
        if (m_Delivered < m_LookBehind) {
            checked = m_Delivered;
            freshFrom = FirstStoppingAfter(*fresh, m_Position);
            next = freshFrom + checked;
        } else {
            checked = m_LookBehind;
            next = FirstStoppingAfter(*fresh, old[m_Current - 1].GetStop());
            if (next < checked)
                m_bInvalid = true;
            else
                freshFrom = next - checked;
        }
        if (!m_bInvalid) {
            if (next > fresh->size() || checked > m_Current) {
                m_bInvalid = true;
            } else {
                const size_t oldFrom = m_Current - checked;
                for (size_t i = 0; i < checked; ++i) {
                    if (!((*fresh)[freshFrom + i] == old[oldFrom + i])) {
                        m_bInvalid = true;
                        break;
                    }
                }
            }
        }
        // A walk that had ended must go on when clips now follow.
        if (!m_bInvalid && m_bAtEnd && next < fresh->size())
            m_bInvalid = true;
    }
    m_pSnapshot = std::move(fresh);
    m_Current = next;
    return m_bInvalid;
}

bool SSoundClipIterator::OnUpdateClips(const SRangeTime& range)
{
    if (m_pTrack == nullptr)
        return false;
    if (!(range.GetStart() < range.GetEnd())) {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        return m_bInvalid;
    }
    // Splicing the changed clips in is taking every clip afresh: the clips
    // around the walk are compared just the same.
    return OnUpdateClips();
}

bool SSoundClipIterator::SeekPosition(const STime& t)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_pSnapshot || m_pSnapshot->IsBeingRebuilt())
        return false;
    m_Current = FirstStoppingAfter(*m_pSnapshot, t);
    m_Position = t;
    m_Delivered = 0;
    m_bInvalid = false;
    m_bAtEnd = m_Current >= m_pSnapshot->size();
    return !m_bAtEnd;
}

int32_t SSoundClipIterator::GetNextClip(SSoundClip* trackClip, const SSoundClip** adjusted, STime* snappedStart)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_bInvalid || !m_pSnapshot)
        return kRestartNeeded;
    if (m_Current >= m_pSnapshot->size()) {
        m_bAtEnd = true;
        return kAtEnd;
    }
    const SSoundClip& clip = (*m_pSnapshot)[m_Current];
    const SSoundFile* file = clip.GetSourceFile();
    double fileRate = file != nullptr ? double(file->GetSampleRate()) : 0.0;
    const double rate = m_AssemblyRate != 0 ? double(m_AssemblyRate) : fileRate;
    if (fileRate <= 0.0)
        fileRate = rate;

    const double start = clip.GetStart().GetDoubleValue();
    const double stop = clip.GetStop().GetDoubleValue();
    const double sourceStart = clip.GetSourceRange().GetStart().GetDoubleValue();
    double snappedClipStart = start;
    double snappedStop = stop;
    double firstSourceSample = sourceStart * fileRate;
    if (rate > 0.0) {
        snappedClipStart = std::floor(start * rate + 0.5) / rate;
        snappedStop = std::floor(stop * rate + 0.5) / rate;
        if (snappedStart == nullptr) {
            const double moved = sourceStart + (snappedClipStart - start);
            firstSourceSample = moved < 0.0 ? 0.0 : std::floor(moved * fileRate + 0.5);
        } else {
            const auto nearest = [fileRate](double x) { return std::floor(x * fileRate + 0.5); };
            const auto below = [fileRate](double x) { return std::floor(x * fileRate); };
            firstSourceSample = nearest(sourceStart) - (nearest(start) - below(start));
            if (firstSourceSample < 0.0) {
                firstSourceSample = 0.0;
                *snappedStart = STime(nearest(start) / fileRate);
            } else {
                *snappedStart = STime(below(start) / fileRate);
            }
        }
    }
    const double sourceFrom = fileRate > 0.0 ? firstSourceSample / fileRate : sourceStart;
    const double length = snappedStop - snappedClipStart;

    m_WorkingClip = SSoundClip();
    m_WorkingClip.SetSourceRange(STime(sourceFrom), STime(sourceFrom + length));
    m_WorkingClip.SetStart(STime(snappedClipStart));
    m_WorkingClip.SetSourceFile(clip.GetSourceFile());
    m_WorkingClip.GetEnvelope() = clip.GetEnvelope();
    SEnvelope& envelope = m_WorkingClip.GetEnvelope();
    m_WorkingClip.SyncEnvelopeWithClip();
    const STime sourceLength(length);
    if (envelope.GetFadeInLength() > sourceLength)
        envelope.SetFadeInLength(sourceLength);
    const STime room = sourceLength - envelope.GetFadeInLength();
    if (envelope.GetFadeOutLength() > room)
        envelope.SetFadeOutLength(room);

    if (trackClip != nullptr)
        *trackClip = clip;
    if (adjusted != nullptr)
        *adjusted = &m_WorkingClip;
    ++m_Current;
    ++m_Delivered;
    return kClipDelivered;
}
