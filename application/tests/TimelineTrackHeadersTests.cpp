/*
 * Checks how timeline track headers react to being clicked, dragged, expanded, saved and drawn,
 * using a document and two views that hold headers and lanes side by side. The fixture builds the
 * tracks; a test then puts the view settings it needs on a track and makes the header and lane
 * pair, in that order, because the expected heights and layers follow from those settings. Clicks
 * go through one helper, and results are read back from the track, the undo stack, the view
 * settings and the paired lane. Once the views are emptied, tests look the track up again and make
 * a new pair.
 */
#include "SAudioLabelItem.h"
#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SDraw.h"
#include "SElementBase.h"
#include "SFileSpec.h"
#include "SParamTrack.h"
#include "SSeqTrack.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STimelineColors.h"
#include "STimelineView.h"
#include "STrackItemPairs.h"
#include "STrackLabelGroup.h"
#include "SViewExtras.h"
#include "TestSupport.h"
#include "TimelineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// One document with its header and lane views, as the document's panes hold
// them: a group track with three layer tracks, then two audio tracks.
class TrackHeadersTest : public tf::test::TimelineDocumentTest {
protected:
    void SetUp() override
    {
        // A fatal assertion returns from the function it stands in and no further, so without this
        // wrapper the set-up would go on with a half-made document.
        ASSERT_NO_FATAL_FAILURE(TimelineDocumentTest::SetUp());
        m_HeaderHost.setSize(200, 800);
        m_LaneHost.setSize(600, 800);
        m_Headers.SetView(&m_HeaderHost);
        m_Lanes.SetView(&m_LaneHost);
        m_Group.reset(new SSeqTrack(SSeqTrackBase::kUsageGroup, nullptr));
        ASSERT_TRUE(Root()->AddChildTrack(m_Group));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(m_Group->AddChildTrack(SSeqTrackBasePtr(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr))));
        // The place is asked for rather than taken as 0, 1 and 2, so the tests still hold when the
        // root has other children before these tracks.
        m_TopIndex[0] = Root()->GetChildLocalIndex(m_Group.get());
        for (int i = 0; i < 2; ++i) {
            SSeqTrackBasePtr audio(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
            ASSERT_TRUE(Root()->AddChildTrack(audio));
            m_TopIndex[i + 1] = Root()->GetChildLocalIndex(audio.get());
        }
    }
    void TearDown() override
    {
        // The items go first, while the document they were made for still stands.
        CloseViews();
        TimelineDocumentTest::TearDown();
    }

    // Takes over the project. The views are emptied before the switch, so no header for a track of
    // the old document stays in them.
    void OpenDocument(std::unique_ptr<SDocumentData> project)
    {
        CloseViews();
        OpenProject(std::move(project));
    }
    void CloseViews()
    {
        m_Headers.RemoveAll();
        m_Lanes.RemoveAll();
    }
    // The raw pointer stays good while the project holds its track. Ask again after a project is
    // reopened instead of keeping it.
    SSeqTrack* Root() { return m_pProject->GetTrack().get(); }
    // The fixture's tracks: 0 the group, 1 and 2 the audio tracks, found by
    // their place among the root's children (a reopened project has new objects).
    SSeqTrackBasePtr TopTrack(int index) { return Root()->GetChildTracks().at(size_t(m_TopIndex[index])); }

    // A pair made as the header view makes it, at the end of both views.
    template <typename Header> Header* Make(const SSeqTrackBasePtr& track)
    {
        STimelineLabelItem* made = tf::test::AddProgramTrackPair(track, m_pDoc.get(), m_Headers, m_Lanes);
        // Both views are laid out after the pair is added, because tests read tops, bottoms and
        // heights straight away.
        m_Headers.ArrangeItems();
        m_Lanes.ArrangeItems();
        // Gives null when the track got another kind of header than the one asked for, so callers
        // assert on the result before using it.
        return dynamic_cast<Header*>(made);
    }
    static SViewExtras* Settings(const SSeqTrackBasePtr& track) { return tf::test::TrackViewExtras(*track); }
    // Headers and lanes stand at the same indexes, each lane paired with its header.
    void ExpectPairsInStep()
    {
        // Equal counts come first, since the loop uses one index for both views. A failure here
        // leaves this helper but not the calling test.
        ASSERT_EQ(m_Headers.GetNumItems(), m_Lanes.GetNumItems());
        for (int32_t i = 0; i < m_Headers.GetNumItems(); ++i) {
            const auto* header = dynamic_cast<const STimelineLabelItem*>(m_Headers.GetItem(i));
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->GetElementItem(), m_Lanes.GetItem(i)) << "row " << i;
        }
    }

    juce::Component m_HeaderHost;
    juce::Component m_LaneHost;
    // Names the group of the first document only. After a reopen it still points to the old track,
    // so use TopTrack(0) there.
    boost::shared_ptr<SSeqTrack> m_Group;
    int32_t m_TopIndex[3] = {};
    STimelineView m_Headers;
    STimelineView m_Lanes;
};

// An element that plays whatever span it is given, with no sound file.
class TrackHeadersPlainElement : public SElementBase {
public:
    // The copy is a freshly built element; nothing set on this one, such as its duration, is
    // carried over.
    SElementPtr MakeCopy() override { return SElementPtr(new TrackHeadersPlainElement); }
    eElementType GetType() const override { return kFileElement; }
    void GenerateParticles() override { m_Particles.clear(); }
};

// What a click does to a toggle button: its state flips, then the item hears.
void TrackHeadersClick(STrackLabelItem& header, const SStandardButton& button)
{
    juce::Button* b = button.GetButton();
    ASSERT_NE(b, nullptr);
    // The flip is silent so that the header hears of the click once, through the direct call
    // below, and not also from the button's own listeners.
    b->setToggleState(!b->getToggleState(), juce::dontSendNotification);
    EXPECT_TRUE(header.NotifyChange(button.GetType()));
}
} // namespace

TEST_F(TrackHeadersTest, EachButtonIsOneNamedUndoStepAndFollowsTheTrack)
{
    struct Case {
        const char* name;
        const char* undoKey;
        // A function rather than a pointer to a button, because each case looks at two headers:
        // the one clicked and the one rebuilt after the undo.
        std::function<const SStandardButton&(const STrackLabelItem&)> button;
        // Tells what the button should show for a track. Mute is the inverse of the track's flag:
        // its button is on when the track is not enabled.
        std::function<bool(const SSeqTrackBase&)> buttonOnFor;
        uint32_t change;
    };
    const Case cases[] = {
        {"mute", "UNDO_TRACK_ENABLE",
         [](const STrackLabelItem& h) -> const SStandardButton& { return h.GetEnableButton(); },
         [](const SSeqTrackBase& t) { return !t.IsEnabled(); }, STimelineLabelItem::kTrackEnabledOrSolo},
        {"solo", "UNDO_TRACK_SOLO",
         [](const STrackLabelItem& h) -> const SStandardButton& { return h.GetSoloButton(); },
         [](const SSeqTrackBase& t) { return t.IsSolo(); }, STimelineLabelItem::kTrackEnabledOrSolo},
        {"lock", "UNDO_TRACK_LOCK",
         [](const STrackLabelItem& h) -> const SStandardButton& { return h.GetLockButton(); },
         [](const SSeqTrackBase& t) { return t.IsLocked(); }, STimelineLabelItem::kTrackLockedOrName},
    };
    const SUndoManager& undo = m_pDoc->GetUndoController().GetUndoManager();
    for (const Case& c : cases) {
        SAudioLabelItem* header = Make<SAudioLabelItem>(TopTrack(1));
        ASSERT_NE(header, nullptr) << c.name;
        const SSeqTrackBasePtr track = header->GetTrack();
        EXPECT_FALSE(c.button(*header).GetState()) << c.name;
        ASSERT_FALSE(c.buttonOnFor(*track)) << c.name;
        // Read anew for every case, so the check below measures this click alone, whatever earlier
        // cases left on the stack.
        const int32_t steps = undo.GetStackSize(SUndoManager::kUndoStack);

        TrackHeadersClick(*header, c.button(*header));
        // Delivers the queued messages now, so the checks see the state after all listeners have
        // heard of the change.
        SBroadcast::Get()->BroadcastAllWaiting();
        EXPECT_TRUE(c.buttonOnFor(*track)) << c.name;
        EXPECT_EQ(undo.GetStackSize(SUndoManager::kUndoStack), steps + 1) << c.name;
        // Index 0 is the newest step, here the one the click has just recorded.
        EXPECT_EQ(undo.GetActionName(SUndoManager::kUndoStack, 0),
                  m_pDoc->GetTNRCommandController()->GetStepName(c.undoKey))
            << c.name;
        // The model says the track changed: the button keeps the track's state.
        EXPECT_TRUE(header->OnTrackChanged(track.get(), c.change)) << c.name;
        EXPECT_TRUE(c.button(*header).GetState()) << c.name;

        // Undo brings the track's state back; the rebuilt header shows it.
        ASSERT_TRUE(m_pDoc->GetUndoController().Undo()) << c.name;
        SBroadcast::Get()->BroadcastAllWaiting();
        // The clicked header must not be used from here on; the checks below work on the one made
        // next.
        CloseViews();
        SAudioLabelItem* rebuilt = Make<SAudioLabelItem>(TopTrack(1));
        ASSERT_NE(rebuilt, nullptr) << c.name;
        EXPECT_FALSE(c.buttonOnFor(*rebuilt->GetTrack())) << c.name;
        EXPECT_FALSE(c.button(*rebuilt).GetState()) << c.name;
        CloseViews();
    }
}

TEST_F(TrackHeadersTest, AudioHeaderStaysWithin45And250)
{
    // Set before the pair is made, as the header is expected to start at the smallest height, 45.
    Settings(TopTrack(1))->SetExpandTrack(1);
    SAudioLabelItem* header = Make<SAudioLabelItem>(TopTrack(1));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetHeight(), 45);
    EXPECT_EQ(header->GetElementItem()->GetHeight(), 45);
    EXPECT_TRUE(header->IsMovable());
    struct Case {
        int32_t releaseRow;
        int32_t height;
    };
    // The order matters: the first drag grows the header from 45 to the upper limit, and the
    // second starts there and shrinks it to the lower one.
    for (const Case& c : {Case{2000, 250}, Case{1, 45}}) {
        // Read again in each round, because the press must land on the bottom edge and the
        // previous drag has moved it.
        const int32_t bottom = header->GetBottom();
        ASSERT_TRUE(header->OnLButtonDown(SPoint(60, bottom), SBitFlags(), true));
        // Row 2000 asks for far more than 250 and row 1 for less than 45, so both heights come
        // from the limits and not from the pointer.
        ASSERT_TRUE(header->OnMouseMove(SPoint(60, c.releaseRow), SBitFlags(), true));
        ASSERT_TRUE(header->OnLButtonUp(SPoint(60, c.releaseRow), SBitFlags(), true));
        EXPECT_EQ(header->GetHeight(), c.height);
        EXPECT_EQ(header->GetElementItem()->GetHeight(), c.height);
    }
}

TEST_F(TrackHeadersTest, ExpandingPutsTheLayersDirectlyBeneathAndKeepsThem)
{
    STrackLabelGroup* group = Make<STrackLabelGroup>(TopTrack(0));
    // Stands below the group so the test can tell layers put directly beneath the group from
    // layers added at the end of the view.
    SAudioLabelItem* after = Make<SAudioLabelItem>(TopTrack(1));
    ASSERT_NE(group, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(group->GetCollapsedHeight(), 67);
    EXPECT_EQ(group->GetMaxHeight(), 250);
    ASSERT_EQ(m_Headers.GetNumItems(), 2);

    TrackHeadersClick(*group, group->GetExpandButton());
    ASSERT_EQ(group->GetNumLayers(), 3);
    EXPECT_TRUE(Settings(TopTrack(0))->ShowSubItems());
    // Two headers plus three layers. The group keeps index 0, the layers take 1 to 3, and the
    // audio header moves from 1 to 4.
    ASSERT_EQ(m_Headers.GetNumItems(), 5);
    std::vector<STrackLabelItem*> layers;
    for (int32_t i = 0; i < 3; ++i) {
        STrackLabelItem* layer = group->GetLayer(i);
        layers.push_back(layer);
        EXPECT_EQ(m_Headers.GetItem(1 + i), layer);
        SSeqTrackBaseVector children;
        // The track's own child list is the reference for the order, so layer i must show child i.
        m_Group->GetChildTracks(children, SSeqTrackBase::kUsageAudio, 0, false);
        EXPECT_EQ(layer->GetTrack(), children.at(size_t(i))) << i;
        EXPECT_EQ(layer->GetParentHeader(), group);
        EXPECT_FALSE(layer->IsTopLevel());
        EXPECT_FALSE(layer->IsMovable());
        EXPECT_TRUE(group->Contains(layer));
        // The layers show their group's colour.
        EXPECT_EQ(&layer->GetTrackColor(), &group->GetTrackColor());
    }
    EXPECT_EQ(m_Headers.GetItem(4), after);
    ExpectPairsInStep();
    EXPECT_EQ(group->GetLastHeader(), layers.back());
    // Rows stack: each layer starts on its neighbour's last row.
    EXPECT_EQ(layers[0]->GetTop(), group->GetBottom());

    // Only the last layer's bottom edge resizes while the layers show.
    EXPECT_FALSE(group->IsResizeEdgeOf(group, false));
    EXPECT_TRUE(group->IsResizeEdgeOf(layers.back(), false));
    EXPECT_TRUE(group->IsLastSubItem(layers.back()));
    EXPECT_FALSE(group->IsLastSubItem(layers.front()));

    TrackHeadersClick(*group, group->GetExpandButton());
    EXPECT_FALSE(Settings(TopTrack(0))->ShowSubItems());
    ASSERT_EQ(m_Headers.GetNumItems(), 2);
    ExpectPairsInStep();
    // The pointers collected above can still be used: collapsing takes the layer headers out of
    // the view but does not destroy them.
    EXPECT_FALSE(group->Contains(layers[0]));
    EXPECT_EQ(group->GetLastHeader(), group);
    EXPECT_TRUE(group->IsResizeEdgeOf(group, false));

    // Expanding again reuses the same headers in the same order.
    group->ShowLayers(true);
    ASSERT_EQ(group->GetNumLayers(), 3);
    // Compares the header objects themselves, so new headers for the same tracks would fail here.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_Headers.GetItem(1 + i), layers[size_t(i)]);
    ExpectPairsInStep();
}

TEST_F(TrackHeadersTest, GroupWithoutLayersTurnsItsButtonOffAgain)
{
    boost::shared_ptr<SSeqTrack> empty(new SSeqTrack(SSeqTrackBase::kUsageGroup, nullptr));
    ASSERT_TRUE(Root()->AddChildTrack(empty));
    STrackLabelGroup* group = Make<STrackLabelGroup>(empty);
    ASSERT_NE(group, nullptr);
    // The helper switches the button on and expects the click to be handled, even though there is
    // nothing to expand.
    TrackHeadersClick(*group, group->GetExpandButton());
    EXPECT_FALSE(group->AreLayersShown());
    // The stored setting must be off too, or the group would be taken as expanded the next time
    // its header is made.
    EXPECT_FALSE(Settings(empty)->ShowSubItems());
    EXPECT_EQ(m_Headers.GetNumItems(), 1);
}

TEST_F(TrackHeadersTest, ExpandedGroupWithItsLayersGoneAnswersForItself)
{
    STrackLabelGroup* group = Make<STrackLabelGroup>(TopTrack(0));
    ASSERT_NE(group, nullptr);
    group->ShowLayers(true);
    ASSERT_EQ(group->GetNumLayers(), 3);
    // The model detaches each layer track; each header leaves its group.
    for (int32_t i = 2; i >= 0; --i) {
        // A shared pointer of its own keeps the track alive through the call, in which its header
        // leaves the group.
        const SSeqTrackBasePtr track = group->GetLayer(i)->GetTrack();
        EXPECT_TRUE(group->GetLayer(i)->OnTrackChanged(track.get(), STimelineLabelItem::kTrackDetached));
    }
    EXPECT_EQ(group->GetNumLayers(), 0);
    // The group still counts as expanded although it has no layers, so GetLastHeader cannot rely
    // on this flag alone and has to fall back to the group itself.
    EXPECT_TRUE(group->AreLayersShown());
    ASSERT_EQ(m_Headers.GetNumItems(), 1);
    ExpectPairsInStep();
    // Whatever is placed after the group lands right after its header.
    STimelineLabelItem* last = group->GetLastHeader();
    ASSERT_EQ(last, group);
    STimelineLabelItem* next = STrackItemPairs::Create(TopTrack(1), SAudioLabelItem::kKind, STrackItemPairs::kAfter,
                                                       last, &m_Headers, &m_Lanes, m_pDoc.get());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(m_Headers.GetItem(1), next);
    ExpectPairsInStep();
}

TEST_F(TrackHeadersTest, ShownLayersSurviveSavingAndReopening)
{
    STrackLabelGroup* group = Make<STrackLabelGroup>(TopTrack(0));
    ASSERT_NE(group, nullptr);
    TrackHeadersClick(*group, group->GetExpandButton());
    ASSERT_EQ(group->GetNumLayers(), 3);
    // Nothing is lost by this: whether the layers show is kept in the track's view settings, not
    // in the header.
    CloseViews();

    tf::test::ScopedTempDir dir;
    const SFileSpec file(SString::FromUTF8((dir.path() / "layers.seq").string()));
    ASSERT_EQ(m_pProject->Save(file), 0);

    // The first document lets go of the file before it is opened again.
    m_pDoc.reset();
    m_pProject.reset();
    auto reopened = std::make_unique<SDocumentData>();
    eProjectSaveType saveType{};
    ASSERT_EQ(reopened->Open(file, SBitFlags(), saveType), 0);
    OpenDocument(std::move(reopened));
    // No click this time. The layers have to appear from the saved setting alone while the pair is
    // made.
    STrackLabelGroup* again = Make<STrackLabelGroup>(TopTrack(0));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->AreLayersShown());
    EXPECT_EQ(again->GetNumLayers(), 3);
    m_Headers.ArrangeItems();
    m_Lanes.ArrangeItems();
    ExpectPairsInStep();
    // The group and its three layers; the audio tracks get no pair in this test.
    EXPECT_EQ(m_Headers.GetNumItems(), 4);
}

TEST_F(TrackHeadersTest, LevelLineShowsGainAndWhetherAnElementPlays)
{
    const SSeqTrackBasePtr track = TopTrack(1);
    auto* seq = dynamic_cast<SSeqTrack*>(track.get());
    ASSERT_NE(seq, nullptr);
    // An element from 10 s to 15 s.
    SElementPtr element(new TrackHeadersPlainElement);
    element->SetDuration(STime(5.0));
    seq->AddElement(element, STime(10.0));
    // The two times used in the cases: 12 s lies inside the element and 2 s before it.
    ASSERT_TRUE(seq->GetElementAtTime(STime(12.0)));
    ASSERT_FALSE(seq->GetElementAtTime(STime(2.0)));
    Settings(track)->SetExpandTrack(2);
    Settings(track)->SetTrackHeight(60);
    SAudioLabelItem* header = Make<SAudioLabelItem>(track);
    ASSERT_NE(header, nullptr);
    SRect box;
    STrackLabelItem::GetLayerMixRect(header->GetItemRect(), box);
    ASSERT_EQ(box.Right() - box.Left(), 18);
    // The line is one pixel high. This is its row, and the last checks look at the rows directly
    // above and below.
    const int32_t row = box.Top() + 9;
    const STimelineColors& colors = *STimelineColors::Get();

    struct Case {
        float gain;
        double time;
        int32_t lit;      // pixels in the lit colour from the box's left
        int32_t litEntry; // the colour table's entry for them
    };
    // The widths fit a fader position equal to the square root of the gain, scaled by 18 / 1.41.
    // Gain 1 gives 12.77, so 13 columns; gain 0.25 gives 0.5 and 6.38, so 6. Gain 4 gives position
    // 2 and about 25.5, which is cut to the box's 18.
    const Case cases[] = {
        {1.0f, 12.0, 13, 40}, // unity where the element plays: orange
        {1.0f, 2.0, 13, 41},  // unity where nothing plays: grey
        {2.0f, 12.0, 18, 40}, // a gain of 2 fills the box
        {4.0f, 12.0, 18, 40}, // beyond 2: the whole box and no further
        {0.25f, 12.0, 6, 40}, // fader position 0.5: 18 / 1.41 / 2 rounded
        {0.0f, 12.0, 0, 40},  // silence: all unlit
    };
    for (const Case& c : cases) {
        SParamTrack* volume = seq->GetVolumeTrack();
        ASSERT_NE(volume, nullptr);
        // Removes the previous case's gain, so that one value holds for the whole track.
        volume->ClearParams();
        // Placed at 1 s, ahead of both 2 s and 12 s, so the gain applies at either time.
        ASSERT_TRUE(volume->AddParam(STime(1.0), c.gain, true));
        ASSERT_FLOAT_EQ(seq->GetVolumeAtTime(STime(c.time)), c.gain);
        header->SetPlayheadTime(STime(c.time));

        juce::Image image(juce::Image::ARGB, 200, 100, true);
        juce::Graphics g(image);
        // Drawing starts from plain white, so any pixel the header leaves alone can be recognised
        // exactly.
        g.fillAll(juce::Colours::white);
        SDraw d(g);
        header->DrawMiddle(d, SRect(0, 0, 200, 100));
        const juce::Colour lit = SDraw::JuceColor(colors.GetColor(c.litEntry));
        // Entry 39 is the unlit colour in every case; only the lit colour depends on whether an
        // element plays.
        const juce::Colour unlit = SDraw::JuceColor(colors.GetColor(39));
        // With 13 lit columns, 0 to 12 must have the lit colour and 13 to 17 the unlit one.
        for (int32_t x = box.Left(); x < box.Right(); ++x)
            EXPECT_EQ(image.getPixelAt(x, row), x - box.Left() < c.lit ? lit : unlit)
                << "gain " << c.gain << " at " << c.time << " s, column " << x - box.Left();
        // Nothing outside the box's middle row.
        EXPECT_EQ(image.getPixelAt(box.Left() - 1, row), juce::Colours::white) << c.gain;
        // Right() is one past the last column of the box, so this pixel must still be white.
        EXPECT_EQ(image.getPixelAt(box.Right(), row), juce::Colours::white) << c.gain;
        EXPECT_EQ(image.getPixelAt(box.Left() + 5, row - 1), juce::Colours::white) << c.gain;
        EXPECT_EQ(image.getPixelAt(box.Left() + 5, row + 1), juce::Colours::white) << c.gain;
    }
}
