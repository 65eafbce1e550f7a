#include "STapTempo.h"

#include <gtest/gtest.h>

// Drives the stopwatch clock by hand.
class TapTempoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        STimer::SetTimeSource([this] { return m_Now; });
    }
    void TearDown() override { STimer::SetTimeSource({}); }
    void Advance(double seconds) { m_Now += seconds * 1000.0; }

    double m_Now = 1000.0;
};

TEST_F(TapTempoTest, FourValidTapsAfterAPauseGiveTheTempo)
{
    STapTempo tap(100.0f);
    Advance(5.0);
    EXPECT_FALSE(tap.Tap()); // starts the series
    for (int i = 0; i < 3; ++i) {
        Advance(0.5);
        EXPECT_FALSE(tap.Tap());
        EXPECT_EQ(tap.GetNumOfValidTaps(), i + 1);
    }
    Advance(0.5);
    EXPECT_TRUE(tap.Tap());
    EXPECT_EQ(tap.GetLongBPM(), 120);
    EXPECT_EQ(tap.GetNumOfValidTaps(), 0);

    // The next reading needs four more taps and blends nothing older.
    for (int i = 0; i < 3; ++i) {
        Advance(0.4);
        EXPECT_FALSE(tap.Tap());
    }
    Advance(0.4);
    EXPECT_TRUE(tap.Tap());
    EXPECT_EQ(tap.GetLongBPM(), 150);
}

TEST_F(TapTempoTest, BouncesAndLongPausesAreNotCounted)
{
    STapTempo tap;
    EXPECT_EQ(tap.GetLongBPM(), 100);
    Advance(0.5);
    EXPECT_FALSE(tap.Tap()); // 0.5 s after creation: valid
    EXPECT_EQ(tap.GetNumOfValidTaps(), 1);
    const float average = tap.GetAverage();
    Advance(0.05);
    EXPECT_FALSE(tap.Tap());
    EXPECT_EQ(tap.GetNumOfValidTaps(), 1);
    EXPECT_FLOAT_EQ(tap.GetAverage(), average);

    for (int i = 0; i < 6; ++i) {
        Advance(3.0);
        EXPECT_FALSE(tap.Tap());
        EXPECT_EQ(tap.GetNumOfValidTaps(), 0);
        EXPECT_EQ(tap.GetNumTapsRequired(), 4);
    }
    EXPECT_EQ(tap.GetLongBPM(), STapTempo(60.0f / average).GetLongBPM());
}

TEST_F(TapTempoTest, ABounceRepeatsTheNewestIntervalAndAReadingRestartsFromItsMean)
{
    STapTempo tap(100.0f);
    Advance(5.0);
    EXPECT_FALSE(tap.Tap());
    for (double interval : {0.4, 0.7, 0.5}) {
        Advance(interval);
        EXPECT_FALSE(tap.Tap());
    }
    // Exactly 0.1 s is a bounce: 0.4 drops out and 0.5 is held twice.
    Advance(0.1);
    EXPECT_FALSE(tap.Tap());
    EXPECT_EQ(tap.GetNumOfValidTaps(), 3);
    Advance(0.3);
    EXPECT_TRUE(tap.Tap()); // 0.7, 0.5, 0.5, 0.3
    EXPECT_EQ(tap.GetLongBPM(), 120);
    // The reading's mean replaced every interval: one more tap at that mean
    // leaves the tempo as it was.
    Advance(0.5);
    EXPECT_FALSE(tap.Tap());
    EXPECT_EQ(tap.GetLongBPM(), 120);
}

TEST_F(TapTempoTest, WholeTempoRoundsToTheNearest)
{
    struct Case {
        float bpm;
        int32_t expected;
    };
    for (const Case& c : {Case{100.0f, 100}, Case{150.0f, 150}, Case{100.7f, 101}, Case{100.3f, 100}}) {
        STapTempo tap(c.bpm);
        EXPECT_EQ(tap.GetLongBPM(), c.expected) << c.bpm;
    }
    EXPECT_EQ(STapTempo(0.0f).GetLongBPM(), 0);
}

TEST_F(TapTempoTest, SimulatorTapsAtItsPeriod)
{
    // A clock that moves on by a millisecond each time it is read.
    STimer::SetTimeSource([this] { return m_Now += 1.0; });
    STapTempo tap;
    tap.TestTapSimulator(0.5f);
    EXPECT_EQ(tap.GetLongBPM(), 120);
    EXPECT_EQ(tap.GetNumOfValidTaps(), 3);
}
