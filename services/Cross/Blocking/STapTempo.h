// STapTempo: turns a user's taps on a button into a tempo.
//
// Keeps the last four intervals between taps (seconds, oldest first) and
// their mean, the beat length. A tap after 3 s or more starts a new series;
// a tap within 0.1 s of the previous one is a bounce and does not count.
// After every four valid taps in a row a new reading is ready, and the
// intervals restart from it. Measures time with its STimer base, so tests can
// drive it with a replaced time source. One thread (the interface's).
#pragma once

#include "STimer.h"

#include <array>
#include <cstdint>

class STapTempo : public STimer {
public:
    // 100 beats per minute.
    STapTempo();
    explicit STapTempo(float bpm);

    // Every interval 60 / bpm, no valid taps; the timer is not touched.
    void Init(float bpm);
    // Registers a tap now; true when a new reading is ready.
    bool Tap();
    float GetFloatBPM() const;
    // The tempo rounded to the nearest whole number (halves up).
    int32_t GetLongBPM() const;
    int32_t GetNumOfValidTaps() const { return m_ValidTaps; }
    static int32_t GetNumTapsRequired() { return kTapsRequired; }
    float GetAverage() const { return m_Average; }

    // Writes the tempo and the tap count to standard output.
    void LogObject() const;
    // Taps by itself seven times, period seconds apart, busy-waiting on the
    // timer; a period that is not a finite number of seconds does nothing.
    void TestTapSimulator(float period);

protected:
    // The mean of the four intervals.
    float Calc();

private:
    static constexpr int32_t kTapsRequired = 4;
    void RestartFromAverage();

    std::array<float, 4> m_Intervals{0.6f, 0.6f, 0.6f, 0.6f};
    float m_Average = 0.6f;
    int32_t m_ValidTaps = 0;
};
