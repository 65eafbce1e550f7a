/*
 * Keeps a point's start and selection and works out its end and length from the next point in the
 * parent track. The start is stored relative to the track's parameter origin, which is added or
 * taken off when raw is false. A setter that finds a difference stores it, reports the point's
 * range to the track and marks the change, and HandleChange passes the flags up to the track.
 * Without a parent a point has no end and its times are not converted.
 */
#include "SParamBase.h"

#include "REVOBase.h"
#include "SParamTrackBase.h"

#include <cmath>
#include <limits>

namespace {
const STime kLargestTime(std::numeric_limits<double>::max());
} // namespace

SParamBase::SParamBase(const STime& start) : m_Start(start) {}

// The change state starts fresh while the parent is shared with the source; copying alone does not
// add the point to that track.
SParamBase::SParamBase(const SParamBase& other)
    : SChanges(), m_pParentTrack(other.m_pParentTrack), m_Start(other.m_Start), m_bSelected(other.m_bSelected)
{
    SetMessageID(other.GetMessageID());
}

void SParamBase::HandleChange()
{
    if (m_pParentTrack != nullptr)
        m_pParentTrack->Changed(GetChangedFlags().GetFlags());
}

STime SParamBase::GetStart(bool raw) const
{
    if (raw || m_pParentTrack == nullptr)
        return m_Start;
    return m_pParentTrack->GetParamOrigin() + m_Start;
}

STime SParamBase::GetEnd(bool raw) const
{
    if (m_pParentTrack == nullptr)
        return kLargestTime;
    const STime origin = raw ? STime() : m_pParentTrack->GetParamOrigin();
    // The next point's start is this one's end. With the origin at 5 s and the next point stored
    // at 3 s, the raw end is 3 s and the other 8 s.
    if (SParamPtr next = m_pParentTrack->GetNextParam(*this))
        return origin + next->GetStart(true);
    const STime end = m_pParentTrack->GetLastParamEnd();
    // The largest time means "no end" and is handed on unshifted.
    return end == kLargestTime ? end : origin + end;
}

STime SParamBase::GetLength() const
{
    if (m_pParentTrack == nullptr)
        return kLargestTime;
    if (SParamPtr next = m_pParentTrack->GetNextParam(*this))
        return next->GetStart(true) - m_Start;
    const STime end = m_pParentTrack->GetLastParamEnd();
    return end == kLargestTime ? end : end - m_Start;
}

STime SParamBase::ParamTime2TrackTime(const STime& time) const
{
    return m_pParentTrack != nullptr ? time + GetStart(false) : time;
}

STime SParamBase::TrackTime2ParamTime(const STime& time) const
{
    return m_pParentTrack != nullptr ? time - GetStart(false) : time;
}

void SParamBase::SetStart(const STime& start, bool raw)
{
    STime stored = start;
    if (!raw && m_pParentTrack != nullptr)
        stored -= m_pParentTrack->GetParamOrigin();
    if (stored.GetDoubleValue() == m_Start.GetDoubleValue())
        return;
    m_Start = stored;
    CacheRangeInTrack();
    Changed(kParamChanged);
}

void SParamBase::SetSelected(bool selected)
{
    if (selected == m_bSelected)
        return;
    // A locked track refuses a new selection only; a point selected before the lock can still be
    // deselected.
    if (selected && m_pParentTrack != nullptr && m_pParentTrack->IsLocked())
        return;
    m_bSelected = selected;
    CacheRangeInTrack();
    Changed(kParamSelection);
}

void SParamBase::SetParentTrack(SParamTrackBase* track)
{
    m_pParentTrack = track;
    // The message id follows the track; detaching with null keeps the last one.
    if (track != nullptr)
        SetMessageID(track->GetMessageID());
}

void SParamBase::CacheRangeInTrack()
{
    if (m_pParentTrack != nullptr)
        m_pParentTrack->CacheRange(SRangeTime(GetStart(false), GetEnd(false)));
}

bool SParamBase::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* paramNode, SSoundFileTable* /*files*/,
                           int32_t /*version*/)
{
    if (xml == nullptr || paramNode == nullptr)
        return false;
    SStDefaultNode onParam(xml, paramNode);
    if (read) {
        const double start = xml->GetValueDouble(SString(u"start"));
        if (!std::isfinite(start))
            return false;
        // The members are set directly, not through the setters, so reading neither reports a
        // range nor marks a change.
        m_Start = STime(start);
        m_bSelected = xml->GetAttributeBool(SString(u"selected"));
        return true;
    }
    return xml->SetAttributeBool(SString(u"selected"), m_bSelected) &&
           xml->SetValueDouble(m_Start.GetDoubleValue(), SString(u"start"));
}
