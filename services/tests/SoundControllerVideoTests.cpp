// The reference video of a document through its sound controller: the
// forwarders to the engine's video player, and undo and redo, which rebuild
// the engine's session, keeping the video open and in step with the music.
#include "AudioTestFiles.h"
#include "BroadcastTestSupport.h"
#include "CAudioTrack.h"
#include "CDeviceManager.h"
#include "CVideoPlayer.h"
#include "ElementTestSupport.h"
#include "GuiTestSupport.h"
#include "JackDevice.h"
#include "SJuceSoundEngine.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqTrack.h"
#include "SSoundController.h"
#include "SSoundFile.h"
#include "TestSupport.h"
#include "VideoFixtures.h"
#include "XDisplaySupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

static tf::test::WindowManagerAtoms s_SoundControllerVideoAtoms;

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

constexpr int kSoundControllerVideoRate = 48000;

// A project of 6 s of noise on its audio track, the document's controllers,
// a window that hosts the picture, and a 5 s video.
class SoundControllerVideoOnScreen : public BroadcastTest {
protected:
    void SetUp() override
    {
        TF_REQUIRE_DISPLAY();
        BroadcastTest::SetUp();
        m_Window.setOpaque(true);
        m_Window.setBounds(40, 40, 320, 240);
        m_Window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        m_Window.setVisible(true);
        SSoundController::SetVideoComponent(&m_Window);

        TestVideo video;
        video.sampleRate = 0;
        video.seconds = 5.0;
        m_Video = m_Dir.path() / "reference.mp4";
        ASSERT_TRUE(MakeTestVideo(m_Video.string(), video));
        const auto path = m_Dir.path() / "noise.wav";
        writeAudioFile(path, makeNoise(2, 6 * kSoundControllerVideoRate, kSoundControllerVideoRate, 16, 3), "wav");
        ASSERT_EQ(m_File.Open(SFileSpec(SString::FromUTF8(path.string()))), 0);
        SSeqTrackBaseVector tracks;
        m_Project.GetTracks(tracks, SSeqTrackBase::kUsageAudio);
        ASSERT_FALSE(tracks.empty());
        m_pTrack = dynamic_cast<SSeqTrack*>(tracks.front().get());
        ASSERT_NE(m_pTrack, nullptr);
        AddElement(0.0, 6.0);
    }
    void TearDown() override
    {
        m_pSound.reset();
        SSoundController::SetVideoComponent(nullptr);
        SMediaMgr::Destroy();
        m_Window.removeFromDesktop();
        BroadcastTest::TearDown();
    }
    void AddElement(double start, double seconds)
    {
        auto element = TestElement::Make(0, seconds);
        element->SetSourceFile(&m_File);
        element->SetClips(1, 0.0);
        m_pTrack->AddElement(element, STime(start));
        SBroadcast::Get()->BroadcastAllWaiting();
    }
    SSoundController& Sound()
    {
        if (!m_pSound) {
            m_pSound = std::make_unique<SSoundController>(&m_Project);
            m_pSound->SetProjectController(&m_Controller);
            m_pSound->OnDocumentOpened(&m_Controller);
        }
        return *m_pSound;
    }
    CVideoPlayer& Player() { return Sound().GetSoundEngine()->mixer().videoPlayer(); }
    double VideoSeconds() { return double(Player().getPosition()) / kSoundControllerVideoRate; }
    size_t Regions() { return size_t(Sound().GetSoundEngine()->trackFromTnrTrack(m_pTrack)->regions().size()); }
    // An undo or redo as the document runs one: status 1, the change it makes
    // to the project, then the end status, through the broadcaster.
    void UndoOrRedo(const std::function<void()>& change)
    {
        SBroadcast::Get()->Broadcast(kMsgUndoRedoStatus, &m_Controller, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
        SBroadcast::Get()->BroadcastAllWaiting();
        change();
        SBroadcast::Get()->Broadcast(kMsgUndoRedoStatus, &m_Controller, nullptr, nullptr);
        SBroadcast::Get()->BroadcastAllWaiting();
    }
    bool VideoAt(double seconds)
    {
        return PumpUntil([&] { return Player().isOpen() && std::abs(VideoSeconds() - seconds) < 0.2; });
    }

    juce::ScopedJuceInitialiser_GUI m_Juce;
    DisplayTurn m_Turn;
    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    juce::Component m_Window;
    fs::path m_Video;
    SSoundFile m_File;
    SProjectData m_Project;
    SProjectController m_Controller{&m_Project};
    SSeqTrack* m_pTrack = nullptr;
    std::unique_ptr<SSoundController> m_pSound;
};

TEST_F(SoundControllerVideoOnScreen, UndoAndRedoKeepTheVideoOpenAtTheRestoredTime)
{
    SSoundController& sound = Sound();
    ASSERT_TRUE(sound.SetVideoFile(SFileSpec(SString::FromUTF8(m_Video.string()))));
    EXPECT_NEAR(sound.GetVideoLength().GetDoubleValue(), 5.0, 0.1);
    EXPECT_NE(sound.GetVlcComp(), nullptr);
    sound.SetVideoVolume(0.5f);
    EXPECT_FLOAT_EQ(Player().getVolume(), 0.5f);
    sound.SetTime(STime(3.0), true);
    ASSERT_TRUE(VideoAt(3.0)) << VideoSeconds();

    // The undo adds an element back; the rebuilt session has it, and the video is open at 3 s.
    UndoOrRedo([&] { AddElement(7.0, 1.0); });
    EXPECT_EQ(Regions(), 2u);
    EXPECT_NEAR(sound.GetVideoLength().GetDoubleValue(), 5.0, 0.1);
    EXPECT_TRUE(VideoAt(3.0)) << VideoSeconds();
    EXPECT_EQ(sound.GetTime(), STime(3.0));
    // The redo removes it again.
    UndoOrRedo([&] {
        m_pTrack->ClearElements();
        AddElement(0.0, 6.0);
    });
    EXPECT_EQ(Regions(), 1u);
    EXPECT_TRUE(VideoAt(3.0)) << VideoSeconds();

    // Hidden and shown again through the controller.
    sound.SetVideoWindowVisible(false);
    EXPECT_FALSE(Player().isOpen());
    sound.SetVideoWindowVisible(true);
    EXPECT_TRUE(Player().isOpen());

    // Without its engine (the document closed) the controller keeps the file and answers neutral values.
    sound.OnDocumentClosed(&m_Controller);
    EXPECT_TRUE(sound.SetVideoFile(SFileSpec(SString::FromUTF8(m_Video.string()))));
    EXPECT_EQ(sound.GetVideoLength(), STime(0.0));
    EXPECT_EQ(sound.GetVlcComp(), nullptr);
    EXPECT_EQ(sound.GetVideoFile().GetPath(), SFileSpec(SString::FromUTF8(m_Video.string())).GetPath());
}

// Plays on JACK's dummy back end, the server scripts/test.sh starts.
TEST_F(SoundControllerVideoOnScreen, AnUndoWhilePlayingPlaysOnWithTheVideoInStep)
{
    TF_REQUIRE_JACK();
    ScopedEnv jackServer("JACK_DEFAULT_SERVER", tf::test::JackServerName());
    CDeviceManager::Destroy();
    SSoundController& sound = Sound();
    SJuceSoundEngine& engine = *sound.GetSoundEngine();
    const juce::String failure = tf::test::UseJackDevice(engine.deviceManager());
    ASSERT_TRUE(failure.isEmpty()) << failure;
    sound.OnDocumentOpened(&m_Controller);
    ASSERT_TRUE(sound.SetVideoFile(SFileSpec(SString::FromUTF8(m_Video.string()))));

    ASSERT_TRUE(sound.Play(false));
    ASSERT_TRUE(PumpUntil([&] { return sound.GetTime() > STime(1.0); }));
    UndoOrRedo([&] { AddElement(7.0, 1.0); });
    EXPECT_EQ(Regions(), 2u);
    // Playing again from where the undo began, the picture with the sound.
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_TRUE(PumpUntil([&] { return Player().getState() == CVideoPlayer::kPlay; }));
    ASSERT_TRUE(PumpUntil([&] { return sound.GetTime() > STime(2.5); }));
    const double music = double(engine.mixer().getPosition()) / kSoundControllerVideoRate;
    EXPECT_NEAR(VideoSeconds(), music, 0.5);
    EXPECT_TRUE(sound.Stop());
    EXPECT_NE(Player().getState(), CVideoPlayer::kPlay);
}

} // namespace
