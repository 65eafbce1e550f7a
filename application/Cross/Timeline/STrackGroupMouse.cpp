// The group item's mood lane under the mouse: selecting moods, extending a
// mood's end by its right edge (one command on release), cutting an element
// with Ctrl+Shift, and the lane's cursors.
#include "STrackGroup.h"

#include "SBitFlags.h"
#include "SCursor.h"
#include "SDraw.h"
#include "SElementGroup.h"
#include "SMixTrack.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimelineColors.h"
#include "STimelineLabelItem.h"
#include "STrackItemHost.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Key flag bits (SJuceTimelineViewBase::ConvertKeyFlags).
constexpr uint32_t kMoodLaneShiftBit = 1;
constexpr uint32_t kMoodLaneCtrlBit = 3;
constexpr uint32_t kMoodLaneCtrlShiftBit = 4;
// The narrowest mood that can be extended, and where a press must lie.
constexpr int32_t kMoodLaneMinWidth = 16;
// For a mood drawn from column 100 to 120 the press has to lie at 116 or further right: 120 - 116
// is 4, below the limit of 5. The distance from the start matters less there, since 106 is already
// enough for it.
constexpr int32_t kMoodLaneFromStart = 6;
constexpr int32_t kMoodLaneBeforeEnd = 5;
// Travel before the extension starts; the rows above and below the item
// within which it goes on.
constexpr int32_t kMoodLaneTravel = 5;
// Both bounds are exclusive: an item with its top at 200 and a height of 80 follows the pointer in
// rows 101 to 378.
constexpr int32_t kMoodLaneZoneAbove = 100;
constexpr int32_t kMoodLaneZoneBelow = 99;
// The hover cursor: elements wider than this, edges 1 to 4 pixels right of
// the pointer.
constexpr int32_t kMoodLaneHoverWidth = 15;
constexpr int32_t kMoodLaneHoverFrom = 1;
constexpr int32_t kMoodLaneHoverTo = 4;
constexpr float kMoodLaneGrowBrightness = 0.6f;
} // namespace

// A mood without a parent track counts as last too, so BeginMoodExtend never holds it.
bool STrackGroup::IsLastMood(const SMixParam& mood)
{
    const SParamTrackBase* track = mood.GetParentTrack();
    return track == nullptr || !track->GetNextParam(mood);
}

// Tests the whole element's span in the mood lane, so it also finds an element where FindMoodAt
// finds no mood. The first match in track order wins.
SElementPtr STrackGroup::FindMoodElementAt(const SPoint& p) const
{
    if (const SSeqTrackEdit* track = GetEditTrack())
        for (const SElementPtr& element : track->GetElements())
            if (GetMoodRect(element->GetStart(), element->GetEnd()).PtInRect(p))
                return element;
    return SElementPtr();
}

// The base resets the button, the held element and the gesture time that an extension shares with
// the track item's own gestures; only the held mood has to be dropped here.
void STrackGroup::ResetMouseState()
{
    STrackItem::ResetMouseState();
    m_pHeldMood.reset();
}

// Outside the mood lane the press is the track item's. Inside it the modifiers are tested in a
// fixed order and each case returns, so one press starts at most one of cut, extension, selection
// or rubber band.
void STrackGroup::MouseDownAt(const SPoint& p, const SBitFlags& flags)
{
    if (!IsInMoodLane(p)) {
        STrackItem::MouseDownAt(p, flags);
        return;
    }
    STNRProjectController* controller = GetProjectController();
    if (controller == nullptr)
        return;
    STNRViewController& view = controller->GetViewController();
    // Asked before the single bits, so that a press with both keys cuts even when the Ctrl or
    // Shift bit is set as well.
    if (flags.IsBitSet(kMoodLaneCtrlShiftBit)) {
        // The cut goes to the time of the pointer's column, without snapping. Between elements the
        // press has no effect.
        if (const SElementPtr element = FindMoodElementAt(p))
            view.RazorAt(element, GetTime(p.X()));
        return;
    }
    if (flags.IsBitSet(kMoodLaneCtrlBit)) {
        if (const boost::shared_ptr<SMixParam> mood = FindMoodAt(p))
            BeginMoodExtend(p, mood);
        else
            view.ClearMixSelection(true);
        return;
    }
    if (flags.IsBitSet(kMoodLaneShiftBit)) {
        SelectClickAt(p, true);
        return;
    }
    if (const boost::shared_ptr<SMixParam> mood = FindMoodAt(p)) {
        view.SelectParamExclusive(mood, true);
        BeginMoodExtend(p, mood);
        return;
    }
    // A press on a free part of the lane first drops the mix selection, then starts a rubber band
    // from the press point.
    view.ClearMixSelection(true);
    if (STrackItemHost* host = GetHost())
        host->StartRubberBand(true, p);
}

// Sets up an extension but changes nothing in the project; DragMoodExtend moves only the gesture
// time and MouseUpAt sends the command.
void STrackGroup::BeginMoodExtend(const SPoint& p, const boost::shared_ptr<SMixParam>& mood)
{
    // Set even when the press is not at the right edge. m_pHeldMood then stays empty, and drag and
    // release go on to the track item's handling.
    m_bButtonDown = true;
    const int32_t x1 = GetPos(mood->GetStart());
    const int32_t x2 = GetPos(mood->GetEnd());
    if (x2 - x1 >= kMoodLaneMinWidth && p.X() - x1 >= kMoodLaneFromStart && x2 - p.X() < kMoodLaneBeforeEnd &&
        !IsLastMood(*mood)) {
        m_pHeldMood = mood;
        // The element is kept because its end is the furthest point the mood may be dragged to.
        m_pHeldElement = FindMoodElementAt(p);
        // A negative gesture time means that the pointer has not yet travelled far enough; drag,
        // release and feedback all test for it.
        m_GestureTime = STime(-1.0);
    }
}

// The time slot is written only once the extension has started; until then the caller's value
// stays.
void STrackGroup::MouseDragAt(const SPoint& p, const SBitFlags& flags, STime& timeSlot)
{
    if (!m_pHeldMood || !m_bButtonDown) {
        STrackItem::MouseDragAt(p, flags, timeSlot);
        return;
    }
    DragMoodExtend(p, flags);
    if (!(m_GestureTime < STime(0.0)))
        timeSlot = m_GestureTime;
}

// Works in two phases: the first waits for enough sideways travel, the second moves m_GestureTime,
// the proposed end. The mood itself keeps its end until the release.
void STrackGroup::DragMoodExtend(const SPoint& p, const SBitFlags& flags)
{
    const STime start = m_pHeldMood->GetStart();
    const STime end = m_pHeldMood->GetEnd();
    if (m_GestureTime < STime(0.0)) {
        if (std::abs(p.X() - m_PressPoint.X()) >= kMoodLaneTravel) {
            // Starting from the mood's present end means that a release right after the travel
            // changes nothing.
            m_GestureTime = end;
            InvalidateRect(GetMoodRect(start, end));
        }
        return;
    }
    // Far above or below the item the proposed end falls back to the mood's own end, so a release
    // there sends no command. Coming back into the zone resumes the extension.
    if (p.Y() > GetTop() - kMoodLaneZoneAbove && p.Y() < GetTop() + GetHeight() + kMoodLaneZoneBelow) {
        STime t = SnapTimeAt(p, flags);
        const STime limit = m_pHeldElement ? m_pHeldElement->GetEnd() : end;
        // Keeps the end between the mood's start and the element's end. For a mood from 4 to 8 in
        // an element ending at 20, a pointer at 2 gives 4 and one at 25 gives 20.
        t = std::max(start, std::min(t, limit));
        // Only the stretch between the previous and the new end changes its look, so only that is
        // redrawn, two pixels wider on each side.
        SRect changed = GetMoodRect(std::min(m_GestureTime, t), std::max(m_GestureTime, t));
        changed.InflateRect(2, 0);
        InvalidateRect(changed);
        m_GestureTime = t;
    } else if (m_GestureTime != end) {
        SRect changed = GetMoodRect(start, std::max(m_GestureTime, end));
        changed.InflateRect(2, 0);
        InvalidateRect(changed);
        m_GestureTime = end;
    }
}

// A press that never travelled far enough ends here without a command, as the gesture time is
// still negative.
void STrackGroup::MouseUpAt(const SPoint& p, const SBitFlags& flags)
{
    if (!m_pHeldMood || !m_bButtonDown) {
        STrackItem::MouseUpAt(p, flags);
        return;
    }
    if (m_GestureTime < STime(0.0))
        return;
    // An own pointer keeps the mood alive should the command lead to ResetMouseState, which drops
    // m_pHeldMood.
    const boost::shared_ptr<SMixParam> mood = m_pHeldMood;
    InvalidateRect(GetMoodRect(mood->GetStart(), std::max(m_GestureTime, mood->GetEnd())));
    STNRProjectController* controller = GetProjectController();
    // ExtendMix is given the new length, not the new end: a mood from 4 to 8 dragged to 10 passes
    // 6. An unchanged end sends nothing, so no empty command arises.
    if (controller != nullptr && m_GestureTime != mood->GetEnd())
        controller->GetViewController().ExtendMix(mood, m_GestureTime - mood->GetStart());
}

void STrackGroup::DoubleClickAt(const SPoint& p, const SBitFlags& flags)
{
    if (!IsInMoodLane(p))
        STrackItem::DoubleClickAt(p, flags);
}

void STrackGroup::RightClickAt(const SPoint& p, const SBitFlags& flags)
{
    if (!IsInMoodLane(p)) {
        STrackItem::RightClickAt(p, flags);
        return;
    }
    if (STNRProjectController* controller = GetProjectController()) {
        if (const boost::shared_ptr<SMixParam> mood = FindMoodAt(p))
            controller->GetViewController().SelectParamExclusive(mood, true);
        else
            controller->GetViewController().ClearMixSelection(true);
    }
    Invalidate();
}

// The resize cursor shows from the press on, before the travel that starts the extension.
bool STrackGroup::AdjustDragCursor()
{
    if (m_pHeldMood && m_bButtonDown) {
        SCursor::SetResizeLeftRightCursor();
        return true;
    }
    return STrackItem::AdjustDragCursor();
}

bool STrackGroup::AdjustHoverCursor(const SPoint& p)
{
    if (!IsInMoodLane(p))
        return STrackItem::AdjustHoverCursor(p);
    const SElementPtr element = FindMoodElementAt(p);
    if (!element)
        return STrackItem::AdjustHoverCursor(p);
    const auto* group = dynamic_cast<const SElementGroup*>(element.get());
    const SMixTrack* mixes = group != nullptr ? group->GetMixTrackSPtr().get() : nullptr;
    if (mixes != nullptr && GetMoodRect(element->GetStart(), element->GetEnd()).Width() > kMoodLaneHoverWidth) {
        for (const SParamPtr& point : mixes->GetParams()) {
            // The distance is counted from the pointer to the mood's end: with the end at column
            // 120 it matches at 116 to 119, the columns in which BeginMoodExtend accepts a press.
            const int32_t right = GetPos(point->GetEnd()) - p.X();
            if (right >= kMoodLaneHoverFrom && right <= kMoodLaneHoverTo) {
                // The last mood cannot be extended, so its edge shows the plain arrow. The first
                // edge in reach decides and ends the search.
                if (mixes->GetNextParam(point))
                    SCursor::SetResizeLeftRightCursor();
                else
                    SCursor::SetArrowCursor();
                return true;
            }
        }
    }
    SCursor::SetArrowCursor();
    return true;
}

void STrackGroup::DrawDragFeedback(SDraw& d, const SRect& clip) const
{
    if (!m_pHeldMood || !m_bButtonDown) {
        STrackItem::DrawDragFeedback(d, clip);
        return;
    }
    if (m_GestureTime < STime(0.0))
        return;
    const STime end = m_pHeldMood->GetEnd();
    // Equal times count as growing, but the rectangle then has no width and nothing is drawn.
    const bool growing = !(m_GestureTime < end);
    SRect r = GetMoodRect(std::min(end, m_GestureTime), std::max(end, m_GestureTime));
    ClipRectToView(r);
    if (r.IsEmpty() || !r.Intersect(clip))
        return;
    if (growing) {
        SColor c = STimelineColors::Entry(82);
        c.SetBrightness(kMoodLaneGrowBrightness);
        d.DrawBox(r, c);
    } else {
        FillRoundBox(d, r, STimelineColors::Entry(55));
    }
}
