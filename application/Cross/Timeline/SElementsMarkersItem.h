// SElementsMarkersItem: the 16-row marker lane under the ruler. It draws the
// markers of the project's master marker track as small images with their
// names, patterns the span of the reference video, marks the marker track's
// target range, and publishes the markers' times as snap points (kind 1, in
// the global context) that every other part of the timeline snaps to; each
// time they are published, the playhead-locate message goes out with no
// position, so that the marker controls elsewhere bring themselves up to date.
//
// The project controller and the marker track are set by the ruler pane
// before Initialize; the controller is not owned, the track is shared. When
// the marker track is detached the lane stays, empty, until a marker track
// is added to the project again.
//
// The mouse: a press selects the marker under it alone (Ctrl toggles it,
// Shift selects the markers between the anchor and the pointer), Ctrl with a
// double click adds a plain marker where none is, and a drag of 5 pixels or
// more moves the selected markers as ghosts, snapping to the video's end, to
// their own place and to the snap points, scrubbing the play position, never
// before the timeline's start, and is issued as one move on release. Outside
// the rows from 100 above to 99 below the lane, or after a right press,
// nothing moves. Interface thread only.
#pragma once

#include "SElementBase.h"
#include "SMoveGhost.h"
#include "SPoint.h"
#include "SSeqTrack.h"
#include "SSnapMgr.h"
#include "STimelineImage.h"
#include "STimelineItem.h"

#include <cstdint>
#include <deque>

class SBitFlags;
class SSeqTrackEdit;
class STNRProjectController;

class SElementsMarkersItem : public STimelineItem {
public:
    static constexpr int32_t kKind = 2;
    static constexpr int32_t kHeight = 16;
    // The snap kind of a marker.
    static constexpr uint32_t kMarkerSnapKind = 1;

    SElementsMarkersItem();
    ~SElementsMarkersItem() override;

    void SetProjectController(STNRProjectController* controller) { m_pProjectController = controller; }
    STNRProjectController* GetProjectController() const { return m_pProjectController; }
    void SetMarkerTrack(const SSeqTrackBasePtr& track) { m_MarkerTrack = track; }
    const SSeqTrackBasePtr& GetMarkerTrack() const { return m_MarkerTrack; }
    SSnapMgr::ClientId GetSnapClient() const { return m_SnapClient; }

    // ---- STimelineItem
    // Registers the lane's snap client (global context), then publishes.
    void Initialize() override;
    // Gives the snap client back.
    bool PreDestroy() override;
    void DrawBack(SDraw& d, const SRect& clip) const override;
    void DrawFront(SDraw& d, const SRect& clip) const override;
    // Republishes the markers' times and broadcasts that they changed.
    void RefreshSnapPoints() override;

    void RefreshAndRedraw();
    // Whether a marker's box holds the time's column at the lane's middle row.
    bool HasMarkerAt(const STime& t) const;
    // The first marker, in track order, whose box holds the point; null when none.
    SElementPtr MarkerAt(const SPoint& p) const;
    // Changes of the marker track (and new marker tracks of the project).
    void OnTrackChanged(SSeqTrackBase* track, const SBitFlags& flags);

    // ---- Geometry
    SRect MarkerBoxAt(const STime& t) const;
    static SRect NameRectFor(const SRect& box);

    std::deque<SMoveGhost>& GetGhosts() { return m_Ghosts; }

    // ---- The mouse (content pixels, flags of ConvertKeyFlags)
    bool OnLButtonDown(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnLButtonDblClk(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnMouseMove(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnLButtonUp(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnRButtonDown(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool AdjustCursor(const SPoint& p) override;
    bool IsMovingContents() const override;
    bool IsButtonDown() const { return m_bButtonDown; }
    bool IsInDragZone() const { return m_bInDragZone; }
    const STime& GetMoveOffset() const { return m_MoveOffset; }
    int32_t GetAnchorX() const { return m_AnchorX; }

private:
    void SelectClickAt(const SPoint& p, bool arm);
    void ToggleClickAt(const SPoint& p);
    void RangeSelectClickAt(const SPoint& p);
    bool BeginDrag(const SPoint& p, STime& timeSlot);
    void DragStep(const SPoint& p, STime& timeSlot, const SBitFlags& flags);
    bool MoveGhostsTo(const SPoint& p, bool shownMoved, const SBitFlags& flags, STime& timeSlot);
    bool SnapToReferenceTimes(STime& t) const;
    void EndDrag();
    // The drag state back at rest (no ghosts, no offset, button up).
    void ClearDrag();
    void InvalidateGhostBox(const STime& start);
    SSeqTrackEdit* GetMarkerEdit() const;
    SSnapMgr* GetSnapMgr() const;
    void DrawMarker(SDraw& d, int32_t type, bool selected, const SRect& clip, const SRect& box, bool asGhost) const;

    STimelineImage m_SelectedImage{"MarkerSelected"};
    STimelineImage m_UnselectedImage{"MarkerUnselected"};
    STimelineImage m_GhostImage{"MarkerGhost"};
    SSnapMgr::ClientId m_SnapClient = 0;
    STNRProjectController* m_pProjectController = nullptr;
    SSeqTrackBasePtr m_MarkerTrack;
    // A marker drag's state: whether the pointer is within the drag zone
    // (moved markers show at their new place) and one ghost per moved marker.
    bool m_bInDragZone = true;
    std::deque<SMoveGhost> m_Ghosts;
    bool m_bButtonDown = false;
    // A deque keeps its elements in place as it grows at its end.
    SMoveGhost* m_pGrabbedGhost = nullptr;
    int32_t m_GrabOffset = 0;
    SPoint m_PressPoint;
    STime m_MoveOffset{0.0};
    int32_t m_AnchorX = -1;
};
