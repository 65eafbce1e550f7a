#include "SDateTime.h"

#include <cmath>
#include <ctime>

namespace {

// Half a second in days: the tolerance of the comparisons and of the continuous scale.
constexpr double kHalfSecond = 0.5 / 86400.0;
// 1 January 100 and the end of 31 December 9999 as OLE Automation dates.
constexpr double kFirstDate = -657434.0;
constexpr double kLastDate = 2958466.0;

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

const int64_t kOleEpoch = DaysFromCivil(1899, 12, 30);

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Onto the continuous scale: a negative date's time-of-day fraction is mirrored.
double ToScale(double d)
{
    if (d > -kHalfSecond)
        return d;
    const double c = std::ceil(d);
    return c - (d - c);
}

double FromScale(double r)
{
    if (r > -kHalfSecond)
        return r;
    const double f = std::floor(r);
    return f - (r - f);
}

const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Reads exactly count digits at text[pos].
bool ReadDigits(const SString& text, uint32_t& pos, uint32_t count, int& value)
{
    value = 0;
    for (uint32_t i = 0; i < count; ++i, ++pos) {
        const char16_t c = text.GetCharAtIndex(pos);
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

} // namespace

bool SDateTime::DateToFields(double date, Fields& f)
{
    if (!(date >= kFirstDate && date < kLastDate))
        return false;
    double dayPart = std::trunc(date);
    int64_t seconds = std::llround(std::fabs(date - dayPart) * 86400.0);
    if (seconds >= 86400) {
        dayPart += 1.0;
        seconds -= 86400;
    }
    const int64_t days = static_cast<int64_t>(dayPart) + kOleEpoch;
    CivilFromDays(days, f.year, f.month, f.day);
    if (f.year < 100 || f.year > 9999)
        return false;
    f.hour = static_cast<int>(seconds / 3600);
    f.minute = static_cast<int>((seconds / 60) % 60);
    f.second = static_cast<int>(seconds % 60);
    f.dayOfWeek = static_cast<int>(((days % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    return true;
}

bool SDateTime::FieldsToDate(int year, int month, int day, int hour, int minute, int second, double& date)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    const double days =
        static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOleEpoch);
    const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    date = days >= 0 ? days + time : days - time;
    return true;
}

SDateTime::SDateTime(double date)
{
    SetDateTimeNative(date);
}

SDateTime::SDateTime(const SDateTime& other) : SDateTimeBase(other), m_Date(other.m_Date), m_Status(other.m_Status) {}

SDateTime& SDateTime::operator=(const SDateTime& other)
{
    m_bValid = other.m_bValid;
    m_Date = other.m_Date;
    m_Status = other.m_Status;
    return *this;
}

void SDateTime::SetResult(bool ok, double date)
{
    if (ok) {
        m_Date = date;
        m_Status = kStatusValid;
        m_bValid = true;
    } else {
        m_Date = 0.0;
        m_Status = kStatusValid; // the reset value between operations
        m_bValid = false;
    }
}

bool SDateTime::operator==(const SDateTimeBase& o) const
{
    if (!m_bValid)
        return false;
    const double d = GetDateTimeNative(), other = o.GetDateTimeNative();
    return d + kHalfSecond > other && other > d - kHalfSecond;
}

bool SDateTime::operator!=(const SDateTimeBase& o) const
{
    return m_bValid && !(*this == o);
}

bool SDateTime::operator<(const SDateTimeBase& o) const
{
    return m_bValid && ToScale(GetDateTimeNative()) < ToScale(o.GetDateTimeNative());
}

bool SDateTime::operator>(const SDateTimeBase& o) const
{
    return m_bValid && ToScale(GetDateTimeNative()) > ToScale(o.GetDateTimeNative());
}

bool SDateTime::operator<=(const SDateTimeBase& o) const
{
    return *this < o || *this == o;
}

bool SDateTime::operator>=(const SDateTimeBase& o) const
{
    return *this > o || *this == o;
}

SString SDateTime::GetDateString() const
{
    Fields f{};
    if (!m_bValid || !DateToFields(m_Date, f))
        return SString();
    return SString::Formatted(u"%s, %s %d, %d", kDayNames[f.dayOfWeek], kMonthNames[f.month - 1], f.day, f.year);
}

SString SDateTime::GetDateTimeString() const
{
    Fields f{};
    if (!m_bValid || !DateToFields(m_Date, f))
        return SString();
    return GetDateString() + SString::Formatted(u" %02d:%02d:%02d", f.hour, f.minute, f.second);
}

double SDateTime::GetDateTimeNative() const
{
    return m_bValid ? m_Date : 0.0;
}

double SDateTime::GetDateTimeInSeconds() const
{
    return GetDateTimeNative() * 86400.0;
}

double SDateTime::GetDateTimeInDays() const
{
    return GetDateTimeNative();
}

void SDateTime::SetDateTimeNative(double date)
{
    SetResult(date != 0.0 && std::isfinite(date), date);
}

void SDateTime::SetCurrentDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) {
        SetResult(false, 0.0);
        return;
    }
    SetDateTime(static_cast<int16_t>(local.tm_year + 1900), static_cast<int16_t>(local.tm_mon + 1),
                static_cast<int16_t>(local.tm_mday), static_cast<int16_t>(local.tm_hour),
                static_cast<int16_t>(local.tm_min), static_cast<int16_t>(std::min(local.tm_sec, 59)));
}

void SDateTime::SetCurrentDateTime()
{
    SetCurrentDate();
}

void SDateTime::SetTime(int16_t hour, int16_t minute, int16_t second)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        SetResult(false, 0.0);
        return;
    }
    SetResult(true, (hour * 3600.0 + minute * 60.0 + second) / 86400.0);
}

void SDateTime::SetDate(int16_t year, int16_t month, int16_t day)
{
    SetDateTime(year, month, day, 0, 0, 0);
}

void SDateTime::SetDateTime(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second)
{
    double date = 0.0;
    const bool ok = FieldsToDate(year, month, day, hour, minute, second, date);
    SetResult(ok, date);
}

void SDateTime::SetDBDate(const SString& input)
{
    SString text(input);
    text.Trim(u" \t\r\n");
    uint32_t pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    bool ok = ReadDigits(text, pos, 4, y) && text.GetCharAtIndex(pos++) == u'-' && ReadDigits(text, pos, 2, mo) &&
              text.GetCharAtIndex(pos++) == u'-' && ReadDigits(text, pos, 2, d);
    if (ok && pos < text.Length()) {
        const char16_t sep = text.GetCharAtIndex(pos++);
        ok = (sep == u' ' || sep == u'T') && ReadDigits(text, pos, 2, h) && text.GetCharAtIndex(pos++) == u':' &&
             ReadDigits(text, pos, 2, mi);
        if (ok && pos < text.Length())
            ok = text.GetCharAtIndex(pos++) == u':' && ReadDigits(text, pos, 2, s) && pos == text.Length();
    }
    double date = 0.0;
    ok = ok && FieldsToDate(y, mo, d, h, mi, s, date);
    SetResult(ok, date);
}

void SDateTime::SetDBDateTime(const SString& text)
{
    SetDBDate(text);
}

int16_t SDateTime::Field(int Fields::*member) const
{
    if (!m_bValid)
        return 0;
    Fields f{};
    if (!DateToFields(m_Date, f))
        return -1;
    return static_cast<int16_t>(f.*member);
}

int16_t SDateTime::GetYear() const
{
    return Field(&Fields::year);
}
int16_t SDateTime::GetMonth() const
{
    return Field(&Fields::month);
}
int16_t SDateTime::GetDay() const
{
    return Field(&Fields::day);
}
int16_t SDateTime::GetHour() const
{
    return Field(&Fields::hour);
}
int16_t SDateTime::GetMinute() const
{
    return Field(&Fields::minute);
}
int16_t SDateTime::GetSecond() const
{
    return Field(&Fields::second);
}
int16_t SDateTime::GetDayOfWeek() const
{
    const int16_t v = Field(&Fields::dayOfWeek);
    return v < 0 || !m_bValid ? v : static_cast<int16_t>(v + 1);
}

SString SDateTime::GetDBDate() const
{
    Fields f{};
    if (!DateToFields(GetDateTimeNative(), f))
        return SString();
    return SString::Formatted(u"%04d-%02d-%02d", f.year, f.month, f.day);
}

SString SDateTime::GetDBDateTime() const
{
    Fields f{};
    if (!DateToFields(GetDateTimeNative(), f))
        return SString();
    return SString::Formatted(u"%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

void SDateTime::AddDays(int32_t days)
{
    if (!m_bValid)
        return;
    const double moved = FromScale(ToScale(m_Date) + days);
    SetResult(moved >= kFirstDate && moved < kLastDate, moved);
}

void SDateTime::AddWeek()
{
    AddDays(7);
}

void SDateTime::AddMonth()
{
    AddDays(30);
}
