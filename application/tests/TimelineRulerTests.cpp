// The ruler pane of a document: the ruler with its playhead (locating,
// scrubbing, playing on JACK's dummy back end), the marker lane under it,
// and the corner pane's heading, drawn into images.
#include "CDeviceManager.h"
#include "JackDevice.h"
#include "SBroadcast.h"
#include "SDraw.h"
#include "SElementMarker.h"
#include "SElementsMarkersItem.h"
#include "SElementsRulerItem.h"
#include "SInfoLabelItem.h"
#include "SJuceSoundEngine.h"
#include "SMessageListener.h"
#include "SSeqTrack.h"
#include "SSeqTrackEdit.h"
#include "SSoundController.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimelineViewElementsTitle.h"
#include "STimelineViewInfoTitle.h"
#include "TestSupport.h"
#include "TimelineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A ruler pane that records what it is asked to redraw.
class TimelineRulerPane : public STimelineViewElementsTitle {
public:
    // Notes the rectangle and passes it on, so the pane still redraws as usual while the test can
    // check how much was asked for.
    void Invalidate(const SRect& r) override
    {
        redrawn.push_back(r);
        STimelineViewElementsTitle::Invalidate(r);
    }
    void Invalidate() override
    {
        ++wholeRedraws;
        STimelineViewElementsTitle::Invalidate();
    }
    // Called just before the step under test, so that redraws from the set-up or from an earlier
    // case are not counted.
    void Forget()
    {
        redrawn.clear();
        wholeRedraws = 0;
    }
    std::vector<SRect> redrawn;
    int wholeRedraws = 0;
};

// Counts the playhead-locate messages of one document.
class TimelineRulerLocateCounter : public SMessageListener {
public:
    // Messages from other senders are not counted, but everything is passed on to the base class.
    // The source has to be set before the count means anything.
    bool OnMessage(int32_t message, SMessageId* id, void* param1, void* param2) override
    {
        if (message == kMsgPlayheadLocate && id == source)
            ++count;
        return SMessageListener::OnMessage(message, id, param1, param2);
    }
    SMessageId* source = nullptr;
    int count = 0;
};

// The whole host of the ruler pane.
const SRect kTimelineRulerWhole(0, 0, 3000, 40);

SBitFlags TimelineRulerNoFlags()
{
    return SBitFlags();
}

// The ruler pane of a document whose range runs from 10 s to 110 s at 20
// columns a second, in a viewport 400 columns wide.
class TimelineRulerTest : public tf::test::TimelineDocumentTest {
protected:
    // The range does not start at zero, so a time such as 0 s is valid for the playhead yet lies
    // before the first time that a click can reach.
    static constexpr double kStart = 10.0;
    static constexpr double kEnd = 110.0;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TimelineDocumentTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(MakePane());
    }
    // The pane holds a pointer to the document as its controller, so it has to go first.
    void TearDown() override
    {
        m_pPane.reset();
        m_pDoc.reset();
        TimelineDocumentTest::TearDown();
    }
    // Kept apart from SetUp because the playback fixture can only build the pane once its sound
    // device is running. View, controller, scale and range are set before Initialize, which makes
    // the ruler and the marker lane from them.
    void MakePane()
    {
        m_Host.setSize(3000, 40);
        m_Port.setSize(400, 40);
        // The false leaves ownership with the fixture: m_Host is a member and must not be deleted
        // by the viewport.
        m_Port.setViewedComponent(&m_Host, false);
        m_pPane = std::make_unique<TimelineRulerPane>();
        m_pPane->SetView(&m_Host);
        m_pPane->SetController(m_pDoc.get());
        // 0.05 s for each column makes 20 columns a second, so the 100 s range takes 2000 of the
        // host's 3000 columns and leaves room for clicks to the right of it.
        m_pPane->SetScale(STime(0.05));
        m_pPane->SetMaxRange(STime(kStart), STime(kEnd));
        m_pPane->Initialize();
        ASSERT_NE(Ruler(), nullptr);
    }

    SElementsRulerItem* Ruler() const { return m_pPane->GetRulerItem(); }
    SElementsMarkersItem* Lane() const { return m_pPane->GetMarkersItem(); }
    SSoundController& Sound() const { return *m_pDoc->GetSoundController(); }
    double SoundTime() const { return Sound().GetTime().GetDoubleValue(); }
    int32_t X(double seconds) const { return m_pPane->TimeToPos(STime(seconds)); }
    // A point on the ruler's middle row, for presses that must hit the ruler and not the lane
    // below it.
    SPoint OnRuler(double seconds) const { return SPoint(X(seconds), Ruler()->GetMiddle()); }
    SSeqTrackEdit& Markers() const
    {
        auto* markers = dynamic_cast<SSeqTrackEdit*>(m_pProject->GetMasterMarkerTrack().get());
        EXPECT_NE(markers, nullptr);
        return *markers;
    }
    // The type is set after the track has created the marker. The queued messages are then
    // delivered, so the lane and the snap points are up to date when this returns.
    SElementPtr AddMarker(double seconds, SElementMarker::eMarkerType type = SElementMarker::kMarkerNone)
    {
        SElementPtr marker = Markers().CreateElement(SElementBase::kMarkerElement, STime(seconds));
        EXPECT_TRUE(marker);
        if (auto* typed = dynamic_cast<SElementMarker*>(marker.get()))
            typed->SetMarkerType(type);
        SBroadcast::Get()->BroadcastAllWaiting();
        return marker;
    }
    // Starts from a transparent image, so pixels that the pane leaves alone can be told from
    // painted ones. The clip is only handed to Draw; the graphics context itself is not clipped.
    juce::Image Paint(STimelineView& pane, const SRect& clip, int width = 3000, int height = 40)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        juce::Graphics g(image);
        SDraw d(g);
        pane.Draw(d, clip);
        return image;
    }
    SSnapItem* SnapAt(double seconds)
    {
        // Looks within a millisecond of the time, much less than one column, and gives null when
        // no snap point is there.
        return m_pDoc->GetSnapMgr().FindSnap(STime(seconds), kSnapGlobalAndGeneral, STime(0.001));
    }
    // Press, and release at the same place or another.
    void Click(const SPoint& press, std::optional<SPoint> release = std::nullopt)
    {
        // Without a release point the button comes up where it went down. Both halves matter,
        // since the ruler locates on the press and again on the release.
        m_pPane->OnLButtonDown(press, TimelineRulerNoFlags());
        m_pPane->OnLButtonUp(release.value_or(press), TimelineRulerNoFlags());
    }

    // Declared in this order so that they are destroyed in reverse: the pane, then the viewport,
    // then the host that both point at.
    juce::Component m_Host;
    juce::Viewport m_Port;
    std::unique_ptr<TimelineRulerPane> m_pPane;
};

// ---- Ruler ------------------------------------------------------------------------------------

TEST_F(TimelineRulerTest, ClicksLocateWithinTheRange)
{
    EXPECT_DOUBLE_EQ(SoundTime(), kStart) << "a playhead before the range starts at its start";
    EXPECT_EQ(Ruler()->GetPlayheadTime(), STime(kStart));
    struct Case {
        const char* name;
        int32_t x;
        double expected;
    };
    // Clicks outside the range are held at its ends: 30 columns left of it would be 1.5 s too
    // early and gives 10 s, 50 columns right of it would be 2.5 s too late and gives 110 s.
    const Case cases[] = {
        {"inside", X(42.0), 42.0},
        {"left of the range", X(kStart) - 30, kStart},
        {"right of the range", X(kEnd) + 50, kEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click(SPoint(c.x, Ruler()->GetMiddle()));
        EXPECT_NEAR(SoundTime(), c.expected, 1e-3);
        EXPECT_FALSE(Ruler()->IsGrabbed());
        EXPECT_FALSE(Sound().IsPlaying()) << "a click while stopped never plays";
    }
    // A press below the ruler lies in the marker lane, which takes it: the
    // ruler is not grabbed and the play position stays.
    const double before = SoundTime();
    // The pane still reports the press as handled, so the return value alone does not tell which
    // item took it; hence the checks on the grab and the time.
    EXPECT_TRUE(m_pPane->OnLButtonDown(SPoint(X(30.0), Ruler()->GetBottom() + 5), TimelineRulerNoFlags()));
    EXPECT_FALSE(Ruler()->IsGrabbed()) << "a press below the ruler is not the ruler's";
    EXPECT_NEAR(SoundTime(), before, 1e-3);
    m_pPane->OnLButtonUp(SPoint(X(30.0), Ruler()->GetBottom() + 5), TimelineRulerNoFlags());
}

TEST_F(TimelineRulerTest, DragFarAboveUngrabsAndComingBackGrabsAgain)
{
    m_pPane->OnLButtonDown(OnRuler(20.0), TimelineRulerNoFlags());
    EXPECT_TRUE(Ruler()->IsGrabbed());
    EXPECT_TRUE(m_pPane->IsMovingContents());
    // The scrub zone reaches 99 rows beyond the ruler on either side. Bottom is exclusive, so
    // Bottom + 98 further down is likewise 99 rows below the last row.
    m_pPane->OnMouseMove(SPoint(X(30.0), Ruler()->GetTop() - 99), TimelineRulerNoFlags());
    EXPECT_TRUE(Ruler()->IsGrabbed());
    EXPECT_NEAR(SoundTime(), 30.0, 1e-3);
    // Leaving the zone drops the grab but does not end the gesture: the button is still down, and
    // the next move inside the zone takes hold again.
    m_pPane->OnMouseMove(SPoint(X(50.0), Ruler()->GetTop() - 100), TimelineRulerNoFlags());
    EXPECT_FALSE(Ruler()->IsGrabbed()) << "100 rows above the ruler lies outside the zone";
    EXPECT_NEAR(SoundTime(), 30.0, 1e-3) << "outside the zone the position stays";
    m_pPane->OnMouseMove(SPoint(X(60.0), Ruler()->GetBottom() + 98), TimelineRulerNoFlags());
    EXPECT_TRUE(Ruler()->IsGrabbed()) << "back within the zone";
    EXPECT_NEAR(SoundTime(), 60.0, 1e-3);
    // The release locates once more at its own column, so the position goes from 60 to 61.
    m_pPane->OnLButtonUp(SPoint(X(61.0), Ruler()->GetBottom() + 98), TimelineRulerNoFlags());
    EXPECT_FALSE(Ruler()->IsGrabbed());
    EXPECT_NEAR(SoundTime(), 61.0, 1e-3);
    m_pPane->OnMouseMove(OnRuler(80.0), TimelineRulerNoFlags());
    EXPECT_NEAR(SoundTime(), 61.0, 1e-3) << "a move after the release scrubs nothing";
}

TEST_F(TimelineRulerTest, SetPlayheadTimeRedrawsOnlyForANewColumn)
{
    // Gives the cases a known start. The time lies before the range and is still stored as 0: the
    // limits that hold for clicks do not apply here.
    Ruler()->SetPlayheadTime(STime(0.0));
    ASSERT_EQ(Ruler()->GetPlayheadTime(), STime(0.0));
    struct Case {
        const char* name;
        double time;
        double stored;
        size_t redraws;
    };
    // The cases build on one another. From 30.0 to 30.01 is only a fifth of a column, so the time
    // is stored but nothing is redrawn. A new column costs two redraws, one for the strip left
    // behind and one for the new strip. Negative times are held at 0.
    const Case cases[] = {
        {"the same time", 0.0, 0.0, 0},           {"a negative time at 0", -2.0, 0.0, 0},
        {"a new column", 30.0, 30.0, 2},          {"the same column", 30.01, 30.01, 0},
        {"the same time again", 30.01, 30.01, 0}, {"another column", 31.0, 31.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pPane->Forget();
        m_pPane->SetPlayheadTime(STime(c.time));
        EXPECT_DOUBLE_EQ(Ruler()->GetPlayheadTime().GetDoubleValue(), c.stored);
        EXPECT_EQ(m_pPane->redrawn.size(), c.redraws);
        EXPECT_EQ(m_pPane->wholeRedraws, 0);
    }
    // The old and the new strip.
    EXPECT_EQ(m_pPane->redrawn.front().Left(), X(30.0) - 7);
    EXPECT_EQ(m_pPane->redrawn.back().Left(), X(31.0) - 7);
}

TEST_F(TimelineRulerTest, ViewControllerMovesThePlayheadAndTheGhost)
{
    STNRViewController& controller = m_pDoc->GetViewController();
    // The view controller already knows the pane from the fixture's set-up, which is how the calls
    // below reach the ruler.
    EXPECT_EQ(controller.GetRulerView(), m_pPane.get());
    const STime at(40.0);
    controller.SetPlayheadPosition(&at);
    EXPECT_EQ(Ruler()->GetPlayheadTime(), at);

    // Two scrubs in a row, because only the first may place the ghost. If the second placed it
    // again, it would stand at 50 and not at 40.
    controller.ScrubToTime(STime(50.0));
    controller.ScrubToTime(STime(55.0));
    EXPECT_EQ(Ruler()->GetGhostX(), X(40.0)) << "the ghost stays where the scrub began";
    ASSERT_NE(SnapAt(40.0), nullptr);
    // The ghost also leaves a snap point of its own kind at its place, so the starting position
    // can be found again by snapping.
    EXPECT_EQ(SnapAt(40.0)->m_Kind, SElementsRulerItem::kGhostSnapKind);
    EXPECT_NEAR(SoundTime(), 55.0, 1e-3);

    // Ending the scrub removes the ghost, marked by a column of -1, together with its snap point.
    controller.EndMarkerHighlight();
    EXPECT_EQ(Ruler()->GetGhostX(), -1);
    EXPECT_EQ(SnapAt(40.0), nullptr);
    EXPECT_FALSE(controller.IsGhostPlayheadActive());
}

// The music-search preview's ruler drives its sound controller itself: a
// press locates, the release puts nothing down.
TEST_F(TimelineRulerTest, PreviewRulerLocatesItsOwnSoundController)
{
    // A plain view that is given no controller. The ruler gets the document through
    // SetPreviewController instead, and that is what makes it behave as a preview ruler.
    STimelineView preview;
    preview.SetView(&m_Host);
    preview.SetScale(STime(0.05));
    preview.SetMaxRange(STime(0.0), STime(100.0));
    auto* ruler = new SElementsRulerItem;
    ruler->SetPreviewController(m_pDoc.get());
    preview.AddItem(ruler);
    // Has to come before InitializeItem, where the ruler picks up its first playhead time from the
    // sound.
    ASSERT_TRUE(Sound().SetTime(STime(5.0), true));
    preview.InitializeItem(ruler);
    EXPECT_EQ(ruler->GetPlayheadTime(), STime(5.0)) << "the playhead starts at the sound's time";
    EXPECT_EQ(ruler->GetSnapClient(), 0u) << "a preview ruler keeps no snap points";
    preview.OnLButtonDown(SPoint(preview.TimeToPos(STime(42.0)), ruler->GetMiddle()), TimelineRulerNoFlags());
    EXPECT_NEAR(SoundTime(), 42.0, 1e-3);
    EXPECT_TRUE(ruler->IsGrabbed());
    // Released far from the press on purpose: a document's ruler would now locate to 80, the
    // preview ruler stays at 42 and only lets go.
    preview.OnLButtonUp(SPoint(preview.TimeToPos(STime(80.0)), ruler->GetMiddle()), TimelineRulerNoFlags());
    EXPECT_NEAR(SoundTime(), 42.0, 1e-3);
    EXPECT_FALSE(ruler->IsGrabbed());
}

// A label whose hash lies left of the redrawn area but reaches into it is
// drawn whole there: the area looks as in a full paint.
TEST_F(TimelineRulerTest, PartialRedrawKeepsLabelsThatReachIn)
{
    // Looks for the first big hash from about 20 s on, since that is where a label starts.
    STime t = m_pPane->TimetoHash(STime(kStart + 10.0));
    while (!m_pPane->IsBigHash(t))
        t = m_pPane->NextHash(t);
    const int32_t x = X(t.GetDoubleValue());
    // Begins 10 columns to the right of the hash, so the hash is outside the area while its label
    // still runs into it.
    const SRect area(x + 10, 0, x + 40, Ruler()->GetBottom());
    const juce::Image whole = Paint(*m_pPane, kTimelineRulerWhole);
    const juce::Image part = Paint(*m_pPane, area);
    // The lines across the area end in half-covered pixels at its edges.
    int text = 0;
    for (int py = area.Top(); py < area.Bottom(); ++py)
        for (int px = area.Left() + 1; px < area.Right() - 1; ++px) {
            ASSERT_EQ(part.getPixelAt(px, py), whole.getPixelAt(px, py)) << px << "," << py;
            const juce::Colour c = whole.getPixelAt(px, py);
            // Whatever has none of these three ruler colours is taken as part of the label.
            // Without this count, two areas that both lack the label would also compare equal and
            // the test would pass for nothing.
            if (!tf::test::TimelineNear(c, tf::test::TimelineColor(1)) &&
                !tf::test::TimelineNear(c, tf::test::TimelineColor(2)) &&
                !tf::test::TimelineNear(c, tf::test::TimelineColor(4)))
                ++text;
        }
    EXPECT_GT(text, 0) << "the label reaches into the area";
}

// ---- The panes ------------------------------------------------------------------------------

TEST_F(TimelineRulerTest, InitializeRebuildsOneRulerAboveOneLane)
{
    // MakePane has already initialised the pane once, so adding to the old items instead of
    // replacing them would give four here.
    m_pPane->Initialize();
    ASSERT_EQ(m_pPane->GetNumItems(), 2);
    EXPECT_EQ(m_pPane->GetItem(0), Ruler());
    EXPECT_EQ(m_pPane->GetItem(1), Lane());
    EXPECT_EQ(Lane()->GetTop(), Ruler()->GetBottom());

    m_pPane->RemoveItem(Ruler(), true);
    // The pane must forget a deleted ruler, otherwise the calls below would go through a dangling
    // pointer.
    EXPECT_EQ(Ruler(), nullptr);
    const STime at(70.0);
    m_pDoc->GetViewController().SetPlayheadPosition(&at); // reaches no ruler
    m_pDoc->GetViewController().ScrubToTime(STime(71.0));
    m_pDoc->GetViewController().EndMarkerHighlight();

    // A project without a marker track has no lane.
    const SSeqTrackBasePtr markers = m_pProject->GetMasterMarkerTrack();
    ASSERT_TRUE(m_pProject->GetTrack()->DetachChildTrack(markers));
    SBroadcast::Get()->BroadcastAllWaiting();
    // The lane is only left out when the pane is rebuilt; until then it would stay as an empty
    // lane.
    m_pPane->Initialize();
    EXPECT_EQ(m_pPane->GetNumItems(), 1);
    EXPECT_EQ(Lane(), nullptr);
    EXPECT_NE(Ruler(), nullptr);
}

TEST_F(TimelineRulerTest, HeadingDrawsItsColumnsWhereTheClipMeetsThem)
{
    STimelineViewInfoTitle corner;
    juce::Component host;
    host.setSize(200, 31);
    corner.SetView(&host);
    corner.SetController(m_pDoc.get());
    // Setting the controller also registers the corner pane with the document's view controller
    // and creates its heading.
    EXPECT_EQ(m_pDoc->GetViewController().GetHeaderTitleView(), &corner);
    ASSERT_EQ(corner.GetNumItems(), 1);
    SInfoLabelItem* heading = corner.GetHeadingItem();
    EXPECT_EQ(heading->GetHeight(), 31);
    EXPECT_EQ(heading->GetProjectController(), m_pDoc.get());

    // Only the right half is asked for, so images in columns left of 100 must not be drawn at all.
    const juce::Image image = Paint(corner, SRect(100, 0, 200, 31), 200, 31);
    const auto drawn = [&image](const SRect& r) {
        // Counts pixels that were painted in something other than the background colour, so a
        // filled but empty area gives 0.
        int count = 0;
        for (int y = r.Top(); y < r.Bottom(); ++y)
            for (int x = r.Left(); x < r.Right(); ++x)
                if (!image.getPixelAt(x, y).isTransparent() &&
                    !tf::test::TimelineNear(image.getPixelAt(x, y), tf::test::TimelineColor(0)))
                    ++count;
        return count;
    };
    EXPECT_GT(drawn(SInfoLabelItem::GetImageRect(3)), 0) << "the lock image";
    EXPECT_EQ(drawn(SInfoLabelItem::GetImageRect(0)), 0) << "no layers image outside the clip";
    // The document outlives this local pane, so the pane is taken off it before going out of
    // scope.
    corner.SetController(nullptr);
}

// ---- Marker lane ------------------------------------------------------------------------------

TEST_F(TimelineRulerTest, VideoPatternOnlyOverTheVideo)
{
    ASSERT_NE(Lane(), nullptr);
    const int32_t row = Lane()->GetTop() + 4;
    // Runs along one row of the lane and counts the pixels that differ from its plain background.
    // The end time is exclusive.
    const auto patterned = [&](const juce::Image& image, double from, double to) {
        int count = 0;
        for (int x = X(from); x < X(to); ++x)
            if (!tf::test::TimelineNear(image.getPixelAt(x, row), tf::test::TimelineColor(8)))
                ++count;
        return count;
    };
    juce::Image image = Paint(*m_pPane, kTimelineRulerWhole);
    EXPECT_EQ(patterned(image, 20.0, 60.0), 0) << "no video, no pattern";

    ASSERT_TRUE(m_pProject->SetRefVideoRange(SRangeTime(STime(30.0), STime(40.0))));
    m_pPane->Forget();
    m_pPane->OnRefVideoChanged();
    // Either kind of redraw will do here, a set of areas or the whole pane, as long as the change
    // asks for one.
    EXPECT_GT(m_pPane->redrawn.size() + size_t(m_pPane->wholeRedraws), 0u);
    image = Paint(*m_pPane, kTimelineRulerWhole);
    EXPECT_GT(patterned(image, 30.0, 40.0), 0);
    // Half a second, or 10 columns, is left free on either side of the video, so that pixels at
    // its very edge do not decide the result.
    EXPECT_EQ(patterned(image, 20.0, 29.5), 0);
    EXPECT_EQ(patterned(image, 40.5, 60.0), 0);
}

TEST_F(TimelineRulerTest, NameChangeRedrawsOnlyItsMarker)
{
    // A marker that is not renamed: a redraw that took in its box as well would lie outside the
    // allowed area.
    AddMarker(20.0);
    SElementPtr second = AddMarker(60.0, SElementMarker::kMarkerMusicOut);
    TimelineRulerLocateCounter locates;
    locates.source = m_pDoc.get();
    // Adding the two markers has caused redraws and locate messages, so the records are cleared
    // and the counter is only read for its value after the rename.
    m_pPane->Forget();
    ASSERT_TRUE(second->SetName(SString(u"Hit")));
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_FALSE(m_pPane->redrawn.empty());
    EXPECT_EQ(m_pPane->wholeRedraws, 0);
    const SRect box = Lane()->MarkerBoxAt(STime(60.0));
    SRect allowed;
    // A renamed marker may repaint its box and the space of its name, and nothing beyond the
    // rectangle around both.
    allowed.UnionRect(box, SElementsMarkersItem::NameRectFor(box));
    for (const SRect& r : m_pPane->redrawn) {
        SRect inside;
        // Intersect writes the common part into inside; only when that equals r does r lie
        // entirely within the allowed area.
        EXPECT_TRUE(allowed.Intersect(r, inside) && inside == r) << r.Left() << ".." << r.Right();
    }
    EXPECT_EQ(locates.count, 0) << "a name change leaves the snap points alone";
}

TEST_F(TimelineRulerTest, AddingAndMovingMarkersRepublishesSnapPoints)
{
    TimelineRulerLocateCounter locates;
    locates.source = m_pDoc.get();
    const SElementPtr marker = AddMarker(30.0, SElementMarker::kMarkerMusicIn);
    ASSERT_NE(SnapAt(30.0), nullptr);
    EXPECT_EQ(SnapAt(30.0)->m_Kind, SElementsMarkersItem::kMarkerSnapKind);
    // New snap points are announced with a locate message. The number is left open, since one
    // added marker may cause more than one.
    EXPECT_GE(locates.count, 1);
    EXPECT_TRUE(m_pDoc->GetViewController().IsNoMarkerAt(STime(20.0)));
    EXPECT_FALSE(m_pDoc->GetViewController().IsNoMarkerAt(STime(30.0)));

    const int before = locates.count;
    // The time is a distance and not a target: 30 + 15 puts the marker at 45, where the new snap
    // point is expected.
    ASSERT_TRUE(Markers().SlideElement(marker, STime(15.0)));
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_GT(locates.count, before);
    // The old snap point has to go too, or things would still snap to a place without a marker.
    EXPECT_EQ(SnapAt(30.0), nullptr);
    ASSERT_NE(SnapAt(45.0), nullptr);
    EXPECT_TRUE(m_pPane->HasMarkerAt(STime(45.0)));
}

TEST_F(TimelineRulerTest, RemovingTheMarkerTrackEmptiesTheLaneUntilOneIsAdded)
{
    AddMarker(30.0);
    ASSERT_NE(SnapAt(30.0), nullptr);
    // Holds the track while it is out of the project, so the very same one, with its marker, can
    // be put back later.
    const SSeqTrackBasePtr markers = m_pProject->GetMasterMarkerTrack();
    ASSERT_TRUE(m_pProject->GetTrack()->DetachChildTrack(markers));
    SBroadcast::Get()->BroadcastAllWaiting();
    // The lane itself stays in the pane and just has no track; the pane is not initialised again
    // in this test.
    EXPECT_EQ(Lane()->GetMarkerTrack(), nullptr);
    EXPECT_EQ(SnapAt(30.0), nullptr);
    EXPECT_FALSE(m_pPane->HasMarkerAt(STime(30.0)));
    Paint(*m_pPane, kTimelineRulerWhole); // an empty lane draws

    ASSERT_TRUE(m_pProject->GetTrack()->AddChildTrack(markers));
    SBroadcast::Get()->BroadcastAllWaiting();
    // The lane picks up the returned track through the broadcast alone, and the marker's snap
    // point comes back with it.
    EXPECT_EQ(Lane()->GetMarkerTrack(), markers);
    EXPECT_NE(SnapAt(30.0), nullptr);
}

TEST_F(TimelineRulerTest, OverlappingBoxesBelongToTheEarlierMarker)
{
    // 3 columns apart at 20 columns a second.
    const SElementPtr first = AddMarker(30.0);
    const SElementPtr second = AddMarker(30.15);
    // Four columns right of the first marker and one column right of the second, so the point lies
    // in both boxes.
    const SPoint overlap(X(30.0) + 4, Lane()->GetMiddle());
    ASSERT_TRUE(Lane()->MarkerBoxAt(STime(30.15)).PtInRect(overlap));
    EXPECT_EQ(Lane()->MarkerAt(overlap), first);
    // Five columns right of the second marker is eight from the first, which is already outside
    // the first one's box.
    EXPECT_EQ(Lane()->MarkerAt(SPoint(X(30.15) + 5, Lane()->GetMiddle())), second);
    EXPECT_EQ(Lane()->MarkerAt(SPoint(X(30.0) + 30, Lane()->GetMiddle())), nullptr);
}

// ---- Playback on JACK's dummy back end --------------------------------------------------------

class TimelineRulerPlaybackTest : public TimelineRulerTest {
protected:
    // Calls the document fixture's SetUp and not the ruler fixture's, because that one would build
    // the pane before the sound device is ready.
    void SetUp() override
    {
        TF_REQUIRE_JACK();
        // JACK clients read this variable to choose their server, so it has to be set before a
        // device is opened.
        m_pServer = std::make_unique<tf::test::ScopedEnv>("JACK_DEFAULT_SERVER", tf::test::JackServerName());
        // Drops a device manager left by an earlier test, so the one used here is created with the
        // variable already set.
        CDeviceManager::Destroy();
        ASSERT_NO_FATAL_FAILURE(TimelineDocumentTest::SetUp());
        // Something to play: a reference video's span.
        ASSERT_TRUE(m_pProject->SetRefVideoRange(SRangeTime(STime(0.0), STime(300.0))));
        SJuceSoundEngine* engine = Sound().GetSoundEngine();
        ASSERT_NE(engine, nullptr);
        const juce::String failure = tf::test::UseJackDevice(engine->deviceManager());
        ASSERT_TRUE(failure.isEmpty()) << failure;
        Sound().OnDocumentOpened(m_pDoc.get());
        ASSERT_NO_FATAL_FAILURE(MakePane());
    }
    void TearDown() override
    {
        // SetUp can stop before the document exists, and TearDown still runs then. Playback is
        // stopped first, while the pane and the document are still there.
        if (m_pDoc != nullptr && m_pDoc->GetSoundController() != nullptr)
            Sound().Stop();
        TimelineRulerTest::TearDown();
        // The device manager goes after the document that used it, and the server setting last, so
        // it holds for as long as a device may be open.
        CDeviceManager::Destroy();
        m_pServer.reset();
    }

    std::unique_ptr<tf::test::ScopedEnv> m_pServer;
};

TEST_F(TimelineRulerPlaybackTest, DoubleClickPlaysAndItsReleaseDoesNotRelocate)
{
    // The order of events in a real double click: press, release, double click, and a second
    // release further down.
    m_pPane->OnLButtonDown(OnRuler(20.0), TimelineRulerNoFlags());
    m_pPane->OnLButtonUp(OnRuler(20.0), TimelineRulerNoFlags());
    EXPECT_TRUE(m_pPane->OnLButtonDblClk(OnRuler(20.0), TimelineRulerNoFlags()));
    EXPECT_TRUE(Sound().IsPlaying());
    // Released at 80 on purpose. Playing from 20 cannot get near 30 in this short time, so a
    // position below 30 shows that the release did not locate.
    m_pPane->OnLButtonUp(OnRuler(80.0), TimelineRulerNoFlags());
    EXPECT_TRUE(Sound().IsPlaying());
    EXPECT_LT(SoundTime(), 30.0) << "the release after a double click puts nothing down";
    EXPECT_FALSE(Ruler()->IsGrabbed());
}

TEST_F(TimelineRulerPlaybackTest, PressPausesDragScrubsReleaseResumes)
{
    m_pDoc->GetViewController().StartPlaying(false);
    ASSERT_TRUE(Sound().IsPlaying());
    // A press during playback both locates and pauses, so the sound does not run on under the
    // drag. The pause is remembered until the release.
    m_pPane->OnLButtonDown(OnRuler(40.0), TimelineRulerNoFlags());
    EXPECT_FALSE(Sound().IsPlaying()) << "the press pauses";
    EXPECT_NEAR(SoundTime(), 40.0, 1e-3);
    m_pPane->OnMouseMove(OnRuler(60.0), TimelineRulerNoFlags());
    EXPECT_FALSE(Sound().IsPlaying());
    EXPECT_NEAR(SoundTime(), 60.0, 1e-3) << "the drag scrubs";
    m_pPane->OnLButtonUp(OnRuler(70.0), TimelineRulerNoFlags());
    EXPECT_TRUE(Sound().IsPlaying()) << "the release resumes";
    // Playback is running again and moves on while the test reads the time, hence the wide
    // tolerance. The next check closes the lower side: the position must not be before 70.
    EXPECT_NEAR(SoundTime(), 70.0, 2.0);
    EXPECT_GE(SoundTime(), 70.0 - 1e-3);
    // The release must also clear the mark of an interrupted playback, not just start the sound
    // again.
    EXPECT_FALSE(m_pDoc->GetViewController().IsPlaybackInterrupted());
}

} // namespace
