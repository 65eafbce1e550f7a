// STime: a time or a length as one double of seconds (may be negative).
//
// The time type of the whole system: timeline positions, lengths, fades, playhead
// times and durations in files. Converts to and from milliseconds, tenths, minutes,
// hours, frames of the usual video rates, units of a timescale, 100-nanosecond
// units and beats per minute. Comparisons treat times closer than 1e-5 s as equal.
// A plain value: no allocation, no shared state, cheap to copy.
#pragma once

#include "SString.h"

#include <cstdint>
#include <iosfwd>
#include <utility>

class STime {
public:
    // Units of a time value. Beats per minute (kBPM) is a tempo whose beat length is
    // the time.
    enum eTimeType : int32_t {
        kInvalidTimeType = -1,
        kTimeScale = 0, // units of a timescale given beside the value
        kMilliseconds = 1,
        kHundredths = 2,
        kTenths = 3,
        kSeconds = 4,
        kMinutes = 5,
        kHours = 6,
        kFrames60 = 7,
        kFrames5994 = 8,
        kFrames50 = 9,
        kFrames30 = 10,
        kFrames2997 = 11,
        kFrames25 = 12,
        kFrames24 = 13,
        kFrames23976 = 14,
        kFrames20 = 15,
        kFrames15 = 16,
        kFrames12 = 17,
        kFrames10 = 18,
        kBPM = 19
    };

    // The tolerance of the comparison operators, in seconds.
    static constexpr double kTolerance = 1e-5;

    constexpr STime() = default;
    constexpr STime(double seconds) : m_Seconds(seconds) {}
    constexpr STime(float seconds) : m_Seconds(seconds) {}
    // Whole seconds.
    constexpr STime(int seconds) : m_Seconds(seconds) {}
    // value / timescale seconds.
    STime(int32_t value, int32_t timescale) : m_Seconds(static_cast<double>(value) / timescale) {}
    // A value in the given unit.
    STime(int32_t value, eTimeType unit) : m_Seconds(Value2Seconds(value, unit, 0)) {}
    // A count of 100-nanosecond units (the DirectShow unit): explicit so that no 64-bit
    // integer becomes a time by accident.
    explicit STime(int64_t hundredNanoseconds) : m_Seconds(static_cast<double>(hundredNanoseconds) / 10000000.0) {}

    void Reset() { m_Seconds = 0.0; }
    void Set(double seconds) { m_Seconds = seconds; }
    void Set(const STime& other) { m_Seconds = other.m_Seconds; }
    void Set(int32_t value, eTimeType unit) { m_Seconds = Value2Seconds(value, unit, 0); }
    void SetTimeValue(int32_t value, int32_t timescale) { m_Seconds = static_cast<double>(value) / timescale; }
    void SetDShowValue(int64_t hundredNanoseconds) { m_Seconds = static_cast<double>(hundredNanoseconds) / 10000000.0; }
    STime& operator=(double seconds)
    {
        m_Seconds = seconds;
        return *this;
    }

    static STime S2S(double seconds) { return STime(seconds); }
    static STime TV2S(int32_t value, int32_t timescale) { return STime(value, timescale); }
    static STime Val2S(double value, eTimeType unit) { return STime(Value2Seconds(value, unit, 0)); }
    static STime MS2S(double milliseconds) { return STime(milliseconds / 1000.0); }
    static STime TEN2S(double tenths) { return STime(tenths / 10.0); }
    static STime M2S(double minutes) { return STime(minutes * 60.0); }
    static STime H2S(double hours) { return STime(hours * 3600.0); }
    static STime F2S(double frames, double framesPerSecond) { return STime(frames / framesPerSecond); }
    static STime BPM2S(float tempo) { return STime(tempo == 0.0f ? 0.0 : 60.0 / tempo); }
    // Whole timescale units, rounded up.
    static int32_t S2TV(double seconds, int32_t timescale) { return Seconds2Value(seconds, kTimeScale, timescale); }

    double GetDoubleValue() const { return m_Seconds; }
    float GetFloatValue() const { return static_cast<float>(m_Seconds); }
    // Whole units, rounded down (with a 1e-10 s allowance); totals, not clock fields.
    int32_t GetLongValue(eTimeType unit) const { return Seconds2Value(m_Seconds, unit, 0); }
    int32_t GetMilliseconds() const { return GetLongValue(kMilliseconds); }
    int32_t GetSeconds() const { return GetLongValue(kSeconds); }
    int32_t GetMinutes() const { return GetLongValue(kMinutes); }
    int32_t GetHours() const { return GetLongValue(kHours); }
    int32_t GetTimeValue(int32_t timescale) const { return Seconds2Value(m_Seconds, kTimeScale, timescale); }
    SString GetStringValue(eTimeType unit) const { return SString(GetLongValue(unit)); }
    // The time cut to whole units of the given unit (1 to 19).
    STime GetPrecisionValue(eTimeType unit) const { return STime(Value2Seconds(GetLongValue(unit), unit, 0)); }
    // 100-nanosecond units, rounded up.
    int64_t GetDShowValue() const;
    // floor(rate * seconds + 0.5).
    int32_t GetNearestSample(double sampleRate) const;

    // The frame unit of a rate; kInvalidTimeType for a rate without one.
    static eTimeType Frames2TimeType(int32_t framesPerSecond, bool dropRate);

    // Conversions between seconds and a unit. Seconds2Value rounds as the getters
    // above say; a result outside the signed 32-bit range gives -2147483648; an
    // unknown unit gives 0 both ways. The timescale is used by kTimeScale only.
    static double Value2Seconds(double value, eTimeType unit, int32_t timescale);
    static int32_t Seconds2Value(double seconds, eTimeType unit, int32_t timescale);
    // Units per second of a unit from kMilliseconds to kFrames10; 0 otherwise.
    static double UnitsPerSecond(eTimeType unit);

    STime operator-() const { return STime(-m_Seconds); }
    friend STime operator+(const STime& a, const STime& b) { return STime(a.m_Seconds + b.m_Seconds); }
    friend STime operator-(const STime& a, const STime& b) { return STime(a.m_Seconds - b.m_Seconds); }
    friend STime operator*(const STime& a, const STime& b) { return STime(a.m_Seconds * b.m_Seconds); }
    friend STime operator/(const STime& a, const STime& b) { return STime(a.m_Seconds / b.m_Seconds); }
    STime& operator+=(const STime& o)
    {
        m_Seconds += o.m_Seconds;
        return *this;
    }
    STime& operator-=(const STime& o)
    {
        m_Seconds -= o.m_Seconds;
        return *this;
    }
    STime& operator*=(const STime& o)
    {
        m_Seconds *= o.m_Seconds;
        return *this;
    }
    STime& operator/=(const STime& o)
    {
        m_Seconds /= o.m_Seconds;
        return *this;
    }

    // Raises the time to at least / lowers it to at most the given seconds.
    void MinimumLimit(double seconds)
    {
        if (m_Seconds < seconds)
            m_Seconds = seconds;
    }
    void MaximumLimit(double seconds)
    {
        if (m_Seconds > seconds)
            m_Seconds = seconds;
    }
    // Moves the time toward zero onto a multiple of the step.
    void QuantizeDown(double step);
    void QuantizeDown(const STime& step) { QuantizeDown(step.m_Seconds); }

    // Tolerant comparisons: times closer than 1e-5 s are equal. At exactly 1e-5 s
    // apart neither == nor != holds.
    friend bool operator==(const STime& a, const STime& b) { return a.Distance(b) < kTolerance; }
    friend bool operator!=(const STime& a, const STime& b) { return a.Distance(b) > kTolerance; }
    friend bool operator<(const STime& a, const STime& b)
    {
        return b.m_Seconds > a.m_Seconds && a.Distance(b) > kTolerance;
    }
    friend bool operator>(const STime& a, const STime& b)
    {
        return a.m_Seconds > b.m_Seconds && a.Distance(b) > kTolerance;
    }
    friend bool operator<=(const STime& a, const STime& b) { return a < b || a.Distance(b) < kTolerance; }
    friend bool operator>=(const STime& a, const STime& b) { return a > b || a.Distance(b) < kTolerance; }

    // Within half a sample at 44100 Hz.
    bool IsSameTimeFrame(const STime& other) const { return Distance(other) < 0.5 / 44100.0; }
    bool IsWithinTimeRange(const STime& other, const STime& tolerance) const
    {
        return Distance(other) < tolerance.m_Seconds;
    }
    // Exactly 0 seconds (-0.0 included).
    bool IsEmpty() const { return m_Seconds == 0.0; }

private:
    double Distance(const STime& o) const
    {
        const double d = m_Seconds - o.m_Seconds;
        return d < 0 ? -d : d;
    }

    double m_Seconds = 0.0;
};

// Writes the seconds followed by " s" (for diagnostics and test output).
std::ostream& operator<<(std::ostream& out, const STime& time);

// A time with a number (an index or id); ordered by the time alone.
using STimeTypePair = std::pair<STime, uint32_t>;

struct STimeTypePairCompare {
    bool operator()(const STimeTypePair& a, const STimeTypePair& b) const { return a.first < b.first; }
};
