// The track item's mouse gestures: cursors, presses, the razor, moves with
// ghosts, extends at an edge, and clicks and drags of a cue's sections.
#include "STrackItem.h"

#include "SCursor.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrackEdit.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimelineLabelItem.h"
#include "STimelineView.h"
#include "STrackItemHost.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Key flag bits (SJuceTimelineViewBase::ConvertKeyFlags).
constexpr uint32_t kTrackMouseShiftBit = 1;
constexpr uint32_t kTrackMouseCtrlBit = 3;
constexpr uint32_t kTrackMouseCtrlShiftBit = 4;
// The rows above and below the item within which drags go on.
constexpr int32_t kTrackMouseZoneAbove = 100;
constexpr int32_t kTrackMouseZoneBelow = 99;
// Travel before a move starts (in both x and y) and before an extend or a
// label drag starts (more than this, in x).
constexpr int32_t kTrackMouseMoveTravel = 5;
constexpr int32_t kTrackMouseEdgeTravel = 4;
// The edge zone of a press and of the hover cursor, and the widest element
// that is moved wherever it is pressed.
constexpr int32_t kTrackMouseEdge = 5;
// A width of 15 is narrow for both the press and the hover cursor, and 16 is narrow for neither,
// so this value and the cursor limit must change together.
constexpr int32_t kTrackMouseNarrowElement = 15;
// Elements narrower than this show the move cursor over their whole width.
constexpr int32_t kTrackMouseNarrowCursor = 16;

// The ends may come in either order, as a dragged edge can lie on either side of the time it is
// compared with; sorting them gives a range that runs forward.
SRect TrackMouseSpan(const STrackItem& item, const STime& a, const STime& b)
{
    return item.RangeToMargin(SRangeTime(std::min(a, b), std::max(a, b)));
}

// Gives null for an element that is not a cue and for a cue without timing control, so one null
// test tells callers that there are no sections to hit or drag.
SSeqElementVantrel* TrackMouseTimedCue(const SElementPtr& element)
{
    auto* cue = dynamic_cast<SSeqElementVantrel*>(element.get());
    return cue != nullptr && cue->IsTimingControlEnabled() ? cue : nullptr;
}
} // namespace

// Both bounds are exclusive. With a top of 200 and a height of 40, y from 101 to 338 is inside. x
// plays no part, so a drag may go past either end of the lane.
bool STrackItem::IsInDragZone(const SPoint& p) const
{
    return p.Y() > GetTop() - kTrackMouseZoneAbove && p.Y() < GetTop() + GetHeight() + kTrackMouseZoneBelow;
}

// The host changes the time in place and its result is ignored: the caller gets the snapped time
// if it moved and the plain pointer time if not. Without a host nothing snaps.
STime STrackItem::SnapTimeAt(const SPoint& p, const SBitFlags& flags)
{
    STime t = GetTime(p.X());
    if (STrackItemHost* host = GetHost())
        host->SnapTime(m_SnapClient, flags, t);
    return t;
}

// ---- Cursor ------------------------------------------------------------------------------

bool STrackItem::AdjustCursor(const SPoint& p)
{
    const STimelineLabelItem* header = GetHeader();
    if (header == nullptr)
        return false;
    const SSeqTrackBasePtr track = header->GetTrack();
    // A locked track is tested before a running gesture, so the arrow wins over the drag cursors
    // while the pointer is in the item.
    if (track && track->IsLocked() && IsPointInItem(p)) {
        SCursor::SetArrowCursor();
        return true;
    }
    if (AdjustDragCursor())
        return true;
    return AdjustHoverCursor(p);
}

bool STrackItem::AdjustDragCursor()
{
    if ((m_bExtendingLeft || m_bExtendingRight) && m_pHeldElement)
        return true; // the resize cursor stays
    const STrackItemHost* host = GetHost();
    // Covers a move whose ghosts lie in this lane, a move that the view runs, and a section label
    // on its way. A label that is pressed but has not travelled far enough still gets the hover
    // cursor.
    if (!m_Ghosts.empty() || (host != nullptr && host->IsSingleTrackMoveRunning()) ||
        (m_bLabelDragStarted && m_pHeldParticle)) {
        SCursor::SetOpenHandCursor();
        return true;
    }
    return false;
}

// The first element under the pointer decides and ends the search. The result is true even where
// no cursor is set, which tells the caller that the point was handled.
bool STrackItem::AdjustHoverCursor(const SPoint& p)
{
    const SSeqTrackEdit* track = GetEditTrack();
    if (track == nullptr)
        return false;
    for (const SElementPtr& element : track->GetElements()) {
        const SRect r = RangeToMargin(element->GetRange());
        if (!r.PtInRect(p))
            continue;
        const auto moveOrArrow = [&] {
            if (element->IsSelected())
                SCursor::SetOpenHandCursor();
            else
                SCursor::SetArrowCursor();
        };
        const auto handOrArrow = [](bool hand) {
            if (hand)
                SCursor::SetOpenHandCursor();
            else
                SCursor::SetArrowCursor();
        };
        // Tested before the lanes, so a narrow element shows the move cursor or the arrow even
        // over its section labels and blocks.
        if (r.Width() < kTrackMouseNarrowCursor) {
            moveOrArrow();
        } else if (IsInSectionLane(p)) {
            const SParticle* label = TrackMouseTimedCue(element) != nullptr ? FindSectionLabelAt(element, p) : nullptr;
            handOrArrow(label != nullptr && label->IsUserMoveable());
        } else if (IsInBlockLane(p)) {
            handOrArrow(TrackMouseTimedCue(element) != nullptr && FindBlockAt(element, p) != nullptr);
        } else {
            // For an element drawn from 100 to 200, x = 104 gives dl 4 and dr 96, the left edge; x
            // = 196 gives dr 4, the right edge; x = 106 lies in the body.
            const int32_t dl = p.X() - r.Left();
            const int32_t dr = r.Right() - p.X();
            const bool rightEdge = dl > kTrackMouseEdge && dr < kTrackMouseEdge;
            const bool leftEdge = dl < kTrackMouseEdge && dr > kTrackMouseEdge;
            if (rightEdge || leftEdge) {
                // Just one of the two edge flags is set here, so leftEdge also names the side:
                // false asks about the right edge.
                if (CanExtend(element, leftEdge))
                    SCursor::SetResizeLeftRightCursor();
                else
                    moveOrArrow();
            } else if (dl > kTrackMouseEdge && dr > kTrackMouseEdge) {
                moveOrArrow();
            }
            // Exactly 5 pixels from an edge: the cursor stays as it was.
        }
        return true;
    }
    return false;
}

// ---- Presses -------------------------------------------------------------------------------

bool STrackItem::OnLButtonDown(const SPoint& p, const SBitFlags& flags, bool inItem)
{
    STimelineLabelItem* header = GetHeader();
    if (!inItem || header == nullptr)
        return false;
    const SSeqTrackBasePtr track = header->GetTrack();
    if (!track || track->IsLocked())
        return false;
    header->SetTrackSelected(true);
    // The press is handled before m_PressPoint is replaced, because a shift press needs the
    // previous point as the far corner of its band. Swapping the two lines would shrink that band
    // to a single point.
    MouseDownAt(p, flags);
    m_PressPoint = p;
    return true;
}

void STrackItem::MouseDownAt(const SPoint& p, const SBitFlags& flags)
{
    // The section and block lanes are tested first and get no key flags, so razor, toggle and
    // range selection work in the rest of the item alone.
    if (IsInSectionLane(p))
        LaneClickAt(p, true);
    else if (IsInBlockLane(p))
        LaneClickAt(p, false);
    else
        ClickAt(p, flags);
}

void STrackItem::ClickAt(const SPoint& p, const SBitFlags& flags)
{
    // The combined bit comes before the single ones, so a press that carries several of them
    // razors instead of toggling or selecting a range.
    if (flags.IsBitSet(kTrackMouseCtrlShiftBit))
        RazorClickAt(p);
    else if (flags.IsBitSet(kTrackMouseCtrlBit))
        ToggleClickAt(p);
    else if (flags.IsBitSet(kTrackMouseShiftBit))
        RangeSelectClickAt(p);
    else
        SelectClickAt(p, true);
}

void STrackItem::RazorClickAt(const SPoint& p)
{
    STNRProjectController* controller = GetProjectController();
    const SElementPtr element = FindElementAt(p, false);
    // The cut falls at the pointer's own time: GetTime is used here without the snapping that
    // SnapTimeAt adds for drags.
    if (controller != nullptr && element)
        controller->GetViewController().RazorAt(element, GetTime(p.X()));
}

void STrackItem::ToggleClickAt(const SPoint& p)
{
    STNRProjectController* controller = GetProjectController();
    if (controller == nullptr)
        return;
    if (const SElementPtr element = FindElementAt(p, true))
        controller->GetViewController().ToggleElementSelection(element);
    // Keeps moves and the release coming to this item once the pointer has left it. m_bMoving is
    // not set here, so a toggle press does not lead to BeginMove.
    m_bButtonDown = true;
    // A volume point under the press is held; otherwise the press toggled
    // and starts no drag.
    HitVolumePoint(p, true);
}

void STrackItem::RangeSelectClickAt(const SPoint& p)
{
    // Spans from the last press to this one, sorted so that pressing to the left or above works
    // too. A shift press becomes the next starting point: presses at x 100, then shift at 300,
    // then shift at 250 give bands 100 to 300 and 250 to 300.
    const SRect band(std::min(m_PressPoint.X(), p.X()), std::min(m_PressPoint.Y(), p.Y()),
                     std::max(m_PressPoint.X(), p.X()), std::max(m_PressPoint.Y(), p.Y()));
    if (STrackItemHost* host = GetHost())
        host->SelectInRect(band);
    else
        SelectElementsInRect(band);
}

// With beginDrag false, as a right press passes it, the selection changes in the same way but no
// element drag or rubber band begins.
void STrackItem::SelectClickAt(const SPoint& p, bool beginDrag)
{
    STNRProjectController* controller = GetProjectController();
    if (controller == nullptr)
        return;
    STNRViewController& view = controller->GetViewController();
    // A volume point under the press is held (and stays the selection);
    // without one the volume selection goes, and with it whatever the last
    // press held.
    if (HitVolumePoint(p, beginDrag))
        return;
    if (const SElementPtr element = FindElementAt(p, true)) {
        view.SelectElementExclusive(element, true);
        if (beginDrag) {
            m_bButtonDown = true;
            BeginElementDrag(p, element);
        }
        return;
    }
    view.ClearElementSelection(true);
    if (beginDrag) {
        if (STrackItemHost* host = GetHost())
            host->StartRubberBand(true, p);
    }
}

// Sorts a press into left edge, right edge or body. For an element from 100 to 200, x = 103 takes
// the left edge, 105 is exactly on the limit and starts nothing, and 106 starts a move. An element
// 15 wide or less skips the edge tests and is moved from wherever it is pressed.
void STrackItem::BeginElementDrag(const SPoint& p, const SElementPtr& element)
{
    const int32_t x1 = GetPos(element->GetStart());
    const int32_t x2 = GetPos(element->GetEnd());
    const int32_t dl = p.X() - x1;
    const int32_t dr = x2 - p.X();
    if (x2 - x1 > kTrackMouseNarrowElement) {
        if (dl < kTrackMouseEdge && dr > kTrackMouseEdge) {
            m_pHeldElement = element;
            // When the element can't be extended the flag stays false, and the return still keeps
            // the press from turning into a move.
            m_bExtendingLeft = CanExtend(element, true);
            return;
        }
        if (dl > kTrackMouseEdge && dr < kTrackMouseEdge) {
            m_pHeldElement = element;
            m_bExtendingRight = CanExtend(element, false);
            return;
        }
        if (dl <= kTrackMouseEdge || dr <= kTrackMouseEdge)
            return;
    }
    // This only arms the move. Ghosts are made later by BeginMove, once the pointer has travelled,
    // so a plain click leaves none.
    m_bMoving = IsElementMovable(element);
}

void STrackItem::LaneClickAt(const SPoint& p, bool sectionLane)
{
    STNRProjectController* controller = GetProjectController();
    const SSeqTrackEdit* track = GetEditTrack();
    if (controller == nullptr || track == nullptr)
        return;
    STNRViewController& view = controller->GetViewController();
    // A copy: selecting sends changes that may touch the track's list.
    const SElementVector elements = track->GetElements();
    bool hit = false;
    for (const SElementPtr& element : elements) {
        if (!RangeToMargin(element->GetRange()).PtInRect(p))
            continue;
        // Set as soon as an element lies under the press, even if no section is found in it, so
        // that the selection is cleared and a rubber band started on empty lane space alone.
        hit = true;
        view.SelectElementExclusive(element, true);
        if (TrackMouseTimedCue(element) == nullptr)
            continue;
        const SParticle* particle = sectionLane ? FindSectionLabelAt(element, p) : FindBlockAt(element, p);
        if (particle != nullptr) {
            // The item keeps its own copy, so the particle's original position stays known
            // throughout the drag, whatever happens to the element's list. MouseUpAt compares the
            // new position with it.
            m_pHeldParticle = std::make_unique<SParticle>(*particle);
            m_pHeldElement = element;
            m_bButtonDown = true;
            return;
        }
    }
    if (!hit) {
        view.ClearElementSelection(true);
        if (STrackItemHost* host = GetHost())
            host->StartRubberBand(true, p);
    }
}

bool STrackItem::OnRButtonDown(const SPoint& p, const SBitFlags& flags, bool inItem)
{
    // A right press that comes during a left drag is taken even outside the item, since it has to
    // end that drag.
    if (!inItem && !m_bButtonDown)
        return false;
    // Gestures are dropped before the press is handled, so the selection below starts with no
    // ghosts left. With a host this reaches the other lanes too, as a move may have ghosts in
    // them.
    if (STrackItemHost* host = GetHost())
        host->InvalidateAllGhosts();
    else
        InvalidateGhosts();
    RightClickAt(p, flags);
    Invalidate();
    return true;
}

void STrackItem::RightClickAt(const SPoint& p, const SBitFlags& /*flags*/)
{
    // In these two lanes a right press selects the element or clears the selection; unlike
    // LaneClickAt it holds no section and starts no rubber band.
    if (IsInSectionLane(p) || IsInBlockLane(p)) {
        STNRProjectController* controller = GetProjectController();
        if (controller != nullptr) {
            if (const SElementPtr element = FindElementAt(p, false))
                controller->GetViewController().SelectElementExclusive(element, true);
            else
                controller->GetViewController().ClearElementSelection(true);
        }
    } else {
        SelectClickAt(p, false);
    }
}

bool STrackItem::OnLButtonDblClk(const SPoint& p, const SBitFlags& flags, bool inItem)
{
    if (!inItem || GetHeader() == nullptr)
        return false;
    DoubleClickAt(p, flags);
    return true;
}

void STrackItem::DoubleClickAt(const SPoint& p, const SBitFlags& /*flags*/)
{
    if (GetHeader() != nullptr && !IsInSectionLane(p) && !IsInBlockLane(p))
        AddVolumePointAtPoint(p);
}

bool STrackItem::OnInvalidEvent(const SPoint& /*p*/, bool inItem)
{
    if (!inItem && !m_bButtonDown)
        return false;
    Invalidate();
    return true;
}

// ---- Drags ----------------------------------------------------------------------------------

bool STrackItem::OnMouseMove(const SPoint& p, const SBitFlags& flags, bool /*inItem*/)
{
    if (!m_bButtonDown)
        return false;
    // A negative time means that the playhead has nothing to follow. Drag steps that change
    // nothing leave it so, and the test below lets 0 through as a real time.
    STime timeSlot(-1.0);
    MouseDragAt(p, flags, timeSlot);
    if (!(timeSlot < STime(0.0))) {
        if (STrackItemHost* host = GetHost())
            host->SetDropTime(timeSlot);
    }
    return true;
}

void STrackItem::MouseDragAt(const SPoint& p, const SBitFlags& flags, STime& timeSlot)
{
    const STimelineLabelItem* header = GetHeader();
    if (header == nullptr)
        return;
    // x is held at 0 or more, so a drag past the left border counts as one at the border. y goes
    // on unchanged because IsInDragZone needs its true value.
    const SPoint at(std::max(0, p.X()), p.Y());
    STrackItemHost* host = GetHost();
    if (m_bMoving) {
        const bool viewMoves = host != nullptr && host->IsSingleTrackMoveRunning();
        // Ghosts are made once. If the selection stays within this track they go into the view's
        // queue and the view runs the move; otherwise this lane keeps its own and the other lanes
        // join, but only after BeginMove succeeds. While the view runs the move, m_Ghosts stays
        // empty and this lane does nothing here.
        if (m_Ghosts.empty() && !viewMoves) {
            if (host == nullptr || !host->HasOtherTrackThan(header->GetTrack().get()))
                BeginMove(at, timeSlot, true);
            else if (BeginMove(at, timeSlot, false))
                host->BeginOtherMoves(this);
        } else if (!m_Ghosts.empty()) {
            DragMoveAt(at, flags, timeSlot);
        }
    } else if ((m_bExtendingLeft || m_bExtendingRight) && m_pHeldElement) {
        DragEdgeAt(at, flags, timeSlot);
    } else if (m_pHeldParticle && m_pHeldParticle->IsUserMoveable()) {
        DragSectionLabelAt(at, flags, timeSlot);
    } else if (m_pHeldVolumePoint) {
        // Gets no time slot, so OnMouseMove sends no drop time for a volume point.
        DragVolumePointAt(at, flags);
    }
}

bool STrackItem::BeginMove(const SPoint& p, STime& timeSlot, bool singleTrack)
{
    // Travel of 5 in either direction is enough: (5, 0) starts the move, while (4, 4) does not.
    if (std::abs(p.X() - m_PressPoint.X()) < kTrackMouseMoveTravel &&
        std::abs(p.Y() - m_PressPoint.Y()) < kTrackMouseMoveTravel)
        return false;
    STrackItemHost* host = GetHost();
    SSeqTrackEdit* track = GetEditTrack();
    if (track == nullptr || (singleTrack && host == nullptr))
        return false;
    // The two kinds of move share the code below and differ in who owns the queue. A queue that
    // already holds ghosts is left as it is and counts as a started move.
    SMoveGhostQueue& ghosts = singleTrack ? host->GetMoveGhosts() : m_Ghosts;
    if (!ghosts.empty())
        return true;

    SMoveGhost* grabbed = nullptr;
    int32_t grabOffset = 0;
    for (const SElementPtr& element : track->GetElements()) {
        if (!element->IsSelected())
            continue;
        const SRect margin = RangeToMargin(element->GetRange());
        SRect redraw = margin;
        redraw.InflateRect(1, 1);
        InvalidateRect(redraw);
        SMoveGhost ghost(element->GetStart(), element->GetEnd());
        // These times are relative to the element's start, not to the timeline.
        for (const SParticle& particle : element->GetParticles())
            if (particle.IsAlignPoint())
                ghost.m_AlignTimes.push_back(particle.GetPosition());
        ghosts.push_back(std::move(ghost));
        if (host != nullptr) {
            host->ExtendGhostStart(element->GetStart());
            host->ExtendGhostEnd(element->GetEnd());
        }
        // A deque keeps its elements in place as it grows at its end.
        if (grabbed == nullptr && m_PressPoint.X() >= margin.Left() && m_PressPoint.X() <= margin.Right()) {
            grabbed = &ghosts.back();
            // For a left edge at 120 and a press at 150 the offset is 30. It is taken from the
            // press point, not from the current one, so the travel before the start is not lost.
            grabOffset = m_PressPoint.X() - margin.Left();
        }
    }
    // No selected element lies under the press, so there is nothing to hold the move by. The
    // ghosts made so far are dropped and the gesture ends, not to be tried again at the next mouse
    // move.
    if (grabbed == nullptr) {
        ghosts.clear();
        ResetMouseState();
        return false;
    }
    if (singleTrack) {
        host->BeginSingleTrackMove(this, grabbed, grabOffset);
    } else {
        // The pointer leads into m_Ghosts and is good only as long as that queue keeps its ghosts.
        m_pGrabbedGhost = grabbed;
        m_GrabOffset = grabOffset;
        // For a move the gesture time is an offset, and 0 means not shifted. For an edge or a
        // label it is a time on the timeline.
        m_GestureTime = STime(0.0);
    }
    timeSlot = grabbed->m_OriginalStart;
    RefreshSnapPoints();
    return true;
}

void STrackItem::DragMoveAt(const SPoint& p, const SBitFlags& flags, STime& timeSlot)
{
    if (IsInDragZone(p)) {
        MoveGhostsTo(p, true, flags, timeSlot, false);
        m_bGhostsMoved = true;
        return;
    }
    // The flag makes the reset happen once, when the pointer leaves the zone, and not at every
    // move outside it. The playhead then goes back to the grabbed ghost's original start.
    if (m_bGhostsMoved) {
        if (STrackItemHost* host = GetHost())
            host->ResetAllGhosts();
        else
            ResetGhosts();
        if (m_pGrabbedGhost != nullptr)
            timeSlot = m_pGrabbedGhost->m_OriginalStart;
    }
    m_bGhostsMoved = false;
    // A release outside the zone thus commits an offset of 0.
    m_GestureTime = STime(0.0);
}

void STrackItem::DragEdgeAt(const SPoint& p, const SBitFlags& flags, STime& timeSlot)
{
    const STime start = m_pHeldElement->GetStart();
    const STime end = m_pHeldElement->GetEnd();
    // A negative gesture time means that the edge has not started to move. The first travel of
    // more than 4 pixels sets it to the present edge, and the edge follows the pointer from the
    // next mouse move on.
    if (m_GestureTime < STime(0.0)) {
        if (std::abs(p.X() - m_PressPoint.X()) > kTrackMouseEdgeTravel) {
            m_GestureTime = m_bExtendingLeft ? start : end;
            InvalidateRect(RangeToMargin(m_pHeldElement->GetRange()));
        }
        return;
    }
    if (IsInDragZone(p)) {
        STime t = SnapTimeAt(p, flags);
        if (t < STime(0.0))
            t = STime(0.0); // no element starts before 0
        // Keeps the element longer than zero. With an element from 2 s to 5 s, dragging the right
        // edge to 1.5 s is refused and the last allowed edge stays.
        const bool allowed = m_bExtendingRight ? t > start : t < end;
        if (allowed) {
            SRect r = TrackMouseSpan(*this, m_GestureTime, t);
            r.InflateRect(5, 1);
            InvalidateRect(r);
            m_GestureTime = t;
        }
    } else {
        // Outside the zone the edge returns to its original place. MouseUpAt then finds no
        // difference and extends nothing.
        const STime edge = m_bExtendingLeft ? start : end;
        SRect r = TrackMouseSpan(*this, m_GestureTime, edge);
        r.InflateRect(5, 1);
        InvalidateRect(r);
        m_GestureTime = edge;
    }
    timeSlot = m_GestureTime;
}

void STrackItem::DragSectionLabelAt(const SPoint& p, const SBitFlags& flags, STime& timeSlot)
{
    if (!m_bLabelDragStarted) {
        if (std::abs(p.X() - m_PressPoint.X()) <= kTrackMouseEdgeTravel)
            return;
        if (!m_pHeldElement || !m_pHeldParticle) {
            ResetMouseState();
            return;
        }
        m_bLabelDragStarted = true;
        // A particle's position counts from the element's start: a start of 10 s and a position of
        // 2.5 s give 12.5 s.
        m_GestureTime = m_pHeldElement->GetStart() + m_pHeldParticle->GetPosition();
        InvalidateRect(GetSectionLabelRect(m_GestureTime));
        timeSlot = m_GestureTime;
        return;
    }
    const STime start = m_pHeldElement->GetStart();
    // The original place is the default, so the label goes home when the pointer leaves the zone.
    // Inside the zone it is kept within the element; std::clamp needs the start not to lie after
    // the end.
    STime t = start + m_pHeldParticle->GetPosition();
    if (IsInDragZone(p))
        t = std::clamp(SnapTimeAt(p, flags), start, m_pHeldElement->GetEnd());
    // Both the old and the new place are redrawn, or the label would leave a trace where it was.
    SRect before = GetSectionLabelRect(m_GestureTime);
    SRect after = GetSectionLabelRect(t);
    before.InflateRect(2, 0);
    after.InflateRect(2, 0);
    InvalidateRect(before);
    InvalidateRect(after);
    m_GestureTime = t;
    timeSlot = m_GestureTime;
}

// ---- Release --------------------------------------------------------------------------------

bool STrackItem::OnLButtonUp(const SPoint& p, const SBitFlags& flags, bool inItem)
{
    if (!inItem && !m_bButtonDown)
        return false;
    // The state is reset after the commit, because MouseUpAt reads the gesture time, the flags and
    // the held objects.
    MouseUpAt(p, flags);
    ResetMouseState();
    return true;
}

void STrackItem::MouseUpAt(const SPoint& /*p*/, const SBitFlags& flags)
{
    STNRProjectController* controller = GetProjectController();
    if (GetHeader() == nullptr || controller == nullptr)
        return;
    STNRViewController& view = controller->GetViewController();
    // Used for the edges: a press on an edge without enough travel has a negative gesture time and
    // extends nothing.
    const bool started = !(m_GestureTime < STime(0.0));
    if (m_bMoving) {
        // A move within one track is committed by the view at its release.
        if (!m_Ghosts.empty()) {
            // Copied first, because CommitSlide makes the lanes drop their ghosts, this one
            // included.
            const STime offset = m_GestureTime;
            if (STrackItemHost* host = GetHost())
                host->CommitSlide(offset);
            else
                view.SlideSelectedElements(offset);
        }
    } else if (m_bExtendingLeft && started && m_pHeldElement) {
        const SElementPtr element = m_pHeldElement;
        InvalidateRect(TrackMouseSpan(*this, m_GestureTime, element->GetEnd()));
        // The view gets the change, not the new time: a start moved from 4 s to 3 s gives -1 s,
        // and an unmoved one sends nothing.
        if (element->GetStart() != m_GestureTime)
            view.ElementExtendLeft(element, m_GestureTime - element->GetStart());
    } else if (m_bExtendingRight && started && m_pHeldElement) {
        const SElementPtr element = m_pHeldElement;
        InvalidateRect(TrackMouseSpan(*this, element->GetStart(), m_GestureTime));
        // An end moved from 8 s to 9.5 s gives 1.5 s.
        if (element->GetEnd() != m_GestureTime)
            view.ElementExtendRight(element, m_GestureTime - element->GetEnd());
    } else if (m_pHeldParticle && m_pHeldElement) {
        const SElementPtr element = m_pHeldElement;
        const SParticle particle = *m_pHeldParticle;
        if (particle.IsUserMoveable() && m_bLabelDragStarted) {
            InvalidateRect(GetBlockStripRect(element->GetRange()));
            // Turns the timeline time back into one relative to the element, the reverse of the
            // sum made when the label drag began.
            const STime position = m_GestureTime - element->GetStart();
            if (position != particle.GetPosition())
                view.MoveSection(element, particle, position, flags);
        } else if (particle.IsLeftClickable()) {
            // Reached when no label drag began, so a press and release with little travel counts
            // as a click, even on a section that could be moved.
            view.CycleSection(element, particle, flags);
        }
    } else if (m_pHeldVolumePoint && !m_pHeldParticle) {
        CommitVolumePoint();
    }
}
