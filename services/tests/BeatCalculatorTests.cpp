#include "SBeatCalculator.h"
#include "SCueBeatInfo.h"
#include "SMode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

SCueBeatInfo Series(const std::vector<double>& times, float strength = 1.0f)
{
    SCueBeatInfo series;
    for (double t : times)
        series.Add(SCueBeat(t, strength, 1.0f));
    return series;
}

} // namespace

TEST(ModeTest, CountsWholeNumbersAndPicksTheLowerOfEqualBuckets)
{
    SMode mode;
    for (int i = 0; i < 3; ++i) {
        mode.AddSample(7);
        mode.AddSample(5);
    }
    mode.AddSample(-1);
    mode.AddSample(300);
    mode.AddSample(2.5f); // rounds to 3
    mode.AddSample(-0.7f);
    EXPECT_EQ(mode.GetSamples(), 7);
    EXPECT_EQ(mode.GetBucket(3), 1);
    EXPECT_EQ(mode.CalcMode(), 5);
    EXPECT_EQ(mode.GetMode2(), 7);
    EXPECT_EQ(mode.GetItems(), 3);
    EXPECT_FLOAT_EQ(mode.GetStrength(), 3.0f / 7.0f);
    mode.InitMode();
    EXPECT_EQ(mode.GetSamples(), 0);
    EXPECT_EQ(mode.CalcMode(), 0);
    EXPECT_FLOAT_EQ(mode.GetStrength(), 0.0f);
}

TEST(BeatCalculatorTest, EvaluatesPointsAgainstTheGrid)
{
    SBeatCalculator calc(120.0f); // tolerance 0.2 beats, meter 8, origin 0
    EXPECT_FLOAT_EQ(calc.GetTolerance(), 0.2f);
    SCueBeat hit(1.02, 1.0f, 0.0f);
    EXPECT_EQ(calc.EvaluateTime(hit), 2);
    EXPECT_NEAR(hit.m_BeatNumber, 2.04f, 1e-5);
    EXPECT_FALSE(hit.m_bOnMeter);
    EXPECT_EQ(calc.GetMisses(), 0);
    EXPECT_FLOAT_EQ(calc.GetHitScore(), 1.5f); // 1 + 0.5 × strength

    SCueBeat miss(1.15, 1.0f, 0.0f);
    EXPECT_EQ(calc.EvaluateTime(miss), 2);
    EXPECT_EQ(calc.GetMisses(), 1);
    EXPECT_NEAR(calc.GetAvgDeviation(), 0.3f, 1e-5);
    EXPECT_EQ(calc.GetEvaluated(), 2);
    EXPECT_NEAR(calc.GetHitPercent(), (1.0f - 0.3f + 0.5f) / 2.0f, 1e-5);

    SCueBeat downbeat(4.0, 2.0f, 0.0f); // beat 8: on the meter
    EXPECT_EQ(calc.EvaluateTime(downbeat), 8);
    EXPECT_TRUE(downbeat.m_bOnMeter);
    EXPECT_NEAR(calc.GetHitScore(), 1.0f - 0.3f + 0.5f + 2.0f * 2.0f, 1e-5);

    // The counter-free form.
    EXPECT_EQ(calc.EvaluateTime(1.02, 0.2f), 2);
    EXPECT_EQ(calc.EvaluateTime(1.15, 0.2f), 0);
    EXPECT_EQ(calc.GetEvaluated(), 3);

    // Times no tempo can reach do not break the arithmetic.
    SCueBeat far(1e30, 1.0f, 0.0f);
    calc.EvaluateTime(far);
    EXPECT_EQ(calc.GetEvaluated(), 4);

    SBeatCalculator zero(0.0f);
    EXPECT_FLOAT_EQ(zero.GetBPM(), 60.0f);
    EXPECT_FLOAT_EQ(zero.GetTolerance(), 0.1f);
}

TEST(BeatCalculatorTest, MeterIsTheMostFrequentGapInBeats)
{
    struct Case {
        float bpm;
        std::vector<double> times;
        int32_t meter;
        int32_t bucket0;
    };
    const std::vector<Case> cases = {
        {120.0f, {0.0, 0.5, 1.0, 1.5}, 1, 0},
        {120.0f, {0.0, 8.0, 16.0}, 16, 0},
        {120.0f, {0.0, 0.65, 1.3, 1.95}, 0, 3}, // 1.3 beats: misses
        {120.0f, {0.0, 0.6, 1.2, 1.8}, 1, 0},   // 1.2 beats counts as 1
        {120.0f, {0.0, 2.0, 4.0, 4.5, 6.5}, 4, 0},
        {0.0f, {0.0, 3.0, 6.0}, 3, 0},         // 0 BPM counts as 60
        {120.0f, {0.0, 1000.0, 2000.0}, 0, 0}, // 4000 beats: beyond the histogram
        {120.0f, {5.0}, 0, 0},
    };
    for (const Case& c : cases) {
        SBeatCalculator calc;
        SCueBeatInfo series = Series(c.times);
        EXPECT_EQ(calc.AnalyzeMeter(series, c.bpm), c.meter) << c.times.size() << " points at " << c.bpm;
        EXPECT_EQ(calc.GetHistogram().GetBucket(0), c.bucket0);
    }
}

TEST(BeatCalculatorTest, TempoSweepRatesAndKeepsTheBestTen)
{
    SCueBeatInfo series = Series({0.0, 1.0, 2.0, 3.0});
    SBeatCalculator calc;
    STempoRatings ratings;
    // Every tempo of 59 to 61 hits all four points: the slowest wins.
    EXPECT_FLOAT_EQ(calc.AnalyzeSeriesForBpm(series, ratings, 59.0f, 61.0f, 1.0f), 59.0f);
    ASSERT_EQ(ratings.size(), 3u);
    for (const STempoRating& r : ratings)
        EXPECT_FLOAT_EQ(r.m_Score, 4.5f) << r.m_Tempo; // 1 + 2 (beat 0 on the meter) + 3 × 0.5
    // The array is not emptied first.
    calc.AnalyzeSeriesForBpm(series, ratings, 59.0f, 61.0f, 1.0f);
    EXPECT_EQ(ratings.size(), 6u);

    STempoRatings wide;
    SBeatCalculator fresh;
    EXPECT_FLOAT_EQ(fresh.AnalyzeSeriesForBpm(series, wide, 40.0f, 69.0f, 1.0f), 59.0f);
    ASSERT_EQ(wide.size(), 10u);
    EXPECT_FLOAT_EQ(wide.front().m_Score, 4.5f);
    for (size_t i = 1; i < wide.size(); ++i)
        EXPECT_GE(wide[i - 1].m_Score, wide[i].m_Score);

    // A sweep that cannot advance rates nothing.
    STempoRatings none;
    EXPECT_FLOAT_EQ(fresh.AnalyzeSeriesForBpm(series, none, 40.0f, 69.0f, 0.0f), 0.0f);
    EXPECT_TRUE(none.empty());
}

TEST(BeatCalculatorTest, GuessTakesTheTempoThatWinsForMostOrigins)
{
    SBeatCalculator calc;
    SCueBeatInfo two = Series({0.0, 0.5});
    EXPECT_EQ(calc.GuessBPM(two), 0);
    EXPECT_EQ(calc.GetHistogram().GetSamples(), 0);

    // Eight beats at 120 BPM: every tempo under which all points still hit
    // scores the same and the slowest of them wins for the first origin; the
    // later origins vote for other tempos.
    SCueBeatInfo beats = Series({0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5});
    EXPECT_EQ(calc.GuessBPM(beats), 117);
    EXPECT_EQ(calc.GetHistogram().GetSamples(), 7);
    EXPECT_EQ(calc.GetHistogram().GetBucket(117), 2);
    EXPECT_EQ(calc.GetMeter(), 1);

    // The test grid carries no strength: only the deviation of misses counts.
    SCueBeatInfo grid;
    grid.BuildTestGrid(SRangeTime(STime(0.0), STime(4.0)), 120.0f);
    ASSERT_EQ(grid.size(), 8u);
    EXPECT_EQ(grid[3].m_Time, STime(1.5));
    EXPECT_FLOAT_EQ(grid[3].m_BeatNumber, 3.0f);
    EXPECT_EQ(calc.GuessBPM(grid), 43);

    // A range or tempo that would make a huge grid makes none.
    SCueBeatInfo huge;
    huge.BuildTestGrid(SRangeTime(STime(0.0), STime(1e9)), 120.0f);
    EXPECT_TRUE(huge.empty());
}
