// The four timeline hosts in linked viewports of a real window, driven with
// the mouse and keyboard through the X server: when the context menus come
// and which view calls the presses and releases become.
#include "GuiTestSupport.h"
#include "TimelineHostsSupport.h"
#include "TimelineTestSupport.h"

#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SElementsMarkersItem.h"
#include "SElementsRulerItem.h"
#include "SJuceTimelineViewBase.h"
#include "SSeqTrack.h"
#include "SSeqTrackEdit.h"
#include "STimelineColors.h"
#include "STimelineItem.h"
#include "SUserPrefs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// The only windows of this test program that open on the tests' bare X server.
static tf::test::WindowManagerAtoms s_TimelineHostsWindowAtoms;

namespace {

// An item at the end of the elements pane that notes every press and
// release the pane hands out (every item gets each event).
class TimelineHostsRecorder : public STimelineItem {
public:
    struct Event {
        char kind; // 'L' left press, 'l' left release, 'R' right press, 'r' right release
        SBitFlags flags;
    };
    bool OnLButtonDown(const SPoint&, const SBitFlags& f, bool) override { return Note('L', f); }
    bool OnLButtonUp(const SPoint&, const SBitFlags& f, bool) override { return Note('l', f); }
    bool OnRButtonDown(const SPoint&, const SBitFlags& f, bool) override { return Note('R', f); }
    bool OnRButtonUp(const SPoint&, const SBitFlags& f, bool) override { return Note('r', f); }
    std::string Kinds() const
    {
        std::string kinds;
        for (const Event& e : events)
            kinds += e.kind;
        return kinds;
    }
    std::vector<Event> events;

private:
    bool Note(char kind, const SBitFlags& f)
    {
        events.push_back({kind, f});
        return false;
    }
};

// Three audio tracks, each with a cue, in a 900 x 400 document view in a
// window; a recorder at the end of the elements pane.
class TimelineHostsOnScreen : public tf::test::HostsTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostsTest::SetUp());
        for (int t = 0; t < 3; ++t)
            AddCue(t, STime(15.0 * t), STime(10.0));
        MakeOwner(900, 400);
        ASSERT_TRUE(m_pOwner->elements.SetZoom(80));
        m_pRecorder = new TimelineHostsRecorder;
        m_pOwner->elements.GetView().AddItem(m_pRecorder);
        m_pWindow = std::make_unique<tf::test::TestWindow>(*m_pOwner, 40, 40, "timeline_hosts");
    }
    void TearDown() override
    {
        m_pWindow.reset();
        HostsTest::TearDown();
    }

    // The middle of the elements row of the track, in the elements host.
    juce::Point<int> OverRow(int row)
    {
        STimelineItem* item = m_pOwner->elements.GetView().GetItem(row);
        return {m_pOwner->elements.GetScrollPosition().x + 100, item->GetTop() + item->GetHeight() / 2};
    }

    // Moves the pointer to the point and waits until JUCE has it there (the
    // server is asked about the view's centre: a host's own centre lies far
    // outside what its viewport shows).
    void PointAt(tf::test::UiScript& script, tf::test::FakeInput& input, juce::Component& host, juce::Point<int> at)
    {
        // The waker keeps the window's events flowing while the script waits.
        input.Aim(*m_pOwner);
        script
            .Then([this, &input] { return input.CanReach(*m_pOwner); }, [&input, &host, at] { input.MoveTo(host, at); })
            .Then([&host, at] { return host.isMouseOver() && host.getMouseXYRelative() == at; });
    }

    // A press and release of the button at the point, with Ctrl held when asked.
    bool ClickAt(tf::test::FakeInput& input, juce::Component& host, juce::Point<int> at, unsigned int button, bool ctrl)
    {
        tf::test::UiScript script;
        PointAt(script, input, host, at);
        script
            .Then([] { return true; },
                  [&input, button, ctrl] {
                      if (ctrl)
                          input.Ctrl(true);
                      input.ButtonOf(button, true);
                  })
            .Then([&host] { return host.isMouseButtonDown(); },
                  [&input, button, ctrl] {
                      input.ButtonOf(button, false);
                      if (ctrl)
                          input.Ctrl(false);
                  })
            .Then([&host] { return !host.isMouseButtonDown(); });
        return tf::test::PumpUntil([&] { return script.Done(); });
    }

    TimelineHostsRecorder* m_pRecorder = nullptr;
    std::unique_ptr<tf::test::TestWindow> m_pWindow;
};

} // namespace

TEST_F(TimelineHostsOnScreen, QuickRightClickReachesTheViewBeforeTheMenu)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    SJuceTimelineViewElements& host = m_pOwner->elements;
    const juce::Point<int> at = OverRow(1);
    std::string seenAtMenu;
    m_pOwner->onMenu = [&] { seenAtMenu = m_pRecorder->Kinds(); };

    // Press and release go out together: the release is in well before 50 ms.
    tf::test::UiScript script;
    PointAt(script, input, host, at);
    script.Then([] { return true; },
                [&input] {
                    input.ButtonOf(3, true);
                    input.ButtonOf(3, false);
                });
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && !m_pOwner->menus.empty(); })) << m_pRecorder->Kinds();
    EXPECT_EQ(seenAtMenu, "Rr");
    ASSERT_EQ(m_pOwner->menus.size(), 1u);
    EXPECT_EQ(m_pOwner->menus[0].menu, 7); // nothing selected
    EXPECT_EQ(m_pOwner->menus[0].point, SPoint(at.x, at.y));
    EXPECT_EQ(m_pOwner->menus[0].host, &host);
    EXPECT_EQ(host.GetPressPoint(), SPoint(at.x, at.y));
    EXPECT_TRUE(m_pRecorder->events[0].flags.IsBitSet(SJuceTimelineViewBase::kKeyFlagRightButton));
}

TEST_F(TimelineHostsOnScreen, CtrlLeftIsAPlainPressOnTheElementsAndTheRulerAndAContextClickOnTheHeaders)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());

    // Elements: a left press and release that carry the Ctrl bits, and no menu.
    ASSERT_TRUE(ClickAt(input, m_pOwner->elements, OverRow(0), 1, true));
    ASSERT_TRUE(tf::test::PumpUntil([&] { return m_pRecorder->Kinds() == "Ll"; })) << m_pRecorder->Kinds();
    for (const auto& e : m_pRecorder->events) {
        EXPECT_TRUE(e.flags.IsBitSet(SJuceTimelineViewBase::kKeyFlagCtrl));
        EXPECT_TRUE(e.flags.IsBitSet(SJuceTimelineViewBase::kKeyFlagLeftButton));
    }

    // Headers: the menu at once, while the button is still down; over a
    // header menu 0, under the last one menu 1.
    SJuceTimelineViewInfo& headers = m_pOwner->headers;
    STimelineItem* header = headers.GetView().GetItem(2);
    ASSERT_TRUE(ClickAt(input, headers, {50, header->GetTop() + 10}, 1, true));
    ASSERT_TRUE(ClickAt(input, headers, {50, header->GetBottom() + 30}, 1, true));

    // Ruler: Ctrl+left over the marker lane is no context click (twice it
    // adds a marker); the right button there gives the marker menu 50 ms
    // after the press (no marker selected: "Add Marker"); over the ruler
    // itself, none.
    SJuceTimelineViewElementsTitle& ruler = m_pOwner->ruler;
    SElementsMarkersItem* lane = ruler.GetView().GetMarkersItem();
    ASSERT_NE(lane, nullptr);
    const int x = ruler.GetScrollPosition().x + 120;
    const juce::Point<int> onLane(x, lane->GetTop() + lane->GetHeight() / 2);
    ASSERT_TRUE(ClickAt(input, ruler, onLane, 1, true));
    tf::test::PumpUntil([] { return false; }, 150);
    EXPECT_EQ(m_pOwner->menus.size(), 2u);
    ASSERT_TRUE(ClickAt(input, ruler, onLane, 3, false));
    ASSERT_TRUE(tf::test::PumpUntil([&] { return m_pOwner->menus.size() == 3; }));
    ASSERT_TRUE(ClickAt(input, ruler, {x, ruler.GetView().GetRulerItem()->GetTop() + 5}, 3, false));
    tf::test::PumpUntil([] { return false; }, 150);

    ASSERT_EQ(m_pOwner->menus.size(), 3u);
    EXPECT_EQ(m_pOwner->menus[0].menu, 0);
    EXPECT_EQ(m_pOwner->menus[0].host, &headers);
    EXPECT_TRUE(m_pOwner->menus[0].buttonDown);
    EXPECT_EQ(m_pOwner->menus[1].menu, 1);
    EXPECT_EQ(m_pOwner->menus[2].menu, 2);
    EXPECT_EQ(m_pOwner->menus[2].host, &ruler);
    EXPECT_EQ(m_pOwner->menus[2].point, SPoint(onLane.x, onLane.y));
    EXPECT_FALSE(m_pOwner->menus[2].buttonDown);
}

TEST_F(TimelineHostsOnScreen, CtrlDoubleClickOnTheMarkerLaneAddsAMarkerAndAsksNothing)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    SJuceTimelineViewElementsTitle& ruler = m_pOwner->ruler;
    SElementsMarkersItem* lane = ruler.GetView().GetMarkersItem();
    ASSERT_NE(lane, nullptr);
    auto* markers = dynamic_cast<SSeqTrackEdit*>(m_pProject->GetMasterMarkerTrack().get());
    ASSERT_NE(markers, nullptr);
    const size_t before = markers->GetElements().size();
    const juce::Point<int> onLane(ruler.GetScrollPosition().x + 150, lane->GetTop() + lane->GetHeight() / 2);
    const STime at = ruler.GetView().PosToTime(onLane.x);

    tf::test::UiScript script;
    PointAt(script, input, ruler, onLane);
    script.Then([] { return true; },
                [&input] {
                    input.Ctrl(true);
                    input.ButtonOf(1, true);
                    input.ButtonOf(1, false);
                    input.ButtonOf(1, true);
                    input.ButtonOf(1, false);
                    input.Ctrl(false);
                });
    ASSERT_TRUE(tf::test::PumpUntil([&] {
        SBroadcast::Get()->BroadcastAllWaiting();
        return script.Done() && markers->GetElements().size() == before + 1;
    })) << markers->GetElements().size();
    // No menu comes after it.
    tf::test::PumpUntil([] { return false; }, 150);
    EXPECT_TRUE(m_pOwner->menus.empty());
    bool found = false;
    for (const SElementPtr& marker : markers->GetElements())
        found = found || std::abs(marker->GetStart().GetDoubleValue() - at.GetDoubleValue()) < 0.5;
    EXPECT_TRUE(found) << at.GetDoubleValue();
}

TEST_F(TimelineHostsOnScreen, KeysInTheRulerPaneScrollTheLinkedPanes)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    // Rows enough to scroll: a short view.
    m_pOwner->setSize(900, 200);
    m_pWindow->setSize(900, 200);
    SJuceTimelineViewElements& elements = m_pOwner->elements;
    ASSERT_GT(elements.getHeight(), m_pOwner->elementsPort.getHeight() + 44);
    SJuceTimelineViewElementsTitle& ruler = m_pOwner->ruler;

    input.Aim(*m_pOwner);
    tf::test::UiScript script;
    script.Then(
        [&] {
            if (!input.CanReach(*m_pOwner) || !input.Focus(ruler))
                return false;
            if (!ruler.hasKeyboardFocus(false))
                ruler.grabKeyboardFocus();
            return ruler.hasKeyboardFocus(false);
        },
        [&] {
            input.KeySym(0xff54); // Down
            input.KeySym(0xff54);
        });
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && elements.GetScrollPosition().y == 44; }))
        << elements.GetScrollPosition().y;
    EXPECT_EQ(m_pOwner->headers.GetScrollPosition().y, 44);
    EXPECT_EQ(ruler.GetScrollPosition().y, 0);
}

TEST_F(TimelineHostsOnScreen, DragNearTheBottomBorderScrollsTheLinkedPanes)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    m_pOwner->setSize(900, 200);
    m_pWindow->setSize(900, 200);
    SJuceTimelineViewElements& elements = m_pOwner->elements;
    ASSERT_GT(elements.getHeight(), m_pOwner->elementsPort.getHeight() + 40);
    const juce::Point<int> press(150, 20);
    const juce::Point<int> border(150, m_pOwner->elementsPort.getHeight() - 5);

    tf::test::UiScript script;
    PointAt(script, input, elements, press);
    script.Then([] { return true; }, [&input] { input.Button(true); })
        .Then([&elements] { return elements.isMouseButtonDown(); },
              [&input, &elements, border] { input.MoveTo(elements, border); })
        .Then([&elements] { return elements.GetScrollPosition().y > 0; }, [&input] { input.Button(false); });
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && !elements.isMouseButtonDown(); }))
        << elements.GetScrollPosition().y;
    EXPECT_EQ(m_pOwner->headers.GetScrollPosition().y, elements.GetScrollPosition().y);
    EXPECT_EQ(m_pOwner->ruler.GetScrollPosition().y, 0);
}
