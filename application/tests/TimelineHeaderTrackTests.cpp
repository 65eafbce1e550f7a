#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SSeqTrack.h"
#include "STNRProjectController.h"
#include "STimelineColors.h"
#include "STimelineElementItem.h"
#include "STimelineLabelItem.h"
#include "STimelineView.h"
#include "SUserPrefs.h"
#include "SViewExtras.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace {
// A header with a group header's collapsed height.
class HeaderTrackItem : public STimelineLabelItem {
public:
    int32_t GetCollapsedHeight() const override { return 67; }
    int32_t GetMaxHeight() const override { return 250; }
    void GetEdgeLineSpans(int32_t& topFrom, int32_t& topTo, int32_t& bottomFrom, int32_t& bottomTo) const override
    {
        topFrom = bottomFrom = 0;
        topTo = bottomTo = GetItemRect().Right();
    }
};

// A project with two audio tracks and its document controller.
class HeaderTrackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        m_pProject = std::make_unique<SDocumentData>();
        m_pDoc = std::make_unique<STNRProjectController>(m_pProject.get());
        m_pDoc->Initialize();
        for (int t = 0; t < 2; ++t) {
            boost::shared_ptr<SSeqTrack> track(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
            ASSERT_TRUE(m_pProject->GetTrack()->AddChildTrack(track));
            m_Tracks[t] = track;
        }
    }
    void TearDown() override { SUserPrefs::Get()->ResetCollapseTrackByDefault(); }

    // A header and lane pair for track t, initialised as the header view does.
    HeaderTrackItem* MakePair(int t)
    {
        auto* header = new HeaderTrackItem;
        auto* lane = new STimelineElementItem;
        header->SetTrack(m_Tracks[t]);
        header->SetProjectController(m_pDoc.get());
        header->SetElementItem(lane);
        lane->SetHeader(header);
        lane->SetProjectController(m_pDoc.get());
        m_Headers.AddItem(header);
        m_Lanes.AddItem(lane);
        m_Headers.InitializeItem(header);
        return header;
    }
    SViewExtras* Settings(int t) { return dynamic_cast<SViewExtras*>(m_Tracks[t]->GetViewExtras()); }

    juce::ScopedJuceInitialiser_GUI m_Juce;
    std::unique_ptr<SDocumentData> m_pProject;
    std::unique_ptr<STNRProjectController> m_pDoc;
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
    const Case cases[] = {
        {0, true, false, 1}, {0, false, true, 2}, {1, false, false, 1}, {2, true, true, 2},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Settings(0), nullptr);
        Settings(0)->SetExpandTrack(c.stored);
        Settings(0)->SetTrackHeight(120);
        SUserPrefs::Get()->SetCollapseTrackByDefault(c.collapseByDefault);
        HeaderTrackItem* header = MakePair(0);
        EXPECT_EQ(header->IsExpanded(), c.expanded) << c.stored;
        EXPECT_EQ(Settings(0)->GetExpandTrack(), c.storedAfter) << c.stored;
        EXPECT_EQ(header->GetHeight(), c.expanded ? 120 : 67) << c.stored;
        EXPECT_EQ(header->GetElementItem()->GetHeight(), header->GetHeight());
        m_Lanes.RemoveAll();
        m_Headers.RemoveAll();
    }
}

TEST_F(HeaderTrackTest, CollapsedHeightIsNotStoredAnyOtherIs)
{
    Settings(0)->SetExpandTrack(2);
    Settings(0)->SetTrackHeight(120);
    HeaderTrackItem* header = MakePair(0);
    header->SetHeight(67);
    EXPECT_FALSE(header->IsExpanded());
    EXPECT_EQ(Settings(0)->GetTrackHeight(), 120u);
    header->SetHeight(68);
    EXPECT_TRUE(header->IsExpanded());
    EXPECT_EQ(Settings(0)->GetTrackHeight(), 68u);
}

TEST_F(HeaderTrackTest, SilencedTracks)
{
    HeaderTrackItem* first = MakePair(0);
    HeaderTrackItem* second = MakePair(1);
    EXPECT_FALSE(first->IsTrackSilenced());
    STNRViewController& view = m_pDoc->GetViewController();
    ASSERT_TRUE(view.SetTrackSolo(m_Tracks[1], true));
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_TRUE(first->IsTrackSilenced());   // another track is solo
    EXPECT_FALSE(second->IsTrackSilenced()); // a solo track never is
    m_Tracks[1]->SetEnabled(false);
    EXPECT_FALSE(second->IsTrackSilenced());
    ASSERT_TRUE(view.SetTrackSolo(m_Tracks[1], false));
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_TRUE(second->IsTrackSilenced()); // disabled
    EXPECT_FALSE(first->IsTrackSilenced());
}

TEST_F(HeaderTrackTest, DoubleClickSelectsElementsOnlyOnASelectedTrack)
{
    for (int e = 0; e < 2; ++e) {
        SElementPtr element = m_Tracks[0]->CreateElement(SElementBase::kVantrelElement, STime(3.0 * e));
        ASSERT_TRUE(element);
        m_Tracks[0]->SetElementLength(element, STime(2.0));
    }
    Settings(0)->SetExpandTrack(2);
    Settings(0)->SetTrackHeight(100);
    HeaderTrackItem* header = MakePair(0);
    const SPoint middle(150, header->GetMiddle());

    EXPECT_FALSE(header->OnLButtonDblClk(middle, SBitFlags(), true));
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(m_pProject->GetNumSelectedElements(), 0u);

    // A single click selects the track; the double click then takes its elements.
    ASSERT_TRUE(header->OnLButtonDown(middle, SBitFlags(), true));
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_TRUE(m_Tracks[0]->IsSelected());
    EXPECT_TRUE(header->OnLButtonDblClk(middle, SBitFlags(), true));
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(m_pProject->GetNumSelectedElements(), 2u);
}
