/*
 * Runs SKiruTester over small hand-made cues whose possible versions can be worked out by hand,
 * then over generated ones. The tester lays a grid of start blocks against durations, searches for
 * a version in each cell, and grades what it finds by the approvals of its transitions. It keeps
 * its cells between runs, so a later run can tell whether a version was lost or has appeared.
 * Other tests cover shifted and custom lengths, the one-line summary and the logged report.
 */
#include "KiruTestSupport.h"

#include "SBlockingStats.h"
#include "SKiruTester.h"
#include "SLog.h"

#include <algorithm>
#include <list>
#include <string>

using namespace kirutest;

namespace {

class KiruTesterTest : public BlockFileTest {
protected:
    void SetUp() override
    {
        BlockFileTest::SetUp();
        // Parsed afresh for each test, so changes a test makes to endings, approvals or preview
        // settings do not reach the next one.
        Parse(Gen::FileXML({
            // A B E closes at 7 s, A B C D at 8 s; approvals 1 on A B and B E,
            // 2 on C D.
            MakeCue(1, "Graded",
                    {{"A", 2, kBeg, {2}, {{2, 1}}},
                     {"B", 2, 0, {3, 5}, {{5, 1}}},
                     {"C", 2, 0, {4}, {{4, 2}}},
                     {"D", 2, kEnd, {}},
                     {"E", 3, kEnd, {}},
                     {"F", 2, kBeg | kUnused, {2}}}),
            MakeCue(12, "Sky", {{"A", 4, kBeg, {2}}, {"B", 4, 0, {3}}, {"C", 4, kEnd, {}}}, 96.6),
            MakeCue(3, "Hidden", {{"A", 4, kBeg | kUnused, {2}}, {"B", 4, kEnd, {}}}),
        }));
        m_Graded = Cue("1");
        m_Sky = Cue("12");
        m_Hidden = Cue("3");
    }
    // The custom length is shared by all testers, not held in one, so a temporary can reset it.
    // Doing so here clears it even when a test stops at a failed assertion.
    void TearDown() override { SKiruTester().SetUserCustomLength(0.0); }

    // Testers are given raw pointers to these cues, which the fixture keeps alive until after the
    // test body has ended.
    std::unique_ptr<SCueBlockingInfo> m_Graded, m_Sky, m_Hidden;
};

} // namespace

TEST_F(KiruTesterTest, GridOfStartsAndLengths)
{
    SKiruTester tester(m_Graded.get());
    ASSERT_EQ(tester.GetNumStarts(), 1); // F is Unused
    EXPECT_EQ(tester.GetStartBlock(0), m_Graded->Get(1));
    EXPECT_EQ(tester.GetStartBlock(1), nullptr);
    // Index 0 is 1 s and index 24 is 25 s; the last of the 30 entries jumps to 2000 s.
    EXPECT_EQ(tester.GetDurationValue(0), STime(1.0));
    EXPECT_EQ(tester.GetDurationValue(24), STime(25.0));
    EXPECT_EQ(tester.GetDurationValue(29), STime(2000.0));
    EXPECT_EQ(tester.GetNumDurations(), 30);

    // Just two sums are possible from A: 2 + 2 + 3 = 7 s through E and 2 + 2 + 2 + 2 = 8 s through
    // D. On a first run there is no earlier result to differ from, so each cell counts as
    // unchanged.
    tester.TestAllCells();
    const SKiruTester::TestCellMap& map = tester.GetTestCellMap();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at(1).size(), 30u);
    for (const auto& [duration, cell] : map.at(1)) {
        SCOPED_TRACE(duration);
        EXPECT_TRUE(cell.GetTestPerformed());
        EXPECT_EQ(cell.GetChangedState(), kChangedUnchanged);
        EXPECT_EQ(cell.VariationExists(), duration == 7.0 || duration == 8.0);
    }
    EXPECT_EQ(tester.GetTestCell(1, STime(7.0))->GetApproval(), 1);
    EXPECT_EQ(tester.GetTestCell(1, STime(8.0))->GetApproval(), 2); // 1, none, 2
    // B is not a beginning block, so it has no row in the grid and the lookup gives null.
    EXPECT_EQ(tester.GetTestCell(2, STime(7.0)), nullptr);
    // Counts versions per block number: B (2) is in both versions, E (5) in the 7 s one alone.
    EXPECT_EQ(tester.GetUsageTally()[2], 2);
    EXPECT_EQ(tester.GetUsageTally()[5], 1);

    // The ending goes: the 7 s cell loses its version; it comes back after.
    m_Graded->Get(5)->SetEnding(false);
    // The same tester must run again, because the changed state compares each cell with its own
    // previous result. The 8 s version does not use E and stays unchanged.
    tester.TestAllCells();
    EXPECT_EQ(tester.GetTestCell(1, STime(7.0))->GetChangedState(), kChangedLost);
    EXPECT_EQ(tester.GetTestCell(1, STime(8.0))->GetChangedState(), kChangedUnchanged);
    EXPECT_EQ(tester.GetTestCell(1, STime(7.0))->GetApproval(), 1); // the last version's grade
    m_Graded->Get(5)->SetEnding(true);
    tester.TestAllCells();
    EXPECT_EQ(tester.GetTestCell(1, STime(7.0))->GetChangedState(), kChangedNowExists);

    // Approving a version's transitions regrades its cell.
    SKiruID id(m_Graded.get(), 1, STime(8.0));
    // The 8 s version is A B C D. Its transitions are all set to 1, which fills in the missing
    // approval of B-C and replaces the 2 on C-D.
    EXPECT_TRUE(tester.SetVariationCompatApproval(id));
    EXPECT_EQ(m_Graded->Get(2)->GetCompatApproval(3), 1);
    EXPECT_EQ(m_Graded->Get(3)->GetCompatApproval(4), 1);
    // Cells store their grade, so a changed approval shows only after this call.
    tester.RetestAllCompatApprovals();
    EXPECT_EQ(tester.GetTestCell(1, STime(8.0))->GetApproval(), 1);
    // No version lasts 20 s, so there are no transitions to approve and the call reports false.
    SKiruID none(m_Graded.get(), 1, STime(20.0));
    EXPECT_FALSE(tester.SetVariationCompatApproval(none));
}

TEST_F(KiruTesterTest, GradeIsTheWorstApprovalOfTheTransitions)
{
    // A B C D at 8 s: the approvals of A-B, B-C and C-D.
    struct Case {
        eCompatApproval ab, bc, cd, grade;
    };
    // Worst is not the highest number: from best to worst the order is 1, 0, 2, 3. So 1, 0, 1
    // gives 0, since one ungraded transition spoils the approval, while 1, 0, 2 gives 2.
    const Case cases[] = {{1, 0, 2, 2}, {1, 1, 1, 1}, {1, 0, 1, 0}, {3, 0, 2, 3}, {2, 1, 3, 3}};
    KIRU engine;
    // One search serves all cases. The grade is read from the cue's current approvals, so changing
    // them needs no new version.
    ASSERT_TRUE(engine.Initialize(SKiruID(m_Graded.get(), 1, STime(8.0)), STime(0.0)));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.ab) << int(c.bc) << int(c.cd));
        ASSERT_TRUE(m_Graded->Get(1)->SetCompatApproval(2, c.ab));
        ASSERT_TRUE(m_Graded->Get(2)->SetCompatApproval(3, c.bc));
        ASSERT_TRUE(m_Graded->Get(3)->SetCompatApproval(4, c.cd));
        EXPECT_EQ(SKiruTester::CombinedApproval(engine), c.grade);
    }
}

TEST_F(KiruTesterTest, OffsetsAndCustomLengths)
{
    SKiruTester tester(m_Graded.get());
    // The offset shifts the grid's durations: 7 s becomes 7.5 s, and no cell is left at 7.0.
    tester.CreateTestCellMap(0.5);
    EXPECT_NE(tester.GetTestCell(1, STime(7.5)), nullptr);
    EXPECT_EQ(tester.GetTestCell(1, STime(7.0)), nullptr);
    EXPECT_DOUBLE_EQ(tester.GetDurationOffset(), 0.5);
    tester.SetDurationOffset(1.0);
    EXPECT_EQ(tester.GetDurationValue(0), STime(2.0));

    // A custom length adds a cell at exactly 45 s, not moved by the duration offset; setting it to
    // 0 takes the cell away again.
    tester.SetUserCustomLength(45.0);
    EXPECT_NE(tester.GetTestCell(1, STime(45.0)), nullptr);
    tester.SetUserCustomLength(0.0);
    EXPECT_EQ(tester.GetTestCell(1, STime(45.0)), nullptr);
    EXPECT_DOUBLE_EQ(SKiruTester::GetUserCustomLength(), 0.0);
}

TEST_F(KiruTesterTest, WithoutStartsOrBlockingNothingIsTested)
{
    // The only beginning block of this cue is also unused, so the grid has no rows.
    SKiruTester hidden(m_Hidden.get());
    EXPECT_EQ(hidden.GetNumStarts(), 0);
    hidden.TestAllCells();
    EXPECT_TRUE(hidden.GetTestCellMap().empty());

    SKiruTester none;
    EXPECT_FALSE(none.HasBlocking());
    none.TestAllCells();
    EXPECT_TRUE(none.GetTestCellMap().empty());
    SString line(u"untouched");
    none.CueNutritionalValueTest(line);
    EXPECT_EQ(line.ToUTF8(), "untouched");
    EXPECT_FALSE(none.ConductTest(STime(10.0), 1));
}

TEST_F(KiruTesterTest, OneLineSummary)
{
    ASSERT_TRUE(m_Sky->SetPreviewLength(STime(15.0)));
    ASSERT_TRUE(m_Sky->SetPreviewStartBlock(1));
    SKiruTester tester(m_Sky.get());
    SString line;
    tester.CueNutritionalValueTest(line);
    // The tempo of 96.6 is cut to 96, not rounded to 97. The last field joins the preview length,
    // with two decimals, and its start block.
    EXPECT_EQ(line.ToUTF8(), "12\tSky\t96\t\t1\t1\t3\tA, B, C\t15.00 #1");
    EXPECT_EQ(tester.GetNumDurations(), 0);

    // Once canceled, the summary leaves the caller's string as it was.
    tester.CancelTest(true);
    SString canceled(u"before");
    tester.CueNutritionalValueTest(canceled);
    EXPECT_EQ(canceled.ToUTF8(), "before");
}

TEST_F(KiruTesterTest, MegaTestLogsItsFindings)
{
    SLog::Get()->Clear();
    // History must be switched on before the run for the messages to be kept; it is set back to 0
    // once they have been copied out.
    SLog::Get()->SetMaxNumHistoryLogs(2000);
    SKiruTester tester(m_Graded.get());
    tester.LogMegaTest();
    std::list<SLogMessage> logs;
    SLog::Get()->GetLogs(logs);
    SLog::Get()->SetMaxNumHistoryLogs(0);
    std::vector<std::string> texts;
    for (const SLogMessage& m : logs)
        texts.push_back(m.GetMessage().ToUTF8());
    auto has = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    // Some messages end in a measured time that differs from run to run, so only their beginning
    // can be compared.
    auto begins = [&](const std::string& text) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(text, 0) == 0; });
    };
    EXPECT_TRUE(has("=== PartWell Mega Test ==="));
    EXPECT_TRUE(has("Mega Test for Cue: Graded"));
    // Below 10 s the lengths without a version; 6.5 to 8 s have one.
    EXPECT_TRUE(begins("3.0 has 0 variations, time = "));
    // A version must be longer than the wanted length less 0.5 s. For 8.5 s that limit is 8.0 s,
    // which the 8 s version equals but does not exceed.
    EXPECT_TRUE(begins("8.5 has 0 variations, time = "));
    EXPECT_FALSE(begins("7.0 has"));
    // From 10 s on fewer than three versions are reported.
    EXPECT_TRUE(begins("10.0 has 0 variations, time = "));
    EXPECT_TRUE(has("0.8 compat average")); // 4 successors of 5 used blocks
    EXPECT_TRUE(has("Block Usage Counter="));
    // Indexed by block number, so entry 0 stays 0. Lengths 6.5 and 7 give A B E, 7.5 and 8 give A
    // B C D: A and B count 4, while C, D and E count 2.
    std::string tally = "0 4 4 2 2 2 ";
    for (int i = 6; i < 100; ++i)
        tally += "0 ";
    EXPECT_TRUE(has(tally));
    EXPECT_TRUE(begins("=== PartWell Mega Test Complete ==="));

    SBlockingStats stats;
    EXPECT_FALSE(stats.HasBlocking());
    EXPECT_FLOAT_EQ(stats.GetCompatAverage(), 0.0f);
    stats.SetBlocking(m_Graded.get());
    EXPECT_FLOAT_EQ(stats.GetCompatAverage(), 4.0f / 5.0f);
}

TEST_F(KiruTesterTest, GridOverGeneratedCuesHoldsOnlyValidVersions)
{
    for (uint64_t seed = 11; seed <= 13; ++seed) {
        Gen generator(seed);
        Parse(Gen::FileXML({generator.MakeCue(1, 10, 60)}));
        auto cue = Cue("1");
        SKiruTester tester(cue.get());
        tester.TestAllCells();
        int32_t cells = 0, found = 0;
        for (const auto& [start, durations] : tester.GetTestCellMap()) {
            EXPECT_TRUE(cue->Get(static_cast<uint32_t>(start))->IsBeginning());
            for (const auto& [duration, cell] : durations) {
                ++cells;
                EXPECT_TRUE(cell.GetTestPerformed());
                // The validity check assumes a start block that can be lengthened, so other starts
                // are counted as cells but not searched again.
                if (!cell.VariationExists() || cue->Get(static_cast<uint32_t>(start))->NotLengthable())
                    continue;
                ++found;
                KIRU engine;
                // A fresh engine must find a version wherever the tester reported one.
                ASSERT_TRUE(engine.Initialize(SKiruID(cue.get(), start, STime(duration)), STime(0.0)));
                ExpectValidVersion(engine, start, duration, 0.0,
                                   "seed " + std::to_string(seed) + " start " + std::to_string(start) + " length " +
                                       std::to_string(duration));
            }
        }
        EXPECT_EQ(cells, tester.GetNumStarts() * 30);
        // Guards against a pass in which no version was checked at all.
        EXPECT_GT(found, 0);
        SString line;
        tester.CueNutritionalValueTest(line);
        EXPECT_EQ(line.ToUTF8().rfind("1\tCue 1\t", 0), 0u) << line.ToUTF8();
    }
}
