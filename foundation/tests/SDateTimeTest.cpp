#include "SDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {

SDateTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    SDateTime t;
    t.SetDateTime(int16_t(y), int16_t(mo), int16_t(d), int16_t(h), int16_t(mi), int16_t(s));
    return t;
}

TEST(SDateTime, RejectsInvalidCalendarFields)
{
    struct Case {
        int y, mo, d, h, mi, s;
        bool valid;
    };
    const Case cases[] = {
        {2016, 2, 29, 0, 0, 0, true},    {2015, 2, 29, 0, 0, 0, false},    {1900, 2, 29, 0, 0, 0, false},
        {2000, 2, 29, 0, 0, 0, true},    {2015, 2, 30, 0, 0, 0, false},    {2015, 13, 1, 0, 0, 0, false},
        {2015, 0, 1, 0, 0, 0, false},    {2015, 4, 31, 0, 0, 0, false},    {2015, 7, 29, 24, 0, 0, false},
        {2015, 7, 29, 23, 60, 0, false}, {2015, 7, 29, 23, 59, 60, false}, {99, 1, 1, 0, 0, 0, false},
        {100, 1, 1, 0, 0, 0, true},      {9999, 12, 31, 23, 59, 59, true}, {1899, 12, 29, 6, 0, 0, true},
    };
    for (const Case& c : cases) {
        const SDateTime t = Make(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(t.IsValid(), c.valid) << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
        if (c.valid) {
            EXPECT_EQ(t.GetYear(), c.y);
            EXPECT_EQ(t.GetMonth(), c.mo);
            EXPECT_EQ(t.GetDay(), c.d);
            EXPECT_EQ(t.GetHour(), c.h);
            EXPECT_EQ(t.GetMinute(), c.mi);
            EXPECT_EQ(t.GetSecond(), c.s);
        } else {
            EXPECT_EQ(t.GetDateTimeNative(), 0.0);
            EXPECT_EQ(t.GetYear(), 0);
            EXPECT_EQ(t.GetDBDate(), u"1899-12-30");
            EXPECT_EQ(t.GetDBDateTime(), u"1899-12-30 00:00:00");
            EXPECT_EQ(t.GetDateString(), u"");
        }
    }
}

TEST(SDateTime, OleDatesAndDatabaseForms)
{
    EXPECT_EQ(Make(2015, 7, 29, 23, 59, 59).GetDBDateTime(), u"2015-07-29 23:59:59");
    EXPECT_EQ(Make(2016, 2, 29).GetDBDate(), u"2016-02-29");
    EXPECT_DOUBLE_EQ(Make(1899, 12, 29, 6, 0, 0).GetDateTimeNative(), -1.25);
    EXPECT_DOUBLE_EQ(Make(1900, 1, 1).GetDateTimeNative(), 2.0);
    EXPECT_DOUBLE_EQ(Make(2015, 7, 29).GetDateTimeNative(), 42214.0);

    SDateTime t;
    t.SetTime(12, 0, 0);
    EXPECT_DOUBLE_EQ(t.GetDateTimeNative(), 0.5);
    EXPECT_FALSE(SDateTime(0.0).IsValid());
    const SDateTime noon(0.5);
    EXPECT_TRUE(noon.IsValid());
    EXPECT_EQ(noon.GetHour(), 12);
    EXPECT_DOUBLE_EQ(SDateTime(1.5).GetDateTimeInSeconds(), 129600.0);
    EXPECT_EQ(SDateTime(-1.25).GetDBDateTime(), u"1899-12-29 06:00:00");
    // A fraction of a second rounds to the nearest second, carrying into the day.
    EXPECT_EQ(SDateTime(42214.0 - 0.2 / 86400).GetDBDateTime(), u"2015-07-29 00:00:00");
    // Outside the years 100 to 9999 there are no calendar fields.
    const SDateTime far(3e6);
    EXPECT_TRUE(far.IsValid());
    EXPECT_EQ(far.GetYear(), -1);
    EXPECT_EQ(far.GetDayOfWeek(), -1);
}

TEST(SDateTime, ReadsDatabaseTexts)
{
    SDateTime t;
    t.SetDBDate(u"2015-07-29");
    ASSERT_TRUE(t.IsValid());
    EXPECT_EQ(t.GetDayOfWeek(), 4);
    EXPECT_EQ(t.GetDateString(), u"Wednesday, July 29, 2015");
    t.SetDBDateTime(u"2015-07-29 23:59:58");
    EXPECT_EQ(t.GetDBDateTime(), u"2015-07-29 23:59:58");
    EXPECT_EQ(t.GetDateTimeString(), u"Wednesday, July 29, 2015 23:59:58");
    t.SetDBDateTime(u"2015-07-29T08:15");
    EXPECT_EQ(t.GetDBDateTime(), u"2015-07-29 08:15:00");
    for (const char16_t* bad : {u"not a date", u"2015-02-30", u"2015-7-29", u"2015-07-29 25:00:00", u"",
                                u"2015-07-29 10:00:00x", u"2015/07/29"}) {
        t.SetDBDate(u"2015-07-29");
        t.SetDBDate(bad);
        EXPECT_FALSE(t.IsValid()) << SString(bad);
        EXPECT_EQ(t.GetDateTimeNative(), 0.0);
    }
    t.SetDBDate(u"2016-01-03"); // a Sunday
    EXPECT_EQ(t.GetDayOfWeek(), 1);
}

TEST(SDateTime, ComparesWithinHalfASecond)
{
    const double second = 1.0 / 86400;
    const SDateTime a(42214.5), almost(42214.5 + 0.5 * second - 1e-9), later(42214.5 + second);
    EXPECT_TRUE(a == almost);
    EXPECT_FALSE(a != almost);
    EXPECT_FALSE(a == later);
    EXPECT_TRUE(a != later);
    EXPECT_TRUE(a < later);
    EXPECT_TRUE(later > a);
    EXPECT_TRUE(a <= almost);
    EXPECT_TRUE(a >= almost);
    // Negative dates order by the time they stand for: -1.25 (06:00) before -1.75 (18:00).
    EXPECT_TRUE(SDateTime(-1.25) < SDateTime(-1.75));
    EXPECT_TRUE(SDateTime(-1.75) < SDateTime(0.25));

    const SDateTime invalid;
    for (const SDateTime& other : {a, invalid}) {
        EXPECT_FALSE(invalid == other);
        EXPECT_FALSE(invalid != other);
        EXPECT_FALSE(invalid < other);
        EXPECT_FALSE(invalid > other);
        EXPECT_FALSE(invalid <= other);
        EXPECT_FALSE(invalid >= other);
    }
}

TEST(SDateTime, DayArithmetic)
{
    SDateTime t = Make(2015, 1, 31);
    t.AddMonth();
    EXPECT_EQ(t.GetDBDate(), u"2015-03-02");
    t.AddWeek();
    EXPECT_EQ(t.GetDBDate(), u"2015-03-09");
    t.AddDays(-9);
    EXPECT_EQ(t.GetDBDate(), u"2015-02-28");

    SDateTime noon = Make(1899, 12, 30, 12, 0, 0);
    noon.AddDays(-1);
    EXPECT_DOUBLE_EQ(noon.GetDateTimeNative(), -1.5);
    EXPECT_EQ(noon.GetDBDateTime(), u"1899-12-29 12:00:00");
    SDateTime early(-1.25);
    early.AddDays(2);
    EXPECT_DOUBLE_EQ(early.GetDateTimeNative(), 1.25);

    SDateTime invalid;
    invalid.AddDays(5);
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_EQ(invalid.GetDateTimeNative(), 0.0);
}

TEST(SDateTime, CurrentDateIsTodayToTheSecond)
{
    SDateTime now;
    now.SetCurrentDateTime();
    ASSERT_TRUE(now.IsValid());
    const std::time_t raw = std::time(nullptr);
    std::tm local{};
    localtime_r(&raw, &local);
    EXPECT_EQ(now.GetYear(), local.tm_year + 1900);
    const double days = now.GetDateTimeNative();
    EXPECT_DOUBLE_EQ(days * 86400, std::round(days * 86400));
}

TEST(SDateTime, CopiesAreIndependent)
{
    SDateTime a = Make(2015, 7, 29);
    SDateTime b(a);
    b.AddDays(1);
    EXPECT_EQ(a.GetDBDate(), u"2015-07-29");
    EXPECT_EQ(b.GetDBDate(), u"2015-07-30");
    SDateTimeBase& base = b;
    base = SDateTime();
    EXPECT_FALSE(b.IsValid());
}

TEST(SDateTime, CopyAndAssignmentTakeEveryField)
{
    // The first day itself is date 0 and valid: a copy that went through
    // SetDateTimeNative would lose that.
    const SDateTime sources[] = {Make(1899, 12, 30), Make(2015, 7, 29, 12, 30, 15), SDateTime()};
    ASSERT_TRUE(sources[0].IsValid());
    ASSERT_EQ(sources[0].GetDateTimeNative(), 0.0);
    for (const SDateTime& source : sources) {
        SCOPED_TRACE(source.GetDBDateTime().ToUTF8());
        const SDateTime constructed(source);
        SDateTime assigned = Make(2001, 2, 3, 4, 5, 6);
        assigned = source;
        for (const SDateTime* copy : std::initializer_list<const SDateTime*>{&constructed, &assigned}) {
            EXPECT_EQ(copy->IsValid(), source.IsValid());
            EXPECT_EQ(copy->GetDateTimeNative(), source.GetDateTimeNative());
            EXPECT_EQ(copy->GetDBDateTime(), source.GetDBDateTime());
        }
    }
}

} // namespace
