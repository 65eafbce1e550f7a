/*
 * Keeps the lane's snap registration, geometry, painting and reaction to track changes.
 * MarkerBoxAt turns a time into a box, and painting, hit tests and repaint areas are all based on
 * it, so they agree on where a marker is. Initialize has to run before snap points can be
 * published, and PreDestroy ends that; in between, a change message for the marker track repaints
 * the lane and, where times may have changed, republishes them. The drag ghosts drawn here are
 * made and moved by the mouse methods.
 */
#include "SElementsMarkersItem.h"

#include "SBitFlags.h"
#include "SBroadcast.h"
#include "SDraw.h"
#include "SElementMarker.h"
#include "SProjectData.h"
#include "SSeqTrackEdit.h"
#include "STNRProjectController.h"
#include "STimelineColors.h"

namespace {
// The marker box: columns left and right of the marker's column, and its rows
// above the lane's bottom line.
constexpr int32_t kMarkersBoxHalfWidth = 6;
constexpr int32_t kMarkersBoxRowsUp = 13;
// The name beside a box: its gap and width.
constexpr int32_t kMarkersNameGap = 2;
// Counted from the box's right edge like the gap, so the text gets 55 - 2 = 53 pixels.
constexpr int32_t kMarkersNameEnd = 55;
constexpr int32_t kMarkersTargetBand = 10;
constexpr int16_t kMarkersFontHeight = 10;
// Change flags of the marker track's elements; those that add, remove or move
// one change the snap points.
constexpr uint32_t kMarkersElementChanges = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20;
constexpr uint32_t kMarkersMovingChanges = 0x1 | 0x2 | 0x4;
constexpr uint32_t kMarkersDetached = 0x1000;
constexpr uint32_t kMarkersTrackList = 0x2000;

const SColor& MarkersColor(int32_t entry)
{
    return STimelineColors::Get()->GetColor(entry);
}
} // namespace

SElementsMarkersItem::SElementsMarkersItem()
{
    SetHeight(kHeight);
    SetBottomIndent(1);
    SetBackground(MarkersColor(8));
    SetTag(kKind);
}

// Does not unregister the snap client; PreDestroy has to run first for that.
SElementsMarkersItem::~SElementsMarkersItem()
{
    m_Ghosts.clear();
    m_MarkerTrack.reset();
}

// Null without a track, or with one that is not an SSeqTrackEdit; every caller tests for it and
// then treats the lane as empty.
SSeqTrackEdit* SElementsMarkersItem::GetMarkerEdit() const
{
    return dynamic_cast<SSeqTrackEdit*>(m_MarkerTrack.get());
}

SSnapMgr* SElementsMarkersItem::GetSnapMgr() const
{
    return m_pProjectController != nullptr ? &m_pProjectController->GetSnapMgr() : nullptr;
}

void SElementsMarkersItem::Initialize()
{
    // The id comes from the address of the marker track, or of the lane when there is none. The
    // test for 0 keeps a second call from registering twice.
    if (SSnapMgr* snaps = GetSnapMgr(); snaps != nullptr && m_SnapClient == 0)
        m_SnapClient = snaps->Register(
            kSnapGlobal, SSnapMgr::ClientId(uintptr_t(m_MarkerTrack != nullptr ? static_cast<void*>(m_MarkerTrack.get())
                                                                               : static_cast<void*>(this))));
    RefreshSnapPoints();
}

bool SElementsMarkersItem::PreDestroy()
{
    if (SSnapMgr* snaps = GetSnapMgr(); snaps != nullptr && m_SnapClient != 0)
        snaps->Unregister(m_SnapClient);
    // 0 stands for not registered, so a repeated call does not unregister again.
    m_SnapClient = 0;
    return true;
}

// ---- Snap points ----------------------------------------------------------------------------

void SElementsMarkersItem::RefreshSnapPoints()
{
    SSeqTrackEdit* markers = GetMarkerEdit();
    SSnapMgr* snaps = GetSnapMgr();
    if (markers == nullptr || snaps == nullptr || m_SnapClient == 0)
        return;
    // All old times go first; otherwise a moved marker would leave a snap point at its former
    // place.
    snaps->RemoveAll(m_SnapClient);
    for (const SElementPtr& marker : markers->GetElements())
        snaps->Add(m_SnapClient, SSnapItem(kMarkerSnapKind, marker->GetStart()));
    // No position: listeners only bring their marker controls up to date.
    STime none(-1.0);
    SBroadcast::Get()->Broadcast(kMsgPlayheadLocate, false, m_pProjectController, &none, nullptr);
}

void SElementsMarkersItem::RefreshAndRedraw()
{
    RefreshSnapPoints();
    Invalidate();
}

// ---- Geometry -------------------------------------------------------------------------------

SRect SElementsMarkersItem::MarkerBoxAt(const STime& t) const
{
    const int32_t x = GetPos(t);
    const int32_t base = GetTop() + GetHeight() - 1;
    // For column 100 in a lane at row 0: base is 15 and the box spans columns 94 to 105 and rows 2
    // to 13, right and bottom edges excluded.
    return SRect(x - kMarkersBoxHalfWidth, base - kMarkersBoxRowsUp, x + kMarkersBoxHalfWidth, base - 1);
}

SRect SElementsMarkersItem::NameRectFor(const SRect& box)
{
    return SRect(box.Right() + kMarkersNameGap, box.Top(), box.Right() + kMarkersNameEnd, box.Bottom());
}

SElementPtr SElementsMarkersItem::MarkerAt(const SPoint& p) const
{
    if (SSeqTrackEdit* markers = GetMarkerEdit())
        for (const SElementPtr& marker : markers->GetElements())
            if (MarkerBoxAt(marker->GetStart()).PtInRect(p))
                return marker;
    return SElementPtr();
}

bool SElementsMarkersItem::HasMarkerAt(const STime& t) const
{
    // The middle row, 8 in a lane at row 0, lies within the boxes' rows 2 to 13, so the column
    // alone decides.
    return MarkerAt(SPoint(GetPos(t), GetTop() + GetHeight() / 2)) != nullptr;
}

// ---- Drawing --------------------------------------------------------------------------------

void SElementsMarkersItem::DrawBack(SDraw& d, const SRect& clip) const
{
    STimelineItem::DrawBack(d, clip);
    const SProjectData* project = m_pProjectController != nullptr ? m_pProjectController->GetProjectData() : nullptr;
    if (project != nullptr) {
        const SRect video = RangeToRect(project->GetRefVideoRange());
        if (!video.IsEmpty())
            d.DrawPatternRect(video, MarkersColor(9), MarkersColor(10));
    }
    if (const SSeqTrackEdit* markers = GetMarkerEdit()) {
        SRect target = RangeToMargin(markers->GetTargetRange());
        if (!target.IsEmpty()) {
            target.SetTop(target.Bottom() - kMarkersTargetBand);
            d.DrawBox(target, MarkersColor(11));
        }
    }
    // Row 14 in a lane at row 0, just under the boxes. Drawn last so that the pattern and the
    // target band do not cover it.
    const int32_t row = GetTop() + GetHeight() - 1 - 1;
    d.Line(clip.Left(), row, clip.Right(), row, MarkersColor(18));
}

void SElementsMarkersItem::DrawMarker(SDraw& d, int32_t type, bool selected, const SRect& clip, const SRect& box,
                                      bool asGhost) const
{
    if (!box.Intersect(clip))
        return;
    // During a drag a selected marker changes to the ghost image at its old place, since DrawFront
    // paints the selected image at the ghost's position.
    const STimelineImage* image = &m_SelectedImage;
    if (!selected)
        image = &m_UnselectedImage;
    else if (!m_Ghosts.empty() && !asGhost)
        image = &m_GhostImage;
    image->Draw(d, box);
    if (type == SElementMarker::kMarkerMusicIn || type == SElementMarker::kMarkerMusicOut) {
        const int32_t row = box.Top() - 1;
        d.Line(box.Left(), row, box.Right(), row, MarkersColor(type == SElementMarker::kMarkerMusicIn ? 12 : 13));
    }
}

void SElementsMarkersItem::DrawFront(SDraw& d, const SRect& clip) const
{
    if (const SSeqTrackEdit* markers = GetMarkerEdit()) {
        for (const SElementPtr& element : markers->GetElements()) {
            const auto* marker = dynamic_cast<const SElementMarker*>(element.get());
            const int32_t type = marker != nullptr ? marker->GetMarkerType() : SElementMarker::kMarkerNone;
            const SRect box = MarkerBoxAt(element->GetStart());
            DrawMarker(d, type, element->IsSelected(), clip, box, false);
            const SString name = element->GetName(false);
            const SRect nameRect = NameRectFor(box);
            if (!name.IsEmpty() && nameRect.Intersect(clip))
                d.DrawText(name, nameRect, MarkersColor(49), kMarkersFontHeight, SDraw::kAlignLeft, false);
        }
    }
    for (const SMoveGhost& ghost : m_Ghosts) {
        // Outside the drag zone the ghosts fall back to where they started, as a release there
        // moves nothing.
        const SRect box = MarkerBoxAt(m_bInDragZone ? ghost.m_CurrentStart : ghost.m_OriginalStart);
        if (!box.Intersect(clip))
            continue;
        m_SelectedImage.Draw(d, box);
        if (ghost.m_Value == SElementMarker::kMarkerMusicIn || ghost.m_Value == SElementMarker::kMarkerMusicOut)
            d.Line(box.Left(), box.Top() - 1, box.Right(), box.Top() - 1,
                   MarkersColor(ghost.m_Value == SElementMarker::kMarkerMusicIn ? 12 : 13));
    }
}

// ---- Track changes --------------------------------------------------------------------------

void SElementsMarkersItem::OnTrackChanged(SSeqTrackBase* track, const SBitFlags& flags)
{
    if (track == nullptr)
        return;
    if (m_MarkerTrack != nullptr && track == m_MarkerTrack.get()) {
        if (flags.IsAnyFlagSet(kMarkersElementChanges)) {
            if (const SRangeTime* changed = track->GetOriginalRange()) {
                const SRect endBox = MarkerBoxAt(changed->GetEnd());
                SRect area;
                area.UnionRect(MarkerBoxAt(changed->GetStart()), endBox);
                // The name is painted outside its box, so it needs its own share of the repaint.
                area.UnionRect(area, NameRectFor(endBox));
                InvalidateRect(area);
            } else {
                Invalidate();
            }
            if (flags.IsAnyFlagSet(kMarkersMovingChanges))
                RefreshSnapPoints();
        } else if (flags.IsFlagSet(kMarkersDetached)) {
            // This may release the last share of the track, so the pointer passed in is not used
            // afterwards.
            m_MarkerTrack.reset();
            // Emptied here directly because RefreshSnapPoints returns early without a marker track
            // and would leave the old points. The client stays registered for the next track.
            if (SSnapMgr* snaps = GetSnapMgr(); snaps != nullptr && m_SnapClient != 0)
                snaps->RemoveAll(m_SnapClient);
            Invalidate();
        }
        return;
    }
    if (flags.IsFlagSet(kMarkersTrackList) && track->GetUsage() == SSeqTrackBase::kUsageMarkers &&
        m_pProjectController != nullptr && m_pProjectController->GetProjectData() != nullptr) {
        // The track in the message is just the trigger; the project decides which one is its
        // master.
        m_MarkerTrack = m_pProjectController->GetProjectData()->GetMasterMarkerTrack();
        RefreshSnapPoints();
        Invalidate();
    }
}
