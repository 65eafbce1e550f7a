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

#include "SDrawBase.h"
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
    // While resizing: the up-down cursor within the limits, none beyond them.
    // Otherwise the up-down cursor within 4 rows of a resizable bottom edge.
    bool AdjustCursor(const SPoint& p) override;
    void DrawFront(SDraw& d, const SRect& r) const override;
    // The colour strip, the content (DrawContent), the border lines and the
    // track's name.
    void DrawBack(SDraw& d, const SRect& clip) const override;

    // Whether the bottom edge of the header may resize this one.
    virtual bool IsResizeEdgeOf(const STimelineLabelItem* /*header*/, bool /*flag*/) const { return true; }
    // Height limited to the maximum, then set on the header and its lane. A
    // group header also resizes its layers when all is set.
    virtual void ResizeTo(int32_t height, bool all);
    virtual bool IsResizable() const { return true; }
    // ResizeTo, then both views stack their items again and redraw.
    void ResizeAndArrange(int32_t height, bool all);
    // Whether the header is this one or shows it as one of its layers; a
    // plain header contains nothing.
    virtual bool Contains(const STimelineLabelItem* /*header*/) const { return false; }
    // Puts the lane at this header's index in the elements view; returns the
    // last header placed (a group header goes on with its layers).
    virtual STimelineLabelItem* SyncElementItemPosition();
    // The header view took the pair out of the views (false) or put it back.
    virtual void OnAttach(bool /*attached*/) {}
    // Reacts to a change of this header's own track; false for another track.
    // A detached track takes the pair out of the views: a layer header is
    // handed to its group, a top-level pair is deleted. The header may thus
    // no longer exist when this returns true.
    virtual bool OnTrackChanged(const SSeqTrackBase* track, uint32_t flags);
    // Selects the track alone (true) or takes it out of the selection.
    virtual void SetTrackSelected(bool selected);
    virtual bool IsTrackSolo() const;
    virtual bool IsTrackEnabled() const;
    // A solo track never is; a disabled one is; otherwise whether any track
    // of the project is solo.
    bool IsTrackSilenced() const;
    // The header shown last for this track: this one, or the last layer of a
    // group that shows its layers.
    virtual STimelineLabelItem* GetLastHeader() { return this; }
    // Redraws the header (a group also its shown layers).
    virtual void InvalidateAll() { Invalidate(); }
    // The part right of the colour strip; area is clipped already.
    virtual void DrawContent(SDraw& /*d*/, const SRect& /*area*/) const {}
    // A group drops one of its layer headers.
    virtual void RemoveChild(STimelineLabelItem* /*header*/) {}
    // The columns of the top and bottom border lines.
    virtual void GetEdgeLineSpans(int32_t& topFrom, int32_t& topTo, int32_t& bottomFrom, int32_t& bottomTo) const = 0;
    virtual const SString& GetName() const;
    virtual SDrawBase::eAlignment GetNameAlignment() const { return SDrawBase::kAlignLeft; }
    // Recomputes whether the lane shows its section and block lanes (a group
    // or audio track holding a vantrel element with timing control on);
    // true when that changed.
    bool UpdateTimingLanesFlag();
    bool HasTimingLanes() const { return m_bTimingLanes; }

    void SetTrack(const SSeqTrackBasePtr& track);
    SSeqTrackBasePtr GetTrack() const { return m_Track; }
    SViewExtras* GetViewSettings() const { return m_pViewSettings; }

    // The height of a collapsed header and the largest height; 0 for a header
    // that has no such limit.
    virtual int32_t GetCollapsedHeight() const { return 0; }
    virtual int32_t GetMaxHeight() const { return 0; }

    bool IsExpanded() const { return m_bExpanded; }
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
    bool IsMovable() const { return m_bMovable; }
    void SetMovable(bool movable) { m_bMovable = movable; }
    bool IsBeingDragged() const { return m_bBeingDragged; }
    void SetBeingDragged(bool dragged) { m_bBeingDragged = dragged; }
    // A header made for a track of the project (true) or for a layer by its group.
    bool IsTopLevel() const { return m_bTopLevel; }
    void SetTopLevel(bool topLevel) { m_bTopLevel = topLevel; }

    // Track-change flags a header reacts to.
    static constexpr uint32_t kTrackDetached = 0x1000;
    static constexpr uint32_t kTrackListChanged = 0x2000;
    static constexpr uint32_t kTrackEnabledOrSolo = 0x4000;
    static constexpr uint32_t kTrackSelection = 0x8000;
    static constexpr uint32_t kTrackLockedOrName = 0x10000;
    // Width of the colour strip; left column of the name.
    static constexpr int32_t kStripWidth = 10;
    static constexpr int32_t kNameLeft = 143;

protected:
    // Both views stack their items again; with resize the elements view also
    // adjusts its size, and both redraw.
    void RelayoutViews(bool resize) const;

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
    bool m_bMovable = false;
    bool m_bBeingDragged = false;
    bool m_bExpanded = false;
    bool m_bTimingLanes = false;
    bool m_bTopLevel = true;
    SRect m_ResizeGuide;
    int32_t m_GrabOffset = 0;
    STimelineLabelItem* m_pParentHeader = nullptr;
    STimelineElementItem* m_pElementItem = nullptr;
    STNRProjectController* m_pProjectController = nullptr;
    SSeqTrackBasePtr m_Track;
    SViewExtras* m_pViewSettings = nullptr;
};
