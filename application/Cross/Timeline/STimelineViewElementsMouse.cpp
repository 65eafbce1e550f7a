// The elements view's pointer: presses, the rubber band, element moves
// across the lanes, drags from other panels and their drops.
#include "STimelineViewElements.h"

#include "SApplicationController.h"
#include "SCueInfo.h"
#include "SCursor.h"
#include "SDragDropContainer.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimelineLabelItem.h"
#include "STrackItem.h"
#include "SUserPrefs.h"

#include <algorithm>

namespace {
// Key flag bits of the pointer events (SJuceTimelineViewBase::ConvertKeyFlags).
constexpr uint32_t kElementsMouseShiftBit = 1;
constexpr uint32_t kElementsMouseCtrlBit = 5;
// Columns of drift within which a time snaps.
constexpr int32_t kElementsMouseSnapDrift = 6;
// Rows and columns around the rubber band that are redrawn with it.
constexpr int32_t kElementsMouseBandMargin = 4;

// A null item or one without a header gives null, so callers pass the source and drop target
// unchecked and test just the result. The raw pointer carries no ownership of the track.
SSeqTrackBase* ElementsMouseTrackOf(const STimelineElementItem* item)
{
    const STimelineLabelItem* header = item != nullptr ? item->GetHeader() : nullptr;
    return header != nullptr ? header->GetTrack().get() : nullptr;
}

// Orders the two corners so that a band dragged up or to the left still has left <= right and top
// <= bottom: anchor (50, 80) with the pointer at (20, 100) gives left 20, top 80, right 50, bottom
// 100.
SRect ElementsMouseNormalised(const SPoint& a, const SPoint& b)
{
    return SRect(std::min(a.X(), b.X()), std::min(a.Y(), b.Y()), std::max(a.X(), b.X()), std::max(a.Y(), b.Y()));
}
} // namespace

// Items that are not STrackItem are skipped by the cast. The walk goes by index, so a call that
// removed an item would make it miss the one that follows.
template <typename Call> void STimelineViewElements::ForEachLane(Call call) const
{
    for (int32_t i = 0; i < GetNumItems(); ++i)
        if (auto* lane = dynamic_cast<STrackItem*>(GetItem(i)))
            call(*lane);
}

// ---- Presses and moves -------------------------------------------------------------------

bool STimelineViewElements::OnLButtonDown(const SPoint& p, const SBitFlags& flags)
{
    // An item that takes the press ends the matter here: the selection stays and no rubber band
    // begins.
    if (STimelineViewBase::OnLButtonDown(p, flags))
        return true;
    // The old selection goes before the band starts, so the band begins with nothing selected from
    // before.
    if (GetViewController() != nullptr)
        GetViewController()->ClearElementSelection(true);
    StartRubberBand(true, p);
    return true;
}

// An element move takes the pointer for itself and the base does not see it. A rubber band, by
// contrast, is updated and the move then still reaches the base.
bool STimelineViewElements::OnMouseMove(const SPoint& p, const SBitFlags& flags)
{
    if (m_bElementMove) {
        DragOverAt(p, flags);
        return true;
    }
    if (m_bRubberBand) {
        const SRect band = ElementsMouseNormalised(m_RubberAnchor, p);
        SelectInRect(band);
        // The redrawn area joins the old band with the new one. When the right edge shrinks from
        // 60 to 40, the strip between them must be repainted too, or the old outline would stay on
        // screen. m_RubberBand is therefore replaced after the union is taken.
        SRect area = m_RubberBand;
        area.UnionRect(m_RubberBand, band);
        area.InflateRect(kElementsMouseBandMargin, kElementsMouseBandMargin);
        m_RubberBand = band;
        Invalidate(area);
    }
    return STimelineViewBase::OnMouseMove(p, flags);
}

bool STimelineViewElements::OnLButtonUp(const SPoint& p, const SBitFlags& flags)
{
    // Ends the band but leaves the selection as the last move made it. The band's area is read
    // before the rectangle is reset, since it is what has to be repainted.
    if (m_bRubberBand) {
        SRect area = m_RubberBand;
        area.InflateRect(kElementsMouseBandMargin, kElementsMouseBandMargin);
        Invalidate(area);
        m_RubberBand = SRect();
        m_bRubberBand = false;
    }
    // A release left of column 0 counts as column 0, so pulling elements past the left edge still
    // drops them. Outside the view in another direction, the release is an invalid event and moves
    // nothing.
    const SPoint at(std::max(0, p.X()), p.Y());
    if (!GetViewRect().PtInRect(at))
        return OnInvalidEvent(at);

    if (m_bElementMove) {
        STNRViewController* controller = GetViewController();
        SSeqTrackBase* source = ElementsMouseTrackOf(m_pMoveSourceItem);
        SSeqTrackBase* target = ElementsMouseTrackOf(m_pDropTargetItem);
        const bool ctrl = flags.IsBitSet(kElementsMouseCtrlBit);
        // A negative value means that no ghost has been seen yet, so the first one is taken
        // whatever its start. Starts of 4.0, 2.5 and 7.0 give 4.0, then 2.5, and 2.5 stays.
        STime earliest(-1.0);
        for (const SMoveGhost& ghost : m_Ghosts)
            if (earliest < STime(0.0) || ghost.m_CurrentStart < earliest)
                earliest = ghost.m_CurrentStart;
        // Without a controller, a source track or a grabbed ghost there is nothing to commit.
        // OnInvalidEvent ends the drag at once, and the EndDrag at the end of this method then
        // runs on state that is already cleared.
        if (controller == nullptr || source == nullptr || m_pGrabbedGhost == nullptr) {
            OnInvalidEvent(at);
        } else if (m_pDropTargetItem == m_pMoveSourceItem) {
            // A release on the source lane slides by the distance the grabbed ghost travelled:
            // grabbed at 3.0 and dropped at 5.5 gives an offset of 2.5. With Ctrl the same track
            // is passed as source and target instead, together with the earliest ghost start.
            if (!ctrl)
                controller->SlideElements(source, m_DropTime - m_pGrabbedGhost->m_OriginalStart);
            else
                controller->MoveTrackElements(source, source, source, earliest, false);
        } else if (target != nullptr) {
            // GetTrackAt answers from the drop target while one is set, so the third argument is
            // the target track again. Ctrl turns the last argument false, as it is in the Ctrl
            // case on the source lane.
            controller->MoveTrackElements(source, target, GetTrackAt(at), earliest, !ctrl);
        } else {
            OnInvalidEvent(at);
        }
    }
    // EndDrag has to come last: it clears the ghosts, the drop time and both item pointers that
    // the branches above read.
    STimelineViewBase::OnLButtonUp(at, flags);
    EndDrag();
    return true;
}

// A right press cancels a drag without committing it, whether or not the base handled the press.
bool STimelineViewElements::OnRButtonDown(const SPoint& p, const SBitFlags& flags)
{
    const bool handled = STimelineViewBase::OnRButtonDown(p, flags);
    EndDrag();
    return handled;
}

// The lanes' ghosts are invalidated while they still exist, then EndDrag drops the state. The
// event is reported as handled in every case.
bool STimelineViewElements::OnInvalidEvent(const SPoint& p)
{
    STimelineViewBase::OnInvalidEvent(p);
    ForEachLane([](STrackItem& lane) { lane.InvalidateGhosts(); });
    EndDrag();
    return true;
}

// An element move with ghosts asks for scrolling whatever the base would say, so elements can be
// carried beyond the visible part.
bool STimelineViewElements::ShouldScroll() const
{
    if (m_bElementMove && !m_Ghosts.empty())
        return true;
    return STimelineViewBase::ShouldScroll();
}

bool STimelineViewElements::AdjustCursor(const SPoint& p)
{
    // The first item that sets a cursor wins, and the arrow is left for places where none did.
    for (int32_t i = 0; i < GetNumItems(); ++i)
        if (GetItem(i)->AdjustCursor(p))
            return true;
    SCursor::SetArrowCursor();
    return true;
}

// ---- Drags from other panels -----------------------------------------------------------

bool STimelineViewElements::BeginDropPreview(const SPoint& p, const SBitFlags& flags,
                                             const SDragDropContainer& container)
{
    // The ghosts are made once per drag. While the list is filled, later calls go straight to
    // DragOverAt. The early returns below happen before a ghost is added, so a refused object
    // leaves the list empty and the next call tries again.
    if (m_Ghosts.empty()) {
        m_pDraggedCue = nullptr;
        m_pDraggedFile = nullptr;
        m_pDraggedTrack = nullptr;
        const STime fallback(SUserPrefs::Get()->GetZVDefaultLength());
        switch (container.GetKind()) {
        case SDragDropContainer::kKindCue: {
            m_pDraggedCue = static_cast<SCueInfo*>(container.GetObject());
            if (m_pDraggedCue == nullptr)
                return false;
            SCommandController* commands =
                GetProjectController() != nullptr ? GetProjectController()->GetCommandController() : nullptr;
            STime length = commands != nullptr ? commands->GetRecommendedElementLength() : STime(0.0);
            // A missing command controller or a recommended length that is zero or negative falls
            // back to the length from the preferences, so the ghost has some width to show.
            if (!(length > STime(0.0)))
                length = fallback;
            m_Ghosts.emplace_back(STime(0.0), length);
            break;
        }
        case SDragDropContainer::kKindSoundFile:
            m_pDraggedFile = static_cast<SSoundFile*>(container.GetObject());
            if (m_pDraggedFile == nullptr)
                return false;
            // The ghost of a sound file takes the default length from the preferences; the file's
            // own length is not consulted.
            m_Ghosts.emplace_back(STime(0.0), fallback);
            break;
        case SDragDropContainer::kKindTrack:
            m_pDraggedTrack = container.GetTrack();
            if (m_pDraggedTrack == nullptr || m_pDraggedTrack->GetNumElements() == 0) {
                // The pointer is reset for an empty track because CanDropOnTrack takes a non-null
                // m_pDraggedTrack as a track being dragged.
                m_pDraggedTrack = nullptr;
                return false;
            }
            // One ghost per element at its own start and end, which keeps the gaps between the
            // elements in the preview.
            for (const SElementPtr& element : m_pDraggedTrack->GetElements())
                m_Ghosts.emplace_back(element->GetStart(), element->GetEnd());
            break;
        default:
            return false;
        }
        for (const SMoveGhost& ghost : m_Ghosts) {
            ExtendGhostStart(ghost.m_OriginalStart);
            ExtendGhostEnd(ghost.m_OriginalEnd);
        }
        // Points into m_Ghosts, so it is taken once the list is complete and is cleared by EndDrag
        // along with the list. The first ghost counts as the one held, with no offset, since the
        // drag did not start on an element here.
        m_pGrabbedGhost = &m_Ghosts.front();
        m_GrabbedValue = 0;
        m_GrabOffset = 0;
    }
    return DragOverAt(p, flags);
}

bool STimelineViewElements::DragOverAt(const SPoint& p, const SBitFlags& flags)
{
    // The old preview area is invalidated before its flag goes down. Each call starts without a
    // preview and turns it on again just for free space.
    InvalidateDropGhosts();
    m_bDropPreview = false;
    const SPoint at(std::max(0, p.X()), p.Y());
    for (int32_t i = 0; i < GetNumItems(); ++i) {
        auto* lane = dynamic_cast<STimelineElementItem*>(GetItem(i));
        if (lane == nullptr || !lane->IsPointInItem(at))
            continue;
        // When the pointer crosses from one lane to another, the lane it leaves must repaint its
        // ghosts, or they would remain there beside those of the new lane.
        if (m_pDropTargetItem != nullptr && m_pDropTargetItem != lane)
            m_pDropTargetItem->InvalidateDragGhosts();
        if (lane->OnDragOver(at, flags.GetFlags())) {
            m_pDropTargetItem = lane;
            return true;
        }
    }
    // No lane took the pointer. The former target is forgotten, otherwise GetTrackAt and a
    // following drop would still answer with a track the pointer has left.
    if (m_pDropTargetItem != nullptr) {
        m_pDropTargetItem->InvalidateDragGhosts();
        m_pDropTargetItem = nullptr;
    }
    // An element move has no preview in free space. It goes on without a drop target, and a
    // release there ends in the OnInvalidEvent branch of OnLButtonUp.
    if (m_bElementMove || m_pGrabbedGhost == nullptr)
        return true;
    const STimelineItem* under = GetItemFromPoint(at);
    // An item that is not a track lane refuses the drag; free space goes on to the preview.
    if (under != nullptr && dynamic_cast<const STrackItem*>(under) == nullptr)
        return false;

    // The band under the last track: a drop there makes a track of its own.
    STime time = PosToTime(at.X());
    SnapTime(m_SnapClient, flags, time);
    // Nothing lands before time 0, nor before the range's start: where the
    // range begins earlier, the boxes and the insert both stop at 0.
    const STime floor = std::max(STime(0.0), GetMaxStartTime());
    // Clamping follows snapping because the snap may pick a time before the floor. With a range
    // starting at 2.0, a snapped 1.8 becomes 2.0; with one starting at -3.0 the floor is 0.0.
    if (time < floor)
        time = floor;
    ShowDropPreview(time);
    SetDropTime(time);
    if (GetProjectController() != nullptr && GetProjectController()->GetTNRCommandController() != nullptr)
        GetProjectController()->GetTNRCommandController()->DeselectSelectedTracks();
    return true;
}

bool STimelineViewElements::DropAt(const SPoint& p, const SBitFlags& flags, const SDragDropContainer& container)
{
    // The drag-over is run again at the release point, so that the target and the time belong to
    // this point and not to the last move. The method does not call EndDrag itself.
    if (!DragOverAt(p, flags))
        return false;
    STNRViewController* controller = GetViewController();
    // EndDrag leaves m_DropTime at -1.0, so a negative value means that no drop time has been set.
    if (controller == nullptr || m_DropTime < STime(0.0))
        return false;
    // Null over free space, where no lane is the drop target; the insert calls then receive a null
    // target track.
    SSeqTrackBase* target = ElementsMouseTrackOf(m_pDropTargetItem);
    SSeqTrackBase* pointer = GetTrackAt(p);
    const STime time = m_DropTime;
    switch (container.GetKind()) {
    case SDragDropContainer::kKindCue:
        return controller->InsertCue(static_cast<SCueInfo*>(container.GetObject()), target, time, STime(-1.0), false,
                                     pointer);
    case SDragDropContainer::kKindSoundFile:
        return controller->InsertSoundFile(static_cast<SSoundFile*>(container.GetObject()), target, time, STime(-1.0),
                                           false, pointer);
    case SDragDropContainer::kKindTrack:
        return controller->InsertTrack(container.GetTrack(), target, false, time, true, true, pointer,
                                       container.GetInsertFlag());
    default:
        return false;
    }
}

// While a drop target is set it decides the answer and the point is not looked at. Otherwise the
// lane under the point does, and free space gives null.
SSeqTrackBase* STimelineViewElements::GetTrackAt(const SPoint& p) const
{
    if (m_pDropTargetItem != nullptr)
        return ElementsMouseTrackOf(m_pDropTargetItem);
    return ElementsMouseTrackOf(dynamic_cast<const STrackItem*>(GetItemFromPoint(p)));
}

void STimelineViewElements::AddVolumePointAtPoint(const SPoint& p)
{
    if (auto* lane = dynamic_cast<STrackItem*>(GetItemFromPoint(p)))
        lane->AddVolumePointAtPoint(p);
}

void STimelineViewElements::AddHitFileAtPoint(const SString& folder, const SString& name, const SPoint& p)
{
    auto* lane = dynamic_cast<STrackItem*>(GetItemFromPoint(p));
    SSeqTrackBase* track = ElementsMouseTrackOf(lane);
    // A missing lane also gives a null track, so testing the track covers the use of lane in the
    // call.
    if (track != nullptr && GetViewController() != nullptr)
        GetViewController()->AddHitFileAt(folder, name, lane->GetTime(p.X()), track);
}

void STimelineViewElements::InsertSoundFileAtPoint(SSoundFile* file, const SPoint& p)
{
    auto* lane = dynamic_cast<STrackItem*>(GetItemFromPoint(p));
    SSeqTrackBase* track = ElementsMouseTrackOf(lane);
    // As in AddHitFileAtPoint, the track test stands in for a test of lane. The same track is
    // passed as the target and as the track under the pointer.
    if (file != nullptr && track != nullptr && GetViewController() != nullptr)
        GetViewController()->InsertSoundFile(file, track, lane->GetTime(p.X()), STime(-1.0), false, track);
}

// Puts the drag state back to idle after a drop, a cancel or an invalid event. It also works with
// no drag running, because null item pointers simply fail the casts. The playhead time that
// SetDropTime stored is left alone.
void STimelineViewElements::EndDrag()
{
    m_bElementMove = false;
    if (auto* target = dynamic_cast<STrackItem*>(m_pDropTargetItem)) {
        target->InvalidateDragGhosts();
        target->ResetMouseState();
    }
    // A lane that is both source and target was reset just above, so it is passed over here.
    if (auto* source = dynamic_cast<STrackItem*>(m_pMoveSourceItem); source != nullptr && source != m_pDropTargetItem)
        source->ResetMouseState();
    // Must precede the clearing of m_Ghosts and m_bDropPreview, while the preview that has to be
    // repainted is still described.
    InvalidateDropGhosts();
    m_Ghosts.clear();
    m_pGrabbedGhost = nullptr;
    m_GrabbedValue = 0;
    m_GrabOffset = 0;
    // -1.0 marks the drop time as unset, and likewise the earliest start and latest end below;
    // their readers test for values under 0.
    m_DropTime = STime(-1.0);
    m_pDraggedCue = nullptr;
    m_pDraggedFile = nullptr;
    m_pDraggedTrack = nullptr;
    m_GhostsEarliestStart = STime(-1.0);
    m_GhostsLatestEnd = STime(-1.0);
    m_bDropPreview = false;
    m_pDropTargetItem = nullptr;
    m_pMoveSourceItem = nullptr;
    if (GetViewController() != nullptr)
        GetViewController()->EndMarkerHighlight();
}

void STimelineViewElements::EndDragForMenu()
{
    // EndDrag resets the source and target lanes; a menu needs the mouse state of the remaining
    // lanes reset as well.
    EndDrag();
    ForEachLane([](STrackItem& lane) { lane.ResetMouseState(); });
}

// ---- What the lanes ask ------------------------------------------------------------------

bool STimelineViewElements::CanDropOnTrack(const SSeqTrackBasePtr& track)
{
    const STNRViewController* controller = GetViewController();
    if (controller == nullptr)
        return false;
    // An element move is tested first and uses the source lane's track. Otherwise the answer
    // depends on which dragged pointer is set; BeginDropPreview clears the three before it sets
    // one. The last argument tells a move within the view (true) from a track brought from another
    // panel (false).
    if (m_bElementMove)
        return controller->CanDropTrackOnTrack(ElementsMouseTrackOf(m_pMoveSourceItem), track.get(), true);
    if (m_pDraggedCue != nullptr)
        return controller->CanDropCueOnTrack(m_pDraggedCue, track.get());
    if (m_pDraggedFile != nullptr)
        return controller->CanDropFileOnTrack(m_pDraggedFile, track.get());
    if (m_pDraggedTrack != nullptr)
        return controller->CanDropTrackOnTrack(m_pDraggedTrack, track.get(), false);
    return false;
}

void STimelineViewElements::SetDropTime(const STime& time)
{
    // Keeps the unset marker -1.0 from moving the playhead or scrubbing.
    if (time < STime(0.0))
        return;
    m_PlayheadTime = time;
    InvalidatePlayhead();
    if (GetViewController() != nullptr)
        GetViewController()->ScrubToTime(time);
}

bool STimelineViewElements::IsSnapping(const SBitFlags& flags)
{
    const bool autoSnap = SApplicationController::IsInstance() ? SApplicationController::Get()->IsAutoSnap()
                                                               : SUserPrefs::Get()->GetAutoSnap();
    // Shift inverts the preference. With auto snap on, a plain drag snaps and Shift suspends it;
    // with auto snap off, Shift turns snapping on.
    return flags.IsBitSet(kElementsMouseShiftBit) != autoSnap;
}

// The time is changed just when true is returned, so callers may ignore the result and go on with
// their own value.
bool STimelineViewElements::SnapTime(SSnapMgr::ClientId client, const SBitFlags& flags, STime& time)
{
    STNRProjectController* controller = GetProjectController();
    if (controller == nullptr)
        return false;
    if (!IsSnapping(flags))
        return false;
    // The reach is given in columns and converted to time, so it follows the zoom: where a column
    // spans 0.01, a snap point up to 0.06 away can be found.
    const SSnapItem* found =
        controller->GetSnapMgr().FindSnap(time, kSnapGlobalAndGeneral, client, PixelToTime(kElementsMouseSnapDrift));
    if (found == nullptr)
        return false;
    time = found->m_Time;
    return true;
}

STime STimelineViewElements::GetGhostsEarliestStart() const
{
    // The unset marker reads as 0.0, so callers do not meet -1.0.
    return m_GhostsEarliestStart < STime(0.0) ? STime(0.0) : m_GhostsEarliestStart;
}

STime STimelineViewElements::GetGhostsLatestEnd() const
{
    return m_GhostsLatestEnd < STime(0.0) ? STime(0.0) : m_GhostsLatestEnd;
}

void STimelineViewElements::ExtendGhostStart(const STime& t)
{
    // A negative stored value is unset and gives way to the first time. From -1.0, the times 4.0,
    // 2.0 and 3.0 leave 4.0, 2.0 and 2.0. This relies on ghost times not being negative.
    if (m_GhostsEarliestStart < STime(0.0) || t < m_GhostsEarliestStart)
        m_GhostsEarliestStart = t;
}

void STimelineViewElements::ExtendGhostEnd(const STime& t)
{
    if (m_GhostsLatestEnd < STime(0.0) || t > m_GhostsLatestEnd)
        m_GhostsLatestEnd = t;
}

// Sets m_bElementMove, which makes OnMouseMove send the pointer to DragOverAt and OnLButtonUp
// commit the result. The grabbed ghost is borrowed and must last until EndDrag.
void STimelineViewElements::BeginSingleTrackMove(STrackItem* origin, SMoveGhost* grabbed, int32_t grabOffset)
{
    m_pMoveSourceItem = origin;
    m_pGrabbedGhost = grabbed;
    m_GrabbedValue = 0;
    m_GrabOffset = grabOffset;
    m_bElementMove = true;
}

// Leaves out the lane that calls, and starts the move on the others.
void STimelineViewElements::BeginOtherMoves(STrackItem* mover)
{
    ForEachLane([mover](STrackItem& lane) {
        if (&lane != mover)
            lane.BeginMoveFromView();
    });
}

void STimelineViewElements::ResetAllGhosts()
{
    ForEachLane([](STrackItem& lane) { lane.ResetGhosts(); });
}

// The offset passes by reference from lane to lane, so each one starts from what the lane before
// it left, and the caller gets the result of them all.
void STimelineViewElements::ClampOtherGhostDelta(const STrackItem* mover, STime& offset)
{
    ForEachLane([mover, &offset](STrackItem& lane) {
        if (&lane != mover)
            lane.ClampGhostDelta(offset);
    });
}

void STimelineViewElements::OffsetOtherGhosts(const STrackItem* mover, const STime& offset, bool moved)
{
    ForEachLane([mover, &offset, moved](STrackItem& lane) {
        if (&lane != mover)
            lane.OffsetGhosts(offset, moved);
    });
}

// Without a view controller nothing is slid, but the ghosts are still repainted.
void STimelineViewElements::CommitSlide(const STime& offset)
{
    if (GetViewController() != nullptr)
        GetViewController()->SlideSelectedElements(offset);
    InvalidateAllGhosts();
}

void STimelineViewElements::InvalidateAllGhosts()
{
    ForEachLane([](STrackItem& lane) { lane.InvalidateGhosts(); });
}

// The band starts as an empty rectangle on the anchor, so the first union in OnMouseMove includes
// the point of the press.
void STimelineViewElements::StartRubberBand(bool active, const SPoint& anchor)
{
    m_bRubberBand = active;
    m_RubberAnchor = anchor;
    m_RubberBand = SRect(anchor.X(), anchor.Y(), anchor.X(), anchor.Y());
}

void STimelineViewElements::SelectInRect(const SRect& r)
{
    ForEachLane([&r](STrackItem& lane) { lane.SelectElementsInRect(r); });
}
