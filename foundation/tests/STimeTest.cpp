#include "STime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(STime, RoundsUnitsWithTheAllowance)
{
    struct Case {
        double seconds;
        STime::eTimeType unit;
        int32_t expected;
    };
    const Case cases[] = {
        {4.35, STime::kHundredths, 435}, // 4.35 * 100 is a hair below 435
        {0.0019999, STime::kMilliseconds, 1},
        {0.5, STime::kFrames30, 15},
        {1.0, STime::kFrames2997, 29},
        {1.0, STime::kFrames23976, 23},
        {0.5, STime::kBPM, 120},
        {0.0, STime::kBPM, 0},
        {0.7, STime::kBPM, 86},
        {179.9999, STime::kMinutes, 2},
        {125.0, STime::kMinutes, 2},
        {125.0, STime::kSeconds, 125},
        {3599.99999999999, STime::kHours, 1},
        {3599.999, STime::kHours, 0},
        {-0.5, STime::kTenths, -5},
        {5.0, STime::kInvalidTimeType, 0},
        {5.0, static_cast<STime::eTimeType>(42), 0},
        {1e12, STime::kMilliseconds, -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(STime(c.seconds).GetLongValue(c.unit), c.expected) << c.seconds << " s in unit " << c.unit;
    EXPECT_EQ(STime(179.9999).GetMinutes(), 2);
    EXPECT_EQ(STime(3599.99999999999).GetHours(), 1);
    EXPECT_EQ(STime(0.0019999).GetMilliseconds(), 1);
    EXPECT_EQ(STime(4.35).GetStringValue(STime::kHundredths), u"435");
}

TEST(STime, ConvertsIntoSeconds)
{
    EXPECT_DOUBLE_EQ(STime(3, STime::kMinutes).GetDoubleValue(), 180.0);
    EXPECT_DOUBLE_EQ(STime(45, STime::kFrames30).GetDoubleValue(), 1.5);
    EXPECT_DOUBLE_EQ(STime(30, STime::kFrames2997).GetDoubleValue(), 1.001);
    EXPECT_DOUBLE_EQ(STime(120, STime::kBPM).GetDoubleValue(), 0.5);
    EXPECT_DOUBLE_EQ(STime(0, STime::kBPM).GetDoubleValue(), 0.0);
    EXPECT_DOUBLE_EQ(STime(7, STime::kInvalidTimeType).GetDoubleValue(), 0.0);
    EXPECT_DOUBLE_EQ(STime(22050, 44100).GetDoubleValue(), 0.5);
    EXPECT_DOUBLE_EQ(STime::Val2S(2.5, STime::kHours).GetDoubleValue(), 9000.0);
    EXPECT_DOUBLE_EQ(STime::BPM2S(120).GetDoubleValue(), 0.5);
    EXPECT_DOUBLE_EQ(STime::BPM2S(0).GetDoubleValue(), 0.0);
    EXPECT_DOUBLE_EQ(STime::F2S(50, 25).GetDoubleValue(), 2.0);
    EXPECT_DOUBLE_EQ(STime::MS2S(250).GetDoubleValue(), 0.25);
    STime t;
    t.SetDShowValue(5000000);
    EXPECT_DOUBLE_EQ(t.GetDoubleValue(), 0.5);
    EXPECT_EQ(STime(1.0).GetDShowValue(), 10000000);
    EXPECT_EQ(STime(int64_t(25000000)).GetDShowValue(), 25000000);
}

TEST(STime, TimescaleUnitsRoundUp)
{
    EXPECT_EQ(STime(1.0).GetTimeValue(44100), 44100);
    EXPECT_EQ(STime(1.00001).GetTimeValue(44100), 44101);
    EXPECT_EQ(STime::S2TV(0.5, 600), 300);
    EXPECT_EQ(STime(0.5).GetNearestSample(48000), 24000);
    EXPECT_EQ(STime(-0.00001).GetNearestSample(48000), 0);
    EXPECT_DOUBLE_EQ(STime(1.2345).GetPrecisionValue(STime::kHundredths).GetDoubleValue(), 1.23);
}

TEST(STime, ComparesWithTolerance)
{
    const STime one(1.0);
    EXPECT_TRUE(one == 1.000009);
    EXPECT_FALSE(one < 1.000009);
    EXPECT_TRUE(one < 1.00002);
    EXPECT_TRUE(one <= 0.999995);
    EXPECT_FALSE(one > 0.999995);
    EXPECT_TRUE(one >= 0.999995);
    EXPECT_TRUE(one > 0.99998);
    EXPECT_TRUE(one != 1.00002);
    // Exactly at the tolerance neither == nor != holds.
    const STime zero(0.0), atTolerance(1e-5);
    EXPECT_FALSE(zero == atTolerance);
    EXPECT_FALSE(zero != atTolerance);
    EXPECT_TRUE(one.IsSameTimeFrame(1.00001));
    EXPECT_FALSE(one.IsSameTimeFrame(1.00002));
    EXPECT_TRUE(one.IsWithinTimeRange(1.04, 0.05));
    EXPECT_FALSE(one.IsWithinTimeRange(1.06, 0.05));
    EXPECT_TRUE(STime(-0.0).IsEmpty());
    EXPECT_FALSE(STime(1e-12).IsEmpty());
    EXPECT_TRUE(2.0 > one); // a plain number on the left converts too
}

TEST(STime, ArithmeticAndLimits)
{
    STime t(1.7);
    t.QuantizeDown(0.5);
    EXPECT_DOUBLE_EQ(t.GetDoubleValue(), 1.5);
    t = -1.7;
    t.QuantizeDown(STime(0.5));
    EXPECT_DOUBLE_EQ(t.GetDoubleValue(), -1.5);

    t = 3.0;
    t.MinimumLimit(4.0);
    EXPECT_DOUBLE_EQ(t.GetDoubleValue(), 4.0);
    t.MaximumLimit(2.5);
    EXPECT_DOUBLE_EQ(t.GetDoubleValue(), 2.5);
    t.MinimumLimit(1.0);
    EXPECT_DOUBLE_EQ(t.GetDoubleValue(), 2.5);

    EXPECT_DOUBLE_EQ((STime(1.5) + 2.0).GetDoubleValue(), 3.5);
    EXPECT_DOUBLE_EQ((STime(1.5) - STime(2.0)).GetDoubleValue(), -0.5);
    EXPECT_DOUBLE_EQ((STime(1.5) * 2.0).GetDoubleValue(), 3.0);
    EXPECT_DOUBLE_EQ((STime(3.0) / 2.0).GetDoubleValue(), 1.5);
    EXPECT_DOUBLE_EQ((-STime(3.0)).GetDoubleValue(), -3.0);
    t = 1.0;
    t += 1.0;
    t *= 3.0;
    t -= 0.5;
    t /= 2.0;
    EXPECT_DOUBLE_EQ(t.GetDoubleValue(), 2.75);
}

TEST(STime, FrameRatesAndPairs)
{
    struct Case {
        int32_t fps;
        bool drop;
        STime::eTimeType unit;
    };
    const Case cases[] = {
        {10, false, STime::kFrames10},       {12, false, STime::kFrames12},  {15, false, STime::kFrames15},
        {20, false, STime::kFrames20},       {25, true, STime::kFrames25},   {50, false, STime::kFrames50},
        {24, true, STime::kFrames23976},     {24, false, STime::kFrames24},  {30, true, STime::kFrames2997},
        {30, false, STime::kFrames30},       {60, true, STime::kFrames5994}, {60, false, STime::kFrames60},
        {29, false, STime::kInvalidTimeType}};
    for (const Case& c : cases)
        EXPECT_EQ(STime::Frames2TimeType(c.fps, c.drop), c.unit) << c.fps;
    EXPECT_EQ(STime(12.0).GetLongValue(STime::Frames2TimeType(29, false)), 0);

    std::vector<STimeTypePair> pairs = {{STime(2.0), 1}, {STime(1.0), 2}, {STime(1.000001), 3}, {STime(0.5), 4}};
    std::stable_sort(pairs.begin(), pairs.end(), STimeTypePairCompare());
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0].second, 4u);
    // Times within the tolerance keep their order: they are equivalent.
    EXPECT_EQ(pairs[1].second, 2u);
    EXPECT_EQ(pairs[2].second, 3u);
    EXPECT_EQ(pairs[3].second, 1u);
}

} // namespace
