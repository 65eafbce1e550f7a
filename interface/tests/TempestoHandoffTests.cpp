// The ways other parts of the program reach the music-search mode: the
// handle that the host bridge and the main program hold, and the payload of
// a drag of the previewed cue onto a timeline, which must outlive a rebuild
// of the mode's project while the drag is under way.
#include "TempestoTestSupport.h"

#include "../../services/tests/LibraryDialogsTestSupport.h"
#include "GuiTestSupport.h"
#include "SDragDropContainer.h"
#include "SExportSettings.h"
#include "SFileSpec.h"
#include "SResult.h"
#include "SSeqTrackEdit.h"
#include "STempestoDlg.h"
#include "STempestoShowStruct.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Tests the handle first without a controller and then forwarding to a live one, where the fake
// window's call log shows what arrived. The drag tests take a payload from the controller, load a
// second cue so that the project is rebuilt, and then insert the payload's track into a separate
// timeline project. One does this with direct calls; the other sends real pointer input through a
// JUCE drag between two panels. Ownership decides the order in both: the payload is reference
// counted and has to outlive the timeline that receives its track.
static tf::test::WindowManagerAtoms s_TempestoAtoms;

namespace tf::test {
namespace {

// The handle starts with no controller, so calls with a result must give null or false and calls
// without one must simply return.
TEST(TempestoDlgTest, WithoutAControllerEveryForwarderAnswersNothing)
{
    STempestoDlg dialog;
    EXPECT_EQ(dialog.GetParent(), nullptr);
    EXPECT_EQ(dialog.GetTempestoController(), nullptr);
    EXPECT_EQ(dialog.GetProjectController(), nullptr);
    EXPECT_EQ(dialog.GetProjectData(), nullptr);
    SResult result;
    EXPECT_FALSE(dialog.OpenDocument(SFileSpec(SString(u"/nowhere/a.seq")), SBitFlags(), nullptr, &result));
    SProjectData project;
    EXPECT_FALSE(dialog.OpenProject(project, nullptr, &result));
    // Both refused opens leave the result at code 0, so a caller learns of the refusal from the
    // returned false alone.
    EXPECT_EQ(result.GetCode(), 0);
    EXPECT_FALSE(dialog.IsExportEnabled());
    EXPECT_FALSE(dialog.IsReportEnabled());
    SExportSettings settings;
    dialog.Export();
    dialog.Export(&settings);
    dialog.ResetExportSettings();
    dialog.CloseDocument();
    dialog.Report(SString(u"Report"));
    dialog.SelectSearchUsingTempo(120.0f, STime(0.0), STime(30.0));
    dialog.ShowInTempesto(STempestoShowStruct{1, 9001001, STime(0.0), STime(30.0)});
    dialog.NotifyPluginAvailability();
    dialog.OnCueChanged();
    EXPECT_FALSE(dialog.Show());

    // Start and length are kept by the handle itself, so they work with no controller set and
    // travel with a copy.
    dialog.SetStartTime(STime(3.5));
    dialog.SetLengthTime(STime(42.0));
    const STempestoDlg copy = dialog;
    EXPECT_EQ(copy.GetStartTime(), STime(3.5));
    EXPECT_EQ(copy.GetLengthTime(), STime(42.0));
}

TEST(TempestoDlgTest, DragPayloadCopiesCarryEveryField)
{
    juce::Component window;
    SCueInfo cue;
    SDragDropContainer::Ptr payload(new SDragDropContainer());
    EXPECT_EQ(payload->GetObject(), nullptr);
    EXPECT_FALSE(payload->GetInsertFlag());
    EXPECT_EQ(payload->GetCueID(), 0);
    payload->SetObject(&cue);
    payload->SetKind(SDragDropContainer::kKindCue);
    payload->SetCueID(77);
    payload->SetInsertFlag(true);
    payload->SetSourceWindow(&window);

    SDragDropContainer::Ptr copy(new SDragDropContainer(*payload));
    // The copy must start its own count instead of taking over the original's: one Ptr holds it,
    // so the count is 1. An inherited count would keep the copy from ever being freed.
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->GetObject(), &cue);
    EXPECT_EQ(copy->GetKind(), SDragDropContainer::kKindCue);
    EXPECT_EQ(copy->GetCueID(), 77);
    EXPECT_TRUE(copy->GetInsertFlag());
    EXPECT_EQ(copy->GetSourceWindow(), &window);
    // No track was set on the original, so the copy has to show null here as well.
    EXPECT_EQ(copy->GetTrack(), nullptr);
    // The payload rides in a drag description.
    const juce::var description(payload.get());
    // The var refers to the same object and makes no copy, so the address that comes back is the
    // one put in.
    EXPECT_EQ(SDragDropContainer::FromVar(description), payload.get());
    // A description of another type gives null, which is how the drop target below turns down
    // foreign drags.
    EXPECT_EQ(SDragDropContainer::FromVar(juce::var("text")), nullptr);
}

class TempestoHandoffTest : public TempestoJackFixture {};

TEST_F(TempestoHandoffTest, TheHandleForwardsToTheController)
{
    STempestoDlg dialog;
    dialog.SetTempestoController(m_pController.get());
    EXPECT_EQ(dialog.GetProjectController(), m_pController->GetProjectController());
    EXPECT_EQ(dialog.GetProjectData(), m_pController->GetProjectData());
    // No cue is loaded yet, so there is nothing to export; the same question is answered with true
    // once the request below has loaded one.
    EXPECT_FALSE(dialog.IsExportEnabled());

    const long cue = Cue("Lantern Walk").GetID();
    dialog.ShowInTempesto(STempestoShowStruct{1, static_cast<uint32_t>(cue), STime(0.0), STime(0.0)});
    // Each check looks at the last logged call, so it has to follow its own request directly,
    // before another call is logged.
    EXPECT_EQ(m_Window.calls.back(), "ShowCue " + std::to_string(cue));
    EXPECT_EQ(m_pController->GetCueInfo().GetID(), cue);
    EXPECT_TRUE(dialog.IsExportEnabled());
    EXPECT_TRUE(dialog.IsReportEnabled());
    dialog.OnCueChanged();
    EXPECT_EQ(m_Window.calls.back(), "CueChanged");
    dialog.NotifyPluginAvailability();
    EXPECT_EQ(m_Window.calls.back(), "UpdateControls");
    dialog.SelectSearchUsingTempo(90.0f, STime(1.0), STime(20.0));
    // The single tempo reaches the window as a range of 5 either side, 90 giving 85-95, with the
    // tapped value kept beside it; start and length follow in seconds.
    EXPECT_EQ(m_Window.calls.back(), "TempoSearchRequested 90 [T 85-95, Tap = 90] 1.000 20.000");
    dialog.CloseDocument();
    EXPECT_FALSE(m_pController->IsPlaying());
    // Closing empties the mode's project but leaves the controller and its project data usable, so
    // they can still be queried.
    SElementVector elements;
    m_pController->GetProjectData()->GetAllAudioElementsInProject(elements);
    EXPECT_TRUE(elements.empty());
}

// The payload of the previewed cue holds its track whole when the jukebox
// loads the next cue before the drop, and the drop inserts it.
TEST_F(TempestoHandoffTest, DraggedTrackOutlivesARebuildOfTheMode)
{
    juce::Component window;
    // With no cue loaded there is no payload, and the caller has to expect null, as the drag
    // source below does.
    EXPECT_EQ(m_pController->GetDragDropContainer(&window), nullptr) << "nothing loaded";
    const SCueInfo cue = Cue("Harbour at Dawn");
    ASSERT_TRUE(m_pController->SetCueInfo(cue, STime(25.0)));
    SDragDropContainer::Ptr payload = m_pController->GetDragDropContainer(&window);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->GetKind(), SDragDropContainer::kKindTrack);
    EXPECT_EQ(payload->GetCueID(), cue.GetID());
    EXPECT_TRUE(payload->GetInsertFlag());
    EXPECT_EQ(payload->GetSourceWindow(), &window);
    SSeqTrack* track = payload->GetTrack();
    // The payload carries the project's own track, not a duplicate. Loading another cue must
    // therefore put a new track in the project and leave this one unaltered.
    ASSERT_EQ(track, m_pController->GetMainVantrelElemTrack());
    // Measured before the rebuild, so that the check afterwards compares the old track with its
    // own earlier length.
    const double length = track->GetLength().GetDoubleValue();

    // The next cue rebuilds the project: the dragged track leaves it intact.
    ASSERT_TRUE(m_pController->SetCueInfo(Cue("Rooftop Chase"), STime(20.0)));
    // The payload still holds the old track, so its address cannot have been reused, and a
    // different pointer really means a new track.
    EXPECT_NE(m_pController->GetMainVantrelElemTrack(), track);
    ASSERT_EQ(track->GetNumElements(), 1u);
    const SSoundFile* file = track->GetElement(0)->GetSourceFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetCueID(), cue.GetID());
    EXPECT_NEAR(track->GetLength().GetDoubleValue(), length, 1e-6);

    // Dropped on a timeline.
    SProjectData timeline;
    // The controller works on the timeline through a pointer, so it is declared second and
    // destroyed first.
    SProjectController controller(&timeline);
    controller.Initialize();
    ASSERT_TRUE(controller.GetCommandController()->InsertTrack(track, nullptr, false, STime(4.0), false, true, nullptr,
                                                               payload->GetInsertFlag()));
    // Delivers the messages still waiting after the insertion before the timeline's elements are
    // examined.
    SBroadcast::Get()->BroadcastAllWaiting();
    SElementVector elements;
    timeline.GetAllAudioElementsInProject(elements);
    ASSERT_FALSE(elements.empty());
    // The element begins at the 4 seconds passed to InsertTrack, not at its position in the
    // preview.
    EXPECT_EQ(elements.front()->GetStart(), STime(4.0));
    ASSERT_NE(elements.front()->GetSourceFile(), nullptr);
    EXPECT_EQ(elements.front()->GetSourceFile()->GetCueID(), cue.GetID());
    // The payload (declared first) goes last: until then it keeps the
    // dragged cue's files for the timeline's element.
}

// A source panel and a timeline in one window; the panel starts a JUCE drag
// of the mode's payload, the timeline takes the drop into its project.
class DragWindow : public juce::Component, public juce::DragAndDropContainer {
public:
    struct Source : juce::Component {
        STempestoController* controller = nullptr;
        bool started = false;
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkblue); }
        // JUCE calls this for each movement while the button is held, so the started flag limits a
        // gesture to one drag. It is set only once a payload exists; a null payload leaves it
        // false and the next movement tries again.
        void mouseDrag(const juce::MouseEvent&) override
        {
            auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
            if (started || container == nullptr)
                return;
            SDragDropContainer::Ptr payload = controller->GetDragDropContainer(this);
            if (payload == nullptr)
                return;
            started = true;
            // The var takes its own reference, so the payload lives on after the local Ptr goes
            // out of scope at the end of this handler.
            container->startDragging(juce::var(payload.get()), this);
        }
    };
    struct Target : juce::Component, juce::DragAndDropTarget {
        SCommandController* commands = nullptr;
        int drops = 0;
        bool entered = false;
        SDragDropContainer::Ptr dropped;
        long droppedCue = 0;
        bool inserted = false;
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgreen); }
        bool isInterestedInDragSource(const SourceDetails& details) override
        {
            // Accepts a payload of either kind; itemDropped is where the kind is checked.
            return SDragDropContainer::FromVar(details.description) != nullptr;
        }
        void itemDragEnter(const SourceDetails&) override { entered = true; }
        void itemDropped(const SourceDetails& details) override
        {
            // Counted before the payload is examined, so a drop that inserts nothing still ends
            // the test's wait and shows up through the inserted flag.
            ++drops;
            SDragDropContainer* payload = SDragDropContainer::FromVar(details.description);
            if (payload == nullptr || payload->GetKind() != SDragDropContainer::kKindTrack)
                return;
            // Takes a reference before the insertion, because the drag's own description may be
            // released once the drop has been handled.
            dropped = payload;
            droppedCue = payload->GetCueID();
            inserted = commands->InsertTrack(payload->GetTrack(), nullptr, false, STime(2.0), false, true, nullptr,
                                             payload->GetInsertFlag());
        }
    };

    DragWindow()
    {
        setSize(500, 200);
        // The source ends at x = 160 and the target starts at x = 300, so the pointer crosses a
        // 140 pixel gap and has left one panel before it enters the other.
        source.setBounds(10, 10, 150, 180);
        target.setBounds(300, 10, 190, 180);
        addAndMakeVisible(source);
        addAndMakeVisible(target);
    }
    Source source;
    Target target;
};

class TempestoDragOnScreen : public TempestoJackFixture {};

TEST_F(TempestoDragOnScreen, APayloadDraggedWhileTheModeLoadsItsNextCueDropsWhole)
{
    TF_REQUIRE_DISPLAY();
    const SCueInfo cue = Cue("Glass Circuit");
    ASSERT_TRUE(m_pController->SetCueInfo(cue, STime(18.0)));
    // The window (which keeps the dropped payload) outlives the timeline.
    DragWindow window;
    SProjectData timeline;
    SProjectController controller(&timeline);
    controller.Initialize();
    // The mouse and drop handlers use these two pointers directly, so both are set before the
    // window is shown and can receive input.
    window.source.controller = m_pController.get();
    window.target.commands = controller.GetCommandController();
    window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    window.setTopLeftPosition(100, 100);
    window.setVisible(true);

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    ModalWatchdog watchdog;
    UiScript script;
    bool rebuilt = false;
    script.Click(input, window.source); // brings the window's events in
    // Each step pairs a condition with the action to run once it holds. The script thus waits for
    // the state it needs, such as the button being seen as down before the pointer moves, instead
    // of relying on fixed delays.
    script.Then([&] { return input.CanReach(window.source); }, [&] { input.MoveTo(window.source); })
        .Then([&] { return window.source.isMouseOver(true); }, [&] { input.Button(true); })
        .Then([&] { return window.source.isMouseButtonDown(true); }, [&] { input.MoveTo(window); })
        .Then([&] { return window.isDragAndDropActive(); },
              [&] {
                  // The jukebox's next cue while the drag is under way.
                  rebuilt = m_pController->SetCueInfo(Cue("Last Lap"), STime(20.0));
                  // The pointer heads for the target only after the rebuild, so the dropped track
                  // is one that the mode's project has already replaced.
                  input.MoveTo(window.target);
              })
        .Then([&] { return window.target.entered; }, [&] { input.Button(false); });
    // Releasing the button is the script's last action and the drop is handled after it, so the
    // script being done is not enough by itself.
    const bool done = PumpUntil([&] { return window.target.drops > 0 && script.Done(); });
    // The picture is taken before the assertion below, which would leave the test at once.
    if (!done || HasFailure())
        SaveScreenshot(window, "TempestoDragOnScreen");
    ASSERT_TRUE(done) << "no drop";
    EXPECT_TRUE(rebuilt);
    EXPECT_FALSE(watchdog.Fired());
    // The payload still names the cue that was dragged, although the controller has moved on to
    // "Last Lap" by now, as the final check confirms.
    EXPECT_EQ(window.target.droppedCue, cue.GetID());
    EXPECT_TRUE(window.target.inserted);
    SBroadcast::Get()->BroadcastAllWaiting();
    SElementVector elements;
    timeline.GetAllAudioElementsInProject(elements);
    ASSERT_FALSE(elements.empty());
    ASSERT_NE(elements.front()->GetSourceFile(), nullptr);
    EXPECT_EQ(elements.front()->GetSourceFile()->GetCueID(), cue.GetID());
    EXPECT_EQ(m_pController->GetCueInfo().GetName().ToUTF8(), "Last Lap");
}

} // namespace
} // namespace tf::test
