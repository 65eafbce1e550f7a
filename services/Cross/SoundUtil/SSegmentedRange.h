// SSegmentedRange: a span of time walked in consecutive segments of one
// length (the last one cut to the span's end).
//
// Before the first NextSegment the segment is empty; a segment without length
// becomes the whole range. Callers stop after the segment that contains the
// range's end (IsLastSegment). Times in seconds, with STime's tolerance.
// A plain value.
#pragma once

#include "SRangeTime.h"

#include <cstdint>

class SSegmentedRange : public SRangeTime {
public:
    explicit SSegmentedRange(const SRangeTime& range) : SRangeTime(range) {}

    // The segment's end becomes its start plus length, cut to the range's end.
    void SetSegmentLength(const STime& length);
    // Moves on to the next segment (the first starts at the range's start).
    const SRangeTime& NextSegment();
    const SRangeTime& GetSegment() const { return m_Segment; }
    int32_t GetSegmentIndex() const { return m_Index; }
    // Whole segments in the range: 25 s in segments of 10 s are 2.
    int32_t GetSegmentCount() const;
    // The segment contains the range's end.
    bool IsLastSegment() const;

private:
    void WholeRangeIfEmpty();

    SRangeTime m_Segment;
    int32_t m_Index = 0;
};
