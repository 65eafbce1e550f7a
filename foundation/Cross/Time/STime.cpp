/*
 * Converts a double of seconds to and from values in other units. Value2Seconds and Seconds2Value
 * work through the rates of UnitsPerSecond, with separate branches for timescales and tempo.
 * Results that become integers are rounded in double first and range-checked before the cast,
 * which is undefined for values that do not fit.
 */
#include "STime.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace {

// Forgives the representation error of a double that lies a hair beside a unit
// boundary (4.35 * 100 is 434.99999999999994).
constexpr double kAllowance = 1e-10;

// The negated test also catches NaN, which fails both comparisons and so gives the same minimum as
// an overflow.
int32_t ToInt32(double v)
{
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

double STime::UnitsPerSecond(eTimeType unit)
{
    switch (unit) {
    case kMilliseconds:
        return 1000.0;
    case kHundredths:
        return 100.0;
    case kTenths:
        return 10.0;
    case kSeconds:
        return 1.0;
    case kMinutes:
        return 1.0 / 60.0;
    case kHours:
        return 1.0 / 3600.0;
    case kFrames60:
        return 60.0;
    case kFrames5994:
        return 60000.0 / 1001.0;
    case kFrames50:
        return 50.0;
    case kFrames30:
        return 30.0;
    case kFrames2997:
        return 30000.0 / 1001.0;
    case kFrames25:
        return 25.0;
    case kFrames24:
        return 24.0;
    case kFrames23976:
        return 24000.0 / 1001.0;
    case kFrames20:
        return 20.0;
    case kFrames15:
        return 15.0;
    case kFrames12:
        return 12.0;
    case kFrames10:
        return 10.0;
    default:
        return 0.0;
    }
}

double STime::Value2Seconds(double value, eTimeType unit, int32_t timescale)
{
    switch (unit) {
    case kTimeScale:
        return value / timescale;
    // Multiplying keeps whole minutes and hours exact, which dividing by a rounded 1/60 might not.
    case kMinutes:
        return value * 60.0;
    case kHours:
        return value * 3600.0;
    case kBPM:
        return value == 0.0 ? 0.0 : 60.0 / value;
    default: {
        const double rate = UnitsPerSecond(unit);
        return rate == 0.0 ? 0.0 : value / rate;
    }
    }
}

int32_t STime::Seconds2Value(double seconds, eTimeType unit, int32_t timescale)
{
    if (unit == kBPM)
        return seconds == 0.0 ? 0 : ToInt32(std::floor(60.0 / seconds + 0.5));
    // Rounds up after taking off the allowance: 0.5 s at 44100 is 22049.9999956, giving 22050.
    if (unit == kTimeScale)
        return ToInt32(std::ceil((seconds - kAllowance) * timescale));
    const double rate = UnitsPerSecond(unit);
    if (rate == 0.0)
        return 0;
    // Rounds toward minus infinity: 4.35 s is 435 hundredths, and -0.5 s is -1 second.
    return ToInt32(std::floor((seconds + kAllowance) * rate));
}

int64_t STime::GetDShowValue() const
{
    const double v = std::ceil((m_Seconds - kAllowance) * 10000000.0);
    // The upper bound is 2^63 itself, which int64_t cannot hold, so it is excluded.
    if (!(v >= -9.2233720368547758e18 && v < 9.2233720368547758e18))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

int32_t STime::GetNearestSample(double sampleRate) const
{
    return ToInt32(std::floor(sampleRate * m_Seconds + 0.5));
}

STime::eTimeType STime::Frames2TimeType(int32_t framesPerSecond, bool dropRate)
{
    switch (framesPerSecond) {
    case 10:
        return kFrames10;
    case 12:
        return kFrames12;
    case 15:
        return kFrames15;
    case 20:
        return kFrames20;
    case 25:
        return kFrames25;
    case 50:
        return kFrames50;
    // dropRate matters for 24, 30 and 60 alone, the rates with a 1000/1001 variant here.
    case 24:
        return dropRate ? kFrames23976 : kFrames24;
    case 30:
        return dropRate ? kFrames2997 : kFrames30;
    case 60:
        return dropRate ? kFrames5994 : kFrames60;
    default:
        return kInvalidTimeType;
    }
}

void STime::QuantizeDown(double step)
{
    // fmod keeps the sign of the time, so -2.7 with step 1 becomes -2. The step must not be 0,
    // which gives NaN.
    m_Seconds -= std::fmod(m_Seconds, step);
}

std::ostream& operator<<(std::ostream& out, const STime& time)
{
    return out << time.GetDoubleValue() << " s";
}
