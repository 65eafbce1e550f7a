/*
 * Exercises cue-level block editing against cues read from XML, either a shared fixture, a copy of
 * it, or a short document written in the test. Each test loads its document first, fetches a cue
 * by UID, calls one group of operations and then reads back block times, flags, names and links.
 * Blocks are addressed by numbers starting at 1, and their links hold such numbers too, so an edit
 * that shifts blocks must also renumber links, approvals and the preview start. Many checks read
 * the stored elements as well, because edits have to reach the document and not just the objects
 * in memory. Derived data such as sections, beat grids and tempo suggestions is tested for its
 * values and for what remains after a refusal.
 */
#include "BlockingTestSupport.h"

#include "SCueBeatInfo.h"
#include "SCueBlockingInfo.h"
#include "TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Returns the linked block numbers in the order GetCompats delivers them. The tests compare whole
// vectors, so a change in that order fails them even when the set of links is the same.
std::vector<int32_t> CueCompats(const SBlockInfo* block)
{
    std::vector<int32_t> out;
    block->GetCompats(out);
    return out;
}

std::vector<std::string> Names(const SCueBlockingInfo& cue)
{
    std::vector<std::string> out;
    // Block numbers run from 1 to the count inclusive. Starting at 0 would dereference the null
    // that Get(0) returns.
    for (uint32_t n = 1; n <= cue.GetNumBlocks(); ++n)
        out.push_back(cue.Get(n)->GetName().ToUTF8());
    return out;
}

} // namespace

// Adds nothing to BlockFileTest; deriving a class gives these tests a suite name of their own in
// GoogleTest.
class CueBlockingTest : public BlockFileTest {};

TEST_F(CueBlockingTest, ReadsTheCueAndItsBlocks)
{
    OpenFixture();
    auto cue = Cue("1");
    ASSERT_TRUE(cue);
    EXPECT_EQ(N(cue->GetName()), "Flags");
    EXPECT_EQ(N(cue->GetGUID()), "0f0e0d0c-0b0a-4908-8706-050403020100");
    EXPECT_EQ(N(cue->GetNotes()), "One block per flag");
    EXPECT_DOUBLE_EQ(cue->GetBPM(), 120.0);
    EXPECT_EQ(cue->GetBarAnchor(), STime(0.25));
    EXPECT_EQ(cue->GetBeatsPerBar(), 4);
    EXPECT_EQ(cue->GetBlockingVersion(), 2);
    EXPECT_EQ(cue->GetSlop(), 3);
    EXPECT_TRUE(cue->HasBlocking());
    EXPECT_FALSE(cue->IsDamaged());
    EXPECT_EQ(cue->GetNumBlocks(), 11u);
    EXPECT_EQ(cue->GetLength(), STime(21.5));
    EXPECT_EQ(cue->Get(0), nullptr);
    // With 11 blocks the valid numbers are 1 to 11, and the numbers just outside on both sides
    // give null rather than a clamped block.
    EXPECT_EQ(cue->Get(12), nullptr);
    EXPECT_EQ(cue->GetLastBlock(), cue->Get(11));

    pvector<SBlockInfo> blocks;
    EXPECT_EQ(cue->GetBlocks(blocks), 11);
    // The list only borrows the pointers; the cue keeps ownership. Unlike block numbers, its
    // indexes start at 0, so entry 4 is block 5.
    EXPECT_FALSE(blocks.IsOwner());
    EXPECT_EQ(blocks[4], cue->Get(5));

    // Block 2 runs from 2.0 s to 3.5 s.
    EXPECT_EQ(cue->GetBlockAtTime(STime(2.0)), cue->Get(2));
    // A block owns its start time but not its end time: 3.5 s already belongs to block 3.
    EXPECT_EQ(cue->GetBlockAtTime(STime(3.5)), cue->Get(3));
    // Nearest means the closest block start, not the block that contains the time. Between the
    // starts at 2.0 and 3.5 the midpoint is 2.75, so 2.5 goes to block 2 and 3.0 goes to block 3
    // although block 2 is still running.
    EXPECT_EQ(cue->GetNearestBlockAtTime(STime(2.5)), cue->Get(2));
    EXPECT_EQ(cue->GetNearestBlockAtTime(STime(3.0)), cue->Get(3));
    // So close to the cue's end at 21.5 s there is no later block to pick, and the result is null
    // instead of the last block.
    EXPECT_EQ(cue->GetNearestBlockAtTime(STime(21.0)), nullptr);
    EXPECT_EQ(cue->GetBlockAtTime(STime(30.0)), nullptr);

    auto empty = Cue("9");
    EXPECT_EQ(empty->GetNumBlocks(), 0u);
    EXPECT_EQ(empty->GetLength(), STime(0.0));
    EXPECT_FALSE(empty->HasBlocking());
    EXPECT_EQ(empty->GetLastBlock(), nullptr);
    EXPECT_EQ(empty->GetBeatsPerBar(), 4);

    EXPECT_TRUE(*Cue("1") == *cue);
    EXPECT_FALSE(*empty == *cue);
    EXPECT_TRUE(*cue < *Cue("3")); // "Flags" before "Sections"
}

TEST_F(CueBlockingTest, BlockingAttributesNeedABlockingElement)
{
    Parse("<Libraries><Library><Cue UID=\"1\"/></Library></Libraries>");
    auto bare = Cue("1");
    // Setters for values kept on the Blocking element must fail when it is missing and must not
    // create it, which the count of 0 below confirms. The notes are stored outside that element
    // and can still be set.
    EXPECT_FALSE(bare->SetBPM(120.0));
    EXPECT_FALSE(bare->SetBeatsPerBar(4));
    EXPECT_EQ(bare->AddBlock(), nullptr);
    EXPECT_EQ(bare->GetCountOf(SString(u"Blocking")), 0u);
    EXPECT_TRUE(bare->SetNotes(SString(u"made here")));
    EXPECT_EQ(N(bare->GetNotes()), "made here");

    OpenFixture();
    auto cue = Cue("9");
    EXPECT_TRUE(cue->SetBeatsPerBar(4));
    // Numbers are written as text with ten decimals, even where the getter returns an integer.
    EXPECT_EQ(N(cue->GetAttributeString(SString(u"beatsperbar"), SString(u"Blocking"))), "4.0000000000");
    EXPECT_EQ(cue->GetBeatsPerBar(), 4);
    EXPECT_TRUE(cue->SetBPM(96.5));
    EXPECT_EQ(N(cue->GetAttributeString(SString(u"bpm"), SString(u"Blocking"))), "96.5000000000");
}

TEST_F(CueBlockingTest, AppendedBlocksFollowTheLastAndStopAt220)
{
    OpenFixture();
    auto cue = Cue("9");
    // Block i + 1 starts at i seconds and lasts one second, so the 220 blocks end at 220 s. Each
    // append also links the former last block to the new one, hence 1 to 2 and 219 to 220.
    for (int i = 0; i < 220; ++i)
        ASSERT_NE(cue->AddNextBlock(SString(u"b"), STime(i * 1.0), STime(1.0)), nullptr) << i;
    EXPECT_EQ(CueCompats(cue->Get(1)), std::vector<int32_t>{2});
    EXPECT_EQ(CueCompats(cue->Get(219)), std::vector<int32_t>{220});
    // At 220 blocks both ways of adding one are refused, and the stored element count shows that
    // no stray element is left behind.
    EXPECT_EQ(cue->AddBlock(), nullptr);
    EXPECT_EQ(cue->InsertBlock(3), nullptr);
    EXPECT_EQ(cue->GetCountOf(SString(u"Blocking/B")), 220u);
    EXPECT_EQ(cue->GetLength(), STime(220.0));
}

TEST_F(CueBlockingTest, InsertingKeepsLinksToTheOldNumberOnTheNewBlock)
{
    OpenFixture();
    auto cue = Cue("2"); // A→{2,3}, B→{3}, C→{4}, D→{5}, E→{1}
    // C, D and E move up to 4, 5 and 6, and links to 4 and 5 rise with them. Links to 3 keep their
    // number and so now reach the new block, which is how A and B come to lead into it. E's link
    // to 1 lies below the insertion and is unaffected.
    SBlockInfo* inserted = cue->InsertBlock(3);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->GetBlockNum(), 3);
    EXPECT_EQ(cue->GetNumBlocks(), 6u);
    EXPECT_EQ(Names(*cue), (std::vector<std::string>{"A", "B", "", "C", "D", "E"}));
    EXPECT_EQ(CueCompats(cue->Get(1)), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(CueCompats(cue->Get(2)), (std::vector<int32_t>{3}));
    EXPECT_EQ(CueCompats(cue->Get(4)), (std::vector<int32_t>{5})); // C → D
    EXPECT_EQ(CueCompats(cue->Get(5)), (std::vector<int32_t>{6})); // D → E
    EXPECT_EQ(CueCompats(cue->Get(6)), (std::vector<int32_t>{1}));
    // The approvals move with the numbers they belong to.
    EXPECT_EQ(cue->Get(1)->GetCompatApproval(2), 1);
    EXPECT_EQ(cue->Get(1)->GetCompatApproval(3), 3);
    // Past the end appends.
    SBlockInfo* appended = cue->InsertBlock(99);
    EXPECT_EQ(appended, cue->Get(7));
}

TEST_F(CueBlockingTest, DeletingDropsOrHandsOnTheLinks)
{
    // The fixture is reopened on each pass because the deletion changes the document.
    for (bool keep : {false, true}) {
        OpenFixture();
        auto cue = Cue("2");
        EXPECT_TRUE(cue->DeleteBlock(2, keep));
        EXPECT_EQ(Names(*cue), (std::vector<std::string>{"A", "C", "D", "E"}));
        // A led to B and C: either the link to B is cleared and C's follows
        // it to 2, or B's link passes to C and C's own is dropped.
        EXPECT_EQ(CueCompats(cue->Get(1)), (std::vector<int32_t>{2}));
        // Numbers above the deleted block drop by one: C's link goes from 4 to 3 and D's from 5 to
        // 4, while E's link to 1 stays.
        EXPECT_EQ(CueCompats(cue->Get(2)), (std::vector<int32_t>{3}));
        EXPECT_EQ(CueCompats(cue->Get(3)), (std::vector<int32_t>{4}));
        EXPECT_EQ(CueCompats(cue->Get(4)), (std::vector<int32_t>{1}));
        // Four blocks remain, so 5 is now past the end and 0 is no block number.
        EXPECT_FALSE(cue->DeleteBlock(5, keep));
        EXPECT_FALSE(cue->DeleteBlock(0, keep));
    }

    // Three blocks in a row.
    for (bool keep : {false, true}) {
        Parse("<Libraries><Library><Cue UID=\"1\"><Blocking><B><C>2</C></B><B><C>4</C></B><B/></Blocking></Cue>"
              "</Library></Libraries>");
        auto cue = Cue("1");
        EXPECT_TRUE(cue->DeleteBlock(2, keep));
        EXPECT_EQ(cue->GetNumBlocks(), 2u);
        // This case tells the two modes apart. With keep, the first block's link to the deleted
        // block passes to its successor, which has become number 2; without it the link is cleared
        // and the first block is left with none.
        EXPECT_EQ(CueCompats(cue->Get(1)), keep ? std::vector<int32_t>{2} : std::vector<int32_t>{});
    }
}

TEST_F(CueBlockingTest, ChoppingSplitsTimesFlagsAndLinks)
{
    OpenFixture();
    auto cue = Cue("2");
    // Block 1 (4 s, beginning and fadeable) at 3 s.
    EXPECT_EQ(cue->ChopBlock(1, STime(4.0)), nullptr);
    // A cut at the full 4 s would leave nothing for the second part, so it is refused without
    // adding a block.
    EXPECT_EQ(cue->GetNumBlocks(), 5u);
    // The cut is an offset from the block's own start, and the returned pointer is the first part.
    // The second part takes the next number, and every later block moves up by one.
    SBlockInfo* first = cue->ChopBlock(1, STime(3.0));
    ASSERT_NE(first, nullptr);
    SBlockInfo* second = cue->Get(2);
    EXPECT_EQ(first->GetStart(), STime(0.0));
    EXPECT_EQ(first->GetLength(), STime(3.0));
    EXPECT_EQ(second->GetStart(), STime(3.0));
    EXPECT_EQ(second->GetLength(), STime(1.0));
    EXPECT_TRUE(first->IsBeginning());
    // Only the first part can still begin a section, so the flag does not carry over to the rest.
    EXPECT_FALSE(second->IsBeginning());
    EXPECT_TRUE(first->IsFadeable());
    EXPECT_FALSE(second->IsFadeable()); // 1 s is too short to fade
    // The first part now leads only to its own remainder. The former links {2, 3} belong to the
    // second part and become {3, 4} because B and C have moved up.
    EXPECT_EQ(CueCompats(first), std::vector<int32_t>{2});
    EXPECT_EQ(CueCompats(second), (std::vector<int32_t>{3, 4})); // the old links, renumbered
    EXPECT_EQ(CueCompats(cue->Get(6)), std::vector<int32_t>{1}); // E still leads to the head

    // Locked moves to the head, Unused is copied.
    cue->Get(5)->SetUnused(true);                     // D
    SBlockInfo* head = cue->ChopBlock(4, STime(1.0)); // C: locked, fadeable, 4 s
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->IsLocked());
    EXPECT_FALSE(cue->Get(5)->IsLocked());
    // D was number 5 when it was marked unused; cutting C has since pushed it to 6.
    SBlockInfo* unusedHead = cue->ChopBlock(6, STime(2.0));
    ASSERT_NE(unusedHead, nullptr);
    EXPECT_TRUE(unusedHead->IsUnused());
    EXPECT_TRUE(cue->Get(7)->IsUnused());
}

TEST_F(CueBlockingTest, MergingJoinsThePreviousBlockUnlessLocked)
{
    OpenFixture();
    auto cue = Cue("2"); // C (3) is locked
    // MergeBlocks(n) joins block n - 1 into block n and is refused when n itself is locked. A
    // locked predecessor does not prevent it, as the merge into 4 below shows, but the lock
    // carries over to the result.
    EXPECT_FALSE(cue->MergeBlocks(3));
    EXPECT_EQ(cue->GetNumBlocks(), 5u);
    // Block 1 has no predecessor and 6 is past the last block.
    EXPECT_FALSE(cue->MergeBlocks(1));
    EXPECT_FALSE(cue->MergeBlocks(6));

    EXPECT_TRUE(cue->MergeBlocks(4)); // C into D: the merged block is locked
    EXPECT_EQ(Names(*cue), (std::vector<std::string>{"A", "B", "D", "E"}));
    SBlockInfo* merged = cue->Get(3);
    // The merged block takes C's start at 8 s and both 4 s lengths, and it keeps D's name.
    EXPECT_EQ(merged->GetStart(), STime(8.0));
    EXPECT_EQ(merged->GetLength(), STime(8.0));
    EXPECT_TRUE(merged->IsLocked());
    EXPECT_EQ(CueCompats(cue->Get(2)), std::vector<int32_t>{3}); // B led to C, now to the merged block
    // D led to 5, which is number 4 now that one block has gone.
    EXPECT_EQ(CueCompats(merged), std::vector<int32_t>{4});
}

TEST_F(CueBlockingTest, BoundaryMovesKeepBlocksContiguous)
{
    OpenFixture();
    auto cue = Cue("2"); // five 4 s blocks; C (3) is locked
    // Moving a boundary changes two blocks at once: A grows from 4 to 5 s while B starts at 5 s
    // and shrinks to 3 s, so their sum stays 8 s.
    EXPECT_TRUE(cue->MoveBlockEndForward(1, STime(1.0)));
    EXPECT_EQ(cue->Get(1)->GetLength(), STime(5.0));
    EXPECT_EQ(cue->Get(2)->GetStart(), STime(5.0));
    EXPECT_EQ(cue->Get(2)->GetLength(), STime(3.0));
    // The shared boundary goes back from 5 to 1.5 s, and B gains the 3.5 s that A gives up.
    EXPECT_TRUE(cue->MoveBlockEndReverse(1, STime(3.5)));
    EXPECT_EQ(cue->Get(1)->GetLength(), STime(1.5));
    // Shortening a block this far also clears its fadeable flag, as it did for the 1 s remainder
    // in the chopping test.
    EXPECT_FALSE(cue->Get(1)->IsFadeable());
    EXPECT_EQ(cue->Get(2)->GetStart(), STime(1.5));
    EXPECT_EQ(cue->Get(2)->GetLength(), STime(6.5));

    EXPECT_FALSE(cue->MoveBlockEndForward(2, STime(1.0)));   // next is locked
    EXPECT_FALSE(cue->MoveBlockStartForward(3, STime(1.0))); // this one is locked
    EXPECT_FALSE(cue->MoveBlockEndForward(5, STime(1.0)));   // no next block
    EXPECT_FALSE(cue->MoveBlockStartReverse(1, STime(1.0))); // no previous block
    EXPECT_FALSE(cue->MoveBlockEndForward(3, STime(4.0)));   // next not longer than the move

    // The start of E is the end of D. D grows from 4 to 6.5 s, a figure that also shows the
    // refused moves above left it unchanged.
    EXPECT_TRUE(cue->MoveBlockStartForward(5, STime(2.5)));
    EXPECT_EQ(cue->Get(4)->GetLength(), STime(6.5));
    EXPECT_EQ(cue->Get(5)->GetStart(), STime(18.5));
    EXPECT_EQ(cue->Get(5)->GetLength(), STime(1.5));
    EXPECT_FALSE(cue->Get(5)->IsFadeable());
    EXPECT_TRUE(cue->MoveBlockStartReverse(5, STime(5.0)));
    EXPECT_EQ(cue->Get(4)->GetLength(), STime(1.5));
    EXPECT_EQ(cue->Get(5)->GetStart(), STime(13.5));
    EXPECT_EQ(cue->Get(5)->GetLength(), STime(6.5));
    // Boundary moves shift time between neighbours, so the total is still five times 4 s.
    EXPECT_EQ(cue->GetLength(), STime(20.0));
}

TEST_F(CueBlockingTest, SectionsFollowTheFirstWordOfTheNames)
{
    OpenFixture();
    auto cue = Cue("3"); // Intro 1 (beginning), intro 2, Verse A, Verse B, verse C (beginning), Tag
    cue->IdentifySections();
    // The section number rises when the first word of the name changes, ignoring case: Intro and
    // intro share 0, the three verses share 1 and Tag gets 2.
    const std::vector<int32_t> sections = {0, 0, 1, 1, 1, 2};
    // Block 5 is flagged as a beginning, so it counts as a section start although its number stays
    // 1.
    const std::vector<bool> starts = {true, false, true, false, true, true};
    for (uint32_t n = 1; n <= 6; ++n) {
        EXPECT_EQ(cue->Get(n)->GetSectionNumber(), sections[n - 1]) << n;
        EXPECT_EQ(cue->Get(n)->IsSectionStart(), starts[n - 1]) << n;
    }
    // The list holds the start blocks 1, 3, 5 and 6, not one entry per section number, hence four
    // entries for three numbers.
    const pvector<SBlockInfo>& list = cue->GetSections();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2], cue->Get(5));

    // A block that goes takes its section entry with it.
    EXPECT_TRUE(cue->DeleteBlock(5, false));
    // The entries are pointers to the cue's own blocks, so one left behind would dangle after the
    // deletion.
    EXPECT_EQ(cue->GetSections().size(), 3u);

    // A nameless first block keeps section -1.
    Parse("<Libraries><Library><Cue UID=\"1\"><Blocking><B/><B n=\"x\"/></Blocking></Cue></Library></Libraries>");
    auto nameless = Cue("1");
    nameless->IdentifySections();
    EXPECT_EQ(nameless->Get(1)->GetSectionNumber(), -1);
    EXPECT_FALSE(nameless->Get(1)->IsSectionStart());
    // Numbering begins at 0 with the first named block, here the second one.
    EXPECT_EQ(nameless->Get(2)->GetSectionNumber(), 0);
}

TEST_F(CueBlockingTest, AutonamesCountFromTheGroupAnchor)
{
    OpenFixture();
    auto cue = Cue("4");
    cue->AutonameBlocks();
    // The second block carries the bare name and those after it count 1, 2, 3. Block 7 stays
    // nameless, so block 8 is named after its number instead, giving "[block 7] 1".
    EXPECT_EQ(Names(*cue), (std::vector<std::string>{"Pre", "verse", "verse 1", "verse 2", "Verse 3", "[unused]", "",
                                                     "[block 7] 1"}));
}

TEST_F(CueBlockingTest, BeatGridsMarkBarsOrBlockStarts)
{
    OpenFixture();
    auto cue = Cue("5"); // 8 beats of 4 per bar; block 2: 16 and 4; block 3 falls back to the cue's
    EXPECT_TRUE(cue->LoadBeatData(false));
    EXPECT_TRUE(cue->HasCustomBeatData());
    struct Expect {
        uint32_t block;
        size_t marks;
        std::vector<size_t> downbeats;
        double step;
    };
    // Both 8 and 16 marks give four downbeats per block, on every second or every fourth mark. At
    // 0.5 s per mark the grids span 4 s and 8 s.
    for (const Expect& e :
         std::vector<Expect>{{1, 8, {0, 2, 4, 6}, 0.5}, {2, 16, {0, 4, 8, 12}, 0.5}, {3, 8, {0, 2, 4, 6}, 0.5}}) {
        const SBlockInfo* block = cue->Get(e.block);
        ASSERT_EQ(block->GetBeatData().size(), e.marks) << e.block;
        size_t i = 0;
        // Marks are visited in time order, so the position i can be checked against the downbeat
        // list.
        for (const auto& mark : block->GetBeatData()) {
            const bool down = std::find(e.downbeats.begin(), e.downbeats.end(), i) != e.downbeats.end();
            EXPECT_EQ(mark.second, static_cast<uint32_t>(down ? kBeatDataDownbeat : kBeatDataBeat))
                << e.block << ":" << i;
            // Mark times count from the start of the cue, not from the start of the block.
            EXPECT_EQ(mark.first, block->GetStart() + STime(e.step * static_cast<double>(i)));
            ++i;
        }
    }

    // With a varying tempo only the block start is marked.
    OpenFixture();
    // The document was reopened so that the grid built above cannot influence this one.
    auto varying = Cue("5");
    EXPECT_TRUE(varying->LoadBeatData(true));
    size_t downbeats = 0;
    for (const auto& mark : varying->Get(2)->GetBeatData())
        downbeats += mark.second == kBeatDataDownbeat;
    EXPECT_EQ(downbeats, 1u);

    // A cue without beats per block is left alone.
    auto none = Cue("6");
    // Success here only means that nothing was wrong. HasCustomBeatData tells whether a grid was
    // actually built.
    EXPECT_TRUE(none->LoadBeatData(false));
    EXPECT_FALSE(none->HasCustomBeatData());
    EXPECT_TRUE(none->Get(1)->GetBeatData().empty());
}

TEST_F(CueBlockingTest, DamagedBeatCountsAreRefused)
{
    OpenFixture();
    for (const char* uid : {"7", "8"}) {
        auto cue = Cue(uid);
        EXPECT_FALSE(cue->LoadBeatData(false)) << uid;
        EXPECT_FALSE(cue->HasCustomBeatData());
        // A refusal must leave no partial grid, so all blocks are checked and not just the one
        // with the bad count.
        for (uint32_t n = 1; n <= cue->GetNumBlocks(); ++n)
            EXPECT_TRUE(cue->Get(n)->GetBeatData().empty()) << uid;
    }
}

TEST_F(CueBlockingTest, TimesThatAreNoNumbersRefuseTheBeatGrid)
{
    // The first block has valid times and the second has a start that is not a number or an
    // infinite length. Block 1 must stay empty too, so one bad block rejects the grid of the whole
    // cue.
    for (const char* times : {"SD=\"nan\" LD=\"4\"", "SD=\"0\" LD=\"inf\""}) {
        Parse(
            std::string("<Libraries><Library><Cue UID=\"1\"><Blocking beatsperblock=\"8\"><B SD=\"0\" LD=\"4\"/><B ") +
            times + "/></Blocking></Cue></Library></Libraries>");
        auto cue = Cue("1");
        EXPECT_FALSE(cue->LoadBeatData(false)) << times;
        EXPECT_TRUE(cue->Get(1)->GetBeatData().empty());
    }
}

TEST_F(CueBlockingTest, CopiesViewTheSameCueWithTheirOwnBlocks)
{
    OpenFixture();
    auto sections = Cue("3");
    sections->IdentifySections();
    ASSERT_FALSE(sections->GetSections().empty());
    SCueBlockingInfo copy(*sections);
    // Section entries point at the blocks of the cue that identified them. The copy has blocks of
    // its own, so it starts with an empty list instead of pointers into the source.
    EXPECT_TRUE(copy.GetSections().empty());
    EXPECT_EQ(copy.GetNumBlocks(), 6u);
    EXPECT_NE(copy.Get(1), sections->Get(1));
    EXPECT_TRUE(*copy.Get(1) == *sections->Get(1));

    // An assignment replaces the blocks the old section list pointed into.
    *sections = *Cue("2");
    EXPECT_TRUE(sections->GetSections().empty());
    EXPECT_EQ(N(sections->GetName()), "Chain");
    EXPECT_EQ(sections->GetNumBlocks(), 5u);
}

TEST_F(CueBlockingTest, TooManyStoredBlocksMarkTheCueDamaged)
{
    std::string xml = "<Libraries><Library><Cue UID=\"1\"><Blocking>";
    // The loop includes the limit itself and so writes one block more than is accepted.
    for (uint32_t i = 0; i <= SCueBlockingInfo::kMaxStoredBlocks; ++i)
        xml += "<B/>";
    xml += "</Blocking></Cue></Library></Libraries>";
    Parse(xml);
    auto cue = Cue("1");
    EXPECT_TRUE(cue->IsDamaged());
    // An oversized cue reports no blocks at all instead of the first part of them. The elements
    // stay in the document, as the count at the end of the test confirms, and edits are refused.
    EXPECT_EQ(cue->GetNumBlocks(), 0u);
    EXPECT_EQ(cue->AddBlock(), nullptr);
    EXPECT_EQ(cue->InsertBlock(1), nullptr);
    EXPECT_EQ(cue->GetCountOf(SString(u"Blocking/B")), SCueBlockingInfo::kMaxStoredBlocks + 1);
}

TEST_F(CueBlockingTest, MeterAndTempoFromBlockStarts)
{
    OpenFixture();
    auto cue = Cue("6"); // blocks every 2.4 s, stated 100 BPM
    SCueBeatInfo series;
    cue->LoadIntoBeatMap(series, false, false);
    ASSERT_EQ(series.size(), 8u);
    EXPECT_FLOAT_EQ(series[0].m_Strength, 1.0f); // beginning
    EXPECT_FLOAT_EQ(series[1].m_Strength, 0.8f);
    EXPECT_FLOAT_EQ(series[1].m_SecondStrength, 0.5f);
    EXPECT_FLOAT_EQ(series[1].m_BeatNumber, -1.0f);
    // Entries lie at the block starts, so the fourth is at 3 × 2.4 = 7.2 s.
    EXPECT_EQ(series[3].m_Time, STime(7.2));

    // An argument of 0 means the cue's stated tempo: 2.4 s × 100 / 60 gives 4 beats. The result
    // can then be read from the stored beatsperbar attribute.
    EXPECT_EQ(cue->CalcOptimumBeatsPerBlock(0), 4); // the stated 100 BPM: 2.4 s is 4 beats
    EXPECT_EQ(N(cue->GetAttributeString(SString(u"beatsperbar"), SString(u"Blocking"))), "4.0000000000");
    // A tempo passed in replaces the stated one: 2.4 s × 50 / 60 gives 2 beats.
    EXPECT_EQ(cue->CalcOptimumBeatsPerBlock(50), 2);
    // Below 30 BPM counts as 60, at which 2.4 s is 2.4 beats: every gap is a miss.
    EXPECT_EQ(cue->CalcOptimumBeatsPerBlock(20), 0);

    // With beats per block stored, nothing is computed or written.
    auto grid = Cue("5");
    grid->SetAttributeString(SString(u"beatsperbar"), SString(u"3.0000000000"), SString(u"Blocking"));
    EXPECT_EQ(grid->CalcOptimumBeatsPerBlock(100), 3);
    EXPECT_EQ(N(grid->GetAttributeString(SString(u"beatsperbar"), SString(u"Blocking"))), "3.0000000000");

    // 7 is a marker that shows whether the call wrote its outputs at all.
    int32_t r1 = 7, r2 = 7;
    // Two differing tempos, or zero ones, end the comparison before the outputs are touched.
    EXPECT_FALSE(cue->GuessBPMComparison(100, 101, r1, r2));
    EXPECT_EQ(r1, 7);
    EXPECT_FALSE(cue->GuessBPMComparison(0, 0, r1, r2));
    EXPECT_EQ(r1, 7);
    // The starts vote for 198 most often (and 50 next): half of it is within
    // 3 BPM of a stated 100, so 99 is suggested; a stated 99 needs no change.
    EXPECT_TRUE(cue->GuessBPMComparison(100, 100, r1, r2));
    EXPECT_EQ(r1, 99);
    EXPECT_EQ(r2, 99);
    // A false result covers three cases that only the outputs separate: untouched for unusable
    // input, the matching tempo when no change is needed, and -1 when nothing fits.
    EXPECT_FALSE(cue->GuessBPMComparison(99, 99, r1, r2));
    EXPECT_EQ(r1, 99);
    // A stated tempo far from anything the starts suggest gives no suggestion.
    EXPECT_FALSE(cue->GuessBPMComparison(160, 160, r1, r2));
    EXPECT_EQ(r1, -1);
    EXPECT_EQ(r2, -1);
}

TEST_F(CueBlockingTest, SecondMostFrequentTempoIsTriedWhenItHasEnoughVotes)
{
    OpenFixture();
    auto cue = Cue("10"); // starts 3 s apart: 41 wins two votes, 199 two of seven
    int32_t r1 = 0, r2 = 0;
    // 41 is far from 200, so the runner-up 199 is tried and lies close enough to be suggested.
    EXPECT_TRUE(cue->GuessBPMComparison(200, 200, r1, r2));
    EXPECT_EQ(r1, 199);
    EXPECT_FALSE(cue->GuessBPMComparison(199, 199, r1, r2));
    EXPECT_EQ(r2, 199);
    // 180 is 19 BPM away from 199 and nowhere near 41, so neither candidate is offered.
    EXPECT_FALSE(cue->GuessBPMComparison(180, 180, r1, r2));
    EXPECT_EQ(r1, -1);
}

TEST_F(CueBlockingTest, PreviewSettings)
{
    OpenFixture();
    auto cue = Cue("5");
    EXPECT_EQ(cue->GetPreviewStartBlock(), 2);
    EXPECT_EQ(cue->GetPreviewLength(), STime(6.5));
    EXPECT_TRUE(cue->SetPreviewLength(STime(3.0)));
    EXPECT_EQ(N(cue->GetValueString(SString(u"PreviewLength"))), "3.0000000000");
    EXPECT_TRUE(cue->RemovePreview());
    EXPECT_FALSE(cue->Exists(SString(u"PreviewStartBlock")));
    EXPECT_FALSE(cue->Exists(SString(u"PreviewLength")));
    // Without a stored element the start block reads as 0, which is no valid block number.
    EXPECT_EQ(cue->GetPreviewStartBlock(), 0);

    auto none = Cue("6");
    // Removing a preview that is not there succeeds but must not raise the modified count, or the
    // document would look changed.
    const int32_t before = Document().GetDatabaseModifiedCount();
    EXPECT_TRUE(none->RemovePreview());
    EXPECT_EQ(Document().GetDatabaseModifiedCount(), before);
    EXPECT_TRUE(none->SetPreviewStartBlock(3));
    EXPECT_EQ(none->GetValueLong(SString(u"PreviewStartBlock")), 3);

    // A default-constructed cue is bound to no element, so there is nothing to remove from and the
    // call reports failure.
    SCueBlockingInfo unbound;
    EXPECT_FALSE(unbound.RemovePreview());
}

TEST_F(CueBlockingTest, UnusedBlocksAreCutForExport)
{
    OpenFixture();
    auto cue = Cue("2");
    // Block 4 is D. Once B and C are cut it becomes number 2, and the preview start has to follow
    // it.
    cue->SetPreviewStartBlock(4);
    cue->Get(2)->SetUnused(true);
    cue->Get(3)->SetUnused(true);
    cue->Get(1)->SetFadeOnExport(true);
    cue->RemoveUnusedBlocksExport();
    EXPECT_EQ(Names(*cue), (std::vector<std::string>{"A", "D", "E"}));
    EXPECT_EQ(cue->GetPreviewStartBlock(), 2);
    EXPECT_FALSE(cue->Get(1)->IsFadeOnExport());
    // The gap is closed: D moves from 12 to 4 s and E from 16 to 8 s, and the total drops from 20
    // to 12 s.
    EXPECT_EQ(cue->Get(2)->GetStart(), STime(4.0));
    EXPECT_EQ(cue->Get(3)->GetStart(), STime(8.0));
    EXPECT_EQ(cue->GetLength(), STime(12.0));
}

TEST_F(CueBlockingTest, ScalingStretchesAndShiftsBlockTimes)
{
    Parse("<Libraries><Library><Cue UID=\"1\"><Blocking><B SD=\"0\" LD=\"0.04\"/><B SD=\"0.04\" LD=\"3.96\"/>"
          "</Blocking></Cue></Library></Libraries>");
    auto cue = Cue("1");
    // Halving gives boundaries at 0.02 and 2.0 s, and the flag then moves them about 0.0267 s
    // earlier. The first would fall below zero and is held at 0, which leaves block 1 with no
    // length and block 2 with 2.0 - 0.0267 s.
    cue->ScaleBlockTimes(0.5f, true);
    EXPECT_EQ(cue->Get(1)->GetStart(), STime(0.0));
    EXPECT_EQ(cue->Get(1)->GetLength(), STime(0.0));
    EXPECT_EQ(cue->Get(2)->GetStart(), STime(0.0));
    EXPECT_EQ(cue->Get(2)->GetLength(), STime(2.0 - 0.026666666666666667));
    // Without the shift only the factor applies, so the earlier offset doubles along with the
    // length.
    cue->ScaleBlockTimes(2.0f, false);
    EXPECT_EQ(cue->Get(2)->GetLength(), STime(4.0 - 0.053333333333333333));
}

TEST_F(CueBlockingTest, LayerFilesAreStoredRelativeToTheBlockFile)
{
    // The fixture is copied because relative layer paths resolve against the folder of the opened
    // block file, and the expected paths need that folder to be known.
    tf::test::ScopedTempDir temp;
    const std::string copy = temp.str() + "lib.pwx";
    std::filesystem::copy_file(std::string(TF_TEST_DATA_DIR) + "blocking.pwx", copy);
    OpenFile(copy);
    auto cue = Cue("5");
    EXPECT_EQ(cue->GetNumSoundFiles(), 3);
    EXPECT_TRUE(cue->HasSoundFiles());
    EXPECT_FALSE(Cue("6")->HasSoundFiles());

    std::vector<SCueAudioFileInfo> files;
    // The count includes the third entry although its path cannot be resolved; its name is still
    // delivered.
    ASSERT_EQ(cue->GetSoundFiles(files), 3);
    EXPECT_EQ(N(files[0].m_File.GetPath()), "/media/library/grid_full.kds");
    EXPECT_EQ(N(files[0].m_Name), "Full");
    EXPECT_EQ(files[0].m_Layer, 0);
    EXPECT_EQ(N(files[1].m_File.GetPath()), temp.str() + "Layers/grid_drums.kds");
    EXPECT_EQ(files[1].m_Layer, 1);
    // A relative path that climbs out of the block file's folder is not resolved.
    EXPECT_FALSE(files[2].m_File.IsValid());
    EXPECT_EQ(N(files[2].m_Name), "Escape");

    SCueAudioFileInfo one;
    EXPECT_TRUE(cue->GetSoundFileAt(one, 1));
    EXPECT_EQ(one.m_File.GetPath(), files[1].m_File.GetPath());
    // Sound file indexes start at 0, so 3 is already past the last of three.
    EXPECT_FALSE(cue->GetSoundFileAt(one, 3));

    SCueAudioFileInfo inside;
    inside.m_File = SFileSpec(SString::FromUTF8(temp.str() + "Audio/bass.kds"));
    inside.m_Name = SString(u"Bass");
    inside.m_Layer = 3;
    // SetSoundFiles replaces the whole list, so the three stored entries become two.
    files = {files[0], inside};
    ASSERT_TRUE(cue->SetSoundFiles(files));
    // Element positions in these paths start at 1, so AudioFile[2] is files[1]. It lies below the
    // block file's folder and is stored relative to it, while the first file lies elsewhere and
    // keeps its full path.
    EXPECT_EQ(N(cue->GetValueString(SString(u"AudioFiles/AudioFile[2]"))), "Audio/bass.kds");
    EXPECT_EQ(N(cue->GetAttributeString(SString(u"relative"), SString(u"AudioFiles/AudioFile[2]"))), "Yes");
    EXPECT_EQ(N(cue->GetAttributeString(SString(u"relative"), SString(u"AudioFiles/AudioFile[1]"))), "No");
    EXPECT_EQ(N(cue->GetAttributeString(SString(u"Layer"), SString(u"AudioFiles/AudioFile[2]"))), "3");

    std::vector<SCueAudioFileInfo> back;
    ASSERT_EQ(cue->GetSoundFiles(back), 2);
    // Reading back joins the stored relative path to the folder again and restores the full path.
    EXPECT_EQ(back[1].m_File.GetPath(), inside.m_File.GetPath());
    EXPECT_EQ(N(back[1].m_Name), "Bass");
    EXPECT_EQ(back[1].m_Layer, 3);

    // Folder names differ by case only: another folder, so the path stays whole.
    const SFileSpec base(SString::FromUTF8(temp.str() + "Music/cues.pwx"));
    SCueAudioFileInfo other;
    other.m_File = SFileSpec(SString::FromUTF8(temp.str() + "MUSIC/b.wav"));
    // The second argument supplies the file whose folder paths are made relative to, in place of
    // the opened block file.
    ASSERT_TRUE(cue->SetSoundFiles({other}, &base));
    EXPECT_EQ(N(cue->GetValueString(SString(u"AudioFiles/AudioFile[1]"))), temp.str() + "MUSIC/b.wav");
    EXPECT_EQ(N(cue->GetAttributeString(SString(u"relative"), SString(u"AudioFiles/AudioFile[1]"))), "No");
}

TEST_F(CueBlockingTest, EditsSurviveSaveAndReopen)
{
    tf::test::ScopedTempDir temp;
    const SFileSpec saved(SString::FromUTF8(temp.str() + "edited.pwx"));
    // The expected state is held as plain values because the reopened document has new block
    // objects.
    std::vector<std::string> names;
    std::vector<uint32_t> flags;
    std::vector<std::vector<int32_t>> compats;
    std::vector<double> starts, lengths;
    {
        OpenFixture();
        auto cue = Cue("2");
        cue->ChopBlock(2, STime(1.5));
        cue->InsertBlock(1)->SetName(SString(u"New"));
        cue->Get(1)->SetLength(STime(0.5));
        cue->Get(1)->SetCompatible(2, true);
        cue->Get(3)->SetCompatApproval(1, 2);
        // After the chop and the insert the order is New, A, both parts of B, C, D, E, so this
        // removes C. Block 3, whose approval was just set, lies before it and keeps its number.
        cue->DeleteBlock(5, true);
        cue->SetPreviewStartBlock(2);
        cue->SetSlop(5);
        cue->AutonameBlocks();
        // The snapshot is taken after the last edit, so it includes the names that AutonameBlocks
        // assigned.
        for (uint32_t n = 1; n <= cue->GetNumBlocks(); ++n) {
            names.push_back(N(cue->Get(n)->GetName()));
            flags.push_back(cue->Get(n)->GetBlockingFlags());
            compats.push_back(CueCompats(cue->Get(n)));
            starts.push_back(cue->Get(n)->GetStart().GetDoubleValue());
            lengths.push_back(cue->Get(n)->GetLength().GetDoubleValue());
        }
        ASSERT_TRUE(Document().Save(&saved, false, true));
    }
    OpenFile(N(saved.GetPath()));
    auto cue = Cue("2");
    ASSERT_TRUE(cue);
    ASSERT_EQ(cue->GetNumBlocks(), names.size());
    for (uint32_t n = 1; n <= cue->GetNumBlocks(); ++n) {
        const SBlockInfo* block = cue->Get(n);
        EXPECT_EQ(N(block->GetName()), names[n - 1]);
        EXPECT_EQ(block->GetBlockingFlags(), flags[n - 1]);
        EXPECT_EQ(CueCompats(block), compats[n - 1]);
        EXPECT_EQ(block->GetStart(), STime(starts[n - 1]));
        EXPECT_EQ(block->GetLength(), STime(lengths[n - 1]));
    }
    EXPECT_EQ(cue->Get(3)->GetCompatApproval(1), 2);
    EXPECT_EQ(cue->GetPreviewStartBlock(), 2);
    EXPECT_EQ(cue->GetSlop(), 5);
    // What the edits did not touch is kept, mixes included.
    auto grid = Cue("5");
    EXPECT_EQ(grid->GetCountOf(SString(u"Mixes/Mix")), 2u);
    // The value is compared as text, so a save that rewrote the number in another format would
    // fail here.
    EXPECT_EQ(N(grid->GetValueString(SString(u"Mixes/Mix[2]/V[2]"))), "1.00");
}
