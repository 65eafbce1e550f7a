/*
 * Checks how a block of a cue reads its attributes and child elements from the block file document
 * and writes them back: times, flags, names, successors, approvals, predecessors, copies and beat
 * marks. Most tests load a document with OpenFixture or Parse, take a cue by its UID, fetch blocks
 * by their number from 1, change them and then compare both the getters and the stored text.
 * Blocks keep values in memory beside the document, so some tests read through a second SBlockInfo
 * on the same node, or reset a cache first. The beat mark tests need no document and use
 * unattached blocks.
 */
#include "BlockingTestSupport.h"

#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// One cue with the given "B" elements.
std::string CueWith(const std::string& blocks)
{
    // The blocks go in verbatim, so they must be well-formed XML. The fixed UID 1 is what Cue("1")
    // looks up after Parse.
    return "<Libraries><Library><Cue UID=\"1\" name=\"c\"><Blocking bpm=\"120\">" + blocks +
           "</Blocking></Cue></Library></Libraries>";
}

// Tests compare the returned vector as a whole, so the ascending order of the successor numbers is
// checked along with the numbers themselves.
std::vector<int32_t> Compats(const SBlockInfo& block)
{
    std::vector<int32_t> out;
    block.GetCompats(out);
    return out;
}

// Reads the stored text instead of the block's own getters, which shows how many elements were
// written and in which order.
std::vector<std::string> ChildTexts(REVOBase& block, const char16_t* name)
{
    std::vector<SString> values;
    block.GetValueStrings(SString(name), values);
    std::vector<std::string> out;
    for (const SString& v : values)
        out.push_back(v.ToUTF8());
    return out;
}

} // namespace

// GoogleTest builds a new fixture object for each test, so blocks changed in one test do not carry
// over into the next.
class BlockInfoTest : public BlockFileTest {};

// A seconds attribute of 0 counts as not given and sends the reader to the sample count. The
// setters therefore have to keep both forms in step, or the two would describe different times.
TEST_F(BlockInfoTest, TimesPreferTheSecondsFormAndWriteBoth)
{
    OpenFixture();
    auto cue = Cue("1");
    ASSERT_TRUE(cue);
    EXPECT_EQ(cue->Get(1)->GetStart(), STime(0.0));
    EXPECT_EQ(cue->Get(1)->GetLength(), STime(2.0)); // "LD" 0: "L" / 44100
    EXPECT_EQ(cue->Get(2)->GetStart(), STime(2.0));  // "SD" 0: "S" / 44100
    EXPECT_EQ(cue->Get(2)->GetLength(), STime(1.5)); // "LD" wins over "L"
    EXPECT_EQ(cue->Get(2)->GetEnd(), STime(3.5));

    SBlockInfo* block = cue->Get(3);
    EXPECT_TRUE(block->SetStart(STime(2.0)));
    // 2.0 s at 44100 samples per second is 88200; the seconds form is written with ten decimals.
    EXPECT_EQ(N(block->GetAttributeString(SString(u"S"))), "88200");
    EXPECT_EQ(N(block->GetAttributeString(SString(u"SD"))), "2.0000000000");
    EXPECT_TRUE(block->SetLength(STime(0.5)));
    EXPECT_EQ(N(block->GetAttributeString(SString(u"L"))), "22050");
    EXPECT_EQ(N(block->GetAttributeString(SString(u"LD"))), "0.5000000000");
    EXPECT_EQ(block->GetLength(), STime(0.5));

    // Strictly inside only.
    EXPECT_FALSE(block->IsTimeInBlock(STime(2.0)));
    // The block now runs from 2.0 to 2.0 + 0.5 = 2.5, and both ends count as outside.
    EXPECT_TRUE(block->IsTimeInBlock(STime(2.25)));
    EXPECT_FALSE(block->IsTimeInBlock(STime(2.5)));

    // Each layer answers for itself: layer 1 is not silent although its neighbours 0 and 2 are.
    EXPECT_TRUE(cue->Get(11)->IsLayerSilence(0));
    EXPECT_FALSE(cue->Get(11)->IsLayerSilence(1));
    EXPECT_TRUE(cue->Get(11)->IsLayerSilence(2));
}

// Runs every query against every block, so a query that tests a wrong or additional bit fails on
// some other block.
TEST_F(BlockInfoTest, EachStoredFlagAnswersItsOwnQueryOnly)
{
    OpenFixture();
    auto cue = Cue("1");
    ASSERT_TRUE(cue);
    using Query = std::function<bool(const SBlockInfo&)>;
    // The order matters: the query at index q must be true for block q + 1 alone. NoLoopDampers,
    // at index 3, may answer only for block 4. Blocks 10 and 11 match no index, so every query
    // must be false there.
    const std::vector<Query> queries = {
        [](const SBlockInfo& b) { return b.IsEnding(); },       [](const SBlockInfo& b) { return b.IsBeginning(); },
        [](const SBlockInfo& b) { return b.NotLengthable(); },  [](const SBlockInfo& b) { return b.NoLoopDampers(); },
        [](const SBlockInfo& b) { return b.IsFadeOnExport(); }, [](const SBlockInfo& b) { return b.IsGroupAnchor(); },
        [](const SBlockInfo& b) { return b.IsUnused(); },       [](const SBlockInfo& b) { return b.IsLocked(); },
        [](const SBlockInfo& b) { return b.IsFadeable(); }};
    // Blocks 1 to 9 carry one flag each, in the order of the queries; block
    // 10 has no "F" and block 11 only a bit no flag names.
    for (uint32_t n = 1; n <= 11; ++n)
        for (size_t q = 0; q < queries.size(); ++q)
            EXPECT_EQ(queries[q](*cue->Get(n)), n == q + 1) << "block " << n << " query " << q;
    // The unnamed bit is still returned in the raw word, although no query reports it.
    EXPECT_EQ(cue->Get(11)->GetBlockingFlags(), 256u);
}

TEST_F(BlockInfoTest, FlagSettersChangeOnlyTheirBit)
{
    OpenFixture();
    auto cue = Cue("1");
    SBlockInfo* plain = cue->Get(10);
    EXPECT_TRUE(plain->SetUnused(true));
    // The first setter call creates the missing "F" element. Its text is the decimal form of the
    // word: 0x02000000 is 33554432.
    EXPECT_EQ(N(plain->GetValueString(SString(u"F"))), "33554432");
    EXPECT_TRUE(plain->SetBeginning(true));
    // The second flag joins the first: 0x40000000 + 0x02000000 = 0x42000000, which is 1107296256.
    EXPECT_EQ(plain->GetBlockingFlags(), 1107296256u);

    // Block 11 starts with the unnamed bit 256, so the loop below also shows that bits without a
    // setter survive each change.
    SBlockInfo* other = cue->Get(11);
    using Setter = std::function<bool(SBlockInfo&, bool)>;
    // SetLengthable and SetLoopDampers are passed the negated value because their stored bits mean
    // the opposite: a set bit says not lengthable, or no loop dampers.
    const std::vector<std::pair<Setter, uint32_t>> setters = {
        {[](SBlockInfo& b, bool on) { return b.SetEnding(on); }, 0x80000000u},
        {[](SBlockInfo& b, bool on) { return b.SetBeginning(on); }, 0x40000000u},
        {[](SBlockInfo& b, bool on) { return b.SetLengthable(!on); }, 0x20000000u},
        {[](SBlockInfo& b, bool on) { return b.SetLoopDampers(!on); }, 0x10000000u},
        {[](SBlockInfo& b, bool on) { return b.SetFadeOnExport(on); }, 0x08000000u},
        {[](SBlockInfo& b, bool on) { return b.SetGroupAnchor(on); }, 0x04000000u},
        {[](SBlockInfo& b, bool on) { return b.SetUnused(on); }, 0x02000000u},
        {[](SBlockInfo& b, bool on) { return b.SetLocked(on); }, 0x01000000u},
        {[](SBlockInfo& b, bool on) { return b.SetFadeable(on); }, 0x00000004u}};
    for (const auto& [set, mask] : setters) {
        EXPECT_TRUE(set(*other, true));
        // With the last entry, for example, 256 | 4 gives 260, and switching it off must lead back
        // to exactly 256.
        EXPECT_EQ(other->GetBlockingFlags(), 256u | mask);
        EXPECT_TRUE(set(*other, false));
        EXPECT_EQ(other->GetBlockingFlags(), 256u);
    }

    // The whole word replaces the cache, whatever it held.
    EXPECT_TRUE(cue->Get(2)->IsBeginning());
    EXPECT_TRUE(cue->Get(2)->SetBlockingFlags(0x80000000u));
    EXPECT_TRUE(cue->Get(2)->IsEnding());
    EXPECT_FALSE(cue->Get(2)->IsBeginning());

    // No element: nothing to write.
    SBlockInfo unbound;
    EXPECT_FALSE(unbound.SetEnding(true));
    EXPECT_FALSE(unbound.SetName(SString(u"x")));
}

// A refused name is rejected as a whole: SetName returns false and the old name stays, with no
// character stripped or replaced.
TEST_F(BlockInfoTest, NamesWithReservedCharactersAreRefused)
{
    Parse(CueWith("<B n=\"Old\"/>"));
    auto cue = Cue("1");
    SBlockInfo* block = cue->Get(1);
    // Each name holds one reserved character, at the start, middle or end, so a failure points to
    // that character.
    for (const char* name : {"Verse: A", "a\"b", "a<b", "a>b", "a?", "{a", "a}", "50%", "a|b", "a^b", "a@b"}) {
        EXPECT_FALSE(block->SetName(SString::FromUTF8(name))) << name;
        EXPECT_EQ(N(block->GetName()), "Old");
    }
    EXPECT_TRUE(block->SetName(SString(u"Verse A")));
    EXPECT_EQ(N(block->GetName()), "Verse A");
}

// Successors are bits in 32-bit words, one "C" element per word. Number n sits in word (n - 1) /
// 32 at bit (n - 1) % 32, so 33 is bit 0 of the second word. The zero word before it must be
// written to keep the position.
TEST_F(BlockInfoTest, SuccessorWordsAreWrittenUpToTheLastNonZeroWord)
{
    Parse(CueWith("<B/>"));
    auto cue = Cue("1");
    SBlockInfo* block = cue->Get(1);
    EXPECT_TRUE(block->SetCompatible(33, true));
    EXPECT_EQ(ChildTexts(*block, u"C"), (std::vector<std::string>{"0", "1"}));
    EXPECT_TRUE(block->IsCompatible(33));
    EXPECT_EQ(Compats(*block), std::vector<int32_t>{33});
    EXPECT_TRUE(block->SetCompatible(33, false));
    // With the last bit gone no word is non-zero, so no "C" element remains at all.
    EXPECT_TRUE(ChildTexts(*block, u"C").empty());

    // Numbers outside the set change nothing and are never indexed.
    for (int32_t n : {0, -1, 225, 100000, INT32_MIN, INT32_MAX}) {
        // The setters return true for such numbers although nothing is stored, so their result
        // does not prove a change. The range has to be tested before 1 is subtracted, since
        // INT32_MIN - 1 overflows.
        EXPECT_TRUE(block->SetCompatible(n, true));
        EXPECT_FALSE(block->IsCompatible(n));
        EXPECT_EQ(block->GetCompatApproval(n), 0);
        EXPECT_TRUE(block->SetCompatApproval(n, 9));
    }
    EXPECT_TRUE(ChildTexts(*block, u"C").empty());
    EXPECT_EQ(block->GetCountOf(SString(u"CA")), 0u);
}

TEST_F(BlockInfoTest, StoredNumbersAbove220AndWordsAfterTheSeventhAreIgnored)
{
    // Word 7 holds blocks 193 to 224: bit 28 is block 221, bit 27 block 220.
    // The eighth word would be blocks 225 to 256.
    Parse(CueWith("<B><C>0</C><C>0</C><C>0</C><C>0</C><C>0</C><C>0</C><C>402653184</C><C>1</C></B>"));
    auto cue = Cue("1");
    SBlockInfo* block = cue->Get(1);
    EXPECT_TRUE(block->IsCompatible(220));
    EXPECT_FALSE(block->IsCompatible(221));
    // 402653184 is 0x18000000, bits 27 and 28: 193 + 27 = 220 is kept and 193 + 28 = 221 is
    // dropped.
    EXPECT_EQ(Compats(*block), std::vector<int32_t>{220});
    EXPECT_EQ(block->GetNumCompats(), 1);
}

// The "B" attribute of a "CA" element counts from 0 while the methods count from 1, so B="2"
// belongs to successor 3. B="300" and B="-1" fall outside the set and are skipped on reading.
TEST_F(BlockInfoTest, ApprovalsAreStoredPerSuccessor)
{
    Parse(CueWith("<B><CA B=\"300\">5</CA><CA B=\"-1\">6</CA><CA B=\"2\">263</CA></B>"));
    auto cue = Cue("1");
    SBlockInfo* block = cue->Get(1);
    EXPECT_EQ(block->GetCompatApproval(3), 7); // low 8 bits of 263
    // Walking the whole set shows that neither out-of-range element landed on some other
    // successor.
    for (int32_t n = 1; n <= SBlockInfo::kSetCapacity; ++n)
        EXPECT_EQ(block->GetCompatApproval(n), n == 3 ? 7 : 0) << n;

    // An approval of 0 is stored as no element. Only successor 5 is left after these two calls, so
    // the count of 1 also shows that writing drops the out-of-range elements.
    EXPECT_TRUE(block->SetCompatApproval(3, 0));
    EXPECT_TRUE(block->SetCompatApproval(5, 2));
    ASSERT_EQ(block->GetCountOf(SString(u"CA")), 1u);
    EXPECT_EQ(N(block->GetValueString(SString(u"CA"))), "2");
    EXPECT_EQ(N(block->GetAttributeString(SString(u"B"), SString(u"CA"))), "4");
    EXPECT_EQ(block->GetCompatApproval(5), 2);
    EXPECT_TRUE(block->SetCompatApproval(5, 0));
    EXPECT_EQ(block->GetCountOf(SString(u"CA")), 0u);

    EXPECT_TRUE(block->SetCompatApproval(7, 1));
    EXPECT_TRUE(block->ResetCompatApproval());
    EXPECT_EQ(block->GetCountOf(SString(u"CA")), 0u);
    EXPECT_EQ(block->GetCompatApproval(7), 0);
}

// Renumbering shifts entries by one place inside the range first..last; numbers outside it stay.
TEST_F(BlockInfoTest, RenumberingMovesSuccessorsAndApprovals)
{
    struct Case {
        bool up;
        uint32_t first, last;
        std::vector<int32_t> before, after;
    };
    // In the first case 2 lies below the range and stays, 3 moves to 4, and 5 is pushed off the
    // end. In the second, moving down, 4 becomes 3 and 6 becomes 5. An entry at the edge it would
    // cross is lost, such as 220 in the third case and 1 in the fourth.
    const std::vector<Case> cases = {
        {true, 3, 5, {2, 3, 5}, {2, 4}},
        {false, 3, 6, {2, 4, 6}, {2, 3, 5}},
        {true, 1, 220, {1, 219, 220}, {2, 220}},
        {false, 1, 221, {1, 2, 220}, {1, 219}},
        // A range past the set's end walks only as far as the set reaches.
        {true, 4, 0xFFFFFFFFu, {3, 4, 219}, {3, 5, 220}},
        {false, 0, 0xFFFFFFFFu, {2, 3}, {1, 2}},
    };
    for (const Case& c : cases) {
        Parse(CueWith("<B/>"));
        auto cue = Cue("1");
        SBlockInfo* block = cue->Get(1);
        for (int32_t n : c.before)
            block->SetCompatible(n, true);
        EXPECT_TRUE(c.up ? block->RenumberCompatsUp(c.first, c.last) : block->RenumberCompatsDown(c.first, c.last));
        EXPECT_EQ(Compats(*block), c.after) << (c.up ? "up " : "down ") << c.first << ".." << c.last;
        // What was written is what a fresh view reads.
        SBlockInfo fresh(&Document(), block->GetDefaultNode());
        EXPECT_EQ(Compats(fresh), c.after);
    }

    // Approvals move with the same range, but the place vacated at the edge keeps its old value,
    // whereas a successor bit is cleared there. Successors 3, 4, 5 start with 7, 8, 9: up gives 7,
    // 7, 8 and down gives 8, 9, 9.
    for (bool up : {true, false}) {
        Parse(CueWith("<B><CA B=\"2\">7</CA><CA B=\"3\">8</CA><CA B=\"4\">9</CA></B>"));
        auto cue = Cue("1");
        SBlockInfo* block = cue->Get(1);
        up ? block->RenumberCompatsUp(3, 5) : block->RenumberCompatsDown(3, 5);
        const std::vector<int> expected = up ? std::vector<int>{7, 7, 8} : std::vector<int>{8, 9, 9};
        SBlockInfo fresh(&Document(), block->GetDefaultNode());
        for (int32_t n = 3; n <= 5; ++n)
            EXPECT_EQ(fresh.GetCompatApproval(n), expected[static_cast<size_t>(n - 3)]) << up << " " << n;
    }
}

TEST_F(BlockInfoTest, PredecessorsFollowTheDocumentWhenRebuilt)
{
    OpenFixture();
    auto cue = Cue("2");
    ASSERT_TRUE(cue);
    // Entry n - 1 lists the blocks that name block n as a successor; block 3, for example, is
    // reached from 1 and 2.
    const std::vector<std::vector<int32_t>> expected = {{5}, {1}, {1, 2}, {3}, {4}};
    for (uint32_t n = 1; n <= 5; ++n) {
        std::vector<int32_t> refs;
        EXPECT_EQ(cue->Get(n)->GetReferences(refs), static_cast<int32_t>(expected[n - 1].size()));
        EXPECT_EQ(refs, expected[n - 1]) << n;
    }
    EXPECT_TRUE(cue->Get(3)->IsReference(2));
    EXPECT_FALSE(cue->Get(3)->IsReference(4));
    EXPECT_FALSE(cue->Get(3)->IsReference(0));

    // Another block's change reaches the cached list only after a reset.
    cue->Get(4)->SetCompatible(3, true);
    EXPECT_FALSE(cue->Get(3)->IsReference(4));
    // The cached list belongs to the block being asked, so block 3 is reset, not block 4 whose
    // successors changed.
    cue->Get(3)->ResetCompatRefCache();
    EXPECT_TRUE(cue->Get(3)->IsReference(4));
    EXPECT_EQ(cue->Get(3)->GetNumReferences(), 3);

    auto parent = cue->Get(1)->GetParent();
    ASSERT_TRUE(parent);
    EXPECT_EQ(N(parent->GetName()), "Chain");
    // A block outside any cue has an empty parent, so callers must test the result before using
    // it.
    EXPECT_FALSE(SBlockInfo().GetParent());
}

TEST_F(BlockInfoTest, SharedLockSwitchedOnKeepsEveryOperationWorking)
{
    OpenFixture();
    auto cue = Cue("2");
    // The switch is static and affects all blocks. Results are gathered in locals and it is turned
    // off before they are checked, so later tests do not run with it on.
    SBlockInfo::SetMutexReadWrite(true);
    std::vector<int32_t> refs;
    cue->Get(3)->GetReferences(refs); // locks again inside, through the parent's blocks
    const bool compatible = cue->Get(1)->IsCompatible(3);
    const bool set = cue->Get(1)->SetCompatible(4, true);
    SBlockInfo::SetMutexReadWrite(false);
    EXPECT_EQ(refs, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(compatible);
    EXPECT_TRUE(set);
    EXPECT_TRUE(cue->Get(1)->IsCompatible(4));
}

// Copy construction and assignment differ on purpose here: the constructor takes number and beat
// marks but resets the section start and section number, while assignment carries those over too.
TEST_F(BlockInfoTest, CopiesLeaveSectionsBehindAssignmentsTakeThem)
{
    OpenFixture();
    auto cue = Cue("2");
    SBlockInfo* source = cue->Get(2);
    source->SetSectionStart(true);
    source->SetSectionNumber(4);
    source->AddBeatData(STime(1.0), kBeatDataBeat);

    SBlockInfo copy(*source);
    EXPECT_FALSE(copy.IsSectionStart());
    EXPECT_EQ(copy.GetSectionNumber(), 0);
    EXPECT_EQ(copy.GetBlockNum(), 2);
    EXPECT_EQ(copy.GetBeatData().size(), 1u);
    // The copy equals its source although their section data differ, so equality does not take
    // sections into account.
    EXPECT_TRUE(copy == *source);

    SBlockInfo assigned;
    assigned = *source;
    EXPECT_TRUE(assigned.IsSectionStart());
    EXPECT_EQ(assigned.GetSectionNumber(), 4);
    EXPECT_TRUE(assigned == *source);
    EXPECT_TRUE(*cue->Get(1) != *source);

    // Order by number only.
    SBlockInfo same(*cue->Get(1));
    // The copy of block 1 is given number 2, so it differs from the source in content and ties
    // with it in order.
    same.SetBlockNum(2);
    EXPECT_FALSE(same < *source);
    EXPECT_FALSE(*source < same);
    EXPECT_TRUE(*cue->Get(1) < *source);
}

TEST_F(BlockInfoTest, BeatMarksWithinToleranceAreOne)
{
    SBlockInfo block;
    block.AddBeatData(STime(1.0), kBeatDataBeat);
    // The marks are 5 microseconds apart and count as the same time. The first one wins: its type
    // stays a beat and is not turned into a downbeat.
    block.AddBeatData(STime(1.000005), kBeatDataDownbeat);
    ASSERT_EQ(block.GetBeatData().size(), 1u);
    EXPECT_EQ(block.GetBeatData().begin()->second, static_cast<uint32_t>(kBeatDataBeat));
    block.ClearBeatData();
    EXPECT_TRUE(block.GetBeatData().empty());
}

// The spacing follows from the mark count plus one. When that is prime, as 5 or 13, the step is 1:
// every mark becomes a downbeat and the block is not trimmable. Eight marks give 9 and step 3, so
// marks 3 and 6 are the downbeats.
TEST_F(BlockInfoTest, DownbeatSpacingFollowsTheMarkCount)
{
    struct Case {
        int marks;
        int step;
        bool trimmable;
    };
    // Marks + 1 = 4, 5, 6, 9, 10, 13.
    for (const Case& c :
         std::vector<Case>{{3, 2, true}, {4, 1, false}, {5, 2, true}, {8, 3, true}, {9, 5, true}, {12, 1, false}}) {
        SBlockInfo block;
        // Marks half a second apart are far beyond the merging tolerance, so the block really
        // holds c.marks of them.
        for (int i = 0; i < c.marks; ++i)
            block.AddBeatData(STime(0.5 * i), kBeatDataBeat);
        block.CalcBeatData();
        EXPECT_EQ(block.IsBlockTrimable(), c.trimmable) << c.marks;
        // Counting starts at 1, not 0; otherwise the first mark would be expected as a downbeat
        // for every step.
        int k = 1;
        for (const auto& mark : block.GetBeatData()) {
            EXPECT_EQ(mark.second, static_cast<uint32_t>(k % c.step == 0 ? kBeatDataDownbeat : kBeatDataBeat))
                << c.marks << " marks, mark " << k;
            ++k;
        }
    }
}
