// Editing a document's timeline in the real main window with a person's
// mouse: a marker dragged under the ruler, a mood of a cue extended by its
// right edge, a volume point added by a double click and dragged, each one
// undo step; the "Inspector" shows the mood point page for a clicked mood and
// the hit file page for a placed hit.
#include "SoundFileSupport.h"
#include "StarterWindowTestSupport.h"

#include "SElementsMarkersItem.h"
#include "SHitFileInfo.h"
#include "SInspectorComponent.h"
#include "SJuceTimelineView.h"
#include "SLocation.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SSeqElementVantrel.h"
#include "SStretchSettings.h"
#include "STNRCommandController.h"
#include "STimelineViewElements.h"
#include "STimelineViewElementsTitle.h"
#include "STrackGroup.h"
#include "SUndoManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

class TimelineEditingOnScreen : public tf::test::StarterWindowFixture {
protected:
    const char* ScreenshotPrefix() const override { return "TimelineEditing_"; }
};

// The steps build on one another: each gesture expects the undo count to be one above the last,
// and later pixel positions rely on the zoom set near the start. A new edit placed between them
// must raise `expected` as well.
TEST_F(TimelineEditingOnScreen, MarkerMoodAndVolumePointEditedAndTheInspectorShowsMoodAndHitPages)
{
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    SJuceTimelineView* view = OpenDocumentWithInspector();
    ASSERT_NE(view, nullptr);
    SInspectorComponent* inspector = m_Window->GetInspector();
    ASSERT_NE(inspector, nullptr);
    STNRProjectController& doc = view->GetProjectController();
    STNRCommandController& commands = *doc.GetTNRCommandController();
    // Reads the undo count afresh at each call, so the waits below can poll it.
    const auto steps = [&] { return UndoSteps(doc); };
    // Model changes are queued as broadcasts, so views and inspector learn of them only when the
    // queue is delivered. The checks that follow an edit rely on this having run.
    const auto deliver = [] { SBroadcast::Get()->BroadcastAllWaiting(); };
    // The call toggles the setting, hence the test for its present state first. With snapping on,
    // a dropped marker or mood edge could land away from the pixel it was released on, and the
    // 1e-6 comparisons would fail.
    if (SApplicationController::Get()->IsAutoSnap())
        SApplicationController::Get()->OnAutoSnap();

    // A cue from 2 s to 32 s with moods from 2 s, 12 s and 22 s; a marker at 5 s.
    SCueInfo cue;
    ASSERT_NO_FATAL_FAILURE(FindStarterCue(u"Open Road", cue));
    ASSERT_TRUE(commands.InsertCue(cue, SStretchSettings(), false, nullptr, STime(2.0), STime(30.0), true, nullptr,
                                   SSoundFileFlags()));
    deliver();
    auto* placed = dynamic_cast<SSeqElementVantrel*>(commands.GetFirstSelectedElement());
    ASSERT_NE(placed, nullptr);
    SMixTrack* mixes = placed->GetMixTrackSPtr().get();
    ASSERT_NE(mixes, nullptr);
    // Strips the moods the cue came with, last one first, until only the opening one remains. The
    // assertion also ends the loop if a detach fails, since the count would then not shrink.
    while (mixes->GetNumParams() > 1)
        ASSERT_TRUE(mixes->DetachParam(mixes->GetParam(mixes->GetNumParams() - 1)));
    // These times count from the cue's start at 2 s, so 10 s gives the mood at 12 s and 20 s the
    // one at 22 s.
    ASSERT_TRUE(mixes->AddParam(STime(10.0), 1, true));
    ASSERT_TRUE(mixes->AddParam(STime(20.0), 0, true));
    ASSERT_TRUE(commands.AddMarkerAt(STime(5.0), 0));
    // Inserting the cue left it selected. Clearing elements and markers lets the gestures start
    // with nothing selected.
    commands.SelectAllElements(false);
    commands.DeselectMarkers();
    deliver();
    // The baseline is read after the setup, so the steps made by inserting the cue and the marker
    // do not count.
    int expected = steps();

    SJuceTimelineViewElements& host = view->GetElementsHost();
    SJuceTimelineViewElementsTitle& rulerHost = view->GetRulerHost();
    ASSERT_TRUE(tf::test::PumpUntil([&] { return host.isShowing() && inspector->isShowing(); }));
    // Fits every time used below, from 5 s to 40 s, into the visible range, and comes before any
    // time is turned into a pixel.
    host.ZoomToRange(STime(0.0), STime(60.0));
    deliver();
    STimelineViewElements& lanes = host.GetView();
    STrackGroup* group = nullptr;
    // Finds the cue's lane by asking each group track for an element at 10 s, a time well inside
    // the cue.
    for (int32_t i = 0; i < lanes.GetNumItems(); ++i) {
        auto* lane = dynamic_cast<STrackGroup*>(lanes.GetItem(i));
        if (lane != nullptr && lane->FindElementAt(SPoint(lanes.TimeToPos(STime(10.0)), lane->GetMiddle()), false))
            group = lane;
    }
    ASSERT_NE(group, nullptr) << "the cue lies on a group track";
    SElementsMarkersItem* markers = rulerHost.GetView().GetMarkersItem();
    ASSERT_NE(markers, nullptr);
    // Converts with the lanes' current zoom. The ruler's marker positions use it too, so ruler and
    // lanes must share one horizontal scale.
    const auto x = [&](double seconds) { return lanes.TimeToPos(STime(seconds)); };
    juce::Viewport& port = view->GetElementsViewport();

    // The marker at 5 s dragged to 12 s.
    const juce::Point<int> marker(x(5.0), markers->GetMiddle());
    const juce::Point<int> markerTarget(x(12.0), markers->GetMiddle());
    input.Aim(rulerHost);
    tf::test::UiScript drag;
    // Each step pairs a condition with the action to take once it holds, so no input is sent
    // before the window has handled the previous one. The short move of 10 pixels starts the drag,
    // seen by its ghosts, before the long move to the target.
    drag.Then([&] { return input.CanReach(port); }, [&] { input.MoveTo(rulerHost, marker); })
        .Then([&] { return rulerHost.getMouseXYRelative() == marker; }, [&] { input.Button(true); })
        .Then([&] { return markers->IsButtonDown(); },
              [&] { input.MoveTo(rulerHost, marker + juce::Point<int>(10, 0)); })
        .Then([&] { return !markers->GetGhosts().empty(); }, [&] { input.MoveTo(rulerHost, markerTarget); })
        .Then([&] { return rulerHost.getMouseXYRelative() == markerTarget; }, [&] { input.Button(false); });
    // Waiting for the undo count as well as the script matters, because the release is only sent
    // by the last step and the window handles it later.
    ASSERT_TRUE(tf::test::PumpUntil([&] { return drag.Done() && steps() == expected + 1; }));
    deliver();
    ++expected;
    const SElementPtr moved =
        dynamic_cast<SSeqTrackEdit&>(*doc.GetProjectData()->GetMasterMarkerTrack()).GetElements().front();
    ASSERT_TRUE(moved);
    // The expected time is read back from the target pixel, not taken as 12 s, because a whole
    // pixel seldom falls exactly on that time.
    EXPECT_NEAR(moved->GetStart().GetDoubleValue(), lanes.PosToTime(markerTarget.x).GetDoubleValue(), 1e-6);

    // The first mood's end dragged from 12 s to 16 s.
    const int32_t moodRow = group->GetMoodRect(STime(0.0), STime(1.0)).Top() + 6;
    // Two pixels left of the boundary, so that the press takes the end of the first mood and not
    // the start of the next.
    const juce::Point<int> edge(x(12.0) - 2, moodRow);
    const juce::Point<int> edgeTarget(x(16.0), moodRow);
    input.Aim(host);
    tf::test::UiScript extend;
    // The press must first take hold of a mood. The gesture time is below zero until the small
    // move of 8 pixels has begun the drag, and only then does the pointer go to the target.
    extend.Then([&] { return input.CanReach(port); }, [&] { input.MoveTo(host, edge); })
        .Then([&] { return host.getMouseXYRelative() == edge; }, [&] { input.Button(true); })
        .Then([&] { return group->GetHeldMood() != nullptr; },
              [&] { input.MoveTo(host, edge + juce::Point<int>(8, 0)); })
        .Then([&] { return !(group->GetGestureTime() < STime(0.0)); }, [&] { input.MoveTo(host, edgeTarget); })
        .Then([&] { return host.getMouseXYRelative() == edgeTarget; }, [&] { input.Button(false); });
    ASSERT_TRUE(tf::test::PumpUntil([&] { return extend.Done() && steps() == expected + 1; }));
    deliver();
    ++expected;
    SString label;
    doc.GetUndoController().GetUndoLabel(label);
    // The label shows which command made the step, which the count alone cannot tell.
    EXPECT_EQ(label, SString(u"Undo ") + commands.GetStepName("UNDO_MIX_EXTEND"));
    EXPECT_NEAR(placed->GetMixTrackSPtr()->GetParam(0u)->GetEnd().GetDoubleValue(),
                lanes.PosToTime(edgeTarget.x).GetDoubleValue(), 1e-6);

    // A double click at 25 s on the unity line adds a volume point; dragged down, it changes.
    SParamTrack* volume = group->GetVolumeParamTrack();
    ASSERT_NE(volume, nullptr);
    const size_t points = volume->GetParams().size();
    const juce::Point<int> add(x(25.0), group->UnityGainY());
    tf::test::UiScript points2;
    points2.Then([&] { return input.CanReach(port); }, [&] { input.MoveTo(host, add); })
        .Then([&] { return host.getMouseXYRelative() == add; },
              [&] {
                  // Both clicks are sent in one action with no wait between them, so that they
                  // fall within the double click interval.
                  input.Button(true);
                  input.Button(false);
                  input.Button(true);
                  input.Button(false);
              });
    ASSERT_TRUE(tf::test::PumpUntil([&] { return points2.Done() && volume->GetParams().size() == points + 1; }));
    deliver();
    EXPECT_EQ(steps(), expected + 1);
    ++expected;
    SParamPtr added;
    // Looks the new point up by time, with half a second of tolerance around the clicked pixel. If
    // none is that near, `added` stays null and the assertion below stops the test.
    for (const SParamPtr& p : volume->GetParams())
        if (std::abs(p->GetStart().GetDoubleValue() - lanes.PosToTime(add.x).GetDoubleValue()) < 0.5)
            added = p;
    ASSERT_TRUE(added);
    // Aims at where the point is drawn, worked out from its own time and value, since it need not
    // sit exactly on the clicked pixel.
    const juce::Point<int> grab(lanes.TimeToPos(added->GetStart()),
                                group->YForValue(dynamic_cast<const SParam&>(*added).GetValue()));
    // Screen y grows downwards, so 15 pixels more means a lower volume.
    const juce::Point<int> lower = grab + juce::Point<int>(0, 15);
    tf::test::UiScript dragPoint;
    // A dragged value of -1 means that no drag is under way, so the button is held until another
    // value appears.
    dragPoint.Then([&] { return input.CanReach(port); }, [&] { input.MoveTo(host, grab); })
        .Then([&] { return host.getMouseXYRelative() == grab; }, [&] { input.Button(true); })
        .Then([&] { return group->GetHeldVolumePoint() == added; }, [&] { input.MoveTo(host, lower); })
        .Then([&] { return group->GetDraggedPointValue() != -1.0f; }, [&] { input.Button(false); });
    ASSERT_TRUE(tf::test::PumpUntil([&] { return dragPoint.Done() && steps() == expected + 1; }));
    deliver();
    ++expected;
    doc.GetUndoController().GetUndoLabel(label);
    EXPECT_EQ(label, SString(u"Undo ") + commands.GetStepName("UNDO_VOLUME_CHANGE"));
    // Asks only for a clear drop below unity, as the exact value depends on the height of the
    // lane.
    EXPECT_LT(dynamic_cast<const SParam&>(*added).GetValue(), 0.95f);

    // A click on the second mood shows the mood point page.
    SInspectorTimelineComponent& page = *inspector->GetTimelinePage();
    const juce::Point<int> moodPoint(x(24.0), moodRow);
    tf::test::UiScript click;
    click.Then([&] { return input.CanReach(port); }, [&] { input.MoveTo(host, moodPoint); })
        .Then([&] { return host.getMouseXYRelative() == moodPoint; }, [&] { input.Button(true); })
        .Then([&] { return host.isMouseButtonDown(true); }, [&] { input.Button(false); });
    // Selection reaches the inspector through a broadcast, so the queue is delivered on every pass
    // of the wait.
    ASSERT_TRUE(tf::test::PumpUntil([&] {
        deliver();
        return click.Done() && page.GetShownPage() == SInspectorTimelineComponent::kMoodPage &&
               page.GetMoodPage().isShowing();
    })) << "shown page "
        << page.GetShownPage();
    // Looks up the mood under the clicked pixel on its own, to check that the page holds that very
    // object.
    const boost::shared_ptr<SMixParam> clicked = group->FindMoodAt(SPoint(moodPoint.x, moodPoint.y));
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(clicked->IsSelected());
    EXPECT_EQ(page.GetMoodPage().GetMixParam(), clicked.get());
    EXPECT_GT(page.GetMoodPage().GetLayerTable().getNumRows(), 0);
    EXPECT_EQ(steps(), expected) << "selecting issues nothing";

    // A hit placed at 40 s shows the hit file page.
    const std::filesystem::path hits = m_Home.path() / "Hit Files";
    std::filesystem::create_directories(hits / "Booms");
    tf::test::WriteNoiseWav(hits / "Booms" / "Boom.wav", 44100, 3);
    // The folder has to be set before the hit files are loaded, since the lookup below finds the
    // file by its folder name and its name without extension.
    SLocation::Get()->SetFolder(kFolderHitFiles, SFileSpec(SString::FromUTF8(hits.string() + "/")));
    SSoundFileMgr::Get()->LoadHitFileInfo();
    SHitFileInfo boom;
    ASSERT_TRUE(SSoundFileMgr::Get()->GetHitFileInfo(SString(u"Booms"), SString(u"Boom"), boom));
    // At 40 s the hit lies clear of the cue, which ends at 32 s.
    ASSERT_TRUE(commands.AddHit(boom, STime(40.0), nullptr, 1.0f));
    // No click is made here: placing the hit is enough to change the page once the broadcasts are
    // delivered.
    ASSERT_TRUE(tf::test::PumpUntil([&] {
        deliver();
        return page.GetShownPage() == SInspectorTimelineComponent::kHitFilePage && page.GetHitFilePage().isShowing();
    })) << "shown page "
        << page.GetShownPage();
    EXPECT_EQ(page.GetHitFilePage().GetFolderChoice().getText(), "Booms");
    // The folder holds a single file, so the placed hit must be row 0.
    EXPECT_EQ(page.GetHitFilePage().GetFileList().getSelectedRow(), 0);
}

} // namespace
