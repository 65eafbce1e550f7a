// STimer: a stopwatch.
//
// Measures on a 64-bit monotonic millisecond clock (std::chrono::steady_clock by
// default), which neither wraps nor follows changes of the wall clock. The clock is
// replaceable: per stopwatch through the constructor, or for the whole process
// through SetTimeSource, so that code with time limits can be tested without
// depending on the speed of the machine.
//
// A stopwatch is a value used by one thread; SetTimeSource is meant for tests and
// start-up, before other threads read the clock.
#pragma once

#include "STime.h"

#include <functional>

class STimer {
public:
    // Milliseconds on a monotonic clock; only differences matter.
    using TimeSource = std::function<double()>;

    // Marks the current time of the process-wide source.
    STimer();
    // Marks the current time of the given source (the process-wide one when empty).
    explicit STimer(TimeSource source);

    // Milliseconds of the process-wide source.
    static double GetTickCount();
    // GetTickCount in seconds.
    static STime GetTime();
    // Replaces the process-wide source; an empty function restores the steady clock.
    static void SetTimeSource(TimeSource source);

    void MarkTime();
    STime GetElapsedSeconds() const;
    double GetElapsedMilliseconds() const;

private:
    double Now() const;

    TimeSource m_Source;
    double m_MarkMilliseconds = 0.0;
};
