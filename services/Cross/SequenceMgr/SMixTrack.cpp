/*
 * Keeps the change points of one sound file in a workable order and lets them write the volumes of
 * its layers. Points made by an edit go through the CreateParam overloads, which attach the point
 * to this track before the base lists it, because a point cannot be initialised without the
 * track's file. HandleChange answers an addition by restoring the minimum spacing and, on an
 * element, trimming the tail; PostRemoveParam restores the point at 0. Propagation trims the tail
 * once more and then has the points write one after another.
 */
#include "SMixTrack.h"

#include "REVOBase.h"
#include "SParamTrack.h"
#include "SSeqTrack.h"

#include <optional>
#include <vector>

SMixTrack::SMixTrack(SSoundFile* file) : SMixTrack(file, kUsageMix) {}

SMixTrack::SMixTrack(SSoundFile* file, uint32_t usage) : SParamTrackBase(usage), m_pSourceFile(file)
{
    SetClass(kMixTrack);
    SChangesSuspender suspended;
    // Inside a constructor the call reaches this class's version, even when a derived object is
    // being built. Without a sound file the point cannot be initialised and none is added.
    AddDefaultParam();
}

SMixTrack::SMixTrack(const SMixTrack& other) : SParamTrackBase(other), m_pSourceFile(other.m_pSourceFile)
{
    SetClass(kMixTrack);
    SetUsage(other.GetUsage());
}

SMixParam* SMixTrack::AsMix(const SParamPtr& param)
{
    // Null for an empty pointer and for a point of another kind, which the callers below use as
    // their only test.
    return dynamic_cast<SMixParam*>(param.get());
}

void SMixTrack::HandleChange()
{
    if ((GetChangedFlags().GetFlags() & SParamBase::kParamAdded) != 0) {
        // Lengthening a point may move or remove the ones after it, so the
        // walk looks the points up by index each time.
        for (uint32_t i = 0; i + 1 < GetNumParams(); ++i) {
            const SParamPtr param = GetParam(i);
            if (param->GetLength() < STime(kMinParamLength))
                SetParamLength(param, STime(kMinParamLength));
        }
        if (HasParentElement())
            ClearParamsBeforeEnd();
    }
    // The base comes last so that it handles the change with the points already spaced and
    // trimmed.
    SParamTrackBase::HandleChange();
}

void SMixTrack::ClearParamsBeforeEnd()
{
    // No change starts within the element's last half second; the point at
    // 0 stays whatever the element's length. (Were it removed on an element
    // shorter than half a second, the point put back would be an addition
    // that removes it again, without end.)
    STime last = GetLastParamEnd() - STime(kMinParamLength);
    if (last < STime())
        last = STime();
    ClearParamsAfter(last, true);
    // Puts a point back at 0 should the track have none there after the clearing.
    PostRemoveParam();
}

void SMixTrack::CopyInternally(const SSeqTrackBase* source)
{
    // Taken before the base copies, since a mix point can be initialised or copied only while its
    // track has a file.
    if (const auto* other = dynamic_cast<const SMixTrack*>(source))
        m_pSourceFile = other->m_pSourceFile;
    SParamTrackBase::CopyInternally(source);
}

boost::shared_ptr<SSeqTrackBase> SMixTrack::MakeCopy()
{
    return boost::shared_ptr<SSeqTrackBase>(new SMixTrack(*this));
}

bool SMixTrack::AddParam(const SParamBase& param)
{
    const auto* mix = dynamic_cast<const SMixParam*>(&param);
    // The start is passed raw, so the copy keeps its offset from the parameter origin, not its
    // absolute time.
    return mix != nullptr && CreateParam(mix->GetStart(true), *mix, true);
}

bool SMixTrack::CanMoveParam(const SParamPtr& param)
{
    return param && param->GetStart(true) != STime();
}

bool SMixTrack::ToggleParam(const STime& time, bool raw)
{
    const STime position = GetTrackPos(time, raw);
    // Tested on the position before it is limited, so a time outside the element is refused and
    // not pulled to its edge.
    if (HasParentElement() && (position < STime() || position > GetLastParamEnd()))
        return false;
    const STime t = AdjTimeToLimits(GetTrackPos(time, raw));
    if (SParamPtr existing = GetParam(t, kParamAt, true)) {
        DetachParam(existing);
        return true;
    }
    const SParamPtr before = GetParam(t, kParamBefore, true);
    // The new point repeats the mix in force before it, so adding it brings in no other mix until
    // it is edited. With no earlier point it takes mix 0. The dereference relies on the track
    // holding nothing but SMixParam points.
    const SParamPtr added = before ? CreateParam(t, *AsMix(before), true) : CreateParam(t, 0, true);
    if (added)
        SetOnlyParamSelected(added);
    return true;
}

bool SMixTrack::SetParamLength(const SParamPtr& param, const STime& length)
{
    const STime atLeast = length < STime(kMinParamLength) ? STime(kMinParamLength) : length;
    return SParamTrackBase::SetParamLength(param, atLeast);
}

void SMixTrack::AddDefaultParam()
{
    AddParam(STime(), 0, true);
}

void SMixTrack::PostRemoveParam()
{
    const SParamPtr first = GetParam(0);
    if (!first) {
        AddDefaultParam();
        return;
    }
    if (first->GetStart(true) == STime())
        return;
    // The point is taken out, moved and added again, not moved while listed. The shared pointer in
    // first keeps it alive between the two calls.
    RemoveParam(first);
    first->SetStart(AdjTimeToLimits(GetTrackPos(STime(), false)), true);
    SParamTrackBase::AddParam(first);
}

bool SMixTrack::AddParam(const STime& time, uint32_t mixNumber, bool raw)
{
    return static_cast<bool>(CreateParam(time, mixNumber, raw));
}

SParamPtr SMixTrack::CreateParam(const STime& time, uint32_t mixNumber, bool raw)
{
    boost::shared_ptr<SMixParam> param(new SMixParam(AdjTimeToLimits(GetTrackPos(time, raw))));
    // The order matters: initialising sets the parent and the mix, so a point that fails is never
    // listed. If the base refuses the place, the point is freed with its last shared pointer.
    if (!param->Initialize(this, mixNumber) || !SParamTrackBase::AddParam(param))
        return SParamPtr();
    return param;
}

SParamPtr SMixTrack::CreateParam(const STime& time, const SMixParam& source, bool raw)
{
    boost::shared_ptr<SMixParam> param(new SMixParam(source));
    if (!param->Initialize(this, source))
        return SParamPtr();
    // Set only after attaching: the copy constructor also copies the parent, so until Initialize
    // has run SetStart would report its range to the source's track.
    param->SetStart(AdjTimeToLimits(GetTrackPos(time, raw)), true);
    if (!SParamTrackBase::AddParam(param))
        return SParamPtr();
    return param;
}

bool SMixTrack::SetToMixNumber(uint32_t mixNumber)
{
    if (GetNumParams() == 1) {
        const SMixParam* only = AsMix(GetParam(0));
        // A custom mix never counts as already set, so choosing its number again replaces the
        // user's levels with the cue's.
        if (only != nullptr && !only->IsCustomMix() && only->GetPreset() == mixNumber)
            return false;
    }
    ClearAllParams();
    AddParam(STime(), mixNumber, true);
    return true;
}

bool SMixTrack::SetToMixNumber(const SParamPtr& param, uint32_t mixNumber)
{
    SMixParam* mix = AsMix(param);
    return mix != nullptr && mix->SetToMixNumber(mixNumber);
}

bool SMixTrack::SetLayerInfo(const SParamPtr& param, const SLayerMix& layerMix, uint32_t mixNumber, bool custom)
{
    SMixParam* mix = AsMix(param);
    return mix != nullptr && mix->SetLayerInfo(layerMix, mixNumber, custom);
}

void SMixTrack::SetLayersUsed(const SParamPtr& param, uint32_t count)
{
    if (SMixParam* mix = AsMix(param))
        mix->SetLayersUsed(count);
}

bool SMixTrack::SetTransitionDuration(const SParamPtr& param, const STime& duration)
{
    SMixParam* mix = AsMix(param);
    return mix != nullptr && mix->SetTransitionDuration(duration);
}

void SMixTrack::PropagateIntoLayer(SSeqTrack* layerTrack, uint32_t layer, bool write)
{
    if (layerTrack != nullptr)
        PropagateIntoVolumeTrack(layerTrack->GetVolumeTrack(), layer, write);
}

void SMixTrack::PropagateIntoVolumeTrack(SParamTrack* volume, uint32_t layer, bool write)
{
    if (HasParentElement())
        ClearParamsBeforeEnd();
    // The points may change as they write (none should), so walk a snapshot.
    const std::vector<SParamPtr> points(GetParams().begin(), GetParams().end());
    // The levels a point adds lie before the next point's start, so the clearing done by the next
    // one leaves them in place.
    for (const SParamPtr& param : points) {
        if (const SMixParam* mix = AsMix(param))
            mix->PropagateIntoVolumeTrack(volume, layer, write);
    }
}

SParamPtr SMixTrack::NewParamForReading()
{
    boost::shared_ptr<SMixParam> param(new SMixParam());
    // Attached before it is read; the full levels and the 2 s set here last until the point's own
    // Serialize replaces them.
    if (!param->Initialize(this))
        return SParamPtr();
    return param;
}

bool SMixTrack::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version,
                          bool keepDefaultNode)
{
    if (xml == nullptr || node == nullptr)
        return false;
    // An optional, because a guard declared inside the if would be destroyed at its end; this one
    // lasts until the method returns.
    std::optional<SStDefaultNode> onTrack;
    if (!keepDefaultNode)
        onTrack.emplace(xml, node);
    bool ok = true;
    if (read) {
        // The file comes first: the points read need it. A key that the
        // table lacks leaves the track's file as it is.
        SStDefaultNode onNode(xml, node);
        const SString key = xml->GetValueString(SString(u"SoundFileIndex"));
        if (files != nullptr) {
            auto found = files->find(key);
            if (found != files->end() && found->second != nullptr)
                m_pSourceFile = found->second;
        }
    }
    ok = SParamTrackBase::Serialize(read, xml, node, files, version, true);
    if (ok && !read) {
        SString key;
        // The table maps keys to files, so saving searches it by value and takes the first key
        // that names the file. The key stays empty without a table or a file, and both cases are
        // accepted below.
        if (files != nullptr) {
            for (const auto& [text, file] : *files) {
                if (file == m_pSourceFile && file != nullptr) {
                    key = text;
                    break;
                }
            }
        }
        // A file that the table does not name would be lost.
        ok = (files == nullptr || m_pSourceFile == nullptr || !key.IsEmpty()) &&
             xml->SetValueString(key, SString(u"SoundFileIndex"));
    }
    return ok;
}
