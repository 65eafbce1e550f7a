/*
 * Tests the geometry, hit testing, snapping, redrawing and drag handling of audio and group rows
 * in a timeline. The fixture puts tracks into a real document, pairs a header with a lane for the
 * rows under test, and reads back pixel rectangles at 0.1 s per pixel. A recording view stands
 * between the lanes and the checks: it stores redraw requests and drop times, and supplies the
 * ghosts of a drag. Changes reach a row through the broadcaster or by a direct call of its change
 * handler, so the order of edits, handler calls and flushed broadcasts matters throughout.
 */
#include "SAudioItem.h"
#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SDraw.h"
#include "SElementGroup.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "STNRProjectController.h"
#include "STimelineImage.h"
#include "STimelineView.h"
#include "STrackGroup.h"
#include "STrackItemHost.h"
#include "SViewExtras.h"
#include "TimelineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// An element whose handles the test chooses: every kind of particle, with
// and without the snap flag.
class TimelineLanesElement : public SElementBase {
public:
    // The copy starts as a fresh element: duration and selection are not carried over.
    SElementPtr MakeCopy() override { return SElementPtr(new TimelineLanesElement); }
    eElementType GetType() const override { return kFileElement; }
    // Times count from the element's start, so with the element at 10 s the block start at 1.0
    // lies at 11 s. The right edge is fixed at 4 s whatever duration is set, so snap tests use
    // elements 4 s long.
    void GenerateParticles() override
    {
        m_Particles.clear();
        AddParticle(SParticle(SParticle::kLeftEdge, STime(0.0), false, true));
        AddParticle(SParticle(SParticle::kRightEdge, STime(4.0), false, true));
        AddParticle(SParticle(SParticle::kBlockStart, STime(1.0), false, true));
        AddParticle(SParticle(SParticle::kBeat, STime(2.0), false, true));
        AddParticle(SParticle(SParticle::kBeat, STime(2.5), false, false)); // not a downbeat
        AddParticle(SParticle(SParticle::kFadeIn, STime(0.5), false, true));
    }
};

// A cue-like element with a mix track of its own, for the mood lane.
class TimelineLanesMoodElement : public SElementGroup {
public:
    // The mix track is made here so that GetMixTrackSPtr has something to return as soon as the
    // element exists; the mood test adds its moods to it.
    TimelineLanesMoodElement() { CreateMixTrack(nullptr); }
    SElementPtr MakeCopy() override { return SElementPtr(new TimelineLanesMoodElement); }
    eElementType GetType() const override { return kFileElement; }
};

// The elements view as lanes see it: records what is redrawn and plays the
// drag's side with a single-track move of one ghost.
class TimelineLanesView : public STimelineView, public STrackItemHost {
public:
    // Requests are stored in call order and not passed on to the base class. Tests clear the list
    // before an action and then read size, front or back.
    void Invalidate(const SRect& r) override { m_Redrawn.push_back(r); }
    void Invalidate() override { m_Redrawn.push_back(GetViewRect()); }

    bool CanDropOnTrack(const SSeqTrackBasePtr&) override { return m_bCanDrop; }
    void SetDropTime(const STime& time) override { m_DropTime = time; }
    // The time is both input and output: it is overwritten only on a hit and stays untouched when
    // false is returned. The reach is 0.3 s, which is 3 pixels at the fixture's scale: 29.9 s
    // reaches a point at 30 s, 29.5 s does not.
    bool SnapTime(SSnapMgr::ClientId client, const SBitFlags&, STime& time) override
    {
        if (m_pSnaps == nullptr)
            return false;
        const SSnapItem* found = m_pSnaps->FindSnap(time, kSnapGlobalAndGeneral, client, STime(0.3));
        if (found == nullptr)
            return false;
        time = found->m_Time;
        return true;
    }
    bool IsSingleTrackMoveRunning() const override { return m_bMoveRunning; }
    SMoveGhostQueue& GetMoveGhosts() override { return m_MoveGhosts; }
    // The first ghost counts as the grabbed one. The pointer leads into m_MoveGhosts, so it is
    // valid only until a test assigns the queue again.
    SMoveGhost* GetGrabbedGhost() override { return m_MoveGhosts.empty() ? nullptr : &m_MoveGhosts.front(); }
    int32_t GetGrabOffset() const override { return m_GrabOffset; }
    // Takes the front ghost as the earliest, and GetGhostsLatestEnd takes the back one as the
    // latest. That holds for the single ghost used here; a test with more must queue them in time
    // order.
    STime GetGhostsEarliestStart() const override
    {
        return m_MoveGhosts.empty() ? STime(0.0) : m_MoveGhosts.front().m_OriginalStart;
    }
    STime GetGhostsLatestEnd() const override
    {
        return m_MoveGhosts.empty() ? STime(0.0) : m_MoveGhosts.back().m_OriginalEnd;
    }
    void SetMoveTime(const STime& time) override { m_MoveTime = time; }
    // Only one row takes part in the simulated move, so there are no ghosts on other rows to limit
    // or shift.
    void ClampOtherGhostDelta(const STrackItem*, STime&) override {}
    void OffsetOtherGhosts(const STrackItem*, const STime&, bool) override {}

    std::vector<SRect> m_Redrawn;
    bool m_bCanDrop = true;
    bool m_bMoveRunning = false;
    // Rows never place a ghost before 0 s, so a value still at -5 s shows that the setter was not
    // called.
    STime m_DropTime{-5.0};
    STime m_MoveTime{-5.0};
    SMoveGhostQueue m_MoveGhosts;
    int32_t m_GrabOffset = 0;
    // Borrowed from the document and set in SetUp; while it is null, SnapTime finds nothing.
    SSnapMgr* m_pSnaps = nullptr;
};

// A project with three tracks (audio, audio, group), its document controller
// and the two views, 10 pixels a second from 0 s.
class TimelineLanesTest : public tf::test::TimelineDocumentTest {
protected:
    void SetUp() override
    {
        // The base class must run first, as the project and document used below come from it. A
        // fatal failure there ends this method too.
        ASSERT_NO_FATAL_FAILURE(TimelineDocumentTest::SetUp());
        const uint32_t usages[3] = {SSeqTrackBase::kUsageAudio, SSeqTrackBase::kUsageAudio, SSeqTrackBase::kUsageGroup};
        for (int t = 0; t < 3; ++t) {
            boost::shared_ptr<SSeqTrack> track(new SSeqTrack(usages[t], nullptr));
            // Both the project's track and m_Tracks refer to the new track, so a test can go on
            // using it by index.
            ASSERT_TRUE(m_pProject->GetTrack()->AddChildTrack(track));
            m_Tracks[t] = track;
        }
        m_HeaderHost.setSize(200, 800);
        m_LaneHost.setSize(800, 800);
        m_Headers.SetView(&m_HeaderHost);
        m_Lanes.SetView(&m_LaneHost);
        m_Lanes.SetMaxRange(STime(0.0), STime(600.0));
        // One pixel is 0.1 s, so the 800 pixel wide view shows 0 to 80 s, and a range of 2 to 10 s
        // covers columns 20 to 100.
        m_Lanes.SetScale(STime(0.1));
        m_Lanes.m_pSnaps = &m_pDoc->GetSnapMgr();
    }
    void TearDown() override
    {
        // The rows go while the document still exists, because a lane taken out of its view has to
        // unregister its snap points from the document's snap manager.
        m_Lanes.RemoveAll();
        m_Headers.RemoveAll();
        TimelineDocumentTest::TearDown();
    }

    // A header and lane pair for track t at the given height, initialised
    // as the header view does, stacked below the pairs made before.
    template <typename Lane> Lane* MakePair(int t, int32_t height = 100)
    {
        // Height and expansion are stored in the track's view settings before the pair is made, so
        // the row comes up at the wanted height.
        SViewExtras* settings = tf::test::TrackViewExtras(*m_Tracks[t]);
        // EXPECT with a null check is used because the fatal ASSERT macros work only in functions
        // returning void.
        EXPECT_NE(settings, nullptr);
        if (settings != nullptr) {
            settings->SetExpandTrack(2);
            settings->SetTrackHeight(uint32_t(height));
        }
        // The fixture deletes neither the lane nor the header itself; tests use the returned
        // pointer only until the views are emptied.
        auto* lane = new Lane;
        tf::test::AddTrackPair(m_Tracks[t], m_pDoc.get(), m_Headers, new tf::test::TimelineTestHeader, m_Lanes, lane);
        // Both views are arranged after each new pair, so GetTop of the returned lane is already
        // its final position.
        m_Headers.ArrangeItems();
        m_Lanes.ArrangeItems();
        return lane;
    }

    // Takes over the raw pointer, which the caller must not wrap in a second shared pointer. Start
    // and length are in seconds.
    SElementPtr AddElement(int t, SElementBase* element, double start, double length)
    {
        SElementPtr shared(element);
        shared->SetDuration(STime(length));
        m_Tracks[t]->AddElement(shared, STime(start));
        return shared;
    }

    // The cue is 8 s long, so a start at 2 s gives the range 2 to 10 s that the lane tests
    // measure. Only the timing flag decides whether the row gets lanes.
    SElementPtr AddTimedCue(int t, double start, bool timing)
    {
        SElementPtr cue = m_Tracks[t]->CreateElement(SElementBase::kVantrelElement, STime(start));
        EXPECT_TRUE(cue);
        m_Tracks[t]->SetElementLength(cue, STime(8.0));
        if (auto* vantrel = dynamic_cast<SSeqElementVantrel*>(cue.get()))
            vantrel->SetTimingControlEnabled(timing);
        // Delivers the changes made while building the cue, so that they do not mix with the
        // changes a test makes later.
        SBroadcast::Get()->BroadcastAllWaiting();
        return cue;
    }

    // Walks to the right from 0 s, starting each search at the point found last. This ends only
    // because FindFirstSnapRight looks strictly past the given time; a point at exactly 0 s is
    // therefore not listed, and points sharing one time count once.
    std::vector<STime> SnapTimes(eSnapContext context, SSnapMgr::ClientId client)
    {
        std::vector<STime> times;
        for (STime t(0.0); t < STime(100.0);) {
            SSnapItem* next = m_pDoc->GetSnapMgr().FindFirstSnapRight(t, context, client);
            if (next == nullptr)
                break;
            times.push_back(next->m_Time);
            t = next->m_Time;
        }
        return times;
    }

    boost::shared_ptr<SSeqTrack> m_Tracks[3];
    juce::Component m_HeaderHost;
    juce::Component m_LaneHost;
    STimelineView m_Headers;
    TimelineLanesView m_Lanes;
};
} // namespace

TEST_F(TimelineLanesTest, AudioAndGroupItemsSetTheirMarginsAndValueScale)
{
    // A first row is placed above the tested ones so that their top is not 0. A rectangle computed
    // without adding the row's top would otherwise still pass.
    MakePair<SAudioItem>(0);
    auto* audio = MakePair<SAudioItem>(1);
    auto* group = MakePair<STrackGroup>(2);
    EXPECT_EQ(audio->GetTag(), 4);
    EXPECT_EQ(group->GetTag(), 3);
    for (STrackItem* item : {static_cast<STrackItem*>(audio), static_cast<STrackItem*>(group)}) {
        ASSERT_GT(item->GetTop(), 0);
        EXPECT_EQ(item->GetHeight(), 100);
        EXPECT_EQ(item->GetTopIndent(), item->GetTop() + 2);
        EXPECT_EQ(item->GetBottomIndent(), item->GetBottom() - 2);
        // The waveform's top value lies 16 rows below the top; its bottom on
        // the base row (the margin's last row, or the separator of a group).
        EXPECT_EQ(item->ValueToV(0.8f), item->GetTop() + 16);
        // With no cue the audio row has separator offset 0 and draws down to the margin. The group
        // row has a separator even then, because its mood lane takes the bottom rows.
        const int32_t base = item->GetSeparatorOffset() > 0 ? item->GetSeparator() : item->GetBottomIndent();
        EXPECT_EQ(item->ValueToV(-0.8f), base);
        EXPECT_FLOAT_EQ(item->GetVolumeRange().GetEnd(), 1.41f);
        EXPECT_FLOAT_EQ(item->GetUnityGain(), 1.0f);
    }
}

TEST_F(TimelineLanesTest, LanesOnlyWithATimedCue)
{
    struct Case {
        bool cue;
        bool timing;
    };
    // The case without a cue must come first: the cue added in the second pass stays on the track.
    for (const Case& c : {Case{false, false}, Case{true, false}}) {
        if (c.cue)
            AddTimedCue(1, 2.0, c.timing);
        MakePair<SAudioItem>(0);
        auto* item = MakePair<SAudioItem>(1);
        EXPECT_EQ(item->GetSeparatorOffset(), 0) << c.cue;
        EXPECT_FALSE(item->HasLanes());
        EXPECT_TRUE(item->GetLanesRect().IsEmpty());
        EXPECT_TRUE(item->GetBlockStripRect(SRangeTime(STime(2.0), STime(10.0))).IsEmpty());
        EXPECT_TRUE(item->GetSectionLabelRect(STime(3.0)).IsEmpty());
        EXPECT_TRUE(item->GetBlockRect(30, 60).IsEmpty());
        // With no lanes the elements get the full row, while their own rectangles still keep the
        // margins.
        EXPECT_EQ(item->GetElementAreaRect(), item->GetItemRect());
        const SRangeTime range(STime(2.0), STime(10.0));
        EXPECT_EQ(item->GetElementRect(range), item->RangeToMargin(range));
        for (int32_t row = item->GetTop(); row <= item->GetBottom(); ++row) {
            EXPECT_FALSE(item->IsInSectionLane(SPoint(50, row))) << row;
            EXPECT_FALSE(item->IsInBlockLane(SPoint(50, row))) << row;
        }
        // Empties both views so that the next pass builds its rows anew and the tested one is
        // again second from the top.
        m_Lanes.RemoveAll();
        m_Headers.RemoveAll();
    }
}

TEST_F(TimelineLanesTest, TimedCueSplitsTheRowIntoLanes)
{
    AddTimedCue(1, 2.0, true);
    MakePair<SAudioItem>(0);
    auto* item = MakePair<SAudioItem>(1);
    const int32_t t = item->GetTop();
    ASSERT_TRUE(item->HasLanes());
    // Row height less the bottom margin of 2 and the 24 rows of the lanes: 100 - 2 - 24 = 74.
    ASSERT_EQ(item->GetSeparatorOffset(), 100 - 2 - 24);
    const int32_t s = item->GetSeparator();

    // Rows relative to the separator: the section lane's 14 rows, the block
    // lane from 10 rows below to the last row above the bottom margin.
    struct Case {
        int32_t row;
        bool section;
        bool block;
    };
    // With s at t + 74, the section lane covers t + 74 to t + 87 and the block lane t + 84 to t +
    // 96. Rows t + 84 to t + 87 belong to both, so a caller that tests the two lanes has to decide
    // which comes first.
    const Case cases[] = {
        {s - 1, false, false}, {s, true, false},      {s + 9, true, false},  {s + 10, true, true},
        {s + 13, true, true},  {s + 14, false, true}, {t + 96, false, true}, {t + 97, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(item->IsInSectionLane(SPoint(300, c.row)), c.section) << c.row - s;
        EXPECT_EQ(item->IsInBlockLane(SPoint(300, c.row)), c.block) << c.row - s;
    }

    // At 10 pixels a second this range gives columns 20 to 100. The label at 3 s is centred on
    // column 30 and reaches 6 columns to each side, hence 24 to 36.
    const SRangeTime range(STime(2.0), STime(10.0));
    EXPECT_EQ(item->GetElementAreaRect(), SRect(0, t, 800, s));
    EXPECT_EQ(item->GetLanesRect(), SRect(0, s, 800, t + 99));
    EXPECT_EQ(item->GetElementRect(range), SRect(20, t + 2, 100, s));
    EXPECT_EQ(item->GetBlockStripRect(range), SRect(20, s, 100, t + 97));
    EXPECT_EQ(item->GetSectionLabelRect(STime(3.0)), SRect(24, s, 36, s + 14));
    // GetBlockRect takes columns, not times, and adds only the rows of the block lane.
    EXPECT_EQ(item->GetBlockRect(30, 60), SRect(30, s + 10, 60, t + 97));

    // The volume curve keeps 16 rows above the separator and the data offset.
    EXPECT_FLOAT_EQ(item->GetVolumeValuesPerPixel(), 1.41f / float(item->GetSeparatorOffset() - 32));
    item->SetHeight(20); // too low for lanes: the separator goes negative
    EXPECT_FALSE(item->HasLanes());
    EXPECT_FALSE(item->IsInSectionLane(SPoint(300, t + 1)));
    // With the separator at 20 - 2 - 24 = -6, the formula above would divide by -38. The row falls
    // back to 1 per pixel, which keeps the scale positive.
    EXPECT_FLOAT_EQ(item->GetVolumeValuesPerPixel(), 1.0f);
}

TEST_F(TimelineLanesTest, HitTestsFindElementsBlocksAndLabels)
{
    const SElementPtr wide = AddElement(1, new TimelineLanesElement, 2.0, 4.0);
    const SElementPtr thin = AddElement(1, new TimelineLanesElement, 10.0, 0.2); // 2 pixels
    MakePair<SAudioItem>(0);
    auto* item = MakePair<SAudioItem>(1);
    const int32_t y = item->GetMiddle();
    struct Case {
        int32_t x;
        bool widen;
        SElementPtr expected;
    };
    // The wide element covers columns 20 to 59, its end column 60 being outside. The thin one
    // covers 100 and 101; with widening it is also hit at 98 and at 104, but no longer at 105.
    const Case cases[] = {
        {25, false, wide},    {59, false, wide}, {60, false, nullptr}, {100, false, thin},
        {98, false, nullptr}, {98, true, thin},  {104, true, thin},    {105, true, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(item->FindElementAt(SPoint(c.x, y), c.widen), c.expected) << c.x << " " << c.widen;
    // The column alone would hit the wide element, but the point lies one row above the item.
    EXPECT_FALSE(item->FindElementAt(SPoint(25, item->GetTop() - 1), false));

    EXPECT_TRUE(STrackItem::CanExtend(wide, true));
    EXPECT_TRUE(STrackItem::CanExtend(wide, false));
    // An empty element pointer is allowed and simply cannot be extended.
    EXPECT_FALSE(STrackItem::CanExtend(SElementPtr(), true));
    // Without lanes no block and no label is ever found.
    EXPECT_EQ(item->FindBlockAt(wide, SPoint(35, item->GetBottom() - 4)), nullptr);
}

TEST_F(TimelineLanesTest, SnapPointsOfElementEdgesBlocksAndDownbeats)
{
    const SElementPtr element = AddElement(1, new TimelineLanesElement, 10.0, 4.0);
    MakePair<SAudioItem>(0);
    auto* item = MakePair<SAudioItem>(1);
    // The item has its own non-zero client id once it is in the view; the tests pass 0 when they
    // ask for no particular client.
    ASSERT_NE(item->GetSnapClient(), 0u);
    item->RefreshSnapPoints();
    SSnapMgr& snaps = m_pDoc->GetSnapMgr();

    struct Point {
        double time;
        uint32_t kind;
    };
    // Particle times are added to the element's start: 10 + 1 and 10 + 2 give the two points of
    // kind 4. The beat at 12.5 s is missing because it is no downbeat, and the fade-in at 10.5 s
    // because fades give no snap point, even with the flag set.
    const Point expected[] = {{10.0, 2}, {11.0, 4}, {12.0, 4}, {14.0, 3}};
    std::vector<STime> times = SnapTimes(kSnapGeneral, 0);
    // A fatal check, since the loop below indexes expected by the number of points found.
    ASSERT_EQ(times.size(), std::size(expected));
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(times[i], STime(expected[i].time));
        // The small reach keeps a neighbouring point, at least 1 s away, from passing for the
        // expected one.
        const SSnapItem* found = snaps.FindSnap(STime(expected[i].time), kSnapGlobalAndGeneral, STime(0.01));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->m_Kind, expected[i].kind) << expected[i].time;
    }
    // Registered in the tracks' context: the markers' context does not see them.
    EXPECT_TRUE(SnapTimes(kSnapGlobal, 0).empty());

    // A selected element leaves its block points out while a move runs, and
    // only then; its edges stay.
    struct Case {
        bool selected;
        bool moving;
        size_t points;
    };
    // Four points are registered when the loop starts, so the first case, with only the edges at
    // 10 and 14 s left, also shows that a refresh removes old points. The last case leaves four
    // again, which the check after removal needs.
    for (const Case& c : {Case{true, true, 2}, Case{true, false, 4}, Case{false, true, 4}}) {
        element->SetSelected(c.selected);
        m_Lanes.m_bMoveRunning = c.moving;
        item->RefreshSnapPoints();
        EXPECT_EQ(SnapTimes(kSnapGeneral, 0).size(), c.points) << c.selected << c.moving;
    }

    // Taking the item out of the view unregisters it.
    ASSERT_TRUE(m_Lanes.RemoveItem(item, true));
    EXPECT_TRUE(SnapTimes(kSnapGeneral, 0).empty());
}

TEST_F(TimelineLanesTest, TrackChangesRedrawWhatChanged)
{
    const SElementPtr cue = AddTimedCue(1, 2.0, false);
    const SElementPtr element = AddElement(1, new TimelineLanesElement, 20.0, 4.0);
    SBroadcast::Get()->BroadcastAllWaiting();
    MakePair<SAudioItem>(0);
    auto* item = MakePair<SAudioItem>(1);
    const SRect whole = item->GetItemRect();

    // Values of an element changed, the lanes did not: only its range.
    m_Lanes.m_Redrawn.clear();
    // The edit is still waiting to be broadcast, and until then the track keeps the range it
    // touched. The handler is called by hand in that window; flushing first would lose the range
    // and make the row redraw as a whole.
    ASSERT_TRUE(element->SetBlockVolume(0.5f));
    ASSERT_NE(m_Tracks[1]->GetOriginalRange(), nullptr);
    EXPECT_TRUE(item->OnTrackChanged(m_Tracks[1].get(), 8));
    SRect range = item->RangeToRect(element->GetRange());
    // The redraw reaches 3 columns and 1 row past the element. For 20 to 24 s, columns 200 to 240
    // become 197 to 243.
    range.InflateRect(3, 1);
    ASSERT_EQ(m_Lanes.m_Redrawn.size(), 1u);
    EXPECT_EQ(m_Lanes.m_Redrawn[0], range);
    EXPECT_EQ(item->GetSeparatorOffset(), 0);
    // Ends the window: the range is dropped, and the next edit starts with one of its own.
    SBroadcast::Get()->BroadcastAllWaiting();

    // A move of an element redraws its range and refreshes the snap points.
    m_Lanes.m_Redrawn.clear();
    m_Tracks[1]->SlideElementGroup({element}, STime(2.0));
    ASSERT_NE(m_Tracks[1]->GetOriginalRange(), nullptr);
    EXPECT_TRUE(item->OnTrackChanged(m_Tracks[1].get(), 4));
    ASSERT_EQ(m_Lanes.m_Redrawn.size(), 1u);
    // The exact rectangle of a move is left open; the check asks only that it is not the whole
    // row.
    EXPECT_NE(m_Lanes.m_Redrawn[0], whole);
    EXPECT_NE(m_pDoc->GetSnapMgr().FindSnap(STime(22.0), kSnapGeneral, STime(0.01)), nullptr);
    SBroadcast::Get()->BroadcastAllWaiting();

    // Timing control switched on: the lanes appear and the whole row is redrawn.
    m_Lanes.m_Redrawn.clear();
    dynamic_cast<SSeqElementVantrel*>(cue.get())->SetTimingControlEnabled(true);
    EXPECT_TRUE(item->OnTrackChanged(m_Tracks[1].get(), 8));
    EXPECT_EQ(item->GetSeparatorOffset(), 74);
    EXPECT_TRUE(item->HasLanes());
    ASSERT_FALSE(m_Lanes.m_Redrawn.empty());
    // Only the last request is compared, as the handler may have asked for smaller areas before
    // it.
    EXPECT_EQ(m_Lanes.m_Redrawn.back(), whole);
    SBroadcast::Get()->BroadcastAllWaiting();

    // Without a cached range the whole row; other tracks are not the item's.
    m_Lanes.m_Redrawn.clear();
    // The broadcast just above cleared the range, which is what this case needs.
    ASSERT_EQ(m_Tracks[1]->GetOriginalRange(), nullptr);
    EXPECT_TRUE(item->OnTrackChanged(m_Tracks[1].get(), 16));
    ASSERT_EQ(m_Lanes.m_Redrawn.size(), 1u);
    EXPECT_EQ(m_Lanes.m_Redrawn[0], whole);
    m_Lanes.m_Redrawn.clear();
    // The return value tells whether the change belonged to this item. For another track it is
    // false and nothing is redrawn.
    EXPECT_FALSE(item->OnTrackChanged(m_Tracks[0].get(), 8));
    EXPECT_TRUE(m_Lanes.m_Redrawn.empty());

    // The header's volume track: redrawn, and left on offer to the others.
    const SSeqTrackBasePtr volume = m_Tracks[1]->GetVolumeTrackSP();
    // Here false does not mean that nothing happened: the row is redrawn, yet the change is not
    // claimed.
    EXPECT_FALSE(item->OnTrackChanged(volume.get(), SParamBase::kParamAdded));
    ASSERT_EQ(m_Lanes.m_Redrawn.size(), 1u);
    EXPECT_EQ(m_Lanes.m_Redrawn[0], whole);
}

TEST_F(TimelineLanesTest, TheFirstTrackItemLoadsTheMarkImagesForAll)
{
    // The item needs no view, header or track to load the images; constructing it is enough.
    SAudioItem first;
    const STimelineImage* images[STrackItem::kMarkCount];
    for (int32_t i = 0; i < STrackItem::kMarkCount; ++i) {
        images[i] = STrackItem::GetMarkImage(STrackItem::eMarkImage(i));
        ASSERT_NE(images[i], nullptr) << i;
        // Each one found its picture.
        EXPECT_GT(images[i]->GetWidth(), 0) << i;
        EXPECT_GT(images[i]->GetHeight(), 0) << i;
        // Comparing each image with those before it makes sure that no two marks share one object.
        for (int32_t j = 0; j < i; ++j)
            EXPECT_NE(images[i], images[j]);
    }
    SAudioItem second;
    STrackGroup group;
    // The same pointers are expected, so later items of either kind reuse the loaded images
    // instead of replacing them.
    for (int32_t i = 0; i < STrackItem::kMarkCount; ++i)
        EXPECT_EQ(STrackItem::GetMarkImage(STrackItem::eMarkImage(i)), images[i]) << i;
    // The count is one past the last valid index and gives null.
    EXPECT_EQ(STrackItem::GetMarkImage(STrackItem::kMarkCount), nullptr);
}

TEST_F(TimelineLanesTest, DragOverAnAudioRow)
{
    struct Case {
        bool locked;
        bool canDrop;
        bool accepted;
    };
    const Case cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        // Selection starts on the other track in each pass, so finding it on track 0 afterwards
        // can only come from an accepted drag.
        m_Tracks[0]->SetSelected(false);
        m_Tracks[1]->SetSelected(true);
        m_Tracks[0]->SetLocked(c.locked);
        auto* item = MakePair<SAudioItem>(0);
        m_Lanes.m_bCanDrop = c.canDrop;
        m_Lanes.m_DropTime = STime(-5.0);
        // A dropped cue of 3 s, grabbed 5 pixels into it.
        m_Lanes.m_MoveGhosts.assign(1, SMoveGhost(STime(0.0), STime(3.0)));
        // The grab offset is subtracted from the pointer column: 105 - 5 = 100, so the ghost
        // starts at 10 s and, being 3 s long, ends at 13 s.
        m_Lanes.m_GrabOffset = 5;

        EXPECT_EQ(item->OnDragOver(SPoint(105, item->GetMiddle()), 0), c.accepted);
        SBroadcast::Get()->BroadcastAllWaiting();
        EXPECT_EQ(m_Tracks[0]->IsSelected(), c.accepted);
        EXPECT_EQ(m_Tracks[1]->IsSelected(), !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(m_Lanes.m_MoveGhosts.front().m_CurrentStart, STime(10.0));
            EXPECT_EQ(m_Lanes.m_MoveGhosts.front().m_CurrentEnd, STime(13.0));
            EXPECT_EQ(m_Lanes.m_DropTime, STime(10.0));
        } else {
            // A refused drag must leave no trace: no drop time is passed on and the ghost stays
            // where it was.
            EXPECT_EQ(m_Lanes.m_DropTime, STime(-5.0));
            EXPECT_EQ(m_Lanes.m_MoveGhosts.front().m_CurrentStart, STime(0.0));
        }
        m_Tracks[0]->SetLocked(false);
        m_Lanes.RemoveAll();
        m_Headers.RemoveAll();
    }

    // A bare track lane has no drop of its own; a lane outside an elements
    // view refuses too.
    STimelineView plain;
    // Header and lane are linked by hand because MakePair puts its lanes into m_Lanes, which is a
    // host, while this lane has to sit in a plain view.
    auto* header = new tf::test::TimelineTestHeader;
    auto* loose = new SAudioItem;
    header->SetTrack(m_Tracks[0]);
    header->SetElementItem(loose);
    loose->SetHeader(header);
    m_Headers.AddItem(header);
    plain.AddItem(loose);
    EXPECT_FALSE(loose->OnDragOver(SPoint(105, loose->GetMiddle()), 0));
    m_Headers.RemoveAll();
}

TEST_F(TimelineLanesTest, DroppedGhostsSnapByTheirEdgesOrAlignTimes)
{
    AddElement(0, new TimelineLanesElement, 30.0, 4.0); // edges at 30 and 34, blocks at 31 and 32
    auto* other = MakePair<SAudioItem>(0);
    auto* item = MakePair<SAudioItem>(1);
    // Registers the points of row 0, which the ghost dragged over row 1 then snaps to. Snapping
    // therefore works across rows.
    other->RefreshSnapPoints();
    m_Lanes.m_bMoveRunning = true;

    struct Case {
        int32_t x;
        std::vector<double> align;
        double start;
        double snap;
    };
    // With no grab offset the column gives the start directly. Column 288 is 28.8 s, so the end at
    // 33.8 s snaps to 34 s and the start follows to 29 s. At 24.5 s the end, 29.5 s, is 0.5 s from
    // the nearest point and too far. The align time puts 24.5 + 6.4 = 30.9 s within reach of 31 s,
    // which moves the start to 24.6 s.
    const Case cases[] = {
        {299, {}, 30.0, 30.0},    // the start snaps to the other track's element start
        {288, {}, 29.0, 34.0},    // the end (start + 5 s) snaps to its end
        {245, {}, 24.5, -1.0},    // nothing near: no snap
        {245, {6.4}, 24.6, 31.0}, // an align point 6.4 s in snaps to a block start
    };
    for (const Case& c : cases) {
        SMoveGhost ghost(STime(0.0), STime(5.0));
        for (double a : c.align)
            ghost.m_AlignTimes.push_back(STime(a));
        m_Lanes.m_MoveGhosts.assign(1, ghost);
        m_Lanes.m_GrabOffset = 0;
        ASSERT_TRUE(item->OnDragOver(SPoint(c.x, item->GetMiddle()), 0)) << c.x;
        EXPECT_NEAR(m_Lanes.m_MoveGhosts.front().m_CurrentStart.GetDoubleValue(), c.start, 1e-6) << c.x;
        EXPECT_NEAR(m_Lanes.m_MoveGhosts.front().m_SnapTime.GetDoubleValue(), c.snap, 1e-6) << c.x;
        // The view is told the start after snapping, not the raw pointer time.
        EXPECT_EQ(m_Lanes.m_MoveTime, m_Lanes.m_MoveGhosts.front().m_CurrentStart);
    }
    // The ghosts never start before the timeline's start.
    m_Lanes.m_MoveGhosts.assign(1, SMoveGhost(STime(0.0), STime(5.0)));
    m_Lanes.m_GrabOffset = 100;
    // The pointer alone would put the start at (20 - 100) / 10 = -8 s, which is raised to 0.
    ASSERT_TRUE(item->OnDragOver(SPoint(20, item->GetMiddle()), 0));
    EXPECT_EQ(m_Lanes.m_MoveGhosts.front().m_CurrentStart, STime(0.0));
}

TEST_F(TimelineLanesTest, OwnGhostsMoveResetAndClear)
{
    const SElementPtr a = AddElement(1, new TimelineLanesElement, 5.0, 4.0);
    const SElementPtr b = AddElement(1, new TimelineLanesElement, 20.0, 4.0);
    AddElement(1, new TimelineLanesElement, 40.0, 4.0); // not selected: no ghost
    a->SetSelected(true);
    b->SetSelected(true);
    MakePair<SAudioItem>(0);
    auto* item = MakePair<SAudioItem>(1);

    // One ghost is made for each selected element, in time order, so index 0 is the element at 5 s
    // and index 1 the one at 20 s.
    item->BeginMoveFromView();
    ASSERT_EQ(item->GetGhosts().size(), 2u);
    item->OffsetGhosts(STime(3.0), true);
    EXPECT_EQ(item->GetGhosts()[0].m_CurrentStart, STime(8.0));
    EXPECT_EQ(item->GetGhosts()[1].m_CurrentEnd, STime(27.0));
    // Offsetting changes only the current times. The original ones are kept, and ResetGhosts goes
    // back to them.
    EXPECT_EQ(item->GetGhosts()[1].m_OriginalStart, STime(20.0));
    EXPECT_EQ(item->GetGestureTime(), STime(3.0));
    EXPECT_TRUE(item->AreGhostsMoved());

    // No ghost may start before the timeline: -100 s is raised to -5 s.
    STime offset(-100.0);
    // The ghosts have already been shifted by 3 s, yet the limit is -5 s and not -8 s: it is
    // measured from the earliest original start, so the offset counts from where the move began.
    item->ClampGhostDelta(offset);
    EXPECT_EQ(offset, STime(-5.0));
    offset = STime(-2.0);
    item->ClampGhostDelta(offset);
    EXPECT_EQ(offset, STime(-2.0));

    item->ResetGhosts();
    EXPECT_EQ(item->GetGhosts()[0].m_CurrentStart, STime(5.0));
    EXPECT_FALSE(item->AreGhostsMoved());
    // A second start while ghosts exist adds none.
    item->BeginMoveFromView();
    EXPECT_EQ(item->GetGhosts().size(), 2u);

    m_Lanes.m_Redrawn.clear();
    item->InvalidateGhosts();
    EXPECT_TRUE(item->GetGhosts().empty());
    // One redraw for each ghost, requested before the list is emptied.
    EXPECT_EQ(m_Lanes.m_Redrawn.size(), 2u);
    // With no ghosts there is no gesture time, shown by -1 s. AreGhostsMoved answers true for an
    // empty list, so callers cannot take it as proof that ghosts exist.
    EXPECT_EQ(item->GetGestureTime(), STime(-1.0));
    EXPECT_TRUE(item->AreGhostsMoved());

    // A locked track takes part in no move.
    m_Tracks[1]->SetLocked(true);
    // Both elements are still selected, so only the lock keeps ghosts from being made.
    item->BeginMoveFromView();
    EXPECT_TRUE(item->GetGhosts().empty());
}

TEST_F(TimelineLanesTest, GroupRowSplitsAboveItsMoodLane)
{
    struct Case {
        bool timed;
        int32_t separator;
    };
    // Height 100, bottom margin 2: the mood lane takes rows 75 ... 96.
    for (const Case& c : {Case{false, 100 - 2 - 22}, Case{true, 100 - 2 - 46}}) {
        if (c.timed)
            AddTimedCue(2, 2.0, true);
        MakePair<SAudioItem>(0);
        auto* group = MakePair<STrackGroup>(2);
        const int32_t t = group->GetTop();
        EXPECT_EQ(group->IsSplitMode(), c.timed);
        EXPECT_EQ(group->GetSeparatorOffset(), c.separator);
        // Without lanes the elements end where the mood lane begins, at row 75, one row above the
        // separator offset of 76. With lanes they end at the separator.
        const int32_t areaBottom = c.timed ? t + c.separator : t + 75;
        EXPECT_EQ(group->GetElementAreaRect(), SRect(0, t, 800, areaBottom));
        EXPECT_EQ(group->GetElementRect(SRangeTime(STime(2.0), STime(10.0))), SRect(20, t + 2, 100, areaBottom));
        EXPECT_FALSE(group->IsInMoodLane(SPoint(10, t + 74)));
        EXPECT_TRUE(group->IsInMoodLane(SPoint(10, t + 75)));
        EXPECT_TRUE(group->IsInMoodLane(SPoint(10, t + 96)));
        EXPECT_FALSE(group->IsInMoodLane(SPoint(10, t + 97)));
        // The mood rectangle starts one row below the lane's first row: row 75 counts for hits but
        // carries no mood.
        EXPECT_EQ(group->GetMoodRect(STime(2.0), STime(10.0)), SRect(20, t + 76, 100, t + 97));
        if (c.timed) {
            // The lanes cover t + 52 to t + 74 and the block lane starts at t + 62. In a group
            // they stop at the mood lane, where an audio row's go down to the margin.
            const int32_t s = t + c.separator;
            EXPECT_EQ(group->GetLanesRect(), SRect(0, s, 800, t + 75));
            EXPECT_EQ(group->GetBlockRect(30, 40), SRect(30, s + 10, 40, t + 75));
            EXPECT_FALSE(group->IsInBlockLane(SPoint(10, s + 9)));
            EXPECT_TRUE(group->IsInBlockLane(SPoint(10, s + 10)));
            EXPECT_TRUE(group->IsInBlockLane(SPoint(10, t + 74)));
            EXPECT_FALSE(group->IsInBlockLane(SPoint(10, t + 75)));
            EXPECT_TRUE(group->IsInSectionLane(SPoint(10, s)));
        } else {
            EXPECT_TRUE(group->GetLanesRect().IsEmpty());
            EXPECT_TRUE(group->GetBlockStripRect(SRangeTime(STime(2.0), STime(10.0))).IsEmpty());
            for (int32_t row = t; row <= group->GetBottom(); ++row)
                EXPECT_FALSE(group->IsInBlockLane(SPoint(10, row))) << row;
        }
        m_Lanes.RemoveAll();
        m_Headers.RemoveAll();
    }
}

TEST_F(TimelineLanesTest, MoodLaneDrawsMoodsBoundariesAndTransitions)
{
    // The raw pointer is kept beside the shared one to reach the mix track; cue keeps the element
    // alive.
    auto* element = new TimelineLanesMoodElement;
    const SElementPtr cue = AddElement(2, element, 2.0, 10.0); // columns 20 ... 120
    SMixTrack* mixes = element->GetMixTrackSPtr().get();
    ASSERT_NE(mixes, nullptr);
    // Two moods: from the cue's start, and from 6 s on (4 s into the cue).
    boost::shared_ptr<SMixParam> first(new SMixParam(STime(0.0)));
    boost::shared_ptr<SMixParam> second(new SMixParam(STime(4.0)));
    ASSERT_TRUE(mixes->AddParam(SParamPtr(first)));
    ASSERT_TRUE(mixes->AddParam(SParamPtr(second)));
    ASSERT_EQ(mixes->GetNumParams(), 2u);
    // The transition lies at the end of the first mood, so it covers 4 to 6 s, columns 40 to 60.
    first->SetTransitionDuration(STime(2.0)); // 20 pixels
    second->SetSelected(true);
    SBroadcast::Get()->BroadcastAllWaiting();

    MakePair<SAudioItem>(0);
    auto* group = MakePair<STrackGroup>(2);
    const int32_t t = group->GetTop();
    ASSERT_EQ(group->GetMoodRect(cue->GetStart(), cue->GetEnd()), SRect(20, t + 76, 120, t + 97))
        << cue->GetStart().GetDoubleValue() << " " << cue->GetEnd().GetDoubleValue();
    // Columns turn back into times: 30 is 3 s, in the first mood, and 70 is 7 s, in the second.
    // Column 130 is past the cue's end at 12 s, and row t + 60 is above the mood lane.
    EXPECT_EQ(group->FindMoodAt(SPoint(30, t + 80)), first);
    EXPECT_EQ(group->FindMoodAt(SPoint(70, t + 80)), second);
    EXPECT_FALSE(group->FindMoodAt(SPoint(130, t + 80)));
    EXPECT_FALSE(group->FindMoodAt(SPoint(30, t + 60)));

    // The row paints at its place in the view, so the image must reach down past the row's top.
    juce::Image image(juce::Image::ARGB, 200, t + 100, true);
    {
        // The block ends the Graphics object before pixels are read, so that drawing is finished
        // by then.
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        SDraw d(g);
        group->DrawElementBack(d, cue, SRect(0, 0, 200, t + 100));
    }
    // Mood rows t + 76 ... t + 96. The first mood 21 ... 60 (inset 1), the
    // second 60 ... 119.
    struct Case {
        int32_t x;
        int32_t row;
        int32_t entry; // -1: not painted
    };
    // The triangle's slope runs roughly from column 40 at the lane's top to column 60 at its
    // bottom. Column 57 is thus still inside at row t + 90, while column 45 at row t + 95 is below
    // the slope and shows the mood's body.
    const Case cases[] = {
        {30, t + 90, 82},  // the first mood's body
        {57, t + 90, 87},  // the transition's triangle against its right edge
        {56, t + 78, 87},  // and near the top
        {45, t + 95, 82},  // below the triangle's slope
        {90, t + 76, 48},  // the selected mood's frame
        {90, t + 90, 82},  // its body
        {125, t + 90, -1}, // beyond the element
    };
    for (const Case& c : cases) {
        const juce::Colour expected = c.entry < 0 ? juce::Colours::white : tf::test::TimelineColor(c.entry);
        EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(c.x, c.row), expected))
            << c.x << "," << c.row - t << " " << image.getPixelAt(c.x, c.row).toString();
    }
    // The element's box above the lane, in the element colour.
    EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(70, t + 40), tf::test::TimelineColor(45)));

    // A change of the mixes redraws the mood lane across the view.
    m_Lanes.m_Redrawn.clear();
    EXPECT_TRUE(group->OnTrackChanged(m_Tracks[2].get(), SParamBase::kParamSelection));
    ASSERT_FALSE(m_Lanes.m_Redrawn.empty());
    // The area spans the full view width and runs from the lane's first row through the bottom
    // margin, whichever mood has changed.
    EXPECT_EQ(m_Lanes.m_Redrawn.front(), SRect(0, t + 75, 800, t + 99));
}
