// STrackGroup: the lane row of a group track (item kind 3), the track that
// holds a multi-layer cue; its layers are child tracks shown beneath it when
// the group header shows them. It is a track item with a mood lane along its
// bottom: for every cue on the track the lane shows the cue's moods (the
// points of its mix track), each from its start to its end with a name, a
// mood icon and, where the mix changes gradually, its transition.
//
// Geometry (t the top, h the height, b the bottom margin, s the separator,
// x(time) the column of a time). Split mode is the header's timing-lanes
// flag: a cue with timing control on the track. SetHeight puts s at
// h - b - 46 in split mode, else at h - b - 22.
//   mood lane           rows t + h - b - 23 .. t + h - b - 2 (a point is in
//                       it for t + h - b - 23 <= y < t + h - b - 1)
//   a mood (GetMoodRect) x(start) .. x(end), rows t + h - b - 22 .. t + h - b - 1
//   element area        t .. t + s in split mode, else t .. t + h - b - 23
//   lanes, block strip  split mode: t + s .. t + h - b - 23; else empty
//   block lane          split mode: t + s + 10 .. t + h - b - 23
// (rectangles: bottom exclusive.) Editing in the lane is the mouse
// handling's. Interface thread only.
#pragma once

#include "SMixParam.h"
#include "STrackItem.h"

class STrackGroup : public STrackItem {
public:
    static constexpr int32_t kTag = 3;

    // The first group item made loads the mood icon that all share.
    STrackGroup();

    // The mood icon all group items share; null before the first group item.
    static const STimelineImage* GetMoodIcon();
    // Releases the drawing of the shared mood icon (the main window's end); the
    // next group item loads it again.
    static void PurgeMoodIcon();

    void SetHeight(int32_t height) override;
    // Group tracks take drags as audio tracks do.
    bool OnDragOver(const SPoint& point, uint32_t dragFlags) override;
    // Changes of the own track's mixes redraw the mood lane (flags 0xF80)
    // and refresh the snap points (0x380), then the track item's reaction.
    bool OnTrackChanged(const SSeqTrackBase* track, uint32_t flags) override;

    bool IsInBlockLane(const SPoint& p) const override;
    SRect GetElementAreaRect() const override;
    SRect GetLanesRect() const override;
    SRect GetElementRect(const SRangeTime& range) const override;
    SRect GetBlockStripRect(const SRangeTime& range) const override;
    SRect GetBlockRect(int32_t x1, int32_t x2) const override;

    // The element's box and strip, then its mood lane.
    void DrawElementBack(SDraw& d, const SElementPtr& element, const SRect& clip) const override;
    // The moods' names and icons, then the element's frame.
    void DrawElement(SDraw& d, const SElementPtr& element, const SRect& clip) const override;
    // Growing: the element rectangle in the element colour and the mood lane
    // in the mood colour; shrinking: a dark rounded box over the range.
    void DrawEdgeDragRange(SDraw& d, const SRangeTime& range, bool growing, const SRect& clip) const override;

    bool IsSplitMode() const;
    bool IsInMoodLane(const SPoint& p) const;
    SRect GetMoodRect(const STime& start, const STime& end) const;
    // The mood lane across the view, for redrawing it.
    SRect GetMoodLaneRect() const;
    // The first mood, of the first element whose mood rectangle holds the
    // point, whose own mood rectangle holds it; empty when none.
    boost::shared_ptr<SMixParam> FindMoodAt(const SPoint& p) const;

    // The mood being extended by its right edge; empty otherwise.
    const boost::shared_ptr<SMixParam>& GetHeldMood() const { return m_pHeldMood; }
    void ResetMouseState() override;
    // The extension's range between the mood's end and the dragged end.
    void DrawDragFeedback(SDraw& d, const SRect& clip) const override;

    void DrawMoodLane(SDraw& d, const SElementPtr& element, const SRect& clip) const;
    void DrawMoodNames(SDraw& d, const SElementPtr& element, const SRect& clip) const;

protected:
    // The mood lane: Ctrl+Shift cuts the element, Ctrl holds the mood under
    // the press for an extension without selecting it, a plain press
    // selects it and holds it, Shift is the plain element press.
    void MouseDownAt(const SPoint& p, const SBitFlags& flags) override;
    void MouseUpAt(const SPoint& p, const SBitFlags& flags) override;
    void DoubleClickAt(const SPoint& p, const SBitFlags& flags) override;
    void MouseDragAt(const SPoint& p, const SBitFlags& flags, STime& timeSlot) override;
    void RightClickAt(const SPoint& p, const SBitFlags& flags) override;
    bool AdjustDragCursor() override;
    bool AdjustHoverCursor(const SPoint& p) override;

private:
    // The mood is held when it is at least 16 pixels wide, the press lies at
    // least 6 pixels right of its start and less than 5 left of its end, and
    // it is not the last mood of its element.
    void BeginMoodExtend(const SPoint& p, const boost::shared_ptr<SMixParam>& mood);
    void DragMoodExtend(const SPoint& p, const SBitFlags& flags);
    // The element whose mood-lane rectangle holds the point; empty when none.
    SElementPtr FindMoodElementAt(const SPoint& p) const;
    // Whether the mood is the last of its mix track.
    static bool IsLastMood(const SMixParam& mood);

    boost::shared_ptr<SMixParam> m_pHeldMood;
    // Rows of t + h - b - n.
    int32_t RowAboveBottom(int32_t n) const { return GetTop() + GetHeight() - GetBottomMargin() - n; }
};
