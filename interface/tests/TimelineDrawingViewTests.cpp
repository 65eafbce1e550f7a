/*
 * Drives a timeline view through a host component inside a real juce::Viewport and checks how the
 * two agree on what is visible. A request to bring a point into view goes from the view to the
 * host's OnScrollToPos, which records the target and then passes it to its base class to move the
 * viewport. The tests read the outcome back from the host's scroll position and the view's
 * rectangles. A last test needs no components and checks how JUCE modifiers turn into key flags.
 */
#include "TimelineHost.h"

#include <gtest/gtest.h>

namespace {
// A host of 1000 x 500 pixels, seen through a viewport of 200 x 100.
class DrawingViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Scroll bars would take space from the 200 x 100 pixels that the expected rectangles
        // count on.
        m_Viewport.setScrollBarsShown(false, false);
        m_Viewport.setSize(200, 100);
        m_Host.setSize(1000, 500);
        // The false keeps ownership here: the viewport must not delete a host that is a member.
        m_Viewport.setViewedComponent(&m_Host, false);
    }
    void TearDown() override { m_Viewport.setViewedComponent(nullptr, false); }

    juce::ScopedJuceInitialiser_GUI m_Juce;
    // Must stay declared before m_Host, whose destructor still calls SetView on it.
    STimelineView m_View;
    TestTimelineHost m_Host{m_View};
    juce::Viewport m_Viewport;
};
} // namespace

TEST_F(DrawingViewTest, WithoutViewportNothingScrolls)
{
    STimelineView view;
    TestTimelineHost loose(view);
    loose.setSize(300, 50);
    EXPECT_TRUE(view.GetViewRect().IsEmpty());
    EXPECT_TRUE(view.GetVisibleViewRect().IsEmpty());
    EXPECT_EQ(view.LocatePtInCurView(SPoint(40, 7)), SPoint(40, 7));
    // The request ends before OnScrollToPos, as the empty record below shows.
    view.BringPtIntoView(5000, 5000);
    EXPECT_TRUE(loose.m_Scrolls.empty());
    EXPECT_EQ(loose.GetScrollPosition(), juce::Point<int>());
    EXPECT_TRUE(loose.GetViewArea().isEmpty());
    loose.ScrollBy(10, 10);
    EXPECT_EQ(loose.GetScrollPosition(), juce::Point<int>());
    // The component's own extent is there all the same.
    EXPECT_EQ(view.GetViewWidth(), 300);
    EXPECT_EQ(view.GetViewHeight(), 50);
    EXPECT_TRUE(view.IsStartInView());

    // Without a component the view answers nothing.
    STimelineView bare;
    EXPECT_EQ(bare.GetViewRight(), 0);
    EXPECT_FALSE(bare.IsPosInView(1));
    EXPECT_TRUE(bare.IsEndInView()); // no range: nothing lies past the view
    bare.Invalidate();
    bare.AdjustSize();
}

TEST_F(DrawingViewTest, ViewRectFollowsTheViewport)
{
    m_Viewport.setViewPosition(300, 50);
    EXPECT_EQ(m_Host.GetScrollPosition(), juce::Point<int>(300, 50));
    EXPECT_EQ(m_View.GetViewRect(), SRect(300, 50, 500, 150));
    EXPECT_EQ(m_View.GetVisibleViewRect(), SRect(0, 0, 200, 100));
    EXPECT_EQ(m_View.LocatePtInCurView(SPoint(310, 60)), SPoint(10, 10));

    // Through the drawing view: the whole component; through its base: the visible part.
    EXPECT_EQ(m_View.GetViewLeft(), 0);
    EXPECT_EQ(m_View.GetViewRight(), 1000);
    // The static type picks the answer: these getters do not dispatch to the drawing view's
    // versions, so the same object gives 0 above and 300 here.
    const SDrawingViewBase& surface = m_View;
    EXPECT_EQ(surface.GetViewLeft(), 300);
    EXPECT_EQ(surface.GetViewRight(), 500);
    EXPECT_EQ(surface.GetViewHeight(), 100);

    m_Host.ScrollBy(-100, 20);
    EXPECT_EQ(m_Host.GetViewArea(), juce::Rectangle<int>(200, 70, 200, 100));
    m_View.AdjustSize();
    EXPECT_EQ(m_Host.m_AdjustCount, 1);

    // Columns against the component: 0 to its width.
    EXPECT_TRUE(m_View.IsPosInView(1000));
    EXPECT_FALSE(m_View.IsPosInView(1001));
    EXPECT_EQ(m_View.GetPosPositionInView(-1), -1);
    EXPECT_EQ(m_View.GetPosPositionInView(640), 640);
    // Ten seconds at 0.01 s a pixel end at pixel 1000, exactly the component's width, which still
    // counts as in view; at 0.005 they end at 2000.
    m_View.SetMaxRange(STime(0.0), STime(10.0));
    ASSERT_TRUE(m_View.SetScale(STime(0.01)));
    EXPECT_TRUE(m_View.IsEndInView());
    ASSERT_TRUE(m_View.SetScale(STime(0.005)));
    EXPECT_FALSE(m_View.IsEndInView());
}

TEST_F(DrawingViewTest, BringPointIntoView)
{
    // The visible part is x 300 to 500, y 50 to 150. A coordinate of -1 leaves its axis where it
    // stands.
    struct {
        int x, y;
        bool scrolls;
        juce::Point<int> to;
    } const cases[] = {
        {350, -1, false, {}},        // inside
        {300, 120, false, {}},       // the left edge
        {500, 150, false, {}},       // the right and bottom edges count as inside
        {-1, -1, false, {}},         //
        {501, -1, true, {491, 50}},  // 10 pixels from the left edge
        {299, -1, true, {289, 50}},  //
        {-1, 10, true, {300, 10}},   // vertically only: y on the top edge
        {-1, 151, true, {300, 151}}, //
        {700, 300, true, {690, 300}},
    };
    for (const auto& c : cases) {
        // Each case starts from the same position, since the one before may have scrolled.
        m_Viewport.setViewPosition(300, 50);
        m_Host.m_Scrolls.clear();
        m_View.BringPtIntoView(c.x, c.y);
        if (!c.scrolls) {
            EXPECT_TRUE(m_Host.m_Scrolls.empty()) << c.x << ", " << c.y;
            continue;
        }
        ASSERT_EQ(m_Host.m_Scrolls.size(), 1u) << c.x << ", " << c.y;
        EXPECT_EQ(m_Host.m_Scrolls[0], c.to) << c.x << ", " << c.y;
        // Position and request agree because the targets stay within the scrollable range, at most
        // 800 across and 400 down.
        EXPECT_EQ(m_Host.GetScrollPosition(), c.to) << c.x << ", " << c.y;
    }

    // A component that is no timeline host is not scrolled.
    juce::Component plain;
    plain.setSize(1000, 500);
    m_Viewport.setViewedComponent(&plain, false);
    m_Viewport.setViewPosition(0, 0);
    SDrawingView surface;
    surface.SetView(&plain);
    surface.BringPtIntoView(900, 400);
    EXPECT_EQ(m_Viewport.getViewPosition(), juce::Point<int>());
    EXPECT_EQ(surface.GetViewRect(), SRect(0, 0, 200, 100));
    // The viewport outlives plain, so it lets go of it here.
    m_Viewport.setViewedComponent(nullptr, false);
}

TEST_F(DrawingViewTest, ViewportIsFoundAmongTheAncestors)
{
    juce::Component holder;
    holder.setSize(1000, 500);
    m_Viewport.setViewedComponent(&holder, false);
    holder.addAndMakeVisible(m_Host);
    m_Viewport.setViewPosition(100, 0);
    EXPECT_EQ(m_Host.GetViewport(), &m_Viewport);
    EXPECT_EQ(m_Host.GetScrollPosition(), juce::Point<int>(100, 0));
    // 10 lies left of the visible 100, so x becomes 10 - 10 = 0.
    m_View.BringPtIntoView(10, -1);
    EXPECT_EQ(m_Host.GetScrollPosition(), juce::Point<int>(0, 0));
    holder.removeChildComponent(&m_Host);
    m_Viewport.setViewedComponent(nullptr, false);
}

TEST(TimelineKeyFlagsTest, ModifiersBecomeKeyFlags)
{
    using M = juce::ModifierKeys;
    // Whole flag words are compared, so a surplus bit fails too. Ctrl and shift together give bit
    // 4 in place of their separate bits; alt adds none.
    struct {
        int modifiers;
        uint32_t flags;
    } const cases[] = {
        {0, 0},
        {M::shiftModifier, 1u << 1},
        {M::ctrlModifier, (1u << 2) | (1u << 3) | (1u << 5)},
        {M::ctrlModifier | M::shiftModifier | M::leftButtonModifier, 1u << 4}, // nothing else looked at
        {M::ctrlModifier | M::rightButtonModifier, (1u << 2) | (1u << 3) | (1u << 5) | (1u << 8)},
        {M::shiftModifier | M::leftButtonModifier | M::rightButtonModifier, (1u << 1) | (1u << 7) | (1u << 8)},
        {M::leftButtonModifier | M::altModifier, 1u << 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SJuceTimelineViewBase::ConvertKeyFlags(M(c.modifiers)).GetFlags(), c.flags) << c.modifiers;
}
