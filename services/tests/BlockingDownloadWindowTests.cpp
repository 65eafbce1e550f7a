// A library's block file fetched from the HTTPS peer while the peer takes the
// request and stays silent, on the test's display: the download shows a progress
// box and the interface keeps answering, so a real click (XTest) on the box's
// Cancel is handled at once and ends the download, with nothing reported to the
// user and no block file left; a second block file asked for meanwhile is not
// downloaded beside it.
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
    ModalWatchdog watchdog;
    using Clock = std::chrono::steady_clock;
    Clock::time_point released{};
    Clock::time_point answered{};
    std::string task;
    // Another library's block file asked for meanwhile (from the running message
    // loop) waits for a later request.
    SLibraryInfo other = library;
    other.SetBlockingFileName(SString(u"Other"));
    other.SetBlockingFileURL(SString::FromUTF8(peer.Url("/blocks/other.zip")));
    bool otherDownloaded = true;
    UiScript script;
    script
        .Then([] { return juce::Component::getCurrentlyModalComponent() != nullptr; },
              [&] { otherDownloaded = SBlockingMgr::Get()->DownloadBlockingFile(other); })
        .ClickTimed(
            input,
            [&]() -> juce::Button* {
                auto* window = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
                auto* box =
                    window != nullptr ? dynamic_cast<SJuceProgressBox*>(window->getContentComponent()) : nullptr;
                if (box == nullptr)
                    return nullptr;
                if (auto* line = dynamic_cast<juce::Label*>(box->findChildWithID("task")))
                    task = line->getText().toStdString();
                return &box->GetCancelButton();
            },
            released, answered);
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
    EXPECT_FALSE(otherDownloaded);
    EXPECT_EQ(peer.RequestsFor("/blocks/other.zip.sig"), 0);
    EXPECT_FALSE(SBlockingMgr::FindBlockFile(SString(u"Held")).Exists());
    EXPECT_TRUE(reports.messages.empty());
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    SBlockingMgr::Get()->SetMessageReporter(nullptr);
    SBlockingMgr::Destroy();
}

} // namespace
