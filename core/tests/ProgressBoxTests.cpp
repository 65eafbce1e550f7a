#include "GuiTestSupport.h"
#include "SColorScheme.h"
#include "SProgressBox.h"
#include "SProgressBoxNonUI.h"
#include "SWorkerTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
int s_CancelCalls = 0;
void CountCancel()
{
    ++s_CancelCalls;
}
} // namespace

TEST(SProgressBoxNonUI, RemembersTheLastValueAndStartsAtZero)
{
    SProgressBoxNonUI box;
    box.SetCurrentValue(50);
    EXPECT_EQ(box.GetCurrentValue(), 50);
    box.Begin();
    EXPECT_EQ(box.GetCurrentValue(), 0);
    box.SetBytesToTransfer(1000.0);
    EXPECT_EQ(box.GetBytesToTransfer(), 1000.0);
    box.SetCanCancel(false); // does nothing on this box
    EXPECT_TRUE(box.GetCanCancel());
}

TEST(SProgressBoxBase, CancellingSetsTheFlagAndCallsTheCancelFunction)
{
    SProgressBoxNonUI box(nullptr, true);
    s_CancelCalls = 0;
    box.SetCancelFunc(&CountCancel);
    EXPECT_FALSE(box.UserHasCanceled());
    box.SetUserCanceled(true);
    EXPECT_TRUE(box.UserHasCanceled());
    EXPECT_EQ(s_CancelCalls, 1);
    box.SetUserCanceled(false);
    EXPECT_FALSE(box.UserHasCanceled());
    EXPECT_EQ(s_CancelCalls, 1);

    box.SetOperation(7);
    box.SetRefCon(-3);
    SProgressBoxNonUI copy(box);
    EXPECT_EQ(copy.GetOperation(), 7);
    EXPECT_EQ(copy.GetRefCon(), -3);
}

namespace {
class ProgressBoxTest : public ::testing::Test {
protected:
    juce::ScopedJuceInitialiser_GUI m_Juce;
};
// Shows real windows: CTest runs these one at a time.
class ProgressBoxOnScreen : public ProgressBoxTest {};

bool s_Cancelled = false;
void NoteCancel()
{
    s_Cancelled = true;
}
} // namespace

TEST_F(ProgressBoxTest, ValuesAndBytesBecomePercentages)
{
    SProgressBox box;
    box.SetCurrentValue(50);
    EXPECT_EQ(box.GetCurrentValue(), 50);
    box.SetBytesToTransfer(1000.0);
    box.SetBytesTransferred(999.0);
    EXPECT_EQ(box.GetCurrentValue(), 99);
    // More than the total (a server that sent more than it announced) stays full.
    box.SetBytesTransferred(1500.0);
    EXPECT_EQ(box.GetCurrentValue(), 100);

    // Maxima beyond 16 bits step as they should.
    box.SetMaximumValue(40000);
    EXPECT_EQ(box.GetCurrentValue(), 0);
    box.GetJuceBox().StepCurrentValue(20000);
    EXPECT_EQ(box.GetCurrentValue(), 50);
}

TEST_F(ProgressBoxTest, UnknownTotalsShowAnIndeterminateBar)
{
    SProgressBox box;
    for (double total : {0.0, -5.0}) {
        box.SetCurrentValue(30);
        box.SetBytesToTransfer(total);
        box.SetBytesTransferred(500.0);
        EXPECT_TRUE(box.GetJuceBox().IsIndeterminate()) << total;
        EXPECT_EQ(box.GetCurrentValue(), 0) << total;
    }
    box.SetCurrentValue(40);
    EXPECT_FALSE(box.GetJuceBox().IsIndeterminate());

    SProgressBox stepped;
    stepped.StepCurrentValue(); // no maximum set
    EXPECT_TRUE(stepped.GetJuceBox().IsIndeterminate());
}

TEST_F(ProgressBoxOnScreen, WindowRunsToTheEnd)
{
    TF_REQUIRE_DISPLAY();
    tf::test::DisplayTurn turn;
    SProgressBox box(nullptr, false);
    box.SetTitle(u"Expanding");
    box.SetTaskMessage(u"Expanding the library package");
    box.SetProgressMessage(u"Strings.kds");
    box.Begin();
    juce::DialogWindow* window = box.GetJuceBox().GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isCurrentlyModal());
    EXPECT_EQ(box.GetJuceBox().GetCancelButton().getParentComponent(), nullptr);
    for (long percent = 0; percent <= 100; percent += 5)
        box.SetCurrentValue(percent);
    EXPECT_EQ(box.GetCurrentValue(), 100);
    tf::test::PumpUntil([] { return false; }, 300); // let the bar catch up
    EXPECT_TRUE(window->isShowing());
    tf::test::SaveScreenshot(*window, "progress_box_full");

    // The whole bar is filled: its right end is no longer the dark backdrop.
    const juce::Image shot = box.GetJuceBox().createComponentSnapshot({0, 0, 500, 125});
    EXPECT_NE(shot.getPixelAt(355, 97), kDarkBackgroundColor);
    EXPECT_NE(shot.getPixelAt(25, 97), kDarkBackgroundColor);

    box.Finish();
    EXPECT_EQ(box.GetJuceBox().GetWindow(), nullptr);
    EXPECT_FALSE(box.UserHasCanceled());
}

TEST_F(ProgressBoxOnScreen, ClickOnCancelStopsTheWork)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    SProgressBox box; // cancellable
    box.SetTitle(u"Downloading");
    box.SetTaskMessage(u"Downloading the update");
    const double total = 1.0e7;
    box.SetBytesToTransfer(total);
    s_Cancelled = false;
    box.SetCancelFunc(&NoteCancel);
    box.Begin();
    juce::DialogWindow* window = box.GetJuceBox().GetWindow();
    ASSERT_NE(window, nullptr);
    juce::Button& cancel = box.GetJuceBox().GetCancelButton();
    ASSERT_TRUE(cancel.isShowing());

    // The click comes while the work runs, from the message loop that the
    // updates pump. The work would go on far longer than a click takes; it
    // gives up after a while so that a lost click fails the test.
    tf::test::UiScript script;
    script.Then(tf::test::Settled(cancel), [&] { tf::test::SaveScreenshot(*window, "progress_box_cancel"); })
        .Click(input, cancel);
    const auto giveUp = juce::Time::getMillisecondCounter() + 20000;
    double bytes = 0;
    for (; bytes < total && !box.UserHasCanceled() && juce::Time::getMillisecondCounter() < giveUp; bytes += 100.0)
        box.SetBytesTransferred(bytes);

    EXPECT_TRUE(box.UserHasCanceled());
    EXPECT_TRUE(s_Cancelled);
    // A press held down cancels already; the button comes up again after.
    EXPECT_TRUE(tf::test::PumpUntil([&] { return script.Done(); }));
    EXPECT_EQ(box.GetJuceBox().GetWindow(), nullptr);
    EXPECT_FALSE(window->isShowing());
}

// A long operation asked for on the message thread runs on a thread of its
// own while the message loop turns (a timer fires meanwhile, the poll is
// called), and a cancel in its box raises the work's stop flag; asked for on
// another thread, it runs there.
TEST(SWorkerTask, WorkRunsAwayFromTheMessageThreadWhichAnswersMeanwhileAndTheBoxCancelsIt)
{
    juce::MessageManager::getInstance();
    struct Ticks : juce::Timer {
        std::atomic<int> count{0};
        void timerCallback() override { ++count; }
    } ticks;
    ticks.startTimer(1);
    std::atomic<bool> onMessageThread{true};
    std::atomic<int> polls{0};
    // The work lasts until the loop has turned and the poll was called: work
    // done on the message thread would wait for what never comes (the limit
    // ends it, and it gives false).
    const bool ok = SWorkerTask::Run(
        [&](const std::atomic<bool>& stop) {
            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            const auto until = juce::Time::getMillisecondCounter() + 60000;
            while ((ticks.count < 3 || polls < 1) && !stop && juce::Time::getMillisecondCounter() < until)
                juce::Thread::sleep(1);
            return ticks.count >= 3 && polls >= 1;
        },
        nullptr, [&] { ++polls; });
    ticks.stopTimer();
    EXPECT_TRUE(ok);
    EXPECT_FALSE(onMessageThread);

    // A cancel in the box stops the work, which gives up.
    SProgressBoxNonUI box(nullptr, true);
    bool stopped = false;
    EXPECT_FALSE(SWorkerTask::Run(
        [&](const std::atomic<bool>& stop) {
            const auto until = juce::Time::getMillisecondCounter() + 60000;
            while (!stop && juce::Time::getMillisecondCounter() < until)
                juce::Thread::sleep(1);
            stopped = stop;
            return !stop;
        },
        &box, [&] { box.SetUserCanceled(true); }));
    EXPECT_TRUE(stopped);

    // Away from the message thread it runs on the asking thread.
    std::thread other([&] {
        const auto asking = std::this_thread::get_id();
        bool same = false;
        SWorkerTask::Run(
            [&](const std::atomic<bool>&) {
                same = std::this_thread::get_id() == asking;
                return true;
            },
            nullptr);
        EXPECT_TRUE(same);
    });
    other.join();
}

// A box set up before it shows (as a search sets one up from its timer) runs no messages in its updates, so no
// message can take away what the caller is in the middle of; once shown, its updates run them and it stays drawn.
TEST_F(ProgressBoxOnScreen, OnlyAShownBoxRunsMessagesInItsUpdates)
{
    TF_REQUIRE_DISPLAY();
    tf::test::DisplayTurn turn;
    int ran = 0;
    juce::MessageManager::callAsync([&ran] { ++ran; });
    SProgressBox box(nullptr, true);
    box.SetTitle(u"Tenorfield Pro");
    box.SetTaskMessage(u"Looking for new libraries...");
    box.SetIndeterminate(true);
    box.SetCurrentValue(10);
    box.StepCurrentValue();
    EXPECT_EQ(ran, 0) << "a message ran inside the set-up of a box that was not shown";
    box.Begin();
    ASSERT_NE(box.GetJuceBox().GetWindow(), nullptr);
    for (long update = 0; update < 2000 && ran == 0; ++update)
        box.SetCurrentValue(update % 100);
    EXPECT_EQ(ran, 1);
    box.Finish();
}
