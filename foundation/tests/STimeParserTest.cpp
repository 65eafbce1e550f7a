#include "STimeParser.h"

#include <gtest/gtest.h>

namespace {

using P = STimeParser;

// Restores the process-wide frame-rate convention after each test.
class STimeParserTest : public ::testing::Test {
protected:
    void SetUp() override { P::SetActualFrameRate(30); }
    void TearDown() override { P::SetActualFrameRate(30); }
};

TEST_F(STimeParserTest, FormatsTimesInEveryConvention)
{
    struct Case {
        double seconds;
        P::eTimeParserConv conv;
        bool forceHours, negative;
        const char16_t* expected;
    };
    const Case cases[] = {
        {75.5, P::kFramesDefault, false, false, u"01:15:15"},
        {3725.25, P::kFramesDefault, false, false, u"01:02:05:07"},
        {3725.25, P::kFrames30, false, false, u"01:02:05:07"},
        {75.5, P::kFramesDefault, true, false, u"00:01:15:15"},
        {-1.0, P::kFrames25, false, false, u"--:--:--"},
        {-1.0, P::kFrames25, true, false, u"--:--:--:--"},
        {10.5, P::kSamples44100, false, false, u"00:10/22050"},
        {10.0, P::kThousandths, false, false, u"00:10.000"},
        {75.5, P::kFramesDefault, false, true, u"-01:15:15"},
        {-75.5, P::kFramesDefault, false, false, u"01:15:15"},
        {-4000.0, P::kFramesDefault, false, false, u"66:40:00"},
        {75.25, P::kWholeSeconds, false, false, u"01:15"},
        {75.25, P::kTenths, false, false, u"01:15.2"},
        {3725.5, P::kHundredThousandths, false, false, u"01:02:05.50000"},
        {59.9996, P::kThousandths, false, false, u"01:00.000"},
        {0.5, P::kFrames24, false, false, u"00:00:12"},
        {0.5, P::kFrames60, false, false, u"00:00:30"},
        {1.9, P::kFrames10, false, false, u"00:01:09"},
        {7.0, static_cast<P::eTimeParserConv>(99), false, false, u"00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(P::GetString(STime(c.seconds), c.conv, c.forceHours, c.negative), c.expected)
            << c.seconds << " s, convention " << c.conv;
}

TEST_F(STimeParserTest, ProcessWideFrameRate)
{
    P::SetActualFrameRate(25);
    EXPECT_EQ(P::GetFrameRate(), P::kFrames25);
    EXPECT_EQ(P::GetString(STime(0.5), P::kFramesDefault, false, false), u"00:00:12");
    P::SetActualFrameRate(29); // not a rate of the convention: unchanged
    EXPECT_EQ(P::GetActualFrameRate(), 25);
    const std::pair<int, int> rates[] = {{10, 10}, {12, 12}, {15, 15}, {20, 20}, {23, 24}, {24, 24},
                                         {31, 30}, {50, 50}, {61, 60}, {0, 60},  {-5, 60}};
    for (auto [set, expected] : rates) {
        P::SetActualFrameRate(set);
        EXPECT_EQ(P::GetActualFrameRate(), expected) << set;
    }
}

TEST_F(STimeParserTest, HeldTimeFieldsAndTexts)
{
    P parser(STime(3725.25));
    EXPECT_EQ(parser.GetHours(), 1);
    EXPECT_EQ(parser.GetMinutes(), 2);
    EXPECT_EQ(parser.GetSeconds(), 5);
    EXPECT_NEAR(parser.GetFraction().GetDoubleValue(), 0.25, 1e-9);
    EXPECT_EQ(parser.GetFrames(P::kFrames30), 7);
    EXPECT_EQ(parser.GetStringWithHours(P::kFrames30), u"01:02:05:07");
    EXPECT_EQ(parser.GetString(P::kFrames30), u"02:05:07");
    EXPECT_EQ(parser.GetString(P::kTenths), u"02:05.2");
    EXPECT_EQ(parser.GetStringWithHours(P::kSamples44100), u"01:02:05/11025");
    EXPECT_EQ(parser.GetStringInSeconds(), u"3725.2");

    parser.SetTime(STime(-61.5));
    EXPECT_EQ(parser.GetMinutes(), 1);
    EXPECT_EQ(parser.GetSeconds(), 1);

    EXPECT_DOUBLE_EQ(parser.GetTime(1, 2, 3, 22050).GetDoubleValue(), 3723.5);
    EXPECT_EQ(parser.GetHours(), 1);
    EXPECT_EQ(parser.GetSeconds(), 3);
    EXPECT_DOUBLE_EQ(parser.GetTime().GetDoubleValue(), 3723.5);
    EXPECT_DOUBLE_EQ(parser.GetTimeUsingFrames(0, 1, 0, 12, P::kFrames24).GetDoubleValue(), 60.5);
}

TEST_F(STimeParserTest, ReadsFixedLayouts)
{
    EXPECT_DOUBLE_EQ(P::GetTime(u"01:30:15", P::kFrames30, false).GetDoubleValue(), 90.5);
    EXPECT_DOUBLE_EQ(P::GetTime(u"01:02:03:04", P::kFrames30, true).GetDoubleValue(), 3723.0 + 4.0 / 30.0);
    EXPECT_DOUBLE_EQ(P::GetTime(u"00:10/22050", P::kSamples44100, false).GetDoubleValue(), 10.5);
    EXPECT_DOUBLE_EQ(P::GetTime(u"01:15.25", P::kHundredths, false).GetDoubleValue(), 75.25);
    EXPECT_DOUBLE_EQ(P::GetTime(u"02", P::kFrames30, false).GetDoubleValue(), 120.0);
    EXPECT_DOUBLE_EQ(P::GetTime(u"", P::kFrames30, true).GetDoubleValue(), 0.0);
}

TEST_F(STimeParserTest, ValidatesFreeEntry)
{
    for (const char16_t* ok : {u"", u"+", u"-", u"1:30", u"01.02.03.04", u"12345678", u"-1;2,3"})
        EXPECT_TRUE(P::IsValidTimeString(ok)) << SString(ok);
    for (const char16_t* bad : {u"1a", u"1 30", u"123456789", u"1:2:3:4:5", u"+-1", u"1+"})
        EXPECT_FALSE(P::IsValidTimeString(bad)) << SString(bad);
}

TEST_F(STimeParserTest, ParsesPartialClockTexts)
{
    struct Case {
        const char16_t* text;
        double reference;
        P::eFieldFormatType format;
        double expected;
        const char16_t* expectedText;
    };
    const Case cases[] = {
        {u"1:30", 0, P::kHoursWhenNeeded, 2.0, u"00:02:00"},
        {u"1:30", 0, P::kAlwaysHours, 2.0, u"00:00:02:00"},
        {u"130", 0, P::kHoursWhenNeeded, 2.0, u"00:02:00"},
        {u"10000", 0, P::kHoursWhenNeeded, 60.0, u"01:00:00"},
        {u"+10", 5, P::kHoursWhenNeeded, 5.0 + 10.0 / 30.0, u"00:05:10"},
        {u"-2:00", 1, P::kHoursWhenNeeded, 0.0, u"00:00:00"},
        {u"", -3, P::kHoursWhenNeeded, 0.0, u"00:00:00"},
        {u"", 7, P::kHoursWhenNeeded, 7.0, u"00:07:00"},
        {u"+", 7, P::kHoursWhenNeeded, 7.0, u"00:07:00"},
        {u"1:02:03:04", 0, P::kHoursWhenNeeded, 3723.0 + 4.0 / 30.0, u"01:02:03:04"},
        {u"12345678", 0, P::kHoursWhenNeeded, 12 * 3600 + 34 * 60 + 56 + 78.0 / 30.0, u"12:34:58:18"},
        {u"1:", 0, P::kHoursWhenNeeded, 1.0, u"00:01:00"},
        {u":5", 0, P::kHoursWhenNeeded, 5.0 / 30.0, u"00:00:05"},
        {u"2.5.", 0, P::kHoursWhenNeeded, 125.0, u"02:05:00"},
    };
    for (const Case& c : cases) {
        SString text;
        STime time(-99.0);
        ASSERT_TRUE(P::GetProperTimeString(c.text, STime(c.reference), &text, &time, c.format)) << SString(c.text);
        EXPECT_NEAR(time.GetDoubleValue(), c.expected, 1e-9) << SString(c.text);
        EXPECT_EQ(text, c.expectedText) << SString(c.text);
    }
    SString untouched(u"keep");
    STime time(4.0);
    EXPECT_FALSE(P::GetProperTimeString(u"1x", STime(), &untouched, &time));
    EXPECT_EQ(untouched, u"keep");
    EXPECT_DOUBLE_EQ(time.GetDoubleValue(), 4.0);
}

TEST_F(STimeParserTest, FramesFollowTheProcessRateWhenParsing)
{
    P::SetActualFrameRate(25);
    STime time;
    ASSERT_TRUE(P::GetProperTimeString(u"1:20", STime(), nullptr, &time));
    EXPECT_DOUBLE_EQ(time.GetDoubleValue(), 1.8);
}

} // namespace
