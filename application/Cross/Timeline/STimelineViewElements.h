// STimelineViewElements: the elements pane of a document's timeline, one
// lane row per shown track (group and audio items, paired with the headers
// of STimelineViewInfo, in the same order). It owns the time range of the
// document (the project plus 600 s of room, kept in step with the ruler
// pane's scale and saved in the root track's view settings through the
// header pane), the zoom with the scroll position that keeps the playhead
// where it was, the playhead line, the drop preview of a drag from outside,
// the rubber band, and the move ghosts of a running element move.
//
// The pointer: a press that no lane takes clears the selection and starts the
// rubber band; lanes start element moves, which the view carries across the
// lanes (a move within one track, or the selection of several tracks moved
// by its lanes); drags from other panels (a cue, a sound file or a track in
// an SDragDropContainer) show their boxes in the lane under the pointer or
// in the band under the last track, and drop there as one insert. Times snap
// when Shift differs from the auto-snap setting, within 6 pixels' worth of
// time; a drop never lands before time 0 nor before the range's start.
//
// The header and ruler panes are not owned; the document view wires them
// once. Items are owned as in STimelineView; dragged cues, files and tracks
// are the drag payload's. Interface thread only.
#pragma once

#include "SMoveGhost.h"
#include "SPoint.h"
#include "SRect.h"
#include "SSnapMgr.h"
#include "SString.h"
#include "STimelineViewBase.h"
#include "STrackItemHost.h"

#include <cstdint>
#include <deque>

class SBitFlags;
class SCueInfo;
class SDragDropContainer;
class SSeqTrack;
class SSeqTrackBase;
class SSoundFile;
class STimelineElementItem;
class STimelineViewInfo;
class STrackItem;

class STimelineViewElements : public STimelineViewBase, public STrackItemHost {
public:
    // Free rows under the last track.
    static constexpr int32_t kFreeRowsBelow = 50;
    // Time beyond the project's end that the range always offers.
    static constexpr double kRangeRoomSeconds = 600.0;
    // Columns beyond either side of the visible area that long shapes keep.
    static constexpr int32_t kClipBand = 50;
    // Rows of the drop preview band under the last item.
    static constexpr int32_t kDropBandRows = 64;

    STimelineViewElements();
    ~STimelineViewElements() override;

    // ---- Panes
    void SetHeaderView(STimelineViewInfo* view) { m_pHeaderView = view; }
    STimelineViewInfo* GetHeaderView() const { return m_pHeaderView; }
    // The ruler pane: its scale follows this one's range and scale.
    void SetRulerView(STimelineView* view) { m_pRulerView = view; }
    STimelineView* GetRulerView() const { return m_pRulerView; }

    // ---- STimelineViewBase
    // Registers at the document's snap manager once (general context).
    void Initialize() override;
    bool RemoveItem(STimelineItem* item, bool destroy) override;
    void RemoveAll() override;
    int32_t GetTimelineHeight() const override;
    // The items, then the drop preview or the rubber band, then the playhead.
    void Draw(SDraw& d, const SRect& clip) const override;
    void Draw(SDraw& d) const override { STimelineViewBase::Draw(d); }
    void RefreshTimeline(SDraw& d) const override;
    void RefreshItem(SDraw& d, const STimelineItem* item) const override;
    void SetController(STNRProjectController* controller) override;
    // 0 also over an item without a header or whose track is locked.
    int32_t GetItemKindAt(const SPoint& p) const override;

    // ---- The pointer (content pixels; flags of ConvertKeyFlags)
    // A press no lane takes clears every selection and anchors the rubber band.
    bool OnLButtonDown(const SPoint& p, const SBitFlags& flags) override;
    // A running move follows the pointer (DragOverAt); the rubber band
    // selects what it meets.
    bool OnMouseMove(const SPoint& p, const SBitFlags& flags) override;
    // Ends the rubber band; a move within its track slides (Ctrl: copies),
    // one onto another lane moves the selection there (Ctrl: copies); a
    // release outside the visible area or over no lane cancels.
    bool OnLButtonUp(const SPoint& p, const SBitFlags& flags) override;
    bool OnRButtonDown(const SPoint& p, const SBitFlags& flags) override;
    // Every lane drops its ghosts; any drag ends.
    bool OnInvalidEvent(const SPoint& p) override;
    bool ShouldScroll() const override;
    // The first lane that sets a cursor, else the arrow; always true.
    bool AdjustCursor(const SPoint& p) override;

    // ---- Scale
    // The range from start to at least start + project length + 600 s;
    // only a change reaches the ruler and the saved range; always re-sizes
    // and redraws.
    void SetMaxRange(const STime& start, const STime& end) override;
    // Keeps the playhead at the centre when it was visible (pending scroll x).
    bool SetZoomValue(uint32_t zoom) override;
    bool SetScale(const STime& scale) override;
    int32_t GetViewDimension() const override;

    // ---- Called by the view controller
    void SetPlayheadTime(const STime& t);
    const STime& GetPlayheadTime() const { return m_PlayheadTime; }
    // A negative time scrolls to no column (-1).
    void ScrollToTime(const STime& t);
    void RefreshMaxRange();
    // Moves the range to start at t; the new start.
    STime SetVideoOffset(const STime& t);
    // Offered to the lane rows in order until one takes it.
    void OnTrackChanged(SSeqTrackBase* track, const SBitFlags& flags);
    void OnWaveDataLoaded(SSoundFile* file);
    void SetShowWaveforms(bool show) { m_bShowWaveforms = show; }
    bool GetShowWaveforms() const { return m_bShowWaveforms; }
    // Whether the selected elements lie also on a group or audio track other
    // than track (the view controller's answer; false before it is set).
    bool HasOtherTrackThan(const SSeqTrackBase* track) const override;

    // ---- Gesture state shared with the lane rows
    // Ends any drag from outside or move: ghosts, drop preview and dragged
    // things are forgotten (and their area redrawn).
    void EndDrag();
    // Before a context menu: EndDrag, and every lane row forgets the gesture
    // its press began.
    void EndDragForMenu();
    // The context menu for a point: 0 (none) over no lane row, a row without
    // a header or a locked track; 6 over a group's mood lane; otherwise by
    // the project's selected elements: none 7, one 8 (with selected volume
    // points) or 9, several 12 (on more than one track) or 11.
    int32_t GetMenuKindAt(const SPoint& p) const;
    // A drag from another panel entering or moving over the pane (point in
    // content pixels): the first call builds the boxes of the payload (a cue
    // of the recommended length, a sound file of the default length, a
    // track's elements); other kinds and a track without elements are
    // refused (false). Then DragOverAt.
    virtual bool BeginDropPreview(const SPoint& p, const SBitFlags& flags, const SDragDropContainer& container);
    // The lane under the point takes the drag's ghosts when it accepts it;
    // otherwise the boxes show in the band under the last track at the
    // (snapped) drop time. False over an item that is no lane.
    bool DragOverAt(const SPoint& p, const SBitFlags& flags);
    // The payload inserted at the drop time on the accepting lane's track, or
    // on none; the insert's answer.
    virtual bool DropAt(const SPoint& p, const SBitFlags& flags, const SDragDropContainer& container);
    // The track of the accepting lane, else of the lane under the point; null.
    SSeqTrackBase* GetTrackAt(const SPoint& p) const;
    // The menu commands at a point: a volume point added by the cue or audio
    // lane under it, and a hit of the hit-file index (folder and title) put
    // on that lane's track at the point's time; nothing over no lane.
    void AddVolumePointAtPoint(const SPoint& p);
    void AddHitFileAtPoint(const SString& folder, const SString& name, const SPoint& p);
    // The sound file inserted at the point's time on the track of the lane
    // under the point (its own length); nothing over no lane.
    void InsertSoundFileAtPoint(SSoundFile* file, const SPoint& p);
    bool IsElementMoveRunning() const { return m_bElementMove; }
    SMoveGhost* GetGrabbedGhostRecord() const { return m_pGrabbedGhost; }
    SCueInfo* GetDraggedCue() const { return m_pDraggedCue; }
    SSoundFile* GetDraggedFile() const { return m_pDraggedFile; }
    SSeqTrack* GetDraggedTrack() const { return m_pDraggedTrack; }
    const SRect& GetRubberBand() const { return m_RubberBand; }

    // ---- STrackItemHost
    bool CanDropOnTrack(const SSeqTrackBasePtr& track) override;
    // A negative time is ignored; the playhead goes there and the play
    // position follows without playing.
    void SetDropTime(const STime& time) override;
    // Whether snapping applies for the key flags: Shift inverts the
    // application's auto-snap setting.
    static bool IsSnapping(const SBitFlags& flags);
    // Shift inverts the auto-snap setting; the nearest point of any context
    // within 6 pixels' worth of time.
    bool SnapTime(SSnapMgr::ClientId client, const SBitFlags& flags, STime& time) override;
    bool IsSingleTrackMoveRunning() const override { return m_bElementMove; }
    SMoveGhostQueue& GetMoveGhosts() override { return m_Ghosts; }
    SMoveGhost* GetGrabbedGhost() override { return m_pGrabbedGhost; }
    int32_t GetGrabOffset() const override { return m_GrabOffset; }
    STime GetGhostsEarliestStart() const override;
    STime GetGhostsLatestEnd() const override;
    void SetMoveTime(const STime& time) override { m_DropTime = time; }
    void ClampOtherGhostDelta(const STrackItem* mover, STime& offset) override;
    void OffsetOtherGhosts(const STrackItem* mover, const STime& offset, bool moved) override;
    void ExtendGhostStart(const STime& t) override;
    void ExtendGhostEnd(const STime& t) override;
    void BeginSingleTrackMove(STrackItem* origin, SMoveGhost* grabbed, int32_t grabOffset) override;
    void BeginOtherMoves(STrackItem* mover) override;
    void ResetAllGhosts() override;
    void CommitSlide(const STime& offset) override;
    void InvalidateAllGhosts() override;
    void StartRubberBand(bool active, const SPoint& anchor) override;
    void SelectInRect(const SRect& r) override;
    std::deque<SMoveGhost>& GetGhosts() { return m_Ghosts; }
    const std::deque<SMoveGhost>& GetGhosts() const { return m_Ghosts; }
    // Shows the ghosts as a drop preview at the drop time (the ghosts' ranges
    // are offsets from it); a negative time hides it.
    void ShowDropPreview(const STime& dropTime);
    bool IsDropPreviewShown() const { return m_bDropPreview; }
    const STime& GetDropTime() const { return m_DropTime; }
    void SetRubberBand(bool active, const SRect& band);
    bool IsRubberBandActive() const { return m_bRubberBand; }
    void SetMoveSourceItem(STimelineElementItem* item) { m_pMoveSourceItem = item; }
    STimelineElementItem* GetMoveSourceItem() const { return m_pMoveSourceItem; }
    void SetDropTargetItem(STimelineElementItem* item) { m_pDropTargetItem = item; }
    STimelineElementItem* GetDropTargetItem() const { return m_pDropTargetItem; }

    int32_t GetPendingScrollX() const { return m_PendingScrollX; }
    void ClearPendingScrollX() { m_PendingScrollX = -1; }
    int32_t GetLastPlayheadX() const { return m_LastPlayheadX; }
    SSnapMgr::ClientId GetSnapClient() const { return m_SnapClient; }

    // ---- Drawing helpers shared by the lane rows
    // r limited horizontally to the visible area widened by 50 columns on
    // each side; a rectangle wholly left of that band gets width 0.
    static SRect ClipRectToView(const SRect& visible, const SRect& r);
    // A row line where each row lies within the clip (colour 18).
    static void DrawHLinesInClip(SDraw& d, int32_t y1, int32_t y2, int32_t a1, int32_t b1, int32_t a2, int32_t b2,
                                 const SRect& clip);
    // A box of 3 columns or less is a thin bar with an 8 x 6 tab on top,
    // all in the fill colour; a wider one is filled and framed like a
    // selected element (DrawSelectionFrame).
    static void DrawDropBox(SDraw& d, const SRect& r, const SColor& frame, const SColor& fill);
    // A frame 2 pixels wide lying 1 pixel inside the box: the box's outer
    // row and column keep what was drawn there.
    static void DrawSelectionFrame(SDraw& d, const SRect& box, const SColor& frame);
    // The drop preview box of a ghost at the current drop time.
    SRect GetDropBoxRect(const SMoveGhost& ghost) const;

private:
    // Every lane of the view (group and audio items), in order.
    template <typename Call> void ForEachLane(Call call) const;
    void DrawPlayhead(SDraw& d) const;
    void InvalidatePlayhead();
    void InvalidateDropGhosts();
    int32_t LastItemBottom() const;

    STimelineViewInfo* m_pHeaderView = nullptr;
    STimelineView* m_pRulerView = nullptr;
    STime m_PlayheadTime{0.0};
    mutable int32_t m_LastPlayheadX = -1;
    SSnapMgr::ClientId m_SnapClient = 0;
    int32_t m_PendingScrollX = -1;
    STimelineElementItem* m_pMoveSourceItem = nullptr;
    STimelineElementItem* m_pDropTargetItem = nullptr;
    std::deque<SMoveGhost> m_Ghosts;
    STime m_DropTime{-1.0};
    bool m_bDropPreview = false;
    bool m_bShowWaveforms = true;
    bool m_bRubberBand = false;
    SRect m_RubberBand;
    SPoint m_RubberAnchor;
    SMoveGhost* m_pGrabbedGhost = nullptr;
    int32_t m_GrabbedValue = 0;
    int32_t m_GrabOffset = 0;
    STime m_GhostsEarliestStart{-1.0};
    STime m_GhostsLatestEnd{-1.0};
    bool m_bElementMove = false;
    SCueInfo* m_pDraggedCue = nullptr;
    SSoundFile* m_pDraggedFile = nullptr;
    SSeqTrack* m_pDraggedTrack = nullptr;
};
