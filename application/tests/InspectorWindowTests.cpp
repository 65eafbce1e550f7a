// The inspector in the real main window, driven by a person's mouse and keys:
// clicking a cue on a document's timeline shows its page in the "Inspector"
// panel, and a length typed into the property strip re-fits the cue in one
// undo step.
#include "StarterWindowTestSupport.h"

#include "SInspectorComponent.h"
#include "SJuceTimelineView.h"
#include "SStoreComponent.h"
#include "SStretchSettings.h"
#include "STNRCommandController.h"
#include "STimeParser.h"
#include "STimelineViewElements.h"
#include "STrackItem.h"
#include "SUndoManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class InspectorOnScreen : public tf::test::StarterWindowFixture {
protected:
    const char* ScreenshotPrefix() const override { return "Inspector_"; }
};

TEST_F(InspectorOnScreen, TheStorePagesCueIsTheStorePanelsShownCue)
{
    SLibraryMgr::Get()->CreateUILibrary(); // the library worker's first run does it in the program
    SMasterWindow& window = Open();
    SStoreComponent* store = window.GetStorePanel();
    SInspectorComponent* inspector = window.GetInspector();
    ASSERT_NE(store, nullptr);
    ASSERT_NE(inspector, nullptr);
    ASSERT_NE(inspector->GetStorePage(), nullptr);
    // The store fills its results while messages are pumped, so a cue is selected only once there
    // are some.
    ASSERT_TRUE(tf::test::PumpUntil([&] { return !store->GetResults().empty(); }));
    const long cue = 9001008; // "Open Road"
    store->SelectCueById(cue);
    ASSERT_EQ(store->GetShownCue().GetID(), cue);
    EXPECT_EQ(inspector->GetStorePage()->GetCue().GetID(), cue);
    EXPECT_EQ(inspector->GetStorePage()->GetCue().GetName(), store->GetShownCue().GetName());
    store->ClearShownCue();
    // Id 0 stands for no cue, so clearing the store panel has to empty the inspector's page as
    // well.
    EXPECT_EQ(inspector->GetStorePage()->GetCue().GetID(), 0);
}

TEST_F(InspectorOnScreen, ClickedCueShowsItsPageAndATypedLengthRefitsIt)
{
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    SJuceTimelineView* view = OpenDocumentWithInspector();
    ASSERT_NE(view, nullptr);
    SInspectorComponent* inspector = m_Window->GetInspector();
    ASSERT_NE(inspector, nullptr);
    STNRProjectController& doc = view->GetProjectController();
    STNRCommandController& commands = *doc.GetTNRCommandController();
    const auto steps = [&] { return UndoSteps(doc); };

    SCueInfo cue;
    ASSERT_NO_FATAL_FAILURE(FindStarterCue(u"Open Road", cue));
    ASSERT_TRUE(commands.InsertCue(cue, SStretchSettings(), false, nullptr, STime(2.0), STime(20.0), true, nullptr,
                                   SSoundFileFlags()));
    SBroadcast::Get()->BroadcastAllWaiting();
    SElementBase* placed = commands.GetFirstSelectedElement();
    ASSERT_NE(placed, nullptr);
    // The track is kept, not the element, because the cue is looked up again by time after the
    // edit. The pointer to the placed element is not used beyond this point.
    SSeqTrackEdit* track = placed->GetTrack();
    // Inserting leaves the cue selected, which would already show its page. Clearing the selection
    // ensures that only the mouse click can bring the page up.
    commands.SelectAllElements(false);
    SBroadcast::Get()->BroadcastAllWaiting();
    // The insertion is the single step so far, and deselecting added none. The wait below for two
    // steps relies on this.
    ASSERT_EQ(steps(), 1);

    SJuceTimelineViewElements& host = view->GetElementsHost();
    ASSERT_TRUE(tf::test::PumpUntil([&] { return host.isShowing() && inspector->isShowing(); }));
    // Zooming comes before any position is computed, because TimeToPos depends on the scale. Sixty
    // seconds leave room for the cue at its new length of 30 s.
    host.ZoomToRange(STime(0.0), STime(60.0));
    SBroadcast::Get()->BroadcastAllWaiting();
    STimelineViewElements& lanes = host.GetView();
    STrackItem* row = nullptr;
    // Finds the cue's row by testing each track at 10 s, halfway down its height. Items that are
    // not tracks fail the cast and are skipped.
    for (int32_t i = 0; i < lanes.GetNumItems(); ++i) {
        auto* lane = dynamic_cast<STrackItem*>(lanes.GetItem(i));
        if (lane != nullptr && lane->FindElementAt(SPoint(lanes.TimeToPos(STime(10.0)), lane->GetMiddle()), false))
            row = lane;
    }
    ASSERT_NE(row, nullptr);
    const juce::Point<int> middle(lanes.TimeToPos(STime(10.0)), row->GetTop() + 12);

    SInspectorTimelineComponent& page = *inspector->GetTimelinePage();
    STimeLabel& length = page.GetPropertyStrip().GetLengthField();
    // The newline at the end acts as the Return key, which commits the text in the label's editor.
    const std::string typed =
        STimeParser::GetString(STime(30.0), STimeParser::kFramesDefault, true, false).ToUTF8() + "\n";
    // The host is as wide as the whole range: its viewport is what shows.
    juce::Viewport& port = view->GetElementsViewport();
    input.Aim(host);
    tf::test::UiScript script;
    // Each step waits for its condition before it acts: the pointer moves once the viewport can be
    // reached, the button goes down once the host sees the pointer at the target, and it is
    // released once the host has seen the press. Sending everything at once could outrun the
    // window's event handling.
    script.Then([&] { return input.CanReach(port); }, [&] { input.MoveTo(host, middle); })
        .Then([&] { return host.getMouseXYRelative() == middle; }, [&] { input.Button(true); })
        .Then([&] { return host.isMouseButtonDown(true); }, [&] { input.Button(false); })
        .Then([&] {
            // The application's tick delivers the selection's change.
            SBroadcast::Get()->BroadcastAllWaiting();
            // The length field is clicked only after the page shows the cue; before that, the
            // strip would not yet belong to it.
            return page.isShowing() && page.GetShownPage() == 2 && page.GetVantrelPage().GetElement() != nullptr;
        })
        .ClickAt(input, length, length.getLocalBounds().getCentre())
        .Then(
            [&] {
                juce::TextEditor* editor = length.getCurrentTextEditor();
                // The click opens the editor, and keys sent before it has the keyboard focus would
                // go elsewhere.
                return editor != nullptr && editor->hasKeyboardFocus(true);
            },
            [&] { input.Keys(typed.c_str()); });
    // Finishing the script is not enough, since the typed keys are handled later. The loop goes on
    // until the edit appears as the second step.
    ASSERT_TRUE(tf::test::PumpUntil([&] {
        SBroadcast::Get()->BroadcastAllWaiting();
        return script.Done() && steps() == 2;
    })) << "shown page "
        << page.GetShownPage() << ", selected " << commands.HasSelectedElements();
    // Delivers the change made by the edit, so the page has caught up before it is compared with
    // the track.
    SBroadcast::Get()->BroadcastAllWaiting();

    SString label;
    doc.GetUndoController().GetUndoLabel(label);
    EXPECT_EQ(label, SString(u"Undo ") + commands.GetStepName("UNDO_BLOCK_EXTEND"));
    const SElementPtr refit = track->GetElementAtTime(STime(10.0));
    ASSERT_TRUE(refit);
    auto* vantrel = dynamic_cast<SSeqElementVantrel*>(refit.get());
    ASSERT_NE(vantrel, nullptr);
    // Within half a second of the typed length: the version closes on the cue's Ending.
    EXPECT_NEAR(vantrel->GetLength().GetDoubleValue(), 30.0, 0.5 + 1e-6);
    EXPECT_TRUE(vantrel->HasKiru()) << "re-fitted to the new length";
    // The element comes from the track's present state, so a page still holding an element from
    // before the edit would fail here.
    EXPECT_EQ(page.GetVantrelPage().GetElement(), vantrel) << "the page follows the edited cue";
}

} // namespace
