/*
 * Checks the edit track, which keeps elements in time order and pushes, slides, cuts or closes
 * gaps as they change. Most tests are tables: Fill lays out spans, one operation runs, and
 * ExpectLayout compares the result as text after rounding. Others watch the change messages, which
 * wait in the shared SBroadcast until Tick delivers them to a recording track. The last tests
 * write a track to XML and read it back through the element factory. Spans are start and end in
 * seconds.
 */
#include "ElementTestSupport.h"
#include "SSeqElementBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Span = std::pair<double, double>; // start, end
using Layout = std::vector<Span>;

// The spans come in the track's own order and are not sorted, so comparing layouts also checks the
// order of the list.
Layout LayoutOf(const SSeqTrackEdit& track)
{
    Layout layout;
    for (const SElementPtr& element : track)
        layout.emplace_back(element->GetStart().GetDoubleValue(), element->GetEnd().GetDoubleValue());
    return layout;
}

// Text makes a failed comparison readable: two spans print as "[0,10][12,15]".
std::string EditText(const Layout& layout)
{
    std::string text;
    for (const auto& [start, end] : layout) {
        char span[64];
        std::snprintf(span, sizeof span, "[%g,%g]", start, end);
        text += span;
    }
    return text;
}

// Rounds away the tolerance of time arithmetic.
Layout EditRounded(const Layout& layout)
{
    // Rounds to a thousandth of a second, well above the error of the time arithmetic and well
    // below the steps used in the tables.
    Layout rounded;
    for (const auto& [start, end] : layout)
        rounded.emplace_back(std::round(start * 1000) / 1000, std::round(end * 1000) / 1000);
    return rounded;
}

// A track holding elements at the given spans.
void Fill(SSeqTrackEdit& track, const Layout& layout)
{
    // Elements are made at 0 and placed by AddElement, so the layout must be in order and free of
    // overlaps; otherwise pushing would change it.
    for (const auto& [start, end] : layout)
        track.AddElement(TestElement::Make(0, end - start), STime(start));
    // An exact comparison that catches a layout the track has altered. A failed ASSERT returns
    // from Fill only, and the calling test goes on.
    ASSERT_EQ(LayoutOf(track), layout);
}

// Only the actual layout is rounded, so expected times need to be given to a thousandth at most.
void ExpectLayout(const SSeqTrackEdit& track, const Layout& expected)
{
    EXPECT_EQ(EditText(EditRounded(LayoutOf(track))), EditText(expected));
}

class TrackEditTest : public BroadcastTest {
protected:
    static void Tick() { SBroadcast::Get()->BroadcastAllWaiting(); }
};

TEST_F(TrackEditTest, TheSelfTestPassesWithElementsFromTheFactory)
{
    StTestElementKinds kinds;
    SSeqTrackEdit track;
    const std::vector<SString> failures = track.DoTest();
    for (const SString& failure : failures)
        ADD_FAILURE() << failure.ToUTF8();
    // The self-test has to leave the track as empty as it found it.
    EXPECT_TRUE(track.IsEmpty());
}

TEST_F(TrackEditTest, TheSelfTestReportsAFactoryThatMakesNothing)
{
    // No maker for the vantrel kind while the self-test runs.
    const SElementFactory::Maker saved = SElementFactory::Register(SElementBase::kVantrelElement, nullptr);
    SSeqTrackEdit track;
    const std::vector<SString> failures = track.DoTest();
    // Register hands back the previous maker. It is restored before the first assertion, because a
    // failed ASSERT would leave the test early and the factory is shared by the whole process.
    SElementFactory::Register(SElementBase::kVantrelElement, saved);
    // Must stop here when the list is empty, since front() needs an entry.
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front(), SString(u"TE-02 = making a vantrel element at time 120.0 FAILED!"));
}

TEST_F(TrackEditTest, AddingPushesLaterElementsUntilAGapAbsorbsThePush)
{
    struct Row {
        const char* name;
        Layout before;
        Span added;
        Layout after;
    };
    // A start inside an element moves to that element's end, and whatever the new one then
    // overlaps is pushed on. For the ripple, [2,8] lands at [10,16], [10,15] moves to [16,21], and
    // the gap before 30 takes up the rest. At an equal start the new element goes first.
    const std::vector<Row> rows{
        {"into a gap", {{0, 10}, {20, 30}}, {12, 15}, {{0, 10}, {12, 15}, {20, 30}}},
        {"inside an element", {{0, 10}, {20, 30}}, {5, 9}, {{0, 10}, {10, 14}, {20, 30}}},
        {"push reaches the next", {{0, 10}, {12, 22}}, {5, 9}, {{0, 10}, {10, 14}, {14, 24}}},
        {"ripple absorbed by a gap", {{0, 10}, {10, 15}, {30, 35}}, {2, 8}, {{0, 10}, {10, 16}, {16, 21}, {30, 35}}},
        {"at an existing start", {{0, 10}}, {0, 3}, {{0, 3}, {3, 13}}},
        {"after the end", {{0, 10}}, {40, 41}, {{0, 10}, {40, 41}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SSeqTrackEdit track;
        Fill(track, row.before);
        track.AddElement(TestElement::Make(0, row.added.second - row.added.first), STime(row.added.first));
        ExpectLayout(track, row.after);
        // The length is the end of the last element, gaps included, not the sum of the durations.
        EXPECT_EQ(track.GetLength(), STime(row.after.back().second));
    }
}

// Many elements added at once make the track that adding them one by one
// makes, in the same order, whatever their order, overlaps, equal starts or
// empty durations, and whatever the track held before.
TEST_F(TrackEditTest, AddingManyAtOnceMakesTheTrackThatAddingThemOneByOneMakes)
{
    struct Row {
        const char* name;
        Layout before;
        std::vector<Span> added; // start, duration
        // The track's first element grown over the next one's start, as an edit may leave it.
        bool overlapBefore = false;
    };
    const std::vector<Row> rows{
        {"one after the other", {}, {{0, 2}, {2, 3}, {5, 1}, {8, 4}}},
        {"after a track's material", {{0, 10}, {12, 14}}, {{14, 2}, {16, 2}, {20, 5}}},
        {"an overlap in the middle, then clean again", {}, {{0, 4}, {3, 2}, {9, 1}, {10, 3}}},
        {"out of order", {}, {{10, 2}, {0, 3}, {4, 1}, {12, 2}}},
        {"equal starts", {}, {{0, 2}, {0, 3}, {5, 1}, {5, 1}}},
        {"empty durations at one time", {}, {{0, 0}, {0, 2}, {2, 0}, {2, 1}}},
        {"before time 0", {}, {{-3, 2}, {-1, 2}, {1, 1}}},
        {"into a track's gaps and over its elements", {{0, 10}, {20, 30}}, {{12, 3}, {15, 4}, {25, 1}, {40, 2}}},
        {"onto a track that holds an overlap", {{0, 10}, {10, 12}}, {{12, 2}, {14, 2}}, true},
    };
    // Where each element of the track came from: its place in `added`, or -1 for one the track held before.
    const auto origins = [](const SSeqTrackEdit& track, const std::vector<SElementPtr>& added) {
        // Finds each element by identity, which a layout can't do when two elements have equal
        // spans.
        std::vector<int> origin;
        for (const SElementPtr& element : track)
            origin.push_back(int(std::find(added.begin(), added.end(), element) - added.begin()));
        // An element that isn't in `added` gives the distance to end(), which equals added.size();
        // that value becomes -1.
        for (int& i : origin)
            if (i == int(added.size()))
                i = -1;
        return origin;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SSeqTrackEdit oneByOne;
        SSeqTrackEdit atOnce;
        Fill(oneByOne, row.before);
        Fill(atOnce, row.before);
        // SetLength acts on the element alone and pushes nothing, so the first one now reaches 11
        // while the second still starts at 10.
        if (row.overlapBefore)
            for (SSeqTrackEdit* track : {&oneByOne, &atOnce})
                (*track->begin())->SetLength(STime(11.0));
        std::vector<SElementPtr> addedOneByOne;
        std::vector<std::pair<SElementPtr, STime>> addedAtOnce;
        for (const auto& [start, duration] : row.added) {
            // An element belongs to one track, so each track gets its own set, and the two are
            // compared by place in the set.
            addedOneByOne.push_back(TestElement::Make(0, duration));
            oneByOne.AddElement(addedOneByOne.back(), STime(start));
            addedAtOnce.emplace_back(TestElement::Make(0, duration), STime(start));
        }
        atOnce.AddElements(addedAtOnce);
        ExpectLayout(atOnce, EditRounded(LayoutOf(oneByOne)));
        std::vector<SElementPtr> given;
        for (const auto& [element, start] : addedAtOnce)
            given.push_back(element);
        // Equal layouts aren't enough: with two additions at 5 s lasting 1 s each, only the
        // origins show which came first.
        EXPECT_EQ(origins(atOnce, given), origins(oneByOne, addedOneByOne));
    }
}

// Blocks taken in many at once (a fitted cue's arrangement, its layers'
// blocks moved in from the track that built them) reach the track as one
// change over their range, as the blocks' own change notices did one by one,
// instead of a notice queued for each block; a track they are moved from
// hears one departure.
TEST_F(TrackEditTest, ManyBlocksTakenInAtOnceGiveTheTrackOneChangeOverTheirRange)
{
    enum class Way { kAddedAtOnce, kInsertedMoved };
    struct Row {
        const char* name;
        Way way;
    };
    const std::vector<Row> rows{
        {"added at once", Way::kAddedAtOnce},
        {"moved in from another track", Way::kInsertedMoved},
    };
    constexpr int kBlocks = 200;
    const auto blocks = [] {
        // Blocks of 2 s placed every 2 s touch each other and fill 0 to 400 s.
        std::vector<std::pair<SElementPtr, STime>> made;
        for (int i = 0; i < kBlocks; ++i) {
            const SChangesSuspender quiet; // made as an arrangement makes them
            made.emplace_back(SSeqElementBlock::Make(SRangeTime(STime(0.0), STime(2.0)), nullptr), STime(2.0 * i));
        }
        return made;
    };
    // The change the track heard when each block came with its own notice.
    RecordingEditTrack oneByOne;
    // The reference: the same blocks, 10 s later, each announcing itself. Even these notices merge
    // into one handled change by the time of the tick.
    for (const auto& [block, start] : blocks())
        oneByOne.AddElement(block, start + STime(10.0));
    Tick();
    ASSERT_EQ(oneByOne.handled.size(), 1u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingEditTrack target;
        RecordingEditTrack source;
        if (row.way == Way::kAddedAtOnce) {
            std::vector<std::pair<SElementPtr, STime>> added = blocks();
            // Shifts the starts by the 10 s that Insert applies in the other row, so both ways end
            // in the same layout.
            for (auto& [block, start] : added)
                start += STime(10.0);
            target.AddElements(added);
        } else {
            {
                // Filling the source must not queue anything, or its messages would be counted
                // with those of the move.
                const SChangesSuspender quiet;
                source.AddElements(blocks());
            }
            // A null range takes the whole source, and the first true moves the elements instead
            // of copying them.
            target.Insert(&source, STime(10.0), nullptr, true, false);
        }
        // Counted before the tick, while messages still wait: one for the target and, for a move,
        // one for the source that lost its blocks.
        EXPECT_EQ(B()->NumStoredMessages(), row.way == Way::kInsertedMoved ? 2u : 1u)
            << "a notice queued for each block";
        Tick();
        ExpectLayout(target, EditRounded(LayoutOf(oneByOne)));
        ASSERT_EQ(target.handled.size(), 1u);
        // Flags and prior range must both equal the reference, so a listener can't tell the two
        // ways apart.
        EXPECT_EQ(target.handled[0], oneByOne.handled[0]);
        EXPECT_EQ(target.priorRanges[0], oneByOne.priorRanges[0]);
        if (row.way == Way::kInsertedMoved) {
            ASSERT_EQ(source.handled.size(), 1u);
            EXPECT_TRUE((source.handled[0] & SElementBase::kChangeDetached) != 0);
            // The departure covers everything that left: 200 blocks of 2 s, from 0 to 400.
            EXPECT_EQ(source.priorRanges[0], SRangeTime(STime(0.0), STime(2.0 * kBlocks)));
        }
    }
}

TEST_F(TrackEditTest, InsertingMovesCoveredMaterialToTheEndOfTheInsertedMaterial)
{
    struct Row {
        const char* name;
        bool move;
        bool ranged;
        Layout expected;
    };
    // Source [0,4] [4,8] [20,22]; the range [3,9] takes the first two (L = 6).
    const std::vector<Row> rows{
        {"whole source, copied", false, false, {{5, 9}, {9, 13}, {25, 27}, {27, 37}, {37, 47}}},
        {"whole source, moved", true, false, {{5, 9}, {9, 13}, {25, 27}, {27, 37}, {37, 47}}},
        {"a range, copied", false, true, {{5, 9}, {9, 13}, {13, 23}, {23, 33}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SSeqTrackEdit source, target;
        Fill(source, {{0, 4}, {4, 8}, {20, 22}});
        Fill(target, {{0, 10}, {10, 20}});
        const SRangeTime range(STime(3.0), STime(9.0));
        target.Insert(&source, STime(5.0), row.ranged ? &range : nullptr, row.move, false);
        ExpectLayout(target, row.expected);
        // Moving empties the source; copying leaves its three elements.
        EXPECT_EQ(source.GetNumElements(), row.move ? 0u : 3u);
        // Moved or copied, an element has to point to the track that now holds it.
        for (const SElementPtr& element : target)
            EXPECT_EQ(element->GetTrack(), &target);
    }
    SSeqTrackEdit empty, target;
    Fill(target, {{0, 10}});
    // With nothing to insert, the element at 5 isn't pushed either.
    target.Insert(&empty, STime(5.0), nullptr, false, false);
    ExpectLayout(target, {{0, 10}});
}

TEST_F(TrackEditTest, RippleDeleteMovesOnlyTheRestOfTheTouchedSegment)
{
    struct Row {
        const char* name;
        Layout before;
        Span deleted;
        bool result;
        Layout after;
    };
    // An element the range touches goes as a whole, and the rest of its segment, the run of
    // touching elements, slides left by the length of the range. For [2,5] the element [0,10] goes
    // and [10,20] moves by 3 to [7,17], while [30,40] lies behind a gap and stays. The result is
    // false only where the range holds no element; a range of one second or less changes nothing
    // but still returns true.
    const std::vector<Row> rows{
        {"one second or less changes nothing", {{0, 10}, {10, 20}}, {2, 3}, true, {{0, 10}, {10, 20}}},
        {"nothing in the range", {{0, 10}, {20, 30}}, {12, 18}, false, {{0, 10}, {20, 30}}},
        {"a whole element", {{0, 10}, {10, 20}, {20, 30}, {40, 50}}, {10, 20}, true, {{0, 10}, {10, 20}, {40, 50}}},
        {"part of the first", {{0, 10}, {10, 20}, {30, 40}}, {2, 5}, true, {{7, 17}, {30, 40}}},
        {"a gap absorbs it", {{0, 10}, {15, 20}}, {0, 10}, true, {{15, 20}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SSeqTrackEdit track;
        Fill(track, row.before);
        EXPECT_EQ(track.DeleteAndSlideElements(SRangeTime(STime(row.deleted.first), STime(row.deleted.second))),
                  row.result);
        ExpectLayout(track, row.after);
    }
}

TEST_F(TrackEditTest, TrimKeepsARangeAndSlidesItToZero)
{
    SSeqTrackEdit track;
    Fill(track, {{0, 10}, {10, 20}, {20, 30}});
    // Both outer elements are cut, to [5,10] and [20,25], and everything then slides left by 5 so
    // that the kept range begins at 0.
    track.TrimRange(SRangeTime(STime(5.0), STime(25.0)));
    ExpectLayout(track, {{0, 5}, {5, 15}, {15, 20}});

    SSeqTrackEdit whole;
    Fill(whole, {{0, 10}, {10, 20}});
    // A range from 0 to beyond the last element cuts nothing and moves nothing.
    whole.TrimRange(SRangeTime(STime(0.0), STime(25.0)));
    ExpectLayout(whole, {{0, 10}, {10, 20}});
}

TEST_F(TrackEditTest, CompactingClosesGapsAndLeavesOverlaps)
{
    struct Row {
        const char* name;
        Layout before;
        Span range;
        double result;
        Layout after;
    };
    // The result is the total shift, negative for gaps closed: 7 moves to 5, then 12 to 8, which
    // gives -2 - 2 = -4. With the range [0,8] the third element takes no part and stays at 12.
    // Fewer than two elements in the range leave nothing to close.
    const std::vector<Row> rows{
        {"two gaps", {{0, 5}, {7, 10}, {12, 14}}, {0, 20}, -4, {{0, 5}, {5, 8}, {8, 10}}},
        {"a single element", {{3, 5}}, {0, 20}, 0, {{3, 5}}},
        {"touching", {{0, 5}, {5, 10}}, {0, 20}, 0, {{0, 5}, {5, 10}}},
        {"only inside the range", {{0, 5}, {7, 10}, {12, 14}}, {0, 8}, -2, {{0, 5}, {5, 8}, {12, 14}}},
        {"empty range", {{0, 5}, {7, 10}}, {30, 40}, 0, {{0, 5}, {7, 10}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SSeqTrackEdit track;
        Fill(track, row.before);
        const STime result = track.CompactElements(SRangeTime(STime(row.range.first), STime(row.range.second)));
        EXPECT_NEAR(result.GetDoubleValue(), row.result, 1e-9);
        ExpectLayout(track, row.after);
    }
    // An overlap (made by moving an element directly) stays.
    SSeqTrackEdit track;
    Fill(track, {{0, 5}, {6, 10}});
    // Moves the start only and asks the track for nothing: [6,10] becomes [4,10], which overlaps
    // [0,5] by one second.
    track.GetElement(1)->SetStart(STime(4.0));
    // The overlap counts as +1 in the result although no element moves.
    EXPECT_NEAR(track.CompactElements(SRangeTime(STime(0.0), STime(20.0))).GetDoubleValue(), 1.0, 1e-9);
    ExpectLayout(track, {{0, 5}, {4, 10}});
}

TEST_F(TrackEditTest, SlidesStopAtTheNeighbourAndAtZeroAndPushForward)
{
    struct Row {
        const char* name;
        Layout before;
        // Returns what the slide reports: the time actually applied, or 1 and 0 for the calls that
        // answer true and false.
        std::function<STime(SSeqTrackEdit&)> slide;
        double applied;
        Layout after;
    };
    // A leftward slide is cut short by the nearest obstacle: with 10 asked for and a gap of 3
    // before 8, everything moves by -3. To the right nothing limits it: [0,5] moves by 4 to [4,9]
    // and pushes [6,10] to [9,13]. Sliding from a time takes the element that holds it and all
    // later ones. A single element, unlike a range, may pass its neighbour: [8,10] ends at [0,2],
    // ahead of [3,5].
    const std::vector<Row> rows{
        {"left stops at the neighbour",
         {{0, 5}, {8, 10}, {12, 14}},
         [](SSeqTrackEdit& t) { return t.SlideElements(SRangeTime(STime(8.0), STime(14.0)), STime(-10.0)); },
         -3,
         {{0, 5}, {5, 7}, {9, 11}}},
        {"left stops at zero",
         {{2, 5}, {8, 10}},
         [](SSeqTrackEdit& t) { return t.SlideElements(STime(0.0), STime(-10.0)); },
         -2,
         {{0, 3}, {6, 8}}},
        {"to the start",
         {{4, 5}, {8, 10}},
         [](SSeqTrackEdit& t) { return t.SlideElementsToStart(); },
         -4,
         {{0, 1}, {4, 6}}},
        {"right pushes",
         {{0, 5}, {6, 10}},
         [](SSeqTrackEdit& t) { return t.SlideElements(SRangeTime(STime(0.0), STime(5.0)), STime(4.0)); },
         4,
         {{4, 9}, {9, 13}}},
        {"from a time",
         {{0, 5}, {6, 10}, {20, 25}},
         [](SSeqTrackEdit& t) { return t.SlideElements(STime(7.0), STime(2.0)); },
         2,
         {{0, 5}, {8, 12}, {22, 27}}},
        {"nothing there",
         {{0, 5}},
         [](SSeqTrackEdit& t) { return t.SlideElements(SRangeTime(STime(6.0), STime(9.0)), STime(2.0)); },
         0,
         {{0, 5}}},
        // A single element and a group stop at zero too (a group keeping its shape).
        {"one element stops at zero",
         {{3, 5}, {8, 10}},
         [](SSeqTrackEdit& t) { return STime(t.SlideElement(t.GetElement(1), STime(-20.0)) ? 1.0 : 0.0); },
         1,
         {{0, 2}, {3, 5}}},
        {"an element at zero does not move",
         {{0, 5}},
         [](SSeqTrackEdit& t) { return STime(t.SlideElement(t.GetElement(0), STime(-1.0)) ? 1.0 : 0.0); },
         0,
         {{0, 5}}},
        {"a group stops when its first reaches zero",
         {{2, 4}, {6, 8}, {12, 14}},
         [](SSeqTrackEdit& t) {
             // The group may go back by 6 at most, as its first element starts at 6. Both move by
             // that amount and keep their distance, and [2,4], not in the group, stays.
             return STime(t.SlideElementGroup({t.GetElement(1), t.GetElement(2)}, STime(-9.0)) ? 1.0 : 0.0);
         },
         1,
         {{0, 2}, {2, 4}, {6, 8}}},
        {"a group already at zero does not move",
         {{0, 4}, {6, 8}},
         [](SSeqTrackEdit& t) {
             // With its first element at 0 the group has no room, so the second doesn't move
             // either, though it could alone.
             return STime(t.SlideElementGroup({t.GetElement(0), t.GetElement(1)}, STime(-3.0)) ? 1.0 : 0.0);
         },
         0,
         {{0, 4}, {6, 8}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SSeqTrackEdit track;
        Fill(track, row.before);
        EXPECT_NEAR(row.slide(track).GetDoubleValue(), row.applied, 1e-9);
        ExpectLayout(track, row.after);
    }
}

TEST_F(TrackEditTest, SlidingSingleElementsAndGroupsKeepsTheListInOrder)
{
    SSeqTrackEdit track, other;
    Fill(track, {{0, 5}, {10, 15}, {20, 25}});
    Fill(other, {{0, 1}});
    const SElementPtr first = track.GetElement(0);
    // The element passes both others and must also change its place in the list, from index 0 to
    // 2.
    EXPECT_TRUE(track.SlideElement(first, STime(30.0)));
    ExpectLayout(track, {{10, 15}, {20, 25}, {30, 35}});
    EXPECT_EQ(track.GetElement(2), first);
    // A slide by zero and an element of another track are both refused with false.
    EXPECT_FALSE(track.SlideElement(first, STime(0.0)));
    EXPECT_FALSE(track.SlideElement(other.GetElement(0), STime(1.0)));

    // Into a neighbour: pushed behind it.
    EXPECT_TRUE(track.SlideElement(first, STime(-8.0)));
    // 30 - 8 = 22 falls inside [20,25], so the element goes to that one's end, 25.
    ExpectLayout(track, {{10, 15}, {20, 25}, {25, 30}});

    // The group holds an element of another track. It is passed over, and the two of this track
    // move by 40.
    SElementVector group{track.GetElement(0), track.GetElement(1), other.GetElement(0)};
    EXPECT_TRUE(track.SlideElementGroup(group, STime(40.0)));
    ExpectLayout(track, {{25, 30}, {50, 55}, {60, 65}});
    EXPECT_EQ(other.GetElement(0)->GetStart(), STime(0.0));
    // A group with no element of this track, or with none at all, has nothing to slide and returns
    // false.
    EXPECT_FALSE(track.SlideElementGroup({other.GetElement(0)}, STime(1.0)));
    EXPECT_FALSE(track.SlideElementGroup({}, STime(1.0)));
}

TEST_F(TrackEditTest, RazorCutsTheElementAtATime)
{
    SSeqTrackEdit track;
    Fill(track, {{0, 10}, {20, 30}});
    // Selected beforehand to show that the cut drops the selection.
    track.GetElement(0)->SetSelected(true);
    EXPECT_TRUE(track.RazorElements(STime(4.0)));
    ExpectLayout(track, {{0, 4}, {4, 10}, {20, 30}});
    EXPECT_FALSE(track.GetElement(0)->IsSelected());
    // The left piece keeps its name as a fixed one, while the right piece may still be named
    // automatically.
    EXPECT_FALSE(track.GetElement(0)->GetAutoNameFlag());
    EXPECT_TRUE(track.GetElement(1)->GetAutoNameFlag());
    EXPECT_EQ(track.GetElement(1)->GetDuration(), STime(6.0));

    // None of these times lies strictly inside an element: a start, the cut just made, a gap, an
    // end and a time before 0.
    for (double t : {0.0, 4.0, 15.0, 30.0, -1.0}) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(track.RazorElements(STime(t)));
    }
    ExpectLayout(track, {{0, 4}, {4, 10}, {20, 30}});
}

TEST_F(TrackEditTest, LookupsOfGapsSegmentsAndNames)
{
    SSeqTrackEdit track;
    Fill(track, {{2, 5}, {5, 8}, {10, 12}});
    const uint32_t none = SSeqTrackEdit::kNoIndex;
    struct Row {
        uint32_t a, b;
        double gap;
    };
    // Measures from the end of a to the start of b and ignores what lies between: for 0 and 2 that
    // is 10 - 5 = 5. kNoIndex as a stands for time 0, so the first gap is 2. An index just past
    // the last element gives 10000000, and two indexes outside the track give -1.
    const std::vector<Row> gaps{{0, 1, 0}, {1, 2, 2}, {2, 3, 10000000}, {none, 0, 2}, {7, 9, -1}, {0, 2, 5}};
    for (const Row& row : gaps)
        EXPECT_DOUBLE_EQ(track.GetTimeBetweenElements(row.a, row.b).GetDoubleValue(), row.gap) << row.a << "," << row.b;
    // Elements 0 and 1 touch at 5 and form one segment; the gap from 8 to 10 leaves element 2 as a
    // segment of its own.
    EXPECT_EQ(track.GetSegmentStartIndex(1), 0u);
    EXPECT_EQ(track.GetSegmentEndIndex(0), 1u);
    EXPECT_EQ(track.GetSegmentStartIndex(2), 2u);
    EXPECT_EQ(track.GetSegmentEndIndex(3), none);

    // A range inside a segment grows to the whole segment, here [2,8].
    SRangeTime range(STime(6.0), STime(7.0));
    EXPECT_TRUE(track.GetSegmentQuantizeRange(range));
    EXPECT_EQ(range, SRangeTime(STime(2.0), STime(8.0)));
    // This range lies entirely in the gap. The call returns false and still overwrites the range,
    // whose start becomes -1.
    range.SetRange(STime(8.5), STime(9.5));
    EXPECT_FALSE(track.GetSegmentQuantizeRange(range));
    EXPECT_EQ(range.GetStart(), STime(-1.0));

    uint32_t first = 0, last = 0;
    // An element that ends at the range's start or starts at its end is out.
    EXPECT_TRUE(track.GetElementIndexes(SRangeTime(STime(5.0), STime(10.0)), first, last));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 1u);

    // The name is compared as a whole and without regard to case. The element's end counts as a
    // match in time, so 8.0 finds the one that spans [5,8].
    track.GetElement(1)->SetName(SString(u"Chorus"));
    EXPECT_TRUE(track.ElementExists(STime(8.0), SString(u"CHORUS")));
    EXPECT_TRUE(track.ElementExists(STime(5.0), SString(u"chorus")));
    EXPECT_FALSE(track.ElementExists(STime(9.0), SString(u"Chorus")));
    EXPECT_FALSE(track.ElementExists(STime(6.0), SString(u"Chor")));
}

TEST_F(TrackEditTest, CopiesHoldTheirOwnElements)
{
    SSeqTrackEdit track(0xAB000002);
    Fill(track, {{0, 5}, {5, 9}});
    track.SetSolo(true);
    // The copy constructor keeps the solo state and the edit class but drops the top 8 usage bits,
    // 0xAB000002 becoming 2.
    SSeqTrackEdit copy(track);
    EXPECT_EQ(copy.GetFullUsage(), 2u);
    EXPECT_TRUE(copy.IsSolo());
    EXPECT_EQ(copy.GetClass(), SSeqTrackBase::kEditTrack);
    ExpectLayout(copy, {{0, 5}, {5, 9}});
    for (uint32_t i = 0; i < 2; ++i) {
        // The elements are new objects that point to the copy, so editing one track can't alter
        // the other.
        EXPECT_NE(copy.GetElement(i), track.GetElement(i));
        EXPECT_EQ(copy.GetElement(i)->GetTrack(), &copy);
    }

    // The range touches both elements, and they are moved whole, not cut at 4 and 6, which empties
    // the track.
    const SRangeTime range(STime(4.0), STime(6.0));
    std::unique_ptr<SSeqTrackEdit> moved = track.Copy(&range, true);
    ExpectLayout(*moved, {{0, 5}, {5, 9}});
    EXPECT_TRUE(track.IsEmpty());

    SSeqTrackEdit internal;
    Fill(internal, {{50, 60}});
    // Held here so that it can still be asked for its track after the track has let go of it.
    const SElementPtr old = internal.GetElement(0);
    // Replaces what the track held; the former element is detached and has no track any more.
    internal.CopyInternally(&copy);
    ExpectLayout(internal, {{0, 5}, {5, 9}});
    EXPECT_EQ(old->GetTrack(), nullptr);

    // Adds to the end instead of replacing: the copy of [0,5] starts where the track ended, at 9.
    internal.CopyElements({copy.GetElement(0)});
    ExpectLayout(internal, {{0, 5}, {5, 9}, {9, 14}});
}

TEST_F(TrackEditTest, LockingDeselectsAndSoloIsAChange)
{
    RecordingEditTrack track;
    Fill(track, {{0, 5}, {5, 9}});
    track.GetElement(1)->SetSelected(true);
    EXPECT_TRUE(track.IsCriteria(SSeqTrackBase::kElementSelectedTrack));
    // Locking a track also deselects its elements, so the criterion for selected elements no
    // longer holds.
    EXPECT_TRUE(track.SetLocked(true));
    EXPECT_FALSE(track.GetElement(1)->IsSelected());
    EXPECT_FALSE(track.IsCriteria(SSeqTrackBase::kElementSelectedTrack));
    // Delivers what the lock and the selection queued; the record is then cleared so that only the
    // solo change is seen below.
    Tick();
    track.handled.clear();
    EXPECT_TRUE(track.SetSolo(true));
    EXPECT_FALSE(track.SetSolo(true));
    Tick();
    ASSERT_EQ(track.handled.size(), 1u);
    // Solo reports the same bits as enabling or disabling a track. The second call changed nothing
    // and added no message.
    EXPECT_EQ(track.handled[0], 0x80004000u);
}

class TrackEditXMLTest : public ProjectXMLTest {
protected:
    // Lives as long as the fixture, because reading a track makes its elements through the
    // factory.
    StTestElementKinds m_Kinds;
};

TEST_F(TrackEditXMLTest, WrittenAndReadBackWithoutRunOnlyElements)
{
    SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
    track.SetName(SString(u"Piano"));
    track.SetSolo(true);
    track.AddElement(TestElement::Make(0, 4, SElementBase::kBlockElement), STime(1.0));
    track.AddElement(TestElement::Make(0, 2, SElementBase::kMarkerElement), STime(8.0));
    track.AddElement(TestElement::Make(0, 3), STime(20.0));
    // A run-only element is left out of the file, so two of the three are written.
    track.GetElement(2)->SetRunOnly(true);
    track.GetElement(0)->SetName(SString(u"A"));
    ASSERT_TRUE(track.Serialize(false, &m_Xml, m_Root, nullptr, 0));
    EXPECT_EQ(m_Xml.GetDefaultNode(), m_Root);
    EXPECT_EQ(m_Xml.GetCountOf(SString(u"SeqTrack/Element")), 2u);

    xercesc::DOMNode* node = m_Xml.FindOneOf(SString(u"SeqTrack"));
    ASSERT_NE(node, nullptr);
    SSeqTrackEdit read;
    // Reading replaces the content; this element must be gone afterwards.
    Fill(read, {{0, 1}});
    ASSERT_TRUE(read.Serialize(true, &m_Xml, node, nullptr, 0));
    Tick();
    EXPECT_EQ(read.GetName(), SString(u"Piano"));
    EXPECT_TRUE(read.IsSolo());
    EXPECT_EQ(read.GetUsage(), 2u);
    ASSERT_EQ(read.GetNumElements(), 2u);
    EXPECT_EQ(read.GetElement(0)->GetType(), SElementBase::kBlockElement);
    EXPECT_EQ(read.GetElement(0)->GetName(false), SString(u"A"));
    EXPECT_EQ(read.GetElement(1)->GetType(), SElementBase::kMarkerElement);
    // A marker stores no length: it reads back as a point.
    ExpectLayout(read, {{1, 5}, {8, 8}});
}

TEST_F(TrackEditXMLTest, AnUnknownOrBadElementEndsTheReadingKeepingWhatWasRead)
{
    struct Row {
        const char* name;
        std::string second;
        bool ok;
        size_t elements;
    };
    // Each row puts its element behind a valid marker. When the second can't be made or has a
    // start that isn't a number, Serialize returns false and the marker stays in the track.
    const std::vector<Row> rows{
        {"good", "<Element type='FileBlock'><start>5</start><length>1</length><duration>1</duration></Element>", true,
         2},
        {"unknown type", "<Element type='Vantrel'/>", false, 1},
        {"no type", "<Element/>", false, 1},
        {"nan start", "<Element type='FileBlock'><start>nan</start></Element>", false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The solo value is in capitals to show that its case doesn't matter.
        const std::string doc = "<Project><SeqTrack class='Edit' name='T' enabled='true' solo='TRUE'>"
                                "<Element type='Marker'><start>1</start></Element>" +
                                row.second + "</SeqTrack></Project>";
        REVODatabase db;
        ASSERT_TRUE(
            db.ImportXMLString(reinterpret_cast<const uint8_t*>(doc.data()), static_cast<uint32_t>(doc.size())));
        REVOBase xml(&db, db.GetDocumentRootNode());
        SSeqTrackEdit track;
        EXPECT_EQ(track.Serialize(true, &xml, xml.FindOneOf(SString(u"SeqTrack")), nullptr, 0), row.ok);
        EXPECT_EQ(track.GetNumElements(), row.elements);
        // The track's own attributes hold even when one of its elements ends the reading.
        EXPECT_TRUE(track.IsSolo());
    }
}

} // namespace
