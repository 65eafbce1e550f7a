// STimelineViewElements: the elements pane of a document's timeline, one
// lane row per shown track (group and audio items, paired with the headers
// of STimelineViewInfo, in the same order). It owns the time range of the
// document (the project plus 600 s of room, kept in step with the ruler
// pane's scale and saved in the root track's view settings through the
// header pane), the zoom with the scroll position that keeps the playhead
// where it was, the playhead line, the drop preview of a drag from outside,
// the rubber band, and the move ghosts of a running element move.
//
// The header and ruler panes are not owned; the document view wires them
// once. Items are owned as in STimelineView. Interface thread only.
#pragma once

#include "SMoveGhost.h"
#include "SPoint.h"
#include "SRect.h"
#include "SSnapMgr.h"
#include "STimelineViewBase.h"

#include <cstdint>
#include <deque>

class SBitFlags;
class SDragDropContainer;
class SSeqTrackBase;
class SSoundFile;
class STimelineElementItem;
class STimelineViewInfo;

class STimelineViewElements : public STimelineViewBase {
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
    bool HasOtherTrackThan(const SSeqTrackBase* track) const;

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
    // content pixels), and its drop. Placing a payload on the lanes is not
    // built yet: both refuse it (false) and leave the pane as it was.
    virtual bool BeginDropPreview(const SPoint& p, const SBitFlags& flags, const SDragDropContainer& container);
    virtual bool DropAt(const SPoint& p, const SBitFlags& flags, const SDragDropContainer& container);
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
};
