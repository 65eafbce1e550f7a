/*
 * Gives a track's row in the timeline its geometry, hit tests, snap points, move ghosts and basic
 * element drawing. The track is reached through the row's header on each use, and nearly every
 * method copes with a missing header, view or controller by doing nothing. SetHeight places the
 * separator, and the lane rectangles and hit tests follow from it, so it must run again when the
 * timing lanes come or go. A move collects ghosts in BeginMoveFromView, shifts them in
 * MoveGhostsTo without touching the elements, and ends in ResetMouseState, which also rebuilds the
 * snap points.
 */
#include "STrackItem.h"

#include "SDraw.h"
#include "SParamTrack.h"
#include "SSeqTrack.h"
#include "STNRProjectController.h"
#include "STimelineColors.h"
#include "STimelineImage.h"
#include "STimelineLabelItem.h"
#include "STimelineView.h"
#include "STimelineViewElements.h"
#include "STrackItemHost.h"

#include <algorithm>

namespace {
// The mark images, loaded once by the first track item and shared by all.
std::array<std::unique_ptr<STimelineImage>, STrackItem::kMarkCount>& STrackItemMarkImages()
{
    // A function's own static is made at the first call, so it does not depend on the order in
    // which other globals are set up. The pointers stay null until LoadMarkImages fills them.
    static std::array<std::unique_ptr<STimelineImage>, STrackItem::kMarkCount> s_TrackItemMarks;
    return s_TrackItemMarks;
}

// Rows of a lane that the section and block lanes span.
constexpr int32_t kTrackItemSectionLaneRows = 14;
// The block lane begins four rows before the section lane ends: rows 10 to 13 below the separator
// belong to both, and there IsInSectionLane and IsInBlockLane both hold.
constexpr int32_t kTrackItemBlockLaneOffset = 10;
// What SetHeight leaves below the separator for the lanes (with the margin).
constexpr int32_t kTrackItemLanesHeight = 24;

// Raises the offset so that no ghost starts before the earliest time.
void TrackItemClampToEarliest(const SMoveGhostQueue& ghosts, const STime& earliest, STime& offset)
{
    // The offset can only rise from ghost to ghost, so the earliest one decides. With an earliest
    // time of 0, ghosts at 2 and 5 and an offset of -3, the first raises it to -2 and the second,
    // then at 3, leaves it.
    for (const SMoveGhost& ghost : ghosts) {
        if (ghost.m_OriginalStart + offset < earliest)
            offset = earliest - ghost.m_OriginalStart;
    }
}
} // namespace

STrackItem::STrackItem()
{
    LoadMarkImages();
}

// Runs for each new item but loads only what is lacking: a missing image is made, and one emptied
// by PurgeMarkImages gets its drawing again in the same object.
void STrackItem::LoadMarkImages()
{
    static const char* const s_TrackItemMarkNames[kMarkCount] = {"BlockStartMark", "BlockEndMark", "BlockLoopMark",
                                                                 "BlockVantrelMark"};
    auto& marks = STrackItemMarkImages();
    for (int32_t i = 0; i < kMarkCount; ++i) {
        std::unique_ptr<STimelineImage>& mark = marks[size_t(i)];
        if (!mark)
            mark = std::make_unique<STimelineImage>(s_TrackItemMarkNames[i]);
        else if (mark->IsEmpty())
            mark->SetImage(s_TrackItemMarkNames[i]);
    }
}

// The image objects stay in the array and only their drawings go, so pointers from GetMarkImage
// remain valid.
void STrackItem::PurgeMarkImages()
{
    for (std::unique_ptr<STimelineImage>& mark : STrackItemMarkImages())
        if (mark)
            mark->StaticPurge();
}

STrackItem::~STrackItem() = default;

const STimelineImage* STrackItem::GetMarkImage(eMarkImage which)
{
    if (which < 0 || which >= kMarkCount)
        return nullptr;
    return STrackItemMarkImages()[size_t(which)].get();
}

// Null without a header or when its track is no edit track. The raw pointer does not keep the
// track alive, so it is for use within the call and not for storing.
SSeqTrackEdit* STrackItem::GetEditTrack() const
{
    STimelineLabelItem* header = GetHeader();
    return header != nullptr ? dynamic_cast<SSeqTrackEdit*>(header->GetTrack().get()) : nullptr;
}

// Null without a timeline, and also when the timeline does not act as a host, so callers have to
// test it.
STrackItemHost* STrackItem::GetHost() const
{
    return dynamic_cast<STrackItemHost*>(GetTimeline());
}

SSnapMgr* STrackItem::GetSnapMgr() const
{
    STNRProjectController* controller = GetProjectController();
    return controller != nullptr ? &controller->GetSnapMgr() : nullptr;
}

// The track's address serves as the client's identity in the snap manager. Without a header or a
// manager m_SnapClient is left as it is, and RefreshSnapPoints gives up while it is 0.
void STrackItem::Initialize()
{
    STimelineElementItem::Initialize();
    if (STimelineLabelItem* header = GetHeader()) {
        if (SSnapMgr* snaps = GetSnapMgr())
            m_SnapClient = snaps->Register(kSnapGeneral, SSnapMgr::ClientId(header->GetTrack().get()));
    }
    m_UnityGain = 1.0f;
    SetValueRange(0.0f, 1.41f);
}

// Zero means not registered, so a second call does nothing. The number is cleared even when the
// snap manager is already gone.
bool STrackItem::PreDestroy()
{
    if (m_SnapClient != 0) {
        if (SSnapMgr* snaps = GetSnapMgr())
            snaps->Unregister(m_SnapClient);
        m_SnapClient = 0;
    }
    return true;
}

// The flag alone is not enough: it can change before SetHeight has placed a separator, and until
// then the row still has its geometry without lanes.
bool STrackItem::HasLanes() const
{
    const STimelineLabelItem* header = GetHeader();
    return header != nullptr && header->HasTimingLanes() && GetSeparatorOffset() > 0;
}

// The order matters: SetValueRange reads both the separator and the height, so it comes last and
// refits the unchanged volume range to the new rows.
void STrackItem::SetHeight(int32_t height)
{
    const STimelineLabelItem* header = GetHeader();
    const bool lanes = header != nullptr && header->HasTimingLanes();
    // A height of 100 with a bottom margin of 5 puts the separator at 71 with lanes; 0 stands for
    // no lanes.
    SetSeparator(lanes ? height - GetBottomMargin() - kTrackItemLanesHeight : 0);
    STimelineElementItem::SetHeight(height);
    SetValueRange(m_VolumeRange.GetStart(), m_VolumeRange.GetEnd());
}

// Fits the volume range to the rows between the top data offset and a base line. For a height of
// 100 and a bottom margin of 5 the base is 78 without lanes, and 55 with the separator at 71.
void STrackItem::SetValueRange(float min, float max)
{
    m_VolumeRange = SRangeFloat(min, max);
    const int32_t separator = GetSeparatorOffset();
    const int32_t base = separator < 1 ? GetHeight() - GetBottomMargin() - 17 : separator - 16;
    const int32_t usable = base - (GetTopDataOffset() - GetTop());
    // With 70 usable rows a range of 0 to 1.41 gives about 0.02 per pixel. A row too low for any
    // gets 1, which avoids a division by zero or a negative scale.
    m_VolumeValuesPerPixel = usable > 0 ? (max - min) / float(usable) : 1.0f;
}

// Geometry --------------------------------------------------------------------

bool STrackItem::IsInSectionLane(const SPoint& p) const
{
    if (!HasLanes())
        return false;
    const int32_t from = GetSeparator();
    return from <= p.Y() && p.Y() < from + kTrackItemSectionLaneRows;
}

bool STrackItem::IsInBlockLane(const SPoint& p) const
{
    if (!HasLanes())
        return false;
    // The same rows as in GetBlockRect, so a point outside this lane cannot hit a block; the two
    // have to change together.
    return GetSeparator() + kTrackItemBlockLaneOffset <= p.Y() &&
           p.Y() < GetTop() + GetHeight() - GetBottomMargin() - 1;
}

// The separator's own row is left out here and belongs to the lanes, so the two areas meet without
// overlapping.
SRect STrackItem::GetElementAreaRect() const
{
    SRect r = GetItemRect();
    if (HasLanes())
        r.SetBottom(GetSeparator());
    return r;
}

// Reaches down through the bottom margin, unlike GetBlockStripRect and GetBlockRect, which stop
// above it.
SRect STrackItem::GetLanesRect() const
{
    if (!HasLanes())
        return SRect();
    const SRect item = GetItemRect();
    return SRect(item.Left(), GetSeparator(), item.Right(), GetTop() + GetHeight() - 1);
}

SRect STrackItem::GetElementRect(const SRangeTime& range) const
{
    if (!HasLanes())
        return RangeToMargin(range);
    return SRect(GetPos(range.GetStart()), GetTop() + GetTopMargin(), GetPos(range.GetEnd()), GetSeparator());
}

SRect STrackItem::GetBlockStripRect(const SRangeTime& range) const
{
    if (!HasLanes())
        return SRect();
    return SRect(GetPos(range.GetStart()), GetSeparator(), GetPos(range.GetEnd()),
                 GetTop() + GetHeight() - GetBottomMargin() - 1);
}

// Twelve pixels wide around the time's column: column 100 gives 94 to 106.
SRect STrackItem::GetSectionLabelRect(const STime& time) const
{
    if (!HasLanes())
        return SRect();
    const int32_t x = GetPos(time);
    return SRect(x - 6, GetSeparator(), x + 6, GetSeparator() + kTrackItemSectionLaneRows);
}

// Takes columns instead of times, so that a caller can shift an edge by a pixel, as FindBlockAt
// does.
SRect STrackItem::GetBlockRect(int32_t x1, int32_t x2) const
{
    if (!HasLanes())
        return SRect();
    return SRect(x1, GetSeparator() + kTrackItemBlockLaneOffset, x2, GetTop() + GetHeight() - GetBottomMargin() - 1);
}

// Until the view has a visible rectangle the item's own one is the limit. Without a view the
// rectangle is left unclipped.
void STrackItem::ClipRectToView(SRect& r) const
{
    const STimelineView* view = GetTimeline();
    if (view == nullptr)
        return;
    const SRect visible = view->GetViewRect();
    r = STimelineViewElements::ClipRectToView(visible.IsEmpty() ? GetItemRect() : visible, r);
}

// Hit tests -----------------------------------------------------------------

const SParticle* STrackItem::FindBlockAt(const SElementPtr& element, const SPoint& p) const
{
    if (!element)
        return nullptr;
    const STime start = element->GetStart();
    for (const SParticle& particle : element->GetParticles()) {
        if (particle.GetType() != SParticle::kBlockStart)
            continue;
        // Particle positions count from the element's start: in an element at 10, a block at 2.5
        // with a length of 1.5 lies from 12.5 to 14.
        const STime from = start + particle.GetPosition();
        // The block's first column is not part of its hit area: one starting at column 100 is hit
        // from 101 on. The result points into the element's own particles and must not be kept
        // across a change to them.
        if (GetBlockRect(GetPos(from) + 1, GetPos(from + particle.GetLength())).PtInRect(p))
            return &particle;
    }
    return nullptr;
}

const SParticle* STrackItem::FindSectionLabelAt(const SElementPtr& element, const SPoint& p) const
{
    if (!element)
        return nullptr;
    for (const SParticle& particle : element->GetParticles()) {
        if (particle.GetType() == SParticle::kSectionStart &&
            GetSectionLabelRect(element->GetStart() + particle.GetPosition()).PtInRect(p))
            return &particle;
    }
    return nullptr;
}

// The first match in track order wins. Callers ask for widening when an element of a few pixels
// should still be easy to hit.
SElementPtr STrackItem::FindElementAt(const SPoint& p, bool widen) const
{
    const SSeqTrackEdit* track = GetEditTrack();
    if (track == nullptr)
        return SElementPtr();
    for (const SElementPtr& element : track->GetElements()) {
        SRect r = RangeToMargin(element->GetRange());
        // An element one pixel wide at column 100 is hit from 97 to 103. Elements of four pixels
        // or more keep their exact rectangle.
        if (widen && r.Width() < 4)
            r.InflateRect(3, 0);
        if (r.PtInRect(p))
            return element;
    }
    return SElementPtr();
}

// An edge can be dragged only when the element carries the particle for that edge; the element's
// length plays no part.
bool STrackItem::CanExtend(const SElementPtr& element, bool left)
{
    if (!element)
        return false;
    const SParticle::eParticleType handle = left ? SParticle::kLeftEdge : SParticle::kRightEdge;
    const SParticleSet& particles = element->GetParticles();
    return std::any_of(particles.begin(), particles.end(),
                       [handle](const SParticle& particle) { return particle.GetType() == handle; });
}

// Snap points and changes -----------------------------------------------------

void STrackItem::RefreshSnapPoints()
{
    if (GetHeader() == nullptr)
        return;
    SSeqTrackEdit* track = GetEditTrack();
    SSnapMgr* snaps = GetSnapMgr();
    // A client number of 0 covers calls made before Initialize or after PreDestroy,
    // ResetMouseState among them.
    if (track == nullptr || snaps == nullptr || m_SnapClient == 0)
        return;
    // A layer track repeats its group's cue: its points would only double the group's.
    if (const auto* sequence = dynamic_cast<const SSeqTrack*>(track); sequence != nullptr &&
                                                                      sequence->IsUsage(SSeqTrackBase::kUsageAudio) &&
                                                                      sequence->GetTrackExclusiveSoundFile() != nullptr)
        return;
    // Elements that move leave the set of block points, so that they do not
    // snap to themselves.
    const STimelineView* view = GetTimeline();
    const STrackItemHost* host = GetHost();
    const bool leaveOutSelected =
        (view != nullptr && view->IsMovingContents()) || (host != nullptr && host->IsSingleTrackMoveRunning());

    // The set is rebuilt as a whole, so points of removed or moved elements cannot linger. It is
    // emptied only after the checks above, which leave the existing points untouched when they
    // return.
    snaps->RemoveAll(m_SnapClient);
    for (const SElementPtr& element : track->GetElements()) {
        // Only block and beat points are held back during a move; the start and end of a selected
        // element remain snap points.
        const bool blockPoints = !element->IsSelected() || !leaveOutSelected;
        for (const SParticle& particle : element->GetParticles()) {
            if (!particle.IsSnapPoint())
                continue;
            // Zero means that the particle gives no point, which covers other particle types as
            // well as held-back blocks.
            uint32_t kind = 0;
            switch (particle.GetType()) {
            case SParticle::kLeftEdge:
                kind = kSnapElementStart;
                break;
            case SParticle::kRightEdge:
                kind = kSnapElementEnd;
                break;
            case SParticle::kBlockStart:
            case SParticle::kBeat:
                if (blockPoints)
                    kind = kSnapBlock;
                break;
            default:
                break;
            }
            if (kind != 0)
                snaps->Add(m_SnapClient, SSnapItem(kind, element->GetStart() + particle.GetPosition()));
        }
    }
}

// True means that the change was the own track's and is dealt with. A change of the volume track
// returns false even after its redraw, so that other receivers still get it.
bool STrackItem::OnTrackChanged(const SSeqTrackBase* changed, uint32_t flags)
{
    STimelineLabelItem* header = GetHeader();
    if (header == nullptr || changed == nullptr)
        return false;
    const SSeqTrackBasePtr track = header->GetTrack();
    constexpr uint32_t kElementChanges = 1 | 2 | 4 | 8 | 16 | 32;
    if (changed == track.get()) {
        // Changes of the own track outside these bits are taken without a redraw.
        if ((flags & kElementChanges) == 0)
            return true;
        if ((flags & 8) != 0 && header->UpdateTimingLanesFlag()) {
            // The height stays the same, but setting it again moves the separator to match the new
            // lanes flag; without this HasLanes and the lane rectangles would keep the old layout.
            SetHeight(GetHeight());
            Invalidate();
        } else if (const SRangeTime* range = changed->GetOriginalRange()) {
            SRect r = RangeToRect(*range);
            r.InflateRect(3, 1);
            InvalidateRect(r);
            if ((flags & (1 | 2 | 4)) != 0)
                RefreshSnapPoints();
        } else {
            Invalidate();
        }
        return true;
    }
    // The header's volume track: redrawn here, offered on to the others.
    const bool volumeTrack =
        track && changed->GetParentTrack() == track.get() && changed->GetUsage() == SSeqTrackBase::kUsageVolumeTrack;
    if (!volumeTrack)
        return false;
    if ((flags & (SParamBase::kParamRemoved | SParamBase::kParamAdded)) != 0) {
        Invalidate();
    } else if ((flags & SParamBase::kParamChanged) != 0) {
        // While a volume point is dragged, only the curve between its two neighbours changes, so
        // that stretch is enough. Columns of -1 mean that no neighbours are known, and the whole
        // row is redrawn.
        if (m_PrevPointX >= 0 && m_NextPointX >= 0) {
            SRect r(m_PrevPointX, GetTop(), m_NextPointX, GetTop() + GetHeight() - 1);
            r.InflateRect(10, 10);
            InvalidateRect(r);
        } else {
            Invalidate();
        }
    } else if ((flags & SParamBase::kParamSelection) != 0 && changed->GetOriginalRange() != nullptr) {
        SRect r = RangeToRect(*changed->GetOriginalRange());
        r.InflateRect(10, 10);
        InvalidateRect(r);
    } else {
        Invalidate();
    }
    return false;
}

// Elements are matched by the address of their source file, so several elements that use the same
// file are all redrawn.
void STrackItem::OnWaveDataLoaded(const SSoundFile* file)
{
    const SSeqTrackEdit* track = GetEditTrack();
    if (track == nullptr || file == nullptr)
        return;
    for (const SElementPtr& element : track->GetElements()) {
        if (element->GetSourceFile() == file)
            InvalidateRect(RangeToMargin(element->GetRange()));
    }
}

// Mouse state and ghosts ----------------------------------------------------------

bool STrackItem::IsMovingContents() const
{
    // Ghosts put back by ResetGhosts stay in the queue but clear m_bGhostsMoved, so they do not
    // count as a move.
    return m_bButtonDown && !m_Ghosts.empty() && m_bGhostsMoved;
}

bool STrackItem::IsSizingContents() const
{
    return m_bExtendingLeft || m_bExtendingRight;
}

// Brings all gestures back to rest: times and columns to -1, which other methods read as unset,
// and m_bGhostsMoved to true, ready for the next move.
void STrackItem::ResetMouseState()
{
    m_bButtonDown = false;
    m_bMoving = false;
    m_bExtendingLeft = false;
    m_bExtendingRight = false;
    m_bLabelDragStarted = false;
    m_Ghosts.clear();
    // Points into m_Ghosts, so it may not outlive the clearing.
    m_pGrabbedGhost = nullptr;
    m_pHeldParticle.reset();
    m_pHeldElement.reset();
    m_pHeldVolumePoint.reset();
    m_bGhostsMoved = true;
    m_GestureTime = STime(-1.0);
    m_DraggedPointX = -1;
    m_DraggedPointValue = -1.0f;
    m_PrevPointX = -1;
    m_NextPointX = -1;
    // Comes last, as a running move keeps the block points of selected elements out of the set;
    // once no move runs, this puts them back.
    RefreshSnapPoints();
}

void STrackItem::InvalidateGhost(const SMoveGhost& ghost, bool current) const
{
    SRect r = RangeToRect(current ? ghost.GetCurrentRange() : ghost.GetOriginalRange());
    r.InflateRect(1, 1);
    InvalidateRect(r);
}

// These are the host's ghosts, used for a drag to a single track, and not the row's own m_Ghosts.
void STrackItem::InvalidateDragGhosts()
{
    STrackItemHost* host = GetHost();
    if (host == nullptr)
        return;
    for (const SMoveGhost& ghost : host->GetMoveGhosts())
        InvalidateGhost(ghost, true);
}

// The redraw has to come before the reset, which empties the queue and with it the places to
// redraw.
void STrackItem::InvalidateGhosts()
{
    for (const SMoveGhost& ghost : m_Ghosts)
        InvalidateGhost(ghost, m_bGhostsMoved);
    ResetMouseState();
}

// Shows the ghosts at their original places again without ending the gesture. Each is redrawn
// before and after, so that its shifted picture goes away.
void STrackItem::ResetGhosts()
{
    for (SMoveGhost& ghost : m_Ghosts) {
        InvalidateGhost(ghost, true);
        ghost.MoveBack();
        InvalidateGhost(ghost, true);
    }
    m_bGhostsMoved = false;
}

void STrackItem::OffsetGhosts(const STime& offset, bool moved)
{
    for (SMoveGhost& ghost : m_Ghosts) {
        InvalidateGhost(ghost, m_bGhostsMoved == moved);
        ghost.MoveBy(offset);
        InvalidateGhost(ghost, true);
    }
    m_bGhostsMoved = moved;
    m_GestureTime = offset;
}

void STrackItem::ClampGhostDelta(STime& offset) const
{
    if (GetTimeline() != nullptr)
        TrackItemClampToEarliest(m_Ghosts, GetEarliestGhostTime(), offset);
}

STime STrackItem::GetEarliestGhostTime() const
{
    // A range that begins before 0 (a video offset) shows time that no
    // element can take: ghosts, and the drops they preview, stop at 0.
    const STimelineView* view = GetTimeline();
    const STime start = view != nullptr ? view->GetMaxStartTime() : STime(0.0);
    return start < STime(0.0) ? STime(0.0) : start;
}

void STrackItem::SelectElementsInRect(const SRect& r)
{
    SSeqTrackEdit* track = GetEditTrack();
    STNRProjectController* controller = GetProjectController();
    if (track == nullptr || controller == nullptr)
        return;
    bool any = false;
    // A copy: selecting sends changes that may touch the track's list.
    const SElementVector elements = track->GetElements();
    for (const SElementPtr& element : elements) {
        // Elements outside the rectangle are passed on as well, with false, so a smaller rectangle
        // also drops what a larger one had caught.
        const bool meets = r.Intersect(RangeToMargin(element->GetRange()));
        controller->GetViewController().SelectElementOnly(element, meets);
        any = any || meets;
    }
    if (any)
        m_bButtonDown = true;
}

// Does nothing when ghosts already exist, so a second call cannot double them, and nothing on a
// locked track.
void STrackItem::BeginMoveFromView()
{
    const SSeqTrackEdit* track = GetEditTrack();
    if (track == nullptr || track->IsLocked() || !m_Ghosts.empty())
        return;
    STrackItemHost* host = GetHost();
    for (const SElementPtr& element : track->GetElements()) {
        if (!element->IsSelected())
            continue;
        m_Ghosts.emplace_back(element->GetStart(), element->GetEnd());
        if (host != nullptr) {
            // The host's range spans the moved elements of all tracks that report here;
            // MoveGhostsTo snaps by its two ends.
            host->ExtendGhostStart(element->GetStart());
            host->ExtendGhostEnd(element->GetEnd());
        }
    }
    if (m_Ghosts.empty()) {
        ResetMouseState();
        return;
    }
    // No element of this row was pressed, so the first ghost stands in as the grabbed one, with no
    // distance to the pointer. It is taken after the loop, when the queue is complete.
    m_pGrabbedGhost = &m_Ghosts.front();
    m_GrabOffset = 0;
}

// Serves two kinds of move: with singleTrack the ghosts, the grabbed one and its offset are the
// host's, otherwise the row's own. Snapping and clamping settle one offset, which then goes to
// every ghost, so their distances stay the same.
bool STrackItem::MoveGhostsTo(const SPoint& p, bool moved, const SBitFlags& flags, STime& timeSlot, bool singleTrack)
{
    STrackItemHost* host = GetHost();
    if (singleTrack && host == nullptr)
        return false;
    SMoveGhostQueue& ghosts = singleTrack ? host->GetMoveGhosts() : m_Ghosts;
    SMoveGhost* grabbed = singleTrack ? host->GetGrabbedGhost() : m_pGrabbedGhost;
    const int32_t grabOffset = singleTrack ? host->GetGrabOffset() : m_GrabOffset;
    if (grabbed == nullptr)
        return false;

    // The start the grabbed ghost would have: a pointer at column 130 that took hold 30 pixels
    // into it asks for the time of column 100.
    STime t = GetTime(p.X() - grabOffset);
    grabbed->m_SnapTime = STime(-1.0);
    if (host != nullptr) {
        const STime offsetSoFar = t - grabbed->m_OriginalStart;
        // The outer ends of the whole selection are tried, not those of the grabbed ghost. With an
        // original start of 10 for both and t at 12.9, the start is tried at 12.9; snapped to 13
        // it moves t by 0.1, for an offset of 3.
        STime start = host->GetGhostsEarliestStart() + offsetSoFar;
        const STime startBefore = start;
        STime end = host->GetGhostsLatestEnd() + offsetSoFar;
        const STime endBefore = end;
        if (host->SnapTime(m_SnapClient, flags, start)) {
            t = t + (start - startBefore);
            grabbed->m_SnapTime = start;
        } else if (host->SnapTime(m_SnapClient, flags, end)) {
            t = t + (end - endBefore);
            grabbed->m_SnapTime = end;
        } else if (singleTrack && ghosts.size() == 1) {
            for (const STime& align : grabbed->m_AlignTimes) {
                STime candidate = t + align;
                const STime candidateBefore = candidate;
                if (host->SnapTime(m_SnapClient, flags, candidate)) {
                    t = t + (candidate - candidateBefore);
                    grabbed->m_SnapTime = candidate;
                    break;
                }
            }
        }
    }

    // The whole way from the original place, not the step since the last call, so errors do not
    // add up over a long drag. Clamping follows snapping, so a snap cannot pull a ghost before the
    // earliest time.
    STime offset = t - grabbed->m_OriginalStart;
    if (GetTimeline() != nullptr)
        TrackItemClampToEarliest(ghosts, GetEarliestGhostTime(), offset);
    if (singleTrack) {
        host->SetMoveTime(grabbed->m_OriginalStart + offset);
    } else {
        if (host != nullptr)
            host->ClampOtherGhostDelta(this, offset);
        m_GestureTime = offset;
    }

    const bool shownMoved = singleTrack || m_bGhostsMoved;
    for (SMoveGhost& ghost : ghosts) {
        InvalidateGhost(ghost, shownMoved);
        ghost.MoveBy(offset);
        InvalidateGhost(ghost, true);
    }
    // Read after the shift, so the caller gets the time with snapping and clamping applied.
    timeSlot = grabbed->m_CurrentStart;
    // The other rows get the same final offset, which keeps the selection together across tracks.
    if (!singleTrack && host != nullptr)
        host->OffsetOtherGhosts(this, offset, moved);
    return true;
}

// Refuses without a header, on a locked track, or when the host does not allow a drop there; in
// those cases neither the ghosts nor the track selection change.
bool STrackItem::AcceptDragOver(const SPoint& p, const SBitFlags& flags)
{
    STimelineLabelItem* header = GetHeader();
    if (header == nullptr)
        return false;
    const SSeqTrackBasePtr track = header->GetTrack();
    if (!track || track->IsLocked())
        return false;
    STrackItemHost* host = GetHost();
    if (host == nullptr || !host->CanDropOnTrack(track))
        return false;
    // Stays -1 when the host has no grabbed ghost, and is handed on to the host as it is.
    STime dropTime(-1.0);
    MoveGhostsTo(p, true, flags, dropTime, true);
    host->SetDropTime(dropTime);
    header->SetTrackSelected(true);
    return true;
}

// Per-element drawing ----------------------------------------------------------------

void STrackItem::FillRoundBox(SDraw& d, const SRect& r, const SColor& c)
{
    d.DrawRoundRect(r, c, c, 1.0f);
}

void STrackItem::DrawElementBack(SDraw& d, const SElementPtr& element, const SRect& clip) const
{
    if (!element)
        return;
    SRect box = RangeToMargin(element->GetRange());
    ClipRectToView(box);
    if (box.Intersect(clip)) {
        const SColor& fill = STimelineColors::Entry(45);
        FillRoundBox(d, box, fill);
        if (box.Width() < 4) {
            // A thin element gets a cap at its top, so that it can be seen and grabbed.
            SRect cap(box.Left() - 3, box.Top(), box.Left() + 2 + 3, box.Top() + 6);
            FillRoundBox(d, cap, fill);
        }
    }
    // Only elements of this type get a strip in the lanes; for the others the drawing ends with
    // the box.
    if (!element->IsType(SElementBase::kVantrelElement))
        return;
    SRect strip = GetBlockStripRect(element->GetRange());
    // A selected element's strip stays one pixel further from each side. At four pixels wide that
    // leaves nothing, and the strip is skipped.
    const int32_t inset = element->IsSelected() ? 2 : 1;
    strip.DeflateRect(inset, 0);
    if (strip.IsEmpty())
        return;
    ClipRectToView(strip);
    if (!strip.IsEmpty() && strip.Intersect(clip))
        d.DrawBox(strip, STimelineColors::Entry(44));
}

// The frame is drawn after the contents so that it lies on top of them. A part of three pixels or
// less within the view gets no frame, since the outline would cover it.
void STrackItem::DrawElement(SDraw& d, const SElementPtr& element, const SRect& clip) const
{
    if (!element)
        return;
    DrawElementContents(d, element, clip);
    SRect frame = RangeToMargin(element->GetRange());
    ClipRectToView(frame);
    if (frame.Width() <= 3 || !frame.Intersect(clip))
        return;
    if (element->IsSelected()) {
        STimelineViewElements::DrawSelectionFrame(d, frame, STimelineColors::Entry(48));
    } else {
        d.DrawRoundRectOutline(frame, STimelineColors::Entry(47), 1.0f);
    }
}

void STrackItem::DrawEdgeDragRange(SDraw& d, const SRangeTime& range, bool growing, const SRect& clip) const
{
    SRect r = RangeToMargin(range);
    if (r.IsEmpty() || !r.Intersect(clip))
        return;
    ClipRectToView(r);
    if (growing) {
        // Leaves the first column of the range free in the growing case; the shrinking box covers
        // the full range.
        r.SetLeft(r.Left() + 1);
        d.DrawRect(r, STimelineColors::Entry(45), SColor(), 1.0f);
    } else {
        FillRoundBox(d, r, STimelineColors::Entry(55));
    }
}
