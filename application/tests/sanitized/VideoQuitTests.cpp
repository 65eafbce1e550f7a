// Quitting with a loaded video, popped out of the main window: the window, the video panel, the document's
// player and its native window go in order (run under the sanitizers by CI).
#include "CDeviceManager.h"
#include "ExternalVideoWindow.h"
#include "JackDevice.h"
#include "MainWindowTestSupport.h"
#include "SControlBar.h"
#include "SJuceSoundEngine.h"
#include "SJuceTimelineView.h"
#include "SMediaController.h"
#include "SMessageDialog.h"
#include "SProjectData.h"
#include "SSoundController.h"
#include "SSoundFileMgr.h"
#include "STNRProjectController.h"
#include "SVideoComponent.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tf::test {
namespace {

class VideoQuitOnScreen : public MainWindowFixture {
protected:
    void SetUp() override
    {
        TF_REQUIRE_JACK();
        m_pJackServer = std::make_unique<ScopedEnv>("JACK_DEFAULT_SERVER", tf::test::JackServerName());
        CDeviceManager::Destroy();
        MainWindowFixture::SetUp();
    }
    void TearDown() override
    {
        m_Window.reset();
        SMessageDialog::Destroy();
        SSoundFileMgr::Destroy();
        SMediaMgr::Destroy();
        MainWindowFixture::TearDown();
        CDeviceManager::Destroy();
        m_pJackServer.reset();
    }

    std::unique_ptr<ScopedEnv> m_pJackServer;
    ScopedTempDir m_Dir;
};

TEST_F(VideoQuitOnScreen, QuittingWithALoadedPoppedOutVideo)
{
    const std::string video = (m_Dir.path() / "scene.avi").string();
    ASSERT_TRUE(MakeTestVideo(video, TestVideo{}));
    SMasterWindow& window = Open();
    SJuceTimelineView* view = window.NewDocument(nullptr);
    ASSERT_NE(view, nullptr);
    SBroadcast::Get()->BroadcastAllWaiting();
    SVideoComponent& panel = *window.GetVideoPanel();
    window.GetControlBar()->ShowVideo();
    ASSERT_TRUE(panel.LoadVideoFile(SFileSpec(SString::FromUTF8(video.c_str()))));
    SSoundController& sound = *view->GetProjectController().GetSoundController();
    EXPECT_NE(sound.GetVlcComp(), nullptr);
    window.GetControlBar()->PopOutVideo();
    ASSERT_NE(window.GetVideoWindow(), nullptr);
    PumpUntil([&] { return window.GetVideoWindow()->isShowing() && panel.isShowing(); });
    EXPECT_TRUE(panel.GetHolder().isShowing());

    // As the program quits: the state saved, then the window deleted.
    window.SaveStateForShutdown();
    m_Window.reset();
    EXPECT_EQ(SMasterWindow::GetMainWindow(), nullptr);
    EXPECT_EQ(SJuceSoundEngine::GetVideoComponent(), nullptr);
}

} // namespace
} // namespace tf::test
