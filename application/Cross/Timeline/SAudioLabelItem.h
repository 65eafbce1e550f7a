// SAudioLabelItem: the header of an audio track (timeline item kind 4): 45 to
// 250 pixels high, movable in the track order, with a level line in its
// level box that shows the track's gain at the playhead, orange where an
// element plays there and grey where none does. Interface thread only.
#pragma once

#include "STrackLabelItem.h"

class SAudioLabelItem : public STrackLabelItem {
public:
    static constexpr int32_t kKind = 4;

    SAudioLabelItem();

    // The level line on the level box's middle row.
    void DrawMiddle(SDraw& d, const SRect& clip) const override;
    int32_t GetCollapsedHeight() const override { return 45; }
    int32_t GetMaxHeight() const override { return 250; }
    // Both lines across the whole header.
    void GetEdgeLineSpans(int32_t& topFrom, int32_t& topTo, int32_t& bottomFrom, int32_t& bottomTo) const override;
};
