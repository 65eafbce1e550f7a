// The flat form of a cue that the re-arrangement search reads: its candidate
// scan against the block records asked one by one, its rebuilding after
// edits, and the search's reading of the process-wide clock.
#include "KiruTestSupport.h"

#include "KIRU_New.h"
#include "SCueSearchForm.h"
#include "STimer.h"

#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace kirutest;

namespace {

// The candidate of a slot as the block records give it: the blocks after
// previous in circular order up to the slot's first try, the first that
// exists, is not unused, follows the block before (any block in slot 0) and
// is not skip.
int32_t WalkRecords(const SCueBlockingInfo& cue, int32_t n, const SBlockInfo* before, bool slotZero, int32_t previous,
                    int32_t& firstTry, int32_t skip)
{
    if (n <= 0)
        return -1;
    if (firstTry != -1 && (firstTry < 1 || firstTry > n))
        firstTry = -1;
    for (;;) {
        int32_t c = previous + 1;
        if (c > n)
            c -= n;
        if (c < 1 || c > n)
            c = 1;
        if (c == firstTry)
            return -1;
        if (firstTry == -1)
            firstTry = c;
        previous = c;
        const SBlockInfo* block =
            c <= static_cast<int32_t>(cue.GetNumBlocks()) ? cue.Get(static_cast<uint32_t>(c)) : nullptr;
        if (!block || block->IsUnused())
            continue;
        if (!slotZero && !(before && before->IsCompatible(c)))
            continue;
        if (c == skip)
            continue;
        return c;
    }
}

class CueSearchFormTest : public BlockFileTest {
protected:
    std::unique_ptr<SCueBlockingInfo> Generated(int32_t blocks)
    {
        tf::gen::BlockFileGenerator generator(77);
        Parse(Gen::FileXML({generator.MakeCue(1, blocks, blocks)}));
        return Cue("1");
    }
};

} // namespace

TEST_F(CueSearchFormTest, CandidateScanMatchesTheBlockRecords)
{
    std::unique_ptr<SCueBlockingInfo> cue = Generated(200);
    ASSERT_NE(cue, nullptr);
    // Dense rows across the 64-block words, successors above the highest
    // number the records answer for, and unused blocks on word edges.
    for (int32_t c = 3; c <= 200; c += 3)
        cue->Get(5)->SetCompatible(c, true);
    for (int32_t c = 1; c <= 200; ++c)
        cue->Get(64)->SetCompatible(c, true);
    cue->Get(64)->SetCompatible(224, true);
    for (uint32_t b : {63u, 64u, 128u, 129u})
        cue->Get(b)->SetUnused(true);

    const SCueSearchForm& form = cue->GetSearchForm();
    const int32_t count = static_cast<int32_t>(cue->GetNumBlocks());
    ASSERT_EQ(form.Count(), count);
    int compared = 0, found = 0;
    for (int32_t n : {count, count - 7, count + 3}) {
        for (int32_t before = 0; before <= count; ++before) {
            const SBlockInfo* record = before > 0 ? cue->Get(static_cast<uint32_t>(before)) : nullptr;
            const bool slotZero = before == 0;
            const uint64_t* row = slotZero ? form.AnyRow() : form.SuccessorRow(before <= n ? before : 0);
            for (int32_t previous : {-1, 0, 1, before, 62, 63, 64, 127, count - 1, count, count + 2}) {
                for (int32_t firstTry : {-1, 1, 2, 64, 65, 129, count, count + 9}) {
                    for (int32_t skip : {0, before}) {
                        int32_t tryA = firstTry, tryB = firstTry;
                        const int32_t expected =
                            WalkRecords(*cue, n, before <= n ? record : nullptr, slotZero, previous, tryA, skip);
                        const int32_t got = form.NextCandidate(row, n, previous, tryB, skip);
                        ASSERT_EQ(got, expected) << "n " << n << " before " << before << " previous " << previous
                                                 << " first try " << firstTry << " skip " << skip;
                        ASSERT_EQ(tryB, tryA);
                        ++compared;
                        found += got > 0 ? 1 : 0;
                    }
                }
            }
        }
    }
    EXPECT_GT(found, compared / 4);
    EXPECT_LT(found, compared);
}

TEST_F(CueSearchFormTest, SearchFollowsEditsOfTheBlocks)
{
    std::unique_ptr<SCueBlockingInfo> cue = Generated(40);
    ASSERT_NE(cue, nullptr);
    // Every edit goes through the records of the cue the engine searches and
    // touches the blocks of its 45-second version; a new record of the same
    // element reads everything from the document.
    auto version = [](SCueBlockingInfo& c, double length) {
        KIRU engine;
        engine.SetSearchTimeSource([] { return 0.0; });
        const bool found = engine.Initialize(SKiruID(&c, 1, STime(length)), STime(0.0));
        std::string text = std::to_string(found) + ":";
        for (int32_t b : SlotBlocks(engine))
            text += std::to_string(b) + ",";
        return std::make_pair(text + std::to_string(engine.GetLength().GetDoubleValue()) + " ", SlotBlocks(engine));
    };
    auto versions = [&](SCueBlockingInfo& c) {
        std::string text;
        for (double length : {8.0, 20.0, 45.0, 90.0})
            text += version(c, length).first;
        return text;
    };
    using Blocks = std::vector<int32_t>;
    struct Edit {
        const char* what;
        std::function<void(SCueBlockingInfo&, const Blocks&)> apply;
    };
    auto at = [](SCueBlockingInfo& c, int32_t b) { return c.Get(static_cast<uint32_t>(b)); };
    const Edit edits[] = {
        {"unused", [&](SCueBlockingInfo& c, const Blocks& v) { at(c, v[1])->SetUnused(true); }},
        {"successor removed", [&](SCueBlockingInfo& c, const Blocks& v) { at(c, v[0])->SetCompatible(v[1], false); }},
        {"successor added", [&](SCueBlockingInfo& c, const Blocks& v) { at(c, v[0])->SetCompatible(v.back(), true); }},
        {"length", [&](SCueBlockingInfo& c, const Blocks& v) { at(c, v[1])->SetLength(STime(6.125)); }},
        {"closing flags",
         [&](SCueBlockingInfo& c, const Blocks& v) {
             at(c, v.back())->SetEnding(false);
             at(c, v.back())->SetFadeable(false);
         }},
        {"fadeable", [&](SCueBlockingInfo& c, const Blocks& v) { at(c, v[1])->SetFadeable(true); }},
        {"flags word", [&](SCueBlockingInfo& c, const Blocks& v) { at(c, v[2])->SetBlockingFlags(kEnd); }},
        {"deleted", [&](SCueBlockingInfo& c, const Blocks& v) { c.DeleteBlock(static_cast<uint32_t>(v[1]), false); }},
        {"inserted",
         [&](SCueBlockingInfo& c, const Blocks& v) {
             SBlockInfo* block = c.InsertBlock(static_cast<uint32_t>(v[1]));
             block->SetLength(STime(3.0));
             block->SetCompatible(v[1] + 1, true);
             at(c, v[0])->SetCompatible(v[1], true);
         }},
    };
    int changed = 0;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        cue.reset();
        cue = Generated(40); // each edit on the cue as generated
        ASSERT_NE(cue, nullptr);
        const std::string before = versions(*cue);
        const Blocks path = version(*cue, 45.0).second;
        ASSERT_GE(path.size(), 3u);
        edit.apply(*cue, path);
        SCueBlockingInfo fresh(&Document(), cue->GetDefaultNode(), nullptr);
        const std::string expected = versions(fresh);
        EXPECT_EQ(versions(*cue), expected);
        EXPECT_EQ(cue->GetSearchForm().Count(), static_cast<int32_t>(fresh.GetNumBlocks()));
        changed += expected != before ? 1 : 0;
    }
    // The edits matter to the versions, so a stale form would show.
    EXPECT_EQ(changed, static_cast<int>(std::size(edits)));
}

TEST_F(CueSearchFormTest, ProcessClockIsReadEveryStrideOfSteps)
{
    // Ten blocks that all lead to each other and never end: the search runs
    // until its clock stops it. The process-wide clock moves 100 ms per
    // reading and is read once at the start and then every kClockStride
    // steps, so the run stops on the 21st reading after the start.
    std::vector<TestBlock> blocks;
    for (int32_t b = 1; b <= 10; ++b)
        blocks.push_back({"B" + std::to_string(b), 1.0, b == 1 ? kBeg : 0u, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
    Parse(Gen::FileXML({MakeCue(1, "Endless", blocks)}));
    std::unique_ptr<SCueBlockingInfo> cue = Cue("1");
    ASSERT_NE(cue, nullptr);
    int64_t reads = 0;
    STimer::SetTimeSource([&reads] { return static_cast<double>(reads++) * 100.0; });
    KIRU engine;
    const bool found = engine.Initialize(SKiruID(cue.get(), 1, STime(500.0)), STime(0.0));
    STimer::SetTimeSource({});
    EXPECT_FALSE(found);
    EXPECT_TRUE(engine.WasSearchTimedOut());
    EXPECT_EQ(reads, 22);
    EXPECT_EQ(engine.GetSearchSteps(), 21 * KIRU_New::kClockStride);
}
