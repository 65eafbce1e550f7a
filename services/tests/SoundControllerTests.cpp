#include "AudioTestFiles.h"
#include "BroadcastTestSupport.h"
#include "CAudioSession.h"
#include "CAudioTrack.h"
#include "ElementTestSupport.h"
#include "SJuceSoundEngine.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqTrack.h"
#include "SSoundController.h"
#include "SSoundFile.h"
#include "TestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

using namespace tf::test;

namespace {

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
    SSoundFile m_File;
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

} // namespace
