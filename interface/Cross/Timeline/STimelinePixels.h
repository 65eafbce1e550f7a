// The conversion of a computed pixel row or column to the timeline's 32-bit
// coordinates. Positions come from divisions that may lie far outside any
// view (a time far from the range, a value far outside an axis, a bound of 0
// that someone set): such values end on the nearest representable pixel,
// and a value that is not a number on 0, instead of being undefined.
#pragma once

#include <cstdint>
#include <limits>

// value is already whole (floored or truncated by the caller).
inline int32_t TimelineSaturatedPixel(double value)
{
    if (!(value == value))
        return 0;
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}
