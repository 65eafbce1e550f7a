// Where a box may wait for its answer: SModalDialog tells code that runs
// inside a timer's callback from code that runs from a posted message, and a
// box that waits inside a timer's callback ends a test program with where it
// opened.
#include "SModalDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

// Runs the probe from the first callback of a timer, then stops.
class ModalDialogProbeTimer : public juce::Timer {
public:
    explicit ModalDialogProbeTimer(std::function<void()> probe) : m_Probe(std::move(probe)) { startTimer(1); }
    ~ModalDialogProbeTimer() override { stopTimer(); }
    void timerCallback() override
    {
        stopTimer();
        m_Probe();
    }

private:
    std::function<void()> m_Probe;
};

// A window whose click opens a box, answered or not.
class ModalDialogClickTarget : public juce::Component {
public:
    void mouseDown(const juce::MouseEvent&) override
    {
        juce::Component content;
        answered = SModalDialog::Run(content, "Question", nullptr) == 1;
    }
    bool answered = false;
};

bool PumpModalDialogUntil(const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    while (!done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return done();
}

} // namespace

TEST(ModalDialogTest, TellsATimersCallbackFromAPostedMessage)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    EXPECT_FALSE(SModalDialog::IsInsideTimerCallback()) << "the test's own stack";

    std::optional<bool> inTimer;
    {
        ModalDialogProbeTimer timer([&] { inTimer = SModalDialog::IsInsideTimerCallback(); });
        ASSERT_TRUE(PumpModalDialogUntil([&] { return inTimer.has_value(); }));
    }
    EXPECT_TRUE(*inTimer);

    std::optional<bool> inMessage;
    juce::MessageManager::callAsync([&] { inMessage = SModalDialog::IsInsideTimerCallback(); });
    ASSERT_TRUE(PumpModalDialogUntil([&] { return inMessage.has_value(); }));
    EXPECT_FALSE(*inMessage);

    // A message that a loop delivers inside a timer's callback still holds that timer.
    std::optional<bool> nested;
    {
        ModalDialogProbeTimer timer([&] {
            juce::MessageManager::callAsync([&] { nested = SModalDialog::IsInsideTimerCallback(); });
            PumpModalDialogUntil([&] { return nested.has_value(); });
        });
        ASSERT_TRUE(PumpModalDialogUntil([&] { return nested.has_value(); }));
    }
    EXPECT_TRUE(*nested);
}

TEST(ModalDialogDeathTest, ABoxThatWaitsInsideATimersCallbackEndsATestProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto boxFromTimer = [] {
        const juce::ScopedJuceInitialiser_GUI juce;
        // Answered at once, as a test answers: the place alone counts.
        SModalDialog::SetResponder([](juce::Component&, const juce::String&) { return 1; });
        juce::Component content;
        bool answered = false;
        ModalDialogProbeTimer timer([&] { answered = SModalDialog::Run(content, "Question", nullptr) == 1; });
        PumpModalDialogUntil([&] { return answered; });
        SModalDialog::SetResponder({});
    };
    EXPECT_DEATH(boxFromTimer(), "a dialog box waits for its answer inside a timer.s callback:(.|\n)*TimerThread");

    // A click that a timer hands on to a window, as late input caught up on a
    // window's frame would be, holds that timer as well: its box ends the program too.
    if (std::getenv("DISPLAY") != nullptr) {
        const auto boxFromClickInTimer = [] {
            const juce::ScopedJuceInitialiser_GUI juce;
            SModalDialog::SetResponder([](juce::Component&, const juce::String&) { return 1; });
            ModalDialogClickTarget window;
            window.setBounds(20, 20, 120, 80);
            window.addToDesktop(0);
            window.setVisible(true);
            ModalDialogProbeTimer timer([&] {
                juce::ComponentPeer* peer = window.getPeer();
                const juce::Point<float> at = window.getLocalBounds().getCentre().toFloat();
                for (const juce::ModifierKeys buttons :
                     {juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys()})
                    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
            });
            PumpModalDialogUntil([&] { return window.answered; });
            SModalDialog::SetResponder({});
        };
        EXPECT_DEATH(boxFromClickInTimer(),
                     "a dialog box waits for its answer inside a timer.s callback:(.|\n)*TimerThread");
    }

    // From a posted message the same box is answered and the program goes on.
    const juce::ScopedJuceInitialiser_GUI juce;
    SModalDialog::SetResponder([](juce::Component&, const juce::String&) { return 1; });
    juce::Component content;
    int result = -1;
    juce::MessageManager::callAsync([&] { result = SModalDialog::Run(content, "Question", nullptr); });
    EXPECT_TRUE(PumpModalDialogUntil([&] { return result != -1; }));
    SModalDialog::SetResponder({});
    EXPECT_EQ(result, 1);
}
