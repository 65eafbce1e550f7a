// STrackLabelGroup: the header of a group track (timeline item kind 3), 67 to
// 250 pixels high. Its expand button shows the headers of the group's layer
// tracks (its direct group and audio children) directly beneath it, each
// with its lane at the same index in the elements view; it draws the number
// of layers of the group's cue and a layer-mix icon with one row per layer
// at the playhead.
//
// The group owns its layer headers (and, while they are out of the views,
// their lanes). Collapsing takes the layer pairs out of both views and keeps
// them for the next expansion; the expand button's state is kept in the
// track's view settings, so it survives saving and reopening the project.
// Interface thread only.
#pragma once

#include "STrackLabelItem.h"
#include "pvector.h"

class STrackLabelGroup : public STrackLabelItem {
public:
    static constexpr int32_t kKind = 3;

    STrackLabelGroup();
    ~STrackLabelGroup() override;

    // The expand button, then the track header's buttons and height, then
    // the layers as the view settings want them.
    void Initialize() override;
    // Takes the layer pairs out of both views and deletes their lanes.
    bool PreDestroy() override;
    void SetShow(bool show) override;
    void SetTop(int32_t top) override;
    // The expand button shows or hides the layers; the other buttons as the
    // track header's.
    bool NotifyChange(uint32_t buttonType) override;
    // The layer count and the layer-mix icon.
    void DrawMiddle(SDraw& d, const SRect& clip) const override;

    // Only the last shown layer's bottom edge, or the group's own while its
    // layers are hidden, resizes the group.
    bool IsResizeEdgeOf(const STimelineLabelItem* header, bool fromLayer) const override;
    // With all, the shown layers take the height too.
    void ResizeTo(int32_t height, bool all) override;
    bool Contains(const STimelineLabelItem* header) const override;
    STimelineLabelItem* SyncElementItemPosition() override;
    // The last shown layer (its own last header when it is a group showing
    // layers); the group itself while its layers are hidden or when it has none.
    STimelineLabelItem* GetLastHeader() override;
    void InvalidateAll() override;
    // Deletes a shown layer header and its lane.
    void RemoveChild(STimelineLabelItem* header) override;
    int32_t GetCollapsedHeight() const override { return 67; }
    int32_t GetMaxHeight() const override { return 250; }
    // Top line across the header, bottom line from the colour strip's end.
    void GetEdgeLineSpans(int32_t& topFrom, int32_t& topTo, int32_t& bottomFrom, int32_t& bottomTo) const override;
    bool IsLastSubItem(const STimelineLabelItem* header) const override;
    void RefreshLayerMix(bool all) override;

    // Shows or hides the layers unless the expand button already says so.
    void ShowLayers(bool show);
    bool AreLayersShown() const { return m_ExpandButton.GetState(); }
    // Makes (first time) or re-inserts the layer pairs after the group.
    bool ExpandLayers();
    // Takes the layer pairs out of both views, keeping them.
    bool CollapseLayers();

    int32_t GetNumLayers() const { return int32_t(m_Layers.size()); }
    STrackLabelItem* GetLayer(int32_t index) const { return m_Layers.at(size_t(index)); }
    const SStandardButton& GetExpandButton() const { return m_ExpandButton; }

    // The layer-mix icon at the playhead.
    void DrawLayerMix(SDraw& d, const SRect& clip) const;

private:
    void StoreShowLayers(bool show);
    // Takes a layer's pair, and the shown layers beneath a layer group, out
    // of both views.
    static void TakeOutOfViews(STrackLabelItem* layer);
    // Puts a layer's pair, and the shown layers of a layer group, back after
    // the header; returns the last header placed.
    static STimelineLabelItem* PutBackAfter(STrackLabelItem* layer, STimelineLabelItem* after);
    // Deletes a layer's lane, taking it out of its view first.
    static void DeleteLane(STimelineLabelItem* layer);

    pvector<STrackLabelItem> m_Layers{true, false};
    SStandardButton m_ExpandButton;
};
