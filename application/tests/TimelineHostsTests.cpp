// The JUCE hosts of a document's four timeline panes, driven through their
// own calls (no window): sizing, zoom, keys from every pane, the playhead
// follow, the context menu kinds, drag and drop, and a 12-hour project.
#include "TimelineHostsSupport.h"
#include "TimelineTestSupport.h"

#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SDocumentData.h"
#include "SDragDropContainer.h"
#include "SDraw.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SSeqTrack.h"
#include "STimelineColors.h"
#include "STimelineViewElements.h"
#include "SUserPrefs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Three audio tracks, each holding one cue (0-10 s, 20-30 s, 40-50 s), in
// the four hosts of a 1000 x 500 document view.
class TimelineHostsTest : public tf::test::HostsTest {
protected:
    // ASSERT_NO_FATAL_FAILURE is needed because a failed ASSERT inside the base SetUp only returns
    // from that function; without it this one would go on with a half-built document.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostsTest::SetUp());
        // The playhead follow depends on this preference, and the preferences object outlives the
        // fixture, so TearDown resets it.
        SUserPrefs::Get()->SetAutoScroll(true);
        for (int t = 0; t < 3; ++t)
            AddCue(t, STime(20.0 * t), STime(10.0));
        // The cues come first because building the owner wires and initializes the views. With a
        // 200 wide header and a 60 high ruler, the elements viewport gets 800 x 440.
        MakeOwner(1000, 500);
        ASSERT_EQ(Elements().GetView().GetNumItems(), 3);
    }
    void TearDown() override
    {
        HostsTest::TearDown();
        SUserPrefs::Get()->ResetAutoScroll();
    }

    // These shorthands go through m_pOwner, which is null until MakeOwner has run and again after
    // the base TearDown.
    SJuceTimelineViewElements& Elements() { return m_pOwner->elements; }
    STimelineViewElements& Lanes() { return m_pOwner->elements.GetView(); }
    juce::Point<int> Scroll() { return Elements().GetScrollPosition(); }
    int VisibleWidth() { return Elements().GetViewArea().getWidth(); }
};

} // namespace

TEST_F(TimelineHostsTest, PanesAreSizedToTheScaleAndRowsAndTheCornerKeepsItsSize)
{
    // The assertion also demands that the value really changed: SetZoom answers false when given
    // the zoom already in force.
    ASSERT_TRUE(Elements().SetZoom(80));
    const juce::Viewport& port = m_pOwner->elementsPort;
    const int total = Lanes().GetTotalPixelWidth();
    // Guards the width checks below: if the content fitted the viewport, a pane sized to its scale
    // could not be told from one stretched to the view.
    ASSERT_GT(total, port.getMaximumVisibleWidth());
    EXPECT_EQ(Elements().getWidth(), total);
    // The height is the larger of viewport and rows, so the few rows of this fixture still leave
    // no strip of the viewport uncovered.
    EXPECT_EQ(Elements().getHeight(), std::max(port.getMaximumVisibleHeight(), Lanes().GetTimelineHeight()));
    EXPECT_EQ(m_pOwner->ruler.getWidth(), m_pOwner->ruler.GetView().GetTotalPixelWidth());
    EXPECT_EQ(m_pOwner->ruler.getWidth(), total);
    EXPECT_EQ(m_pOwner->ruler.getHeight(), m_pOwner->ruler.GetView().GetTimelineHeight());
    EXPECT_GE(m_pOwner->headers.getHeight(), m_pOwner->headersPort.getMaximumVisibleHeight());

    // HostsOwner gave the corner its 200 x 60 once; a forced content update must not resize or
    // move it.
    m_pOwner->corner.UpdateContentSize(true);
    EXPECT_EQ(m_pOwner->corner.getBounds(), juce::Rectangle<int>(0, 0, 200, 60));

    // A scrolled elements pane brings the ruler's columns and the headers' rows along.
    Elements().ScrollPanesTo(700, 40);
    // Compared with the position actually reached rather than with 700 and 40, because a viewport
    // limits a scroll to the room its content leaves.
    EXPECT_EQ(m_pOwner->ruler.GetScrollPosition().x, Scroll().x);
    EXPECT_EQ(m_pOwner->headers.GetScrollPosition().y, Scroll().y);
}

TEST_F(TimelineHostsTest, RefusedZoomChangesNoSizeAndNoPosition)
{
    // The zoom and the scroll both leave their starting values, so a refused call that still reset
    // the panes to the left edge would show up below.
    ASSERT_TRUE(Elements().SetZoom(60));
    Elements().ScrollPanesTo(300, 0);
    const juce::Rectangle<int> bounds = Elements().getBounds();
    const juce::Rectangle<int> rulerBounds = m_pOwner->ruler.getBounds();
    const juce::Point<int> scroll = Scroll();
    EXPECT_FALSE(Elements().SetZoom(60));
    EXPECT_EQ(Elements().getBounds(), bounds);
    EXPECT_EQ(m_pOwner->ruler.getBounds(), rulerBounds);
    EXPECT_EQ(Scroll(), scroll);

    // 100 is the upper limit: zooming in is refused there while zooming out stays possible.
    ASSERT_TRUE(Elements().SetZoom(100));
    EXPECT_FALSE(Elements().CanZoomIn());
    EXPECT_TRUE(Elements().CanZoomOut());
}

TEST_F(TimelineHostsTest, ZoomKeepsAVisiblePlayheadCentredAndOtherwiseGoesToTheStart)
{
    ASSERT_TRUE(Elements().SetZoom(70));
    Elements().ScrollPanesTo(2000, 0);
    // 150 columns from the left edge is visible but well off the centre of a view about 800 wide,
    // so the centring checked below has to come from SetZoom itself.
    const STime playhead = Lanes().PosToTime(Scroll().x + 150);
    m_pDoc->m_pSound->time = playhead;
    Lanes().SetPlayheadTime(playhead);

    // The steps go both in and out, and each value differs from the one before it, as a repeated
    // value would be refused.
    for (uint32_t zoom : {80u, 85u, 75u}) {
        ASSERT_TRUE(Elements().SetZoom(zoom)) << zoom;
        const int centre = Scroll().x + VisibleWidth() / 2;
        // Times map to whole columns, so the centre may be missed by one through rounding.
        EXPECT_NEAR(Lanes().TimeToPos(playhead), centre, 1) << zoom;
        EXPECT_EQ(m_pOwner->ruler.GetScrollPosition().x, Scroll().x) << zoom;
    }

    // Out of sight, the playhead holds nothing: the panes go to the range's start.
    Elements().ScrollPanesTo(Lanes().TimeToPos(playhead) + 3 * VisibleWidth(), 0);
    // The playhead is now three view widths left of the visible part, so this zoom has nothing to
    // centre on.
    ASSERT_TRUE(Elements().SetZoom(78));
    EXPECT_EQ(Scroll().x, 0);
    EXPECT_EQ(m_pOwner->ruler.GetScrollPosition().x, 0);
}

TEST_F(TimelineHostsTest, ZoomToProjectFitsTheProjectAndShowsTheZoomOnlyInsideItsOwner)
{
    ASSERT_TRUE(Elements().SetZoom(90));
    ASSERT_TRUE(Elements().HasProjectRange());
    Elements().ZoomToProject();
    EXPECT_EQ(Lanes().TimeToPos(STime(0.0)) - Scroll().x, 0);
    EXPECT_LT(Lanes().TimeToPos(STime(50.0)) - Scroll().x, VisibleWidth());
    // The last cue ends at 50 s. Requiring that end in the right half of the view rules out a zoom
    // that fits the project merely by shrinking it far too much.
    EXPECT_GT(Lanes().TimeToPos(STime(50.0)) - Scroll().x, VisibleWidth() / 2);
    ASSERT_FALSE(m_pOwner->zooms.empty());
    EXPECT_EQ(m_pOwner->zooms.back(), Lanes().GetZoomValue());

    // Zoom steps go through the view controller's table and show each value.
    const uint32_t before = Lanes().GetZoomValue();
    Elements().ZoomIn();
    EXPECT_EQ(Lanes().GetZoomValue(), m_pDoc->GetViewController().CalcZoomIn(before));
    EXPECT_EQ(m_pOwner->zooms.back(), Lanes().GetZoomValue());
    Elements().ZoomOut();
    EXPECT_EQ(m_pOwner->zooms.back(), Lanes().GetZoomValue());

    // Taken out of its document view, the host zooms but shows nothing.
    const size_t shown = m_pOwner->zooms.size();
    // The viewport is a member of the owner, so it survives the removal and still holds the host;
    // only the link from the host up to HostsOwner is gone.
    m_pOwner->removeChildComponent(&m_pOwner->elementsPort);
    Elements().ZoomIn();
    EXPECT_EQ(m_pOwner->zooms.size(), shown);
}

TEST_F(TimelineHostsTest, ZoomToProjectOrSelectionOfNothingDoesNothing)
{
    for (auto& track : m_Tracks)
        track->ClearElements();
    // Delivers the messages queued by the clearing, so that the views know of the empty tracks
    // before the ranges are asked for.
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_TRUE(Elements().SetZoom(65));
    Elements().ScrollPanesTo(500, 0);
    const juce::Point<int> scroll = Scroll();
    EXPECT_FALSE(Elements().HasProjectRange());
    EXPECT_FALSE(Elements().HasSelectionRange());
    Elements().ZoomToProject();
    Elements().ZoomToSelection();
    EXPECT_EQ(Lanes().GetZoomValue(), 65u);
    EXPECT_EQ(Scroll(), scroll);
    // The list is empty even though SetZoom(65) succeeded above: a directly set zoom is not shown,
    // unlike one reached through ZoomIn, ZoomOut or ZoomToProject.
    EXPECT_TRUE(m_pOwner->zooms.empty());
}

TEST_F(TimelineHostsTest, KeysActAlikeInEveryPane)
{
    // More rows than the view shows, so that there is room to scroll.
    m_pOwner->setSize(1000, 300);
    // The last added cue starts at 5 * 11 = 55 s and lasts 4 s, which gives the 59 s expected of
    // the End key.
    for (int t = 3; t < 12; ++t)
        AddCue(t, STime(5.0 * t), STime(4.0));
    SBroadcast::Get()->BroadcastAllWaiting();
    m_pOwner->headers.GetView().OnDocumentChanged();
    m_pOwner->elements.OnAdjustSize();
    // The elements viewport is 240 high, so a page is at most 216 rows. Paging down from row 200
    // ends at 416 at the furthest, and 450 rows of room keep that from being cut short.
    ASSERT_GT(Elements().getHeight(), m_pOwner->elementsPort.getHeight() + 450);
    // The cast cuts the fraction off, and the vertical positions are compared exactly. The page-up
    // case also needs a page of at least 200 rows, or it would not reach the top.
    const int page = int(0.9 * Elements().GetViewArea().getHeight());

    struct KeyCase {
        int key;
        int rows;      // expected vertical movement from row 200
        // -1 marks "no locate" because 0.0 is a real target, that of the Home key.
        double locate; // expected play time, or -1 when the key does not locate
    };
    const std::vector<KeyCase> cases{
        {juce::KeyPress::downKey, 22, -1.0},       {juce::KeyPress::upKey, -22, -1.0},
        {juce::KeyPress::pageDownKey, page, -1.0}, {juce::KeyPress::pageUpKey, -200, -1.0}, // stops at the top
        {juce::KeyPress::homeKey, 0, 0.0},         {juce::KeyPress::endKey, 0, 59.0}};
    std::vector<std::pair<juce::KeyListener*, juce::Component*>> panes{{&m_pOwner->elements, &m_pOwner->elements},
                                                                       {&m_pOwner->ruler, &m_pOwner->ruler},
                                                                       {&m_pOwner->headers, &m_pOwner->headers},
                                                                       {&m_pOwner->corner, &m_pOwner->corner}};
    for (size_t p = 0; p < panes.size(); ++p)
        for (const KeyCase& c : cases) {
            // Every case starts again from row 200 and 7 s. Neither 0 nor 59 s is the starting
            // time, so Home and End must really move the transport.
            Elements().ScrollPanesTo(0, 200);
            m_pDoc->m_pSound->time = STime(7.0);
            EXPECT_TRUE(panes[p].first->keyPressed(juce::KeyPress(c.key), panes[p].second)) << p << " " << c.key;
            SBroadcast::Get()->BroadcastAllWaiting();
            EXPECT_EQ(Scroll().y, 200 + c.rows) << p << " " << c.key;
            EXPECT_EQ(m_pOwner->headers.GetScrollPosition().y, Scroll().y) << p << " " << c.key;
            if (c.locate >= 0.0) {
                EXPECT_NEAR(m_pDoc->m_pSound->time.GetDoubleValue(), c.locate, 1e-6) << p << " " << c.key;
            }
        }
    // A key the panes have no use for must be reported as unhandled, so that JUCE can offer it to
    // others.
    EXPECT_FALSE(m_pOwner->ruler.keyPressed(juce::KeyPress('a'), &m_pOwner->ruler));
}

TEST_F(TimelineHostsTest, PlayheadFollowPagesForwardAndOnePageBack)
{
    ASSERT_TRUE(Elements().SetZoom(95));
    const int width = VisibleWidth();
    // Moves the playhead to a column of the content (not of the view) and announces it as the
    // given controller would. Flushing the broadcasts here delivers the message while the local
    // whose address was passed still exists, and lets the caller check the scroll at once.
    auto notify = [&](SProjectController* from, int column) {
        const STime t = Lanes().PosToTime(column);
        Lanes().SetPlayheadTime(t);
        STime sent = t;
        SBroadcast::Get()->Broadcast(kMsgPlayheadPosChanged, false, from, &sent, nullptr);
        SBroadcast::Get()->BroadcastAllWaiting();
    };
    m_pDoc->m_pSound->playing = true;

    // Past the right edge less 10 columns: that column becomes the left edge.
    notify(m_pDoc.get(), width - 5);
    // In a view 800 wide, column 795 lies past the limit of 790 and so becomes the new left edge.
    EXPECT_EQ(Scroll().x, width - 5);
    EXPECT_NEAR(m_pOwner->ruler.GetScrollPosition().x, Scroll().x, 1);
    // Within the view: no scroll.
    notify(m_pDoc.get(), Scroll().x + 20);
    EXPECT_EQ(Scroll().x, width - 5);

    // Far back: one page of 7/8 of the width per notification, never below 0.
    Elements().ScrollPanesTo(5 * width, 0);
    const int left = Scroll().x;
    notify(m_pDoc.get(), 10);
    // With a width of 800 a page is 700 columns: from 4000 the view goes to 3300, then to 2600,
    // although the playhead stays at column 10 throughout.
    EXPECT_EQ(Scroll().x, left - int(0.875 * width));
    notify(m_pDoc.get(), 10);
    EXPECT_EQ(Scroll().x, left - 2 * int(0.875 * width));

    // Not playing, the setting off, or another document: nothing moves.
    struct Quiet {
        bool playing;
        bool autoScroll;
        bool otherDocument;
    };
    // Declared before the controller that uses it, so that it is destroyed after it.
    SDocumentData otherProject;
    tf::test::HostsDocument other(&otherProject);
    other.Initialize();
    // Each case breaks one condition and keeps the other two, so each is shown to stop the
    // scrolling by itself. Column 6 * width lies far right of a view starting at 2 * width and
    // would otherwise be followed.
    for (const Quiet& q : {Quiet{false, true, false}, Quiet{true, false, false}, Quiet{true, true, true}}) {
        Elements().ScrollPanesTo(2 * width, 0);
        m_pDoc->m_pSound->playing = q.playing;
        SUserPrefs::Get()->SetAutoScroll(q.autoScroll);
        notify(q.otherDocument ? static_cast<SProjectController*>(&other) : m_pDoc.get(), 6 * width);
        EXPECT_EQ(Scroll().x, 2 * width) << q.playing << q.autoScroll << q.otherDocument;
    }
}

TEST_F(TimelineHostsTest, ElementsMenuKindFollowsTheSelection)
{
    ASSERT_TRUE(Elements().SetZoom(80));
    STimelineItem* row = Lanes().GetItem(1);
    // Row 1 holds the cue from 20 to 30 s, so this point lies in the middle of it; the other point
    // is 40 rows below the last track.
    const SPoint over(Lanes().TimeToPos(STime(25.0)), row->GetTop() + row->GetHeight() / 2);
    const SPoint below(10, Lanes().GetItem(2)->GetBottom() + 40);

    // Sets the whole selection anew: cues not listed are deselected and old volume points are
    // removed, so nothing carries over from the previous case.
    auto select = [&](std::vector<size_t> cues, bool volume) {
        for (size_t i = 0; i < m_Cues.size(); ++i)
            m_Cues[i]->SetSelected(std::find(cues.begin(), cues.end(), i) != cues.end());
        m_Tracks[0]->GetVolumeTrack()->ClearParams(SRangeTime(STime(0.0), STime(1.0e6)), true);
        if (volume) {
            // The point is on track 0 while the menu is asked for over track 1: what counts is the
            // selection in the document, not only what lies under the pointer.
            SParamPtr point(new SParam(STime(2.0), 0.5f));
            ASSERT_TRUE(m_Tracks[0]->GetVolumeTrack()->AddParam(point));
            point->SetSelected(true);
        }
        SBroadcast::Get()->BroadcastAllWaiting();
    };
    struct MenuCase {
        std::vector<size_t> selected;
        bool volume;
        int32_t menu;
    };
    m_pProject->SetHoldSummary(true);
    for (const MenuCase& c :
         {MenuCase{{}, false, 7}, MenuCase{{1}, false, 9}, MenuCase{{1}, true, 8}, MenuCase{{0, 1}, false, 12}}) {
        select(c.selected, c.volume);
        EXPECT_EQ(Lanes().GetMenuKindAt(over), c.menu) << c.selected.size() << c.volume;
        EXPECT_EQ(Lanes().GetMenuKindAt(below), 0);
    }
    select({}, false);
    m_Tracks[1]->SetLocked(true);
    // The same point with nothing selected gave menu 7 above, so the lock alone accounts for the
    // 0.
    EXPECT_EQ(Lanes().GetMenuKindAt(over), 0);
}

TEST_F(TimelineHostsTest, DragsOfContainersAreOfInterestAndLeavingEndsThem)
{
    SDragDropContainer::Ptr container(new SDragDropContainer);
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails payload(juce::var(container.get()), &source, {10, 20});
    const juce::DragAndDropTarget::SourceDetails text(juce::var("cue"), &source, {10, 20});
    for (juce::DragAndDropTarget* target : {static_cast<juce::DragAndDropTarget*>(&m_pOwner->elements),
                                            static_cast<juce::DragAndDropTarget*>(&m_pOwner->headers)}) {
        EXPECT_TRUE(target->isInterestedInDragSource(payload));
        EXPECT_FALSE(target->isInterestedInDragSource(text));
        // The ghost and the preview are put up by hand, without a real drag. Both belong to the
        // elements view, so leaving the headers pane has to clear them there too.
        Lanes().GetGhosts().push_back(SMoveGhost(STime(1.0), STime(2.0)));
        Lanes().ShowDropPreview(STime(3.0));
        ASSERT_TRUE(Lanes().IsDropPreviewShown());
        target->itemDragExit(payload);
        EXPECT_TRUE(Lanes().GetGhosts().empty());
        EXPECT_FALSE(Lanes().IsDropPreviewShown());
    }
}

TEST_F(TimelineHostsTest, TwelveHourProjectAtFullZoomScrollsToItsEndAndDrawsThere)
{
    const STime end(12.0 * 3600.0);
    // The cue covers 43198 to 43200 s, so the project ends exactly at the twelfth hour.
    AddCue(0, end - STime(2.0), STime(2.0));
    SBroadcast::Get()->BroadcastAllWaiting();
    Lanes().RefreshMaxRange();
    ASSERT_TRUE(Elements().SetZoom(90));
    ASSERT_TRUE(Elements().SetZoom(100));
    const int32_t last = Lanes().TimeToPos(end);
    // 16 million columns over 43200 s are more than 370 columns a second, so the two-second cue
    // covers over 740 columns before the end.
    ASSERT_GT(last, 16 * 1000 * 1000) << "beyond what a float holds to the pixel";
    EXPECT_EQ(Elements().getWidth(), Lanes().GetTotalPixelWidth());

    Elements().ScrollPixelTo(last, SJuceTimelineViewElements::kPlaceBeforeRightEdge);
    // The end of the range lands 10 columns before the right edge, which leaves a narrow strip of
    // empty lane to compare with.
    EXPECT_EQ(Scroll().x, last - (VisibleWidth() - 10));
    EXPECT_EQ(m_pOwner->ruler.GetScrollPosition().x, Scroll().x);

    // The element's last two seconds fill the columns before the end, and
    // nothing of it lies after.
    juce::Viewport& port = m_pOwner->elementsPort;
    // The snapshot is taken of the viewport, not of the host, whose image would be millions of
    // columns wide. No window is needed for it.
    const juce::Image shot = port.createComponentSnapshot(port.getLocalBounds());
    STimelineItem* row = Lanes().GetItem(0);
    // Item positions count from the top of the content, image pixels from the top of the viewport,
    // so the scroll is subtracted; the next line does the same for columns.
    const int y = row->GetTop() + row->GetHeight() / 2 - Scroll().y;
    const int elementEnd = last - Scroll().x;
    // The offsets 5 and 8 past the end must stay below the 10 columns left free there. The second
    // sample confirms that the first one really was plain background.
    const juce::Colour background = shot.getPixelAt(elementEnd + 5, y);
    const juce::Colour inside = shot.getPixelAt(elementEnd - 40, y);
    EXPECT_FALSE(tf::test::TimelineNear(inside, background, 8)) << "the element is not drawn at the end of the range";
    EXPECT_TRUE(tf::test::TimelineNear(shot.getPixelAt(elementEnd + 8, y), background, 8));
}
