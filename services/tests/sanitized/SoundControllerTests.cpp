#include "AudioTestFiles.h"
#include "BroadcastTestSupport.h"
#include "CAudioSession.h"
#include "CAudioTrack.h"
#include "CDeviceManager.h"
#include "ElementTestSupport.h"
#include "ExportTestSupport.h"
#include "JackDevice.h"
#include "RefusingAudioDevice.h"
#include "SJuceSoundEngine.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqTrack.h"
#include "SSoundController.h"
#include "SSoundFile.h"
#include "TestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace soundcontrollertest {

using namespace tf::test;

// A project with one element on its audio track, the document's controller
// and its sound controller (no device: the engine stands stopped).
class SoundControllerTest : public BroadcastTest {
protected:
    void SetUp() override
    {
        BroadcastTest::SetUp();
        juce::MessageManager::getInstance();
        const auto path = m_Dir.path() / "tone.wav";
        writeAudioFile(path, makeNoise(1, 44100 * 4, 44100, 16, 5), "wav");
        ASSERT_EQ(m_File.Open(SFileSpec(SString::FromUTF8(path.string()))), 0);
        SSeqTrackBaseVector tracks;
        m_Project.GetTracks(tracks, SSeqTrackBase::kUsageAudio);
        ASSERT_FALSE(tracks.empty());
        m_pTrack = dynamic_cast<SSeqTrack*>(tracks.front().get());
        ASSERT_NE(m_pTrack, nullptr);
        auto element = TestElement::Make(0, 2.0);
        element->SetSourceFile(&m_File);
        element->SetClips(1, 0.0);
        m_pTrack->AddElement(element, STime(0.0));
        SBroadcast::Get()->BroadcastAllWaiting();
        m_pSound = std::make_unique<SSoundController>(&m_Project);
        m_pSound->SetProjectController(&m_Controller);
    }
    void TearDown() override
    {
        m_pSound.reset();
        SMediaMgr::Destroy();
        BroadcastTest::TearDown();
    }
    CAudioTrack* EngineTrack() { return m_pSound->GetSoundEngine()->trackFromTnrTrack(m_pTrack); }
    void TrackChanged(SProjectController* controller, uint32_t bits)
    {
        SBitFlags flags(bits);
        m_pSound->OnTrackChanged(controller, m_pTrack, flags);
    }

    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    // The files outlive the project, whose elements hold counted references
    // to them until it goes.
    SSoundFile m_File;
    SSoundFile m_Stereo;
    SProjectData m_Project;
    SProjectController m_Controller{&m_Project};
    SProjectData m_OtherProject;
    SProjectController m_Other{&m_OtherProject};
    SSeqTrack* m_pTrack = nullptr;
    std::unique_ptr<SSoundController> m_pSound;
};

TEST_F(SoundControllerTest, PlayRestartsFromTheLeftEdgeAtTheEnd)
{
    const double end = m_Project.GetPlayableProjectLength().GetDoubleValue();
    ASSERT_GT(end, 1.0);
    struct Case {
        double samplesBefore; // at 44100 Hz; negative: beyond the end
        bool restarts;
    };
    for (const Case c : {Case{40, true}, Case{60, false}, Case{-100, true}}) {
        SCOPED_TRACE(c.samplesBefore);
        const STime at(end - c.samplesBefore / 44100.0);
        m_pSound->SetTime(at, true);
        m_pSound->Play(false);
        m_pSound->Stop();
        EXPECT_EQ(m_pSound->GetTime(), c.restarts ? m_Project.GetLeftEdgeOffset() : at);
    }
    // Play to the range end sets the play-stop; a plain play clears it.
    m_pSound->SetPlayRange(SRangeTime(STime(0.5), STime(1.5)));
    m_pSound->Play(true);
    m_pSound->Stop();
    EXPECT_EQ(m_pSound->GetSoundEngine()->GetPlayStop(), STime(1.5));
    m_pSound->Play(false);
    m_pSound->Stop();
    EXPECT_FALSE(m_pSound->GetSoundEngine()->HasPlayStop());
}

TEST_F(SoundControllerTest, TrackMessagesOfThisDocumentReachTheSession)
{
    m_pSound->OnDocumentOpened(&m_Controller);
    ASSERT_NE(EngineTrack(), nullptr);
    EXPECT_EQ(EngineTrack()->regions().size(), 1);

    // Another document's message changes nothing.
    TrackChanged(&m_Other, 0x1000);
    ASSERT_NE(EngineTrack(), nullptr);

    // During an undo, element changes wait for the rebuild at its end.
    m_pSound->OnUndoRedoStatus(&m_Controller, 1);
    auto element = TestElement::Make(0, 1.0);
    element->SetSourceFile(&m_File);
    element->SetClips(1, 2.0);
    m_pTrack->AddElement(element, STime(3.0));
    SBroadcast::Get()->BroadcastAllWaiting();
    TrackChanged(&m_Controller, 0x1);
    EXPECT_EQ(EngineTrack()->regions().size(), 1);
    m_pSound->OnUndoRedoStatus(&m_Controller, 0);
    ASSERT_NE(EngineTrack(), nullptr);
    EXPECT_EQ(EngineTrack()->regions().size(), 2);

    // Removed and changed in one message: only removed.
    TrackChanged(&m_Controller, 0x1001);
    EXPECT_EQ(EngineTrack(), nullptr);
    // Added again.
    TrackChanged(&m_Controller, 0x2000);
    ASSERT_NE(EngineTrack(), nullptr);
    EXPECT_EQ(EngineTrack()->regions().size(), 2);

    // The document closed: the engine goes, operations answer neutral values.
    m_pSound->OnDocumentClosed(&m_Controller);
    EXPECT_EQ(m_pSound->GetSoundEngine(), nullptr);
    EXPECT_FALSE(m_pSound->Play(false));
    EXPECT_FALSE(m_pSound->SetTime(STime(1.0), true));
    EXPECT_EQ(m_pSound->GetTime(), STime(0.0));
}

// A play whose device will not open says so: the controller answers false
// and the engine names the reason.
TEST_F(SoundControllerTest, APlayWhoseDeviceWillNotOpenFails)
{
    m_pSound.reset();
    CDeviceManager::Destroy();
    CDeviceManager::addDeviceType(std::make_unique<tf::test::RefusingAudioDeviceType>(
        juce::Array<double>{44100.0, 48000.0}, juce::Array<int>{512}, 512));
    m_pSound = std::make_unique<SSoundController>(&m_Project);
    m_pSound->SetProjectController(&m_Controller);
    m_pSound->OnDocumentOpened(&m_Controller);
    SJuceSoundEngine* engine = m_pSound->GetSoundEngine();
    CDevice* refusing = nullptr;
    for (const auto& device : engine->deviceManager().devices())
        if (device->name() == "Refusing")
            refusing = device.get();
    ASSERT_NE(refusing, nullptr);
    int error = 0;
    juce::String text;
    EXPECT_FALSE(engine->deviceManager().setCurrentDevice(refusing, error, text));

    EXPECT_FALSE(m_pSound->Play(false));
    EXPECT_FALSE(m_pSound->IsPlaying());
    EXPECT_NE(engine->GetPlayError(), 0);
    m_pSound.reset();
    CDeviceManager::Destroy();
}

// On JACK's dummy back end: the sound controller of a project playing.
class JackDocument {
public:
    explicit JackDocument(const char* server) : m_Server("JACK_DEFAULT_SERVER", server) { CDeviceManager::Destroy(); }
    ~JackDocument() { CDeviceManager::Destroy(); }
    // Makes the project's sound controller, opens the JACK device for it and
    // plays the project in a loop; empty, or what failed: JACK not listed,
    // the device not chosen, or the play.
    static juce::String Play(std::unique_ptr<SSoundController>& sound, SProjectData& project,
                             SProjectController& controller)
    {
        sound = std::make_unique<SSoundController>(&project);
        sound->SetProjectController(&controller);
        SJuceSoundEngine* engine = sound->GetSoundEngine();
        const juce::String failure = tf::test::UseJackDevice(engine->deviceManager());
        if (failure.isNotEmpty())
            return failure;
        sound->OnDocumentOpened(&controller);
        sound->SetLoopPlayback(true, true);
        if (!sound->Play(false))
            return "play error " + juce::String(engine->GetPlayError());
        return {};
    }
    // Waits, running the message loop, until the controller's time differs from `from`.
    static bool TimeMovesOn(SSoundController& sound)
    {
        const STime from = sound.GetTime();
        const auto until = juce::Time::getMillisecondCounter() + 10000;
        while (sound.GetTime() == from && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        return sound.GetTime() != from;
    }

private:
    ScopedEnv m_Server;
};

// A mono track playing takes a stereo element (enabled, then disabled
// again) 25 times: each change of the track's width goes through the
// engine's stop, set-up and restart, and the project plays on throughout.
// (--gtest_repeat=4 makes it the hundred takes of a sanitizer run.)
TEST_F(SoundControllerTest, AMonoTrackTakesAStereoElementWhilePlayingOnJack)
{
    TF_REQUIRE_JACK();
    m_pSound.reset();
    const JackDocument jack(tf::test::JackServerName());
    const auto path = m_Dir.path() / "stereo.wav";
    writeAudioFile(path, makeNoise(2, 44100 * 2, 44100, 16, 6), "wav");
    ASSERT_EQ(m_Stereo.Open(SFileSpec(SString::FromUTF8(path.string()))), 0);
    auto element = TestElement::Make(0, 2.0);
    element->SetSourceFile(&m_Stereo);
    element->SetClips(1, 0.0);
    element->SetEnabled(false);
    m_pTrack->AddElement(element, STime(2.0));
    SBroadcast::Get()->BroadcastAllWaiting();

    ASSERT_EQ(jack.Play(m_pSound, m_Project, m_Controller), "");
    ASSERT_EQ(EngineTrack()->numChannels(), 1u);
    for (int i = 0; i < 25; ++i) {
        for (const bool enabled : {true, false}) {
            // The element's change as the controller hears it, before any
            // other message of the change: the track's clips (made again as
            // the change is handled) to be copied again, without a rebuild.
            element->SetEnabled(enabled);
            m_pTrack->BuildSoundClipVector();
            TrackChanged(&m_Controller, 0x8);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            ASSERT_EQ(EngineTrack()->numChannels(), enabled ? 2u : 1u) << i;
            ASSERT_TRUE(m_pSound->IsPlaying()) << i;
            ASSERT_FALSE(m_pSound->GetSoundEngine()->mixer().channelLayoutChanged()) << i;
        }
    }
    // On failure, the mixer's and the device's states say where the play stands.
    const CMixer& mixer = m_pSound->GetSoundEngine()->mixer();
    auto* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    EXPECT_TRUE(JackDocument::TimeMovesOn(*m_pSound))
        << "play state " << mixer.getPlayState() << ", position " << mixer.getPosition() << ", start "
        << mixer.getStartPosition() << ", end " << mixer.getEndPosition() << ", play error "
        << m_pSound->GetSoundEngine()->GetPlayError() << ", device "
        << (device == nullptr
                ? juce::String("none")
                : "open " + juce::String(int(device->isOpen())) + " playing " + juce::String(int(device->isPlaying())) +
                      " active outputs " + device->getActiveOutputChannels().toString(2) + " xruns " +
                      juce::String(device->getXRunCount()));
    EXPECT_TRUE(m_pSound->Stop());
    m_pSound.reset();
}

// An export while the document plays renders beside it: the document goes on
// playing on the same device, its time moving. A play that comes while a
// structural change waits for its re-initialisation plays.
TEST_F(SoundControllerTest, AnExportLeavesThePlayingDocumentPlayingOnJack)
{
    TF_REQUIRE_JACK();
    m_pSound.reset();
    const JackDocument jack(tf::test::JackServerName());
    ASSERT_EQ(jack.Play(m_pSound, m_Project, m_Controller), "");
    ASSERT_TRUE(JackDocument::TimeMovesOn(*m_pSound));
    auto* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);

    KeepingExportController exporter(&m_Project);
    SExportSettings settings;
    settings.SetEmbedProject(false);
    SFileSpec file(SString::FromUTF8((m_Dir.path() / "mix.wav").string()));
    EXPECT_EQ(exporter.ExportRange(SBitFlags(), SRangeTime(STime(0.0), STime(2.0)), file, nullptr, settings), 0);
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(CDeviceManager::audioDeviceManager().getCurrentAudioDevice(), device);
    EXPECT_TRUE(m_pSound->IsPlaying());
    EXPECT_TRUE(JackDocument::TimeMovesOn(*m_pSound));

    // A structural change stops the engine's threads until its
    // re-initialisation, and so does another document becoming current; a
    // play before the engine is set up again sets it up.
    for (const bool structural : {true, false}) {
        SCOPED_TRACE(structural ? "structural change" : "another document");
        EXPECT_TRUE(m_pSound->Stop());
        if (structural) {
            TrackChanged(&m_Controller, 0x1);
            ASSERT_TRUE(m_pSound->GetSoundEngine()->IsEngineCleared());
        } else {
            m_pSound->GetSoundEngine()->OnDocumentSwitchCurrent();
        }
        EXPECT_TRUE(m_pSound->Play(false));
        EXPECT_TRUE(m_pSound->IsPlaying());
        EXPECT_TRUE(JackDocument::TimeMovesOn(*m_pSound));
    }
    EXPECT_TRUE(m_pSound->Stop());
    m_pSound.reset();
}

} // namespace soundcontrollertest
