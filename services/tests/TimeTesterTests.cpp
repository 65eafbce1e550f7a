/*
 * Runs the time arithmetic self-test and judges it by what it leaves in the shared log. Each test
 * works on one process-wide SLog, so the fixture opens an empty history before it and empties and
 * closes it afterwards. The checks write into that history, and Lines() turns it back into strings
 * that the tests compare by position.
 */
#include "SLog.h"
#include "STimeTester.h"

#include <gtest/gtest.h>

#include <list>

namespace {

// The log's history holds what the checks wrote.
class TimeTesterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // History has to be on before a check runs; 1000 entries leave ample room for the 56 lines
        // of a full run.
        SLog::Get()->SetMaxNumHistoryLogs(1000);
        SLog::Get()->Clear();
    }
    void TearDown() override
    {
        SLog::Get()->Clear();
        SLog::Get()->SetMaxNumHistoryLogs(0);
    }
    static std::vector<std::string> Lines()
    {
        std::list<SLogMessage> logs;
        SLog::Get()->GetLogs(logs);
        std::vector<std::string> lines;
        for (const SLogMessage& m : logs) {
            // A message of another type fails the test, yet its text is still collected, so the
            // positions stay true to the log.
            EXPECT_EQ(m.GetType(), kLogTestResult);
            lines.push_back(m.GetMessage().ToUTF8());
        }
        return lines;
    }
};

TEST_F(TimeTesterTest, RunAllPassesAndWritesFourLinesPerCheck)
{
    STimeTester tester;
    EXPECT_TRUE(tester.RunAll());
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 56u);
    EXPECT_EQ(lines[0], "START Test AddSub1 Compare Secs");
    EXPECT_EQ(lines[1], "Starting Value = 212.00000000000000000");
    EXPECT_EQ(lines[3], "END Test AddSub1 Compare Secs      :      PASSED");
    EXPECT_EQ(lines[8], "START Test AddSub1 Compare TimeValue");
    EXPECT_EQ(lines[9], "Starting Value = 9349200"); // 212 s at 44100 Hz, no sample lost
    EXPECT_EQ(lines[25], "Starting Value = 3748500");
    EXPECT_EQ(lines[52], "START Test All 1 Secs");
    EXPECT_EQ(lines[53], "Starting Value = 19606860"); // 444.6 s
    EXPECT_EQ(lines[55], "END Test All 1 Secs      :      PASSED");
    for (size_t i = 3; i < lines.size(); i += 4)
        EXPECT_NE(lines[i].find("PASSED"), std::string::npos) << lines[i];
}

TEST_F(TimeTesterTest, ACheckFailsBeyondTheToleranceOrOneSample)
{
    using Step = STimeTester::SStep;
    struct Row {
        bool timeValue;
        double drift;
        bool passes;
    };
    // In seconds, a drift of 0.000005 passes and 0.00002 fails. In samples the limit is not
    // symmetric: half a sample below the start passes, half a sample above fails.
    const std::vector<Row> rows{
        {false, 0.5e-5, true}, {false, 2e-5, false}, {true, -0.5 / 44100.0, true}, {true, 0.5 / 44100.0, false}};
    for (const Row& row : rows) {
        SLog::Get()->Clear();
        // The 10 s steps cancel out, so the chain ends at 85 s plus the drift and the drift alone
        // decides the verdict.
        const std::vector<Step> chain{{STimeTester::kAdd, STime(10.0)},
                                      {STimeTester::kSubtract, STime(10.0)},
                                      {STimeTester::kAdd, STime(row.drift)}};
        EXPECT_EQ(STimeTester::RunCheck(SString(u"Drift"), row.timeValue, STime(85.0), chain), row.passes) << row.drift;
        const std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[3], std::string(row.passes ? "END Test Drift      :      PASSED" : "END Test Drift      :      FAILED"));
    }
}

TEST_F(TimeTesterTest, TestDoubleShowsWhyTimesCompareWithATolerance)
{
    STimeTester tester;
    EXPECT_TRUE(tester.TestDouble());
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "The Initial variables are dFirst = 13579.679, dSecond = 12345.345");
    EXPECT_EQ(lines[10], "Comparing the last result to dFirst yeilds NOT EQUAL");
}

} // namespace
