/*
 * Checks how a track's header and its lane follow the track's stored view settings, the document's
 * solo state and mouse clicks. Each test sets up a track first and then builds a header and lane
 * pair for it, because the pair reads the stored expand state and height when it is initialised.
 * Later changes to solo or selection travel as broadcasts, so the tests deliver the queue before
 * they look at the result. No window is opened: clicks are made by calling the header's handlers
 * directly.
 */
#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SSeqTrack.h"
#include "STNRProjectController.h"
#include "STimelineElementItem.h"
#include "STimelineView.h"
#include "SUserPrefs.h"
#include "SViewExtras.h"
#include "TimelineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace {
// A project with two audio tracks and its document controller.
class HeaderTrackTest : public tf::test::TimelineDocumentTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TimelineDocumentTest::SetUp());
        for (int t = 0; t < 2; ++t) {
            boost::shared_ptr<SSeqTrack> track(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
            ASSERT_TRUE(m_pProject->GetTrack()->AddChildTrack(track));
            m_Tracks[t] = track;
        }
    }

    // A header and lane pair for track t, initialised as the header view does.
    tf::test::TimelineTestHeader* MakePair(int t)
    {
        auto* header = new tf::test::TimelineTestHeader(67); // a group header's collapsed height
        tf::test::AddTrackPair(m_Tracks[t], m_pDoc.get(), m_Headers, header, m_Lanes, new STimelineElementItem);
        return header;
    }
    SViewExtras* Settings(int t) { return tf::test::TrackViewExtras(*m_Tracks[t]); }

    boost::shared_ptr<SSeqTrack> m_Tracks[2];
    STimelineView m_Headers;
    STimelineView m_Lanes;
};
} // namespace

TEST_F(HeaderTrackTest, UndecidedExpandStateFollowsThePreference)
{
    struct Case {
        uint32_t stored;
        bool collapseByDefault;
        bool expanded;
        uint32_t storedAfter;
    };
    // A stored 0 means undecided: the preference settles it and the outcome is written back, so 0
    // with collapsing preferred becomes 1. A stored 1 (collapsed) or 2 (expanded) wins over the
    // preference, which the last two rows set to the opposite.
    const Case cases[] = {
        {0, true, false, 1},
        {0, false, true, 2},
        {1, false, false, 1},
        {2, true, true, 2},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Settings(0), nullptr);
        Settings(0)->SetExpandTrack(c.stored);
        Settings(0)->SetTrackHeight(120);
        SUserPrefs::Get()->SetCollapseTrackByDefault(c.collapseByDefault);
        tf::test::TimelineTestHeader* header = MakePair(0);
        EXPECT_EQ(header->IsExpanded(), c.expanded) << c.stored;
        EXPECT_EQ(Settings(0)->GetExpandTrack(), c.storedAfter) << c.stored;
        // The stored height of 120 applies only when expanded. A collapsed header takes its own
        // 67.
        EXPECT_EQ(header->GetHeight(), c.expanded ? 120 : 67) << c.stored;
        EXPECT_EQ(header->GetElementItem()->GetHeight(), header->GetHeight());
        // Clears both views so that the next case builds a fresh pair from its own settings.
        m_Lanes.RemoveAll();
        m_Headers.RemoveAll();
    }
}

TEST_F(HeaderTrackTest, CollapsedHeightIsNotStoredAnyOtherIs)
{
    Settings(0)->SetExpandTrack(2);
    Settings(0)->SetTrackHeight(120);
    tf::test::TimelineTestHeader* header = MakePair(0);
    // Setting exactly the collapsed height collapses the header but leaves the stored 120 alone,
    // so the expanded height is not lost.
    header->SetHeight(67);
    EXPECT_FALSE(header->IsExpanded());
    EXPECT_EQ(Settings(0)->GetTrackHeight(), 120u);
    // One pixel more already counts as expanded and is stored.
    header->SetHeight(68);
    EXPECT_TRUE(header->IsExpanded());
    EXPECT_EQ(Settings(0)->GetTrackHeight(), 68u);
}

TEST_F(HeaderTrackTest, SilencedTracks)
{
    tf::test::TimelineTestHeader* first = MakePair(0);
    tf::test::TimelineTestHeader* second = MakePair(1);
    EXPECT_FALSE(first->IsTrackSilenced());
    STNRViewController& view = m_pDoc->GetViewController();
    ASSERT_TRUE(view.SetTrackSolo(m_Tracks[1], true));
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_TRUE(first->IsTrackSilenced());   // another track is solo
    EXPECT_FALSE(second->IsTrackSilenced()); // a solo track never is
    // Solo outweighs the disabled state, so this shows only once solo is taken away below.
    m_Tracks[1]->SetEnabled(false);
    EXPECT_FALSE(second->IsTrackSilenced());
    ASSERT_TRUE(view.SetTrackSolo(m_Tracks[1], false));
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_TRUE(second->IsTrackSilenced()); // disabled
    EXPECT_FALSE(first->IsTrackSilenced());
}

TEST_F(HeaderTrackTest, DoubleClickSelectsElementsOnlyOnASelectedTrack)
{
    // The elements cover 0 to 2 s and 3 to 5 s, so they do not overlap.
    for (int e = 0; e < 2; ++e) {
        SElementPtr element = m_Tracks[0]->CreateElement(SElementBase::kVantrelElement, STime(3.0 * e));
        ASSERT_TRUE(element);
        m_Tracks[0]->SetElementLength(element, STime(2.0));
    }
    Settings(0)->SetExpandTrack(2);
    Settings(0)->SetTrackHeight(100);
    tf::test::TimelineTestHeader* header = MakePair(0);
    const SPoint middle(150, header->GetMiddle());

    // With the track not selected the double click is refused and selects nothing.
    EXPECT_FALSE(header->OnLButtonDblClk(middle, SBitFlags(), true));
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(m_pProject->GetNumSelectedElements(), 0u);

    // A single click selects the track; the double click then takes its elements.
    ASSERT_TRUE(header->OnLButtonDown(middle, SBitFlags(), true));
    // The click's selection must be delivered before the second double click, which depends on it.
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_TRUE(m_Tracks[0]->IsSelected());
    EXPECT_TRUE(header->OnLButtonDblClk(middle, SBitFlags(), true));
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(m_pProject->GetNumSelectedElements(), 2u);
}
