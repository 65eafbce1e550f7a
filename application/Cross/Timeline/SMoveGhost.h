// SMoveGhost: the record of one element (or marker) while it is moved or
// dropped on the timeline: where it was when the move began, where it is
// shown now, the align time that produced the current snap, the times inside
// it that may snap (offsets from its start) and one value its owner chooses
// (a marker's type; 0 for elements). Track items, the marker lane and the
// elements view keep queues of them while a move runs. Interface thread only.
#pragma once

#include "SRangeTime.h"
#include "STime.h"

#include <cstdint>
#include <deque>

struct SMoveGhost {
    SMoveGhost() = default;
    SMoveGhost(const STime& start, const STime& end)
        : m_OriginalStart(start), m_OriginalEnd(end), m_CurrentStart(start), m_CurrentEnd(end)
    {
    }

    SRangeTime GetOriginalRange() const { return SRangeTime(m_OriginalStart, m_OriginalEnd); }
    SRangeTime GetCurrentRange() const { return SRangeTime(m_CurrentStart, m_CurrentEnd); }
    // Current := original moved by the offset.
    void MoveBy(const STime& offset)
    {
        m_CurrentStart = m_OriginalStart + offset;
        m_CurrentEnd = m_OriginalEnd + offset;
    }
    void MoveBack()
    {
        m_CurrentStart = m_OriginalStart;
        m_CurrentEnd = m_OriginalEnd;
    }

    STime m_OriginalStart;
    STime m_OriginalEnd;
    STime m_CurrentStart;
    STime m_CurrentEnd;
    // -1 s: the current place came from no snap.
    STime m_SnapTime{-1.0};
    std::deque<STime> m_AlignTimes;
    int32_t m_Value = 0;
};

using SMoveGhostQueue = std::deque<SMoveGhost>;
