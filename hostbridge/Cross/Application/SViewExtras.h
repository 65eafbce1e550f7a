// SViewExtras: the view settings of one track, kept with the project: the
// visible project range, the zoom, the track height, the expand state and
// which of the track's sub-items, volume and pan are shown.
//
// A document's tracks make theirs through the document data; the track owns
// it and is its parent. In the project file it is the element "ViewExtras"
// under the track's element, each value a child element written only when it
// differs from its default; with every value at its default nothing is
// written. Times are seconds, the height pixels.
//
// The application-wide track height setting (small, medium, large) decides
// default heights; it is set once at start-up from the user setting.
// Interface thread only.
#pragma once

#include "STime.h"
#include "SViewExtrasBase.h"

#include <cstdint>

enum eTimelineItemSetHeight : int32_t { kTimelineHeightSmall = 0, kTimelineHeightMedium = 1, kTimelineHeightLarge = 2 };

class SViewExtras : public SViewExtrasBase {
public:
    // Every value 0, false or 0 s, no parent.
    SViewExtras() = default;
    // Copies the values; the copy has no parent.
    SViewExtras(const SViewExtras& other);
    // Copies the values and the parent.
    SViewExtras& operator=(const SViewExtras& other);
    ~SViewExtras() override = default;

    void SetParentSeqTrack(SSeqTrackBase* track, bool reset) override;
    SViewExtrasBase* Copy() const override;
    void LogObject() override;
    // Writing: node is the track's element. Reading: node is the "ViewExtras"
    // element; a missing child reads as its default.
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, int32_t version) override;

    const STime& GetProjectStart() const { return m_ProjectStart; }
    void SetProjectStart(const STime& t) { m_ProjectStart = t; }
    const STime& GetProjectEnd() const { return m_ProjectEnd; }
    void SetProjectEnd(const STime& t) { m_ProjectEnd = t; }
    uint32_t GetProjectZoom() const { return m_ProjectZoom; }
    void SetProjectZoom(uint32_t zoom) { m_ProjectZoom = zoom; }
    uint32_t GetTrackHeight() const { return m_TrackHeight; }
    void SetTrackHeight(uint32_t height) { m_TrackHeight = height; }
    uint32_t GetExpandTrack() const { return m_ExpandTrack; }
    void SetExpandTrack(uint32_t expand) { m_ExpandTrack = expand; }
    bool ShowSubItems() const { return m_bShowSubItems; }
    void SetShowSubItems(bool show) { m_bShowSubItems = show; }
    bool ShowVolume() const { return m_bShowVolume; }
    void SetShowVolume(bool show) { m_bShowVolume = show; }
    bool ShowPan() const { return m_bShowPan; }
    void SetShowPan(bool show) { m_bShowPan = show; }

    static eTimelineItemSetHeight GetHeightType() { return s_HeightType; }
    static void SetHeightType(eTimelineItemSetHeight type) { s_HeightType = type; }
    // Pixels, by the track's usage and the height type; a null track counts
    // as a track of no known usage.
    static uint32_t GetDefaultTrackHeight(const SSeqTrackBase* track);

    void ResetToDefaultValues();

private:
    bool IsAllDefault() const;
    uint32_t DefaultHeight() const { return GetDefaultTrackHeight(GetParentSeqTrack()); }

    STime m_ProjectStart;
    STime m_ProjectEnd;
    uint32_t m_ProjectZoom = 0;
    uint32_t m_TrackHeight = 0;
    uint32_t m_ExpandTrack = 0;
    bool m_bShowSubItems = false;
    bool m_bShowVolume = false;
    bool m_bShowPan = false;

    static inline eTimelineItemSetHeight s_HeightType = kTimelineHeightMedium;
};
