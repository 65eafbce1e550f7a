// SAudioItem: the lane row of an audio or cue track (item kind 4), paired
// with an SAudioLabelItem header. It draws the waveform between -0.8 and 0.8
// over its rows below a 16-row band at the top, inside margins of 2 rows,
// and takes drags from the other panels (cues, sound files, tracks) when its
// track is not locked and the elements view will drop the thing there.
// Interface thread only.
#pragma once

#include "STrackItem.h"

class SAudioItem : public STrackItem {
public:
    static constexpr int32_t kTag = 4;

    SAudioItem();

    // Accepted: the drag's ghosts are placed in the track for the point, the
    // playhead follows the drop time and the track becomes the only one
    // selected.
    bool OnDragOver(const SPoint& point, uint32_t dragFlags) override;
};
