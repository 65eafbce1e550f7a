// SDateTimeBase: abstract calendar date-and-time value.
//
// Holds the validity flag and declares the interface of SDateTime. The date itself
// is an OLE Automation date: days since 30 December 1899 00:00, the fraction being
// the time of day. The comparison operators here are exact and false whenever this
// value is invalid; SDateTime replaces them with half-second tolerant ones.
#pragma once

#include "SString.h"

#include <cstdint>

class SDateTimeBase {
public:
    SDateTimeBase(const SDateTimeBase& other) = default;
    virtual ~SDateTimeBase() = default;

    bool IsValid() const { return m_bValid; }
    SDateTimeBase& operator=(const SDateTimeBase& other);

    bool operator==(const SDateTimeBase& o) const { return m_bValid && GetDateTimeNative() == o.GetDateTimeNative(); }
    bool operator!=(const SDateTimeBase& o) const { return m_bValid && GetDateTimeNative() != o.GetDateTimeNative(); }
    bool operator<(const SDateTimeBase& o) const { return m_bValid && GetDateTimeNative() < o.GetDateTimeNative(); }
    bool operator<=(const SDateTimeBase& o) const { return m_bValid && GetDateTimeNative() <= o.GetDateTimeNative(); }
    bool operator>(const SDateTimeBase& o) const { return m_bValid && GetDateTimeNative() > o.GetDateTimeNative(); }
    bool operator>=(const SDateTimeBase& o) const { return m_bValid && GetDateTimeNative() >= o.GetDateTimeNative(); }

    virtual SString GetDateTimeString() const = 0;
    virtual SString GetDateString() const = 0;
    virtual double GetDateTimeNative() const = 0;
    virtual double GetDateTimeInSeconds() const = 0;
    virtual double GetDateTimeInDays() const = 0;
    virtual void SetDateTimeNative(double date) = 0;
    virtual void SetCurrentDate() = 0;
    virtual void SetCurrentDateTime() = 0;
    virtual void SetTime(int16_t hour, int16_t minute, int16_t second) = 0;
    virtual void SetDate(int16_t year, int16_t month, int16_t day) = 0;
    virtual void SetDateTime(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute,
                             int16_t second) = 0;
    virtual void SetDBDate(const SString& text) = 0;
    virtual void SetDBDateTime(const SString& text) = 0;
    virtual int16_t GetYear() const = 0;
    virtual int16_t GetMonth() const = 0;
    virtual int16_t GetDay() const = 0;
    virtual int16_t GetHour() const = 0;
    virtual int16_t GetMinute() const = 0;
    virtual int16_t GetSecond() const = 0;
    virtual int16_t GetDayOfWeek() const = 0;
    virtual SString GetDBDate() const = 0;
    virtual SString GetDBDateTime() const = 0;
    virtual void AddDays(int32_t days) = 0;
    virtual void AddWeek() = 0;
    virtual void AddMonth() = 0;

protected:
    SDateTimeBase() = default;
    explicit SDateTimeBase(double) {}
    SDateTimeBase(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}

    bool m_bValid = false;
};
