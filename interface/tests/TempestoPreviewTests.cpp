// The music-search mode's preview: starter cues loaded into the mode's own
// project, played on JACK's dummy back end, located, skipped, changed while
// previewed, and the jukebox that plays one result after another.
#include "TempestoTestSupport.h"

#include "SLayerMix.h"
#include "SMixParam.h"
#include "STempestoShowStruct.h"

#include <cmath>

namespace tf::test {
namespace {

class TempestoPreviewTest : public TempestoJackFixture {
protected:
    // Loads the cue fitted to the length and checks that its element came.
    void Load(const char* name, double seconds)
    {
        const size_t updates = m_Window.Count("UpdateControls");
        ASSERT_TRUE(m_pController->SetCueInfo(Cue(name), STime(seconds))) << name;
        ASSERT_TRUE(m_pController->IsPlayable()) << name;
        EXPECT_GT(m_Window.Count("UpdateControls"), updates);
    }
    double PlayTime() { return m_pController->GetPlayTime().GetDoubleValue(); }
    double Length() const { return m_pController->GetLength().GetDoubleValue(); }
    // Plays from the fraction until the tick sees the preview end (or stop
    // stops it first) and the window is told.
    void PlayFrom(float fraction, const std::function<bool()>& stop = {})
    {
        m_pController->LocatePlayPos(fraction);
        const size_t stopped = m_Window.Count("PlayStopped");
        m_pController->StartPlaying();
        ASSERT_TRUE(TickUntil([&] {
            if (stop && stop())
                Commands()->StopPlaying();
            return m_Window.Count("PlayStopped") > stopped;
        })) << "the preview did not end";
    }
};

TEST_F(TempestoPreviewTest, ACueLoadedAtFortyFiveSecondsPlaysWithAVersion)
{
    for (const char* name : {"Signal Fire", "Open Road"}) {
        SCOPED_TRACE(name);
        Load(name, 45.0);
        SSeqElementVantrel* element = m_pController->GetVantrelElement();
        ASSERT_NE(element, nullptr);
        EXPECT_GE(element->GetVersionIndex(), 0);
        EXPECT_NEAR(Length(), 45.0, 0.5);
        EXPECT_EQ(m_pController->GetCueInfo().GetID(), Cue(name).GetID());
        EXPECT_EQ(m_pController->GetCurrentSearchSelectedCueID(), Cue(name).GetID());
        // The element sits on the track of the cue's kind: a group for a multi-layer cue.
        SSeqTrack* track = m_pController->GetMainVantrelElemTrack();
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->GetUsage(), Spec(name).multiLayer ? SSeqTrackBase::kUsageGroup : SSeqTrackBase::kUsageAudio);
        EXPECT_TRUE(m_pController->IsLengthChangeable());
        EXPECT_FALSE(m_pController->IsLengthChangeable(m_pController->GetLength()));
        EXPECT_TRUE(m_pController->IsExportEnabled());

        m_pController->StartPlaying();
        ASSERT_TRUE(TickUntil([&] { return PlayTime() >= 0.5; }));
        EXPECT_TRUE(m_pController->IsPlaying());
        EXPECT_GT(m_Window.playheadMoves, 0);

        // The same cue again changes nothing and goes on playing.
        const size_t stopped = m_Window.Count("PlayStopped");
        EXPECT_TRUE(m_pController->SetCueInfo(Cue(name), STime(20.0)));
        EXPECT_EQ(m_Window.Count("PlayStopped"), stopped);
        EXPECT_TRUE(Commands()->IsPlaying());
        const double before = PlayTime();
        ASSERT_TRUE(TickUntil([&] { return PlayTime() > before + 0.2; }));
        EXPECT_NEAR(Length(), 45.0, 0.5);
        m_pController->StopPlaying();
        EXPECT_FALSE(m_pController->IsPlaying());
        EXPECT_FALSE(Commands()->IsPlaying());
    }
}

TEST_F(TempestoPreviewTest, LocatesClampToTheCueAndSkipsStopAtItsStart)
{
    // Nothing loaded: the position is the start and skips do nothing.
    EXPECT_EQ(m_pController->GetPlayPos(), 0.0f);
    m_pController->SkipForward();
    EXPECT_EQ(PlayTime(), 0.0);

    Load("Slow Tide", 30.0);
    const double length = Length();
    struct Locate {
        float fraction;
        double seconds;
    };
    for (const Locate& l : {Locate{-0.5f, 0.0}, Locate{1.7f, length}, Locate{0.25f, 0.25 * length}}) {
        m_pController->LocatePlayPos(l.fraction);
        EXPECT_NEAR(PlayTime(), l.seconds, 1e-3) << l.fraction;
        EXPECT_NEAR(m_pController->GetPlayPos(), l.seconds / length, 1e-4) << l.fraction;
    }
    struct SkipCase {
        double from;
        bool forward;
        double to;
    };
    for (const SkipCase& s : {SkipCase{4.0, false, 0.0}, SkipCase{12.0, false, 2.0}, SkipCase{4.0, true, 14.0},
                              SkipCase{length - 3.0, true, length}}) {
        m_pController->LocatePlayPos(static_cast<float>(s.from / length));
        if (s.forward)
            m_pController->SkipForward();
        else
            m_pController->SkipBack();
        EXPECT_NEAR(PlayTime(), s.to, 1e-3) << s.from << (s.forward ? " forward" : " back");
    }
}

TEST_F(TempestoPreviewTest, JukeboxHoldsAfterAStopAndMovesOnAfterANaturalEnd)
{
    m_pController->SetJukeboxMode(true);
    EXPECT_TRUE(SUserPrefs::Get()->GetJukebox());
    Load("Slow Tide", 20.0);

    // Stopped by the user half-way: the window hears of the stop, no more.
    PlayFrom(0.5f, [&] { return PlayTime() > 0.5 * Length() + 0.1; });
    EXPECT_EQ(m_Window.Count("NextCueRequested"), 0u);
    EXPECT_FALSE(m_pController->IsPlaying());

    // A change while playing asks for one replay: the new length restarts at
    // the next change, then the natural end plays the same cue again.
    m_pController->StartPlaying();
    ASSERT_TRUE(TickUntil([&] { return PlayTime() > 0.2; }));
    m_pController->SetLength(STime(15.0));
    EXPECT_TRUE(m_pController->IsReplayPending());
    const size_t started = m_Window.Count("PlayStarted");
    ASSERT_TRUE(TickUntil([&] { return m_Window.Count("PlayStarted") > started; }));
    EXPECT_NEAR(Length(), 15.0, 0.5);
    EXPECT_TRUE(Commands()->IsPlaying());
    PlayFrom(0.97f);
    EXPECT_EQ(m_Window.Count("NextCueRequested"), 0u);
    EXPECT_FALSE(m_pController->IsReplayPending());
    EXPECT_EQ(m_Window.calls.back(), "PlayStarted");
    EXPECT_TRUE(m_pController->IsPlaying());

    // The next natural end asks for the next cue; the window loads it and the
    // change it makes starts it at the following tick.
    PlayFrom(0.97f);
    EXPECT_EQ(m_Window.calls.back(), "NextCueRequested");
    EXPECT_FALSE(m_pController->IsPlaying());
    ASSERT_TRUE(m_pController->SetCueInfo(Cue("Copper Fields"), STime(20.0)));
    const size_t before = m_Window.Count("PlayStarted");
    ASSERT_TRUE(TickUntil([&] { return m_Window.Count("PlayStarted") > before; }));
    EXPECT_TRUE(m_pController->IsPlaying());
    EXPECT_EQ(m_pController->GetCueInfo().GetName().ToUTF8(), "Copper Fields");
    m_pController->StopPlaying();
}

TEST_F(TempestoPreviewTest, ChangesReachThePreviewedElement)
{
    Load("Lantern Walk", 30.0);
    SSeqElementVantrel* element = m_pController->GetVantrelElement();
    ASSERT_NE(element, nullptr);
    ASSERT_GT(element->GetNumOfVersions(), 1);

    m_pController->SetLength(STime(24.0));
    EXPECT_NEAR(Length(), 24.0, 0.5);
    element = m_pController->GetVantrelElement();
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(m_pController->SetVariation(1));
    EXPECT_EQ(element->GetVersionIndex(), 1);

    m_pController->SetLooping(true);
    EXPECT_TRUE(m_pController->GetLooping());
    EXPECT_TRUE(element->GetFlags().IsAnyFlagSet(SSeqElementVantrel::kFlagLoopable));
    m_pController->SetLooping(false);
    EXPECT_FALSE(element->GetFlags().IsAnyFlagSet(SSeqElementVantrel::kFlagLoopable));

    // A layer mix of the multi-layer cue.
    const SMixParam* param = m_pController->GetMixParam();
    ASSERT_NE(param, nullptr);
    SLayerMix mix = param->GetLayerMix();
    ASSERT_EQ(mix.GetLayersUsed(), 3u);
    mix.SetLayerValue(2, 0.25f);
    m_pController->SetCustomMixInfo(mix);
    ASSERT_NE(m_pController->GetMixParam(), nullptr);
    EXPECT_FLOAT_EQ(m_pController->GetMixParam()->GetLayerMix().GetLayerValue(2), 0.25f);

    m_pController->SetVolume(0.5f);
    EXPECT_NEAR(m_pController->GetVolume(), 0.5f, 1e-3f);
    EXPECT_LT(m_pController->GetProjectData()->GetSoundTrackVolume(), 1.0f);

    // A plain single-layer cue has no mix to set.
    Load("Slow Tide", 20.0);
    EXPECT_EQ(m_pController->GetMixParam(), nullptr);
}

TEST_F(TempestoPreviewTest, HostRequestsLoadTheCueAndSetTheRange)
{
    m_Window.wantedLength = STime(25.0);
    STempestoShowStruct request;
    request.m_Kind = 1;
    request.m_CueID = static_cast<uint32_t>(Cue("Night Avenue").GetID());
    SBroadcast::Get()->Broadcast(kMsgShowInTempesto, false, nullptr, &request, nullptr);
    EXPECT_EQ(m_pController->GetCueInfo().GetName().ToUTF8(), "Night Avenue");
    EXPECT_NEAR(Length(), 25.0, 0.5);
    EXPECT_EQ(m_Window.calls.back(), "ShowCue " + std::to_string(request.m_CueID));

    request.m_Kind = 2;
    request.m_Start = STime(4.0);
    request.m_Length = STime(18.0);
    m_pController->OnShowInTempesto(request);
    EXPECT_NEAR(Length(), 18.0, 0.5);
    EXPECT_EQ(m_Window.calls.back(), "RangeChanged 4.000 18.000");

    request.m_Kind = 3;
    request.m_CueID = static_cast<uint32_t>(Cue("Storm Front").GetID());
    request.m_Length = STime(22.0);
    m_pController->OnShowInTempesto(request);
    EXPECT_EQ(m_pController->GetCueInfo().GetName().ToUTF8(), "Storm Front");
    EXPECT_NEAR(Length(), 22.0, 0.5);

    const size_t calls = m_Window.calls.size();
    request.m_Kind = 7;
    m_pController->OnShowInTempesto(request);
    EXPECT_EQ(m_Window.calls.size(), calls);

    // The main timeline's range moves the engine's offset unless the mode's
    // own locate caused it.
    STime start(6.0), length(22.0);
    SBroadcast::Get()->Broadcast(kMsgTempestoStartAndLength, false, nullptr, &start, &length);
    EXPECT_EQ(m_Window.calls.back(), "StartTimeChanged 6.000");
    EXPECT_EQ(Sound()->GetSoundEngine()->GetSlaveOffset(), STime(6.0));
}

// The main program's current document, as the mode's locates reach it: it
// answers each locate with its range (message 21), as the main timeline does.
class MainDocument : public SMessageId, public SProjectMessageListener {
public:
    std::vector<double> locates;

protected:
    bool OnSequencePlaybackAction(SProjectController* controller, eSequencePlaybackAction action,
                                  const STime& time) override
    {
        if (static_cast<SMessageId*>(this) == reinterpret_cast<SMessageId*>(controller) && action == kSequenceLocate) {
            locates.push_back(time.GetDoubleValue());
            STime start(time), length(30.0);
            SBroadcast::Get()->Broadcast(kMsgTempestoStartAndLength, false, nullptr, &start, &length);
        }
        return true;
    }
};

TEST_F(TempestoPreviewTest, PreviewWithTimelineLocatesTheCurrentDocumentToo)
{
    MainDocument main;
    SBroadcast::Get()->SetActiveMessageId(&main);
    m_Window.startOffset = STime(100.0);
    Load("Copper Fields", 20.0);

    m_pController->SetPreviewWithTimeline(true);
    EXPECT_TRUE(SUserPrefs::Get()->GetPreviewWithTimeline());
    EXPECT_EQ(Sound()->GetPlaybackMode(), kPlaybackModeMaster);
    // Only while the main program's document is the active project.
    m_pController->LocatePlayPos(0.5f);
    EXPECT_TRUE(main.locates.empty());
    m_pController->OnActiveProjectChanged(true);
    m_pController->LocatePlayPos(0.5f);
    ASSERT_EQ(main.locates.size(), 1u);
    EXPECT_NEAR(main.locates[0], 100.0 + 0.5 * Length(), 1e-6);
    // The document's answer to the mode's own locate is not news for the window.
    for (const std::string& call : m_Window.calls)
        EXPECT_NE(call.rfind("StartTimeChanged", 0), 0u) << call;
    // The tick leaves playback to the main timeline.
    const size_t calls = m_Window.calls.size();
    m_pController->OnPeriodicalAction();
    EXPECT_EQ(m_Window.calls.size(), calls);

    m_pController->SetPreviewWithTimeline(false);
    EXPECT_EQ(Sound()->GetPlaybackMode(), kPlaybackModeNone);
    m_pController->LocatePlayPos(0.25f);
    EXPECT_EQ(main.locates.size(), 1u);
    SBroadcast::Get()->ResetActiveMessageId();
}

// The library says the previewed cue's audio went offline: the cue is loaded
// again from its fresh record at the window's length, and the window hears
// that the preview was reloaded.
TEST_F(TempestoPreviewTest, ALibraryChangeThatTakesThePreviewsAudioAwayLoadsItAgain)
{
    Load("Storm Front", 20.0);
    ASSERT_TRUE(m_pController->GetCueInfo().IsOnline());
    const SElementPtr before = m_pController->GetPreviewElement();
    // A change that leaves the cue as it was reloads nothing.
    SLibraryMgr::Get()->Changed(SLibraryMgr::kReloadSingleCues, true);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(m_Window.calls.back(), "LibraryCuesChanged 0");
    EXPECT_EQ(m_pController->GetPreviewElement(), before);

    {
        LibraryFile local(m_Common / "Libraries" / "Local.ovdb");
        local.Run("UPDATE UserCueInfo SET LocationID = 0 WHERE CueID = ?", {Cue("Storm Front").GetID()});
    }
    m_Window.wantedLength = STime(25.0);
    SLibraryMgr::Get()->Changed(SLibraryMgr::kCueListsChanged, true);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(m_Window.calls.back(), "LibrariesChanged 1");
    EXPECT_EQ(m_pController->GetCueInfo().GetName().ToUTF8(), "Storm Front");
    EXPECT_FALSE(m_pController->GetCueInfo().IsOnline());
    // Its file is still where the record says: it plays, fitted anew.
    ASSERT_TRUE(m_pController->IsPlayable());
    EXPECT_NE(m_pController->GetPreviewElement(), before);
    EXPECT_NEAR(Length(), 25.0, 0.5);
}

} // namespace
} // namespace tf::test
