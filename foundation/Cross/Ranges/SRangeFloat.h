// A span of float values without a step at its end.
#pragma once

#include "SRangeTemplate.h"

class SRangeFloat : public SRangeTemplate<float> {
public:
    SRangeFloat() = default;
    SRangeFloat(float start, float end) : SRangeTemplate<float>(start, end) {}
    SRangeFloat(const SRangeFloat& other) : SRangeTemplate<float>(other) {}
    SRangeFloat& operator=(const SRangeFloat& other)
    {
        CopyRange(other);
        return *this;
    }
    float Spacing() const override { return 0; }
};
