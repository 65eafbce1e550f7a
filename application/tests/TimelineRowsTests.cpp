#include "SDraw.h"
#include "STimelineColors.h"
#include "STimelineElementItem.h"
#include "STimelineLabelItem.h"
#include "STimelineView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {
class TimelineRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        STimelineColors::Free();
        ASSERT_NE(STimelineColors::Get(), nullptr);
        STimelineColors::Get()->SetDefaults();
    }
    void TearDown() override { STimelineColors::Free(); }

    juce::ScopedJuceInitialiser_GUI m_Juce;
};

bool TimelineRowsSameColor(const SColor& a, const SColor& b)
{
    return a.GetRed() == b.GetRed() && a.GetGreen() == b.GetGreen() && a.GetBlue() == b.GetBlue() &&
           a.GetAlpha() == b.GetAlpha();
}

juce::Colour TimelineRowsJuce(const SColor& c)
{
    return juce::Colour::fromFloatRGBA(c.GetRed(), c.GetGreen(), c.GetBlue(), c.GetAlpha());
}

bool TimelineRowsNear(juce::Colour a, juce::Colour b)
{
    return std::abs(int(a.getRed()) - int(b.getRed())) <= 2 && std::abs(int(a.getGreen()) - int(b.getGreen())) <= 2 &&
           std::abs(int(a.getBlue()) - int(b.getBlue())) <= 2;
}
} // namespace

TEST_F(TimelineRowsTest, ColourTableIsOneTableFilledOnce)
{
    STimelineColors::Free();
    STimelineColors* first = STimelineColors::Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(STimelineColors::Get(), first);
    // Fresh: every entry unset with all four components -1.
    for (int32_t i = 0; i < STimelineColors::kCount; ++i)
        EXPECT_TRUE(TimelineRowsSameColor(first->GetColor(i), SColor())) << "entry " << i;

    first->SetDefaults();
    for (int32_t i = 0; i < STimelineColors::kCount - 1; ++i) {
        EXPECT_TRUE(first->GetColor(i).IsValid()) << "entry " << i;
        EXPECT_GT(first->GetColor(i).GetAlpha(), 0.0f) << "entry " << i;
    }
    EXPECT_TRUE(TimelineRowsSameColor(first->GetColor(92), SColor(0, 0, 0, 0)));
    EXPECT_FALSE(first->GetColor(93).IsValid());
    EXPECT_FALSE(first->GetColor(-1).IsValid());

    // Spot values across the table, including copies of earlier entries.
    struct Case {
        int32_t index;
        SColor expected;
    };
    const Case cases[] = {
        {0, SColor(0.157f, 0.157f, 0.157f, 1.0f)},     {11, SColor(0.2f, 0.302f, 0.396f, 0.5f)},
        {17, SColor(0.5f, 0.5f, 0.5f, 0.75f)},         {18, SColor(0, 0, 0, 1)},
        {28, SColor(0.21f, 0.761f, 0.812f, 1.0f)},     {32, SColor(0.4f, 0.4f, 0.4f, 1.0f)},
        {57, SColor(0.878f, 0.663f, 0.017f, 1.0f)},    {72, SColor(0.878f, 0.663f, 0.017f, 1.0f)},
        {91, SColor(0.027f, 0.275f, 0.467f, 1.0f)},    {80, SColor(0.322f, 0.494f, 0.627f, 0.24f)},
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
    const Case cases[] = {{0, 20}, {1, 21}, {4, 24}, {8, 28}, {9, 20}, {-1, 20}, {100, 20}};
    for (const Case& c : cases)
        EXPECT_EQ(&colors->GetTrackColor(c.trackIndex), &colors->GetColor(c.entry)) << "track " << c.trackIndex;
    // Index 4 shows the second colour; the tenth top-level track (9 % 9) the first one's.
    EXPECT_TRUE(TimelineRowsSameColor(colors->GetTrackColor(4), colors->GetColor(21)));
    EXPECT_TRUE(TimelineRowsSameColor(colors->GetTrackColor(9 % STimelineColors::kTrackColorCount),
                                      colors->GetTrackColor(0)));
    EXPECT_FALSE(TimelineRowsSameColor(colors->GetTrackColor(0), colors->GetTrackColor(1)));
}

TEST_F(TimelineRowsTest, PairKeepsOneHeight)
{
    STimelineView headers;
    STimelineView lanes;
    auto* header = new STimelineLabelItem;
    auto* lane = new STimelineElementItem;
    header->SetHeight(67);
    header->SetElementItem(lane);
    lane->SetHeader(header);
    headers.AddItem(header);
    lanes.AddItem(lane);
    lanes.InitializeItem(lane);
    EXPECT_EQ(lane->GetHeight(), 67);

    // The header resizes both.
    header->SetHeight(120);
    EXPECT_EQ(lane->GetHeight(), 120);

    // A drag over a bare element item is refused.
    EXPECT_FALSE(lane->OnDragOver(SPoint(5, 5), 0));

    // Deleting the lane leaves the header resizing alone.
    ASSERT_TRUE(lanes.RemoveItem(lane, true));
    EXPECT_EQ(header->GetElementItem(), nullptr);
    header->SetHeight(90);
    EXPECT_EQ(header->GetHeight(), 90);

    // And deleting a header clears its lane's pointer.
    auto* header2 = new STimelineLabelItem;
    auto* lane2 = new STimelineElementItem;
    header2->SetElementItem(lane2);
    lane2->SetHeader(header2);
    lanes.AddItem(lane2);
    headers.AddItem(header2);
    ASSERT_TRUE(headers.RemoveItem(header2, true));
    EXPECT_EQ(lane2->GetHeader(), nullptr);
    lanes.InitializeItem(lane2); // no header: keeps its height rather than failing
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
    ASSERT_TRUE(c->MoveTo(0));
    EXPECT_EQ(lanes.GetNumItems(), 3);
    EXPECT_EQ(lanes.GetItem(0), c);
    EXPECT_EQ(lanes.GetItem(1), a);
    EXPECT_EQ(lanes.GetItem(2), b);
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
    const Case cases[] = {
        {SRect(0, 0, 50, 40), true, true},
        {SRect(0, 11, 50, 40), false, true},
        {SRect(0, 0, 50, 29), true, false},
    };
    for (const Case& c : cases) {
        juce::Image image(juce::Image::ARGB, 50, 40, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        SDraw d(g);
        lane.DrawBackground(d, SRect(0, 0, 50, 40), c.clip, 0);
        const juce::Colour black = juce::Colours::black;
        EXPECT_EQ(TimelineRowsNear(image.getPixelAt(25, 10), black), c.topLine) << c.clip.Top();
        EXPECT_EQ(TimelineRowsNear(image.getPixelAt(25, 29), black), c.bottomLine) << c.clip.Bottom();
        EXPECT_TRUE(TimelineRowsNear(image.getPixelAt(25, 20), TimelineRowsJuce(back)));
        // Outside the item nothing is painted.
        EXPECT_TRUE(TimelineRowsNear(image.getPixelAt(25, 35), juce::Colours::white));
    }
}
