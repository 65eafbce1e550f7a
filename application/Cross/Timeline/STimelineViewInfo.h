// STimelineViewInfo: the track-header pane of a document's timeline. It
// turns the project's track list into pairs of a header (here) and a lane
// row (in the elements pane), kept in the same order; after a change of the
// track list it drops them at once and rebuilds them at the next document
// change. It saves the time range of the elements pane in the root track's
// view settings, applies the default heights, shows or hides layers and
// collapses the selected headers, and lets the user reorder the top-level
// tracks by dragging a header: more than 5 rows of movement with the left
// button start the drag, an insert line shows where the track would go
// (never between the layers of a group), a right press cancels, and the
// release moves the track as one undo step through the view controller.
//
// The elements pane and the root view settings are not owned; the headers
// are, as items of this view. Interface thread only.
#pragma once

#include "SRect.h"
#include "SSeqTrack.h"
#include "STimelineViewBase.h"
#include "STrackItemPairs.h"

#include <cstdint>

class SBitFlags;
class STimelineElementItem;
class STimelineLabelItem;
class STimelineViewElements;
class SViewExtras;

class STimelineViewInfo : public STimelineViewBase {
public:
    // Where CreateTrackItems puts a new pair relative to its reference header.
    using eInsertWhere = STrackItemPairs::eWhere;
    static constexpr eInsertWhere kInsertBefore = STrackItemPairs::kBefore;
    static constexpr eInsertWhere kInsertAfter = STrackItemPairs::kAfter;
    static constexpr eInsertWhere kInsertAtEnd = STrackItemPairs::kAtEnd;
    // Free rows under the last header.
    static constexpr int32_t kFreeRowsBelow = 50;
    // Rows of vertical movement that a press must exceed to start a drag.
    static constexpr int32_t kDragThreshold = 5;
    // Columns beside the visible area within which the insert line shows.
    static constexpr int32_t kDragReach = 100;
    // Rows from a header's top or bottom edge that aim at that edge.
    static constexpr int32_t kEdgeRows = 10;

    STimelineViewInfo();
    ~STimelineViewInfo() override;

    void SetElementsView(STimelineViewElements* view) { m_pElementsView = view; }
    STimelineViewElements* GetElementsView() const { return m_pElementsView; }
    SViewExtras* GetRootViewExtras() const { return m_pRootViewExtras; }

    // ---- STimelineViewBase
    // Builds the pairs of the project's top-level group and audio tracks.
    void Initialize() override;
    void RemoveAll() override;
    void Invalidate() override;
    void Invalidate(const SRect& r) override { STimelineViewBase::Invalidate(r); }
    int32_t GetTimelineHeight() const override;
    void Draw(SDraw& d, const SRect& clip) const override;
    void Draw(SDraw& d) const override { STimelineViewBase::Draw(d); }
    bool AdjustCursor(const SPoint& p) override;
    bool IsMovingContents() const override { return m_pDraggedHeader != nullptr; }
    bool ShouldScroll() const override { return IsMovingContents(); }
    bool OnLButtonDown(const SPoint& p, const SBitFlags& flags) override;
    bool OnRButtonDown(const SPoint& p, const SBitFlags& flags) override;
    bool OnMouseMove(const SPoint& p, const SBitFlags& flags) override;
    bool OnLButtonUp(const SPoint& p, const SBitFlags& flags) override;
    void SetController(STNRProjectController* controller) override;

    // ---- Pairs
    // Makes (MakeTrackPair), links, inserts and initialises the pair of a
    // group (kind 3) or audio (kind 4) track as STrackItemPairs::Place does;
    // null for any other kind or a null track. Pairs taken out of the panes
    // and put back go through STrackItemPairs::Remove and Insert.
    STimelineLabelItem* CreateTrackItems(const SSeqTrackBasePtr& track, int32_t kind, eInsertWhere where,
                                         STimelineLabelItem* reference);
    void ApplyDefaultHeights();
    // Both panes stack their rows again (STrackItemPairs::Arrange).
    void Relayout(bool resize);

    // ---- Selected headers
    // Each selected group shows (hides) its layers.
    void SetShowLayers(bool show);
    // 0 none of the selected groups shows its layers, 2 all, 1 mixed.
    int32_t GetShowLayersState() const;
    void SetExpanded(bool expanded);
    // 0 none of the selected headers is expanded, 2 all, 1 mixed.
    int32_t GetCollapseState() const;

    // ---- From the view controller and the elements pane
    void OnTrackChanged(SSeqTrackBase* track, const SBitFlags& flags);
    void OnDocumentChanged();
    bool IsRelayoutPending() const { return m_bRelayoutPending; }
    void SetPlayheadPosition(const STime& t);
    void StoreRange(const STime& start, const STime& end);
    const STime& GetPlayheadPosition() const { return m_PlayheadTime; }

    // ---- Header drag state
    const SRect& GetInsertLine() const { return m_InsertLine; }
    STimelineLabelItem* GetDraggedHeader() const { return m_pDraggedHeader; }
    int32_t GetPressRow() const { return m_PressRow; }
    STimelineLabelItem* GetHeader(int32_t index) const;

protected:
    // Makes the header and lane row of a track of the kind, unlinked and
    // outside any view: a group header and lane for kind 3, an audio header
    // and lane for kind 4; false for any other kind.
    virtual bool MakeTrackPair(int32_t kind, STimelineLabelItem*& header, STimelineElementItem*& item);

private:
    void BuildHeaders();
    void EndDrag();
    void SetInsertLine(const SRect& line);
    void PlaceLineAt(STimelineLabelItem* header);
    void PlaceLineBelowLast(const SPoint& p);
    void UpdateInsertLine(const SPoint& p);
    bool IsInDragReach(const SPoint& p) const;
    STimelineLabelItem* HeaderAt(const SPoint& p) const;
    static bool IsOrContains(const STimelineLabelItem* outer, const STimelineLabelItem* inner);

    SViewExtras* m_pRootViewExtras = nullptr;
    STimelineViewElements* m_pElementsView = nullptr;
    SRect m_InsertLine;
    int32_t m_PressRow = 0;
    STimelineLabelItem* m_pDraggedHeader = nullptr;
    bool m_bRelayoutPending = false;
    STime m_PlayheadTime{0.0};
};
