// SExportTrackCopy: a copy of the project's root track made for one export,
// so that preparing what is rendered never changes the project.
//
// The copy keeps every audio element of the root's group and audio tracks
// and of the layer tracks under each group track, or (kOnlySelected) only the
// selected ones: a selected element of a group track selects the layer
// elements that lie inside it, so a selected cue is rendered with its layers.
// With kTimingControl the copy's vantrel elements get timing control switched
// on and their particles made again (markers of sections and beats then come
// from the copy). The range spans the kept elements: from the earliest start
// to the latest end; with nothing kept it is empty (IsEmpty).
//
// The copy lives as long as this object. UI thread only.
#pragma once

#include "SRangeTime.h"
#include "SSeqTrack.h"

#include <cstdint>

class SExportTrackCopy {
public:
    enum Option : uint32_t {
        kAllElements = 0,
        kOnlySelected = 1,
        kTimingControl = 2,
    };

    SExportTrackCopy(SSeqTrack& root, uint32_t options);
    SExportTrackCopy(const SExportTrackCopy&) = delete;
    SExportTrackCopy& operator=(const SExportTrackCopy&) = delete;

    // Null when the root could not be copied.
    SSeqTrack* GetTrack() const { return m_pCopy.get(); }
    const SRangeTime& GetRange() const { return m_Range; }
    // True when no element was kept.
    bool IsEmpty() const { return m_Kept == 0; }

private:
    // Keeps the track's elements by the options, widening the range by those
    // kept; rebuilds the track's sound clips. Returns how many were kept.
    uint32_t KeepElements(SSeqTrackEdit& track, uint32_t options);

    boost::shared_ptr<SSeqTrack> m_pCopy;
    SRangeTime m_Range;
    uint32_t m_Kept = 0;
};
