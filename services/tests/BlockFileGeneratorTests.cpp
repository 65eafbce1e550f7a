#include "BlockFileGenerator.h"
#include "BlockingTestSupport.h"

#include "SCueBlockingInfo.h"
#include "TestSupport.h"

#include <deque>
#include <string>
#include <vector>

class BlockFileGeneratorTest : public BlockFileTest {
protected:
    // A version from a beginning to an ending exists, never through an
    // unused block.
    static bool HasVersion(const SCueBlockingInfo& cue)
    {
        const uint32_t count = cue.GetNumBlocks();
        std::vector<bool> seen(count + 1, false);
        std::deque<uint32_t> open;
        for (uint32_t n = 1; n <= count; ++n)
            if (cue.Get(n)->IsBeginning() && !cue.Get(n)->IsUnused()) {
                seen[n] = true;
                open.push_back(n);
            }
        while (!open.empty()) {
            const SBlockInfo* block = cue.Get(open.front());
            open.pop_front();
            if (block->IsEnding())
                return true;
            std::vector<int32_t> next;
            block->GetCompats(next);
            for (int32_t m : next)
                if (!seen[static_cast<size_t>(m)] && !cue.Get(static_cast<uint32_t>(m))->IsUnused()) {
                    seen[static_cast<size_t>(m)] = true;
                    open.push_back(static_cast<uint32_t>(m));
                }
        }
        return false;
    }
};

TEST_F(BlockFileGeneratorTest, GeneratedCuesReadBackAsGenerated)
{
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        tf::gen::BlockFileGenerator generator(seed);
        const tf::gen::GeneratedCue made = generator.MakeCue(7);
        Parse(tf::gen::BlockFileGenerator::FileXML({made}));
        auto cue = Cue("7");
        ASSERT_TRUE(cue) << seed;
        ASSERT_EQ(cue->GetNumBlocks(), made.blocks.size()) << seed;
        EXPECT_GE(cue->GetNumBlocks(), 10u);
        EXPECT_LE(cue->GetNumBlocks(), 200u);
        EXPECT_EQ(cue->GetBeatsPerBlock(), made.beatsPerBlock);
        EXPECT_DOUBLE_EQ(cue->GetBPM(), made.bpm);
        for (uint32_t n = 1; n <= cue->GetNumBlocks(); ++n) {
            const tf::gen::GeneratedBlock& b = made.blocks[n - 1];
            const SBlockInfo* block = cue->Get(n);
            EXPECT_EQ(N(block->GetName()), b.name);
            EXPECT_EQ(block->GetStart(), STime(b.start));
            EXPECT_EQ(block->GetLength(), STime(b.length));
            EXPECT_EQ(block->GetBlockingFlags(), b.flags);
            EXPECT_EQ(block->GetLayerSilence().GetFlags(), b.silence);
            std::vector<int32_t> compats;
            block->GetCompats(compats);
            EXPECT_EQ(compats, b.successors) << "seed " << seed << " block " << n;
            for (const auto& [number, value] : b.approvals)
                EXPECT_EQ(block->GetCompatApproval(number), value);
        }
        EXPECT_TRUE(HasVersion(*cue)) << seed;
        EXPECT_TRUE(cue->LoadBeatData(false));
        std::vector<SCueAudioFileInfo> files;
        EXPECT_EQ(cue->GetSoundFiles(files), made.layers > 0 ? made.layers + 1 : 0);
    }
}

TEST_F(BlockFileGeneratorTest, SameSeedSameFile)
{
    auto make = [](uint64_t seed) {
        tf::gen::BlockFileGenerator g(seed);
        return tf::gen::BlockFileGenerator::FileXML({g.MakeCue(1), g.MakeCue(2)});
    };
    EXPECT_EQ(make(42), make(42));
    EXPECT_NE(make(42), make(43));
    tf::gen::BlockFileGenerator bounds(5);
    for (int i = 0; i < 50; ++i) {
        const size_t blocks = bounds.MakeCue(1, 10, 12).blocks.size();
        EXPECT_GE(blocks, 10u);
        EXPECT_LE(blocks, 12u);
    }
}

TEST_F(BlockFileGeneratorTest, GeneratedFileSurvivesEditSaveAndReopen)
{
    tf::test::ScopedTempDir temp;
    tf::gen::BlockFileGenerator generator(99);
    Parse(tf::gen::BlockFileGenerator::FileXML({generator.MakeCue(1), generator.MakeCue(2)}));
    const SFileSpec file(SString::FromUTF8(temp.str() + "gen.pwx"));
    auto edited = Cue("2");
    ASSERT_NE(edited->ChopBlock(3, STime(0.25)), nullptr);
    EXPECT_TRUE(edited->MergeBlocks(edited->GetNumBlocks()));
    EXPECT_TRUE(edited->DeleteBlock(5, false));
    edited->AutonameBlocks();
    ASSERT_TRUE(Document().Save(&file, false, true));

    REVODatabase reopenedDocument(&file);
    ASSERT_TRUE(reopenedDocument.Open());
    for (const char* uid : {"1", "2"}) {
        auto before = Cue(uid);
        auto after = FindCue(reopenedDocument, uid);
        ASSERT_TRUE(after);
        ASSERT_EQ(after->GetNumBlocks(), before->GetNumBlocks());
        for (uint32_t n = 1; n <= after->GetNumBlocks(); ++n) {
            EXPECT_TRUE(after->Get(n)->IsEqual(*before->Get(n))) << uid << ":" << n;
            for (int32_t m = 1; m <= SBlockInfo::kMaxBlocks; ++m)
                EXPECT_EQ(after->Get(n)->GetCompatApproval(m), before->Get(n)->GetCompatApproval(m));
        }
    }
}
