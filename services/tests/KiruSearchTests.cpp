#include "KiruTestSupport.h"

#include "KIRU_New.h"
#include "REVOBase.h"
#include "REVODatabase.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kirutest;

namespace {

// Small cues, each showing one rule of the search.
std::vector<tf::gen::GeneratedCue> FixtureCues()
{
    return {
        MakeCue(1, "Solo", {{"Main A", 30, kBeg | kEnd, {}}}),
        MakeCue(2, "Chain", {{"Intro", 4, kBeg, {2}}, {"Loop", 4, 0, {2, 3}}, {"End", 4, kEnd, {}}}),
        MakeCue(3, "Repeat", {{"A", 1, kBeg, {1, 2}}, {"B", 1, kEnd, {}}}),
        MakeCue(4, "Repeat free", {{"A", 1, kBeg | kFree, {1, 2}}, {"B", 1, kEnd, {}}}),
        MakeCue(5, "Fixed", {{"A", 4, kBeg | kFixed, {2}}, {"B", 4, 0, {3}}, {"C", 4, kFade, {4}}, {"D", 4, kEnd, {}}}),
        MakeCue(6, "Unused",
                {{"A", 2, kBeg, {2, 3}}, {"B", 2, kUnused | kEnd, {}}, {"C", 2, 0, {4}}, {"D", 2, kEnd, {}}}),
        MakeCue(7, "Fade", {{"A", 4, kBeg, {2}}, {"B", 10, kFade, {}}}),
        MakeCue(8, "Loop", {{"A", 4, kBeg, {2}}, {"B", 4, 0, {3}}, {"C", 4, 0, {1, 4}}, {"D", 4, kEnd, {}}}),
        MakeCue(9, "Short", {{"A", 15, kBeg, {2}}, {"B", 15, 0, {3}}, {"C", 15, kEnd, {}}}),
        MakeCue(
            10, "Long",
            {{"A", 25, kBeg, {2}}, {"B", 25, 0, {3}}, {"C", 25, kEnd, {}}, {"D", 10, kBeg, {5}}, {"E", 10, kEnd, {}}}),
        MakeCue(11, "Windows",
                {{"A", 5, kBeg, {2, 3, 4}}, {"B", 3, 0, {}}, {"C", 8.5, kEnd, {}}, {"D", 5.5, kEnd, {}}}),
        MakeCue(12, "Dead end", {{"A", 5, kBeg, {2, 3}}, {"B", 3, 0, {}}, {"C", 8.5, kEnd, {}}}),
        MakeCue(13, "Empty blocks", {{"A", 0, kBeg, {2}}, {"B", 0, 0, {1}}}),
        MakeCue(14, "Even", {{"A", 30, kBeg, {2}}, {"B", 30, kEnd, {}}, {"C", 30, kBeg, {4}}, {"D", 30, kEnd, {}}}),
        MakeCue(15, "Twins", {{"A", 35, kBeg, {2}}, {"B", 35, kEnd, {}}, {"C", 35, kBeg, {4}}, {"D", 35, kEnd, {}}}),
        MakeCue(16, "Order", {{"A", 4, kEnd, {}}, {"B", 4, kBeg, {1, 3}}, {"C", 4, kEnd, {}}}),
    };
}

class KiruSearchTest : public BlockFileTest {
protected:
    void SetUp() override
    {
        BlockFileTest::SetUp();
        Parse(Gen::FileXML(FixtureCues()));
    }
    SCueBlockingInfo& Fixture(int32_t uid)
    {
        auto& slot = m_Cues[uid];
        if (!slot)
            slot = Cue(std::to_string(uid));
        return *slot;
    }
    KIRU Search(int32_t uid, int32_t start, double length, double upper = 0.0, bool loop = false, bool* found = nullptr)
    {
        KIRU engine;
        SKiruID id(&Fixture(uid), start, STime(length));
        id.m_bLoopMode = loop;
        const bool ok = engine.Initialize(id, STime(upper));
        if (found)
            *found = ok;
        return engine;
    }

private:
    std::map<int32_t, std::unique_ptr<SCueBlockingInfo>> m_Cues;
};

// A clock for the search stopwatch that moves only when told.
struct ManualClock {
    double now = 0.0;
    double step = 0.0; // added after every reading
    int reads = 0;
    STimer::TimeSource Source()
    {
        return [this] {
            ++reads;
            const double t = now;
            now += step;
            return t;
        };
    }
};

} // namespace

TEST_F(KiruSearchTest, VersionsFollowTheRulesOfTheSearch)
{
    struct Case {
        const char* what;
        int32_t uid, start;
        double length, upper;
        bool loop;
        bool found;
        std::vector<int32_t> blocks;
        double total, fade;
    };
    const Case cases[] = {
        {"one-slot version", 1, 1, 30, 0, false, true, {1}, 30, 0},
        {"one-slot cue cannot grow", 1, 1, 40, 0, false, false, {}, 0, 0},
        {"chain in order", 2, 1, 12, 0, false, true, {1, 2, 3}, 12, 0},
        {"a block twice in a row", 2, 1, 16, 0, false, true, {1, 2, 2, 3}, 16, 0},
        {"never three times in a row", 2, 1, 20, 0, false, false, {}, 0, 0},
        {"explicit upper bound", 2, 1, 14, 16.2, false, true, {1, 2, 2, 3}, 16, 0},
        {"default window is half a second", 2, 1, 14, 0, false, false, {}, 0, 0},
        {"an end at exactly L + 0.5 s fits", 2, 1, 11.5, 0, false, true, {1, 2, 3}, 12, 0},
        {"an end at exactly L - 0.5 s does not", 2, 1, 12.5, 0, false, false, {}, 0, 0},
        {"candidates follow the placed block, wrapping", 16, 2, 8, 0, false, true, {2, 3}, 8, 0},
        {"length of 0", 2, 1, 0, 0, false, false, {}, 0, 0},
        {"start block twice", 3, 1, 3, 0, false, true, {1, 1, 2}, 3, 0},
        {"start block three times", 3, 1, 4, 0, false, false, {}, 0, 0},
        {"no loop dampers allow three", 4, 1, 4, 0, false, true, {1, 1, 1, 2}, 4, 0},
        {"no loop dampers allow more", 4, 1, 6, 0, false, true, {1, 1, 1, 1, 1, 2}, 6, 0},
        {"not lengthable: own order", 5, 1, 100, 0, false, true, {1, 2, 3}, 12, 0},
        {"not lengthable: any length", 5, 1, 3, 0, false, true, {1, 2, 3}, 12, 0},
        {"unused block is skipped", 6, 1, 4, 0, false, false, {}, 0, 0},
        {"way around an unused block", 6, 1, 6, 0, false, true, {1, 3, 4}, 6, 0},
        {"unused block as start", 6, 2, 2, 0, false, true, {2}, 2, 0},
        {"fade cut to the middle", 7, 1, 9, 0, false, true, {1, 2}, 9, 2},
        {"no cut within 2 s of the upper bound", 7, 1, 5, 0, false, false, {}, 0, 0},
        {"no cut exactly 2 s before the upper bound", 7, 1, 5.5, 0, false, false, {}, 0, 0},
        {"cut raised to 2 s", 7, 1, 5.8, 0, false, true, {1, 2}, 6, 2},
        {"cut lowered to the block", 7, 1, 14.2, 0, false, true, {1, 2}, 14, 2},
        {"loop closes past the upper bound", 8, 1, 10, 0, true, true, {1, 2, 3}, 12, 0},
        {"without loop mode no such end", 8, 1, 10, 0, false, false, {}, 0, 0},
        {"loop goes no deeper once at the upper bound", 8, 1, 7.5, 0, true, false, {}, 0, 0},
        {"without loop mode on an ending", 8, 1, 16, 0, false, true, {1, 2, 3, 4}, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool found = false;
        const KIRU v = Search(c.uid, c.start, c.length, c.upper, c.loop, &found);
        ASSERT_EQ(found, c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(SlotBlocks(v), c.blocks);
        EXPECT_EQ(v.GetLength(), STime(c.total));
        EXPECT_EQ(v.GetFadeableLength(), STime(c.fade));
        EXPECT_FALSE(v.WasSearchTimedOut());
        if (!Fixture(c.uid).Get(static_cast<uint32_t>(c.start))->NotLengthable())
            ExpectValidVersion(v, c.start, c.length, c.upper, c.what);
    }
}

TEST_F(KiruSearchTest, NextBlockToTryOffersEachBlockOnceInCircularOrder)
{
    KIRU engine;
    engine.SetBlocking(&Fixture(8));
    engine.SetCurrentSlot(0);
    std::vector<int32_t> offered;
    for (int32_t c = engine.NextBlockToTry(2); c != -1; c = engine.NextBlockToTry(c))
        offered.push_back(c);
    EXPECT_EQ(offered, (std::vector<int32_t>{3, 4, 1, 2}));
    EXPECT_EQ(engine.GetFirstTry(), 3);

    // Past slot 0 only successors of the previous slot's block are offered.
    engine.SetCurrentSlot(0);
    engine.SetBlockNum(3);
    engine.SetCurrentSlot(1);
    engine.SetFirstTry(-1);
    offered.clear();
    for (int32_t c = engine.NextBlockToTry(3); c != -1; c = engine.NextBlockToTry(c))
        offered.push_back(c);
    EXPECT_EQ(offered, (std::vector<int32_t>{4, 1}));
}

TEST_F(KiruSearchTest, OriginalLength)
{
    int32_t start = 7;
    EXPECT_EQ(KIRU_New::s_GetOriginalLength(&Fixture(9), start), STime(150.0));
    EXPECT_EQ(start, 0);
    start = 7;
    EXPECT_EQ(KIRU_New::s_GetOriginalLength(&Fixture(10), start), STime(75.0));
    EXPECT_EQ(start, 1);
    // No beginning block leads anywhere: the default, start block untouched.
    start = 7;
    EXPECT_EQ(KIRU_New::s_GetOriginalLength(&Fixture(1), start), STime(150.0));
    EXPECT_EQ(start, 7);
    EXPECT_EQ(KIRU_New::s_GetOriginalLength(nullptr, start), STime(150.0));
    // Exactly 60 s is still too short; of two equally long ones the first stays.
    start = 7;
    EXPECT_EQ(KIRU_New::s_GetOriginalLength(&Fixture(14), start), STime(150.0));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(KIRU_New::s_GetOriginalLength(&Fixture(15), start), STime(70.0));
    EXPECT_EQ(start, 1);

    KIRU engine;
    engine.SetBlocking(&Fixture(10));
    ASSERT_TRUE(engine.BuildOriginalLength(4));
    EXPECT_EQ(SlotBlocks(engine), (std::vector<int32_t>{4, 5}));
    EXPECT_FALSE(engine.BuildOriginalLength(0));
}

TEST_F(KiruSearchTest, SegmentWindowsAreSearchedInTheirOrder)
{
    struct Case {
        int32_t uid;
        double from, to;
        int32_t mode;
        bool found;
        double total;
    };
    // Cue 11 closes at 10.5 s (A D) or 13.5 s (A C); cue 12 only at 13.5 s.
    const Case cases[] = {
        {11, 10, 14, 0, true, 10.5}, // 10-11 first
        {11, 10, 14, 1, true, 13.5}, // 12-13, 11-12, 13-14
        {12, 10, 14, 0, true, 13.5}, // the last window 13-14
        {12, 10, 13, 0, false, 0},   // no window reaches 13.5
        {12, 14, 20, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.uid << " " << c.from << "-" << c.to << " mode " << c.mode);
        KIRU engine;
        engine.SetBlocking(&Fixture(c.uid));
        ASSERT_EQ(engine.SegmentSearch(1, 0, STime(c.from), STime(c.to), c.mode), c.found);
        if (c.found) {
            EXPECT_EQ(engine.GetLength(), STime(c.total));
        }
    }
}

TEST_F(KiruSearchTest, WindowAfterATimedOutOneStartsFromTheSameSlot)
{
    // The first window runs out of time one step in, with a block placed past
    // the start slot; the next windows must start over at that slot.
    KIRU engine;
    engine.SetBlocking(&Fixture(12));
    int reads = 0;
    engine.SetSearchTimeSource([&reads] { return ++reads == 1 ? 0.0 : 3000.0; });
    ASSERT_TRUE(engine.SegmentSearch(1, 0, STime(10.0), STime(14.0), 0));
    EXPECT_EQ(SlotBlocks(engine), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(engine.GetLength(), STime(13.5));
}

TEST_F(KiruSearchTest, SegmentToAnEndBlock)
{
    KIRU engine;
    engine.SetBlocking(&Fixture(2));
    engine.SetCurrentSlot(0);
    // The part before block 3 lies strictly inside the window: 8 s.
    ASSERT_TRUE(engine.SegmentSearch(1, 3, STime(7.5), STime(8.5), 0));
    EXPECT_EQ(SlotBlocks(engine), (std::vector<int32_t>{1, 2, 3}));
    // 12 s before it.
    engine.SetCurrentSlot(0);
    ASSERT_TRUE(engine.SegmentSearch(1, 3, STime(11.5), STime(12.5), 0));
    EXPECT_EQ(SlotBlocks(engine), (std::vector<int32_t>{1, 2, 2, 3}));
    // Both ends of the window are outside it.
    for (double from : {7.0, 8.0}) {
        engine.SetCurrentSlot(0);
        EXPECT_FALSE(engine.SegmentSearch(1, 3, STime(from), STime(from + 1.0), 0)) << from;
    }
}

TEST_F(KiruSearchTest, BasicSegmentKeepsThePartUpToTheTime)
{
    KIRU engine;
    engine.SetBlocking(&Fixture(4));
    engine.SetCurrentSlot(0);
    // From A (no dampers) a close 60 to 64 s on exists; only the slots up to
    // the one holding 2.5 s remain.
    ASSERT_TRUE(engine.BasicSegment(1, STime(2.5)));
    EXPECT_EQ(engine.GetSlotsUsed(), 3);
    EXPECT_EQ(engine.GetLength(), STime(3.0));

    KIRU chain;
    chain.SetBlocking(&Fixture(2));
    chain.SetCurrentSlot(0);
    EXPECT_FALSE(chain.BasicSegment(1, STime(2.5))); // Loop may not repeat enough
}

TEST_F(KiruSearchTest, StopwatchEndsTheSearch)
{
    // Chain at 16 s needs six steps; a clock that moves a second per reading
    // passes 2 s on the third check.
    ManualClock slow;
    slow.step = 1000.0;
    KIRU engine;
    engine.SetSearchTimeSource(slow.Source());
    SKiruID id(&Fixture(2), 1, STime(16.0));
    EXPECT_FALSE(engine.Initialize(id, STime(0.0)));
    EXPECT_TRUE(engine.WasSearchTimedOut());

    ManualClock frozen;
    engine.SetSearchTimeSource(frozen.Source());
    EXPECT_TRUE(engine.Initialize(id, STime(0.0)));
    EXPECT_FALSE(engine.WasSearchTimedOut());
    // Exactly 2 s on the stopwatch is not past the limit.
    int reads = 0;
    engine.SetSearchTimeSource([&reads] { return ++reads == 1 ? 0.0 : 2000.0; });
    EXPECT_TRUE(engine.Initialize(id, STime(0.0)));
    EXPECT_FALSE(engine.WasSearchTimedOut());
    // An impossible length exhausts the search without a time-out.
    EXPECT_FALSE(engine.Initialize(SKiruID(&Fixture(2), 1, STime(13.0)), STime(0.0)));
    EXPECT_FALSE(engine.WasSearchTimedOut());
}

TEST_F(KiruSearchTest, ASearchAgainForgetsTheFadeOfTheLastVersion)
{
    KIRU engine;
    ASSERT_TRUE(engine.Initialize(SKiruID(&Fixture(7), 1, STime(9.0)), STime(0.0)));
    ASSERT_EQ(engine.GetFadeableLength(), STime(2.0));
    ASSERT_TRUE(engine.Initialize(SKiruID(&Fixture(2), 1, STime(12.0)), STime(0.0)));
    EXPECT_EQ(engine.GetFadeableLength(), STime(0.0));
}

TEST_F(KiruSearchTest, BlocksWithoutLengthCannotGrowTheSearchForever)
{
    // A and B lead to each other and add no length: without a depth limit the
    // search would go deeper until memory runs out. With a clock that never
    // moves it must still end.
    ManualClock frozen;
    KIRU engine;
    engine.SetSearchTimeSource(frozen.Source());
    EXPECT_FALSE(engine.Initialize(SKiruID(&Fixture(13), 1, STime(5.0)), STime(0.0)));
    EXPECT_FALSE(engine.WasSearchTimedOut());
    EXPECT_LE(engine.GetSlotsUsed(), KIRU_New::kMaxSearchSlots);
}

TEST_F(KiruSearchTest, SlotQueriesAndSections)
{
    KIRU v = Search(2, 1, 16);
    ASSERT_EQ(v.GetNumSourceClips(), 4);
    EXPECT_EQ(v.GetName().ToUTF8(), "Intro");
    EXPECT_EQ(v.GetBlockInfoForSlot(3), Fixture(2).Get(3));
    EXPECT_EQ(v.GetBlockInfo(0), nullptr);
    EXPECT_EQ(v.GetBlockInfo(4), nullptr);
    EXPECT_TRUE(v.IsSlotSameAsOriginal(1));
    v.ShortenSlot(1, STime(1.0));
    EXPECT_FALSE(v.IsSlotSameAsOriginal(1));
    EXPECT_FALSE(v.IsSlotSameAsOriginal(4));
    // 120 BPM: half a second per beat.
    EXPECT_TRUE(v.HasBeatInfo());
    EXPECT_DOUBLE_EQ(v.GetOneBeat(), 0.5);

    Fixture(2).Get(1)->SetSectionNumber(0);
    Fixture(2).Get(2)->SetSectionNumber(1);
    Fixture(2).Get(3)->SetSectionNumber(1);
    v.AnalizeSlots();
    const bool starts[] = {true, true, false, false};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(v.GetSlotRef(i).m_bSectionStart, starts[i]) << i;
    EXPECT_EQ(v.GetSlotRef(3).m_SectionNumber, 1);
}

TEST_F(KiruSearchTest, StoredVersionRoundTrip)
{
    KIRU v = Search(7, 1, 9);
    v.GetName();
    REVOBase xml(&Document(), Document().GetDocumentRootNode());
    ASSERT_TRUE(v.Serialize(false, &xml, Document().GetDocumentRootNode(), 0));
    xercesc::DOMNode* stored = xml.GetDefaultNode();
    EXPECT_EQ(xml.GetAttributeString(SString(u"Name")).ToUTF8(), "A");
    EXPECT_EQ(xml.GetAttributeString(SString(u"FadeOut")).ToUTF8(), "2.0000000000");

    KIRU copy(v);
    copy.Empty();
    copy.SetFadeableLength(STime(0.0));
    REVOBase reader(&Document(), Document().GetDocumentRootNode());
    ASSERT_TRUE(copy.Serialize(true, &reader, stored, 0));
    EXPECT_EQ(SlotBlocks(copy), SlotBlocks(v));
    EXPECT_EQ(copy.GetLength(), STime(9.0));
    EXPECT_EQ(copy.GetFadeableLength(), STime(2.0));
    EXPECT_EQ(copy.GetSlotRef(1).m_SourceRange.GetEnd(), STime(9.0));
}

TEST_F(KiruSearchTest, CopiesAreIndependent)
{
    KIRU v = Search(2, 1, 16);
    KIRU copy(v);
    EXPECT_EQ(SlotBlocks(copy), SlotBlocks(v));
    EXPECT_EQ(copy.GetBlocking(), v.GetBlocking());
    EXPECT_EQ(copy.GetOneBeat(), v.GetOneBeat());
    copy.RemoveOneSlot(1);
    EXPECT_EQ(v.GetSlotsUsed(), 4);
    KIRU assigned;
    assigned = copy;
    EXPECT_EQ(SlotBlocks(assigned), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(assigned.GetLength(), STime(12.0));

    KIRU part;
    part.CopyFrom(v, 1, 2);
    EXPECT_EQ(SlotBlocks(part), (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(part.GetBlocking(), v.GetBlocking());
    EXPECT_FALSE(v == v);
    EXPECT_FALSE(v < v);
}

TEST_F(KiruSearchTest, CopiesAndAssignmentsTakeTheWholeState)
{
    const auto storedName = [this](KIRU& engine) {
        REVOBase xml(&Document(), Document().GetDocumentRootNode());
        EXPECT_TRUE(engine.Serialize(false, &xml, Document().GetDocumentRootNode(), 0));
        return xml.GetAttributeString(SString(u"Name")).ToUTF8();
    };
    const auto expectSame = [&](KIRU& copy, KIRU& from) {
        EXPECT_EQ(SlotBlocks(copy), SlotBlocks(from));
        EXPECT_EQ(copy.GetCurrentSlot(), from.GetCurrentSlot());
        EXPECT_EQ(copy.GetLength(), from.GetLength());
        EXPECT_EQ(copy.GetBlocking(), from.GetBlocking());
        EXPECT_EQ(copy.GetBlockCount(), from.GetBlockCount());
        EXPECT_EQ(copy.GetOneBeat(), from.GetOneBeat());
        EXPECT_EQ(copy.GetLoopMode(), from.GetLoopMode());
        EXPECT_EQ(copy.GetFadeableLength(), from.GetFadeableLength());
        EXPECT_EQ(copy.WasSearchTimedOut(), from.WasSearchTimedOut());
        EXPECT_EQ(storedName(copy), storedName(from));
    };

    KIRU v = Search(7, 1, 9);
    ASSERT_EQ(v.GetFadeableLength(), STime(2.0));
    v.GetName();
    v.SetLoopMode(true);
    v.SetCurrentSlot(1);
    {
        KIRU constructed(v);
        expectSame(constructed, v);
        KIRU assigned = Search(2, 1, 16);
        assigned = v;
        expectSame(assigned, v);
    }

    // The stopwatch's clock and the outcome of the last search go along too.
    ManualClock slow;
    slow.step = 1000.0;
    KIRU timedOut;
    timedOut.SetSearchTimeSource(slow.Source());
    const SKiruID id(&Fixture(2), 1, STime(16.0));
    ASSERT_FALSE(timedOut.Initialize(id, STime(0.0)));
    ASSERT_TRUE(timedOut.WasSearchTimedOut());
    KIRU constructed(timedOut);
    KIRU assigned;
    assigned = timedOut;
    for (KIRU* copy : {&constructed, &assigned}) {
        expectSame(*copy, timedOut);
        const int reads = slow.reads;
        EXPECT_FALSE(copy->Initialize(id, STime(0.0)));
        EXPECT_GT(slow.reads, reads);
        EXPECT_TRUE(copy->WasSearchTimedOut());
    }
}

TEST_F(KiruSearchTest, VersionsOfGeneratedCuesKeepTheRules)
{
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        Gen generator(seed);
        Parse(Gen::FileXML({generator.MakeCue(1, 10, 60)}));
        auto cue = Cue("1");
        ASSERT_TRUE(cue);
        for (double length : {5.0, 17.0, 33.0, 61.0, 125.0}) {
            for (uint32_t b = 1; b <= cue->GetNumBlocks(); ++b) {
                if (!cue->Get(b)->IsBeginning() || cue->Get(b)->NotLengthable())
                    continue;
                KIRU engine;
                if (engine.Initialize(SKiruID(cue.get(), static_cast<int32_t>(b), STime(length)), STime(0.0)))
                    ExpectValidVersion(engine, static_cast<int32_t>(b), length, 0.0,
                                       "seed " + std::to_string(seed) + " start " + std::to_string(b) + " length " +
                                           std::to_string(length));
            }
        }
    }
}
