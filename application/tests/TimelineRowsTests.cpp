/*
 * Checks timeline rows at the level of single items: the shared colour table, the link between a
 * track header and its lane, the header's resize drag, the lane's background and the colour strip.
 * Mouse handlers are called directly with made-up points, so no window is opened and the result of
 * a gesture can be read straight after the call. A header and its lane point at each other;
 * resizing goes from the header to the lane, and deleting either one has to clear the other's
 * pointer. The colour table is one shared object, which the fixture fills before a test and frees
 * after it.
 */
#include "SDraw.h"
#include "SJuceTimelineViewBase.h"
#include "STimelineColors.h"
#include "STimelineElementItem.h"
#include "STimelineLabelItem.h"
#include "STimelineView.h"
#include "TimelineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <vector>

namespace {
// m_Juce is a member, so JUCE is started before SetUp and shut down after TearDown. Components
// that a test body makes are therefore gone before JUCE is.
class TimelineRowsTest : public ::testing::Test {
protected:
    // A fatal failure while the colours are filled also ends SetUp, and googletest then skips the
    // test body instead of drawing with an unset table.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(tf::test::UseDefaultTimelineColors()); }
    // The table outlives a single test unless it is freed, so changed entries would otherwise
    // carry over into the next one.
    void TearDown() override { STimelineColors::Free(); }

    juce::ScopedJuceInitialiser_GUI m_Juce;
};

bool TimelineRowsSameColor(const SColor& a, const SColor& b)
{
    // Exact float comparison works here because both sides come from the same literals or are
    // copies of one another. It also compares unset colours, whose components are -1.
    return a.GetRed() == b.GetRed() && a.GetGreen() == b.GetGreen() && a.GetBlue() == b.GetBlue() &&
           a.GetAlpha() == b.GetAlpha();
}

} // namespace

namespace {
// A header with the limits of an audio track header, recording what the
// release hands to ResizeTo.
class TimelineRowsHeader : public tf::test::TimelineTestHeader {
public:
    // Notes the call and then passes it on, so the real resize of header and lane still happens
    // and heights can be checked as well.
    void ResizeTo(int32_t height, bool all) override
    {
        m_LastAll = all;
        ++m_Resizes;
        STimelineLabelItem::ResizeTo(height, all);
    }
    bool m_LastAll = false;
    // Counts the fixture's own resize too: after TimelineRowsPair is built it stands at 1.
    int32_t m_Resizes = 0;
};

// The hosts are declared before the views, so they are destroyed after the views that point at
// them. The header and lane pointers are only for access; the items are handed to the views and
// the pair never deletes them.
struct TimelineRowsPair {
    juce::Component headerHost;
    juce::Component laneHost;
    STimelineView headers;
    STimelineView lanes;
    TimelineRowsHeader* header = nullptr;
    STimelineElementItem* lane = nullptr;

    TimelineRowsPair()
    {
        headerHost.setSize(200, 600);
        laneHost.setSize(400, 600);
        headers.SetView(&headerHost);
        lanes.SetView(&laneHost);
        header = new TimelineRowsHeader;
        lane = new STimelineElementItem;
        // Both directions have to be set by hand: the header needs its lane to resize it, and the
        // lane needs its header to take over the height.
        header->SetElementItem(lane);
        lane->SetHeader(header);
        headers.AddItem(header);
        lanes.AddItem(lane);
        header->SetTop(0);
        header->ResizeTo(100, false); // rows 0 ... 99
    }
};

} // namespace

TEST_F(TimelineRowsTest, ColourTableIsOneTableFilledOnce)
{
    // Drops the table that the fixture has filled, so that the next Get has to make a new, unset
    // one.
    STimelineColors::Free();
    STimelineColors* first = STimelineColors::Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(STimelineColors::Get(), first);
    // Fresh: every entry unset with all four components -1.
    for (int32_t i = 0; i < STimelineColors::kCount; ++i)
        EXPECT_TRUE(TimelineRowsSameColor(first->GetColor(i), SColor())) << "entry " << i;

    first->SetDefaults();
    // The loop leaves out the last entry, because that one is valid but fully transparent and
    // would fail the alpha check.
    for (int32_t i = 0; i < STimelineColors::kCount - 1; ++i) {
        EXPECT_TRUE(first->GetColor(i).IsValid()) << "entry " << i;
        EXPECT_GT(first->GetColor(i).GetAlpha(), 0.0f) << "entry " << i;
    }
    EXPECT_TRUE(TimelineRowsSameColor(first->GetColor(92), SColor(0, 0, 0, 0)));
    // An index past the end or below zero gives an invalid colour instead of reading outside the
    // table.
    EXPECT_FALSE(first->GetColor(93).IsValid());
    EXPECT_FALSE(first->GetColor(-1).IsValid());

    // Spot values across the table, including copies of earlier entries.
    struct Case {
        int32_t index;
        SColor expected;
    };
    const Case cases[] = {
        {0, SColor(0.157f, 0.157f, 0.157f, 1.0f)},  {11, SColor(0.2f, 0.302f, 0.396f, 0.5f)},
        {17, SColor(0.5f, 0.5f, 0.5f, 0.75f)},      {18, SColor(0, 0, 0, 1)},
        {28, SColor(0.21f, 0.761f, 0.812f, 1.0f)},  {32, SColor(0.4f, 0.4f, 0.4f, 1.0f)},
        {57, SColor(0.878f, 0.663f, 0.017f, 1.0f)}, {72, SColor(0.878f, 0.663f, 0.017f, 1.0f)},
        {91, SColor(0.027f, 0.275f, 0.467f, 1.0f)}, {80, SColor(0.322f, 0.494f, 0.627f, 0.24f)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(TimelineRowsSameColor(first->GetColor(c.index), c.expected)) << "entry " << c.index;
}

TEST_F(TimelineRowsTest, TrackColoursCycleThroughNineEntries)
{
    const STimelineColors* colors = STimelineColors::Get();
    struct Case {
        int32_t trackIndex;
        int32_t entry;
    };
    // Entries 20 to 28 are the nine track colours. An index outside 0 to 8 falls back to entry 20
    // and does not wrap: 100 gives 20, whereas 100 % 9 = 1 would have given 21. Cycling is
    // therefore up to the caller.
    const Case cases[] = {{0, 20}, {1, 21}, {4, 24}, {8, 28}, {9, 20}, {-1, 20}, {100, 20}};
    // Addresses are compared, not values, since different entries can hold the same colour and a
    // value check could not tell them apart.
    for (const Case& c : cases)
        EXPECT_EQ(&colors->GetTrackColor(c.trackIndex), &colors->GetColor(c.entry)) << "track " << c.trackIndex;
    // Index 4 shows the second colour; the tenth top-level track (9 % 9) the first one's.
    EXPECT_TRUE(TimelineRowsSameColor(colors->GetTrackColor(4), colors->GetColor(21)));
    EXPECT_TRUE(
        TimelineRowsSameColor(colors->GetTrackColor(9 % STimelineColors::kTrackColorCount), colors->GetTrackColor(0)));
    EXPECT_FALSE(TimelineRowsSameColor(colors->GetTrackColor(0), colors->GetTrackColor(1)));
}

TEST_F(TimelineRowsTest, PairKeepsOneHeight)
{
    STimelineView headers;
    STimelineView lanes;
    auto* header = new TimelineRowsHeader;
    auto* lane = new STimelineElementItem;
    header->SetHeight(67);
    header->SetElementItem(lane);
    lane->SetHeader(header);
    headers.AddItem(header);
    lanes.AddItem(lane);
    // The lane has been given no height of its own, so the 67 checked next can only come from its
    // header.
    lanes.InitializeItem(lane);
    EXPECT_EQ(lane->GetHeight(), 67);

    // The header resizes both.
    header->ResizeTo(120, false);
    EXPECT_EQ(lane->GetHeight(), 120);

    // A drag over a bare element item is refused.
    EXPECT_FALSE(lane->OnDragOver(SPoint(5, 5), 0));

    // Deleting the lane leaves the header resizing alone.
    ASSERT_TRUE(lanes.RemoveItem(lane, true));
    // If this pointer stayed set, the ResizeTo below would reach into the deleted lane.
    EXPECT_EQ(header->GetElementItem(), nullptr);
    header->ResizeTo(90, false);
    EXPECT_EQ(header->GetHeight(), 90);

    // And deleting a header clears its lane's pointer.
    auto* header2 = new TimelineRowsHeader;
    auto* lane2 = new STimelineElementItem;
    header2->SetElementItem(lane2);
    lane2->SetHeader(header2);
    lanes.AddItem(lane2);
    headers.AddItem(header2);
    ASSERT_TRUE(headers.RemoveItem(header2, true));
    EXPECT_EQ(lane2->GetHeader(), nullptr);
    lanes.InitializeItem(lane2); // no header: keeps its height rather than failing
    // No call here sets a height on lane2, so 20 is what a new item has kept through pairing, the
    // loss of its header and InitializeItem.
    EXPECT_EQ(lane2->GetHeight(), 20);
}

TEST_F(TimelineRowsTest, MoveToKeepsTheItemAtTheIndex)
{
    STimelineView lanes;
    auto* a = new STimelineElementItem;
    auto* b = new STimelineElementItem;
    auto* c = new STimelineElementItem;
    lanes.AddItem(a);
    lanes.AddItem(b);
    lanes.AddItem(c);
    // The order a, b, c becomes c, a, b: the others move down one place and keep their order. The
    // count of 3 shows that the item was moved and not entered twice.
    ASSERT_TRUE(c->MoveTo(0));
    EXPECT_EQ(lanes.GetNumItems(), 3);
    EXPECT_EQ(lanes.GetItem(0), c);
    EXPECT_EQ(lanes.GetItem(1), a);
    EXPECT_EQ(lanes.GetItem(2), b);
    // An item that belongs to no view has no list to move in, so the call is refused. It lives on
    // the stack because no view takes it over.
    STimelineElementItem loose;
    EXPECT_FALSE(loose.MoveTo(0));
}

TEST_F(TimelineRowsTest, BackgroundDrawsSeparatorsOnlyWithinTheClip)
{
    const SColor back(0.2f, 0.6f, 0.2f, 1.0f);
    juce::Component host;
    host.setSize(50, 40);
    STimelineView lanes;
    lanes.SetView(&host);
    auto* item = new STimelineElementItem;
    lanes.AddItem(item);
    STimelineElementItem& lane = *item;
    lane.SetTop(10);
    lane.SetHeight(20); // rows 10 ... 29
    lane.SetBackground(back);

    struct Case {
        SRect clip;
        bool topLine;
        bool bottomLine;
    };
    // The lines lie on rows 10 and 29. A clip starting at 11 misses the top line, and a clip
    // ending at 29 covers rows up to 28 only, because Bottom is exclusive, so it misses the bottom
    // line.
    const Case cases[] = {
        {SRect(0, 0, 50, 40), true, true},
        {SRect(0, 11, 50, 40), false, true},
        {SRect(0, 0, 50, 29), true, false},
    };
    for (const Case& c : cases) {
        // A fresh white image for each case, or a line drawn by the case before would still be
        // there and hide a missing one.
        juce::Image image(juce::Image::ARGB, 50, 40, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        SDraw d(g);
        lane.DrawBackground(d, SRect(0, 0, 50, 40), c.clip, 0);
        const juce::Colour black = juce::Colours::black;
        EXPECT_EQ(tf::test::TimelineNear(image.getPixelAt(25, 10), black, 2), c.topLine) << c.clip.Top();
        EXPECT_EQ(tf::test::TimelineNear(image.getPixelAt(25, 29), black, 2), c.bottomLine) << c.clip.Bottom();
        EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(25, 20), SDraw::JuceColor(back), 2));
        // Outside the item nothing is painted.
        EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(25, 35), juce::Colours::white, 2));
    }
}

TEST_F(TimelineRowsTest, HeightDecidesTheExpandState)
{
    TimelineRowsPair pair;
    // 45 is the collapsed height and still counts as collapsed; one row more makes the header
    // expanded. No separate flag is set here.
    pair.header->SetHeight(45);
    EXPECT_FALSE(pair.header->IsExpanded());
    pair.header->SetHeight(46);
    EXPECT_TRUE(pair.header->IsExpanded());
    // ResizeTo limits to the maximum and resizes the lane with the header.
    pair.header->ResizeTo(400, false);
    EXPECT_EQ(pair.header->GetHeight(), 250);
    EXPECT_EQ(pair.lane->GetHeight(), 250);
}

TEST_F(TimelineRowsTest, PressNearTheBottomEdgeArmsTheResize)
{
    struct Case {
        int32_t row;
        bool inItem;
        bool handled;
        bool armed;
    };
    // Bottom row 99, top row 0.
    const Case cases[] = {
        {95, true, true, true},     {103, false, true, true}, {94, true, true, false},
        {104, false, false, false}, {3, true, true, false},   {50, true, true, false},
    };
    for (const Case& c : cases) {
        // A press leaves the header armed, so each case needs a new pair.
        TimelineRowsPair pair;
        EXPECT_EQ(pair.header->OnLButtonDown(SPoint(50, c.row), SBitFlags(), c.inItem), c.handled) << c.row;
        EXPECT_EQ(pair.header->IsResizeArmed(), c.armed) << c.row;
        // Without an armed press a move is not the header's.
        EXPECT_EQ(pair.header->OnMouseMove(SPoint(50, c.row + 20), SBitFlags(), true), c.armed) << c.row;
    }
}

TEST_F(TimelineRowsTest, GuideStopsAtTheLimitsAndFollowsOnlyNearTheHeader)
{
    struct Case {
        SPoint move;
        int32_t guideHeight;
    };
    // The new height is the old one plus the distance moved: 100 + (150 - 99) = 151. Row 500 would
    // give 501 and is held at 250; row 10 would give 11 and is held at 45. The header is 200
    // columns wide, so column 299 is still near enough and 300 is not.
    const Case cases[] = {
        {SPoint(50, 150), 151},  // grabbed at the last row (99): that row follows the pointer
        {SPoint(50, 500), 250},  // beyond the maximum
        {SPoint(50, 10), 45},    // above the collapsed height
        {SPoint(299, 150), 151}, // 99 columns right of the header
        {SPoint(300, 150), -1},  // 100 columns: the guide stays the item rectangle
        {SPoint(-100, 150), -1},
    };
    for (const Case& c : cases) {
        TimelineRowsPair pair;
        ASSERT_TRUE(pair.header->OnLButtonDown(SPoint(50, 99), SBitFlags(), true));
        ASSERT_TRUE(pair.header->OnMouseMove(c.move, SBitFlags(), true));
        EXPECT_TRUE(pair.header->IsResizing());
        const SRect& guide = pair.header->GetResizeGuide();
        // A negative guideHeight marks the cases where the pointer is too far to the side. The
        // drag goes on all the same, as the checks above show; only the guide falls back to the
        // item's rectangle.
        if (c.guideHeight < 0)
            EXPECT_EQ(guide, pair.header->GetItemRect()) << c.move.X();
        else
            EXPECT_EQ(guide.Bottom() - guide.Top(), c.guideHeight) << c.move.X() << "," << c.move.Y();
    }
}

TEST_F(TimelineRowsTest, ReleaseAppliesTheGuideAndPassesTheAllLayersFlag)
{
    using View = SJuceTimelineViewBase;
    // The modifiers go through the view's own conversion, so the test does not depend on which
    // flag bits stand for which key.
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    const juce::ModifierKeys ctrlShift(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    struct Case {
        SBitFlags flags;
        bool all;
    };
    const Case cases[] = {
        {SBitFlags(), false},
        {View::ConvertKeyFlags(ctrl), true},
        {View::ConvertKeyFlags(ctrlShift), false},
    };
    for (const Case& c : cases) {
        TimelineRowsPair pair;
        ASSERT_TRUE(pair.header->OnLButtonDown(SPoint(50, 99), SBitFlags(), true));
        ASSERT_TRUE(pair.header->OnMouseMove(SPoint(50, 130), SBitFlags(), true));
        // The release point counts, not the last move: row 130 would have given 131, while row 400
        // gives 401, which is held at 250.
        ASSERT_TRUE(pair.header->OnLButtonUp(SPoint(50, 400), c.flags, true));
        EXPECT_EQ(pair.header->m_Resizes, 2); // the fixture's own resize and the release
        EXPECT_EQ(pair.header->m_LastAll, c.all);
        EXPECT_EQ(pair.header->GetHeight(), 250);
        EXPECT_EQ(pair.lane->GetHeight(), 250);
        EXPECT_FALSE(pair.header->IsResizing());
        EXPECT_FALSE(pair.header->IsResizeArmed());
        // A release with nothing armed is not the header's.
        EXPECT_FALSE(pair.header->OnLButtonUp(SPoint(50, 400), c.flags, true));
    }
}

TEST_F(TimelineRowsTest, RightPressCancelsTheResize)
{
    TimelineRowsPair pair;
    ASSERT_TRUE(pair.header->OnLButtonDown(SPoint(50, 99), SBitFlags(), true));
    // This would make the row 100 + (200 - 99) = 201 high, so the final height of 100 shows that
    // the drag was dropped and not applied.
    ASSERT_TRUE(pair.header->OnMouseMove(SPoint(50, 200), SBitFlags(), true));
    pair.header->OnRButtonDown(SPoint(50, 50), SBitFlags(), true);
    EXPECT_FALSE(pair.header->IsResizing());
    EXPECT_FALSE(pair.header->OnLButtonUp(SPoint(50, 200), SBitFlags(), true));
    EXPECT_EQ(pair.header->GetHeight(), 100);
}

TEST_F(TimelineRowsTest, StripColourCountsTopLevelHeadersAbove)
{
    STimelineView headers;
    std::vector<STimelineLabelItem*> tracks;
    for (int i = 0; i < 10; ++i) {
        tracks.push_back(new TimelineRowsHeader);
        // Rows in the view end up as track 0, track 1, its two layers, then track 2 at row 4. The
        // vector holds top-level headers only, so its index is the number of such headers above.
        headers.AddItem(tracks.back());
        if (i == 1) {
            // Two layers under the second track share its colour and do not count.
            for (int layer = 0; layer < 2; ++layer) {
                auto* child = new TimelineRowsHeader;
                child->SetParentHeader(tracks.back());
                headers.AddItem(child);
            }
        }
    }
    const STimelineColors* colors = STimelineColors::Get();
    EXPECT_EQ(&tracks[0]->GetTrackColor(), &colors->GetColor(20));
    // Two top-level headers stand above this one, hence 20 + 2. Counting the layers as well would
    // have given entry 24.
    EXPECT_EQ(&tracks[2]->GetTrackColor(), &colors->GetColor(22));
    // Nine headers above wrap round to the first colour, 9 % 9 = 0.
    EXPECT_EQ(&tracks[9]->GetTrackColor(), &colors->GetColor(20));
    const auto* layer = static_cast<const STimelineLabelItem*>(headers.GetItem(3));
    ASSERT_EQ(layer->GetParentHeader(), tracks[1]);
    EXPECT_EQ(&layer->GetTrackColor(), &colors->GetColor(21));
}
