// A library's block file fetched from the HTTPS peer while the peer takes the
// request and stays silent, on the test's display: the download shows a progress
// box and the interface keeps answering, so a real click (XTest) on the box's
// Cancel is handled at once and ends the download, with nothing reported to the
// user and no block file left.
#include "GuiTestSupport.h"
#include "OnlinePeer.h"
#include "SBlockingMgr.h"
#include "SJuceProgressBox.h"
#include "SLibraryInfo.h"
#include "SLocation.h"
#include "UpdateTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

using namespace tf::test;

TEST(BlockingDownloadOnScreen, ASilentServerLeavesTheBoxAnsweringAndItsCancelEndsTheDownload)
{
    TF_REQUIRE_DISPLAY();
    juce::MessageManager::getInstance();
    UpdateTestHome home;
    OnlinePeer peer;
    ScopedTestSigningKey key;
    UpdateMessageRecorder reports;
    SBlockingMgr::Get()->SetMessageReporter(&reports);
    const std::string archive = ZipArchiveBytes(home.path(), {{"Held.pwx", "<Libraries/>"}});
    peer.Put("blocks/held.zip", archive);
    peer.Put("blocks/held.zip.sig", SignatureOf(archive));
    peer.Hold("blocks/held.zip.sig");
    SLibraryInfo library;
    library.SetName(SString(u"Held Strings"));
    library.SetBlockingFileName(SString(u"Held"));
    library.SetBlockingFileURL(SString::FromUTF8(peer.Url("/blocks/held.zip")));

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    ModalWatchdog watchdog(90000);
    using Clock = std::chrono::steady_clock;
    Clock::time_point released{};
    Clock::time_point answered{};
    juce::Component::SafePointer<SJuceProgressBox> box;
    juce::Component::SafePointer<juce::Button> cancel;
    std::string task;
    const auto findBox = [&] {
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            if (auto* window = dynamic_cast<juce::DialogWindow*>(modal))
                box = dynamic_cast<SJuceProgressBox*>(window->getContentComponent());
        return box != nullptr && box->isShowing();
    };
    UiScript script;
    script
        .Then(findBox,
              [&] {
                  if (auto* line = dynamic_cast<juce::Label*>(box->findChildWithID("task")))
                      task = line->getText().toStdString();
                  cancel = &box->GetCancelButton();
                  cancel->onClick = [&] { answered = Clock::now(); };
                  input.Aim(*cancel);
              })
        .Then([&] { return cancel != nullptr && input.CanReach(*cancel); }, [&] { input.MoveTo(*cancel); })
        .Then([&] { return cancel != nullptr && cancel->isMouseOver(true); }, [&] { input.Button(true); })
        .Then([&] { return cancel == nullptr || cancel->isMouseButtonDown(true); },
              [&] {
                  released = Clock::now();
                  input.Button(false);
              });
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(SBlockingMgr::Get()->DownloadBlockingFile(library));
    input.AimNowhere();
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_TRUE(script.Done());
    EXPECT_NE(task.find("Held Strings"), std::string::npos) << task;
    ASSERT_NE(answered, Clock::time_point{});
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(answered - released).count(), 100);
    // The download ended at the click, long before the server would have let go.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count(), 30);
    EXPECT_EQ(peer.RequestsFor("/blocks/held.zip"), 0);
    EXPECT_FALSE(SBlockingMgr::FindBlockFile(SString(u"Held")).Exists());
    EXPECT_TRUE(reports.messages.empty());
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    SBlockingMgr::Get()->SetMessageReporter(nullptr);
    SBlockingMgr::Destroy();
}

} // namespace
