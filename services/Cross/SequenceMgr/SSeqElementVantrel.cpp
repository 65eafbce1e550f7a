/*
 * Puts a whole arrangement of a cue's blocks, held in slots, on a track as one element. The
 * overrides for flags, duration, clips and particles pass the work to the arrangement's methods,
 * and ArrangementBlocking finds the cue's blocking through the source file. BustForLayers turns
 * the slots into separate elements on a track of their own, which PropagateIntoLayer uses to fill
 * layer tracks. Under timing control, Razor edits the slots directly and finishes with
 * SetChangeFlags.
 */
#include "SSeqElementVantrel.h"

#include "SCueBlockingInfo.h"
#include "SElementFactory.h"
#include "SPreparedVersions.h"
#include "SSeqTrack.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"
#include "SUserPrefs.h"

#include <memory>
#include <utility>
#include <vector>

namespace {
const bool s_bVantrelRegistered =
    (SElementFactory::Register(SElementBase::kVantrelElement, &SSeqElementVantrel::Create), true);
} // namespace

SSeqElementVantrel::SSeqElementVantrel()
{
    // A new element begins and ends; no change is reported for it.
    const SChangesSuspender suspender;
    SElementGroup::SetFlags(kFlagBeginning | kFlagEnding);
}

SSeqElementVantrel::~SSeqElementVantrel() = default;

boost::shared_ptr<SSeqElementVantrel> SSeqElementVantrel::Make(const STime& length, SSoundFile* file, bool withMixTrack)
{
    STime wanted = length;
    // The negated test also sends a length that does not compare, such as NaN, to the user's
    // default. A length of exactly 1 s is kept.
    if (!(wanted >= STime(1.0)))
        wanted = STime(SUserPrefs::Get()->GetZVDefaultLength());
    boost::shared_ptr<SSeqElementVantrel> element(new SSeqElementVantrel());
    // The file comes first: ArrangementBlocking needs it, and SetDuration hands the length
    // straight to the arrangement.
    element->SetSourceFile(file);
    element->SetDuration(wanted);
    element->SetName(element->GetTypeName());
    if (withMixTrack)
        element->CreateMixTrack(file);
    return element;
}

boost::shared_ptr<SElementBase> SSeqElementVantrel::Create()
{
    return boost::shared_ptr<SElementBase>(new SSeqElementVantrel());
}

boost::shared_ptr<SElementBase> SSeqElementVantrel::MakeCopy()
{
    boost::shared_ptr<SSeqElementVantrel> copy(new SSeqElementVantrel());
    copy->Copy(*this);
    copy->CopyArrangementFrom(*this);
    return copy;
}

SCueBlockingInfo* SSeqElementVantrel::ArrangementBlocking() const
{
    return GetSourceFile() != nullptr ? GetSourceFile()->GetBlocking() : nullptr;
}

void SSeqElementVantrel::SetChangeFlags(uint32_t flags)
{
    // Code that changes slots directly must end here, as Razor does, so that the change is
    // reported and the cached range and the particles follow the new slots.
    Changed(flags, true);
    CacheRangeInTrack();
    SetParticlesDirty();
}

bool SSeqElementVantrel::SetFlag(uint32_t mask, bool on)
{
    return SetArrangementFlag(mask, on);
}

bool SSeqElementVantrel::SetDuration(const STime& duration)
{
    return SetArrangementDuration(duration);
}

void SSeqElementVantrel::PerformElementChangedTasks()
{
    PerformArrangementChangedTasks();
}

bool SSeqElementVantrel::CanRazor(const STime& t)
{
    if (IsTimingControlEnabled())
        return true;
    // The margin is measured in element time at both ends, so an element shorter than two margins
    // cannot be cut at all without timing control.
    const STime at = TrackTime2ElementTime(t);
    return at >= STime(kRazorMargin) && at <= GetDuration() - STime(kRazorMargin);
}

boost::shared_ptr<SElementBase> SSeqElementVantrel::Razor(const STime& offset, bool makeCopy)
{
    KIRU_New* kiru = GetKiru();
    if (!IsTimingControlEnabled() || kiru == nullptr)
        return SElementGroup::Razor(offset, makeCopy);
    // Under timing control the cut trims this arrangement and makes no second element. The null
    // returned below therefore does not mean that nothing happened.
    const int32_t slot = kiru->TrimSlotsAfterTime(offset, true, false);
    if (kiru->IsSlotInUse(slot)) {
        kiru->GetSlotRef(slot).m_bUserSectionBreak = true;
        SetFocusedSlot(slot);
    }
    SetChangeFlags(SElementBase::kChangeValues | SElementBase::kChangeName);
    return {};
}

STime SSeqElementVantrel::CalcRightFadeLength()
{
    // The longer of the two wins: a group fade of 2 s and a fadeable length of 6 s give 6 s, while
    // a fadeable length of 0 leaves 2 s.
    const STime fade = SElementGroup::CalcRightFadeLength();
    const STime fadeable = GetArrangementFadeableLength();
    return fadeable > STime(0.0) && fadeable > fade ? fadeable : fade;
}

STime SSeqElementVantrel::GetSoundClipTimings(uint32_t n, SSoundClip& clip)
{
    // Clip numbers are slot numbers here. For a slot not in use the clip is left untouched and the
    // length is 0.
    if (!IsSlotInUse(static_cast<int32_t>(n)))
        return STime(0.0);
    clip.SetSourceFile(GetSourceFile());
    return GetArrangementClipTimings(static_cast<int32_t>(n), clip);
}

bool SSeqElementVantrel::SlideParticle(const SParticle& particle, const STime& t, uint32_t modifiers)
{
    return SlideArrangementParticle(particle, t, modifiers);
}

bool SSeqElementVantrel::ClickParticle(const SParticle& particle, uint32_t modifiers)
{
    return ClickArrangementParticle(particle, modifiers);
}

void SSeqElementVantrel::GenerateParticles()
{
    SElementGroup::GenerateParticles();
    std::vector<SParticle> particles;
    AppendArrangementParticles(particles);
    for (const SParticle& particle : particles)
        AddParticle(particle);
}

SSeqTrackEdit* SSeqElementVantrel::BustForLayers(int32_t layer)
{
    KIRU_New* kiru = GetKiru();
    if (kiru == nullptr)
        return nullptr;
    auto track = std::make_unique<SSeqTrackEdit>();
    // The elements made ahead on a worker for this arrangement (a fit to a new length), when there are.
    const SCueBlockingInfo* blocking = ArrangementBlocking();
    SSoundFile* file = blocking != nullptr ? blocking->GetSoundFile() : nullptr;
    // Blocks made ahead are tried only for a cue file that is not a hit file and an arrangement
    // with some length. If TakeBlocks refuses, the elements are made here instead.
    std::vector<std::pair<SElementPtr, STime>> made;
    if (file != nullptr && !file->IsHitFile() && kiru->GetLength() > STime(0.0) &&
        SPreparedVersions::TakeBlocks(*blocking, *kiru, layer, file, made)) {
        const SChangesSuspender quiet;
        track->AddElements(made);
        // Where making the elements here leaves the arrangement's cursor.
        if (kiru->GetSlotsUsed() > 0)
            kiru->SetCurrentSlot(kiru->GetSlotsUsed() - 1);
    } else {
        // The sequence starts at 0, not at the element's start; PropagateIntoLayer adds the start
        // when it inserts the track.
        kiru->MakeSequence(*track, STime(0.0), layer);
    }
    return track.release();
}

void SSeqElementVantrel::PropagateIntoLayer(uint32_t flags, SSeqTrackEdit* layerTrack, uint32_t layerNumber,
                                            bool makeCopies)
{
    if (!HasKiru())
        return;
    const auto* layer = dynamic_cast<SSeqTrack*>(layerTrack);
    if ((flags & kPropagateEdit) != 0 && layer != nullptr && layer->GetTrackExclusiveSoundFile() != nullptr) {
        // The stretch is emptied first, so that propagating again replaces the layer's blocks
        // instead of adding to them. Without makeCopies it stays empty at this step.
        layerTrack->ClearElements(SRangeTime(GetStart(), GetEnd()));
        if (makeCopies) {
            // The caller owns the track from BustForLayers, so it is held here and deleted after
            // the insert.
            const std::unique_ptr<SSeqTrackEdit> bust(BustForLayers(static_cast<int32_t>(layerNumber)));
            if (bust)
                layerTrack->Insert(bust.get(), GetStart(), nullptr, true, false);
        }
    }
    SElementGroup::PropagateIntoLayer(flags, layerTrack, layerNumber, makeCopies);
}

bool SSeqElementVantrel::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files,
                                   int32_t version)
{
    if (xml == nullptr || node == nullptr)
        return false;
    // The group goes first in both directions: on writing, it makes the node that the
    // arrangement's values are then put into.
    if (!SElementGroup::Serialize(read, xml, node, files, version))
        return false;
    if (!read)
        return SerializeArrangement(false, xml, WrittenElementNode(node));
    return SerializeArrangement(true, xml, node, version);
}
