/*
 * Implements a timeline element that plays one range of a sound file. m_BlockRange holds that
 * range, and the base class keeps a duration that has to agree with it, so the methods that change
 * the range finish by passing the new length to the base. The makers build a block in layers:
 * first the range, then the name, number and flags of the cue's block, then the range and fade-out
 * of a slot. m_VantrelIndex is the block's number in the file's blocking, through which layer
 * silence and compatibility are looked up. A block from MakeAwayFromSlot has no file until
 * HandOver gives it one.
 */
#include "SSeqElementBlock.h"

#include "REVOBase.h"
#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"
#include "SElementFactory.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The factory makes block elements from the start.
const bool s_bRegistered = (SElementFactory::Register(SElementBase::kBlockElement, &SSeqElementBlock::Create), true);

} // namespace

// The cast does nothing at run time; it counts as a use of the constant, whose initializer does
// the registering.
SSeqElementBlock::SSeqElementBlock()
{
    (void)s_bRegistered;
}

SSeqElementBlock::~SSeqElementBlock() = default;

boost::shared_ptr<SElementBase> SSeqElementBlock::Create()
{
    return boost::shared_ptr<SElementBase>(new SSeqElementBlock());
}

// Makers ------------------------------------------------------------------------------

SSeqElementBlockPtr SSeqElementBlock::Make(const SRangeTime& range, SSoundFile* file, bool /*unused*/)
{
    SSeqElementBlockPtr element(new SSeqElementBlock());
    element->SetSourceFile(file);
    element->TakeRange(range);
    if (file != nullptr && file->IsHitFile()) {
        // Every hit file gets the flag, but the anchor is set only when the file manager exists
        // and knows the file; otherwise m_Anchor keeps its initial value. A null file is accepted
        // and skips all of this.
        element->SetFlag(kHitFileBlock, true);
        SHitFileInfo hit;
        if (SSoundFileMgr::IsInstance() && SSoundFileMgr::Get()->GetHitFileInfo(file->GetFile(), hit))
            element->m_Anchor = hit.GetAnchorTime();
    }
    return element;
}

SSeqElementBlockPtr SSeqElementBlock::Make(const SBlockInfo& block, SSoundFile* file, bool unused)
{
    // A block starting at 8 with length 4 becomes the range 8 to 12 of the file.
    const STime start = block.GetStart();
    return Make(SRangeTime(start, start + block.GetLength()), file, unused);
}

SSeqElementBlockPtr SSeqElementBlock::MakeFromBlock(const SBlockInfo& block, SSoundFile* file, bool withMixTrack)
{
    SSeqElementBlockPtr element = Make(block, file);
    element->TakeBlockInfo(block);
    if (withMixTrack)
        element->CreateMixTrack(file);
    return element;
}

SSeqElementBlockPtr SSeqElementBlock::MakeFromSlot(const SCueBlockingInfo& blocking, int32_t blockNumber,
                                                   const SRangeTime& played, const STime& fadeOut, bool withMixTrack)
{
    SSeqElementBlockPtr element = MakeFromCueBlocking(blocking, blockNumber, withMixTrack);
    // The block was made with its full range from the blocking; the slot then replaces that with
    // the part really played. An unknown block number gives a null element, which is passed on.
    if (element)
        element->TakeSlot(played, fadeOut);
    return element;
}

SSeqElementBlockPtr SSeqElementBlock::MakeAwayFromSlot(const SCueBlockingInfo& blocking, int32_t blockNumber,
                                                       const SRangeTime& played, const STime& fadeOut)
{
    // Block numbers start at 1. The sign is tested before the cast, since -1 would become
    // 4294967295.
    const SBlockInfo* block = blockNumber > 0 ? blocking.Get(static_cast<uint32_t>(blockNumber)) : nullptr;
    if (block == nullptr)
        return {};
    SSeqElementBlockPtr element(new SSeqElementBlock());
    // Comes before the other calls and is undone by HandOver, so the block is filled in with its
    // changes disabled. This maker does not go through Make: it attaches no sound file, asks the
    // file manager nothing and creates no mix track.
    element->SetMyChangesDisabled(true);
    const STime start = block->GetStart();
    element->TakeRange(SRangeTime(start, start + block->GetLength()));
    element->TakeBlockInfo(*block);
    element->TakeSlot(played, fadeOut);
    return element;
}

void SSeqElementBlock::HandOver(SSoundFile* file)
{
    // Changes are enabled again first, so that attaching the file is already done under the normal
    // rules.
    SetMyChangesDisabled(false);
    SetSourceFile(file);
}

void SSeqElementBlock::TakeRange(const SRangeTime& range)
{
    // The range goes in first because SetDuration measures from its start.
    m_BlockRange.SetRange(range.GetStart(), range.GetEnd());
    SetDuration(range.GetLength());
    SetLength(GetDuration());
}

void SSeqElementBlock::TakeBlockInfo(const SBlockInfo& block)
{
    SetName(block.GetName());
    m_VantrelIndex = block.GetBlockNum();
    SetFlag(kBeginningBlock, block.IsBeginning());
    // A block that can be faded counts as an ending too, even when it is not marked as one.
    SetFlag(kEndingBlock, block.IsEnding() || block.IsFadeable());
}

void SSeqElementBlock::TakeSlot(const SRangeTime& played, const STime& fadeOut)
{
    SetBlockRange(played.GetStart(), played.GetEnd());
    SetDuration(played.GetLength());
    // A zero fade-out leaves the present fade as it is instead of clearing it.
    if (fadeOut > STime(0.0))
        SetRightFadeLength(fadeOut);
}

SSeqElementBlockPtr SSeqElementBlock::MakeFromCueBlocking(const SCueBlockingInfo& blocking, int32_t blockNumber,
                                                          bool withMixTrack)
{
    if (blockNumber <= 0)
        return {};
    const SBlockInfo* block = blocking.Get(static_cast<uint32_t>(blockNumber));
    if (block == nullptr)
        return {};
    return MakeFromBlock(*block, blocking.GetSoundFile(), withMixTrack);
}

boost::shared_ptr<SElementBase> SSeqElementBlock::MakeCopy()
{
    // Copy takes over the inherited part; the block's own members are copied by hand, so a new
    // member has to be added here as well. SyncDuration comes last, once the copied range is in
    // place.
    boost::shared_ptr<SSeqElementBlock> copy(new SSeqElementBlock());
    copy->Copy(*this);
    copy->m_BlockRange = m_BlockRange;
    copy->m_VantrelIndex = m_VantrelIndex;
    copy->m_Anchor = m_Anchor;
    copy->SyncDuration();
    return copy;
}

// Duration and range -------------------------------------------------------------

bool SSeqElementBlock::SyncDuration()
{
    // The base class must be named here. A plain SetDuration would find the duration unchanged,
    // call SyncDuration again and never return.
    return SElementBase::SetDuration(GetDuration());
}

bool SSeqElementBlock::SetDuration(const STime& duration)
{
    if (!std::isfinite(duration.GetDoubleValue()))
        return false;
    // An equal duration still updates the base, whose value may be out of step after a direct
    // change of the range, but is reported as no change.
    if (duration == GetDuration()) {
        SyncDuration();
        return false;
    }
    const STime start = m_BlockRange.GetStart();
    // A negative duration gives an empty range at the start, never a reversed one.
    STime end = std::max(start, start + duration);
    // A file of unknown length (not open) sets no limit: its blocks keep
    // their ranges until it can be read.
    const STime fileLength = GetSourceFileLength();
    // With start 10, duration 5 and a file of 12, the end of 15 is cut to 12 and the base gets a
    // duration of 2. If the start already lies past the end of the file, the range becomes empty.
    if (GetSourceFile() != nullptr && fileLength > STime(0.0) && end > fileLength)
        end = std::max(start, fileLength);
    m_BlockRange.SetEnd(end);
    return SElementBase::SetDuration(m_BlockRange.GetLength());
}

void SSeqElementBlock::SetBlockRange(const STime& start, const STime& end)
{
    // An end before the start is raised to the start. The file's length is not checked here,
    // unlike in SetDuration.
    m_BlockRange.SetRange(start, std::max(start, end));
    SetParticlesDirty();
    SyncDuration();
}

void SSeqElementBlock::SetAnchor(const STime& anchor)
{
    if (anchor == m_Anchor)
        return;
    m_Anchor = anchor;
    SetParticlesDirty();
}

bool SSeqElementBlock::ExtendLeft(const STime& delta)
{
    // A negative delta uncovers earlier audio, a positive one trims the left edge; the right edge
    // stays where it is on the timeline.
    if (!std::isfinite(delta.GetDoubleValue()))
        return false;
    const STime oldStart = m_BlockRange.GetStart();
    // Never shorter than one sample, never before the file's start, and the
    // element never before time 0.
    const STime latest = m_BlockRange.GetEnd() - STime(kMinLength);
    // The file position that would fall on time 0. For a range of 5 to 9 on an element at 2, a
    // delta of -3 would put the element at -1, so the new start becomes 5 - 2 = 3: the range is
    // then 3 to 9 and the element starts at 0.
    const STime earliest = oldStart - GetStart();
    STime newStart = oldStart + delta;
    if ((GetStart() + delta).GetDoubleValue() < 0.0)
        newStart = earliest;
    if (newStart > latest)
        newStart = latest;
    // Tested last, so the start of the file wins over the other two limits.
    if (newStart < STime(0.0))
        newStart = STime(0.0);
    if (newStart == oldStart)
        return false;
    const STime moved = newStart - oldStart;
    // The anchor counts from the element's left edge, so it shifts the opposite way to stay on the
    // same sound: moving the edge by -2 turns an anchor of 1 into 3. Zero stands for no anchor and
    // must stay zero.
    if (m_Anchor != STime(0.0))
        m_Anchor = m_Anchor - moved;
    m_BlockRange.SetStart(newStart);
    const STime start = GetStart() + moved;
    // Rounding in the subtraction and addition could leave a start just below 0.
    SetStart(start.GetDoubleValue() > 0.0 ? start : STime(0.0));
    // Passing the current duration takes the equal branch of SetDuration, which just brings the
    // base into line.
    SetDuration(GetDuration());
    SetParticlesDirty();
    return true;
}

// Queries -------------------------------------------------------------------------------

SBlockInfo* SSeqElementBlock::LookupBlockInfo() const
{
    // Null for a block without a file, without a number, or whose file has no blocking; callers
    // have to test for it.
    const SSoundFile* file = GetSourceFile();
    if (file == nullptr || m_VantrelIndex <= 0 || !file->HasBlocking())
        return nullptr;
    return file->GetBlocking()->Get(static_cast<uint32_t>(m_VantrelIndex));
}

bool SSeqElementBlock::IsHitFile() const
{
    return GetFlags().IsFlagSet(kHitFileBlock);
}

STime SSeqElementBlock::GetAnchorTime() const
{
    // An anchor outside the element is reported as 0 but stays stored: 5 in an element of length 4
    // gives 0, and counts again once the length is 6.
    if (IsHitFile() && m_Anchor > STime(kMinAnchor) && m_Anchor < GetLength())
        return m_Anchor;
    return STime(0.0);
}

bool SSeqElementBlock::CanVantrelExtend()
{
    return m_VantrelIndex != 0 && !NextContiguousElement();
}

bool SSeqElementBlock::CanJoin(const SElementBase* other)
{
    return other != nullptr && other->GetType() == GetType();
}

bool SSeqElementBlock::JoinElement(SElementBase* other)
{
    if (!CanJoin(other))
        return false;
    // Joining lengthens this block by the other's duration and does not look at the other's range:
    // 2 to 5 joined with a block of 3 plays 2 to 8, cut at the end of the file. The result is true
    // even when nothing could be added, but Changed is called only for a real change.
    if (SetDuration(GetDuration() + other->GetDuration()))
        Changed(kChangeRange, true);
    return true;
}

bool SSeqElementBlock::IsCompatibleToElement(const SElementBase* other)
{
    const auto* block = dynamic_cast<const SSeqElementBlock*>(other);
    if (block == nullptr || block->GetSourceFile() != GetSourceFile())
        return false;
    const SBlockInfo* info = LookupBlockInfo();
    // The question goes one way: this block's entry is asked about the other block's number.
    return info != nullptr && info->IsCompatible(block->m_VantrelIndex);
}

bool SSeqElementBlock::UserMayControlQuickFades()
{
    return !ElementIsOnLayerTrack();
}

uint32_t SSeqElementBlock::GetNumSoundClips()
{
    return GetSourceFile() != nullptr ? 1 : 0;
}

STime SSeqElementBlock::GetSoundClipTimings(uint32_t /*n*/, SSoundClip& clip)
{
    // The clip starts at 0 because its time counts from the element's start, while the source
    // range counts within the file.
    clip.SetStart(STime(0.0));
    clip.SetSourceRange(m_BlockRange.GetStart(), m_BlockRange.GetEnd());
    clip.SetSourceFile(GetSourceFile());
    return m_BlockRange.GetLength();
}

void SSeqElementBlock::GetEnvelope(SEnvelope& envelope)
{
    // The layers of a cue share the cue's fades and volume.
    if (ElementIsOnLayerTrack()) {
        if (auto* parent = dynamic_cast<SSeqTrackEdit*>(GetTrack()->GetParentTrack())) {
            // The cue is found on the parent track by time, at the start of this block. If no cue
            // element lies there, the block's own envelope is used.
            const SElementPtr cue = parent->GetElementAtTime(GetStart());
            if (cue && cue->IsType(kVantrelElement)) {
                cue->GetEnvelope(envelope);
                return;
            }
        }
    }
    SElementBase::GetEnvelope(envelope);
}

// Particles -------------------------------------------------------------------------------

void SSeqElementBlock::GenerateParticles()
{
    // The base goes first; the block's particles are added to those it made.
    SElementBase::GenerateParticles();
    m_Particles.insert(SParticle(SParticle::kLeftEdge, STime(0.0), true, true));
    m_Particles.insert(SParticle(SParticle::kRightEdge, GetLength(), false, true));
    if (GetFlags().IsFlagSet(kBeginningBlock))
        m_Particles.insert(SParticle(SParticle::kBeginning, STime(0.0), false, false));
    if (GetFlags().IsFlagSet(kEndingBlock))
        m_Particles.insert(SParticle(SParticle::kEnding, STime(0.0), false, false));
    const STime anchor = GetAnchorTime();
    if (anchor > STime(0.0))
        m_Particles.insert(SParticle(SParticle::kHitPoint, anchor, true, true));
    const SSoundFile* file = GetSourceFile();
    if (file != nullptr && file->NumberOfChildLayers() > 0) {
        if (const SBlockInfo* block = LookupBlockInfo()) {
            SParticle start(SParticle::kBlockStart, STime(0.0), false, false);
            // The particle carries the flags of the layers that are silent in this block, so it is
            // added only for a file with child layers and a known block.
            start.SetParam(block->GetLayerSilence().GetFlags());
            m_Particles.insert(start);
        }
    }
}

// Layers ----------------------------------------------------------------------------------

void SSeqElementBlock::PropagateIntoLayer(uint32_t flags, SSeqTrackEdit* layerTrack, uint32_t layerNumber,
                                          bool makeCopies)
{
    // Only an edit (flag kPropagateEdit) touches the layer's elements; a
    // change of the mix alone leaves them in place.
    if ((flags & kPropagateEdit) != 0 && layerTrack != nullptr && layerTrack->GetParentTrack() != nullptr) {
        // The span is cleared even when no copy follows, which is how a silent layer ends up with
        // a gap here.
        layerTrack->ClearElements(SRangeTime(GetStart(), GetEnd()));
        const SBlockInfo* block = LookupBlockInfo();
        const bool silent = block != nullptr && block->IsLayerSilence(static_cast<int32_t>(layerNumber));
        if (makeCopies && !silent) {
            SSeqElementBlockPtr copy(new SSeqElementBlock());
            // Takes the base part alone, where MakeCopy uses the block's own Copy, so what a group
            // adds to it is not carried into the layer. The anchor is not copied either.
            copy->SElementBase::Copy(*this);
            copy->m_BlockRange = m_BlockRange;
            copy->m_VantrelIndex = m_VantrelIndex;
            copy->SyncDuration();
            copy->SetSelected(false);
            layerTrack->AddElement(copy, GetStart());
        }
    }
    SElementGroup::PropagateIntoLayer(flags, layerTrack, layerNumber, makeCopies);
}

// Project file ------------------------------------------------------------------------------

bool SSeqElementBlock::Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files,
                                 int32_t version)
{
    if (xml == nullptr || node == nullptr)
        return false;
    if (!read) {
        // The inherited part is written first; the block's values then go into the element node
        // found for it below.
        if (!SElementGroup::Serialize(false, xml, node, files, version))
            return false;
        xercesc::DOMNode* element = WrittenElementNode(node);
        if (element == nullptr)
            return false;
        SStDefaultNode defaultNode(xml, element);
        bool ok = xml->SetValueDouble(m_BlockRange.GetStart().GetDoubleValue(), SString(u"RangeStart")) &&
                  xml->SetValueDouble(m_BlockRange.GetEnd().GetDoubleValue(), SString(u"RangeEnd")) &&
                  xml->SetValueLong(m_VantrelIndex, SString(u"VantrelIndex"));
        // An anchor of 0 is left out of the file, and reading starts from 0.0 to match.
        if (ok && m_Anchor > STime(0.0))
            ok = xml->SetValueDouble(m_Anchor.GetDoubleValue(), SString(u"Anchor"));
        return ok;
    }

    // Everything of the block is read and checked before anything is stored.
    double rangeStart = 0.0, rangeEnd = 0.0, anchor = 0.0, index = 0.0;
    {
        // The inner braces end the use of this default node before the group reads its own part.
        SStDefaultNode defaultNode(xml, node);
        if (!ReadNumber(*xml, u"RangeStart", rangeStart) || !ReadNumber(*xml, u"RangeEnd", rangeEnd) ||
            !ReadNumber(*xml, u"Anchor", anchor) || !ReadNumber(*xml, u"VantrelIndex", index))
            return false;
    }
    // The index is read as a double and must be a whole number that fits an int32_t before it is
    // cast: 2.5 is refused, and so is NaN, which is unequal to itself.
    if (!IsValidFileTime(rangeStart) || !IsValidFileTime(rangeEnd) || rangeEnd < rangeStart ||
        !IsValidFileTime(anchor) || index < 0.0 || index > std::numeric_limits<int32_t>::max() ||
        index != std::floor(index))
        return false;
    // The block range first, so that the element's duration read with it
    // applies to that range.
    const SRangeTime before = m_BlockRange;
    m_BlockRange.SetRange(STime(rangeStart), STime(rangeEnd));
    if (!SElementGroup::Serialize(true, xml, node, files, version)) {
        // A failed read puts the old range back; the index and the anchor have not been touched
        // yet.
        m_BlockRange = before;
        return false;
    }
    // Set a second time because the duration read by the group may have moved the end: a stored
    // duration of 3 on a range of 2 to 6 would leave 2 to 5. The stored range decides, and
    // SyncDuration then passes it on to the base.
    m_BlockRange.SetRange(STime(rangeStart), STime(rangeEnd));
    m_VantrelIndex = static_cast<int32_t>(index);
    m_Anchor = STime(anchor);
    SyncDuration();
    SetParticlesDirty();
    return true;
}
