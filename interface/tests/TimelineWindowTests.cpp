#include "GuiTestSupport.h"
#include "TimelineHost.h"

#include <gtest/gtest.h>

#include <memory>

static tf::test::WindowManagerAtoms s_TimelineAtoms;

namespace {
const SColor kFirstColour(0.8f, 0.2f, 0.2f, 1.0f);
const SColor kSecondColour(0.2f, 0.7f, 0.2f, 1.0f);
const SColor kThirdColour(0.2f, 0.3f, 0.9f, 1.0f);

// A band that remembers the clicks it heard, and the one in the middle
// brings the far end of the last band into view when it is pressed.
class ClickedItem : public STimelineItem {
public:
    ClickedItem(int height, const SColor& colour)
    {
        SetHeight(height);
        SetBackground(colour);
    }
    bool OnLButtonDown(const SPoint& p, const SBitFlags& flags, bool inItem) override
    {
        m_Point = p;
        m_Flags = flags;
        m_bInItem = inItem;
        ++m_Downs;
        if (inItem && m_BringIntoView.x >= 0)
            GetTimeline()->BringPtIntoView(m_BringIntoView.x, m_BringIntoView.y);
        return inItem;
    }

    juce::Point<int> m_BringIntoView{-1, -1};
    SPoint m_Point;
    SBitFlags m_Flags;
    bool m_bInItem = false;
    int m_Downs = 0;
};

// Shows real windows and clicks into them: CTest runs these one at a time.
class TimelineWindowOnScreen : public ::testing::Test {
protected:
    juce::ScopedJuceInitialiser_GUI m_Juce;
};
} // namespace

TEST_F(TimelineWindowOnScreen, ClickOnSharedRowAndScrollIntoView)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());

    // Three bands of 20, 30 and 10 rows over 20 s at 0.01 s a pixel, seen
    // through a viewport of 300 x 40 pixels.
    STimelineView view;
    view.SetMaxRange(STime(0.0), STime(20.0));
    ASSERT_TRUE(view.SetScale(STime(0.01)));
    ClickedItem* items[] = {new ClickedItem(20, kFirstColour), new ClickedItem(30, kSecondColour),
                            new ClickedItem(10, kThirdColour)};
    for (ClickedItem* item : items)
        view.AddItem(item);
    view.ArrangeItems();
    items[1]->m_BringIntoView = {1500, 55};

    TestTimelineHost host(view);
    host.UpdateContentSize(false);
    ASSERT_EQ(host.getWidth(), 2000);
    ASSERT_EQ(host.getHeight(), 60);
    juce::Viewport viewport;
    viewport.setScrollBarsShown(false, false);
    viewport.setViewedComponent(&host, false);
    viewport.setSize(300, 40);
    juce::DocumentWindow window("Timeline", juce::Colours::black, 0);
    window.setUsingNativeTitleBar(false);
    window.setTitleBarHeight(0);
    window.setContentNonOwned(&viewport, true);
    window.setTopLeftPosition(40, 40);
    window.setVisible(true);

    // A person clicks on the row that the first two bands share.
    tf::test::UiScript script;
    // (The viewport is the target: the host's centre lies outside what shows.)
    script.ClickAt(input, viewport, {120, 19});
    const bool clicked = tf::test::PumpUntil([&] { return script.Done() && host.m_Ups == 1; });
    EXPECT_TRUE(clicked);
    EXPECT_EQ(host.m_Downs, 1);

    // Every band heard the press; both bands holding the row are in it, and
    // the answer is the later one's.
    for (ClickedItem* item : items) {
        EXPECT_EQ(item->m_Downs, 1);
        EXPECT_EQ(item->m_Point, SPoint(120, 19));
        EXPECT_TRUE(item->m_Flags.IsBitSet(SJuceTimelineViewBase::kKeyFlagLeftButton));
    }
    EXPECT_TRUE(items[0]->m_bInItem);
    EXPECT_TRUE(items[1]->m_bInItem);
    EXPECT_FALSE(items[2]->m_bInItem);
    EXPECT_EQ(view.GetItemFromPoint(SPoint(120, 19)), items[0]);

    // The middle band scrolled the far end of the last one into view: x lands
    // 10 pixels from the left, y as far down as the content goes.
    ASSERT_EQ(host.m_Scrolls.size(), 1u);
    EXPECT_EQ(host.m_Scrolls[0], juce::Point<int>(1490, 55));
    EXPECT_EQ(viewport.getViewPosition(), juce::Point<int>(1490, 20));
    EXPECT_EQ(view.GetViewRect(), SRect(1490, 20, 1790, 60));

    // What the window shows now: the second band above the third.
    ASSERT_TRUE(tf::test::PumpUntil(tf::test::Settled(viewport, 100)));
    const juce::Image shown = viewport.createComponentSnapshot(viewport.getLocalBounds());
    EXPECT_EQ(shown.getPixelAt(5, 2), SDraw::JuceColor(kSecondColour));
    EXPECT_EQ(shown.getPixelAt(295, 27), SDraw::JuceColor(kSecondColour));
    EXPECT_EQ(shown.getPixelAt(5, 28), SDraw::JuceColor(kThirdColour));
    EXPECT_EQ(shown.getPixelAt(150, 36), SDraw::JuceColor(kThirdColour));

    if (HasFailure())
        tf::test::SaveScreenshot(window, "timeline_view_window");
    window.clearContentComponent();
    viewport.setViewedComponent(nullptr, false);
}
