// The marker lane under the mouse: selecting markers, adding one with
// Ctrl+double click, and moving the selected markers with ghosts, snapping
// and scrubbing, issued as one move on release.
#include "SElementsMarkersItem.h"

#include "SBitFlags.h"
#include "SCursor.h"
#include "SElementMarker.h"
#include "SElementsRulerItem.h"
#include "SProjectData.h"
#include "SSeqTrackEdit.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimelineView.h"
#include "STimelineViewElements.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Key flag bits (SJuceTimelineViewBase::ConvertKeyFlags).
constexpr uint32_t kMarkersMouseShiftBit = 1;
constexpr uint32_t kMarkersMouseCtrlBit = 3;
// Travel before a drag starts; the grab zone around a marker's column; the
// snapping tolerance in pixels; the rows above and below the lane within
// which the drag goes on.
constexpr int32_t kMarkersMouseTravel = 5;
// One column more than half a marker box, so a press that hit a box also lies in its marker's grab
// zone.
constexpr int32_t kMarkersMouseGrab = 7;
constexpr int32_t kMarkersMouseSnapPixels = 6;
constexpr int32_t kMarkersMouseZoneAbove = 100;
constexpr int32_t kMarkersMouseZoneBelow = 99;
} // namespace

void SElementsMarkersItem::InvalidateGhostBox(const STime& start)
{
    SRect r = MarkerBoxAt(start);
    // The extra pixel takes in the coloured line that some markers have one row above their box.
    r.InflateRect(1, 1);
    InvalidateRect(r);
}

// Repaints nothing itself: EndDrag invalidates the ghosts' boxes before calling it, and a right
// press the whole lane afterwards. The anchor stays, so a later Shift click still has its starting
// column.
void SElementsMarkersItem::ClearDrag()
{
    m_bButtonDown = false;
    m_bInDragZone = true;
    m_Ghosts.clear();
    m_pGrabbedGhost = nullptr;
    m_MoveOffset = STime(0.0);
}

// ---- Clicks -----------------------------------------------------------------------------------

void SElementsMarkersItem::SelectClickAt(const SPoint& p, bool arm)
{
    // Set before the tests, so a click on empty lane also serves as the start of a Shift
    // selection.
    m_AnchorX = p.X();
    if (m_pProjectController == nullptr || GetMarkerEdit() == nullptr)
        return;
    STNRViewController& view = m_pProjectController->GetViewController();
    if (const SElementPtr marker = MarkerAt(p)) {
        view.SelectMarkerExclusive(marker, true);
        // Without this OnMouseMove ignores the pointer, so a right press selects but starts no
        // drag.
        if (arm)
            m_bButtonDown = true;
    } else {
        view.ClearMarkerSelection(true);
    }
}

void SElementsMarkersItem::ToggleClickAt(const SPoint& p)
{
    m_AnchorX = p.X();
    if (m_pProjectController == nullptr)
        return;
    if (const SElementPtr marker = MarkerAt(p)) {
        m_pProjectController->GetViewController().ToggleMarkerSelection(marker);
        // Also armed when the toggle has just deselected the marker; BeginDrag then stops, unless
        // a selected neighbour is within 7 columns of the press.
        m_bButtonDown = true;
    }
}

void SElementsMarkersItem::RangeSelectClickAt(const SPoint& p)
{
    // The first Shift click just sets the anchor. Later ones leave it in place, so the range can
    // be widened or narrowed from the same column.
    if (m_AnchorX == -1) {
        m_AnchorX = p.X();
        return;
    }
    const SSeqTrackEdit* markers = GetMarkerEdit();
    if (m_pProjectController == nullptr || markers == nullptr)
        return;
    const SRect span(std::min(m_AnchorX, p.X()), GetTop(), std::max(m_AnchorX, p.X()), GetTop() + GetHeight() - 1);
    STNRViewController& view = m_pProjectController->GetViewController();
    bool any = false;
    // A copy: selecting sends changes that may touch the track's list.
    const SElementVector all = markers->GetElements();
    for (const SElementPtr& marker : all) {
        // Touching is enough: from anchor 50 to a click at 120, a marker at column 124 counts, as
        // its box starts at 118.
        const bool inside = MarkerBoxAt(marker->GetStart()).Intersect(span);
        view.SelectMarkerOnly(marker, inside);
        any = any || inside;
    }
    if (any)
        m_bButtonDown = true;
}

bool SElementsMarkersItem::OnLButtonDown(const SPoint& p, const SBitFlags& flags, bool inItem)
{
    if (!inItem)
        return false;
    // Ctrl is tested first, so Ctrl with Shift toggles.
    if (flags.IsBitSet(kMarkersMouseCtrlBit))
        ToggleClickAt(p);
    else if (flags.IsBitSet(kMarkersMouseShiftBit))
        RangeSelectClickAt(p);
    else
        SelectClickAt(p, true);
    m_PressPoint = p;
    return true;
}

bool SElementsMarkersItem::OnLButtonDblClk(const SPoint& p, const SBitFlags& flags, bool inItem)
{
    if (!inItem || !flags.IsBitSet(kMarkersMouseCtrlBit))
        return false;
    const STime t = GetTime(p.X());
    if (m_pProjectController != nullptr && !HasMarkerAt(t))
        m_pProjectController->GetViewController().AddMarkerAt(t);
    return true;
}

bool SElementsMarkersItem::OnRButtonDown(const SPoint& p, const SBitFlags& /*flags*/, bool inItem)
{
    if (!inItem && !m_bButtonDown)
        return false;
    // With ghosts and offset gone, the left release that follows issues no move.
    ClearDrag();
    SelectClickAt(p, false);
    Invalidate();
    return true;
}

// ---- Drags ------------------------------------------------------------------------------------

bool SElementsMarkersItem::OnMouseMove(const SPoint& p, const SBitFlags& flags, bool /*inItem*/)
{
    if (!m_bButtonDown)
        return false;
    // A negative time means nothing to scrub to; the two steps overwrite it when the play position
    // should follow.
    STime t(-1.0);
    if (m_Ghosts.empty())
        BeginDrag(p, t);
    else
        DragStep(p, t, flags);
    if (!(t < STime(0.0)) && m_pProjectController != nullptr)
        m_pProjectController->GetViewController().ScrubToTime(t);
    return true;
}

bool SElementsMarkersItem::BeginDrag(const SPoint& p, STime& timeSlot)
{
    // Horizontal travel alone counts: after a press at column 100, 104 does nothing and 105 starts
    // the drag.
    if (std::abs(p.X() - m_PressPoint.X()) < kMarkersMouseTravel)
        return false;
    if (!m_Ghosts.empty())
        return true;
    if (const SSeqTrackEdit* markers = GetMarkerEdit()) {
        for (const SElementPtr& element : markers->GetElements()) {
            if (!element->IsSelected())
                continue;
            InvalidateGhostBox(element->GetStart());
            SMoveGhost ghost(element->GetStart(), element->GetEnd());
            const auto* marker = dynamic_cast<const SElementMarker*>(element.get());
            ghost.m_Value = marker != nullptr ? marker->GetMarkerType() : SElementMarker::kMarkerNone;
            m_Ghosts.push_back(ghost);
            const int32_t pos = GetPos(element->GetStart());
            if (m_PressPoint.X() >= pos - kMarkersMouseGrab && m_PressPoint.X() <= pos + kMarkersMouseGrab) {
                m_pGrabbedGhost = &m_Ghosts.back();
                // Pressed at 104 on a marker at 100 the offset is 4, so a pointer at 130 puts the
                // marker at 126. Where several are in reach, the last in track order is taken.
                m_GrabOffset = m_PressPoint.X() - pos;
            }
        }
    }
    if (m_pGrabbedGhost != nullptr) {
        timeSlot = m_pGrabbedGhost->m_OriginalStart;
        return true;
    }
    // The press was on no selected marker: nothing to drag.
    ClearDrag();
    return false;
}

void SElementsMarkersItem::DragStep(const SPoint& p, STime& timeSlot, const SBitFlags& flags)
{
    // For a lane at row 200, rows 101 to 314 are inside.
    if (p.Y() > GetTop() - kMarkersMouseZoneAbove && p.Y() < GetTop() + GetHeight() + kMarkersMouseZoneBelow) {
        MoveGhostsTo(p, true, flags, timeSlot);
        // Set after the call, because MoveGhostsTo needs the old value to know where the ghosts
        // are painted now.
        m_bInDragZone = true;
        return;
    }
    // Done once each time the pointer leaves: both places are repainted and the play position
    // returns to the grabbed marker's start. Further moves outside do nothing.
    if (m_bInDragZone) {
        for (const SMoveGhost& ghost : m_Ghosts) {
            InvalidateGhostBox(ghost.m_OriginalStart);
            InvalidateGhostBox(ghost.m_CurrentStart);
        }
        if (m_pGrabbedGhost != nullptr)
            timeSlot = m_pGrabbedGhost->m_OriginalStart;
    }
    m_bInDragZone = false;
}

bool SElementsMarkersItem::SnapToReferenceTimes(STime& t) const
{
    const STimelineView* view = GetTimeline();
    if (view == nullptr || m_pGrabbedGhost == nullptr)
        return false;
    const STime tolerance = view->PixelToTime(kMarkersMouseSnapPixels);
    const SProjectData* project = m_pProjectController != nullptr ? m_pProjectController->GetProjectData() : nullptr;
    // The video's end is tried first and wins when both are in reach. If 6 pixels span 0.6, a time
    // 0.5 away snaps and one 0.7 away is left alone.
    if (project != nullptr && project->GetRefVideoRange().IsRange()) {
        const STime videoEnd = project->GetRefVideoRange().GetEnd();
        if (std::abs((videoEnd - t).GetDoubleValue()) < tolerance.GetDoubleValue()) {
            t = videoEnd;
            return true;
        }
    }
    if (std::abs((m_pGrabbedGhost->m_OriginalStart - t).GetDoubleValue()) < tolerance.GetDoubleValue()) {
        t = m_pGrabbedGhost->m_OriginalStart;
        return true;
    }
    return false;
}

bool SElementsMarkersItem::MoveGhostsTo(const SPoint& p, bool shownMoved, const SBitFlags& flags, STime& timeSlot)
{
    const STimelineView* view = GetTimeline();
    if (m_pGrabbedGhost == nullptr || view == nullptr)
        return false;
    STime t = GetTime(p.X() - m_GrabOffset);
    if (STimelineViewElements::IsSnapping(flags)) {
        const STime tolerance = view->PixelToTime(kMarkersMouseSnapPixels);
        const SSnapItem* found = GetSnapMgr() != nullptr
                                     ? GetSnapMgr()->FindSnap(t, kSnapGlobalAndGeneral, m_SnapClient, tolerance)
                                     : nullptr;
        // A point of another kind is not used; the video's end and the marker's own place are
        // tried instead.
        if (found != nullptr && found->m_Kind == SElementsRulerItem::kGhostSnapKind)
            t = found->m_Time;
        else
            SnapToReferenceTimes(t);
    }
    m_MoveOffset = t - m_pGrabbedGhost->m_OriginalStart;
    const STime earliest = view->GetMaxStartTime();
    // One offset for all keeps the markers' spacing. With starts 3 and 5 and earliest 0, dragging
    // 5 to 1 gives -4, which the marker at 3 raises to -3, so they land at 0 and 2. The offset can
    // just grow here, so one pass suffices.
    for (const SMoveGhost& ghost : m_Ghosts)
        if (ghost.m_OriginalStart + m_MoveOffset < earliest)
            m_MoveOffset = earliest - ghost.m_OriginalStart;
    if (m_pGrabbedGhost->m_OriginalStart + m_MoveOffset == m_pGrabbedGhost->m_CurrentStart)
        return false;
    for (SMoveGhost& ghost : m_Ghosts) {
        // When the pointer comes back into the zone the ghosts are still painted at their original
        // places, so those are the ones to repaint.
        InvalidateGhostBox(m_bInDragZone == shownMoved ? ghost.m_CurrentStart : ghost.m_OriginalStart);
        ghost.MoveBy(m_MoveOffset);
        InvalidateGhostBox(ghost.m_CurrentStart);
        if (&ghost == m_pGrabbedGhost)
            timeSlot = ghost.m_CurrentStart;
    }
    return true;
}

// ---- Release ----------------------------------------------------------------------------------

bool SElementsMarkersItem::OnLButtonUp(const SPoint& /*p*/, const SBitFlags& /*flags*/, bool inItem)
{
    if (!inItem && !m_bButtonDown)
        return false;
    // A plain click has no ghosts, and a drag back to its start has no offset; neither issues a
    // move.
    if (m_pProjectController != nullptr && m_bInDragZone && !m_Ghosts.empty() && m_MoveOffset != STime(0.0))
        m_pProjectController->GetViewController().MoveSelectedMarkers(m_MoveOffset);
    EndDrag();
    return true;
}

void SElementsMarkersItem::EndDrag()
{
    // Before ClearDrag, which drops the ghosts and resets the zone flag that tells where they are
    // painted.
    for (const SMoveGhost& ghost : m_Ghosts)
        InvalidateGhostBox(m_bInDragZone ? ghost.m_CurrentStart : ghost.m_OriginalStart);
    ClearDrag();
    if (m_pProjectController != nullptr)
        m_pProjectController->GetViewController().EndMarkerHighlight();
}

// ---- Cursor -----------------------------------------------------------------------------------

bool SElementsMarkersItem::AdjustCursor(const SPoint& p)
{
    if (!m_Ghosts.empty() || MarkerAt(p) != nullptr) {
        SCursor::SetOpenHandCursor();
        return true;
    }
    return false;
}

bool SElementsMarkersItem::IsMovingContents() const
{
    // False outside the drag zone, where a release would move nothing.
    return m_bButtonDown && !m_Ghosts.empty() && m_bInDragZone;
}
