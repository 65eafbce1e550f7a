// SMoveGhost: the record of one element (or marker) while it is moved or
// dropped on the timeline. The original range is where the thing stood when
// the gesture began; the current range is where it is shown now. For a drop
// preview both ranges are offsets from the drop time. The snap time is the
// align time that produced the current snap (-1 s when none); the align
// times are the thing's snapping particles as offsets from its start. The
// value is the owner's (a marker lane keeps the marker type there).
// Plain data; owned by the queue that holds it. Interface thread only.
#pragma once

#include "STime.h"

#include <cstdint>
#include <deque>

struct SMoveGhost {
    STime m_OriginalStart;
    STime m_OriginalEnd;
    STime m_CurrentStart;
    STime m_CurrentEnd;
    STime m_SnapTime{-1.0};
    std::deque<STime> m_AlignTimes;
    int32_t m_Value = 0;
};
