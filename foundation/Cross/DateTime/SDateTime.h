// SDateTime: a calendar date and time, held as an OLE Automation date with a
// validity flag.
//
// Day 0 is 30 December 1899; 1.5 is 31 December 1899 12:00; a negative date counts
// whole days backwards while its fraction still counts the time of day forwards
// (-1.25 is 29 December 1899 06:00). Calendar fields exist for the years 100 to
// 9999. An invalid value holds the date 0. The database text forms are
// "%Y-%m-%d" and "%Y-%m-%d %H:%M:%S"; every text here is independent of the
// process locale. A plain value used by one thread at a time.
#pragma once

#include "SDateTimeBase.h"

class SDateTime : public SDateTimeBase {
public:
    SDateTime() = default;
    // 0 gives an invalid value; any other number is the date.
    explicit SDateTime(double date);
    // Copies take the date, the status and the valid flag as they are. The
    // assignment is written out because the base's assignment goes through
    // SetDateTimeNative, which would turn a valid date 0 invalid.
    SDateTime(const SDateTime& other);
    SDateTime& operator=(const SDateTime& other);
    ~SDateTime() override = default;

    // Tolerant comparisons: dates less than half a second apart are equal. All are
    // false when this value is invalid; an invalid other side counts as date 0.
    bool operator==(const SDateTimeBase& o) const;
    bool operator!=(const SDateTimeBase& o) const;
    // The same for two SDateTime values: without these, C++20's reversed form of
    // the operator above would be an equally good match for them.
    bool operator==(const SDateTime& o) const { return *this == static_cast<const SDateTimeBase&>(o); }
    bool operator!=(const SDateTime& o) const { return *this != static_cast<const SDateTimeBase&>(o); }
    bool operator<(const SDateTimeBase& o) const;
    bool operator>(const SDateTimeBase& o) const;
    bool operator<=(const SDateTimeBase& o) const;
    bool operator>=(const SDateTimeBase& o) const;

    // Long English forms: "Wednesday, July 29, 2015" and the same followed by
    // "23:59:59"; empty when invalid.
    SString GetDateTimeString() const override;
    SString GetDateString() const override;
    double GetDateTimeNative() const override;
    double GetDateTimeInSeconds() const override;
    double GetDateTimeInDays() const override;
    void SetDateTimeNative(double date) override;
    // The current local date and time to the whole second (both names).
    void SetCurrentDate() override;
    void SetCurrentDateTime() override;
    // That time of day on day 0.
    void SetTime(int16_t hour, int16_t minute, int16_t second) override;
    void SetDate(int16_t year, int16_t month, int16_t day) override;
    void SetDateTime(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second) override;
    // Reads "YYYY-MM-DD", optionally followed by " HH:MM:SS" or " HH:MM" (also with
    // "T" in place of the blank); anything else gives an invalid value.
    void SetDBDate(const SString& text) override;
    void SetDBDateTime(const SString& text) override;
    // Calendar fields: 0 when invalid, -1 outside the years 100 to 9999.
    int16_t GetYear() const override;
    int16_t GetMonth() const override;
    int16_t GetDay() const override;
    int16_t GetHour() const override;
    int16_t GetMinute() const override;
    int16_t GetSecond() const override;
    // 1 for Sunday to 7 for Saturday.
    int16_t GetDayOfWeek() const override;
    // The database forms; an invalid value gives those of date 0.
    SString GetDBDate() const override;
    SString GetDBDateTime() const override;
    // Whole days; AddMonth moves 30 days. Nothing happens to an invalid value.
    void AddDays(int32_t days) override;
    void AddWeek() override;
    void AddMonth() override;

    // Calendar fields of an OLE Automation date, rounded to the nearest second;
    // false outside the years 100 to 9999.
    struct Fields {
        int year, month, day, hour, minute, second, dayOfWeek; // dayOfWeek 0 = Sunday
    };
    static bool DateToFields(double date, Fields& fields);
    // False for fields that name no date or time (30 February, 24:00:00, year 99).
    static bool FieldsToDate(int year, int month, int day, int hour, int minute, int second, double& date);

private:
    enum eStatus : int32_t { kStatusValid = 0, kStatusInvalid = 1 };
    void SetResult(bool ok, double date);
    int16_t Field(int Fields::*member) const;

    double m_Date = 0.0;
    int32_t m_Status = kStatusValid;
};
