/*
 * Builds and runs the pane of track headers, where each header is paired with a lane in the
 * elements pane. Initialize fills both panes from the project's tracks, and a change of the track
 * list empties them until OnDocumentChanged builds them again. Dragging a selected header goes
 * from the press row through a threshold to an insert line, and the release turns that line into a
 * track move. The line rectangle is the sole record of the drop place, so the methods that set it
 * and OnLButtonUp, which reads it, must agree on its geometry.
 */
#include "STimelineViewInfo.h"

#include "SAudioLabelItem.h"
#include "SBitFlags.h"
#include "SCursor.h"
#include "SDraw.h"
#include "SJuceTimelineViewBase.h"
#include "SProjectData.h"
#include "SSeqTrack.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimelineColors.h"
#include "STimelineElementItem.h"
#include "STimelineLabelItem.h"
#include "STimelineViewElements.h"
#include "STrackLabelGroup.h"
#include "STrackLabelItem.h"
#include "SViewExtras.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

STimelineViewInfo::STimelineViewInfo()
{
    SetBackgroundColor(STimelineColors::Entry(14));
}

STimelineViewInfo::~STimelineViewInfo()
{
    // Another view may have registered in the meantime, so the pointer is cleared just when it
    // still names this one.
    if (GetViewController() != nullptr && GetViewController()->GetHeaderView() == this)
        GetViewController()->SetHeaderView(nullptr);
}

void STimelineViewInfo::SetController(STNRProjectController* controller)
{
    // A view handed to another document, or to none, leaves the old one's view controller first.
    if (controller != GetProjectController() && GetViewController() != nullptr &&
        GetViewController()->GetHeaderView() == this)
        GetViewController()->SetHeaderView(nullptr);
    STimelineViewBase::SetController(controller);
    // GetViewController is asked again after the base call, because it now answers for the new
    // document.
    if (GetViewController() != nullptr)
        GetViewController()->SetHeaderView(this);
}

STimelineLabelItem* STimelineViewInfo::GetHeader(int32_t index) const
{
    // Null for an item that is not a header, so callers test the result.
    return dynamic_cast<STimelineLabelItem*>(GetItem(index));
}

// ---- Building the pairs ----------------------------------------------------------------

bool STimelineViewInfo::MakeTrackPair(int32_t kind, STimelineLabelItem*& header, STimelineElementItem*& item)
{
    // Both halves leave their unique_ptr here and the caller owns them from now on. The result
    // speaks for the header alone; the lane may still be null.
    STrackItemPairs::Pair pair = STrackItemPairs::Make(kind);
    header = pair.header.release();
    item = pair.lane.release();
    return header != nullptr;
}

STimelineLabelItem* STimelineViewInfo::CreateTrackItems(const SSeqTrackBasePtr& track, int32_t kind, eInsertWhere where,
                                                        STimelineLabelItem* reference)
{
    if (!track || (kind != STrackLabelGroup::kKind && kind != SAudioLabelItem::kKind))
        return nullptr;
    STimelineLabelItem* header = nullptr;
    STimelineElementItem* item = nullptr;
    const bool made = MakeTrackPair(kind, header, item);
    // The raw halves go straight back into owning pointers, so a half-made pair is freed by the
    // early return below. On success Place takes over the ownership.
    STrackItemPairs::Pair pair{std::unique_ptr<STimelineLabelItem>(header),
                               std::unique_ptr<STimelineElementItem>(item)};
    if (!made || !pair.header || !pair.lane)
        return nullptr;
    return STrackItemPairs::Place(std::move(pair), kind, track, where, reference, this, m_pElementsView,
                                  GetProjectController());
}

void STimelineViewInfo::BuildHeaders()
{
    // Expects a project controller; Initialize has checked for one before it calls this.
    SProjectData* project = GetProjectController()->GetProjectData();
    const boost::shared_ptr<SSeqTrack> root = project != nullptr ? project->GetTrack() : nullptr;
    if (!root)
        return;
    SSeqTrackBaseVector tracks;
    // The mask asks for group and audio tracks, the two kinds that CreateTrackItems accepts.
    root->GetChildTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio, 0, false);
    for (const SSeqTrackBasePtr& track : tracks) {
        // The preview track plays auditions; it is never shown.
        if ((track->GetUsage() & SSeqTrackBase::kUsagePreview) != 0)
            continue;
        const int32_t kind =
            track->IsUsage(SSeqTrackBase::kUsageGroup) ? STrackLabelGroup::kKind : SAudioLabelItem::kKind;
        // Appending each pair keeps the headers in the order of the track list. The layout is done
        // once after the loop and not per track.
        CreateTrackItems(track, kind, kInsertAtEnd, nullptr);
    }
    Relayout(false);
}

void STimelineViewInfo::Initialize()
{
    if (GetProjectController() == nullptr)
        return;
    SProjectData* project = GetProjectController()->GetProjectData();
    if (project == nullptr || !project->GetTrack())
        return;
    // Built again (a document announces itself opened after its panes were
    // made, and again after a revert): the old pairs go first, or every
    // track would show twice.
    if (GetNumItems() > 0)
        RemoveAll();
    BuildHeaders();
    // The build satisfies a rebuild that OnTrackChanged asked for, so the next OnDocumentChanged
    // does not repeat it.
    m_bRelayoutPending = false;

    m_pRootViewExtras = dynamic_cast<SViewExtras*>(project->GetTrack()->GetViewExtras());
    // The stored start is brought in line with the project's left edge first, since the elements
    // pane then takes its range from these extras.
    if (m_pRootViewExtras != nullptr) {
        if (m_pRootViewExtras->GetProjectStart() != project->GetLeftEdgeOffset())
            m_pRootViewExtras->SetProjectStart(project->GetLeftEdgeOffset());
        if (m_pElementsView != nullptr)
            m_pElementsView->SetMaxRange(m_pRootViewExtras->GetProjectStart(), m_pRootViewExtras->GetProjectEnd());
    }

    // Scrolls to the first selected header and stops there; further selected ones do not move the
    // view.
    for (int32_t i = 0; i < GetNumItems(); ++i) {
        const STimelineLabelItem* header = GetHeader(i);
        if (header != nullptr && header->GetTrack() && header->GetTrack()->IsSelected()) {
            if (m_pElementsView != nullptr)
                m_pElementsView->BringPtIntoView(-1, header->GetTop());
            break;
        }
    }
    Invalidate();
}

void STimelineViewInfo::RemoveAll()
{
    // EndDrag still calls the dragged header, so it has to run before the headers are removed.
    EndDrag();
    STimelineViewBase::RemoveAll();
    if (m_pElementsView != nullptr)
        m_pElementsView->RemoveAll();
}

// Repaints both panes together. SetInsertLine calls the base's rectangle version instead, as the
// line exists in this pane alone.
void STimelineViewInfo::Invalidate()
{
    STimelineViewBase::Invalidate();
    if (m_pElementsView != nullptr)
        m_pElementsView->Invalidate();
}

int32_t STimelineViewInfo::GetTimelineHeight() const
{
    // The extra rows leave free space under the last header, where a pointer can aim below it.
    return STimelineViewBase::GetTimelineHeight() + kFreeRowsBelow;
}

void STimelineViewInfo::Relayout(bool resize)
{
    STrackItemPairs::Arrange(this, m_pElementsView, resize);
}

void STimelineViewInfo::ApplyDefaultHeights()
{
    for (int32_t i = 0; i < GetNumItems(); ++i) {
        STimelineLabelItem* header = GetHeader(i);
        if (header == nullptr || !header->GetTrack())
            continue;
        const int32_t height = int32_t(SViewExtras::GetDefaultTrackHeight(header->GetTrack().get()));
        // A default height of zero or less leaves the header as it is. Relayout follows once for
        // the whole list.
        if (height > 0)
            header->ResizeTo(height, false);
    }
    Relayout(true);
}

// ---- Selected headers ------------------------------------------------------------------

void STimelineViewInfo::SetShowLayers(bool show)
{
    // Showing layers inserts headers: the scan starts again after each change.
    for (bool changed = true; changed;) {
        // Each scan stops at the first group it changes and begins again from the top, because the
        // indices have shifted.
        changed = false;
        for (int32_t i = 0; i < GetNumItems() && !changed; ++i) {
            auto* group = dynamic_cast<STrackLabelGroup*>(GetItem(i));
            if (group == nullptr || !group->GetTrack() || !group->GetTrack()->IsSelected() ||
                group->AreLayersShown() == show)
                continue;
            group->ShowLayers(show);
            // Counts as a change just when the group really reached the wanted state. A group that
            // stays as it was lets the scan go on to the next one; treating it as changed would
            // repeat the scan forever.
            changed = group->AreLayersShown() == show;
        }
    }
}

// Gives 0 when no selected group shows its layers or none is selected, 2 when all selected ones
// do, and 1 for a mixture: with three selected, one shown gives 1 and three shown give 2.
int32_t STimelineViewInfo::GetShowLayersState() const
{
    int32_t selected = 0;
    int32_t shown = 0;
    for (int32_t i = 0; i < GetNumItems(); ++i) {
        const auto* group = dynamic_cast<const STrackLabelGroup*>(GetItem(i));
        if (group == nullptr || !group->GetTrack() || !group->GetTrack()->IsSelected())
            continue;
        ++selected;
        if (group->AreLayersShown())
            ++shown;
    }
    if (shown == 0)
        return 0;
    return shown == selected ? 2 : 1;
}

// Works like SetShowLayers on the selected STrackLabelItem headers: one change per scan, and a
// header that does not reach the wanted state does not trigger another scan, so the loop ends.
void STimelineViewInfo::SetExpanded(bool expanded)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t i = 0; i < GetNumItems() && !changed; ++i) {
            auto* header = dynamic_cast<STrackLabelItem*>(GetItem(i));
            if (header == nullptr || !header->GetTrack() || !header->GetTrack()->IsSelected() ||
                header->IsAboveCollapsedHeight() == expanded)
                continue;
            header->SetExpanded(expanded);
            changed = header->IsAboveCollapsedHeight() == expanded;
        }
    }
}

// Uses the same three values as GetShowLayersState: 0 for none expanded or none selected, 1 for
// some, 2 for all.
int32_t STimelineViewInfo::GetCollapseState() const
{
    int32_t selected = 0;
    int32_t expanded = 0;
    for (int32_t i = 0; i < GetNumItems(); ++i) {
        const auto* header = dynamic_cast<const STrackLabelItem*>(GetItem(i));
        if (header == nullptr || !header->GetTrack() || !header->GetTrack()->IsSelected())
            continue;
        ++selected;
        if (header->IsAboveCollapsedHeight())
            ++expanded;
    }
    if (expanded == 0)
        return 0;
    return expanded == selected ? 2 : 1;
}

// ---- Notifications ---------------------------------------------------------------------

void STimelineViewInfo::OnTrackChanged(SSeqTrackBase* track, const SBitFlags& flags)
{
    // A changed list empties both panes at once, so no header stays that refers to the old list.
    // The rebuild waits for OnDocumentChanged, and several list changes in a row cost one rebuild.
    if (flags.IsFlagSet(STimelineLabelItem::kTrackListChanged)) {
        RemoveAll();
        Invalidate();
        m_bRelayoutPending = true;
        return;
    }
    // A header that takes the change may take itself out of the view.
    for (int32_t i = 0; i < GetNumItems(); ++i) {
        // The loop ends at the first header that takes the change, so it does not go on with
        // indices that may have shifted.
        STimelineLabelItem* header = GetHeader(i);
        if (header != nullptr && header->OnTrackChanged(track, flags.GetFlags()))
            return;
    }
}

void STimelineViewInfo::OnDocumentChanged()
{
    if (!m_bRelayoutPending)
        return;
    Initialize();
    // Initialize returns early when there is no project or root track and then leaves the flag
    // set, so it is cleared here as well.
    m_bRelayoutPending = false;
}

void STimelineViewInfo::SetPlayheadPosition(const STime& t)
{
    m_PlayheadTime = t;
    for (int32_t i = 0; i < GetNumItems(); ++i)
        if (auto* header = dynamic_cast<STrackLabelItem*>(GetItem(i)))
            header->SetPlayheadTime(t);
}

void STimelineViewInfo::StoreRange(const STime& start, const STime& end)
{
    // Until Initialize has found the root track's extras there is nowhere to keep the range, and
    // it is dropped.
    if (m_pRootViewExtras == nullptr)
        return;
    m_pRootViewExtras->SetProjectStart(start);
    m_pRootViewExtras->SetProjectEnd(end);
}

// ---- Drawing and cursor ----------------------------------------------------------------

void STimelineViewInfo::Draw(SDraw& d, const SRect& clip) const
{
    // The base draws first so that the insert line lies on top of the headers.
    STimelineViewBase::Draw(d, clip);
    if (!m_InsertLine.IsEmpty() && m_InsertLine.Intersect(clip))
        d.DrawBox(m_InsertLine, STimelineColors::Entry(34));
}

bool STimelineViewInfo::AdjustCursor(const SPoint& p)
{
    // During a drag the hand stays whatever header is under the pointer, as the items are not
    // asked.
    if (m_pDraggedHeader != nullptr) {
        SCursor::SetOpenHandCursor();
        return true;
    }
    for (int32_t i = 0; i < GetNumItems(); ++i)
        if (GetItem(i)->AdjustCursor(p))
            return true;
    SCursor::SetArrowCursor();
    return true;
}

// ---- Header drag -----------------------------------------------------------------------

bool STimelineViewInfo::IsOrContains(const STimelineLabelItem* outer, const STimelineLabelItem* inner)
{
    // A null outer header gives false, so with no header being dragged nothing counts as part of
    // it.
    return outer != nullptr && (outer == inner || outer->Contains(inner));
}

STimelineLabelItem* STimelineViewInfo::HeaderAt(const SPoint& p) const
{
    return dynamic_cast<STimelineLabelItem*>(GetItemFromPoint(p));
}

bool STimelineViewInfo::IsInDragReach(const SPoint& p) const
{
    // Just the columns are tested, with kDragReach added on both sides. A pointer above or below
    // the pane is still within reach.
    const SRect view = GetViewRect();
    return p.X() >= view.Left() - kDragReach && p.X() <= view.Right() + kDragReach;
}

void STimelineViewInfo::SetInsertLine(const SRect& line)
{
    // An unchanged line costs no redraw. Otherwise the old place and the new one are both
    // invalidated; an empty rectangle removes the line.
    if (line == m_InsertLine)
        return;
    if (!m_InsertLine.IsEmpty())
        STimelineViewBase::Invalidate(m_InsertLine);
    m_InsertLine = line;
    if (!m_InsertLine.IsEmpty())
        STimelineViewBase::Invalidate(m_InsertLine);
}

void STimelineViewInfo::PlaceLineAt(STimelineLabelItem* header)
{
    // A header that cannot be moved leaves the present line as it was.
    if (header == nullptr || !header->IsMovable())
        return;
    const SRect rect = header->GetItemRect();
    // Eight rows around the header's top, cut off at row 0: a top of 50 gives rows 46 to 54, a top
    // of 2 gives 0 to 6. OnLButtonUp depends on this, reading a line top of 0 as the first place
    // and otherwise looking up the header at that row, here the one above.
    const SRect candidate(rect.Left(), std::max(0, header->GetTop() - 4), rect.Right(), header->GetTop() + 4);
    SetInsertLine(IsOrContains(m_pDraggedHeader, header) ? SRect() : candidate);
}

void STimelineViewInfo::PlaceLineBelowLast(const SPoint& p)
{
    STimelineLabelItem* last = nullptr;
    // Searches from the end for the last shown header, since hidden ones have no edge to aim at.
    for (int32_t i = GetNumItems() - 1; i >= 0 && last == nullptr; --i)
        if (GetItem(i)->IsShown())
            last = GetHeader(i);
    if (last == nullptr) {
        SetInsertLine(SRect());
        return;
    }
    const int32_t edge = last->GetTop() + last->GetHeight();
    if (std::abs(p.Y() - edge) >= kEdgeRows) {
        SetInsertLine(SRect());
        return;
    }
    const SRect rect = last->GetItemRect();
    // The line starts five rows above the edge so that its top row falls on the last header: an
    // edge at 200 gives 195 to 203, and OnLButtonUp finds that header at row 195.
    const SRect candidate(rect.Left(), edge - 5, rect.Right(), edge + 3);
    SetInsertLine(IsOrContains(m_pDraggedHeader, last) ? SRect() : candidate);
}

void STimelineViewInfo::UpdateInsertLine(const SPoint& p)
{
    STimelineLabelItem* dragged = m_pDraggedHeader;
    STimelineLabelItem* over = HeaderAt(p);
    if (over == nullptr) {
        PlaceLineBelowLast(p);
        return;
    }
    // A header cannot be put inside itself or its own children, so no line is offered there.
    if (IsOrContains(dragged, over)) {
        SetInsertLine(SRect());
        return;
    }
    const int32_t index = GetItemPos(over);
    // Near the top edge the line goes above this header, unless the one before it is part of the
    // dragged header or one of the two contains the other. On a header lower than twice kEdgeRows
    // this test wins over the bottom edge.
    if (p.Y() - over->GetTop() < kEdgeRows) {
        STimelineLabelItem* previous = index > 0 ? GetHeader(index - 1) : nullptr;
        if (previous == nullptr ||
            (!IsOrContains(dragged, previous) && !over->Contains(previous) && !previous->Contains(over)))
            PlaceLineAt(over);
        else
            SetInsertLine(SRect());
        return;
    }
    if (over->GetTop() + over->GetHeight() - p.Y() < kEdgeRows) {
        STimelineLabelItem* next = index + 1 < GetNumItems() ? GetHeader(index + 1) : nullptr;
        // The place under a header is the top of the next one. If there is no next header, or the
        // two are nested, PlaceLineBelowLast decides, and it shows a line just near the bottom of
        // the last shown header.
        if (next != nullptr && !next->Contains(over) && !over->Contains(next))
            PlaceLineAt(next);
        else
            PlaceLineBelowLast(p);
        return;
    }
    // The middle of a header is no drop place.
    SetInsertLine(SRect());
}

// Resets the drag after a release, a cancel or the removal of the headers. With no drag running it
// just clears the line and the press row.
void STimelineViewInfo::EndDrag()
{
    if (m_pDraggedHeader != nullptr) {
        m_pDraggedHeader->SetBeingDragged(false);
        m_pDraggedHeader->Invalidate();
    }
    SetInsertLine(SRect());
    m_pDraggedHeader = nullptr;
    m_PressRow = 0;
}

bool STimelineViewInfo::OnLButtonDown(const SPoint& p, const SBitFlags& flags)
{
    const bool handled = STimelineViewBase::OnLButtonDown(p, flags);
    // A press that no item handled clears the track selection.
    if (!handled && GetViewController() != nullptr)
        GetViewController()->DeselectAllTracks(SSeqTrackBasePtr());
    return handled;
}

bool STimelineViewInfo::OnRButtonDown(const SPoint& p, const SBitFlags& flags)
{
    // During a drag a right press does nothing but cancel it; the base does not see the press and
    // the selection stays.
    if (m_pDraggedHeader != nullptr) {
        EndDrag();
        return true;
    }
    const bool handled = STimelineViewBase::OnRButtonDown(p, flags);
    if (!handled && GetViewController() != nullptr)
        GetViewController()->DeselectAllTracks(SSeqTrackBasePtr());
    m_PressRow = 0;
    return handled;
}

bool STimelineViewInfo::OnMouseMove(const SPoint& p, const SBitFlags& flags)
{
    // Once a header is dragged, the base and its items no longer get the moves.
    if (m_pDraggedHeader == nullptr && STimelineViewBase::OnMouseMove(p, flags))
        return true;
    // Leaving the reach removes the line but keeps the dragged header, so the drag goes on when
    // the pointer returns. A release out there finds an empty line and moves nothing.
    if (!IsInDragReach(p)) {
        SetInsertLine(SRect());
        return false;
    }
    if (m_pDraggedHeader == nullptr) {
        STimelineLabelItem* header = HeaderAt(p);
        if (header == nullptr || !header->GetTrack() || !header->GetTrack()->IsSelected() || !header->IsMovable() ||
            !flags.IsBitSet(SJuceTimelineViewBase::kKeyFlagLeftButton))
            return false;
        // Zero means that no row has been noted. The first move with the button down stores its
        // row, and the drag begins when a later move is more than kDragThreshold rows away, so a
        // slightly shaky click does not move a track.
        if (m_PressRow == 0) {
            m_PressRow = p.Y();
            return false;
        }
        if (std::abs(p.Y() - m_PressRow) <= kDragThreshold)
            return false;
        m_pDraggedHeader = header;
        header->SetBeingDragged(true);
        header->Invalidate();
        SetInsertLine(SRect());
        return true;
    }
    UpdateInsertLine(p);
    return true;
}

bool STimelineViewInfo::OnLButtonUp(const SPoint& p, const SBitFlags& flags)
{
    if (m_pDraggedHeader == nullptr) {
        m_PressRow = 0;
        return STimelineViewBase::OnLButtonUp(p, flags);
    }
    STimelineLabelItem* dragged = m_pDraggedHeader;
    const SRect line = m_InsertLine;
    bool moved = false;
    if (!line.IsEmpty() && GetNumItems() > 0 && GetViewController() != nullptr) {
        const bool atTop = line.Top() == 0;
        // The line's top row tells the place: 0 means before the first header, otherwise the
        // header at that row is the one to insert after.
        STimelineLabelItem* atLine = atTop ? GetHeader(0) : HeaderAt(SPoint(line.Left(), line.Top()));
        STimelineLabelItem* target = atLine;
        // Climbs from the header at the line to the one that shares the dragged header's parent,
        // since a track is moved among its siblings. If the line lies under the last child of a
        // group, a top-level header is thus moved after the group. Without such an ancestor the
        // target ends up null and nothing moves.
        while (target != nullptr && target->GetParentHeader() != dragged->GetParentHeader())
            target = target->GetParentHeader();
        // The track is moved first, and the headers follow just when that succeeded. The last
        // argument is false for a place before the target and true for one after it.
        if (target != nullptr && target != dragged &&
            GetViewController()->MoveTrack(dragged->GetTrack(), target->GetTrack(), !atTop)) {
            // Taken out without being destroyed, because the same header goes back in. It is
            // placed after atLine and not after target, so that it lands below the children of a
            // group and not between them.
            RemoveItem(dragged, false);
            if (atTop)
                InsertFirst(dragged);
            else
                InsertAfter(atLine, dragged);
            // The lane in the elements pane has to follow its header before the new layout is
            // computed for both panes.
            dragged->SyncElementItemPosition();
            Relayout(true);
            moved = true;
        }
    }
    if (!moved) {
        dragged->Invalidate();
        if (!line.IsEmpty())
            STimelineViewBase::Invalidate(line);
    }
    // Runs last because it clears the dragged header and the line, whether the move took place or
    // not.
    EndDrag();
    return true;
}
