/*
 * Paints the elements pane and keeps its time range and scale in step with the neighbouring panes.
 * SetController has to come before Initialize, which registers the snap client at the current
 * controller. Drawing runs from the lanes through the drop preview or the rubber band to the
 * playhead, whose last column is remembered so that a later move can erase it. The ghosts hold
 * offsets that the shared drop time turns into positions. Range changes go through SetMaxRange,
 * which hands them on to the ruler and the header pane.
 */
#include "STimelineViewElements.h"

#include "SAudioItem.h"
#include "SDraw.h"
#include "SProjectData.h"
#include "SSeqTrackBase.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimelineColors.h"
#include "STimelineElementItem.h"
#include "STimelineLabelItem.h"
#include "STimelineViewInfo.h"
#include "STrackGroup.h"
#include "STrackItem.h"
#include "SUserPrefs.h"

#include <cstdint>

STimelineViewElements::STimelineViewElements() : m_bShowWaveforms(SUserPrefs::Get()->GetShowWave())
{
    SetBackgroundColor(STimelineColors::Entry(15));
}

STimelineViewElements::~STimelineViewElements()
{
    // The items go first (the base would delete them later): they may still
    // ask this view for its gesture state while they are torn down.
    STimelineView::RemoveAll();
    STNRProjectController* controller = GetProjectController();
    if (controller != nullptr && m_SnapClient != 0)
        controller->GetSnapMgr().Unregister(m_SnapClient);
    // Another view may have taken the slot meanwhile, so it is cleared only while it still names
    // this one.
    if (GetViewController() != nullptr && GetViewController()->GetElementsView() == this)
        GetViewController()->SetElementsView(nullptr);
}

// ---- Panes -----------------------------------------------------------------------------

void STimelineViewElements::Initialize()
{
    STNRProjectController* controller = GetProjectController();
    // The client id doubles as the registration mark: 0 means not registered, so a repeated call
    // changes nothing.
    if (controller == nullptr || m_SnapClient != 0)
        return;
    m_SnapClient = controller->GetSnapMgr().Register(kSnapGeneral, SSnapMgr::ClientId(uintptr_t(this)));
}

void STimelineViewElements::SetController(STNRProjectController* controller)
{
    // A view handed to another document, or to none, leaves the old one's
    // snap manager and view controller first: neither may keep it once the
    // old document has gone.
    if (controller != GetProjectController()) {
        if (GetProjectController() != nullptr && m_SnapClient != 0)
            GetProjectController()->GetSnapMgr().Unregister(m_SnapClient);
        // With the id back at 0, Initialize can register the view again at the new controller.
        m_SnapClient = 0;
        if (GetViewController() != nullptr && GetViewController()->GetElementsView() == this)
            GetViewController()->SetElementsView(nullptr);
    }
    // The order matters: up to here GetViewController answers with the old document's controller,
    // after this call with the new one's.
    STimelineViewBase::SetController(controller);
    if (GetViewController() != nullptr)
        GetViewController()->SetElementsView(this);
}

bool STimelineViewElements::RemoveItem(STimelineItem* item, bool destroy)
{
    // The drag state keeps plain pointers to lane rows, so it is dropped before a row it may name
    // is removed or deleted.
    EndDrag();
    return STimelineViewBase::RemoveItem(item, destroy);
}

void STimelineViewElements::RemoveAll()
{
    EndDrag();
    STimelineViewBase::RemoveAll();
}

int32_t STimelineViewElements::GetTimelineHeight() const
{
    return STimelineViewBase::GetTimelineHeight() + kFreeRowsBelow;
}

int32_t STimelineViewElements::GetItemKindAt(const SPoint& p) const
{
    // The cast of a null item is null too, so a point over no item takes the same exit as one over
    // an item of another type.
    const auto* item = dynamic_cast<const STimelineElementItem*>(GetItemFromPoint(p));
    if (item == nullptr || item->GetHeader() == nullptr)
        return 0;
    const SSeqTrackBasePtr track = item->GetHeader()->GetTrack();
    // A header without a track does not count as locked and still yields the item's tag.
    if (track && track->IsLocked())
        return 0;
    return item->GetTag();
}

// ---- Drawing ---------------------------------------------------------------------------

int32_t STimelineViewElements::LastItemBottom() const
{
    return GetNumItems() > 0 ? GetLastItem()->GetBottom() : 0;
}

SRect STimelineViewElements::GetDropBoxRect(const SMoveGhost& ghost) const
{
    const int32_t bottom = LastItemBottom();
    // Ghost times are offsets from the drop time: a ghost from 2 s to 5 s with a drop at 10 s
    // spans 12 s to 15 s. With the last item ending at row 200, the box runs from row 201 to row
    // 265.
    return SRect(TimeToPos(m_DropTime + ghost.m_OriginalStart), bottom + 1, TimeToPos(m_DropTime + ghost.m_OriginalEnd),
                 bottom + kDropBandRows + 1);
}

void STimelineViewElements::Draw(SDraw& d, const SRect& clip) const
{
    STimelineViewBase::Draw(d, clip);
    // The drop preview wins: while it shows, an active rubber band is not painted.
    if (m_bDropPreview) {
        const SColor frame = STimelineColors::Entry(48);
        const SColor fill = STimelineColors::Entry(45);
        for (const SMoveGhost& ghost : m_Ghosts)
            DrawDropBox(d, ClipRectToView(GetViewRect(), GetDropBoxRect(ghost)), frame, fill);
    } else if (m_bRubberBand) {
        d.DrawFrameBox(m_RubberBand, STimelineColors::Entry(48));
    }
    m_LastPlayheadX = -1;
    DrawPlayhead(d);
}

void STimelineViewElements::RefreshTimeline(SDraw& d) const
{
    STimelineViewBase::RefreshTimeline(d);
    m_LastPlayheadX = -1;
    DrawPlayhead(d);
}

void STimelineViewElements::RefreshItem(SDraw& d, const STimelineItem* item) const
{
    STimelineViewBase::RefreshItem(d, item);
    // Repainting the item covers its part of the playhead line, so the line is drawn again on top.
    DrawPlayhead(d);
}

void STimelineViewElements::DrawPlayhead(SDraw& d) const
{
    const int32_t x = TimeToPos(m_PlayheadTime);
    const SRect view = GetViewRect();
    d.Line(x, view.Top(), x, view.Bottom(), STimelineColors::Entry(19));
    m_LastPlayheadX = x;
}

void STimelineViewElements::InvalidatePlayhead()
{
    const SRect view = GetViewRect();
    // The new column comes from the stored time and the old one from the last drawing, so the time
    // must be set before this call. A move from column 100 to 140 invalidates 138 to 143 and 98 to
    // 103.
    const int32_t x = TimeToPos(m_PlayheadTime);
    Invalidate(SRect(x - 2, view.Top(), x + 3, view.Bottom()));
    if (m_LastPlayheadX != -1) {
        Invalidate(SRect(m_LastPlayheadX - 2, view.Top(), m_LastPlayheadX + 3, view.Bottom()));
        // The old strip is now invalidated; until the next drawing stores a column, further moves
        // have nothing old to erase.
        m_LastPlayheadX = -1;
    }
}

void STimelineViewElements::InvalidateDropGhosts()
{
    if (!m_bDropPreview)
        return;
    const int32_t bottom = LastItemBottom();
    for (const SMoveGhost& ghost : m_Ghosts) {
        const SRect box = GetDropBoxRect(ghost);
        SRect area(box.Left(), bottom, box.Right(), bottom + kDropBandRows + 1);
        area.InflateRect(1, 1);
        Invalidate(area);
    }
}

SRect STimelineViewElements::ClipRectToView(const SRect& visible, const SRect& r)
{
    // The cut edges lie 50 columns outside the visible area, so they do not show as ends of the
    // shape. With 1000 to 1800 visible, a shape from 200 to 5000 becomes 950 to 1850, and one from
    // 100 to 900 gets width 0.
    const int32_t bandLeft = visible.Left() - kClipBand;
    const int32_t bandRight = visible.Right() + kClipBand;
    SRect out = r;
    if (out.Left() < bandLeft) {
        if (out.Right() >= bandLeft)
            out.SetLeft(bandLeft);
        else
            out.SetWidth(0);
    }
    if (out.Right() > bandRight)
        out.SetRight(bandRight);
    return out;
}

void STimelineViewElements::DrawHLinesInClip(SDraw& d, int32_t y1, int32_t y2, int32_t a1, int32_t b1, int32_t a2,
                                             int32_t b2, const SRect& clip)
{
    const SColor line = STimelineColors::Entry(18);
    // Both clip rows count: the drawing context clips the last one itself.
    if (y1 >= clip.Top() && y1 <= clip.Bottom())
        d.Line(a1, y1, b1, y1, line);
    if (y2 >= clip.Top() && y2 <= clip.Bottom())
        d.Line(a2, y2, b2, y2, line);
}

bool STimelineViewElements::HasOtherTrackThan(const SSeqTrackBase* track) const
{
    return GetViewController() != nullptr && GetViewController()->HasOtherTrackThan(track);
}

void STimelineViewElements::DrawDropBox(SDraw& d, const SRect& r, const SColor& frame, const SColor& fill)
{
    if (r.Width() <= 3) {
        d.DrawRoundRect(r, fill, fill, 1.0f);
        const SRect tab(r.Left() - 3, r.Top(), r.Left() + 5, r.Top() + 6);
        d.DrawRoundRect(tab, fill, fill, 1.0f);
        return;
    }
    // Filled to its edge and no further: the fill's 2-pixel outline, centred
    // on the path a pixel in, covers the outer row and column.
    SRect inner = r;
    inner.DeflateRect(1, 1);
    d.DrawRoundRect(inner, fill, fill, 2.0f);
    DrawSelectionFrame(d, r, frame);
}

void STimelineViewElements::DrawSelectionFrame(SDraw& d, const SRect& box, const SColor& frame)
{
    // Strokes are centred on their path: a 2-pixel line on a path 2 pixels
    // in covers the second and third rows and columns from the edge. A box
    // too small for that path is the frame all through.
    SRect path = box;
    path.DeflateRect(2, 2);
    if (path.Width() > 0 && path.Height() > 0) {
        d.DrawRoundRectOutline(path, frame, 2.0f);
        return;
    }
    // A box 4 columns wide leaves a path of width 0, so its inner 2 columns are filled with the
    // frame colour; at 2 columns nothing is left to draw.
    SRect inner = box;
    inner.DeflateRect(1, 1);
    if (inner.Width() > 0 && inner.Height() > 0)
        d.DrawBox(inner, frame);
}

// ---- Scale -----------------------------------------------------------------------------

void STimelineViewElements::SetMaxRange(const STime& start, const STime& end)
{
    // The end asked for can only lengthen the range. With start 0 and a project of 180 s the limit
    // is 780 s: an end of 500 s still gives 780 s, an end of 900 s gives 900 s.
    STime limit = start + STime(kRangeRoomSeconds);
    if (GetProjectController() != nullptr && GetProjectController()->GetProjectData() != nullptr)
        limit = limit + GetProjectController()->GetProjectData()->GetProjectLength();
    if (end > limit)
        limit = end;
    if (GetMaxStartTime() != start || GetMaxEndTime() != limit) {
        SDrawingScale::SetMaxRange(start, limit);
        // The bounds are read back from the scale, so the ruler and the saved range get what was
        // actually stored.
        if (m_pRulerView != nullptr)
            m_pRulerView->SetMaxRange(GetMaxStartTime(), GetMaxEndTime());
        if (m_pHeaderView != nullptr)
            m_pHeaderView->StoreRange(GetMaxStartTime(), GetMaxEndTime());
    }
    AdjustSize();
    if (m_pRulerView != nullptr)
        m_pRulerView->Invalidate();
    Invalidate();
}

bool STimelineViewElements::SetZoomValue(uint32_t zoom)
{
    m_PendingScrollX = -1;
    const STime play = GetViewController() != nullptr ? GetViewController()->GetPlayTime() : m_PlayheadTime;
    // The column must be taken before the zoom changes, as it decides whether the playhead is
    // visible at the old scale.
    const int32_t x = TimeToPos(play);
    const SRect view = GetViewRect();
    const int32_t offset = (x >= view.Left() && x <= view.Right()) ? view.Width() / 2 : -1;
    const bool changed = SDrawingScale::SetZoomValue(zoom);
    // TimeToPos now uses the new scale. If the playhead lands at column 600 in a view 800 wide,
    // the pending position is 600 - 400 = 200. Nothing scrolls here; the value waits until it is
    // read through GetPendingScrollX and cleared.
    if (changed && offset >= 0)
        m_PendingScrollX = TimeToPos(play) - offset;
    for (int32_t i = 0; i < GetNumItems(); ++i)
        GetItem(i)->RefreshSnapPoints();
    return changed;
}

bool STimelineViewElements::SetScale(const STime& scale)
{
    const bool changed = SDrawingScale::SetScale(scale);
    if (m_pRulerView != nullptr)
        m_pRulerView->SetScale(scale);
    Invalidate();
    return changed;
}

int32_t STimelineViewElements::GetViewDimension() const
{
    return GetVisibleViewRect().Width();
}

// ---- View controller -------------------------------------------------------------------

void STimelineViewElements::SetPlayheadTime(const STime& t)
{
    m_PlayheadTime = t;
    // This follows the assignment because the new strip is computed from the stored time.
    InvalidatePlayhead();
}

void STimelineViewElements::ScrollToTime(const STime& t)
{
    BringPtIntoView(t < STime(0.0) ? -1 : TimeToPos(t), -1);
}

void STimelineViewElements::RefreshMaxRange()
{
    // Passing the current end means a longer project extends the range but a shorter one does not
    // shrink it: with start 0 and an end of 780 s, a project cut from 180 s to 100 s keeps 780 s.
    SetMaxRange(GetMaxStartTime(), GetMaxEndTime());
}

STime STimelineViewElements::SetVideoOffset(const STime& t)
{
    // With the start also given as the end, the old end is dropped and the range becomes project
    // length plus room, counted from t.
    SetMaxRange(t, t);
    return GetMaxStartTime();
}

// ---- Gestures --------------------------------------------------------------------------

int32_t STimelineViewElements::GetMenuKindAt(const SPoint& p) const
{
    const int32_t kind = GetItemKindAt(p);
    // GetItemKindAt has already answered 0 for locked tracks and rows without a header, so this
    // test turns them away too.
    if (kind != STrackGroup::kTag && kind != SAudioItem::kTag)
        return 0;
    if (kind == STrackGroup::kTag) {
        const auto* group = dynamic_cast<const STrackGroup*>(GetItemFromPoint(p));
        // This is decided before the project is consulted, so the mood lane's menu depends neither
        // on project data nor on the selection.
        if (group != nullptr && group->IsInMoodLane(p))
            return 6;
    }
    const SProjectData* project =
        GetProjectController() != nullptr ? GetProjectController()->GetProjectData() : nullptr;
    if (project == nullptr)
        return 0;
    const uint32_t selected = project->GetNumSelectedElements();
    if (selected == 0)
        return 7;
    if (selected == 1)
        return project->HasSelectedVolumes() ? 8 : 9;
    return project->IsSelectedElementsInMultiTracks() ? 12 : 11;
}

void STimelineViewElements::ShowDropPreview(const STime& dropTime)
{
    // The first call must run while the old time and flag still stand, to erase the boxes where
    // they were; the second marks their new place, or does nothing when the preview is now hidden.
    InvalidateDropGhosts();
    m_DropTime = dropTime;
    m_bDropPreview = dropTime >= STime(0.0) && !m_Ghosts.empty();
    InvalidateDropGhosts();
}

void STimelineViewElements::SetRubberBand(bool active, const SRect& band)
{
    // The old band is invalidated before it is overwritten, otherwise its frame would stay on
    // screen.
    if (m_bRubberBand)
        Invalidate(m_RubberBand);
    m_bRubberBand = active;
    m_RubberBand = band;
    if (active)
        Invalidate(band);
}

void STimelineViewElements::OnTrackChanged(SSeqTrackBase* track, const SBitFlags& flags)
{
    for (int32_t i = 0; i < GetNumItems(); ++i) {
        auto* item = dynamic_cast<STrackItem*>(GetItem(i));
        // Leave at once after a row has taken the change: a detached track can remove its row from
        // the view, so neither the item nor the loop's position may be used again.
        if (item != nullptr && item->OnTrackChanged(track, flags.GetFlags()))
            return;
    }
}

void STimelineViewElements::OnWaveDataLoaded(SSoundFile* file)
{
    // There is no early stop as in OnTrackChanged, because several tracks may use the same sound
    // file.
    for (int32_t i = 0; i < GetNumItems(); ++i)
        if (auto* item = dynamic_cast<STrackItem*>(GetItem(i)))
            item->OnWaveDataLoaded(file);
}
