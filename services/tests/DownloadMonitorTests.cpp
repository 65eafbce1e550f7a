// The download monitor's progress texts and window hand-over, the background
// updater's queue and exit rules, and the two download windows.
#include "SBackgroundUpdater.h"
#include "SDownloadDialog.h"
#include "SDownloadMonitor.h"
#include "SJuceDownloadDialog.h"
#include "SLanguageTypes.h"
#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "SText.h"

#include "GuiTestSupport.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tf::test::UpdateMessageRecorder;

// A fresh monitor (with a recording window) and updater for each test.
class DownloadMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SDownloadMonitor::Destroy();
        SBackgroundUpdater::Destroy();
        Monitor()->SetDialog(std::make_unique<tf::test::RecordingDownloadWindow>(Monitor(), &m_Calls));
    }
    void TearDown() override
    {
        SBackgroundUpdater::Destroy();
        SDownloadMonitor::Destroy();
    }
    static SDownloadMonitor* Monitor() { return SDownloadMonitor::Get(); }
    static SBackgroundUpdater* Updater() { return SBackgroundUpdater::Get(); }
    static std::string Text() { return Monitor()->GetProgressText().ToUTF8(); }

    std::vector<std::string> m_Calls;
};

TEST_F(DownloadMonitorTest, ProgressTextOfEachPhase)
{
    struct Case {
        SDownloadMonitor::EInstallPhase phase;
        long value;
        long current;
        long total;
        const char* text;
    };
    const Case cases[] = {
        {SDownloadMonitor::EIdle, 40, 0, 1, "Idle"},
        {SDownloadMonitor::EStarting, 40, 0, 1, "Starting"},
        {SDownloadMonitor::EDownloading, 40, 0, 1, "Downloading 40%"},
        {SDownloadMonitor::EDownloading, 250, 0, 1, "Downloading 100%"},
        {SDownloadMonitor::EExtractStart, 50, 0, 1, "Extracting 10%"},
        {SDownloadMonitor::EExtractMiddle, 150, 0, 1, "Extracting 60%"},
        {SDownloadMonitor::EExtractMiddle, -5, 0, 1, "Extracting 20%"},
        {SDownloadMonitor::EExtractEnd, 50, 0, 1, "Extracting 80%"},
        {SDownloadMonitor::EInstalling, 0, 1, 2, "Installing 0%"},
        {SDownloadMonitor::EInstalling, 0, 2, 2, "Installing 0%"},
        {SDownloadMonitor::EInstalling, 0, 3, 4, "Installing 50%"},
        {SDownloadMonitor::EInstalling, 0, 9, 4, "Installing 100%"},
    };
    for (const Case& c : cases) {
        Monitor()->SetPhase(c.phase);
        Monitor()->SetCurrentValue(c.value);
        Monitor()->SetCurrentUpdateValue(c.current);
        Monitor()->SetTotalUpdateValue(c.total);
        EXPECT_EQ(Text(), c.text) << c.phase << " " << c.value << " " << c.current << "/" << c.total;
    }
    // Out-of-range values are kept as given; only the text clamps them.
    Monitor()->SetCurrentValue(150);
    EXPECT_EQ(Monitor()->GetCurrentValue(), 150);
}

TEST_F(DownloadMonitorTest, TotalsAndBytes)
{
    Monitor()->SetPhase(SDownloadMonitor::EInstalling);
    Monitor()->SetTotalUpdateValue(4);
    Monitor()->SetTotalUpdateValue(0);
    Monitor()->SetCurrentUpdateValue(3);
    EXPECT_EQ(Text(), "Installing 50%");

    Monitor()->SetPhase(SDownloadMonitor::EDownloading);
    Monitor()->SetCurrentValue(70);
    Monitor()->SetBytesToTransfer(0.0);
    Monitor()->SetBytesTransferred(1000.0);
    EXPECT_EQ(Monitor()->GetCurrentValue(), 0);
    EXPECT_EQ(Text(), "Downloading 0%");
    Monitor()->SetBytesToTransfer(300.0);
    Monitor()->SetBytesTransferred(200.0);
    EXPECT_EQ(Monitor()->GetCurrentValue(), 66);
}

TEST_F(DownloadMonitorTest, RunStartFinishCancelAndPause)
{
    Monitor()->SetPhase(SDownloadMonitor::EDownloading);
    Monitor()->SetUserCanceled(true);
    Monitor()->SetProgressMessage(SString(u"old"));
    Monitor()->InitializeValues();
    EXPECT_EQ(Text(), "Starting");
    EXPECT_FALSE(Monitor()->UserHasCanceled());
    EXPECT_EQ(Monitor()->GetCurrentValue(), 100);
    EXPECT_TRUE(Monitor()->GetProgressMessage().IsEmpty());

    Monitor()->SetProgressMessage(SString(u"Installing pack"));
    Monitor()->SetPhase(SDownloadMonitor::EFinished);
    EXPECT_EQ(Text(), "Done");
    EXPECT_TRUE(Monitor()->GetProgressMessage().IsEmpty());

    struct Case {
        bool pause;
        const char* message;
        const char* status;
    };
    for (const Case& c :
         {Case{true, "Pausing updates...", "Paused"}, Case{false, "Canceling updates...", "Canceled"}}) {
        Monitor()->InitializeValues();
        Monitor()->SetCanCancel(true);
        Monitor()->SetCanResume(false);
        Monitor()->UICancel(c.pause);
        EXPECT_EQ(Monitor()->GetProgressMessage().ToUTF8(), c.message);
        EXPECT_TRUE(Monitor()->UserHasCanceled());
        EXPECT_FALSE(Monitor()->GetCanCancel());
        EXPECT_TRUE(Monitor()->GetCanResume());
        Monitor()->SetPhase(SDownloadMonitor::EFinished);
        EXPECT_EQ(Text(), c.status);
    }
    // Not cancellable: nothing changes.
    Monitor()->InitializeValues();
    Monitor()->UICancel(false);
    EXPECT_FALSE(Monitor()->UserHasCanceled());
    EXPECT_TRUE(Monitor()->GetProgressMessage().IsEmpty());
}

TEST_F(DownloadMonitorTest, TimerTickPushesOnlyWhatChanged)
{
    Monitor()->OnPeriodicalAction();
    EXPECT_TRUE(m_Calls.empty());

    Monitor()->SetWelcomeText(SString(u"Welcome"));
    Monitor()->SetPackName(SString(u"Strings"));
    Monitor()->SetProgressMessage(SString(u"Installing Strings..."));
    Monitor()->SetTaskMessage(SString(u"not shown"));
    Monitor()->SetPhase(SDownloadMonitor::EDownloading);
    Monitor()->SetCurrentValue(30);
    Monitor()->OnPeriodicalAction();
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"Welcome Welcome", "Pack Strings", "Message Installing Strings...",
                                                 "Text Downloading 30%"}));
    m_Calls.clear();
    Monitor()->OnPeriodicalAction();
    EXPECT_TRUE(m_Calls.empty());

    Monitor()->SetCanCancel(true);
    Monitor()->SetCanResume(false);
    Monitor()->OnPeriodicalAction();
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"EnableCancel 1", "EnableResume 0"}));
    m_Calls.clear();

    // Showing the window fills it at once.
    EXPECT_TRUE(Monitor()->Show(nullptr));
    ASSERT_EQ(m_Calls.size(), 7u);
    EXPECT_EQ(m_Calls.front(), "Show");
    EXPECT_EQ(m_Calls[4], "Text Downloading 30%");
    // Without a window a tick only clears the flags.
    Monitor()->SetDialog(nullptr);
    Monitor()->SetCurrentValue(50);
    Monitor()->OnPeriodicalAction();
    EXPECT_FALSE(Monitor()->Show(nullptr));
}

TEST_F(DownloadMonitorTest, CancelAndResumeReachTheUpdater)
{
    // Idle: the updater ignores a cancel, and prints nothing.
    Monitor()->SetCanCancel(true);
    testing::internal::CaptureStdout();
    Monitor()->OnCancel();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(Updater()->CancelRequested());
    EXPECT_EQ(Monitor()->GetProgressMessage().ToUTF8(), "Canceling updates...");
    EXPECT_TRUE(Monitor()->GetCanResume());

    // Busy, and cancelling not allowed: the monitor stays as it is, the updater is told.
    Monitor()->InitializeValues();
    Monitor()->SetCanCancel(false);
    Updater()->SetWaitingToStart();
    testing::internal::CaptureStdout();
    Monitor()->OnCancel();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Updates have been (async) canceled.\n");
    EXPECT_TRUE(Updater()->CancelRequested());
    EXPECT_FALSE(Updater()->IsQuitting());
    EXPECT_TRUE(Monitor()->GetProgressMessage().IsEmpty());
    EXPECT_FALSE(Monitor()->UserHasCanceled());

    Monitor()->SetCanResume(true);
    Monitor()->OnResume();
    EXPECT_FALSE(Monitor()->GetCanResume());
}

TEST_F(DownloadMonitorTest, UpdaterQueueRules)
{
    const SFileSpec first(SString(u"/tmp/packs/First.ovup"));
    const SFileSpec second(SString(u"/tmp/packs/Second.ovup"));
    EXPECT_FALSE(Updater()->IsRunning());
    // The first pack is handed over: the window shows and the work waits to start.
    EXPECT_TRUE(Updater()->BackgroundInstallPack(first));
    EXPECT_TRUE(Updater()->IsRunning());
    EXPECT_EQ(m_Calls.front(), "Show");
    EXPECT_FALSE(Updater()->BackgroundInstallPack(first));
    EXPECT_TRUE(Updater()->BackgroundInstallPack(second));
    EXPECT_EQ(Updater()->GetQueuedCount(), 2u);
    EXPECT_EQ(std::count(m_Calls.begin(), m_Calls.end(), "Show"), 1);
    // Busy: a background list is not taken over, and resuming does nothing.
    EXPECT_FALSE(Updater()->BackgroundProcessUpdates(SString(u"/tmp/packs/Third.ovup")));
    EXPECT_FALSE(Updater()->GetCurrentFile().IsValid());
    EXPECT_FALSE(Updater()->ResumeUpdates());
    Updater()->ClearAllUpdateFiles();
    EXPECT_EQ(Updater()->GetQueuedCount(), 0u);

    // Idle: the list's pack becomes the current file, which cannot be queued again.
    SBackgroundUpdater::Destroy();
    EXPECT_FALSE(Updater()->BackgroundProcessUpdates(SString(u"/tmp/packs/Third.ovup")));
    EXPECT_TRUE(Updater()->IsRunning());
    EXPECT_EQ(Updater()->GetCurrentFile().GetPath().ToUTF8(), "/tmp/packs/Third.ovup");
    Monitor()->OnPeriodicalAction();
    EXPECT_NE(std::find(m_Calls.begin(), m_Calls.end(), "Pack Third"), m_Calls.end());
    EXPECT_FALSE(Updater()->BackgroundInstallPack(SFileSpec(SString(u"/tmp/packs/Third.ovup"))));
}

TEST_F(DownloadMonitorTest, ExitUpdatesBlocking)
{
    UpdateMessageRecorder messages;
    Updater()->SetMessageReporter(&messages);
    // Idle: at once, without a question.
    EXPECT_TRUE(Updater()->ExitUpdatesBlocking(true));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_FALSE(Updater()->CancelRequested());

    // Busy, not asked: the work is told to quit, and the call returns at once.
    Updater()->SetWaitingToStart();
    EXPECT_TRUE(Updater()->ExitUpdatesBlocking(false));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(Updater()->CancelRequested());
    EXPECT_TRUE(Updater()->IsQuitting());
    Updater()->ReleaseInterruptWait();
    EXPECT_FALSE(Updater()->CancelRequested());

    // Busy and asked: the answer decides.
    class Declining : public UpdateMessageRecorder {
        bool ShowMessage(const char* key, EErrType type, const SString& a, const SString& b, const SString& c) override
        {
            UpdateMessageRecorder::ShowMessage(key, type, a, b, c);
            return false;
        }
    } declining;
    Updater()->SetMessageReporter(&declining);
    EXPECT_FALSE(Updater()->ExitUpdatesBlocking(true));
    EXPECT_EQ(declining.messages, std::vector<std::string>{"WARNING_UPDATING "});
    EXPECT_FALSE(Updater()->CancelRequested());
    Updater()->SetMessageReporter(&messages);
    EXPECT_TRUE(Updater()->ExitUpdatesBlocking(true));
    EXPECT_EQ(messages.messages, std::vector<std::string>{"WARNING_UPDATING "});
    EXPECT_TRUE(Updater()->IsQuitting());
}

// The window in use is a bare modal window: the monitor's texts reach nothing,
// and both of its buttons close it.
TEST(DownloadDialogTest, PlainWindowShowsNoneOfTheMonitorsTexts)
{
    juce::MessageManager::getInstance();
    SDownloadMonitor::Destroy();
    SDownloadMonitor* monitor = SDownloadMonitor::Get();
    ASSERT_NE(dynamic_cast<SDownloadDialog*>(monitor->GetDialog()), nullptr);
    const int windows = juce::Desktop::getInstance().getNumComponents();
    monitor->SetWelcomeText(SString(u"Welcome"));
    monitor->SetCanCancel(true);
    monitor->OnPeriodicalAction();
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windows);
    EXPECT_FALSE(monitor->IsVisible());

    for (const char* id : {"ok", "cancel"}) {
        std::string title;
        SModalDialog::SetResponder([&](juce::Component& content, const juce::String& shown) {
            title = shown.toStdString();
            EXPECT_EQ(content.getWidth(), SDownloadDialog::kWidth);
            auto* button = dynamic_cast<juce::Button*>(content.findChildWithID(id));
            EXPECT_NE(button, nullptr) << id;
            return button != nullptr ? 1 : 0;
        });
        EXPECT_TRUE(monitor->Show(nullptr)) << id;
        SModalDialog::SetResponder(nullptr);
        EXPECT_EQ(title, "Dialog");
    }
    SDownloadMonitor::Destroy();
    SBackgroundUpdater::Destroy();
}

// The JUCE window answers true only through Resume: Cancel and closing the
// window answer false.
TEST(DownloadDialogOnScreen, TrueOnlyThroughResume)
{
    TF_REQUIRE_DISPLAY();
    juce::ScopedJuceInitialiser_GUI juce;
    ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
    SJuceDownloadDialog dialog;
    dialog.SetTitle("Downloads");
    dialog.SetPackName(SString(u"Strings Pack"));
    EXPECT_EQ(dialog.GetTitle(), "Downloads");
    auto* resume = dynamic_cast<juce::Button*>(dialog.findChildWithID("resume"));
    auto* cancel = dynamic_cast<juce::Button*>(dialog.findChildWithID("cancel"));
    auto* pack = dynamic_cast<juce::Label*>(dialog.findChildWithID("pack"));
    ASSERT_TRUE(resume != nullptr && cancel != nullptr && pack != nullptr);
    EXPECT_EQ(resume->getButtonText(), "Resume");
    EXPECT_EQ(cancel->getButtonText(), "Cancel");
    EXPECT_EQ(pack->getText(), "Strings Pack");

    struct Case {
        const char* name;
        juce::Button* button; // null: the window's close button
        bool result;
    };
    for (const Case& c : {Case{"resume", resume, true}, Case{"cancel", cancel, false}, Case{"close", nullptr, false}}) {
        SCOPED_TRACE(c.name);
        tf::test::FakeInput input;
        ASSERT_TRUE(input.IsOpen());
        tf::test::ModalWatchdog watchdog;
        tf::test::UiScript script;
        if (c.button != nullptr) {
            script.Click(input, *c.button);
        } else {
            script.Then([&] { return dialog.isShowing(); },
                        [&] {
                            if (auto* window = dialog.findParentComponentOfClass<juce::DialogWindow>())
                                window->closeButtonPressed();
                        });
        }
        const bool result = dialog.Show(nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(script.Done());
        EXPECT_FALSE(watchdog.Fired());
        if (::testing::Test::HasFailure())
            tf::test::SaveScreenshot(dialog, juce::String("DownloadDialog-") + c.name);
    }
    SMessageDialog::Destroy();
    SText::Destroy();
}

} // namespace

namespace {

// The plain window closes through each of its buttons, clicked as a person does, and through Escape.
TEST(DownloadDialogOnScreen, PlainWindowClosesThroughItsButtonsAndEscape)
{
    TF_REQUIRE_DISPLAY();
    juce::ScopedJuceInitialiser_GUI juce;
    SDownloadDialog dialog(nullptr);
    for (const char* id : {"ok", "cancel", "escape"}) {
        SCOPED_TRACE(id);
        tf::test::FakeInput input;
        ASSERT_TRUE(input.IsOpen());
        tf::test::ModalWatchdog watchdog;
        tf::test::UiScript script;
        juce::Image picture;
        const auto shown = [&picture]() -> juce::Component* {
            juce::Component* window = juce::Component::getCurrentlyModalComponent();
            if (window != nullptr && picture.isNull())
                picture = window->createComponentSnapshot(window->getLocalBounds());
            return window;
        };
        if (std::string(id) == "escape") {
            // Escape into the box once the server and JUCE give its window the keyboard.
            script.Then(
                [&] {
                    juce::Component* window = shown();
                    if (window == nullptr || !input.CanReach(*window) || !input.Focus(*window))
                        return false;
                    input.Aim(*window);
                    if (!window->hasKeyboardFocus(true))
                        window->grabKeyboardFocus();
                    return window->hasKeyboardFocus(true);
                },
                [&input] { input.Keys("\x1b"); });
        } else {
            script.ClickWhenShown(input, [&]() -> juce::Component* {
                auto* window = dynamic_cast<juce::DialogWindow*>(shown());
                juce::Component* content = window != nullptr ? window->getContentComponent() : nullptr;
                return content != nullptr ? content->findChildWithID(id) : nullptr;
            });
        }
        EXPECT_TRUE(dialog.Show(nullptr));
        input.AimNowhere();
        EXPECT_TRUE(script.Done()) << script.Stopped();
        EXPECT_FALSE(watchdog.Fired()) << "the box did not close";
        if (::testing::Test::HasFailure() && picture.isValid()) {
            juce::ImageComponent shot;
            shot.setImage(picture);
            shot.setSize(picture.getWidth(), picture.getHeight());
            tf::test::SaveScreenshot(shot, juce::String("DownloadPlainDialog-") + id);
        }
    }
}

} // namespace
