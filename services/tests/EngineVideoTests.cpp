#include "AudioTestFiles.h"
#include "BroadcastTestSupport.h"
#include "CDeviceManager.h"
#include "CVideoPlayer.h"
#include "ElementTestSupport.h"
#include "GuiTestSupport.h"
#include "JackDevice.h"
#include "SJuceSoundEngine.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "TestSupport.h"
#include "VideoFixtures.h"
#include "XDisplaySupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

static tf::test::WindowManagerAtoms s_VideoAtoms;

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

constexpr int kVideoRate = 48000;
constexpr double kProjectSeconds = 10.0;

// A project of one track playing 10 s of noise, an adapter on it, a window
// that hosts the picture, and two generated videos: 14 s (longer than the
// project) and 4 s (shorter).
class EngineVideoOnScreen : public BroadcastTest {
protected:
    void SetUp() override
    {
        TF_REQUIRE_DISPLAY();
        BroadcastTest::SetUp();
        m_Window.setOpaque(true);
        m_Window.setBounds(40, 40, 320, 240);
        m_Window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        m_Window.setVisible(true);
        SJuceSoundEngine::SetVideoComponent(&m_Window);

        TestVideo video;
        video.sampleRate = 0;
        video.seconds = 14.0;
        m_Long = m_Dir.path() / "long.mp4";
        ASSERT_TRUE(MakeTestVideo(m_Long.string(), video));
        video.seconds = 4.0;
        m_Short = m_Dir.path() / "short.mp4";
        ASSERT_TRUE(MakeTestVideo(m_Short.string(), video));

        const auto path = m_Dir.path() / "noise.wav";
        writeAudioFile(path, makeNoise(2, uint64_t(kProjectSeconds * kVideoRate), kVideoRate, 16, 5), "wav");
        ASSERT_EQ(m_File.Open(Spec(path)), 0);
        m_pTrack.reset(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
        auto element = TestElement::Make(0, kProjectSeconds);
        element->SetSourceFile(&m_File);
        element->SetClips(1, 0.0);
        m_pTrack->AddElement(element, STime(0.0));
        m_Root.AddChildTrack(m_pTrack);
        SBroadcast::Get()->BroadcastAllWaiting();
    }
    void TearDown() override
    {
        m_pEngine.reset();
        SJuceSoundEngine::SetVideoComponent(nullptr);
        SMediaMgr::Destroy();
        m_Root.ClearChildTracks();
        m_pTrack.reset();
        m_Window.removeFromDesktop();
        BroadcastTest::TearDown();
    }
    static SFileSpec Spec(const fs::path& path) { return SFileSpec(SString::FromUTF8(path.string())); }
    SJuceSoundEngine& Engine()
    {
        if (!m_pEngine) {
            m_pEngine = std::make_unique<SJuceSoundEngine>(&m_Root);
            m_pEngine->OnDocumentOpened(false);
            m_pEngine->SetProjectLength(STime(kProjectSeconds));
        }
        return *m_pEngine;
    }
    CVideoPlayer& Player() { return Engine().mixer().videoPlayer(); }

    juce::ScopedJuceInitialiser_GUI m_Juce;
    DisplayTurn m_Turn;
    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    juce::Component m_Window;
    fs::path m_Long, m_Short;
    SSeqTrack m_Root{SSeqTrackBase::kUsageGroup, nullptr};
    boost::shared_ptr<SSeqTrack> m_pTrack;
    SSoundFile m_File;
    std::unique_ptr<SJuceSoundEngine> m_pEngine;
};

TEST_F(EngineVideoOnScreen, OpensClosesAndReopensTheVideoInTheHostComponent)
{
    SJuceSoundEngine& engine = Engine();
    int width = -1, height = -1;
    EXPECT_FALSE(engine.SetVideo(SFileSpec()));
    EXPECT_EQ(engine.GetVideoLength(), STime(0.0));
    engine.GetVideoSize(width, height);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    // Nothing to reopen after an empty video.
    engine.SetVideoWindowVisible(true);
    EXPECT_FALSE(Player().isOpen());

    // A longer video lengthens playback to its own end.
    ASSERT_TRUE(engine.SetVideo(Spec(m_Long)));
    EXPECT_NEAR(engine.GetVideoLength().GetDoubleValue(), 14.0, 0.1);
    engine.GetVideoSize(width, height);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    EXPECT_NE(engine.getVlcComp(), nullptr);
    EXPECT_NEAR(double(engine.mixer().getEndPosition()), 14.0 * kVideoRate, 0.1 * kVideoRate);
    // A shorter one leaves the project's end alone.
    ASSERT_TRUE(engine.SetVideo(Spec(m_Short)));
    EXPECT_NEAR(engine.GetVideoLength().GetDoubleValue(), 4.0, 0.1);
    EXPECT_EQ(engine.mixer().getEndPosition(), int64_t(kProjectSeconds * kVideoRate));

    // The video's volume reaches the player (and the video soundtrack).
    engine.SetVideoVolume(0.5f);
    EXPECT_FLOAT_EQ(engine.GetVideoVolume(), 0.5f);
    EXPECT_FLOAT_EQ(Player().getVolume(), 0.5f);

    // Hiding closes; showing reopens the last video.
    engine.SetVideoWindowVisible(false);
    EXPECT_FALSE(Player().isOpen());
    EXPECT_EQ(engine.GetVideoLength(), STime(0.0));
    EXPECT_EQ(engine.mixer().getEndPosition(), int64_t(kProjectSeconds * kVideoRate));
    engine.SetVideoWindowVisible(true);
    ASSERT_TRUE(Player().isOpen());
    EXPECT_NEAR(engine.GetVideoLength().GetDoubleValue(), 4.0, 0.1);

    // Without a host component a reset closes it; with one it reopens.
    SJuceSoundEngine::SetVideoComponent(nullptr);
    engine.ResetVideoWindow();
    EXPECT_FALSE(Player().isOpen());
    SJuceSoundEngine::SetVideoComponent(&m_Window);
    engine.ResetVideoWindow();
    EXPECT_TRUE(Player().isOpen());

    // A missing file is refused and closes what was open; a new document
    // closes the video too.
    EXPECT_FALSE(engine.SetVideo(Spec(m_Dir.path() / "missing.mp4")));
    EXPECT_FALSE(Player().isOpen());
    ASSERT_TRUE(engine.SetVideo(Spec(m_Long)));
    engine.OnDocumentOpened(false);
    EXPECT_FALSE(Player().isOpen());
    EXPECT_EQ(engine.GetVideoFile().GetPath(), Spec(m_Long).GetPath());
}

// Plays on JACK's dummy back end, the server scripts/test.sh starts.
TEST_F(EngineVideoOnScreen, TheVideoPlaysAndStopsWithTheMixer)
{
    TF_REQUIRE_JACK();
    ScopedEnv jackServer("JACK_DEFAULT_SERVER", tf::test::JackServerName());
    CDeviceManager::Destroy();
    SJuceSoundEngine& engine = Engine();
    SMediaMgr::Get()->AddSubController(&engine);
    const juce::String failure = tf::test::UseJackDevice(engine.deviceManager());
    ASSERT_TRUE(failure.isEmpty()) << failure;
    engine.OnDocumentOpened(false);

    ASSERT_TRUE(engine.SetVideo(Spec(m_Long)));
    // While stopped, locating the transport moves the picture.
    engine.SetTime(STime(3.0), true);
    EXPECT_TRUE(PumpUntil([&] { return std::abs(double(Player().getPosition()) / kVideoRate - 3.0) < 0.3; }))
        << double(Player().getPosition()) / kVideoRate;
    EXPECT_NE(Player().getState(), CVideoPlayer::kPlay);

    const auto videoPlays = [&] { return Player().getState() == CVideoPlayer::kPlay; };
    ASSERT_TRUE(engine.Play());
    EXPECT_TRUE(PumpUntil(videoPlays));
    // The picture runs with the sound from where play began. A loaded machine
    // may start the device a while after the picture: the sync thread leaves
    // the first two seconds alone and then brings the picture to the sound.
    ASSERT_TRUE(PumpUntil([&] { return engine.GetTime() > STime(4.0); }));
    EXPECT_GT(double(Player().getPosition()) / kVideoRate, 3.0);
    double mixer = 0, video = 0;
    EXPECT_TRUE(PumpUntil([&] {
        mixer = double(engine.mixer().getPosition()) / kVideoRate;
        video = double(Player().getPosition()) / kVideoRate;
        return std::abs(video - mixer) < 0.5;
    })) << "video "
        << video << " s, sound " << mixer << " s";

    // Hiding the window while playing closes the video and plays on.
    engine.SetVideoWindowVisible(false);
    EXPECT_FALSE(Player().isOpen());
    EXPECT_TRUE(engine.IsPlaying());
    engine.SetVideoWindowVisible(true);
    ASSERT_TRUE(Player().isOpen());
    EXPECT_TRUE(engine.IsPlaying());
    EXPECT_TRUE(PumpUntil(videoPlays));

    // The player leaves play a moment after the stop, on libVLC's threads.
    EXPECT_TRUE(engine.Stop());
    EXPECT_TRUE(PumpUntil([&] { return !videoPlays(); })) << "the video plays on after the stop";
}

} // namespace
