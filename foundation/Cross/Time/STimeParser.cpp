/*
 * Splits times into clock fields, prints them and reads them back from text. An instance keeps its
 * time and the split fields in step: ParseTime derives the fields from the time, CalcTime the time
 * from the fields. The static forms need no instance; they peel hours, minutes and seconds off a
 * remainder and leave the last part to the convention. Free entry is validated first, then cut
 * into fields whose meaning depends on their position from the right. Both sides share the atomic
 * frame-rate convention, which stands in for kFramesDefault.
 */
#include "STimeParser.h"

#include <algorithm>
#include <cmath>

namespace {

const char16_t* const kSeparators = u",.;:";
const char16_t* const kEntryCharacters = u"0123456789,.;:";

// The text must not be empty; the callers here check that before asking.
bool HasSign(const SString& text)
{
    const char16_t c = text.GetCharAtIndex(0);
    return c == u'+' || c == u'-';
}

} // namespace

// Holds one of the kFrames10 to kFrames60 values at all times, since SetActualFrameRate stores
// nothing else. The rate lookups rely on this to get a nonzero rate.
std::atomic<STimeParser::eTimeParserConv> STimeParser::s_eFrameRate{STimeParser::kFrames30};

STimeParser::STimeParser()
{
    ParseTime();
}

STimeParser::STimeParser(const STime& time) : m_Time(time)
{
    ParseTime();
}

void STimeParser::SetTime(const STime& time)
{
    m_Time = time;
    ParseTime();
}

int32_t STimeParser::FramesPerSecond(eTimeParserConv conv)
{
    switch (conv) {
    case kFrames10:
        return 10;
    case kFrames12:
        return 12;
    case kFrames15:
        return 15;
    case kFrames20:
        return 20;
    case kFrames24:
        return 24;
    case kFrames25:
        return 25;
    case kFrames30:
        return 30;
    case kFrames50:
        return 50;
    case kFrames60:
        return 60;
    default:
        return 0;
    }
}

STime::eTimeType STimeParser::FrameUnit(eTimeParserConv conv)
{
    switch (conv) {
    case kFrames10:
        return STime::kFrames10;
    case kFrames12:
        return STime::kFrames12;
    case kFrames15:
        return STime::kFrames15;
    case kFrames20:
        return STime::kFrames20;
    case kFrames24:
        return STime::kFrames24;
    case kFrames25:
        return STime::kFrames25;
    case kFrames30:
        return STime::kFrames30;
    case kFrames50:
        return STime::kFrames50;
    case kFrames60:
        return STime::kFrames60;
    default:
        return STime::kInvalidTimeType;
    }
}

// Turns any convention into one that has a frame rate: decimal and sample conventions fall back to
// 30 frames. GetTimeUsingFrames can therefore divide by the rate without a zero check. The range
// test depends on the frame conventions being consecutive in the enum.
STimeParser::eTimeParserConv STimeParser::EvaluateRate(eTimeParserConv conv)
{
    if (conv == kFramesDefault)
        return s_eFrameRate.load();
    if (conv >= kFrames10 && conv <= kFrames60)
        return conv;
    return kFrames30;
}

int32_t STimeParser::GetFrames(eTimeParserConv conv) const
{
    return STime::Seconds2Value(m_Fraction, FrameUnit(EvaluateRate(conv)), 0);
}

// Sums the fields without normalising them, so 75 seconds give the right time but stay 75 in the
// field until the next SetTime.
STime STimeParser::CalcTime()
{
    m_Time = STime(m_Hours * 3600.0 + m_Minutes * 60.0 + m_Seconds + m_Fraction);
    return m_Time;
}

void STimeParser::ParseTime()
{
    // The fields describe the magnitude, while m_Time keeps the sign. For -3725.5 s the remainder
    // goes 3725.5, 125.5, 5.5, 0.5, giving 1 h, 2 min, 5 s and a fraction of 0.5. Seconds2Value
    // may round up a time just short of a unit, so the fraction can end a hair below zero.
    double rest = std::fabs(m_Time.GetDoubleValue());
    m_Hours = STime::Seconds2Value(rest, STime::kHours, 0);
    rest -= STime::Value2Seconds(m_Hours, STime::kHours, 0);
    m_Minutes = STime::Seconds2Value(rest, STime::kMinutes, 0);
    rest -= STime::Value2Seconds(m_Minutes, STime::kMinutes, 0);
    m_Seconds = STime::Seconds2Value(rest, STime::kSeconds, 0);
    rest -= m_Seconds;
    m_Fraction = rest;
}

STime STimeParser::GetTime(int32_t hours, int32_t minutes, int32_t seconds, int32_t samples)
{
    m_Hours = hours;
    m_Minutes = minutes;
    m_Seconds = seconds;
    m_Fraction = samples / 44100.0;
    return CalcTime();
}

STime STimeParser::GetTimeUsingFrames(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames,
                                      eTimeParserConv conv)
{
    m_Hours = hours;
    m_Minutes = minutes;
    m_Seconds = seconds;
    m_Fraction = static_cast<double>(frames) / FramesPerSecond(EvaluateRate(conv));
    return CalcTime();
}

SString STimeParser::FillRemain(eTimeParserConv conv) const
{
    // The default must be resolved first, because kFramesDefault itself lies in none of the ranges
    // tested below.
    if (conv == kFramesDefault)
        conv = s_eFrameRate.load();
    if (conv >= kTenths && conv <= kHundredThousandths) {
        // The decimals of the fraction behind a point, cut (not rounded) like the
        // frames, so that the text never shows a full second in the fraction.
        const int decimals = conv - kWholeSeconds;
        const double scale = std::pow(10.0, decimals);
        int32_t digits = static_cast<int32_t>(std::floor((m_Fraction + 1e-10) * scale));
        // Keeps the text at its fixed width when the fraction lies outside 0 to 1, as it can after
        // GetTime with 44100 samples or more: three decimals then show .999.
        digits = std::max(0, std::min(digits, static_cast<int32_t>(scale) - 1));
        return SString::Formatted(u".%0*d", decimals, digits);
    }
    if (conv == kSamples44100)
        return SString::Formatted(u"/%05d", STime::Seconds2Value(m_Fraction, STime::kTimeScale, 44100));
    if (conv >= kFrames10 && conv <= kFrames60)
        return SString::Formatted(u":%02d", GetFrames(conv));
    return SString();
}

SString STimeParser::GetStringWithHours(eTimeParserConv conv) const
{
    return SString::Formatted(u"%02d:%02d:%02d", m_Hours, m_Minutes, m_Seconds) + FillRemain(conv);
}

SString STimeParser::GetString(eTimeParserConv conv) const
{
    return SString::Formatted(u"%02d:%02d", m_Minutes, m_Seconds) + FillRemain(conv);
}

SString STimeParser::GetStringInSeconds() const
{
    // Uses the held time rather than the fields, so a negative time keeps its minus sign here.
    return SString::Formatted(u"%1.1f", m_Time.GetDoubleValue());
}

// Expects a remainder below one minute. The frame and sample branches take the whole seconds off
// the caller's object, so it holds just the fraction afterwards.
SString STimeParser::FillLastPart(STime& rest, eTimeParserConv conv)
{
    if (conv == kFramesDefault)
        conv = s_eFrameRate.load();
    if (conv >= kWholeSeconds && conv <= kHundredThousandths) {
        const int decimals = conv - kWholeSeconds;
        // The width counts two digits of seconds, the point and the decimals: 5.25 s in hundredths
        // needs 5 and prints as ":05.25".
        const int width = decimals == 0 ? 2 : 3 + decimals;
        return SString::Formatted(u":%0*.*f", width, decimals, rest.GetDoubleValue());
    }
    if (conv == kSamples44100 || (conv >= kFrames10 && conv <= kFrames60)) {
        const int32_t seconds = rest.GetSeconds();
        rest -= STime(static_cast<double>(seconds));
        if (conv == kSamples44100)
            return SString::Formatted(u":%02d/%05d", seconds, rest.GetTimeValue(44100));
        // Frames are cut, not rounded: 5.5 s at 30 frames gives ":05:15".
        return SString::Formatted(u":%02d:%02d", seconds, rest.GetLongValue(FrameUnit(conv)));
    }
    return SString();
}

SString STimeParser::GetString(const STime& time, eTimeParserConv conv, bool forceHours, bool negative)
{
    // This must come before the magnitude is taken, or the marker would print as one second. The
    // comparison is tolerant, so times within 1e-5 s of -1 count too.
    if (time == STime(-1.0))
        return SString(forceHours ? u"--:--:--:--" : u"--:--:--");
    const bool withHours = forceHours || time >= STime(3600.0);
    double magnitude = std::fabs(time.GetDoubleValue());
    const eTimeParserConv effective = conv == kFramesDefault ? s_eFrameRate.load() : conv;
    if (effective >= kWholeSeconds && effective <= kHundredThousandths) {
        // Round before the split, so that 59.9996 s carries into the minutes instead
        // of showing a seconds field of 60.
        const double scale = std::pow(10.0, effective - kWholeSeconds);
        // In the default rounding mode halves go to the even neighbour, so 2.5 s in whole seconds
        // shows as 2.
        magnitude = std::nearbyint(magnitude * scale) / scale;
    }
    STime rest(magnitude);
    SString text;
    if (withHours) {
        const int32_t hours = rest.GetHours();
        rest -= STime(hours * 3600.0);
        const int32_t minutes = rest.GetMinutes();
        rest -= STime(minutes * 60.0);
        text = SString::Formatted(u"%02d:%02d", hours, minutes);
    } else {
        const int32_t minutes = rest.GetMinutes();
        rest -= STime(minutes * 60.0);
        text = SString::Formatted(u"%02d", minutes);
    }
    // Taking off a unit that was rounded up by the allowance can leave a tiny negative remainder,
    // which could print with a minus sign.
    if (rest.GetDoubleValue() < 0.0)
        rest = 0.0;
    text += FillLastPart(rest, conv);
    // The sign follows the flag alone; a negative time without it prints as its magnitude.
    if (negative)
        text = u"-" + text;
    return text;
}

// Each step reads the number at the front, then drops two digits and a separator, so fields of
// another width shift the rest. "01:02:05:15" with hours at 30 frames gives 3600 + 120 + 5 + 0.5 =
// 3725.5 s.
STime STimeParser::GetTime(const SString& text, eTimeParserConv conv, bool withHours)
{
    if (conv == kFramesDefault)
        conv = s_eFrameRate.load();
    SString rest(text);
    double t = 0.0;
    if (withHours) {
        t = rest.GetLongValue() * 3600.0;
        rest.Delete(0, 3);
    }
    t += rest.GetLongValue() * 60.0;
    rest.Delete(0, 3);
    t += rest.GetLongValue();
    rest.Delete(0, 3);
    const double n = rest.GetLongValue();
    // The last number is a count of units, not a decimal text: 5 in hundredths adds 0.05 s. For
    // whole seconds it is ignored.
    if (conv >= kTenths && conv <= kHundredThousandths)
        t += n / std::pow(10.0, conv - kWholeSeconds);
    else if (conv == kSamples44100)
        t += n / 44100.0;
    else if (conv >= kFrames10 && conv <= kFrames60)
        t += n / FramesPerSecond(conv);
    return STime(t);
}

// Counts the fields that GetProperTimeString will consume, so both must split alike. A run of
// digits holds one field per two digits, rounded up: "12345" has three and "1:2345" also has
// three. A sign on its own has none.
int32_t STimeParser::CountFields(const SString& text)
{
    if (text.IsEmpty())
        return 0;
    SString rest(text);
    if (HasSign(rest)) {
        if (rest.Length() == 1)
            return 0;
        rest = rest.Middle(1, 0);
    }
    int32_t count = 0;
    for (int32_t p; (p = rest.FindOneOf(kSeparators)) != -1;) {
        // An empty run before a separator still takes up a field, which the division would count
        // as 0.
        count += p == 0 ? 1 : (p + 1) / 2;
        // A trailing separator leaves an empty last field: "12:" has two fields and means 12
        // seconds and no frames.
        if (static_cast<uint32_t>(p) + 1 >= rest.Length())
            return count + 1;
        rest = rest.Middle(static_cast<uint32_t>(p) + 1, 0);
    }
    return count + (rest.IsEmpty() ? 1 : static_cast<int32_t>((rest.Length() + 1) / 2));
}

// Empty text and a lone sign pass; with no fields, GetProperTimeString then starts from the
// reference time itself. "123456789" fails, since its nine digits make five fields.
bool STimeParser::IsValidTimeString(const SString& text)
{
    if (text.IsEmpty())
        return true;
    uint32_t first = 0;
    if (HasSign(text)) {
        if (text.Length() == 1)
            return true;
        first = 1;
    }
    const std::u16string_view allowed(kEntryCharacters);
    for (uint32_t i = first; i < text.Length(); ++i)
        if (allowed.find(text.GetCharAtIndex(i)) == std::u16string_view::npos)
            return false;
    return CountFields(text) <= 4;
}

// Positions count from the right: 1 is frames at the process-wide rate, 2 seconds, 3 minutes and 4
// hours.
STime STimeParser::TimeForField(const SString& field, int32_t position)
{
    switch (position) {
    case 1: {
        const int32_t fps = GetActualFrameRate();
        return fps == 0 ? STime() : STime(static_cast<double>(field.GetLongValue()) / fps);
    }
    case 2:
        return STime(field.GetDoubleValue());
    case 3:
        return STime(field.GetLongValue() * 60.0);
    case 4:
        return STime(field.GetLongValue() * 3600.0);
    default:
        return STime();
    }
}

bool STimeParser::GetProperTimeString(const SString& text, const STime& reference, SString* textOut, STime* timeOut,
                                      eFieldFormatType fieldFormat)
{
    if (!IsValidTimeString(text))
        return false;
    int32_t n = CountFields(text);
    STime result = reference;
    if (n > 0) {
        const char16_t sign = HasSign(text) ? text.GetCharAtIndex(0) : u'\0';
        SString rest = sign ? text.Middle(1, 0) : text;
        double total = 0.0;
        // n is the position of the next field and falls to 1 at the rightmost. At 30 frames
        // "1:2345" adds 60 s, 23 s and 45 frames (1.5 s), in all 84.5 s.
        while (n > 0) {
            SString field;
            const int32_t p = rest.FindOneOf(kSeparators);
            if (p == -1) {
                field = rest;
                rest.Clear();
            } else {
                field = rest.Left(static_cast<uint32_t>(p));
                rest = rest.Middle(static_cast<uint32_t>(p) + 1, 0);
            }
            // An empty field adds nothing but uses up its position, so "1::" is one minute.
            if (field.IsEmpty()) {
                --n;
                continue;
            }
            // A run of digits is read as two-digit fields from the right.
            while (n > 0 && !field.IsEmpty()) {
                uint32_t take = field.Length();
                // An odd run gives up a single digit first, which leaves pairs for the rest:
                // "12345" is read as 1, 23, 45.
                if (take > 2)
                    take = (take % 2) ? 1 : 2;
                total += TimeForField(field.Left(take), n).GetDoubleValue();
                field.Delete(0, take);
                --n;
            }
        }
        if (sign == u'+')
            result = reference + total;
        else if (sign == u'-')
            result = reference - total;
        else
            result = STime(total);
    }
    // A relative entry can reach back past zero: "-5:00" against a reference of 3 s gives 0.
    if (result < STime(0.0))
        result = 0.0;
    if (textOut)
        *textOut = GetString(result, kFramesDefault, fieldFormat == kAlwaysHours, false);
    if (timeOut)
        *timeOut = result;
    return true;
}

// 23, 31 and 61 share the convention of 24, 30 and 60. A value not listed leaves the current
// convention in place.
void STimeParser::SetActualFrameRate(int32_t framesPerSecond)
{
    switch (framesPerSecond) {
    case 10:
        s_eFrameRate = kFrames10;
        break;
    case 12:
        s_eFrameRate = kFrames12;
        break;
    case 15:
        s_eFrameRate = kFrames15;
        break;
    case 20:
        s_eFrameRate = kFrames20;
        break;
    case 23:
    case 24:
        s_eFrameRate = kFrames24;
        break;
    case 25:
        s_eFrameRate = kFrames25;
        break;
    case 30:
    case 31:
        s_eFrameRate = kFrames30;
        break;
    case 50:
        s_eFrameRate = kFrames50;
        break;
    case 60:
    case 61:
        s_eFrameRate = kFrames60;
        break;
    default:
        break;
    }
}

int32_t STimeParser::GetActualFrameRate()
{
    return FramesPerSecond(s_eFrameRate.load());
}

STimeParser::eTimeParserConv STimeParser::GetFrameRate()
{
    return s_eFrameRate.load();
}
