// SElementsRulerItem: the 16-row time ruler at the top of the ruler pane, with
// hash marks, time labels and the playhead image. A press locates the play
// position (clamped to the scale's range) and grabs the playhead, a drag
// scrubs, the release puts the position down (resuming playback that the
// press paused), and a double click plays. A second, ghost playhead marks
// where the position stood when a marker or element drag began to scrub; it
// is also a snap point (kind 6) that dragged markers snap to.
//
// One of two owners is set before Initialize: a document's project
// controller (locating and playing go through its view controller, the ghost
// snap point lives in its snap manager) or the music-search preview's project
// controller (its sound controller is located directly; a double click
// plays through the preview's transport, the store panel, so that the
// music-search controller knows that it plays). None is owned.
// Interface thread only.
#pragma once

#include "SSnapMgr.h"
#include "STimelineImage.h"
#include "STimelineItem.h"

#include <cstdint>

class SProjectController;
class SSoundController;
class STNRProjectController;
class STNRViewController;
class STransportInterface;

class SElementsRulerItem : public STimelineItem {
public:
    static constexpr int32_t kKind = 1;
    static constexpr int32_t kHeight = 16;
    // Rows above the ruler and below its bottom within which a drag scrubs.
    static constexpr int32_t kDragZoneAbove = 100;
    static constexpr int32_t kDragZoneBelow = 99;
    // The snap kind of the ghost playhead.
    static constexpr uint32_t kGhostSnapKind = 6;

    SElementsRulerItem();
    ~SElementsRulerItem() override;

    // Document owner.
    void SetProjectController(STNRProjectController* controller) { m_pProjectController = controller; }
    STNRProjectController* GetProjectController() const { return m_pProjectController; }
    // Music-search preview owner.
    void SetPreviewController(SProjectController* controller) { m_pPreviewController = controller; }
    SProjectController* GetPreviewController() const { return m_pPreviewController; }
    void SetPreviewTransport(STransportInterface* transport) { m_pPreviewTransport = transport; }
    STransportInterface* GetPreviewTransport() const { return m_pPreviewTransport; }

    // ---- STimelineItem
    // Registers the ghost's snap client (document owner) and takes the play
    // position, raised to the scale's start.
    void Initialize() override;
    // Gives the snap client back.
    bool PreDestroy() override;
    void DrawBack(SDraw& d, const SRect& clip) const override;
    void DrawFront(SDraw& d, const SRect& clip) const override;
    bool OnLButtonDown(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnLButtonUp(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnLButtonDblClk(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool OnMouseMove(const SPoint& p, const SBitFlags& flags, bool inItem) override;
    bool AdjustCursor(const SPoint& p) override;
    bool IsMovingContents() const override { return m_bGrabbed; }

    // ---- Playhead
    // Nothing for the same time, or a negative one while at 0; the image is
    // redrawn only when its column changes.
    void SetPlayheadTime(const STime& t);
    // As SetPlayheadTime, then (document owner) the play position moves there.
    void SetPlayheadAndLocate(const STime& t);
    const STime& GetPlayheadTime() const { return m_PlayheadTime; }
    int32_t GetLastPlayheadX() const { return m_LastPlayheadX; }
    bool IsGrabbed() const { return m_bGrabbed; }
    void StartGhost();
    void EndGhost();
    int32_t GetGhostX() const { return m_GhostX; }
    SSnapMgr::ClientId GetSnapClient() const { return m_SnapClient; }

    // ---- Geometry
    SRect GetPlayheadBox() const;
    // Empty while there is no ghost.
    SRect GetGhostBox() const;
    // The rows of the whole item over the playhead's columns at x.
    SRect GetPlayheadStrip(int32_t x) const;
    // The time at the point's column, kept within the scale's range.
    STime TimeAtClamped(const SPoint& p) const;

private:
    SSoundController* GetPreviewSound() const;
    STNRViewController* GetViewController() const;
    SSnapMgr* GetSnapMgr() const;
    // The press's and the drag's locate.
    void LocateAt(const SPoint& p);
    void SetGrabbed(bool grabbed);

    SSnapMgr::ClientId m_SnapClient = 0;
    STime m_PlayheadTime;
    int32_t m_LastPlayheadX = -1;
    int32_t m_GhostX = -1;
    bool m_bButtonDown = false;
    bool m_bAfterDoubleClick = false;
    bool m_bGrabbed = false;
    STimelineImage m_SelectedImage{"PlayheadSelected"};
    STimelineImage m_UnselectedImage{"PlayheadUnselected"};
    STimelineImage m_GhostImage{"PlayheadGhost"};
    STNRProjectController* m_pProjectController = nullptr;
    SProjectController* m_pPreviewController = nullptr;
    STransportInterface* m_pPreviewTransport = nullptr;
};
