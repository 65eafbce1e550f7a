// A span of double values without a step at its end.
#pragma once

#include "SRangeTemplate.h"

class SRangeDouble : public SRangeTemplate<double> {
public:
    SRangeDouble() = default;
    SRangeDouble(double start, double end) : SRangeTemplate<double>(start, end) {}
    SRangeDouble(const SRangeDouble& other) : SRangeTemplate<double>(other) {}
    SRangeDouble& operator=(const SRangeDouble& other)
    {
        CopyRange(other);
        return *this;
    }
    double Spacing() const override { return 0; }
};
