// Track rows in a real window: a project's headers beside their lanes, driven
// with the mouse through the X server as a person drives them.
#include "GuiTestSupport.h"

#include "SAudioLabelItem.h"
#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SDraw.h"
#include "SJuceTimelineViewBase.h"
#include "SSeqTrack.h"
#include "STNRProjectController.h"
#include "STimelineView.h"
#include "STrackLabelGroup.h"
#include "SUndoManager.h"
#include "SViewExtras.h"
#include "TimelineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The only windows of this test program that open on the tests' bare X server.
static tf::test::WindowManagerAtoms s_TimelineRowsAtoms;

namespace {
// A project of a group track with three layers, two audio tracks and a
// preview track, its document and its two views in a window.
class TimelineRowsOnScreen : public tf::test::TimelineDocumentTest {
protected:
    // Builds the project first and the rows after it. m_Tracks gets only the top-level tracks, in
    // row order: group, audio, audio, preview. So m_Tracks[1] is the first audio track, and the
    // group's three layers have to be reached through the group.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TimelineDocumentTest::SetUp());
        SSeqTrack* root = m_pProject->GetTrack().get();
        boost::shared_ptr<SSeqTrack> group(new SSeqTrack(SSeqTrackBase::kUsageGroup, nullptr));
        ASSERT_TRUE(root->AddChildTrack(group));
        m_Tracks.push_back(group);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(group->AddChildTrack(SSeqTrackBasePtr(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr))));
        for (uint32_t usage : {uint32_t(SSeqTrackBase::kUsageAudio), uint32_t(SSeqTrackBase::kUsageAudio),
                               uint32_t(SSeqTrackBase::kUsageAudio | SSeqTrackBase::kUsagePreview)}) {
            m_Tracks.push_back(SSeqTrackBasePtr(new SSeqTrack(usage, nullptr)));
            ASSERT_TRUE(root->AddChildTrack(m_Tracks.back()));
        }
        // The project has to find the preview track through the usage bits of the last track added
        // above.
        ASSERT_TRUE(m_pProject->GetPreviewTrack());

        m_Lanes.SetMaxRange(STime(0.0), STime(60.0));
        ASSERT_TRUE(m_Lanes.SetScale(STime(0.1)));
        m_pPanes = std::make_unique<tf::test::TimelineTestPanes>(m_Headers, m_Lanes, 600);
        for (const SSeqTrackBasePtr& track : m_Tracks) {
            // Set before the pair is made, so the header and lane are built with the setting
            // already in place. Tracks without view settings are passed over.
            if (SViewExtras* settings = tf::test::TrackViewExtras(*track))
                settings->SetExpandTrack(1);
            ASSERT_NE(tf::test::AddProgramTrackPair(track, m_pDoc.get(), m_Headers, m_Lanes), nullptr);
        }
        Arrange();
    }
    // Takes things down from the outside in. The window was built around the panes and goes first;
    // the items leave the views while panes, document and project still exist; the base class
    // comes last.
    void TearDown() override
    {
        m_pWindow.reset();
        m_Headers.RemoveAll();
        m_Lanes.RemoveAll();
        m_pPanes.reset();
        m_pDoc.reset();
        m_pProject.reset();
        TimelineDocumentTest::TearDown();
    }

    // Restacks both views and then lays out the panes around them. The tests call it after rows
    // appear, vanish or change height, before they read positions or click.
    void Arrange()
    {
        m_Headers.ArrangeItems();
        m_Lanes.ArrangeItems();
        m_pPanes->Layout(480);
    }
    void Show(const char* shot)
    {
        m_pWindow = std::make_unique<tf::test::TestWindow>(*m_pPanes, 30, 30, shot);
        // Waits until the panes have settled, because clicks and snapshots depend on where the
        // buttons finally stand.
        ASSERT_TRUE(tf::test::PumpUntil(tf::test::Settled(*m_pPanes, 100)));
    }
    // Gives null when the item in that row is not a label item, so callers check the result before
    // using it.
    STimelineLabelItem* Header(int32_t row) const { return dynamic_cast<STimelineLabelItem*>(m_Headers.GetItem(row)); }
    juce::Image Snapshot(juce::Component& c) const { return c.createComponentSnapshot(c.getLocalBounds()); }

    std::vector<SSeqTrackBasePtr> m_Tracks;
    STimelineView m_Headers;
    STimelineView m_Lanes;
    std::unique_ptr<tf::test::TimelineTestPanes> m_pPanes;
    std::unique_ptr<tf::test::TestWindow> m_pWindow;
};

// How many pixels of the image differ from the colour of its top-left corner.
int TimelineRowsMarkedPixels(const juce::Image& image)
{
    // The corner pixel is taken as the background, so a blank image counts 0 whatever its colour.
    const juce::Colour corner = image.getPixelAt(0, 0);
    int marked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            marked += image.getPixelAt(x, y) != corner ? 1 : 0;
    return marked;
}
} // namespace

TEST_F(TimelineRowsOnScreen, ExpandButtonShowsTheLayersBeneathTheGroup)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    auto* group = dynamic_cast<STrackLabelGroup*>(Header(0));
    ASSERT_NE(group, nullptr);
    // Group, two audio tracks and preview; the three layers have no rows until the group is
    // expanded.
    ASSERT_EQ(m_Headers.GetNumItems(), 4);
    Show("timeline_rows_expand");

    // Each header shows its buttons, drawn and not blank.
    juce::Button* expand = group->GetExpandButton().GetButton();
    ASSERT_NE(expand, nullptr);
    ASSERT_TRUE(expand->isShowing());
    // Kept from before the click, to compare with the button's picture once the group is open.
    const juce::Image closed = Snapshot(*expand);
    EXPECT_GT(TimelineRowsMarkedPixels(closed), 10);
    for (int32_t row = 1; row < 4; ++row) {
        auto* header = dynamic_cast<STrackLabelItem*>(Header(row));
        ASSERT_NE(header, nullptr) << row;
        for (const SStandardButton* b :
             {&header->GetEnableButton(), &header->GetSoloButton(), &header->GetLockButton()}) {
            ASSERT_NE(b->GetButton(), nullptr) << row;
            EXPECT_TRUE(b->GetButton()->isShowing()) << row;
            EXPECT_GT(TimelineRowsMarkedPixels(Snapshot(*b->GetButton())), 10) << row;
        }
    }

    tf::test::UiScript script;
    script.Click(input, *expand);
    // The click travels through the X server and arrives later, so the message loop has to run
    // until the script is finished and the group has reacted.
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && group->AreLayersShown(); }));
    Arrange();

    // The three layer rows stand directly beneath the group, each beside its lane.
    ASSERT_EQ(m_Headers.GetNumItems(), 7);
    ASSERT_EQ(m_Lanes.GetNumItems(), 7);
    // Row 1 has to start where the group ends, row 2 where row 1 ends, and so on. Each lane must
    // match its header in top and height, or the two panes would drift apart.
    for (int32_t row = 1; row <= 3; ++row) {
        STimelineLabelItem* layer = Header(row);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetParentHeader(), group) << row;
        EXPECT_EQ(layer->GetTop(), Header(row - 1)->GetBottom()) << row;
        ASSERT_EQ(layer->GetElementItem(), m_Lanes.GetItem(row)) << row;
        EXPECT_EQ(layer->GetElementItem()->GetTop(), layer->GetTop()) << row;
        EXPECT_EQ(layer->GetElementItem()->GetHeight(), layer->GetHeight()) << row;
    }
    // The first audio track has moved from row 1 to row 4, below the three layers.
    EXPECT_EQ(Header(4)->GetTrack(), m_Tracks[1]);
    // The open state is also kept in the track's view settings, not just in the header.
    EXPECT_TRUE(tf::test::TrackViewExtras(*m_Tracks[0])->ShowSubItems());
    // The button now shows its other picture.
    ASSERT_TRUE(tf::test::PumpUntil(tf::test::Settled(*m_pPanes, 100)));
    EXPECT_NE(Snapshot(*expand).getPixelAt(9, 9), closed.getPixelAt(9, 9));
}

TEST_F(TimelineRowsOnScreen, MuteClickIsOneUndoStepAndDraggingTheEdgeResizesTheRow)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    auto* audio = dynamic_cast<SAudioLabelItem*>(Header(1));
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(audio->GetTrack(), m_Tracks[1]);
    // The drag below is reckoned from this starting height: 45 + 40 = 85.
    ASSERT_EQ(audio->GetHeight(), 45);
    Show("timeline_rows_mute_resize");

    const SUndoManager& undo = m_pDoc->GetUndoController().GetUndoManager();
    // Only the difference matters, since the set-up may already have left steps on the stack.
    const int32_t steps = undo.GetStackSize(SUndoManager::kUndoStack);
    juce::Button* mute = audio->GetEnableButton().GetButton();
    ASSERT_NE(mute, nullptr);
    tf::test::UiScript script;
    script.Click(input, *mute);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && !m_Tracks[1]->IsEnabled(); }));
    // Delivers messages that are still queued, so that the undo stack and the button are read in
    // their final state.
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(undo.GetStackSize(SUndoManager::kUndoStack), steps + 1);
    // The button's state is the reverse of the track's: it is on while the track is not enabled,
    // that is, muted.
    EXPECT_TRUE(audio->GetEnableButton().GetState());

    // A person takes the header's bottom edge 2 pixels above it and pulls it
    // 40 pixels down: header and lane grow together, the rows below follow.
    tf::test::TimelineTestPane& host = m_pPanes->m_Headers;
    const juce::Point<int> from(20, audio->GetBottom() - 2);
    const juce::Point<int> to(20, audio->GetBottom() + 38);
    // Taken before the drag, so that the wait below can tell when this very release has reached
    // the pane.
    const int ups = host.m_Ups;
    // Each step waits until the pane has seen the one before: pointer at the start, button down,
    // pointer at the end. Without these waits the button could go down or up before the pointer's
    // move has arrived, and the drag would cover another distance.
    script.Then([&] { return input.CanReach(host); }, [&] { input.MoveTo(host, from); })
        .Then([&] { return host.isMouseOver() && host.getMouseXYRelative() == from; }, [&] { input.Button(true); })
        .Then([&] { return host.isMouseButtonDown(); }, [&] { input.MoveTo(host, to); })
        .Then([&] { return host.getMouseXYRelative() == to; }, [&] { input.Button(false); });
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && host.m_Ups == ups + 1; }));
    Arrange();
    EXPECT_EQ(audio->GetHeight(), 85);
    EXPECT_EQ(audio->GetElementItem()->GetHeight(), 85);
    EXPECT_EQ(Header(2)->GetTop(), audio->GetBottom());
    EXPECT_EQ(Header(2)->GetElementItem()->GetTop(), audio->GetBottom());
    // The new height is also written to the track's view settings, so it does not live in the
    // header alone.
    EXPECT_EQ(tf::test::TrackViewExtras(*m_Tracks[1])->GetTrackHeight(), 85u);
}

TEST_F(TimelineRowsOnScreen, ACollapsedGroupsLayersLeaveNoButtonsBehind)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    auto* group = dynamic_cast<STrackLabelGroup*>(Header(0));
    ASSERT_NE(group, nullptr);
    group->ShowLayers(true);
    Arrange();
    ASSERT_EQ(m_Headers.GetNumItems(), 7);
    auto* layer = dynamic_cast<STrackLabelItem*>(Header(1));
    ASSERT_NE(layer, nullptr);
    // Holds the layer's track itself, so its mute state can still be read after the layer's row
    // has gone.
    const SSeqTrackBasePtr hidden = layer->GetTrack();
    juce::Button* layerMute = layer->GetEnableButton().GetButton();
    ASSERT_NE(layerMute, nullptr);
    tf::test::TimelineTestPane& host = m_pPanes->m_Headers;
    // The centre of the layer's mute button, in the pane's coordinates. It has to be worked out
    // now, while the layer is still laid out in its row.
    const juce::Point<int> where = host.getLocalPoint(layerMute, layerMute->getLocalBounds().getCentre());

    // Collapsed: the first audio track moves up into the layer's row (as
    // tall as the layer's, so that its buttons stand where the layer's stood).
    const int32_t layerHeight = layer->GetHeight();
    // The layer's header leaves the view but has to stay alive: its buttons are looked at again
    // below, and the same button object must show once the group is opened again.
    group->ShowLayers(false);
    Arrange();
    ASSERT_EQ(m_Headers.GetNumItems(), 4);
    auto* audio = dynamic_cast<STrackLabelItem*>(Header(1));
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(audio->GetTrack(), m_Tracks[1]);
    audio->ResizeTo(layerHeight, false);
    Arrange();
    Show("timeline_rows_collapsed_buttons");
    juce::Button* audioMute = audio->GetEnableButton().GetButton();
    ASSERT_NE(audioMute, nullptr);
    // Makes sure the click means something: if the two buttons did not overlap, a leftover button
    // of the layer could never have caught it.
    ASSERT_TRUE(host.getLocalArea(audioMute, audioMute->getLocalBounds()).contains(where))
        << "the visible track's mute button stands where the layer's stood: "
        << host.getLocalArea(audioMute, audioMute->getLocalBounds()).toString() << " " << where.toString();
    for (const SStandardButton* b : {&layer->GetEnableButton(), &layer->GetSoloButton(), &layer->GetLockButton()})
        EXPECT_FALSE(b->GetButton()->isShowing());

    // A person clicks there: the visible track mutes, the hidden layer does not.
    tf::test::UiScript script;
    // Clicks a place in the pane and not a given button, so whatever component lies on top there
    // receives it.
    script.ClickAt(input, host, where);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && !m_Tracks[1]->IsEnabled(); }))
        << "layer enabled " << hidden->IsEnabled();
    EXPECT_TRUE(hidden->IsEnabled());

    // Expanded again, the layer's buttons show in its row.
    group->ShowLayers(true);
    Arrange();
    ASSERT_TRUE(tf::test::PumpUntil(tf::test::Settled(*m_pPanes, 100)));
    // The pointer dates from before the collapse, so this also shows that the button was hidden
    // and brought back, not replaced.
    EXPECT_TRUE(layerMute->isShowing());
}
