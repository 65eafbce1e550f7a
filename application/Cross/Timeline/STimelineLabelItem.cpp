/*
 * Implements the header row of a track: its height and expanded state, its drawing, its selection,
 * and resizing by dragging the lower edge. Height changes go through SetHeight, which also derives
 * the expanded state and stores expanded heights in the track's view settings; ResizeTo passes the
 * same height to the paired lane. A drag runs in stages: a press near the edge arms it, the first
 * move starts it and moves a guide line, and the button release applies the height and arranges
 * both views. When the track is detached, the header takes itself and its lane out of their views
 * and may be deleted in the process.
 */
#include "STimelineLabelItem.h"

#include "SCursor.h"
#include "SDraw.h"
#include "SJuceTimelineViewBase.h"
#include "SProjectData.h"
#include "SSeqElementVantrel.h"
#include "STNRProjectController.h"
#include "STimelineColors.h"
#include "STimelineElementItem.h"
#include "STimelineView.h"
#include "STrackItemPairs.h"
#include "SUserPrefs.h"
#include "SViewExtras.h"

#include <algorithm>
#include <cstdlib>

STimelineLabelItem::~STimelineLabelItem()
{
    // Clears the back pointer only if the lane still names this header, so a newer pairing is left
    // alone.
    if (m_pElementItem != nullptr && m_pElementItem->GetHeader() == this)
        m_pElementItem->SetHeader(nullptr);
}

void STimelineLabelItem::SetTrack(const SSeqTrackBasePtr& track)
{
    m_Track = track;
    UpdateTimingLanesFlag();
}

const SString& STimelineLabelItem::GetName() const
{
    // The name is returned by reference, so the empty one needs static lifetime.
    static const SString s_LabelItemNoName;
    return m_Track ? m_Track->GetName() : s_LabelItemNoName;
}

// Recomputes whether the track, if it is a group or audio track, has a vantrel element with timing
// control enabled; one is enough. The result tells the caller whether the flag changed, not what
// it is.
bool STimelineLabelItem::UpdateTimingLanesFlag()
{
    bool lanes = false;
    if (m_Track && m_Track->IsUsage(SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio)) {
        SElementVector elements;
        m_Track->GetElements(elements, SElementBase::kVantrelElement, 0);
        for (const SElementPtr& element : elements) {
            const auto* vantrel = dynamic_cast<const SSeqElementVantrel*>(element.get());
            if (vantrel != nullptr && vantrel->IsTimingControlEnabled()) {
                lanes = true;
                break;
            }
        }
    }
    const bool changed = lanes != m_bTimingLanes;
    m_bTimingLanes = lanes;
    return changed;
}

// Settles the expanded state first, then the height, and the lane last, because the lane copies
// the header's height.
void STimelineLabelItem::Initialize()
{
    m_pViewSettings = m_Track ? dynamic_cast<SViewExtras*>(m_Track->GetViewExtras()) : nullptr;
    if (m_pViewSettings != nullptr) {
        switch (m_pViewSettings->GetExpandTrack()) {
        case 0:
            // State 0 means nothing has been chosen for this track yet. The user preference
            // decides once, and writing back 1 (collapsed) or 2 (expanded) keeps later changes of
            // the preference from affecting this track.
            m_bExpanded = !SUserPrefs::Get()->GetCollapseTrackByDefault();
            m_pViewSettings->SetExpandTrack(m_bExpanded ? 2 : 1);
            break;
        case 1:
            m_bExpanded = false;
            break;
        default:
            m_bExpanded = true;
            break;
        }
    }
    // An expanded header without view settings has no stored height and keeps its current one.
    if (m_bExpanded && m_pViewSettings != nullptr)
        SetHeight(int32_t(m_pViewSettings->GetTrackHeight()));
    else if (!m_bExpanded)
        SetHeight(GetCollapsedHeight());
    if (m_pElementItem != nullptr)
        m_pElementItem->Initialize();
}

void STimelineLabelItem::SetHeight(int32_t height)
{
    STimelineItem::SetHeight(height);
    Invalidate();
    // The state follows from the height alone: any height other than the collapsed one counts as
    // expanded.
    m_bExpanded = height != GetCollapsedHeight();
    // A collapsed height is not stored, so the last expanded height survives and can be restored.
    // The max keeps a negative height from wrapping to a huge unsigned value.
    if (m_bExpanded && m_pViewSettings != nullptr)
        m_pViewSettings->SetTrackHeight(uint32_t(std::max(height, 0)));
}

void STimelineLabelItem::SetTrackSelected(bool selected)
{
    if (m_pProjectController == nullptr || !m_Track)
        return;
    if (selected)
        m_pProjectController->GetViewController().SelectTrackOnly(m_Track);
    else
        m_pProjectController->GetViewController().SelectTrack(m_Track, false);
}

bool STimelineLabelItem::IsTrackSolo() const
{
    return m_Track && m_Track->IsSolo();
}

bool STimelineLabelItem::IsTrackEnabled() const
{
    return m_Track && m_Track->IsEnabled();
}

// The order of the tests matters: solo wins even over a disabled track, a disabled track is silent
// whatever the others do, and an enabled one is silent only while some track is solo.
bool STimelineLabelItem::IsTrackSilenced() const
{
    if (IsTrackSolo())
        return false;
    if (!IsTrackEnabled())
        return true;
    const SProjectData* project = m_pProjectController != nullptr ? m_pProjectController->GetProjectData() : nullptr;
    return project != nullptr && project->IsAnyTrackSolo();
}

// Limits the height at the top only; the lower limit for drags is applied in UpdateGuide. The lane
// is set separately because SetHeight does not reach it. Positions in the views are left as they
// were, so callers must arrange them afterwards, as ResizeAndArrange does.
void STimelineLabelItem::ResizeTo(int32_t height, bool /*all*/)
{
    height = std::min(height, GetMaxHeight());
    SetHeight(height);
    if (m_pElementItem != nullptr)
        m_pElementItem->SetHeight(height);
}

void STimelineLabelItem::RelayoutViews(bool resize) const
{
    STrackItemPairs::Arrange(GetTimeline(), m_pElementItem != nullptr ? m_pElementItem->GetTimeline() : nullptr,
                             resize);
}

void STimelineLabelItem::ResizeAndArrange(int32_t height, bool all)
{
    ResizeTo(height, all);
    RelayoutViews(true);
}

// Moves the lane to the header's own index, so row n of both views shows the same track. It
// returns this header, whether or not the lane could be moved.
STimelineLabelItem* STimelineLabelItem::SyncElementItemPosition()
{
    if (m_pElementItem != nullptr) {
        if (const STimelineView* headers = GetTimeline())
            m_pElementItem->MoveTo(headers->GetItemPos(this));
    }
    return this;
}

bool STimelineLabelItem::OnTrackChanged(const SSeqTrackBase* track, uint32_t flags)
{
    if (track == nullptr || track != m_Track.get())
        return false;
    if ((flags & kTrackDetached) != 0) {
        // Everything needed afterwards is taken first: the pair may be
        // deleted on the way.
        STimelineView* headers = GetTimeline();
        STimelineElementItem* lane = m_pElementItem;
        STimelineView* lanes = lane != nullptr ? lane->GetTimeline() : nullptr;
        STimelineLabelItem* parent = m_pParentHeader;
        // A header without a parent is deleted on removal, together with its lane; a child header
        // is only taken out of the view.
        const bool destroy = parent == nullptr;
        if (lanes != nullptr)
            lanes->RemoveItem(lane, destroy);
        if (headers != nullptr)
            headers->RemoveItem(this, destroy);
        // A parent exists only when destroy is false, so this header is still alive here. From
        // here on only the locals are used, because without a parent this object may already be
        // gone.
        if (parent != nullptr)
            parent->RemoveChild(this);
        STrackItemPairs::Arrange(headers, lanes, true);
        return true;
    }
    if ((flags & kTrackSelection) != 0) {
        InvalidateAll();
        Invalidate();
        if (m_pElementItem != nullptr)
            m_pElementItem->Invalidate();
    }
    if ((flags & kTrackLockedOrName) != 0) {
        Invalidate();
        if (m_pElementItem != nullptr)
            m_pElementItem->Invalidate();
    }
    return true;
}

bool STimelineLabelItem::AdjustCursor(const SPoint& p)
{
    if (m_bResizing) {
        // The same formula as in UpdateGuide but without its limits, so the cursor can show that
        // the pointer has gone beyond the allowed heights.
        const int32_t height = p.Y() - m_GrabOffset - GetTop();
        if (height < GetCollapsedHeight() || height > GetMaxHeight())
            SCursor::SetNoCursor();
        else
            SCursor::SetResizeUpDownCursor();
        return true;
    }
    if (std::abs(p.Y() - GetBottom()) < kEdgeGrab && IsResizable() && IsResizeEdgeOf(this, false)) {
        SCursor::SetResizeUpDownCursor();
        return true;
    }
    return false;
}

void STimelineLabelItem::DrawBack(SDraw& d, const SRect& clip) const
{
    const STimelineColors* colors = STimelineColors::Get();
    if (colors == nullptr)
        return;
    const SRect item = GetItemRect();
    const int32_t bottomRow = GetBottom();

    const SRect strip(item.Left(), item.Top(), item.Left() + kStripWidth, item.Bottom());
    if (strip.Intersect(clip))
        d.DrawBox(strip, GetTrackColor());

    // Columns are cut to the clip, but the full height is kept, so the content is laid out from
    // the item's real top and bottom.
    const SRect area(std::max(clip.Left(), item.Left() + kStripWidth), item.Top(), std::min(clip.Right(), item.Right()),
                     item.Bottom());
    if (!area.IsEmpty())
        DrawContent(d, area);

    const SColor& black = colors->GetColor(18);
    const auto columnInClip = [&clip](int32_t x) { return x >= clip.Left() && x < clip.Right(); };
    const auto rowInClip = [&clip](int32_t y) { return y >= clip.Top() && y < clip.Bottom(); };
    if (columnInClip(item.Left()))
        d.Line(item.Left(), GetTop(), item.Left(), bottomRow, black);
    // The spans have exclusive ends, hence the - 1 when drawing; an empty span draws no line.
    int32_t topFrom = 0, topTo = 0, bottomFrom = 0, bottomTo = 0;
    GetEdgeLineSpans(topFrom, topTo, bottomFrom, bottomTo);
    if (rowInClip(GetTop()) && topTo > topFrom)
        d.Line(topFrom, GetTop(), topTo - 1, GetTop(), black);
    if (rowInClip(bottomRow) && bottomTo > bottomFrom)
        d.Line(bottomFrom, bottomRow, bottomTo - 1, bottomRow, black);
    // Starts one row lower and ends one row higher than the item, leaving the corner rows to the
    // horizontal edge lines.
    if (columnInClip(item.Right() - 1))
        d.Line(item.Right() - 1, GetTop() + 1, item.Right() - 1, bottomRow - 1, black);

    const SRect name(item.Left() + kNameLeft, GetMiddle() - 8, item.Right() - 6, GetMiddle() + 8);
    if (!name.IsEmpty() && name.Intersect(clip)) {
        const bool selected = m_Track && m_Track->IsSelected();
        d.DrawText(GetName(), name, colors->GetColor(selected ? 36 : 35), 11, GetNameAlignment(), false);
    }
}

// Sorts a press by place: the bottom edge first, then the top edge, then the interior. Presses
// near an edge count as handled even when no resize is possible, so they never select the track.
// Arming alone changes nothing visible; OnMouseMove turns it into a drag.
bool STimelineLabelItem::PressAtEdges(const SPoint& p, bool inItem)
{
    if (std::abs(p.Y() - GetBottom()) < kEdgeGrab) {
        if (IsResizable() && IsResizeEdgeOf(this, false)) {
            m_bResizeArmed = true;
            m_ResizeGuide = GetItemRect();
            // Measured from the edge below the last row, so that a drag of
            // n rows changes the height by n (GetBottom is the last row).
            m_GrabOffset = p.Y() - (GetBottom() + 1);
        }
        return true;
    }
    if (std::abs(p.Y() - GetTop()) < kEdgeGrab)
        return true;
    if (inItem) {
        SetTrackSelected(true);
        return true;
    }
    return false;
}

bool STimelineLabelItem::OnLButtonDown(const SPoint& p, const SBitFlags&, bool inItem)
{
    return PressAtEdges(p, inItem);
}

bool STimelineLabelItem::OnRButtonDown(const SPoint& p, const SBitFlags&, bool inItem)
{
    m_bResizeArmed = false;
    if (m_bResizing) {
        // Repaints where the guide was; the drag is dropped without applying its height.
        InvalidateGuideBand();
        m_bResizing = false;
    }
    return PressAtEdges(p, inItem);
}

bool STimelineLabelItem::OnLButtonDblClk(const SPoint&, const SBitFlags& flags, bool inItem)
{
    // Relies on the track being selected already, which a press inside the item does. With Shift
    // the wider selection call is used, otherwise the one limited to a range.
    if (!inItem || !m_Track || !m_Track->IsSelected() || m_pProjectController == nullptr)
        return false;
    STNRViewController& view = m_pProjectController->GetViewController();
    if (flags.IsBitSet(SJuceTimelineViewBase::kKeyFlagShift))
        view.SelectTrackElements(m_Track);
    else
        view.SelectTrackElementsInRange(m_Track);
    return true;
}

void STimelineLabelItem::UpdateGuide(const SPoint& p)
{
    int32_t height = p.Y() - m_GrabOffset - GetTop();
    height = std::max(height, GetCollapsedHeight());
    // Applied last, so the maximum wins if the two limits ever conflict.
    height = std::min(height, GetMaxHeight());
    m_ResizeGuide.SetHeight(height);
}

void STimelineLabelItem::InvalidateGuideBand() const
{
    // For a guide whose exclusive bottom is 170 the line is on row 169, and rows 168 to 172 are
    // repainted.
    InvalidateRect(
        SRect(m_ResizeGuide.Left(), m_ResizeGuide.Bottom() - 2, m_ResizeGuide.Right(), m_ResizeGuide.Bottom() + 3));
}

bool STimelineLabelItem::OnMouseMove(const SPoint& p, const SBitFlags&, bool)
{
    if (!m_bResizeArmed)
        return false;
    m_bResizing = true;
    // Called before and after the guide moves: first to erase the old line, then to show the new
    // one.
    InvalidateGuideBand();
    // With the pointer too far to the side the guide stays at its last height, but the drag goes
    // on.
    if (m_ResizeGuide.Left() - kGuideReach < p.X() && p.X() < m_ResizeGuide.Right() + kGuideReach) {
        UpdateGuide(p);
        InvalidateGuideBand();
    }
    return true;
}

bool STimelineLabelItem::OnLButtonUp(const SPoint& p, const SBitFlags& flags, bool)
{
    m_bResizeArmed = false;
    // A press and release without a move in between never became a drag, so the height stays.
    if (!m_bResizing)
        return false;
    if (m_ResizeGuide.Right() > 0)
        InvalidateGuideBand();
    // Uses the release point without the sideways test of OnMouseMove, so its row decides the
    // final height wherever the pointer is. The old guide band had to be invalidated before this
    // moves it.
    UpdateGuide(p);
    ResizeTo(m_ResizeGuide.Bottom() - m_ResizeGuide.Top(), flags.IsBitSet(SJuceTimelineViewBase::kKeyFlagCtrlSecond));
    if (STimelineView* view = GetTimeline()) {
        view->ArrangeItems();
        Invalidate();
    }
    if (m_pElementItem != nullptr) {
        if (STimelineView* lanes = m_pElementItem->GetTimeline()) {
            lanes->ArrangeItems();
            lanes->AdjustSize();
            m_pElementItem->Invalidate();
        }
    }
    m_bResizing = false;
    return true;
}

void STimelineLabelItem::DrawFront(SDraw& d, const SRect&) const
{
    if (!m_bResizing || m_ResizeGuide.IsEmpty())
        return;
    const STimelineColors* colors = STimelineColors::Get();
    if (colors == nullptr)
        return;
    // SRect's bottom is exclusive: the guide's last row is the new bottom row.
    const int32_t row = m_ResizeGuide.Bottom() - 1;
    d.Line(m_ResizeGuide.Left(), row, m_ResizeGuide.Right() - 1, row, colors->GetColor(38));
}

const SColor& STimelineLabelItem::GetTrackColor() const
{
    static const SColor s_LabelItemUnset;
    const STimelineColors* colors = STimelineColors::Get();
    if (colors == nullptr)
        return s_LabelItemUnset;
    // Counts the rows before this one that are not child headers. A child counts up to its parent
    // instead, so a whole group shares one colour. With ten such rows above, 10 % 9 = 1 selects
    // entry 21; outside a view the count stays 0, which gives entry 20.
    int32_t count = 0;
    if (const STimelineView* view = GetTimeline()) {
        const STimelineLabelItem* topLevel = m_pParentHeader != nullptr ? m_pParentHeader : this;
        for (int32_t i = 0; i < view->GetNumItems(); ++i) {
            const STimelineItem* item = view->GetItem(i);
            if (item == topLevel)
                break;
            const auto* header = dynamic_cast<const STimelineLabelItem*>(item);
            if (header == nullptr || header->GetParentHeader() == nullptr)
                ++count;
        }
    }
    return colors->GetTrackColor(count % STimelineColors::kTrackColorCount);
}
