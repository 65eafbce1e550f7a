// The program's 100 ms tick: what the application controller does each tick, in
// which order, and that the timer runs it on the message thread.
#include "SBackgroundUpdater.h"
#include "SBroadcast.h"
#include "SDownloadMonitor.h"
#include "SLibraryMgr.h"
#include "SLog.h"
#include "SLogListener.h"
#include "SLogMessage.h"
#include "SMediaController.h"
#include "SMessageListener.h"
#include "SModalDialog.h"
#include "SSoundEngineBase.h"
#include "STNRApplicationController.h"
#include "SText.h"
#include "TNRAppTimer.h"
#include "TestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace tf::test;

namespace {

// Everything that reaches the program's listeners, in order: broadcast messages by number, log messages as
// "log:<text>".
class Recorder : public SMessageListener, public SLogListener {
public:
    std::vector<std::string> seen;
    // How many messages reached the listener inside a timer's callback, where a box that a listener opens must
    // not wait.
    int insideTimer = 0;

    bool OnMessage(int32_t message, SMessageId*, void*, void*) override
    {
        seen.push_back(std::to_string(message));
        insideTimer += SModalDialog::IsInsideTimerCallback() ? 1 : 0;
        return true;
    }
    void OnLogMessage(const SLogMessage& message) override { seen.push_back("log:" + message.GetMessage().ToUTF8()); }

    long Count(const std::string& entry) const { return long(std::count(seen.begin(), seen.end(), entry)); }
    long Position(const std::string& entry) const
    {
        const auto it = std::find(seen.begin(), seen.end(), entry);
        return it == seen.end() ? -1 : long(it - seen.begin());
    }
};

// A test engine in the transport tree whose time and play state the test sets.
class SteeredEngine : public SSoundEngineBase {
public:
    SteeredEngine() : SSoundEngineBase(kMediaControllerSoundEngine, STime(-1.0)) {}
    STime GetLength() override { return STime(60.0); }
    STime GetTime() override { return time; }
    bool IsPlaying() override { return playing; }

    STime time;
    bool playing = false;
};

class AppTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        SApplicationController::SetInstance(new STNRApplicationController());
    }
    void TearDown() override
    {
        SApplicationController::Destroy();
        SDownloadMonitor::Destroy();
        SBackgroundUpdater::Destroy();
        SMediaMgr::Destroy();
        SLibraryMgr::Destroy();
        SLibraryMgr::ThreadWorkCompleted(false);
        SBroadcast::Destroy();
        SText::Destroy();
        SLog::Destroy();
    }
    static void Tick() { SApplicationController::Get()->OnPeriodicalAction(); }

    ScopedHome m_Home;
};

TEST_F(AppTimerTest, EachTickDeliversTheQueueThenTheLibraryThenHandsOnTheLog)
{
    Recorder recorder;
    // An engine in the transport tree, but no active document: nothing polls it.
    SteeredEngine engine;
    SMediaMgr::Get()->AddSubController(&engine);
    Tick();
    recorder.seen.clear();

    // Queued before the tick: a message and the library worker's completion; then the engine starts and moves.
    SBroadcast::Get()->BroadcastGlobal(kMsgFramerateChanged, true, nullptr, nullptr);
    SLibraryMgr::ThreadWorkCompleted(true);
    engine.playing = true;
    engine.time = STime(2.0);
    SLog::Get()->Log("from a worker");
    Tick();
    // The queue first; the library's change is queued by this tick and waits for the next; the log last.
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"13", "log:from a worker"}));
    EXPECT_FALSE(SLibraryMgr::IsThreadWorkComplete());

    recorder.seen.clear();
    Tick();
    EXPECT_EQ(recorder.Count("12"), 1);
    // The engine was never polled: neither its playhead nor its play state was announced.
    EXPECT_EQ(recorder.Count("19"), 0);
    EXPECT_EQ(recorder.Count("18"), 0);
    SMediaMgr::Get()->RemoveSubController(&engine);
}

namespace {

// The download monitor's window, as the tick finds it: the progress lines it was given.
class AppTimerDownloadWindow : public SDownloadDialogBase {
public:
    using SDownloadDialogBase::SDownloadDialogBase;
    bool Show(juce::Component*) override { return true; }
    void Close() override {}
    bool IsVisible() override { return false; }
    bool IsFocused() override { return false; }
    void EnableCancel(bool) override {}
    void EnableResume(bool) override {}
    void SetWelcomeText(const SString&) override {}
    void SetPackName(const SString&) override {}
    void SetProgressMessage(const SString&) override {}
    void SetProgressText(const SString& text) override { shown.push_back(text.ToUTF8()); }

    std::vector<std::string> shown;
};

} // namespace

TEST_F(AppTimerTest, EachTickHandsTheDownloadProgressToItsWindow)
{
    SDownloadMonitor* monitor = SDownloadMonitor::Get();
    auto window = std::make_unique<AppTimerDownloadWindow>(monitor);
    AppTimerDownloadWindow* shown = window.get();
    monitor->SetDialog(std::move(window));
    monitor->SetPhase(SDownloadMonitor::EDownloading);
    monitor->SetCurrentValue(40);
    EXPECT_TRUE(shown->shown.empty());
    Tick();
    EXPECT_EQ(shown->shown, std::vector<std::string>{"Downloading 40%"});
    Tick();
    EXPECT_EQ(shown->shown.size(), 1u);
}

TEST_F(AppTimerTest, TheLogHandsOnAtMostFiveMessagesATick)
{
    Recorder recorder;
    for (int i = 0; i < 7; ++i)
        SLog::Get()->Log(("line " + std::to_string(i)).c_str());
    Tick();
    EXPECT_EQ(recorder.seen.size(), 5u);
    Tick();
    ASSERT_EQ(recorder.seen.size(), 7u);
    EXPECT_EQ(recorder.seen.back(), "log:line 6");
}

TEST_F(AppTimerTest, TheTimerTicksOnTheMessageThread)
{
    Recorder recorder;
    TNRAppTimer timer;
    timer.Start();
    EXPECT_EQ(timer.getTimerInterval(), 100);
    SBroadcast::Get()->BroadcastGlobal(kMsgFramerateChanged, true, nullptr, nullptr);
    SLibraryMgr::ThreadWorkCompleted(true);
    // Delivered by the timer alone: the queued message, then the library's change one tick later.
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    while (recorder.Count("12") == 0 && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    timer.stopTimer();
    EXPECT_EQ(recorder.Count("13"), 1);
    EXPECT_EQ(recorder.Count("12"), 1);
    EXPECT_LT(recorder.Position("13"), recorder.Position("12"));
    // The ticks' work ran from messages of its own, not inside the timer.
    EXPECT_EQ(recorder.insideTimer, 0);
}

} // namespace
