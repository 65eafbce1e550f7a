#include "SColorScheme.h"
#include "SDraw.h"
#include "STimelineItemScale.h"
#include "STimelineView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <limits>

namespace {
// An item scale whose value range the test sets.
class ValueItem : public STimelineItemScale {
public:
    using STimelineItemScale::SetValueScale;
};

// Paints the view, as its host would, into a picture of the component's size.
juce::Image Paint(const STimelineView& view, juce::Colour under)
{
    juce::Image image(juce::Image::ARGB, view.GetViewWidth(), 120, true);
    juce::Graphics g(image);
    g.fillAll(under);
    SDraw d(g);
    view.Draw(d, SRect(0, 0, view.GetViewWidth(), 120));
    return image;
}

const SColor kRed(1.0f, 0.0f, 0.0f, 1.0f);
const SColor kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const SColor kBlue(0.0f, 0.0f, 1.0f, 1.0f);
const SColor kGrey(0.5f, 0.5f, 0.5f, 1.0f);

class TimelineItemTest : public ::testing::Test {
protected:
    juce::ScopedJuceInitialiser_GUI m_Juce;
};
} // namespace

TEST_F(TimelineItemTest, NewItemAndItsRows)
{
    STimelineItem item;
    EXPECT_EQ(item.GetTop(), 0);
    EXPECT_EQ(item.GetHeight(), 20);
    EXPECT_EQ(item.GetBottom(), 19);
    EXPECT_EQ(item.GetMiddle(), 10);
    EXPECT_TRUE(item.IsShown());
    EXPECT_TRUE(item.GetDrawingEnabled());
    EXPECT_FALSE(item.GetBackground().IsValid());
    EXPECT_EQ(item.GetTimeline(), nullptr);

    item.SetTop(100);
    item.SetTopIndent(4);
    item.SetBottomIndent(3);
    EXPECT_EQ(item.GetTopIndent(), 104); // absolute rows, not the indents
    EXPECT_EQ(item.GetBottomIndent(), 116);
    EXPECT_TRUE(item.IsPointInItem(SPoint(0, 100)));
    EXPECT_TRUE(item.IsPointInItem(SPoint(0, 119)));
    EXPECT_FALSE(item.IsPointInItem(SPoint(0, 120)));
    EXPECT_FALSE(item.IsPointInMargin(SPoint(0, 103)));
    EXPECT_TRUE(item.IsPointInMargin(SPoint(0, 116)));

    item.SetBottom(99);
    EXPECT_EQ(item.GetHeight(), 0);
    for (const int y : {98, 99, 100, 101})
        EXPECT_FALSE(item.IsPointInItem(SPoint(0, y))) << y;

    STimelineItem lower;
    lower.SetTop(101);
    EXPECT_TRUE(item < lower);
    EXPECT_FALSE(item == lower);
    EXPECT_TRUE(item == item);
}

TEST_F(TimelineItemTest, GeometryComesFromTheView)
{
    juce::Component host;
    host.setSize(300, 100);
    STimelineView view;
    view.SetView(&host);
    view.SetMaxRange(STime(1.0), STime(20.0));
    ASSERT_TRUE(view.SetScale(STime(0.1)));
    auto* item = new STimelineItem;
    view.AddItem(item);
    EXPECT_EQ(item->GetTimeline(), &view);
    item->SetTop(30);
    item->SetTopIndent(2);
    item->SetBottomIndent(5);

    EXPECT_EQ(item->GetItemRect(), SRect(0, 30, 300, 49));
    EXPECT_EQ(item->GetMarginRect(), SRect(0, 32, 300, 44));
    const SRangeTime range(STime(2.0), STime(3.5));
    EXPECT_EQ(item->RangeToRect(range), SRect(10, 30, 25, 49));
    EXPECT_EQ(item->RangeToMargin(range), SRect(10, 32, 25, 44));
    EXPECT_EQ(item->GetPos(STime(1.5)), 5);
    EXPECT_NEAR(item->GetTime(SPoint(40, 0)).GetDoubleValue(), 5.0, 1e-12);

    // Out of a view, the item answers nothing rather than failing.
    STimelineItem loose;
    EXPECT_EQ(loose.GetItemRect(), SRect(0, 0, 0, 19));
    EXPECT_EQ(loose.GetPos(STime(3.0)), 0);
    loose.Invalidate();
}

TEST_F(TimelineItemTest, ItemScaleAxis)
{
    ValueItem item;
    EXPECT_FLOAT_EQ(item.GetValuesPerPixel(), 2.0f / 19.0f);
    EXPECT_EQ(item.ZeroLine(), 9); // 19 - 9.5, truncated
    EXPECT_EQ(item.CenterLine(), 9);
    EXPECT_EQ(item.TopLine(), 0);
    EXPECT_EQ(item.BottomLine(), 19);
    EXPECT_FLOAT_EQ(item.VToValue(0), 1.0f);
    EXPECT_FLOAT_EQ(item.VToValue(-5), 1.0f); // clamped into the range
    EXPECT_FLOAT_EQ(item.VToValue(19), -1.0f);
    EXPECT_FLOAT_EQ(item.VToValue(500), -1.0f);

    // The axis follows a new height; a separator and a data offset move its ends.
    item.SetHeight(41);
    EXPECT_EQ(item.TopLine(), 0);
    EXPECT_EQ(item.BottomLine(), 40);
    EXPECT_EQ(item.ZeroLine(), 20);
    item.SetSeparator(30);
    item.SetTopDataOffset(10);
    EXPECT_EQ(item.GetSeparator(), 30);
    EXPECT_EQ(item.GetTopDataOffset(), 10);
    item.SetValueScale(0.0f, 2.0f);
    EXPECT_EQ(item.BottomLine(), 30);
    EXPECT_EQ(item.TopLine(), 10);
    EXPECT_FLOAT_EQ(item.VToValue(20), 1.0f);

    // Less than a row to spread over: one value per pixel.
    ValueItem flat;
    flat.SetHeight(1);
    EXPECT_FLOAT_EQ(flat.GetValuesPerPixel(), 1.0f);
}

TEST_F(TimelineItemTest, EmptyValueRangeMapsToTheBaseRow)
{
    ValueItem item; // rows 0 to 19: base row 19
    const float values[] = {-1.0f,
                            0.0f,
                            0.5f,
                            1e30f,
                            -1e30f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (const auto& range : {std::pair{0.5f, 0.5f}, std::pair{1.0f, -1.0f}}) {
        item.SetValueScale(range.first, range.second);
        for (const float v : values)
            EXPECT_EQ(item.ValueToV(v), 19) << range.first << ".." << range.second << " value " << v;
        EXPECT_FLOAT_EQ(item.VToValue(3), range.first);
    }
    // Values far outside a real range end on a far row, not anywhere.
    item.SetValueScale(-1.0f, 1.0f);
    EXPECT_EQ(item.ValueToV(1e30f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(item.ValueToV(-1e30f), std::numeric_limits<int32_t>::max());
}

TEST_F(TimelineItemTest, DrawingIsCheckedByPixels)
{
    juce::Component host;
    host.setSize(100, 120);
    STimelineView view;
    view.SetView(&host);
    const SColor colours[] = {kRed, kGreen, kBlue};
    const int heights[] = {20, 30, 10};
    STimelineItem* items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = new STimelineItem;
        items[i]->SetHeight(heights[i]);
        items[i]->SetBackground(colours[i]);
        view.AddItem(items[i]);
    }
    view.ArrangeItems();
    const juce::Colour under = juce::Colours::black;

    // Without a background colour the view leaves what lay under it; each
    // item fills its rows down to the one it shares with the next.
    juce::Image image = Paint(view, under);
    struct {
        int y;
        SColor colour;
    } const rows[] = {{0, kRed}, {18, kRed}, {19, kGreen}, {47, kGreen}, {48, kBlue}, {56, kBlue}};
    for (const auto& row : rows)
        for (const int x : {0, 99})
            EXPECT_EQ(image.getPixelAt(x, row.y), SDraw::JuceColor(row.colour)) << x << ", " << row.y;
    EXPECT_EQ(image.getPixelAt(50, 57), under);
    EXPECT_EQ(image.getPixelAt(50, 119), under);

    // With one, the rest of the view is filled; a hidden item or one whose
    // drawing is off is not drawn; an item without a background erases its rows.
    view.SetBackgroundColor(kGrey);
    ASSERT_TRUE(view.ShowItem(items[1], false));
    view.ArrangeItems();
    ASSERT_TRUE(view.EnableItemDrawing(items[2], false));
    items[0]->SetBackground(SColor());
    image = Paint(view, under);
    EXPECT_EQ(image.getPixelAt(10, 5), kBackgroundColor);
    EXPECT_EQ(image.getPixelAt(10, 25), SDraw::JuceColor(kGrey)); // the blue item's rows, not drawn
    EXPECT_EQ(image.getPixelAt(10, 100), SDraw::JuceColor(kGrey));

    // A draw limited to part of the view touches nothing else.
    juce::Image part(juce::Image::ARGB, 100, 120, true);
    {
        juce::Graphics g(part);
        g.fillAll(under);
        SDraw d(g);
        view.Draw(d, SRect(20, 0, 40, 10));
    }
    EXPECT_EQ(part.getPixelAt(25, 5), kBackgroundColor);
    EXPECT_EQ(part.getPixelAt(45, 5), under);
    EXPECT_EQ(part.getPixelAt(25, 12), under);
}
