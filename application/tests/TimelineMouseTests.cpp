// The mouse on the elements view and its rows, through the view's own
// handlers with the flags the host makes from JUCE's modifiers: what a press
// chooses, extends and moves with their limits and snapping, the razor, the
// rubber band, releases that commit or cancel, and drags from other panels.
#include "SoundFileSupport.h"
#include "TimelineHostsSupport.h"
#include "TimelineTestSupport.h"

#include "SBroadcast.h"
#include "SDragDropContainer.h"
#include "SJuceTimelineViewBase.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "STimelineViewElements.h"
#include "STrackItem.h"
#include "SUndoManager.h"
#include "SUserPrefs.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// A test cue with the start and end handles that real cues have.
class TimelineMouseCue : public tf::test::TimelineTestCue {
public:
    void GenerateParticles() override
    {
        TimelineTestCue::GenerateParticles();
        AddParticle(SParticle(SParticle::kLeftEdge, STime(0.0), true, true));
        AddParticle(SParticle(SParticle::kRightEdge, GetDuration(), true, true));
    }
    // Undo steps and the razor copy elements: a copy stays a cue of this kind.
    SElementPtr MakeCopy() override
    {
        boost::shared_ptr<TimelineMouseCue> copy(new TimelineMouseCue);
        copy->Copy(*this);
        copy->CopyArrangementFrom(*this);
        return copy;
    }
};

// Two audio tracks in a 1000 x 600 document view at 5 pixels a second (the
// test cues are at least 1.6 s long).
class TimelineMouseTest : public tf::test::HostsTest {
protected:
    static constexpr int kNone = 0;
    static constexpr int kShift = juce::ModifierKeys::shiftModifier;
    static constexpr int kCtrl = juce::ModifierKeys::ctrlModifier;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostsTest::SetUp());
        SUserPrefs::Get()->SetAutoSnap(true);
        for (int t = 0; t < 2; ++t) {
            boost::shared_ptr<SSeqTrack> track(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
            ASSERT_TRUE(m_pProject->GetTrack()->AddChildTrack(track));
            m_Tracks.push_back(track);
        }
    }
    void TearDown() override
    {
        HostsTest::TearDown();
        SUserPrefs::Get()->Purge();
    }

    // An element of the length at start on track t.
    SElementPtr Add(int t, double start, double length)
    {
        SElementPtr cue(new TimelineMouseCue);
        cue->SetDuration(STime(length));
        m_Tracks[size_t(t)]->AddElement(cue, STime(start));
        m_Cues.push_back(cue);
        return cue;
    }
    // Every track emptied, then the elements of the list (track, start, length), nothing selected.
    void Reset(const std::vector<std::tuple<int, double, double>>& elements)
    {
        for (auto& track : m_Tracks)
            track->ClearElements();
        for (const auto& [t, start, length] : elements)
            Add(t, start, length);
        SBroadcast::Get()->BroadcastAllWaiting();
    }
    void Show()
    {
        MakeOwner(1000, 600);
        Lanes().SetScale(STime(0.2));
        m_pOwner->elements.UpdateContentSize(true);
        SBroadcast::Get()->BroadcastAllWaiting();
    }

    STimelineViewElements& Lanes() { return m_pOwner->elements.GetView(); }
    STrackItem& Lane(int t) { return dynamic_cast<STrackItem&>(*Lanes().GetItem(t)); }
    // The column of the time and the middle row of track t.
    SPoint At(int t, double time) { return SPoint(Lanes().TimeToPos(STime(time)), Lane(t).GetMiddle()); }
    SPoint Shifted(const SPoint& p, int dx, int dy = 0) { return SPoint(p.X() + dx, p.Y() + dy); }
    static SBitFlags Flags(int mods)
    {
        return SJuceTimelineViewBase::ConvertKeyFlags(
            juce::ModifierKeys(mods | juce::ModifierKeys::leftButtonModifier));
    }
    void Press(const SPoint& p, int mods = kNone) { Lanes().OnLButtonDown(p, Flags(mods)); }
    void Drag(const SPoint& p, int mods = kNone) { Lanes().OnMouseMove(p, Flags(mods)); }
    void Release(const SPoint& p, int mods = kNone)
    {
        Lanes().OnLButtonUp(p, Flags(mods));
        SBroadcast::Get()->BroadcastAllWaiting();
    }
    int Steps() { return m_pDoc->GetUndoController().GetUndoManager().GetStackSize(SUndoManager::kUndoStack); }
    std::vector<double> Starts(int t)
    {
        std::vector<double> starts;
        for (const SElementPtr& e : m_Tracks[size_t(t)]->GetElements())
            starts.push_back(e->GetStart().GetDoubleValue());
        return starts;
    }
    // A file the document's elements and undo steps may play: it outlives them.
    tf::test::ScopedTempDir m_Dir;
    SSoundFile m_File;

    void SnapPointAt(double time)
    {
        SSnapMgr& snaps = m_pDoc->GetSnapMgr();
        const SSnapMgr::ClientId client = snaps.Register(kSnapGlobal, 9191);
        ASSERT_TRUE(snaps.Add(client, SSnapItem(1, STime(time))));
    }
};

TEST_F(TimelineMouseTest, APressChoosesTheGestureByPlace)
{
    const SElementPtr wide = Add(0, 10.0, 4.0);   // 20 pixels
    const SElementPtr narrow = Add(0, 20.0, 3.0); // 15 pixels
    const SElementPtr broad = Add(1, 10.0, 8.0);  // 40 pixels
    Show();
    struct Case {
        const char* name;
        int track;
        SElementPtr element;
        int dx; // from the element's left edge (negative: from its right edge)
        bool extendLeft, extendRight, move;
    };
    const Case cases[] = {
        {"3 px from the left edge of a 20 px element extends", 0, wide, 3, true, false, false},
        {"3 px from the right edge of a 20 px element extends", 0, wide, -3, false, true, false},
        {"3 px into a 15 px element moves it", 0, narrow, 3, false, false, true},
        {"exactly 5 px from the left edge does neither", 1, broad, 5, false, false, false},
        {"exactly 5 px from the right edge does neither", 1, broad, -5, false, false, false},
        {"the middle moves", 1, broad, 20, false, false, true},
    };
    for (const Case& c : cases) {
        const int x =
            c.dx >= 0 ? Lanes().TimeToPos(c.element->GetStart()) + c.dx : Lanes().TimeToPos(c.element->GetEnd()) + c.dx;
        Press(SPoint(x, Lane(c.track).GetMiddle()));
        STrackItem& lane = Lane(c.track);
        EXPECT_TRUE(c.element->IsSelected()) << c.name;
        EXPECT_EQ(lane.IsExtendingLeft(), c.extendLeft) << c.name;
        EXPECT_EQ(lane.IsExtendingRight(), c.extendRight) << c.name;
        EXPECT_EQ(lane.IsMoving(), c.move) << c.name;
        Release(SPoint(x, Lane(c.track).GetMiddle()));
    }
    EXPECT_EQ(Steps(), 0) << "presses alone change nothing";
}

TEST_F(TimelineMouseTest, ExtendsStopBeforeTheOppositeEdgeAndSnapUnlessShiftIsDown)
{
    const SElementPtr element = Add(0, 10.0, 4.0);
    Show();
    SUserPrefs::Get()->SetAutoSnap(false);
    // The right edge dragged far left of the start stops at the last time
    // after it; the cue then keeps its own shortest length.
    const SPoint grip = Shifted(At(0, 14.0), -2);
    Press(grip);
    Drag(Shifted(grip, -4));
    EXPECT_LT(Lane(0).GetGestureTime().GetDoubleValue(), 0.0) << "4 pixels do not start an extend";
    Drag(Shifted(grip, -6));
    EXPECT_NEAR(Lane(0).GetGestureTime().GetDoubleValue(), 14.0, 1e-6);
    Drag(At(0, 11.0));
    Drag(At(0, 4.0));
    EXPECT_NEAR(Lane(0).GetGestureTime().GetDoubleValue(), 11.0, 1e-6);
    Drag(At(0, 10.2));
    Drag(At(0, 10.0));
    Drag(At(0, 2.0));
    EXPECT_NEAR(Lane(0).GetGestureTime().GetDoubleValue(), 10.2, 1e-6);
    Release(At(0, 2.0));
    EXPECT_NEAR(element->GetStart().GetDoubleValue(), 10.0, 1e-6);
    EXPECT_GT(element->GetEnd().GetDoubleValue(), 10.0);
    EXPECT_LT(element->GetEnd().GetDoubleValue(), 14.0);
    EXPECT_EQ(Steps(), 1);

    // A snap point 0.6 s beyond the pointer (within 6 pixels): taken,
    // unless Shift is down; Shift takes it when auto-snap is off.
    SnapPointAt(16.4);
    struct Case {
        bool autoSnap;
        int mods;
        double end;
    };
    for (const Case& c :
         {Case{true, kNone, 16.4}, Case{true, kShift, 15.8}, Case{false, kNone, 15.8}, Case{false, kShift, 16.4}}) {
        Reset({{0, 10.0, 4.0}});
        SUserPrefs::Get()->SetAutoSnap(c.autoSnap);
        const SPoint from = Shifted(At(0, 14.0), -2);
        Press(from);
        Drag(Shifted(from, 6), c.mods);
        Drag(At(0, 15.8), c.mods);
        Release(At(0, 15.8), c.mods);
        EXPECT_NEAR(m_Tracks[0]->GetElements()[0]->GetEnd().GetDoubleValue(), c.end, 1e-6)
            << c.autoSnap << " " << c.mods;
    }
}

TEST_F(TimelineMouseTest, MovesSlideCopyAndCrossTracksAtRelease)
{
    Show();
    struct Case {
        const char* name;
        int toTrack;
        int releaseMods;
        std::vector<double> track0, track1;
    };
    const Case cases[] = {
        {"within its track: a slide", 0, kNone, {15.0}, {40.0}},
        {"with Ctrl: a copy at the ghost", 0, kCtrl, {10.0, 15.0}, {40.0}},
        {"Ctrl with Shift is no Ctrl: a slide", 0, kCtrl | kShift, {15.0}, {40.0}},
        {"onto the other track: a move", 1, kNone, {}, {15.0, 40.0}},
        {"onto the other track with Ctrl: a copy", 1, kCtrl, {10.0}, {15.0, 40.0}},
    };
    SUserPrefs::Get()->SetAutoSnap(false);
    for (const Case& c : cases) {
        Reset({{0, 10.0, 4.0}, {1, 40.0, 4.0}});
        const int steps = Steps();
        const SPoint grip = At(0, 12.0);
        Press(grip);
        Drag(Shifted(grip, 8));
        EXPECT_TRUE(Lanes().IsElementMoveRunning()) << c.name;
        Drag(At(c.toTrack, 17.0));
        Release(At(c.toTrack, 17.0), c.releaseMods);
        EXPECT_EQ(Starts(0), c.track0) << c.name;
        EXPECT_EQ(Starts(1), c.track1) << c.name;
        EXPECT_EQ(Steps(), steps + 1) << c.name;
        EXPECT_FALSE(Lanes().IsElementMoveRunning()) << c.name;
        EXPECT_TRUE(Lanes().GetGhosts().empty()) << c.name;
    }
}

TEST_F(TimelineMouseTest, CancelledMovesAndTheTimelinesStart)
{
    const SElementPtr element = Add(0, 1.0, 4.0);
    Show();
    SUserPrefs::Get()->SetAutoSnap(false);
    // A release below the visible area cancels the move.
    const SPoint grip = At(0, 3.0);
    Press(grip);
    Drag(Shifted(grip, 30));
    Release(SPoint(grip.X() + 30, Lanes().GetViewRect().Bottom() + 20));
    EXPECT_NEAR(element->GetStart().GetDoubleValue(), 1.0, 1e-6);
    EXPECT_EQ(Steps(), 0);
    EXPECT_FALSE(Lanes().IsElementMoveRunning());

    // A ghost dragged far left stops at the start of the timeline, and so does the element.
    Press(grip);
    Drag(Shifted(grip, -6));
    Drag(Shifted(grip, -200));
    ASSERT_FALSE(Lanes().GetGhosts().empty());
    EXPECT_NEAR(Lanes().GetGhosts().front().m_CurrentStart.GetDoubleValue(), 0.0, 1e-6);
    Release(Shifted(grip, -200));
    EXPECT_NEAR(element->GetStart().GetDoubleValue(), 0.0, 1e-6);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(TimelineMouseTest, SelectionOnTwoTracksMovesTogetherAsOneStep)
{
    const SElementPtr a = Add(0, 10.0, 4.0);
    const SElementPtr b = Add(1, 20.0, 4.0);
    Show();
    SUserPrefs::Get()->SetAutoSnap(false);
    // Ctrl toggles the second into the selection without starting a drag.
    Press(At(0, 12.0));
    Release(At(0, 12.0));
    Press(At(1, 22.0), kCtrl);
    EXPECT_FALSE(Lane(1).IsMoving());
    EXPECT_FALSE(Lane(1).IsButtonDown());
    Release(At(1, 22.0), kCtrl);
    ASSERT_TRUE(a->IsSelected() && b->IsSelected());

    // A press on a selected element keeps the others; each row moves its own ghosts.
    const int steps = Steps();
    Press(At(1, 22.0));
    ASSERT_TRUE(a->IsSelected());
    Drag(Shifted(At(1, 22.0), 8));
    EXPECT_FALSE(Lanes().IsElementMoveRunning());
    EXPECT_EQ(Lane(0).GetGhosts().size(), 1u);
    EXPECT_EQ(Lane(1).GetGhosts().size(), 1u);
    Drag(At(1, 27.0));
    EXPECT_NEAR(Lane(0).GetGhosts().front().m_CurrentStart.GetDoubleValue(), 15.0, 1e-6);
    Release(At(1, 27.0));
    EXPECT_EQ(Starts(0), std::vector<double>{15.0});
    EXPECT_EQ(Starts(1), std::vector<double>{25.0});
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_TRUE(Lane(0).GetGhosts().empty());
}

TEST_F(TimelineMouseTest, CtrlShiftCutsAtThePointerAndTheRubberBandSelects)
{
    Add(0, 10.0, 8.0);
    Add(1, 30.0, 4.0);
    Show();
    Press(At(0, 13.0), kCtrl | kShift);
    Release(At(0, 13.0), kCtrl | kShift);
    ASSERT_EQ(Starts(0), (std::vector<double>{10.0, 13.0}));
    EXPECT_EQ(Steps(), 1);

    // From free space below the tracks up over both rows' later elements.
    const SPoint anchor(Lanes().TimeToPos(STime(14.0)), Lane(1).GetBottom() + 30);
    Press(anchor);
    ASSERT_TRUE(Lanes().IsRubberBandActive());
    Drag(At(0, 35.0));
    EXPECT_FALSE(m_Tracks[0]->GetElements()[0]->IsSelected());
    EXPECT_TRUE(m_Tracks[0]->GetElements()[1]->IsSelected());
    EXPECT_TRUE(m_Tracks[1]->GetElements()[0]->IsSelected());
    Release(At(0, 35.0));
    EXPECT_FALSE(Lanes().IsRubberBandActive());
    EXPECT_EQ(Steps(), 1) << "selecting is no edit";
}

TEST_F(TimelineMouseTest, DropsOfFilesAndTracksAndTheirPreview)
{
    Add(0, 10.0, 4.0);
    Show();
    SSoundFile& file = m_File;
    ASSERT_EQ(file.Open(tf::test::WriteNoiseWav(m_Dir.path() / "drop.wav", 44100, 3)), 0);
    SUserPrefs::Get()->SetZVDefaultLength(25.0);
    SUserPrefs::Get()->SetAutoSnap(false);
    SDragDropContainer fileDrag;
    fileDrag.SetKind(SDragDropContainer::kKindSoundFile);
    fileDrag.SetObject(&file);

    // Over the free band the preview has the default length, not the file's.
    const SPoint band(Lanes().TimeToPos(STime(5.0)), Lane(1).GetBottom() + 20);
    ASSERT_TRUE(Lanes().BeginDropPreview(band, Flags(kNone), fileDrag));
    ASSERT_EQ(Lanes().GetGhosts().size(), 1u);
    EXPECT_NEAR((Lanes().GetGhosts()[0].m_OriginalEnd - Lanes().GetGhosts()[0].m_OriginalStart).GetDoubleValue(), 25.0,
                1e-6);
    EXPECT_TRUE(Lanes().IsDropPreviewShown());
    EXPECT_NEAR(Lanes().GetDropTime().GetDoubleValue(), 5.0, 1e-6);
    Lanes().EndDrag();

    // Refused: a track without elements, and an unknown kind.
    boost::shared_ptr<SSeqTrack> empty(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
    SDragDropContainer trackDrag;
    trackDrag.SetKind(SDragDropContainer::kKindTrack);
    trackDrag.SetTrack(empty);
    EXPECT_FALSE(Lanes().BeginDropPreview(band, Flags(kNone), trackDrag));
    SDragDropContainer other;
    other.SetKind(7);
    other.SetObject(&file);
    EXPECT_FALSE(Lanes().BeginDropPreview(band, Flags(kNone), other));
    EXPECT_TRUE(Lanes().GetGhosts().empty());

    // Where the range begins before 0, a drop at its start lands at 0.
    Lanes().SetMaxRange(STime(-10.0), Lanes().GetMaxEndTime());
    const SPoint early(Lanes().TimeToPos(STime(-6.0)), Lane(1).GetBottom() + 20);
    const size_t tracks = m_pProject->GetTrack()->GetChildTracks().size();
    ASSERT_TRUE(Lanes().BeginDropPreview(early, Flags(kNone), fileDrag));
    EXPECT_NEAR(Lanes().GetDropTime().GetDoubleValue(), 0.0, 1e-6) << "the preview stops at 0";
    ASSERT_TRUE(Lanes().DropAt(early, Flags(kNone), fileDrag));
    Lanes().EndDrag();
    SBroadcast::Get()->BroadcastAllWaiting();
    const SSeqTrackBaseVector& children = m_pProject->GetTrack()->GetChildTracks();
    ASSERT_EQ(children.size(), tracks + 1) << "a drop on the free band makes a track";
    const auto* added = dynamic_cast<const SSeqTrackEdit*>(children.back().get());
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(added->GetNumElements(), 1u);
    EXPECT_NEAR(added->GetElements()[0]->GetStart().GetDoubleValue(), 0.0, 1e-6);
    m_pProject->GetTrack()->DetachChildTrack(children.back());
}

} // namespace
