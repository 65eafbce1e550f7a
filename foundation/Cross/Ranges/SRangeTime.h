// A span of times (seconds). Its tests use the tolerant comparisons of STime, so
// ends closer than 1e-5 s count as equal.
#pragma once

#include "SRangeTemplate.h"
#include "STime.h"

class SRangeTime : public SRangeTemplate<STime> {
public:
    SRangeTime() = default;
    SRangeTime(const STime& start, const STime& end) : SRangeTemplate<STime>(start, end) {}
    SRangeTime(const SRangeTime& other) : SRangeTemplate<STime>(other) {}
    SRangeTime& operator=(const SRangeTime& other)
    {
        CopyRange(other);
        return *this;
    }
    STime Spacing() const override { return STime(0.0); }
};
