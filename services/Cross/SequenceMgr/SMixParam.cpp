/*
 * Gives one change point of a mix track its layer mix and turns that mix into points of a layer's
 * volume track. The point must first be attached to a track with a sound file; its length and the
 * transition in effect are not stored but worked out from the track's next point each time.
 * SetLayerInfo and SetTransitionDuration compare first, and only a real difference is stored,
 * reported to the track as a range and marked as a change. For playback, PropagateIntoVolumeTrack
 * writes the level at the start and again where the transition begins, and leaves the ramp to the
 * volume track.
 */
#include "SMixParam.h"

#include "REVOBase.h"
#include "SCueBlockingInfo.h"
#include "SMixTrack.h"
#include "SParamTrack.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"

#include <cmath>
#include <limits>

namespace {
bool IsUnbounded(const STime& time)
{
    // The largest double stands for "no end", the value SParamBase returns for the length of a
    // point without a track.
    return time.GetDoubleValue() >= std::numeric_limits<double>::max();
}
} // namespace

SMixParam::SMixParam(const STime& start) : SParamBase(start) {}

SMixParam::SMixParam(const SMixParam& other)
    : SParamBase(other), m_MixNumber(other.m_MixNumber), m_LayerMix(other.m_LayerMix), m_bCustomMix(other.m_bCustomMix),
      m_Name(other.m_Name)
{
}

SMixTrack* SMixParam::GetMixTrack() const
{
    // Null for a detached point and also for a parent of another kind, so callers need a single
    // test.
    return dynamic_cast<SMixTrack*>(GetParentTrack());
}

SSoundFile* SMixParam::GetSourceFile() const
{
    const SMixTrack* track = GetMixTrack();
    return track != nullptr ? track->GetSourceFile() : nullptr;
}

bool SMixParam::Attach(SMixTrack* track)
{
    if (track == nullptr || track->GetSourceFile() == nullptr)
        return false;
    // Set only after both tests, so a refused track leaves the point with the parent it had.
    SetParentTrack(track);
    return true;
}

bool SMixParam::Initialize(SMixTrack* track)
{
    if (!Attach(track))
        return false;
    m_LayerMix.SetAll(1.0f);
    m_Name = SString(u"Full Mix");
    m_TransitionDuration = STime(kDefaultTransition);
    return true;
}

bool SMixParam::Initialize(SMixTrack* track, uint32_t mixNumber)
{
    if (!Attach(track))
        return false;
    // A number that the cue lacks does not fail the initialisation; the point then keeps the mix
    // it was built with. The layer count has to follow, because taking a mix replaces m_LayerMix
    // as a whole.
    SetToMixNumber(mixNumber);
    SetLayersUsed(static_cast<uint32_t>(track->GetSourceFile()->NumberOfChildLayers()));
    m_TransitionDuration = STime(kDefaultTransition);
    return true;
}

bool SMixParam::Initialize(SMixTrack* track, const SMixParam& other)
{
    if (!Attach(track))
        return false;
    // Mix, name and custom flag are not taken here; they come from the copy constructor, as in
    // SMixTrack::CreateParam.
    m_TransitionDuration = other.m_TransitionDuration;
    return true;
}

boost::shared_ptr<SParamBase> SMixParam::MakeCopy() const
{
    if (GetSourceFile() == nullptr)
        return boost::shared_ptr<SParamBase>();
    boost::shared_ptr<SMixParam> copy(new SMixParam(*this));
    // The stored value is copied, not the result of GetTransitionDuration, which is 0 for a last
    // point.
    copy->m_TransitionDuration = m_TransitionDuration;
    return copy;
}

uint32_t SMixParam::GetMixes(std::vector<SLayerMix>& mixes) const
{
    const SSoundFile* file = GetSourceFile();
    if (file == nullptr || file->GetBlocking() == nullptr)
        return 0;
    return file->GetBlocking()->GetMixes(mixes, true);
}

bool SMixParam::SetToMixNumber(uint32_t mixNumber)
{
    std::vector<SLayerMix> mixes;
    // Without a file or blocking the count is 0, so this one test refuses every number.
    if (mixNumber >= GetMixes(mixes))
        return false;
    return SetLayerInfo(mixes[mixNumber], mixNumber, false);
}

bool SMixParam::SetLayerInfo(const SLayerMix& wanted, uint32_t mixNumber, bool custom)
{
    // Held as the project file keeps it.
    SLayerMix mix(wanted);
    // Rounded before the comparison below; otherwise a mix differing only by less than the stored
    // precision would count as a change each time it is set.
    mix.RoundToStoredLevels();
    bool changed = false;
    if (custom != m_bCustomMix) {
        m_bCustomMix = custom;
        changed = true;
    }
    if (mix != m_LayerMix) {
        m_LayerMix = mix;
        changed = true;
    }
    // kNoMixNumber keeps the number: a point on mix 3 that is given new levels with it still
    // reports 3.
    if (mixNumber != kNoMixNumber && mixNumber != m_MixNumber) {
        m_MixNumber = mixNumber;
        changed = true;
    }
    if (!changed)
        return false;
    // Also reached when just the custom flag or the number differs, so the name and its star
    // follow those too.
    m_Name = mix.GetName();
    if (custom)
        m_Name += SString(u"*");
    CacheRangeInTrack();
    Changed(kParamChanged);
    return true;
}

STime SMixParam::GetTransitionDuration() const
{
    const SParamTrackBase* track = GetParentTrack();
    if (track == nullptr || !track->GetNextParam(*this))
        return STime();
    // The comparison is strict: with 2 s stored, a point 2 s long gives 0 and one 2.5 s long gives
    // 2 s. The stored value is untouched, so lengthening the point brings the transition back.
    return GetLength() > m_TransitionDuration ? m_TransitionDuration : STime();
}

bool SMixParam::SetTransitionDuration(const STime& duration)
{
    STime stored = duration;
    const STime length = GetLength();
    if (!IsUnbounded(length) && stored > length)
        stored = length;
    if (stored == GetTransitionDuration())
        return false;
    m_TransitionDuration = stored;
    CacheRangeInTrack();
    Changed(kParamChanged);
    return true;
}

void SMixParam::CalcMixAtTime(const STime& time, SLayerMix& mix) const
{
    const STime t = TrackTime2ParamTime(time);
    const STime d = GetTransitionDuration();
    const STime s = GetLength() - d;
    const SParamTrackBase* track = GetParentTrack();
    const SParamPtr next = track != nullptr ? track->GetNextParam(*this) : SParamPtr();
    const auto* nextMix = dynamic_cast<const SMixParam*>(next.get());
    // The empty test also keeps the division below from dividing by zero. For a point at 10 s with
    // length 8 s and transition 2 s, s is 6; at track time 17 t is 7 and f is (7 - 6) / 2 = 0.5,
    // half way to the next mix.
    if (t <= s || d.IsEmpty() || nextMix == nullptr) {
        mix.CopyMix(m_LayerMix, false);
        return;
    }
    const auto f = static_cast<float>(((t - s) / d).GetDoubleValue());
    SLayerMix::CalcMix_static(f, m_LayerMix, nextMix->m_LayerMix, mix);
}

void SMixParam::PropagateIntoVolumeTrack(SParamTrack* volume, uint32_t layer, bool write) const
{
    if (volume == nullptr)
        return;
    const STime start = GetStart(false);
    const STime end = GetEnd(false);
    volume->ClearParams(SRangeTime(start, end), false);
    if (write) {
        SLayerMix atStart;
        // At the start t is 0, which is never past s, so this gives the point's own mix without
        // any blending.
        CalcMixAtTime(start, atStart);
        const float level = atStart.GetLayerValue(layer);
        volume->AddParam(start, level, false);
        // The level holds until the transition starts; the volume track then
        // moves linearly to the next point's first volume point. The last
        // point of a track without an end holds its level for good.
        const STime length = GetLength();
        if (!IsUnbounded(length)) {
            const STime d = GetTransitionDuration();
            // A point at 10 s with length 8 s and transition 2 s holds until 16 s. Without a
            // transition the hold ends 0.01 s before the next point, which makes a near step
            // instead of a slow drift over the whole range. A point no longer than 0.01 s gets no
            // hold point.
            const STime hold = start + length - (d.IsEmpty() ? STime(0.01) : d);
            if (hold > start)
                volume->AddParam(hold, level, false);
        }
    }
    // Runs with write false as well, since the clearing may have taken the volume track's last
    // point.
    volume->AddDefaultParam();
}

void SMixParam::PropagateIntoLayer(SSeqTrack* layerTrack, uint32_t layer, bool write) const
{
    if (layerTrack != nullptr)
        PropagateIntoVolumeTrack(layerTrack->GetVolumeTrack(), layer, write);
}

bool SMixParam::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* paramNode, SSoundFileTable* files,
                          int32_t version)
{
    if (!SParamBase::Serialize(read, xml, paramNode, files, version))
        return false;
    SStDefaultNode onParam(xml, paramNode);
    if (read) {
        // Mix and transition are both checked before the members below are set. The base has
        // already taken start and selection by then.
        SLayerMix mix;
        if (!mix.LoadMixFromXML(xml, paramNode))
            return false;
        const double transition = xml->GetValueDouble(SString(u"TransDuration"));
        if (!std::isfinite(transition) || transition < 0.0)
            return false;
        m_LayerMix = mix;
        m_MixNumber = xml->GetValueUnsignedLong(SString(u"MixIndex"));
        m_bCustomMix = xml->GetValueBool(SString(u"CustomMix"));
        m_TransitionDuration = STime(transition);
        m_Name = xml->GetValueString(SString(u"Name"));
        return true;
    }
    if (!xml->SetValueUnsignedLong(m_MixNumber, SString(u"MixIndex")))
        return false;
    if (m_bCustomMix && !xml->SetValueBool(true, SString(u"CustomMix")))
        return false;
    // The transition in effect is written, so a last point is stored with 0.
    return xml->SetValueDouble(GetTransitionDuration().GetDoubleValue(), SString(u"TransDuration")) &&
           xml->SetValueString(m_Name, SString(u"Name")) && m_LayerMix.SaveMixToXML(xml, paramNode);
}
