// Preview with the timeline: a starter cue of the music-search mode put on
// the active document's preview track and played by the document on JACK's
// dummy back end.
#include "../../interface/tests/TempestoTestSupport.h"

#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SProjectTreePrinter.h"
#include "SSeqElementVantrel.h"
#include "SStretchSettings.h"
#include "STNRApplicationController.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STNRTempestoController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One open document of the program, announced so that it gets its engine.
struct TimelinePreviewDocument {
    // The project controller works on the data through a pointer, and the opening is announced
    // only after Initialize, so listeners receive a controller that is already set up.
    TimelinePreviewDocument() : controller(&data)
    {
        controller.Initialize();
        SBroadcast::Get()->Broadcast(kMsgDocumentOpened, false, &controller, nullptr, nullptr);
    }
    // The closing message is sent from the destructor's body, while the controller and its data
    // still exist for whoever handles it.
    ~TimelinePreviewDocument()
    {
        SBroadcast::Get()->Broadcast(kMsgDocumentClosed, false, &controller, nullptr, nullptr);
    }
    // Declared before the controller on purpose: members are built in this order and destroyed in
    // reverse, so the data outlives the controller that points to it.
    SDocumentData data;
    STNRProjectController controller;
};

// Joins the JACK fixture, an application controller, one active document and the store panel's
// controller. The tests drive the mode through m_pTimeline, read the result from the document's
// preview track or transport, and count the notifications recorded in m_Window.
class TempestoTimelinePreviewTest : public tf::test::TempestoJackFixture {
protected:
    void SetUp() override
    {
        tf::test::TempestoJackFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked again here. The pointers then stay null, which TearDown copes with.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The instance has to be in place before Get() is used below to make the document the
        // active one.
        SApplicationController::SetInstance(new STNRApplicationController);
        m_pDoc = std::make_unique<TimelinePreviewDocument>();
        SApplicationController::Get()->SetActiveProject(&m_pDoc->controller);
        SBroadcast::Get()->BroadcastAllWaiting();
        m_pTimeline = std::make_unique<STNRTempestoController>();
        m_pTimeline->SetNotification(&m_Window);
    }
    void TearDown() override
    {
        // Taken down from the user to the used: the timeline controller first, then the active
        // project is cleared so that the application doesn't keep a pointer to a destroyed
        // document, then the documents, then the application controller.
        m_pTimeline.reset();
        if (SApplicationController::IsInstance())
            SApplicationController::Get()->SetActiveProject(nullptr);
        m_pOther.reset();
        m_pDoc.reset();
        SApplicationController::Destroy();
        tf::test::TempestoJackFixture::TearDown();
    }
    // Gives the first element of the project's preview track, or a null pointer when the track is
    // missing, is of another type or is empty. The cast of a null track also yields null, so one
    // check covers the first two.
    static SElementPtr PreviewElement(SProjectData& project)
    {
        const SSeqTrackBasePtr track = project.GetPreviewTrack();
        const auto* edit = dynamic_cast<const SSeqTrackEdit*>(track.get());
        return edit != nullptr && edit->GetNumElements() > 0 ? edit->GetElements()[0] : SElementPtr();
    }
    SCommandController& DocCommands() { return *m_pDoc->controller.GetCommandController(); }
    // The program's tick: the application's periodic work (waiting messages
    // first), then the store panel's, which drives the mode.
    void ProgramTick()
    {
        SApplicationController::Get()->OnPeriodicalAction();
        m_pTimeline->OnPeriodicalAction();
    }

    std::unique_ptr<TimelinePreviewDocument> m_pDoc;
    // Filled only by the test that switches documents. It belongs to the fixture so that TearDown
    // can clear the active project before the document goes.
    std::unique_ptr<TimelinePreviewDocument> m_pOther;
    std::unique_ptr<STNRTempestoController> m_pTimeline;
};

TEST_F(TempestoTimelinePreviewTest, SettingPutsTheCueOnThePreviewTrackAndTakesItAway)
{
    m_pTimeline->SetPreviewWithTimeline(false);
    ASSERT_TRUE(m_pTimeline->SetCueInfo(Cue("Signal Fire"), STime(20.0)));
    EXPECT_FALSE(PreviewElement(m_pDoc->data)) << "off: the document is left alone";
    // The cue was set while the mode was off; switching the mode on must place it at once, with no
    // second SetCueInfo and no tick.
    m_pTimeline->SetPreviewWithTimeline(true);
    const SElementPtr element = PreviewElement(m_pDoc->data);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->GetType(), SElementBase::kVantrelElement);
    m_pTimeline->SetPreviewWithTimeline(true); // no change: the same element stays
    EXPECT_EQ(PreviewElement(m_pDoc->data), element);
    m_pTimeline->SetPreviewWithTimeline(false);
    EXPECT_FALSE(PreviewElement(m_pDoc->data));
}

TEST_F(TempestoTimelinePreviewTest, VariationWhileStoppedLocatesToTheElement)
{
    m_pTimeline->SetPreviewWithTimeline(true);
    ASSERT_TRUE(m_pTimeline->SetCueInfo(Cue("Open Road"), STime(30.0)));
    const SElementPtr element = PreviewElement(m_pDoc->data);
    ASSERT_TRUE(element);
    ASSERT_TRUE(DocCommands().PlayheadLocateAbsolute(STime(12.0), true, false));
    auto* vantrel = dynamic_cast<SSeqElementVantrel*>(m_pTimeline->GetVantrelElement());
    ASSERT_NE(vantrel, nullptr);
    // Picks an index that differs from the current one, 1 for version 0 and 0 for any other, so
    // the call is a real change. The cue therefore needs at least two versions.
    m_pTimeline->SetVariation(vantrel->GetVersionIndex() == 0 ? 1 : 0);
    // The element is fetched again instead of reusing the earlier pointer, so the check holds even
    // if the variation replaced it.
    EXPECT_NEAR(m_pDoc->controller.GetSoundController()->GetTime().GetDoubleValue(),
                PreviewElement(m_pDoc->data)->GetStart().GetDoubleValue(), 1e-3);
}

TEST_F(TempestoTimelinePreviewTest, PlayToTheEndGivesThePlayheadBack)
{
    m_pTimeline->SetPreviewWithTimeline(true);
    ASSERT_TRUE(m_pTimeline->SetCueInfo(Cue("Signal Fire"), STime(2.0)));
    ASSERT_TRUE(PreviewElement(m_pDoc->data));
    ASSERT_TRUE(DocCommands().PlayheadLocateAbsolute(STime(5.0), true, false));
    m_pTimeline->StartPlaying();
    EXPECT_TRUE(m_pTimeline->IsPlayingInTimeline());
    EXPECT_NEAR(m_pTimeline->GetSavedPlayPosition().GetDoubleValue(), 5.0, 1e-3);
    EXPECT_NEAR(PreviewElement(m_pDoc->data)->GetStart().GetDoubleValue(), 5.0, 1e-3)
        << "the preview starts at the playhead";
    // Counted before the wait, so that only a stop reported from here on ends it.
    const size_t stopped = m_Window.Count("PlayStopped");
    // The document plays to its play range's end or is stopped; the tick notices.
    ASSERT_TRUE(TickUntil([&] {
        // The preview starts at 5 s and the cue is 2 s long, so 7 s is its end. The document is
        // stopped directly, and the mode has to find that out in its own tick.
        if (m_pTimeline->GetPlayTime().GetDoubleValue() >= 7.0)
            DocCommands().StopPlaying();
        m_pTimeline->OnPeriodicalAction();
        return m_Window.Count("PlayStopped") > stopped;
    }));
    EXPECT_FALSE(m_pTimeline->IsPlayingInTimeline());
    // The playhead is back at the 5 s saved when play began, not at the 7 s where it stopped.
    EXPECT_NEAR(m_pDoc->controller.GetSoundController()->GetTime().GetDoubleValue(), 5.0, 1e-3);
}

TEST_F(TempestoTimelinePreviewTest, DocumentSwitchMovesThePreview)
{
    m_pTimeline->SetPreviewWithTimeline(true);
    ASSERT_TRUE(m_pTimeline->SetCueInfo(Cue("Signal Fire"), STime(20.0)));
    ASSERT_TRUE(PreviewElement(m_pDoc->data));
    m_pOther = std::make_unique<TimelinePreviewDocument>();
    SApplicationController::Get()->SetActiveProject(&m_pOther->controller);
    // Delivers the waiting messages of the switch. The cue isn't set again, so the element in the
    // second document must come from the switch itself.
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_TRUE(PreviewElement(m_pOther->data)) << "the new current document previews the cue";
}

// A preview restarts only when the mode armed it and the active document
// then reports the change of its preview element: at the next tick, on the
// new element, from the playhead.
TEST_F(TempestoTimelinePreviewTest, ChangeOfThePreviewRestartsItAtTheNextTick)
{
    struct Case {
        const char* name;
        bool jukebox;
        bool playing; // the preview plays when the change comes
        // Runs as a lambda, so a failed ASSERT inside it leaves only the lambda; the loop checks
        // HasFatalFailure afterwards.
        std::function<void()> change;
        bool restarts;
    };
    const Case cases[] = {
        {"another cue chosen while stopped", false, false,
         [this] { ASSERT_TRUE(m_pTimeline->SetCueInfo(Cue("Open Road"), STime(20.0))); }, false},
        {"another cue chosen while playing", false, true,
         [this] { ASSERT_TRUE(m_pTimeline->SetCueInfo(Cue("Open Road"), STime(20.0))); }, true},
        {"a new length while playing", false, true, [this] { m_pTimeline->SetLength(STime(12.0)); }, true},
        {"the jukebox's next result after the end of play", true, true,
         [this] {
             // The end of play: the jukebox asks the store panel for the
             // next result, which it auditions.
             DocCommands().StopPlaying();
             ProgramTick();
             // The calls were cleared just before the change, so this one request comes from the
             // tick above. The test then answers it itself by setting the next cue.
             ASSERT_EQ(m_Window.Count("NextCueRequested"), 1u);
             ASSERT_TRUE(m_pTimeline->SetCueInfo(Cue("Open Road"), STime(20.0)));
         },
         true},
    };
    m_pTimeline->SetPreviewWithTimeline(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that restarts leaves the preview playing, so each round first stops it and goes
        // back to the same cue, with the playhead at 4 s.
        m_pTimeline->StopPlaying();
        ASSERT_TRUE(m_pTimeline->SetCueInfo(Cue("Signal Fire"), STime(20.0)));
        m_pTimeline->SetJukeboxMode(c.jukebox);
        ASSERT_TRUE(DocCommands().PlayheadLocateAbsolute(STime(4.0), true, false));
        // Works off what the preparation left waiting, so that a restart seen later can only come
        // from the change under test.
        ProgramTick();
        ASSERT_FALSE(DocCommands().IsPlaying());
        if (c.playing) {
            m_pTimeline->StartPlaying();
            ASSERT_TRUE(DocCommands().IsPlaying());
        }
        // Drops the notifications of the preparation, including those of StartPlaying, so the
        // counts below start at zero.
        m_Window.calls.clear();
        c.change();
        if (HasFatalFailure())
            return;
        // Taken after the change but before the tick, to show later that the restart plays this
        // very element and doesn't put another in its place.
        const SElementPtr changed = PreviewElement(m_pDoc->data);
        ASSERT_TRUE(changed);
        EXPECT_EQ(m_Window.Count("PlayStarted"), 0u) << "the restart waits for the tick";
        ProgramTick();
        EXPECT_EQ(m_Window.Count("PlayStarted"), c.restarts ? 1u : 0u);
        EXPECT_EQ(DocCommands().IsPlaying(), c.restarts);
        EXPECT_EQ(m_pTimeline->IsPlayingInTimeline(), c.restarts);
        if (c.restarts) {
            EXPECT_EQ(PreviewElement(m_pDoc->data), changed) << "the changed element plays";
            // The playhead went back to 4 s; the document may have played on
            // for a moment before the tick.
            EXPECT_NEAR(changed->GetStart().GetDoubleValue(), 4.0, 0.25) << "from the playhead";
        }
        // With the calls cleared, a second tick must report no start: the first one used up the
        // pending restart.
        m_Window.calls.clear();
        ProgramTick();
        EXPECT_EQ(m_Window.Count("PlayStarted"), 0u) << "one restart for one change";
    }
}

// Not a preview: a library cue inserted into the document is one step, and
// one undo takes it away with the track that it made.
TEST_F(TempestoTimelinePreviewTest, OneUndoRemovesAnInsertedCueWithItsTrack)
{
    // The whole project as text, so the comparison after the undo also catches leftovers that a
    // count of tracks would miss.
    const std::string before = SProjectTreePrinter::PrintProject(m_pDoc->data);
    const size_t tracks = m_pDoc->data.GetTrack()->GetChildTracks().size();
    SCueInfo cue = Cue("Signal Fire");
    STNRCommandController& commands = *m_pDoc->controller.GetTNRCommandController();
    ASSERT_TRUE(commands.InsertCue(cue, SStretchSettings(), true, nullptr, STime(2.0), STime(20.0), true, nullptr,
                                   SSoundFileFlags()));
    EXPECT_EQ(m_pDoc->data.GetTrack()->GetChildTracks().size(), tracks + 1);
    EXPECT_TRUE(m_pDoc->controller.HasUnsavedChanges());
    SString label;
    EXPECT_TRUE(m_pDoc->controller.GetUndoController().GetUndoLabel(label));
    EXPECT_EQ(label, SString(u"Undo ") + commands.GetStepName("UNDO_BLOCK_ADD"));
    // A single call has to take back both the element and its track; if they were separate steps,
    // the printed project would still differ.
    ASSERT_TRUE(m_pDoc->controller.GetUndoController().Undo());
    EXPECT_EQ(SProjectTreePrinter::PrintProject(m_pDoc->data), before);
    EXPECT_FALSE(m_pDoc->controller.HasUnsavedChanges());
}

} // namespace
