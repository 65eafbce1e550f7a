// The legacy controls on screen, pressed with real mouse events: the
// jump-to-click slider, the list with sliders in its cells, the timeline
// window and the status popup.
#include "GuiTestSupport.h"
#include "SDraw.h"
#include "SStatusPopup.h"
#include "STimelineItem.h"
#include "WSliderCtrl.h"
#include "WSliderListCtrl.h"
#include "WTimelineWnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// One scroll message as received. Both recording parents below keep these in order of arrival, so
// a test can check the sequence as well as the values.
struct LegacyScrollNote {
    WSliderCtrl* slider;
    int code;
    int position;
};

// A parent that hears its slider's scroll messages.
class LegacySliderParent : public juce::Component, public WSliderCtrl::ScrollListener {
public:
    LegacySliderParent()
    {
        setSize(320, 60);
        m_Slider.setBounds(10, 10, 300, 40);
        addAndMakeVisible(m_Slider);
    }
    void SliderScroll(WSliderCtrl* slider, bool vertical, int code, int position) override
    {
        // The slider under test is horizontal, so a message marked vertical fails the test that
        // caused it.
        EXPECT_FALSE(vertical);
        m_Notes.push_back({slider, code, position});
    }
    WSliderCtrl m_Slider;
    std::vector<LegacyScrollNote> m_Notes;
};

// The owner of a slider list.
class LegacyListOwner : public juce::Component, public WSliderListCtrl::SliderListOwner {
public:
    LegacyListOwner(int width, int height)
    {
        setSize(width, height);
        m_List.setBounds(getLocalBounds());
        addAndMakeVisible(m_List);
    }
    void SliderListScroll(WSliderListCtrl*, WSliderCtrl* slider, int code, int position) override
    {
        m_Notes.push_back({slider, code, position});
    }
    // Puts the zero-based row into the text, so a tooltip shows which row the list asked about.
    juce::String SliderListToolTip(WSliderListCtrl*, int item) override { return "row " + juce::String(item); }
    WSliderListCtrl m_List;
    std::vector<LegacyScrollNote> m_Notes;
};

// A band of one colour with a red block drawn at fixed timeline pixels.
class LegacyBlockItem : public STimelineItem {
public:
    explicit LegacyBlockItem(int height)
    {
        SetHeight(height);
        SetBackground(SColor(1.0f, 1.0f, 1.0f, 1.0f));
    }
    void DrawMiddle(SDraw& d, const SRect&) const override
    {
        // At the scale of 0.01 s per pixel used below, pixels 1500 to 1600 are the seconds 15 to
        // 16.
        d.DrawBox(SRect(1500, GetTop(), 1600, GetTop() + GetHeight()), SColor(1.0f, 0.0f, 0.0f, 1.0f));
    }
    bool OnLButtonDown(const SPoint& p, const SBitFlags& flags, bool inItem) override
    {
        m_Presses.push_back(p);
        m_Flags = flags;
        // Claims only presses that land inside the item, though every press offered is recorded.
        return inItem;
    }
    std::vector<SPoint> m_Presses;
    SBitFlags m_Flags;
};

// Tests that need a real screen. A skip in SetUp keeps the test body from running, so a machine
// without a display reports these as skipped and not as failed.
class LegacyControlsOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
    }
    // googletest builds a new fixture for each test, so JUCE is started and shut down around every
    // one of them.
    juce::ScopedJuceInitialiser_GUI m_Juce;
};

} // namespace

TEST_F(LegacyControlsOnScreen, SliderJumpsToThePressedPointInOneStep)
{
    LegacySliderParent parent;
    tf::test::TestWindow window(parent, 40, 40, "legacy_slider");
    WSliderCtrl& slider = parent.m_Slider;
    ASSERT_EQ(slider.GetPos(), 0);
    // The slider itself says where 73 lies, so the test doesn't depend on the thumb's width or the
    // margins. The y of 20 is the middle of its 40 pixels.
    const auto point = juce::Point<int>(juce::roundToInt(slider.getPositionOfValue(73.0)), 20);

    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::UiScript script;
    script.ClickAt(input, slider, point);
    // Waits for the messages as well as the script, because the input may be sent before the
    // slider has handled it.
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && parent.m_Notes.size() >= 3; }));
    EXPECT_EQ(slider.GetPos(), 73);
    // One move: thumb-track, then thumb-position and end-track at the release, all at 73.
    ASSERT_EQ(parent.m_Notes.size(), 3u);
    EXPECT_EQ(parent.m_Notes[0].code, WSliderCtrl::kThumbTrack);
    EXPECT_EQ(parent.m_Notes[1].code, WSliderCtrl::kThumbPosition);
    EXPECT_EQ(parent.m_Notes[2].code, WSliderCtrl::kEndTrack);
    for (const auto& note : parent.m_Notes) {
        EXPECT_EQ(note.slider, &slider);
        EXPECT_EQ(note.position, 73);
    }

    // A press on the thumb where it stands moves nothing: only the end of the track.
    parent.m_Notes.clear();
    tf::test::UiScript again;
    again.ClickAt(input, slider, point);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return again.Done() && !parent.m_Notes.empty(); }));
    // The condition is never true, so this keeps handling events until its limit. A late extra
    // message would then arrive before the count is checked.
    tf::test::PumpUntil([] { return false; }, 50);
    ASSERT_EQ(parent.m_Notes.size(), 1u);
    EXPECT_EQ(parent.m_Notes[0].code, WSliderCtrl::kEndTrack);
}

TEST_F(LegacyControlsOnScreen, SliderInAListCellChangesItsRowAndNotifiesOnce)
{
    LegacyListOwner owner(300, 200);
    WSliderListCtrl& list = owner.m_List;
    list.InsertColumn(0, "Layer", 100);
    list.InsertColumn(1, "Level", 180);
    for (int i = 0; i < 3; ++i)
        list.InsertItem(i, "Layer " + juce::String(i + 1));
    // The sliders below are placed only after the columns, the rows and this call are in place.
    ASSERT_TRUE(list.InitHdr());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(list.CreateSlider(i, 1, 10));
    EXPECT_FALSE(list.CreateSlider(7, 1, 10)); // no such item
    tf::test::TestWindow window(owner, 40, 40, "legacy_slider_list");

    WSliderCtrl* middle = list.GetSlider(1);
    ASSERT_NE(middle, nullptr);
    // The component ID is the row number plus a fixed base, so a slider's row can be worked out
    // from its ID.
    EXPECT_EQ(middle->getComponentID(), juce::String(1 + WSliderListCtrl::kSliderIDBase));
    EXPECT_EQ(middle->getBounds(), list.GetSubItemRect(1, 1));
    EXPECT_TRUE(middle->isVisible());
    EXPECT_EQ(middle->getTooltip(), "row 1");

    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::UiScript script;
    // Row 1 starts at 0 and is clicked where its slider puts 7 on the scale of 10.
    const juce::Point<int> at(juce::roundToInt(middle->getPositionOfValue(7.0)), middle->getHeight() / 2);
    script.ClickAt(input, *middle, at);
    // The end of the track is the last message of a click, so once it has arrived the list of
    // notes is complete.
    ASSERT_TRUE(tf::test::PumpUntil([&] {
        return script.Done() && !owner.m_Notes.empty() && owner.m_Notes.back().code == WSliderCtrl::kEndTrack;
    }));
    int pos = -1;
    ASSERT_TRUE(list.GetSliderPos(1, &pos));
    EXPECT_EQ(pos, 7);
    // The neighbouring rows must stay at 0: a click in one cell may not reach another row's
    // slider.
    ASSERT_TRUE(list.GetSliderPos(0, &pos));
    EXPECT_EQ(pos, 0);
    ASSERT_TRUE(list.GetSliderPos(2, &pos));
    EXPECT_EQ(pos, 0);
    int ends = 0;
    // The number of tracking messages is left open, but each has to come from the clicked slider
    // at its final value, and just one may end the track.
    for (const auto& note : owner.m_Notes) {
        EXPECT_EQ(note.slider, middle);
        EXPECT_EQ(note.position, 7);
        ends += note.code == WSliderCtrl::kEndTrack ? 1 : 0;
    }
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(list.OwnsSlider(middle));
    EXPECT_FALSE(list.OwnsSlider(&list));

    EXPECT_TRUE(list.SetSliderPos(2, 4));
    // Set by row and read back by slider pointer, which checks that both ways of naming a slider
    // reach the same one.
    ASSERT_TRUE(list.GetSliderPos(list.GetSlider(2), &pos));
    EXPECT_EQ(pos, 4);
    // Row 5 doesn't exist, so the call has to refuse it and not create anything.
    EXPECT_FALSE(list.SetSliderPos(5, 4));
    list.DeleteAllItems();
    // Deleting the rows takes their sliders too, so looking one up by row gives null.
    EXPECT_EQ(list.GetSlider(1), nullptr);
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(LegacyControlsOnScreen, SlidersFollowTheirRowsWhenTheListScrolls)
{
    LegacyListOwner owner(260, 120);
    WSliderListCtrl& list = owner.m_List;
    list.InsertColumn(0, "Name", 80);
    list.InsertColumn(1, "Level", 150);
    for (int i = 0; i < 20; ++i) {
        list.InsertItem(i, "Row " + juce::String(i));
        list.CreateSlider(i, 1, 100);
    }
    tf::test::TestWindow window(owner, 40, 40, "legacy_slider_list_scroll");
    // Twenty rows don't fit into 120 pixels. A slider whose row is scrolled out has to be hidden,
    // or it would be drawn outside its cell.
    EXPECT_TRUE(list.GetSlider(0)->isVisible());
    EXPECT_FALSE(list.GetSlider(19)->isVisible());

    // More rows than fit: the scroll bar's width comes off before dividing.
    const int bar = list.GetTable().getViewport()->getScrollBarThickness();
    // With a bar 10 pixels wide, for example, each of the two columns gets (260 - 10) / 2 = 125.
    EXPECT_EQ(list.GetIndividualColumnWidth(260, 2), (260 - bar) / 2);
    // No columns gives a width of 0 instead of a division by zero.
    EXPECT_EQ(list.GetIndividualColumnWidth(260, 0), 0);

    list.GetTable().scrollToEnsureRowIsOnscreen(19);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return list.GetSlider(19)->isVisible(); }));
    EXPECT_FALSE(list.GetSlider(0)->isVisible());
    // Being visible isn't enough: after scrolling, the slider must also sit exactly on its cell.
    EXPECT_EQ(list.GetSlider(19)->getBounds(), list.GetSubItemRect(19, 1));
}

TEST_F(LegacyControlsOnScreen, TimelineWindowShowsItsViewAndScrolls)
{
    juce::Component parent;
    parent.setSize(300, 80);
    tf::test::TestWindow window(parent, 40, 40, "legacy_timeline_window");
    WTimelineWnd timeline;
    STimelineView& view = timeline.GetTimeline();
    view.SetMaxRange(STime(0.0), STime(20.0));
    ASSERT_TRUE(timeline.SetScale(STime(0.01))); // 2,000 pixels
    auto* item = new LegacyBlockItem(60);
    view.AddItem(item);
    view.ArrangeItems();
    timeline.OnCreate(&parent, {0, 0, 300, 80});
    EXPECT_EQ(timeline.getName(), "TimelineWnd");

    // The window is 300 pixels wide on a timeline of 2,000, so it shows the start but neither the
    // end nor 15 s, which lies at pixel 1500.
    EXPECT_TRUE(timeline.IsStartInView());
    EXPECT_FALSE(timeline.IsEndInView());
    EXPECT_FALSE(timeline.IsTimeInView(STime(15.0)));
    // The block at 15 s lies outside: the left pin brings it to the left edge.
    EXPECT_TRUE(timeline.PutTimeInView(STime(15.0), WTimelineWnd::kPinLeft, true));
    EXPECT_EQ(timeline.GetViewLeftPos(), 1500);
    EXPECT_TRUE(timeline.IsTimeInView(STime(15.0)));
    EXPECT_FALSE(timeline.IsStartInView());
    // Positions in the view are counted from its left edge: 1550 - 1500 = 50.
    EXPECT_EQ(timeline.GetPosPositionInView(1550), 50);
    EXPECT_EQ(timeline.GetPosAtPinPosition(WTimelineWnd::kPinCentre), 1500 + timeline.GetViewWidth() / 2);
    // False means that nothing had to scroll; without the last argument set, a position in sight
    // is left where it is.
    EXPECT_FALSE(timeline.PutPosInView(1520, WTimelineWnd::kPinLeft, false)); // already in sight

    ASSERT_TRUE(tf::test::PumpUntil(tf::test::Settled(timeline, 100)));
    const juce::Image shown = timeline.createComponentSnapshot(timeline.getLocalBounds());
    // Pixel 50 of the window is timeline pixel 1550, inside the red block; pixel 150 is 1650, past
    // its end at 1600, and shows the white background.
    EXPECT_EQ(shown.getPixelAt(50, 20), juce::Colour(255, 0, 0));
    EXPECT_EQ(shown.getPixelAt(150, 20), juce::Colour(255, 255, 255));

    // A press reaches the view in timeline pixels, with the left button's flag.
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::UiScript script;
    script.ClickAt(input, timeline, {30, 20});
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && !item->m_Presses.empty(); }));
    EXPECT_EQ(item->m_Presses.front(), SPoint(1550, 20));
    EXPECT_TRUE(item->m_Flags.IsBitSet(7));
    EXPECT_FALSE(item->m_Flags.IsBitSet(8));

    // Zooming out to all of it: the end comes into view.
    timeline.ZoomToAll();
    timeline.PutPosInView(0, WTimelineWnd::kPinLeft, true);
    EXPECT_TRUE(timeline.IsEndInView());
    timeline.setVisible(false);
}

// Uses no fixture, since the conversion needs neither JUCE nor a screen, and so it also runs where
// the tests above are skipped.
TEST(LegacyTimelineWndTest, KeyFlagsTakeTheWindowSystemsBits)
{
    struct Case {
        uint32_t flags;
        std::vector<uint32_t> bits;
    };
    const std::vector<Case> cases = {
        {WTimelineWnd::kMkControl, {2}},
        {WTimelineWnd::kMkShift, {1}},
        {WTimelineWnd::kMkLButton, {7}},
        {WTimelineWnd::kMkRButton, {8}},
        {WTimelineWnd::kMkControl | WTimelineWnd::kMkShift | WTimelineWnd::kMkLButton, {1, 2, 7}},
        {0, {}},
    };
    for (const Case& c : cases) {
        const SBitFlags flags = WTimelineWnd::ConvertKeyFlags(c.flags);
        // All of the low 16 bits are checked, not just the expected ones, so a stray bit fails
        // too. For control, shift and the left button together, bits 1, 2 and 7 must be set and
        // the other 13 clear.
        for (uint32_t bit = 0; bit < 16; ++bit) {
            const bool expected = std::find(c.bits.begin(), c.bits.end(), bit) != c.bits.end();
            EXPECT_EQ(flags.IsBitSet(bit), expected) << "flags " << c.flags << " bit " << bit;
        }
    }
}

TEST_F(LegacyControlsOnScreen, StatusPopupShowsAndHidesItsText)
{
    STimelineView view;
    // Declared after the view, so the popup is destroyed first and its view outlives it.
    SStatusPopup popup;
    popup.Initalize(&view);
    ASSERT_NE(popup.GetWnd(), nullptr);
    EXPECT_EQ(popup.GetWnd()->getName(), "drag image");
    EXPECT_EQ(popup.GetWndRect(), SRect(0, 0, 50, 50));
    EXPECT_EQ(popup.GetTimelineView(), &view);
    EXPECT_FALSE(popup.IsVisible());
    EXPECT_FALSE(popup.GetWnd()->isShowing());

    popup.SetBackgroundColor(SColor(1.0f, 1.0f, 0.0f, 1.0f));
    // Blue on yellow lets text be told from background by colour alone: the background has full
    // red and no blue, the text the reverse.
    popup.SetTextColor(SColor(0.0f, 0.0f, 1.0f, 1.0f));
    popup.SetSize(120, 60);
    popup.SetPosition(SPoint(60, 70));
    popup.SetTextTop("00:12");
    popup.Show();
    EXPECT_TRUE(popup.IsVisible());
    juce::Component& shown = *popup.GetWnd();
    ASSERT_TRUE(tf::test::PumpUntil(tf::test::Settled(shown, 100)));
    EXPECT_EQ(shown.getScreenPosition(), juce::Point<int>(60, 70));
    // A status display must not take the keyboard away from the window the user is working in.
    EXPECT_FALSE(shown.hasKeyboardFocus(true));

    // Counts pixels that are clearly text. The limits let through strongly covered edge pixels of
    // smoothed letters: 70 percent blue over yellow has red of about 76 and blue of about 178. An
    // even mix, near 128 each, is left out.
    const auto blueInk = [&](juce::Rectangle<int> area) {
        const juce::Image shot = shown.createComponentSnapshot(area);
        int ink = 0;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                ink += shot.getPixelAt(x, y).getBlue() > 150 && shot.getPixelAt(x, y).getRed() < 100 ? 1 : 0;
        return ink;
    };
    // The upper and lower halves of the 120 by 60 popup, one for each line of text.
    const juce::Rectangle<int> top(0, 0, 120, 30), bottom(0, 30, 120, 30);
    // A loose lower limit, because the exact number of pixels depends on the font; the empty half
    // must have none at all.
    EXPECT_GT(blueInk(top), 10);
    EXPECT_EQ(blueInk(bottom), 0);
    EXPECT_EQ(shown.createComponentSnapshot({2, 2, 1, 1}).getPixelAt(0, 0), juce::Colour(255, 255, 0));

    popup.SetTextBottom("4 bars");
    // No waiting is needed here, because a snapshot paints the component anew and so shows the new
    // text at once.
    EXPECT_GT(blueInk(bottom), 10);

    popup.Hide();
    EXPECT_FALSE(popup.IsVisible());
    EXPECT_FALSE(shown.isVisible());
    // Reached after failed EXPECT checks, but not after a failed ASSERT, which leaves the test at
    // once.
    if (HasFailure())
        tf::test::SaveScreenshot(shown, "legacy_status_popup");
}
