// STimelineLabelItem: the base of every track header, the row on the left of
// the timeline that names a track. It keeps itself and its paired lane row
// (STimelineElementItem) at one height: resizing the header resizes the lane
// too. Destroying the header clears the lane's header pointer.
//
// The user changes the height by dragging the bottom edge: a press within 4
// rows of the bottom row arms the resize, the first move starts it, and the
// guide follows the pointer (between the collapsed and the maximum height,
// while the pointer stays within 100 columns of the header) until the
// release applies it. Interface thread only.
#pragma once

#include "SRect.h"
#include "SSeqTrack.h"
#include "STimelineItem.h"

#include <cstdint>

class STNRProjectController;
class SViewExtras;
class STimelineElementItem;

class STimelineLabelItem : public STimelineItem {
public:
    STimelineLabelItem() = default;
    ~STimelineLabelItem() override;

    // Takes the view settings of the track: an undecided expand state follows
    // the collapse-by-default preference and is stored (1 collapsed, 2
    // expanded); then the expanded height or the collapsed one; then the
    // paired lane takes that height.
    void Initialize() override;
    // Stores the height (not clamped) and redraws; the header counts as
    // expanded for any height other than the collapsed one.
    void SetHeight(int32_t height) override;
    bool OnLButtonDown(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnLButtonUp(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnRButtonDown(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    // On a selected track: its elements join the selection (Shift) or become it.
    bool OnLButtonDblClk(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnMouseMove(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    void DrawFront(SDraw& d, const SRect& r) const override;

    // Whether the bottom edge of the header may resize this one.
    virtual bool IsResizeEdgeOf(const STimelineLabelItem* /*header*/, bool /*flag*/) const { return true; }
    // Height limited to the maximum, then set on the header and its lane. A
    // group header also resizes its layers when all is set.
    virtual void ResizeTo(int32_t height, bool all);
    virtual bool IsResizable() const { return true; }
    // Selects the track alone (true) or takes it out of the selection.
    virtual void SetTrackSelected(bool selected);
    virtual bool IsTrackSolo() const;
    virtual bool IsTrackEnabled() const;
    // A solo track never is; a disabled one is; otherwise whether any track
    // of the project is solo.
    bool IsTrackSilenced() const;

    // Keeps the track, then works the timing-lanes flag out for it.
    void SetTrack(const SSeqTrackBasePtr& track)
    {
        m_Track = track;
        UpdateTimingLanesFlag();
    }
    SSeqTrackBasePtr GetTrack() const { return m_Track; }
    SViewExtras* GetViewSettings() const { return m_pViewSettings; }

    // The height of a collapsed header and the largest height; 0 for a header
    // that has no such limit.
    virtual int32_t GetCollapsedHeight() const { return 0; }
    virtual int32_t GetMaxHeight() const { return 0; }

    bool IsExpanded() const { return m_bExpanded; }
    // Whether the track holds a cue whose timing control is on: its lane row
    // then shows the section and block lanes. Only group and audio tracks
    // have them.
    bool HasTimingLanes() const { return m_bTimingLanes; }
    // Works the flag out again; true when it changed.
    bool UpdateTimingLanesFlag();
    bool IsResizeArmed() const { return m_bResizeArmed; }
    bool IsResizing() const { return m_bResizing; }
    const SRect& GetResizeGuide() const { return m_ResizeGuide; }

    // The colour of the header's strip: the table's track colour for the
    // number of top-level headers above this header's top-level header.
    const SColor& GetTrackColor() const;

    STimelineElementItem* GetElementItem() const { return m_pElementItem; }
    void SetElementItem(STimelineElementItem* item) { m_pElementItem = item; }
    STNRProjectController* GetProjectController() const { return m_pProjectController; }
    void SetProjectController(STNRProjectController* controller) { m_pProjectController = controller; }
    STimelineLabelItem* GetParentHeader() const { return m_pParentHeader; }
    void SetParentHeader(STimelineLabelItem* parent) { m_pParentHeader = parent; }

private:
    // Rows of the pointer that may still grab the bottom edge.
    static constexpr int32_t kEdgeGrab = 5;
    // Columns beyond either side of the header in which the guide follows.
    static constexpr int32_t kGuideReach = 100;

    void UpdateGuide(const SPoint& p);
    void InvalidateGuideBand() const;
    bool PressAtEdges(const SPoint& p, bool inItem);

    bool m_bResizeArmed = false;
    bool m_bResizing = false;
    bool m_bExpanded = false;
    bool m_bTimingLanes = false;
    SRect m_ResizeGuide;
    int32_t m_GrabOffset = 0;
    STimelineLabelItem* m_pParentHeader = nullptr;
    STimelineElementItem* m_pElementItem = nullptr;
    STNRProjectController* m_pProjectController = nullptr;
    SSeqTrackBasePtr m_Track;
    SViewExtras* m_pViewSettings = nullptr;
};
