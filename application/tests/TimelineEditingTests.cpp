// Editing on the timeline with the mouse, through the document view's hosts
// and the flags the host makes from JUCE's modifiers: volume points on a
// track's lane (hit box, neighbours, unity snap, the drag zone, one change on
// release), markers in the marker lane (selection, the drag and its snapping,
// cancelling) and moods in a group's mood lane (extension limits, the cut,
// the selection); each gesture leaves at most one undo step.
#include "TimelineHostsSupport.h"
#include "TimelineTestSupport.h"

#include "SBroadcast.h"
#include "SElementGroup.h"
#include "SElementMarker.h"
#include "SElementsMarkersItem.h"
#include "SJuceTimelineViewBase.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SSeqTrack.h"
#include "SSeqTrackEdit.h"
#include "STNRCommandController.h"
#include "STimelineViewElements.h"
#include "STimelineViewElementsTitle.h"
#include "STrackGroup.h"
#include "STrackItem.h"
#include "SUndoManager.h"
#include "SUserPrefs.h"
#include "SVolumeConv.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A multi-layer element with a mix track of its own.
class TimelineEditingMoodElement : public SElementGroup {
public:
    // The mix track exists from construction on, so moods can be added through GetMixTrackSPtr()
    // as soon as the element has been made.
    TimelineEditingMoodElement() { CreateMixTrack(nullptr); }
    SElementPtr MakeCopy() override
    {
        // The constructor gives the copy a mix track of its own before Copy() runs, so the copy
        // does not start out on this element's track.
        boost::shared_ptr<TimelineEditingMoodElement> copy(new TimelineEditingMoodElement);
        copy->Copy(*this);
        return copy;
    }
    // The reported type is a file element although the class derives from SElementGroup: a switch
    // on GetType() and a dynamic_cast to SElementGroup both succeed on it, each with its own
    // answer.
    eElementType GetType() const override { return kFileElement; }
};

// The hosts of a document view 1000 x 600 at 5 pixels a second, snapping off
// unless a test turns it on.
class TimelineEditingTest : public tf::test::HostsTest {
protected:
    static constexpr int kNone = 0;
    static constexpr int kShift = juce::ModifierKeys::shiftModifier;
    static constexpr int kCtrl = juce::ModifierKeys::ctrlModifier;

    // A fatal failure in the base SetUp() returns from that function alone; the macro passes the
    // abort on, so nothing below runs on a half-built fixture. The derived fixtures repeat this
    // for the same reason.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostsTest::SetUp());
        // The preferences are reached through a global Get(), not owned by the fixture. A test
        // that needs snapping turns it on again after Show().
        SUserPrefs::Get()->SetAutoSnap(false);
        SUserPrefs::Get()->SetAutoAudition(false);
    }
    void TearDown() override
    {
        HostsTest::TearDown();
        // Preferences set by one test would otherwise still be there for the next, so they are
        // purged once the base has taken the fixture down.
        SUserPrefs::Get()->Purge();
    }
    // Builds the view and brings it up to date with the document. Tests set up their points,
    // markers or video range first, then call this before any helper that goes through m_pOwner,
    // such as Lanes(), RulerPane(), Lane() or X().
    void Show()
    {
        MakeOwner(1000, 600);
        // The scale is the time per pixel: 0.2 s each makes 5 pixels a second, so 10 s are 50
        // pixels and a drag by 30 pixels is 6 s. The pixel figures in the tests rest on this.
        Lanes().SetScale(STime(0.2));
        m_pOwner->elements.UpdateContentSize(true);
        // Changes made so far have queued broadcasts; they are delivered here so that the first
        // mouse event does not meet a view with updates still waiting.
        SBroadcast::Get()->BroadcastAllWaiting();
    }

    STimelineViewElements& Lanes() { return m_pOwner->elements.GetView(); }
    STimelineViewElementsTitle& RulerPane() { return m_pOwner->ruler.GetView(); }
    // The cast is to a reference, so an item of another kind throws std::bad_cast and fails the
    // test instead of handing back null.
    STrackItem& Lane(int t) { return dynamic_cast<STrackItem&>(*Lanes().GetItem(t)); }
    int32_t X(double seconds) { return Lanes().TimeToPos(STime(seconds)); }
    // Adds the left button to the modifiers of every event, moves and releases included, and
    // converts them the way the host does, so the tests do not set the view's flags by hand.
    static SBitFlags Flags(int mods)
    {
        return SJuceTimelineViewBase::ConvertKeyFlags(
            juce::ModifierKeys(mods | juce::ModifierKeys::leftButtonModifier));
    }
    // The depth of the undo stack. Elements the fixtures add directly to the tracks leave it at 0,
    // so the count is that of the steps the gestures issued.
    int Steps() { return m_pDoc->GetUndoController().GetUndoManager().GetStackSize(SUndoManager::kUndoStack); }
    SString TopStep()
    {
        SString text;
        m_pDoc->GetUndoController().GetUndoLabel(text);
        return text;
    }
    // Looks the expected name up by its key, so a test checks which command ran and not how the
    // step is worded.
    SString StepLabel(const char* key)
    {
        return SString(u"Undo ") + m_pDoc->GetTNRCommandController()->GetStepName(key);
    }
    static void Deliver() { SBroadcast::Get()->BroadcastAllWaiting(); }
};

// ---- Volume points ------------------------------------------------------------------------------

class TimelineVolumeTest : public TimelineEditingTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TimelineEditingTest::SetUp());
        // The second time is a length, so this cue runs from 10 s to 40 s and covers the points
        // the tests place between 15 s and 30 s.
        AddCue(0, STime(10.0), STime(30.0));
    }
    SParamTrack& Volume() { return *m_Tracks[0]->GetVolumeTrack(); }
    // Puts the point straight into the volume track without a command, so it leaves no undo step.
    // A failed creation is reported but does not stop the test, as EXPECT_TRUE is not fatal.
    SParamPtr AddPoint(double time, float gain)
    {
        SParamPtr point = Volume().CreateParam(STime(time), gain, false);
        EXPECT_TRUE(point);
        Deliver();
        return point;
    }
    // Works from the point's present time and gain. Tests keep the result from before the press,
    // since a finished drag changes what this returns.
    SPoint PointAt(const SParamPtr& point)
    {
        const auto& param = dynamic_cast<const SParam&>(*point);
        return SPoint(X(point->GetStart().GetDoubleValue()), Lane(0).YForValue(param.GetValue()));
    }
    void Press(const SPoint& p, int mods = kNone) { Lanes().OnLButtonDown(p, Flags(mods)); }
    void Drag(const SPoint& p, int mods = kNone) { Lanes().OnMouseMove(p, Flags(mods)); }
    // The one mouse helper here that delivers broadcasts: a command is issued on release, and its
    // effects are looked at straight after. Press and Drag leave the queue alone.
    void Release(const SPoint& p, int mods = kNone)
    {
        Lanes().OnLButtonUp(p, Flags(mods));
        Deliver();
    }
    static float Gain(const SParamPtr& point) { return dynamic_cast<const SParam&>(*point).GetValue(); }
};

TEST_F(TimelineVolumeTest, TheHitBoxTakesLeftAndAboveButNotRightAndBelow)
{
    const SParamPtr point = AddPoint(20.0, 0.5f);
    Show();
    const SPoint at = PointAt(point);
    struct Case {
        int dx;
        int dy;
        bool hit;
    };
    // Taken together the cases bound the box at 8 pixels left and above and 7 right and below; an
    // offset of 8 to the right or below is already outside.
    for (const Case& c :
         {Case{-8, 0, true}, Case{0, -8, true}, Case{7, 7, true}, Case{8, 0, false}, Case{0, 8, false}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Press(SPoint(at.X() + c.dx, at.Y() + c.dy));
        EXPECT_EQ(Lane(0).GetHeldVolumePoint() == point, c.hit);
        // The misses come after the hits, so they also show that a press beside the point drops
        // the selection the earlier presses made.
        EXPECT_EQ(point->IsSelected(), c.hit) << "a hit point is selected alone";
        // Releasing on the pressed spot ends the gesture, so each case starts with no point held.
        Release(SPoint(at.X() + c.dx, at.Y() + c.dy));
    }
    EXPECT_EQ(Steps(), 0) << "releases without movement issue nothing";
}

TEST_F(TimelineVolumeTest, ADragStaysBetweenItsNeighboursAndIssuesOneChange)
{
    AddPoint(15.0, 1.0f);
    const SParamPtr middle = AddPoint(20.0, 1.0f);
    AddPoint(25.0, 1.0f);
    Show();
    const SPoint at = PointAt(middle);
    Press(at);
    ASSERT_EQ(Lane(0).GetHeldVolumePoint(), middle);
    // The limits are the neighbours' pixels, each 25 away from the middle point (5 s at 5 pixels a
    // second), and are known from the press on.
    EXPECT_EQ(Lane(0).GetPrevPointX(), X(15.0));
    EXPECT_EQ(Lane(0).GetNextPointX(), X(25.0));
    Drag(SPoint(X(40.0), at.Y()));
    EXPECT_EQ(Lane(0).GetDraggedPointX(), X(25.0) - 1) << "one pixel short of the next point";
    Drag(SPoint(X(1.0), at.Y()));
    EXPECT_EQ(Lane(0).GetDraggedPointX(), X(15.0) + 1) << "one pixel short of the previous point";
    EXPECT_EQ(middle->GetStart(), STime(20.0)) << "nothing changes while the mouse moves";
    EXPECT_EQ(Steps(), 0);
    // The pointer is still at 1 s, but the limited position counts: one pixel right of 15 s, which
    // is about 15.2 s.
    Release(SPoint(X(1.0), at.Y()));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_VOLUME_CHANGE"));
    EXPECT_NEAR(middle->GetStart().GetDoubleValue(), Lanes().PosToTime(X(15.0) + 1).GetDoubleValue(), 1e-6);
    EXPECT_TRUE(Lane(0).GetHeldVolumePoint() == nullptr);
}

TEST_F(TimelineVolumeTest, ThePointAtZeroMovesOnlyUpAndDown)
{
    // A volume track starts with its point at 0.
    ASSERT_FALSE(Volume().GetParams().empty());
    const SParamPtr first = *Volume().GetParams().begin();
    ASSERT_EQ(first->GetStart(), STime(0.0));
    AddPoint(20.0, 1.0f);
    Show();
    const SPoint at = PointAt(first);
    Press(at);
    ASSERT_EQ(Lane(0).GetHeldVolumePoint(), first);
    // Moves both ways at once, so the test tells a locked time from a pointer that never went
    // sideways.
    Drag(SPoint(at.X() + 30, at.Y() + 20));
    EXPECT_EQ(Lane(0).GetDraggedPointX(), at.X());
    Release(SPoint(at.X() + 30, at.Y() + 20));
    EXPECT_EQ(Steps(), 1) << "a change of the level alone is a change";
    EXPECT_EQ(first->GetStart(), STime(0.0));
    // Rows grow downwards while the level falls, so 20 rows down must end below unity.
    EXPECT_LT(Gain(first), 1.0f);
}

TEST_F(TimelineVolumeTest, UnitySnapsWithinFivePixelsUnlessShiftInvertsIt)
{
    // A gain well away from 1.0, so that a value of exactly 1.0 later on can only come from the
    // snap.
    const SParamPtr point = AddPoint(20.0, 0.3f);
    Show();
    SUserPrefs::Get()->SetAutoSnap(true);
    const SPoint at = PointAt(point);
    const int32_t unity = Lane(0).UnityGainY();
    Press(at);
    Drag(SPoint(at.X(), unity + 5));
    EXPECT_EQ(Lane(0).GetDraggedPointValue(), 1.0f) << "within 5 pixels: exactly unity";
    // Same place as the move before, with only the modifier changed: the flags are read on each
    // move, not once at the press.
    Drag(SPoint(at.X(), unity + 5), kShift);
    EXPECT_NE(Lane(0).GetDraggedPointValue(), 1.0f) << "Shift: the level follows the pointer";
    EXPECT_FLOAT_EQ(Lane(0).GetDraggedPointValue(), Lane(0).ValueAtY(unity + 5));
    // 60 rows above the lane is still inside the drag zone, so the level is limited here; at 100
    // rows above, the next test finds the point back at its old place.
    Drag(SPoint(at.X(), Lane(0).GetTop() - 60));
    EXPECT_FLOAT_EQ(Lane(0).GetDraggedPointValue(), SVolumeConv::GetActualFromDisplayScale(1.41f))
        << "limited to the range's maximum";
    Drag(SPoint(at.X(), unity - 4));
    Release(SPoint(at.X(), unity - 4));
    EXPECT_EQ(Steps(), 1);
    // Compared exactly: 4 pixels off unity, a level read from the pointer's row would not be 1.0.
    EXPECT_EQ(Gain(point), 1.0f);
    EXPECT_EQ(point->GetStart(), STime(20.0)) << "a point moved only up or down keeps its time";
}

TEST_F(TimelineVolumeTest, OutsideTheZoneThePointGoesBackAndNothingIsIssued)
{
    const SParamPtr point = AddPoint(20.0, 0.5f);
    Show();
    const SPoint at = PointAt(point);
    Press(at);
    // First a real move, 20 pixels or 4 s to the right, so that the return to the old place below
    // is a change and not just the starting state.
    Drag(SPoint(at.X() + 20, at.Y() + 10));
    EXPECT_EQ(Lane(0).GetDraggedPointX(), at.X() + 20);
    Drag(SPoint(at.X() + 20, Lane(0).GetTop() - 100));
    EXPECT_EQ(Lane(0).GetDraggedPointX(), at.X()) << "100 rows above: back at its place";
    EXPECT_FLOAT_EQ(Lane(0).GetDraggedPointValue(), 0.5f);
    // Released while still outside the zone, which is what drops the change; the move alone has
    // not ended the gesture.
    Release(SPoint(at.X() + 20, Lane(0).GetTop() - 100));
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(point->GetStart(), STime(20.0));
}

TEST_F(TimelineVolumeTest, DoubleClickAndTheViewsCommandAddOnePointInOneStep)
{
    Show();
    // The count is taken relative to the start, because a volume track already holds its point at
    // 0.
    const size_t before = Volume().GetParams().size();
    const SPoint p(X(20.0), Lane(0).YForValue(1.0f));
    EXPECT_TRUE(Lanes().OnLButtonDblClk(p, Flags(kNone)));
    Deliver();
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_VOLUME_CHANGE"));
    ASSERT_EQ(Volume().GetParams().size(), before + 1);
    // The new point at 20 s lies after the one at 0, so it is the last of the parameters.
    const SParamPtr added = *Volume().GetParams().rbegin();
    // The tolerance is one pixel's worth of time, 0.2 s, since the position went through whole
    // pixels.
    EXPECT_NEAR(added->GetStart().GetDoubleValue(), 20.0, 0.2);
    EXPECT_FLOAT_EQ(Gain(added), 1.0f);

    // The same change by the view's command, with no mouse event. 30 s still lies on the cue,
    // which ends at 40 s.
    Lanes().AddVolumePointAtPoint(SPoint(X(30.0), Lane(0).YForValue(0.25f)));
    Deliver();
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(Volume().GetParams().size(), before + 2);
    EXPECT_TRUE(m_Cues[0]->IsSelected()) << "the element under the point is selected";

    // Over no lane: the hit command adds nothing.
    const int32_t below = Lanes().GetLastItem()->GetBottom() + 20;
    Lanes().AddHitFileAtPoint(SString(u"Booms"), SString(u"Boom"), SPoint(X(30.0), below));
    Lanes().AddVolumePointAtPoint(SPoint(X(30.0), below));
    Deliver();
    EXPECT_EQ(Steps(), 2);
}

// ---- Markers ------------------------------------------------------------------------------------

class TimelineMarkerMouseTest : public TimelineEditingTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TimelineEditingTest::SetUp());
        // The cue runs from 100 s to 110 s, far from the markers, and serves as an element of
        // another kind when deselection is tested.
        AddCue(0, STime(100.0), STime(10.0));
    }
    SElementsMarkersItem& Markers() { return *RulerPane().GetMarkersItem(); }
    SSeqTrackEdit& MarkerTrack() { return dynamic_cast<SSeqTrackEdit&>(*m_pProject->GetMasterMarkerTrack()); }
    SElementPtr AddMarker(double seconds)
    {
        SElementPtr marker = MarkerTrack().CreateElement(SElementBase::kMarkerElement, STime(seconds));
        EXPECT_TRUE(marker);
        Deliver();
        return marker;
    }
    // The x comes from the lanes' view while the events go to the ruler pane, so this relies on
    // both showing a given time at the same x.
    SPoint On(double seconds) { return SPoint(X(seconds), Markers().GetMiddle()); }
    SPoint Shifted(const SPoint& p, int dx, int dy = 0) { return SPoint(p.X() + dx, p.Y() + dy); }
    void Press(const SPoint& p, int mods = kNone) { RulerPane().OnLButtonDown(p, Flags(mods)); }
    void Drag(const SPoint& p, int mods = kNone) { RulerPane().OnMouseMove(p, Flags(mods)); }
    void Release(const SPoint& p, int mods = kNone)
    {
        RulerPane().OnLButtonUp(p, Flags(mods));
        Deliver();
    }
    // The start times in track order. Comparing the whole list also catches a marker that should
    // have stayed put, or one too many.
    std::vector<double> Starts()
    {
        std::vector<double> starts;
        for (const SElementPtr& m : MarkerTrack().GetElements())
            starts.push_back(m->GetStart().GetDoubleValue());
        return starts;
    }
};

TEST_F(TimelineMarkerMouseTest, APressSelectsAloneAndFivePixelsStartTheDrag)
{
    const SElementPtr a = AddMarker(20.0);
    const SElementPtr b = AddMarker(40.0);
    b->SetSelected(true);
    Show();
    // Markers() dereferences this pointer, so the test has to stop here if the pane has no marker
    // item.
    ASSERT_NE(RulerPane().GetMarkersItem(), nullptr);
    Press(On(20.0));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected()) << "selected alone";
    Drag(Shifted(On(20.0), 4));
    EXPECT_TRUE(Markers().GetGhosts().empty()) << "4 pixels start nothing";
    Drag(Shifted(On(20.0), 5));
    ASSERT_EQ(Markers().GetGhosts().size(), 1u) << "5 pixels start the drag";
    // 30 pixels at 5 a second are 6 s, which takes the marker from 20 s to 26 s.
    Drag(Shifted(On(20.0), 30));
    EXPECT_EQ(Starts(), (std::vector<double>{20.0, 40.0})) << "nothing changes while the mouse moves";
    EXPECT_NEAR(m_pDoc->m_pSound->time.GetDoubleValue(), 26.0, 1e-6) << "the play position follows";
    Release(Shifted(On(20.0), 30));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_MARKER_MOVE"));
    EXPECT_EQ(Starts(), (std::vector<double>{26.0, 40.0}));
    EXPECT_TRUE(Markers().GetGhosts().empty());
}

TEST_F(TimelineMarkerMouseTest, APressBetweenMarkersDeselectsEveryKindAndItsDragDoesNothing)
{
    const SElementPtr a = AddMarker(20.0);
    AddMarker(40.0);
    Show();
    a->SetSelected(true);
    // A marker and a cue are both selected, so the press has to clear more than the marker lane's
    // own elements.
    m_Cues[0]->SetSelected(true);
    Press(On(30.0));
    Deliver();
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(m_Cues[0]->IsSelected());
    // Well past the 5 pixels that would start a drag, so the absence of ghosts comes from nothing
    // being held.
    Drag(Shifted(On(30.0), 40));
    EXPECT_TRUE(Markers().GetGhosts().empty());
    Release(Shifted(On(30.0), 40));
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(Starts(), (std::vector<double>{20.0, 40.0}));
}

TEST_F(TimelineMarkerMouseTest, ShiftSelectsTheRangeFromTheAnchor)
{
    const SElementPtr a = AddMarker(20.0);
    const SElementPtr b = AddMarker(40.0);
    Show();
    // A plain press on an empty spot sets the anchor that the Shift presses below measure from.
    Press(On(10.0));
    Release(On(10.0));
    EXPECT_EQ(Markers().GetAnchorX(), X(10.0));
    // The span from 10 s to 30 s takes in the marker at 20 s and leaves out the one at 40 s.
    Press(On(30.0), kShift);
    Release(On(30.0), kShift);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_EQ(Markers().GetAnchorX(), X(10.0)) << "the anchor stays";
    // At exactly the anchor's x the span is empty: nothing is selected.
    Press(On(10.0), kShift);
    Release(On(10.0), kShift);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    // Ctrl toggles one marker.
    Press(On(40.0), kCtrl);
    Release(On(40.0), kCtrl);
    EXPECT_TRUE(b->IsSelected());
    Press(On(40.0), kCtrl);
    Release(On(40.0), kCtrl);
    EXPECT_FALSE(b->IsSelected());
    EXPECT_EQ(Steps(), 0);
}

TEST_F(TimelineMarkerMouseTest, SnappingLandsOnTheVideosEndAndBackAtItsPlace)
{
    AddMarker(20.0);
    ASSERT_TRUE(m_pProject->SetRefVideoRange(SRangeTime(STime(0.0), STime(50.0))));
    Show();
    SUserPrefs::Get()->SetAutoSnap(true);
    // Within 6 pixels of its old place it goes back there: nothing moves.
    Press(On(20.0));
    // Goes out 30 pixels first: the drag must be under way before coming back to 5 pixels can show
    // the snap to the old place.
    Drag(Shifted(On(20.0), 30));
    Drag(Shifted(On(20.0), 5));
    EXPECT_EQ(Markers().GetMoveOffset(), STime(0.0));
    Release(Shifted(On(20.0), 5));
    EXPECT_EQ(Steps(), 0);
    // Within 6 pixels of the video's end it lands on it.
    Press(On(20.0));
    Drag(Shifted(On(20.0), 30));
    // The press was right on the marker, so the pointer's place is the marker's: 5 pixels past 50
    // s would be 51 s, and the snap pulls it back to exactly 50 s.
    Drag(Shifted(On(50.0), 5));
    Release(Shifted(On(50.0), 5));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Starts(), std::vector<double>{50.0});
}

TEST_F(TimelineMarkerMouseTest, TheDragStopsAtTheStartAndIsCancelledOutsideTheZone)
{
    const SElementPtr a = AddMarker(20.0);
    const SElementPtr b = AddMarker(40.0);
    Show();
    a->SetSelected(true);
    b->SetSelected(true);
    // Pressed on a selected marker, both move; the earliest stops at 0.
    Press(On(40.0));
    Drag(Shifted(On(40.0), -10));
    ASSERT_EQ(Markers().GetGhosts().size(), 2u);
    // The pointer has gone back 35 s, but the marker at 20 s can go back only 20 s. The pair moves
    // by that one limited offset, so 20 s and 40 s become 0 s and 20 s and keep their distance.
    Drag(SPoint(X(5.0), Markers().GetMiddle()));
    Release(SPoint(X(5.0), Markers().GetMiddle()));
    EXPECT_EQ(Starts(), (std::vector<double>{0.0, 20.0}));
    EXPECT_EQ(Steps(), 1);

    // 100 rows above the lane and released there: nothing moves.
    Press(On(20.0));
    // The earlier move left a marker at 20 s, the one that began at 40 s. The drag is started
    // inside the lane so that leaving the zone has something to cancel.
    Drag(Shifted(On(20.0), 40));
    Drag(SPoint(X(40.0), Markers().GetTop() - 100));
    EXPECT_FALSE(Markers().IsInDragZone());
    Release(SPoint(X(40.0), Markers().GetTop() - 100));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Starts(), (std::vector<double>{0.0, 20.0}));

    // A right press ends a drag without a command.
    Press(On(20.0));
    Drag(Shifted(On(20.0), 40));
    RulerPane().OnRButtonDown(Shifted(On(20.0), 40), Flags(kNone));
    EXPECT_TRUE(Markers().GetGhosts().empty());
    EXPECT_FALSE(Markers().IsButtonDown());
    // The left button still comes up after the right press; this release must find nothing held
    // and add no step to the one from the first drag.
    Release(Shifted(On(20.0), 40));
    EXPECT_EQ(Steps(), 1);
}

TEST_F(TimelineMarkerMouseTest, CtrlDoubleClickAddsAMarkerOnlyWhereNoneIs)
{
    AddMarker(20.0);
    Show();
    // The return value tells that the lane took the double click, not that a marker was added;
    // here it is true with no step issued.
    EXPECT_TRUE(RulerPane().OnLButtonDblClk(On(20.0), Flags(kCtrl)));
    Deliver();
    EXPECT_EQ(Steps(), 0) << "on a marker: none added";
    EXPECT_FALSE(RulerPane().OnLButtonDblClk(On(30.0), Flags(kNone))) << "without Ctrl not the lane's";
    EXPECT_TRUE(RulerPane().OnLButtonDblClk(On(30.0), Flags(kCtrl)));
    Deliver();
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_MARKER_ADD"));
    ASSERT_EQ(Starts().size(), 2u);
    // The new marker comes second in track order, after the one at 20 s, and may be off by a
    // pixel, or 0.2 s.
    EXPECT_NEAR(Starts()[1], 30.0, 0.2);
    const auto* added = dynamic_cast<const SElementMarker*>(MarkerTrack().GetElements()[1].get());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetMarkerType(), SElementMarker::kMarkerNone);
}

// ---- The mood lane ------------------------------------------------------------------------------

class TimelineMoodLaneTest : public TimelineEditingTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TimelineEditingTest::SetUp());
        m_pGroup.reset(new SSeqTrack(SSeqTrackBase::kUsageGroup, nullptr));
        ASSERT_TRUE(m_pProject->GetTrack()->AddChildTrack(m_pGroup));
        m_Tracks.push_back(m_pGroup);
        // A cue from 10 s to 30 s with moods from 10 s and 20 s, and one from
        // 40 s to 60 s whose first mood is 3 s (15 pixels) long.
        m_pCue = AddMoodCue(10.0, 20.0, {0.0, 10.0});
        m_pNarrow = AddMoodCue(40.0, 20.0, {0.0, 3.0});
    }
    // Mood times are offsets from the cue's start: 10.0 in a cue at 10 s gives a mood from 20 s in
    // the project. The raw pointer is kept just to reach the mix track, while the element belongs
    // to the shared pointer.
    SElementPtr AddMoodCue(double start, double length, const std::vector<double>& moods)
    {
        auto* element = new TimelineEditingMoodElement;
        SElementPtr cue(element);
        cue->SetDuration(STime(length));
        m_pGroup->AddElement(cue, STime(start));
        for (double at : moods)
            EXPECT_TRUE(element->GetMixTrackSPtr()->AddParam(SParamPtr(new SMixParam(STime(at)))));
        m_Cues.push_back(cue);
        Deliver();
        return cue;
    }
    SMixTrack& Mixes(const SElementPtr& cue) { return *dynamic_cast<SElementGroup&>(*cue).GetMixTrackSPtr(); }
    // Steps to the n-th mood in the track's order without a bounds check, so n must be below the
    // number of moods the cue was given.
    SParamPtr Mood(const SElementPtr& cue, size_t n)
    {
        auto it = Mixes(cue).GetParams().begin();
        std::advance(it, n);
        return *it;
    }
    STrackGroup& Group() { return dynamic_cast<STrackGroup&>(*Lanes().GetItem(0)); }
    // Only the rectangle's top is used, so the times passed do not matter; 5 rows further down is
    // inside the lane.
    int32_t LaneRow() { return Group().GetMoodRect(STime(0.0), STime(1.0)).Top() + 5; }
    // The time names a mood's edge and dx the distance from it in pixels; a negative dx is on the
    // side of the mood that ends there.
    SPoint InLane(double seconds, int dx = 0) { return SPoint(X(seconds) + dx, LaneRow()); }
    void Press(const SPoint& p, int mods = kNone) { Lanes().OnLButtonDown(p, Flags(mods)); }
    void Drag(const SPoint& p, int mods = kNone) { Lanes().OnMouseMove(p, Flags(mods)); }
    void Release(const SPoint& p, int mods = kNone)
    {
        Lanes().OnLButtonUp(p, Flags(mods));
        Deliver();
    }

    boost::shared_ptr<SSeqTrack> m_pGroup;
    SElementPtr m_pCue;
    SElementPtr m_pNarrow;
};

TEST_F(TimelineMoodLaneTest, TheLastMoodAndANarrowMoodCannotBeExtended)
{
    Show();
    // Makes sure that the row the helpers use really is in the mood lane, as the checks for no
    // held mood would otherwise pass for the wrong reason.
    ASSERT_TRUE(Group().IsInMoodLane(InLane(15.0)));
    Press(InLane(30.0, -2));
    EXPECT_TRUE(Mood(m_pCue, 1)->IsSelected()) << "the press selects the mood";
    EXPECT_FALSE(Group().GetHeldMood()) << "the last mood runs to the element's end";
    Release(InLane(30.0, -2));
    // The narrow cue starts at 40 s and its first mood ends 3 s later, so this is the same 2
    // pixels from an edge that hold a wide mood below.
    Press(InLane(43.0, -2));
    EXPECT_FALSE(Group().GetHeldMood()) << "15 pixels wide";
    Release(InLane(43.0, -2));
    Press(InLane(20.0, -7));
    EXPECT_FALSE(Group().GetHeldMood()) << "5 pixels or more left of the edge";
    Release(InLane(20.0, -7));
    // The counter-check: a wide mood that is not the last, pressed 2 pixels from its edge, is
    // held.
    Press(InLane(20.0, -2));
    EXPECT_EQ(Group().GetHeldMood(), Mood(m_pCue, 0));
    Release(InLane(20.0, -2));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(TimelineMoodLaneTest, TheExtensionStopsAtTheElementsEndAndTheMoodsStart)
{
    Show();
    const SParamPtr first = Mood(m_pCue, 0);
    const SPoint edge = InLane(20.0, -2);
    Press(edge);
    Drag(SPoint(edge.X() + 4, edge.Y()));
    // A gesture time below 0 stands for no gesture in progress.
    EXPECT_LT(Group().GetGestureTime(), STime(0.0)) << "4 pixels start nothing";
    Release(SPoint(edge.X() + 4, edge.Y()));
    EXPECT_EQ(Steps(), 0) << "less than 5 pixels issue nothing";

    Press(edge);
    Drag(SPoint(edge.X() + 5, edge.Y()));
    // The move that crosses the threshold starts at the mood's old end. The pointer is then 3
    // pixels past the edge, at 20.6 s, yet the time is still 20 s.
    EXPECT_EQ(Group().GetGestureTime(), first->GetEnd());
    // 45 s is beyond the cue, which ends at 30 s, so the time stops there.
    Drag(SPoint(X(45.0), edge.Y()));
    EXPECT_EQ(Group().GetGestureTime(), m_pCue->GetEnd()) << "no further than the element's end";
    Drag(SPoint(X(2.0), edge.Y()));
    EXPECT_EQ(Group().GetGestureTime(), first->GetStart()) << "no earlier than the mood's start";
    Drag(SPoint(X(24.0), Group().GetTop() - 100));
    EXPECT_EQ(Group().GetGestureTime(), first->GetEnd()) << "far above: back at its end";
    // Coming back into the zone takes the extension up again; leaving it did not end the gesture.
    Drag(SPoint(X(24.0), edge.Y()));
    EXPECT_EQ(first->GetEnd(), STime(20.0)) << "nothing changes while the mouse moves";
    Release(SPoint(X(24.0), edge.Y()));
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_MIX_EXTEND"));
    // The end lands where the pointer is, at 24 s. The 2 pixels between press and edge are not
    // carried along, or it would be 24.4 s.
    EXPECT_NEAR(Mood(m_pCue, 0)->GetEnd().GetDoubleValue(), 24.0, 1e-6);
}

TEST_F(TimelineMoodLaneTest, CtrlKeepsTheSelectionCtrlShiftCutsAndDoubleClicksAddNothing)
{
    Show();
    const SParamPtr second = Mood(m_pCue, 1);
    // Selects the second mood, so that the Ctrl press on the first has a selection to keep.
    Press(InLane(25.0));
    Release(InLane(25.0));
    ASSERT_TRUE(second->IsSelected());
    const SPoint edge = InLane(20.0, -2);
    Press(edge, kCtrl);
    EXPECT_EQ(Group().GetHeldMood(), Mood(m_pCue, 0)) << "Ctrl holds the mood";
    EXPECT_TRUE(second->IsSelected()) << "and keeps the selection";
    EXPECT_FALSE(Mood(m_pCue, 0)->IsSelected());
    Release(edge, kCtrl);

    // Counted beforehand, as the group's volume track may hold points already.
    const size_t points = m_pGroup->GetVolumeTrack()->GetParams().size();
    EXPECT_TRUE(Lanes().OnLButtonDblClk(InLane(15.0), Flags(kNone)));
    Deliver();
    EXPECT_EQ(Steps(), 0) << "a double click in the mood lane adds no volume point";
    EXPECT_EQ(m_pGroup->GetVolumeTrack()->GetParams().size(), points);

    Press(InLane(15.0), kCtrl | kShift);
    Release(InLane(15.0), kCtrl | kShift);
    EXPECT_EQ(Steps(), 1);
    // The cut at 15 s splits the cue from 10 s to 30 s in two; with the untouched narrow cue that
    // makes three elements.
    EXPECT_EQ(m_pGroup->GetElements().size(), 3u) << "the element is cut at the pointer";
}

} // namespace
