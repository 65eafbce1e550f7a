/*
 * Checks how an array of slots laid end to end in time behaves when it is searched, cut, edited,
 * copied and stored. Each slot pairs a block number with a range in the source and a range in the
 * array. A small subclass adds slots and a beat length, and one builder makes the 14 s layout that
 * most of the checks start from. Edits run on local arrays, so one check's changes don't reach the
 * next. The stored-form tests parse XML, then write an array and read it back, or read counts that
 * disagree with the slots present.
 */
#include "BlockingTestSupport.h"

#include "REVOBase.h"
#include "REVODatabase.h"
#include "SSlotArray.h"

#include <string>
#include <vector>

namespace {

// A slot array on a beat grid, built from (block, source start, length).
class GridSlots : public SSlotArray {
public:
    // The beat is in seconds; 0 means no grid, and HasBeatInfo() then answers false.
    explicit GridSlots(double beat = 0.0) : m_Beat(beat) {}
    double GetOneBeat() const override { return m_Beat; }
    bool HasBeatInfo() const override { return m_Beat != 0.0; }

    // Appends a slot. Its range is entered as 0 to length just to carry the length;
    // RebuildSlotTimes() then moves it behind the slots before it. The second slot of FourSlots()
    // goes in as 0 to 3 s and ends up at 2 to 5 s.
    void Add(int32_t block, double sourceStart, double length)
    {
        const int32_t i = GetSlotsUsed();
        // Moving the cursor makes the storage reach the new index before a reference into it is
        // taken.
        SetCurrentSlot(i);
        SKiruSlot& s = GetSlotRef(i);
        s.Init();
        s.m_BlockNum = block;
        s.m_SourceRange.SetRange(STime(sourceStart), STime(sourceStart + length));
        s.m_SlotRange.SetRange(STime(0.0), STime(length));
        // The count goes up before the rebuild, so that the new slot is placed too.
        SetSlotsUsed(i + 1);
        SetCurrentSlot(0);
        RebuildSlotTimes();
    }

private:
    double m_Beat;
};

// Slots 0 to 3: blocks 1, 2, 3, 4 of 2, 3, 4 and 5 s at 0, 2, 5 and 9 s.
GridSlots FourSlots(double beat = 0.0)
{
    GridSlots slots(beat);
    // Source starts are ten times the block number, so a source time tells its block: 31.5 s is
    // 1.5 s into block 3.
    slots.Add(1, 10.0, 2.0);
    slots.Add(2, 20.0, 3.0);
    slots.Add(3, 30.0, 4.0);
    slots.Add(4, 40.0, 5.0);
    return slots;
}

std::vector<double> Starts(const SSlotArray& slots)
{
    std::vector<double> starts;
    for (int32_t i = 0; i < slots.GetSlotsUsed(); ++i)
        starts.push_back(slots.GetSlotRef(i).m_SlotRange.GetStart().GetDoubleValue());
    return starts;
}

// Shows which used slots an edit left and in what order; a split slot appears as the same number
// twice.
std::vector<int32_t> Blocks(const SSlotArray& slots)
{
    std::vector<int32_t> blocks;
    for (int32_t i = 0; i < slots.GetSlotsUsed(); ++i)
        blocks.push_back(slots.GetSlotRef(i).m_BlockNum);
    return blocks;
}

} // namespace

TEST(SlotArrayTest, FindAndQuantize)
{
    const GridSlots slots = FourSlots(0.5);
    EXPECT_EQ(slots.GetCurrLength(), STime(14.0));
    EXPECT_EQ(slots.FindSlotForTime(STime(0.0)), 0);
    EXPECT_EQ(slots.FindSlotForTime(STime(2.0)), 1); // the end of a slot is the next one's
    EXPECT_EQ(slots.FindSlotForTime(STime(13.99)), 3);
    // The last slot's end belongs to no slot, so the array's own length is already outside.
    EXPECT_EQ(slots.FindSlotForTime(STime(14.0)), -1);
    EXPECT_EQ(GridSlots().FindSlotForTime(STime(0.0)), -1);

    // 6.5 s lies in slot 2 (5 to 9 s) and goes back to its start; a time in no slot comes back
    // unchanged.
    EXPECT_EQ(slots.QuantizeToSlot(STime(6.5)), STime(5.0));
    EXPECT_EQ(slots.QuantizeToSlot(STime(20.0)), STime(20.0));
    // 6.2 s is 12.4 beats of 0.5 s and rounds to 12, while 6.25 s is 12.5 beats and rounds to 13.
    EXPECT_EQ(slots.QuantizeToBeat(STime(6.2)), STime(6.0));
    EXPECT_EQ(slots.QuantizeToBeat(STime(6.25)), STime(6.5)); // half a beat goes up
    EXPECT_EQ(slots.QuantizeToBeat(STime(5.0)), STime(5.0));
    EXPECT_EQ(FourSlots().QuantizeToBeat(STime(6.2)), STime(6.2)); // no grid

    // Both indices are included: from the start of slot 1 to the end of slot 2. Given in reverse,
    // they still end at 9 s.
    const SRangeTime range = slots.GetRangeForSlots(1, 2);
    EXPECT_EQ(range.GetStart(), STime(2.0));
    EXPECT_EQ(range.GetEnd(), STime(9.0));
    EXPECT_EQ(slots.GetRangeForSlots(2, 1).GetEnd(), STime(9.0));
}

TEST(SlotArrayTest, TrimAndSplitAtATime)
{
    // The expected result is the index of the slot that begins at t after the cut: 3 for 6.5 s,
    // because slot 2 keeps the part before t. It is 0 for a time outside the array.
    struct Case {
        double t;
        bool trim;
        int32_t result;
        std::vector<int32_t> blocks;
        double length;
    };
    const Case cases[] = {
        {5.0, true, 2, {1, 2}, 5.0},            // at the start of slot 2: cut before it
        {6.5, true, 3, {1, 2, 3}, 6.5},         // inside slot 2: it ends at t
        {6.5, false, 3, {1, 2, 3, 3, 4}, 14.0}, // split: both halves, same length
        {5.0, false, 2, {1, 2, 3, 4}, 14.0},    // at a slot start nothing changes
        {20.0, true, 0, {1, 2, 3, 4}, 14.0},    // outside: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << (c.trim ? " trim" : " split"));
        GridSlots slots = FourSlots();
        EXPECT_EQ(slots.TrimSlotsAfterTime(STime(c.t), false, c.trim), c.result);
        EXPECT_EQ(Blocks(slots), c.blocks);
        EXPECT_EQ(slots.GetCurrLength(), STime(c.length));
    }
    // The source is split along with the slot: slot 2 starts at 5 s with source 30 s, so a cut 1.5
    // s into it divides the source at 31.5 s.
    GridSlots split = FourSlots();
    split.TrimSlotsAfterTime(STime(6.5), false, false);
    EXPECT_EQ(split.GetSlotRef(2).m_SourceRange.GetEnd(), STime(31.5));
    EXPECT_EQ(split.GetSlotRef(3).m_SourceRange.GetStart(), STime(31.5));
    EXPECT_EQ(split.GetSlotRef(3).m_SlotRange.GetStart(), STime(6.5));

    // Quantized to the beat grid first: 6.6 s goes to 6.5 s.
    GridSlots quantized = FourSlots(0.5);
    EXPECT_EQ(quantized.TrimSlotsAfterTime(STime(6.6), true, true), 3);
    EXPECT_EQ(quantized.GetCurrLength(), STime(6.5));
}

TEST(SlotArrayTest, EditingKeepsTheSlotsEndToEnd)
{
    GridSlots slots = FourSlots();
    slots.ShortenSlot(1, STime(5.0)); // by more than its length: 0 s
    // Slot 1 loses its 3 s and no more, so the slots after it move from 5 and 9 s to 2 and 6 s.
    EXPECT_EQ(Starts(slots), (std::vector<double>{0, 2, 2, 6}));
    EXPECT_EQ(slots.GetCurrLength(), STime(11.0));

    GridSlots gap = FourSlots();
    gap.GetSlotRef(1).m_BlockNum = 0;                                   // an empty slot keeps its own length
    gap.GetSlotRef(1).m_SourceRange.SetRange(STime(20.0), STime(20.0)); // not that of its source
    // Slot 0 gives up 1 s and the rest follow. Slot 1 still takes 3 s, putting slot 2 at 4 s; by
    // its empty source range slot 2 would start at 1 s.
    gap.ShortenSlot(0, STime(1.0));
    EXPECT_EQ(Starts(gap), (std::vector<double>{0, 1, 4, 8}));

    GridSlots removed = FourSlots();
    removed.RemoveOneSlot(1);
    // There is no slot 7, so this changes nothing.
    removed.RemoveOneSlot(7);
    EXPECT_EQ(Blocks(removed), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(removed.GetCurrLength(), STime(11.0));
    // The inserted slot repeats block 1, the block at that index.
    removed.InsertOneSlot(0);
    removed.RebuildSlotTimes();
    EXPECT_EQ(Blocks(removed), (std::vector<int32_t>{1, 1, 3, 4}));

    GridSlots before = FourSlots();
    // The given slot is the first one kept, and the times start at 0 again.
    before.TrimSlotsBefore(2);
    EXPECT_EQ(Blocks(before), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(Starts(before), (std::vector<double>{0, 4}));
    // Here the given slot is the first to go; an index past the end removes nothing.
    before.TrimSlotsAfter(1);
    EXPECT_EQ(Blocks(before), (std::vector<int32_t>{3}));
    before.TrimSlotsAfter(5);
    EXPECT_EQ(before.GetSlotsUsed(), 1);

    GridSlots synced = FourSlots();
    synced.GetSlotRef(6).m_BlockNum = 7; // scratch slots are synced too
    // Syncing copies each block number into m_FirstTry.
    synced.SyncSlots();
    EXPECT_EQ(synced.GetSlotRef(2).m_FirstTry, 3);
    EXPECT_EQ(synced.GetSlotRef(6).m_FirstTry, 7);
}

TEST(SlotArrayTest, AppendAndCopy)
{
    const GridSlots src = FourSlots();
    SSlotArray all;
    // An end of -1 means up to the last slot, and an end that is too large, such as 99 below,
    // stops there. The second append adds 4 + 5 s to the 14 s.
    all.AppendSlots(src, 0, -1);
    EXPECT_EQ(Blocks(all), (std::vector<int32_t>{1, 2, 3, 4}));
    all.AppendSlots(src, 2, 99);
    EXPECT_EQ(Blocks(all), (std::vector<int32_t>{1, 2, 3, 4, 3, 4}));
    EXPECT_EQ(all.GetCurrLength(), STime(23.0));
    all.AppendSlots(all, 0, 1); // from itself
    EXPECT_EQ(Blocks(all), (std::vector<int32_t>{1, 2, 3, 4, 3, 4, 1, 2}));
    // A first index above the last appends nothing.
    all.AppendSlots(src, 3, 2);
    EXPECT_EQ(all.GetSlotsUsed(), 8);

    GridSlots cursor = FourSlots();
    cursor.SetCurrentSlot(3);
    SSlotArray copy;
    copy.CopyFrom(cursor, 1, 2);
    EXPECT_EQ(Blocks(copy), (std::vector<int32_t>{2, 3}));
    // The cursor is copied as it stands, even though the copy has just two slots.
    EXPECT_EQ(copy.GetCurrentSlot(), 3);
    EXPECT_EQ(copy.GetCurrLength(), STime(7.0));
    // The cursor grows the storage as it moves past it.
    copy.SetCurrentSlot(45);
    copy.SetBlockNum(9);
    EXPECT_EQ(copy.GetSlotRef(45).m_BlockNum, 9);
    EXPECT_EQ(copy.NextSlot(), 46);
    copy.SetCurrentSlot(0);
    EXPECT_EQ(copy.PrevSlot(), -1);
    EXPECT_EQ(copy.GetBlockNum(), -1); // before slot 0: nothing is touched
    copy.Empty();
    EXPECT_EQ(copy.GetSlotsUsed(), 0);
    EXPECT_EQ(copy.GetCurrLength(), STime(0.0));
}

// Serialize() works on document nodes, which the block file fixture supplies.
class SlotArrayStoreTest : public BlockFileTest {};

TEST_F(SlotArrayStoreTest, StoredFormRoundTrip)
{
    Parse("<Project><Element/></Project>");
    REVOBase xml(&Document(), Document().GetDocumentRootNode());
    xercesc::DOMNode* element = xml.FindOneOf(SString(u"Element"));
    GridSlots slots = FourSlots();
    slots.GetSlotRef(2).m_bSectionStart = true;
    slots.GetSlotRef(2).m_SectionNumber = 4;
    ASSERT_TRUE(slots.Serialize(false, &xml, element, 0));
    // Writing leaves the array's own node as the default one, so the attributes below are read
    // relative to it.
    xercesc::DOMNode* stored = xml.GetDefaultNode();
    EXPECT_EQ(xml.GetAttributeString(SString(u"currentLength")).ToUTF8(), "14.0000000000");
    EXPECT_EQ(xml.GetAttributeLong(SString(u"slotsUsed")), 4);
    // Path indices count from 1: KiruSlot[3] is slot 2, which runs from 5 to 9 s.
    EXPECT_EQ(xml.GetAttributeString(SString(u"end"), SString(u"KiruSlot[3]/SlotRange")).ToUTF8(), "9.0000000000");
    EXPECT_EQ(xml.GetAttributeString(SString(u"start"), SString(u"KiruSlot[3]/SourceRange")).ToUTF8(), "30.0000000000");
    EXPECT_EQ(xml.GetAttributeString(SString(u"blockNum"), SString(u"KiruSlot[3]")).ToUTF8(), "3");

    SSlotArray back;
    // A cursor away from 0 shows that reading puts it back.
    back.SetCurrentSlot(7);
    ASSERT_TRUE(back.Serialize(true, &xml, stored, 0));
    EXPECT_EQ(Blocks(back), Blocks(slots));
    EXPECT_EQ(Starts(back), Starts(slots));
    EXPECT_EQ(back.GetCurrLength(), STime(14.0));
    EXPECT_EQ(back.GetCurrentSlot(), 0);
    // Reading fills m_FirstTry from the block number, but the section marks set before writing
    // come back as false and 0.
    EXPECT_EQ(back.GetSlotRef(2).m_FirstTry, 3);
    EXPECT_FALSE(back.GetSlotRef(2).m_bSectionStart);
    EXPECT_EQ(back.GetSlotRef(2).m_SectionNumber, 0);
    EXPECT_EQ(back.GetSlotRef(3).m_SourceRange.GetEnd(), STime(45.0));
}

TEST_F(SlotArrayStoreTest, StoredCountsAreCheckedAgainstTheSlotsRead)
{
    struct Case {
        const char* xml;
        int32_t used;
        double length;
    };
    const Case cases[] = {
        // More slots claimed than stored: only those read count, with their length.
        {"<KiruSlotArray currentLength=\"99\" slotsUsed=\"5\"><KiruSlot blockNum=\"2\"><SlotRange start=\"0\" "
         "end=\"3\"/><SourceRange start=\"4\" end=\"7\"/></KiruSlot></KiruSlotArray>",
         1, 3.0},
        {"<KiruSlotArray currentLength=\"3\" slotsUsed=\"-4\"><KiruSlot blockNum=\"2\"/></KiruSlotArray>", 0, 0.0},
        {"<KiruSlotArray currentLength=\"12\" slotsUsed=\"3\"/>", 0, 0.0},
        // Fewer claimed than stored: the claim holds.
        {"<KiruSlotArray currentLength=\"2\" slotsUsed=\"1\"><KiruSlot blockNum=\"1\"><SlotRange start=\"0\" "
         "end=\"2\"/></KiruSlot><KiruSlot blockNum=\"3\"/></KiruSlotArray>",
         1, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Parse(c.xml);
        REVOBase xml(&Document(), Document().GetDocumentRootNode());
        SSlotArray slots;
        ASSERT_TRUE(slots.Serialize(true, &xml, Document().GetDocumentRootNode(), 0));
        EXPECT_EQ(slots.GetSlotsUsed(), c.used);
        EXPECT_EQ(slots.GetCurrLength(), STime(c.length));
        // 2.5 s is inside the 3 s array but past the end of the 2 s one, and arrays with no
        // counted slots find nothing, whatever length they claimed.
        EXPECT_EQ(slots.FindSlotForTime(STime(2.5)), c.used > 0 && c.length > 2.5 ? 0 : -1);
    }
}
