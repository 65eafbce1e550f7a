#include "KiruTestSupport.h"

#include "KIRU_Classic.h"

#include <string>
#include <vector>

using namespace kirutest;

namespace {

// Reaches the classic engine's slots and steps.
class ClassicProbe : public KIRU_Classic {
public:
    using KIRU_Classic::NextBlock;
    // Slots 1.. hold the blocks; C is the last of them.
    void Place(const std::vector<int32_t>& blocks)
    {
        for (size_t i = 0; i < blocks.size(); ++i)
            Slot(static_cast<int32_t>(i) + 1).m_BlockNum = blocks[i];
        m_SlotsUsed = static_cast<int32_t>(blocks.size());
        m_CurrentSlot = m_SlotsUsed;
    }
};

constexpr int32_t kTwoSecondsOfSamples = 88200;

class KiruClassicTest : public BlockFileTest {
protected:
    std::unique_ptr<SCueBlockingInfo> Load(const std::vector<TestBlock>& blocks, int32_t slop = kTwoSecondsOfSamples)
    {
        m_Cue.reset();
        Parse(Gen::FileXML({MakeCue(1, "Classic", blocks)}));
        auto cue = Cue("1");
        EXPECT_TRUE(cue->SetSlop(slop));
        return cue;
    }
    static bool Search(KIRU_Classic& engine, const SCueBlockingInfo* cue, double length, bool loop = false)
    {
        engine.SetSearchTimeSource([] { return 0.0; });
        SKiruID id(cue, 1, STime(length));
        id.m_bLoopMode = loop;
        return engine.Initialize(id, STime(0.0));
    }

private:
    std::unique_ptr<SCueBlockingInfo> m_Cue;
};

} // namespace

TEST_F(KiruClassicTest, WindowComesFromTheSlop)
{
    // A slop of 2 s around 30 s: from 29 s to 31 s.
    struct Case {
        double second;
        bool found;
    };
    for (const Case& c : {Case{8.9, false}, Case{9.5, true}, Case{10.9, true}, Case{11.2, false}}) {
        SCOPED_TRACE(c.second);
        auto cue = Load({{"A", 20, kBeg, {2}}, {"B", c.second, kEnd, {}}});
        KIRU_Classic engine;
        ASSERT_EQ(Search(engine, cue.get(), 30.0), c.found);
        EXPECT_EQ(engine.GetNumSourceClips(), c.found ? 2 : 1);
        if (c.found) {
            EXPECT_EQ(engine.GetLength(), STime(20.0 + c.second));
            EXPECT_EQ(engine.GetName().ToUTF8(), "A");
            EXPECT_EQ(engine.GetFadeableLength(), STime(0.0));
        }
    }
}

TEST_F(KiruClassicTest, SearchRules)
{
    struct Case {
        const char* what;
        std::vector<TestBlock> blocks;
        int32_t slop;
        double target, wanted;
        bool found;
        int32_t slots;
        double length, fade;
    };
    const Case cases[] = {
        {"one slot that ends", {{"A", 30, kBeg | kEnd, {}}}, kTwoSecondsOfSamples, 30, 0, true, 1, 30, 0},
        {"a short cut is raised to 2 s",
         {{"A", 20, kBeg, {2}}, {"B", 20, kFade, {}}},
         kTwoSecondsOfSamples,
         21.5,
         0,
         true,
         2,
         22,
         2},
        {"a wanted length above the target is the upper bound",
         {{"A", 20, kBeg, {2}}, {"B", 15, kEnd, {}}},
         kTwoSecondsOfSamples,
         30,
         36,
         true,
         2,
         35,
         0},
        {"never three times in a row", {{"A", 1, kBeg, {1, 2}}, {"B", 1, kEnd, {}}}, 2, 4, 0, false, 1, 0, 0},
        {"unless the start block allows it",
         {{"A", 1, kBeg | kFree, {1, 2}}, {"B", 1, kEnd, {}}},
         2,
         4,
         0,
         true,
         4,
         4,
         0},
        {"a start that is not lengthable plays on to its end",
         {{"A", 10, kBeg | kFixed, {2}}, {"B", 10, 0, {3}}, {"C", 10, kEnd, {}}},
         kTwoSecondsOfSamples,
         5,
         0,
         true,
         3,
         30,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cue = Load(c.blocks, c.slop);
        KIRU_Classic engine;
        engine.SetSearchTimeSource([] { return 0.0; });
        ASSERT_EQ(engine.Initialize(SKiruID(cue.get(), 1, STime(c.target)), STime(c.wanted)), c.found);
        EXPECT_EQ(engine.GetNumSourceClips(), c.slots);
        if (c.found) {
            EXPECT_EQ(engine.GetLength(), STime(c.length));
            EXPECT_EQ(engine.GetFadeableLength(), STime(c.fade));
        }
    }
}

TEST_F(KiruClassicTest, FadeableLastBlockIsCutToTheTarget)
{
    auto cue = Load({{"A", 20, kBeg, {2}}, {"B", 20, kFade, {}}});
    KIRU_Classic engine;
    ASSERT_TRUE(Search(engine, cue.get(), 30.0));
    // Cut at need + slop / 2 = 9 s + 1 s past the block's start.
    EXPECT_EQ(engine.GetLength(), STime(30.0));
    EXPECT_EQ(engine.GetFadeableLength(), STime(10.0));
    EXPECT_TRUE(engine.DoesThisClipFade(1));
    EXPECT_FALSE(engine.DoesThisClipFade(0));
    STime start, end;
    engine.GetSourceClipTimes(1, start, end);
    EXPECT_EQ(start, STime(20.0));
    EXPECT_EQ(end, STime(30.0));
    engine.GetSlotClipTimes(1, start, end);
    EXPECT_EQ(end, STime(30.0));

    // Trimming the laid-out arrangement.
    engine.TrimSlotsAfterTime(STime(25.0));
    EXPECT_EQ(engine.GetNumSourceClips(), 2);
    engine.GetSlotClipTimes(1, start, end);
    EXPECT_EQ(end, STime(25.0));
    engine.TrimSlotsBeforeTime(STime(5.0));
    engine.GetSlotClipTimes(0, start, end);
    EXPECT_EQ(start, STime(0.0));
    EXPECT_EQ(end, STime(15.0));
    engine.GetSourceClipTimes(0, start, end);
    EXPECT_EQ(start, STime(5.0));
}

TEST_F(KiruClassicTest, LoopsWithDampersLimitRepeats)
{
    auto cue = Load({{"A", 2, kBeg, {2}}, {"B", 2, 0, {1, 3}}, {"C", 2, 0, {}}});
    ClassicProbe probe;
    probe.SetBlocking(cue.get());
    probe.SetLoopMode(true);
    struct Case {
        std::vector<int32_t> slots;
        int32_t duplicates;
        bool accepted;
    };
    const Case cases[] = {
        {{1, 2, 3, 2, 1}, 2, false}, // five slots: no repeat at all
        {{1, 2, 3}, 0, true},
        {{1, 2, 3, 4, 5, 1, 2, 3}, 3, true}, // eight slots: three repeats
        {{1, 2, 3, 4, 1, 2, 3, 4}, 4, false},
    };
    for (const Case& c : cases) {
        probe.Place(c.slots);
        EXPECT_EQ(probe.CountDuplicates(), c.duplicates);
        EXPECT_EQ(probe.CheckDuplicates(), c.accepted);
    }
    probe.SetLoopMode(false);
    probe.Place({1, 1, 1, 1, 1});
    EXPECT_TRUE(probe.CheckDuplicates());
}

TEST_F(KiruClassicTest, NextBlockWrapsAndSkipsUnused)
{
    auto cue = Load({{"A", 2, kBeg, {2}}, {"B", 2, kUnused, {}}, {"C", 2, 0, {}}, {"D", 2, kUnused, {}}});
    ClassicProbe probe;
    probe.SetBlocking(cue.get());
    probe.Place({3});
    EXPECT_TRUE(probe.NextBlock());
    EXPECT_EQ(probe.GetBlockNum(), 1);
    EXPECT_FALSE(probe.NextBlock());
    EXPECT_EQ(probe.GetBlockNum(), 3);
}

TEST_F(KiruClassicTest, CueOfUnusedBlocksEndsTheSearch)
{
    auto cue = Load({{"A", 2, kBeg | kUnused, {1, 2}}, {"B", 2, kUnused | kEnd, {1}}});
    KIRU_Classic engine;
    EXPECT_FALSE(Search(engine, cue.get(), 30.0));
    EXPECT_EQ(engine.GetNumSourceClips(), 1);
}

TEST_F(KiruClassicTest, ArrangementStopsAtTheLastSlot)
{
    // A may follow itself any number of times; 0.05 s a block.
    auto cue = Load({{"A", 0.05, kBeg | kFree, {1, 2}}, {"B", 0.05, kEnd, {}}}, 2);
    KIRU_Classic engine;
    ASSERT_TRUE(Search(engine, cue.get(), 90.0)); // 1,800 slots
    EXPECT_EQ(engine.GetNumSourceClips(), 1800);
    EXPECT_EQ(engine.GetLength(), STime(90.0));
    // 3,000 slots do not fit: the search fails instead of running past the array.
    EXPECT_FALSE(Search(engine, cue.get(), 150.0));
    EXPECT_EQ(engine.GetNumSourceClips(), 1);
}

TEST_F(KiruClassicTest, OriginalLength)
{
    auto chain = Load({{"A", 10, kBeg, {2}}, {"B", 12, 0, {3, 4}}, {"C", 14, kEnd, {}}, {"D", 7, kEnd, {}}});
    EXPECT_EQ(KIRU_Classic::s_GetOriginalLength(chain.get()), STime(36.0));
    auto open = Load({{"A", 10, kBeg, {2}}, {"B", 12, 0, {}}, {"C", 14, kEnd, {}}});
    EXPECT_EQ(KIRU_Classic::s_GetOriginalLength(open.get()), STime(150.0));
    EXPECT_EQ(KIRU_Classic::s_GetOriginalLength(nullptr), STime(150.0));
}
