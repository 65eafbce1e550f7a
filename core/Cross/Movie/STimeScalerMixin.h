// Converts between the system's times (seconds) and the ticks of a movie-like
// holder's time base. Movies of the movie engine run at 44,100 ticks a second.
#pragma once

#include "STime.h"

class STimeScalerMixin {
public:
    static constexpr long kStandardTimeScale = 44100;

    virtual ~STimeScalerMixin() = default;
    // Ticks per second of the holder's time base.
    virtual long GetTimeScale() const = 0;

    bool IsStandardTimeScale() const { return GetTimeScale() == kStandardTimeScale; }
    long STime2MovieTime(const STime& t) const { return t.GetTimeValue(int32_t(Scale())); }
    STime MovieTime2STime(long ticks) const { return STime::TV2S(int32_t(ticks), int32_t(Scale())); }

private:
    long Scale() const { return GetTimeScale() > 0 ? GetTimeScale() : kStandardTimeScale; }
};
