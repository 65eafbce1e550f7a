// STimelineViewElementsTitle: the ruler pane of a document's timeline, above
// the elements pane, sharing its time scale and horizontal scrolling. It
// holds the ruler with the playhead and, when the project has a master marker
// track, the marker lane below it, and passes the view controller's playhead,
// ghost playhead, marker and track notifications on to them.
//
// Both items are owned as items of this view (either may be missing: every
// forwarding operation then does nothing). The project controller is not
// owned. Interface thread only.
#pragma once

#include "STimelineViewBase.h"

#include <cstdint>

class SBitFlags;
class SElementsMarkersItem;
class SElementsRulerItem;
class SSeqTrackBase;

class STimelineViewElementsTitle : public STimelineViewBase {
public:
    STimelineViewElementsTitle();
    ~STimelineViewElementsTitle() override;

    // ---- STimelineViewBase
    // Rebuilds the ruler and, with a master marker track, the marker lane.
    void Initialize() override;
    bool RemoveItem(STimelineItem* item, bool destroy) override;
    void RemoveAll() override;
    // Also registers this pane as the view controller's ruler pane.
    void SetController(STNRProjectController* controller) override;
    // Keeps the playhead (and the play position) within the new range.
    void SetMaxRange(const STime& start, const STime& end) override;
    // The width of the visible area.
    int32_t GetViewDimension() const override;

    // ---- Called by the view controller
    void EndMarkerHighlight();
    void StartGhostPlayhead();
    void SetPlayheadTime(const STime& t);
    bool HasMarkerAt(const STime& t) const;
    void OnRefVideoChanged();
    void OnTrackChanged(SSeqTrackBase* track, const SBitFlags& flags);

    SElementsRulerItem* GetRulerItem() const { return m_pRulerItem; }
    SElementsMarkersItem* GetMarkersItem() const { return m_pMarkersItem; }

private:
    SElementsMarkersItem* m_pMarkersItem = nullptr;
    SElementsRulerItem* m_pRulerItem = nullptr;
};
