// A window's catch-up of the X events that the event loop has not seen: a
// click among them is handed on from a message of its own, so that a box it
// opens does not wait inside the window's frame timer.
#include "GuiTestSupport.h"
#include "SModalDialog.h"
#include "SWindowEventCatchUp.h"
#include "WindowEventQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <optional>

static tf::test::WindowManagerAtoms s_WindowEventCatchUpAtoms;

namespace {

// A window whose click opens a box (answered at once, as a test answers) and
// tells where the click came in.
class CatchUpClickWindow : public juce::Component {
public:
    CatchUpClickWindow() : m_CatchUp(*this) {}
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
    void mouseDown(const juce::MouseEvent&) override
    {
        insideTimer = SModalDialog::IsInsideTimerCallback();
        juce::Component content;
        answer = SModalDialog::Run(content, "Question", nullptr);
    }

    std::optional<bool> insideTimer;
    int answer = -1;

private:
    SWindowEventCatchUp m_CatchUp;
};

TEST(WindowEventCatchUpOnScreen, AClickCaughtUpOnAFrameOpensItsBoxOutsideTheFrameTimer)
{
    TF_REQUIRE_DISPLAY();
    const juce::ScopedJuceInitialiser_GUI juce;
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    SModalDialog::SetResponder([](juce::Component&, const juce::String&) { return 1; });
    CatchUpClickWindow window;
    window.setBounds(40, 40, 240, 160);
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return window.isShowing() && input.CanReach(window); }));
    input.MoveTo(window);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return window.isMouseOver(); }));

    // The press and release reach the program's connection while it waits for
    // the server: nothing but the window's catch-up hands them on.
    input.Button(true);
    input.Button(false);
    ASSERT_TRUE(tf::test::ReadWindowEventsWithoutDispatch());
    EXPECT_TRUE(tf::test::PumpUntil([&] { return window.insideTimer.has_value(); }));
    SModalDialog::SetResponder({});
    ASSERT_TRUE(window.insideTimer.has_value()) << "the click was not handed on";
    EXPECT_FALSE(*window.insideTimer) << "the click's box waits inside the frame timer's callback";
    EXPECT_EQ(window.answer, 1);
    // Whatever the window read meanwhile is handed on too.
    EXPECT_TRUE(tf::test::PumpUntil([] { return !SWindowEventCatchUp::HasQueuedEvents(); }));
}

} // namespace
