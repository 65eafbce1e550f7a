#include "SDocumentData.h"
#include "SDraw.h"
#include "SSeqTrack.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimelineColors.h"
#include "STimelineElementItem.h"
#include "STimelineLabelItem.h"
#include "STimelineViewElements.h"
#include "STimelineViewInfo.h"
#include "SViewExtras.h"
#include "TimelineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
// The playhead's translucent colour over the view's background.
juce::Colour TimelineViewsPlayheadColor()
{
    return tf::test::TimelineColor(15).overlaidWith(tf::test::TimelineColor(19));
}

SBitFlags TimelineViewsFlags(std::initializer_list<uint32_t> bits)
{
    SBitFlags flags;
    for (uint32_t bit : bits)
        flags.SetBit(bit, true);
    return flags;
}

// An elements view that records where it is asked to scroll.
class TimelineViewsElements : public STimelineViewElements {
public:
    void BringPtIntoView(int32_t x, int32_t y) override
    {
        m_Asked.push_back({x, y});
        STimelineViewElements::BringPtIntoView(x, y);
    }
    std::vector<std::pair<int32_t, int32_t>> m_Asked;
};

// A stand-in header in which a group (kind 3) holds itself and its layer headers.
class TimelineViewsHeader : public tf::test::TimelineTestHeader {
public:
    bool Contains(const STimelineLabelItem* header) const override
    {
        return GetTag() == 3 && header != nullptr && (header == this || header->GetParentHeader() == this);
    }
};

// A plain element that the selection tests put on tracks.
class TimelineViewsElement : public SElementBase {
public:
    SElementPtr MakeCopy() override { return SElementPtr(new TimelineViewsElement); }
    eElementType GetType() const override { return kFileElement; }
    void GenerateParticles() override { m_Particles.clear(); }
};

// A header view whose group and audio tracks get plain header and lane rows.
class TimelineViewsInfo : public STimelineViewInfo {
protected:
    bool MakeTrackPair(int32_t, STimelineLabelItem*& header, STimelineElementItem*& item) override
    {
        header = new TimelineViewsHeader;
        header->SetMovable(true);
        item = new STimelineElementItem;
        return true;
    }
};

// A document with its controllers and the elements and header panes wired
// as the document view wires them, each in a viewport of 400 x 300.
class TimelineViewsTest : public tf::test::TimelineDocumentTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TimelineDocumentTest::SetUp());

        m_ElementsHost.setSize(4000, 1000);
        m_ElementsPort.setSize(400, 300);
        m_ElementsPort.setViewedComponent(&m_ElementsHost, false);
        m_HeaderHost.setSize(200, 1000);
        m_HeaderPort.setSize(200, 300);
        m_HeaderPort.setViewedComponent(&m_HeaderHost, false);

        m_pElements = std::make_unique<TimelineViewsElements>();
        m_pHeaders = std::make_unique<TimelineViewsInfo>();
        m_pElements->SetView(&m_ElementsHost);
        m_pHeaders->SetView(&m_HeaderHost);
        m_pElements->SetController(m_pDoc.get());
        m_pHeaders->SetController(m_pDoc.get());
        m_pElements->SetHeaderView(m_pHeaders.get());
        m_pElements->SetRulerView(&m_Ruler);
        m_pHeaders->SetElementsView(m_pElements.get());
    }
    void TearDown() override
    {
        m_pHeaders.reset();
        m_pElements.reset();
        m_pDoc.reset();
        TimelineDocumentTest::TearDown();
    }

    SViewExtras* RootExtras() { return tf::test::TrackViewExtras(*m_pProject->GetTrack()); }

    juce::Image Paint(const SRect& clip)
    {
        juce::Image image(juce::Image::ARGB, 400, 300, true);
        juce::Graphics g(image);
        SDraw d(g);
        m_pElements->Draw(d, clip);
        return image;
    }

    juce::Component m_ElementsHost;
    juce::Viewport m_ElementsPort;
    juce::Component m_HeaderHost;
    juce::Viewport m_HeaderPort;
    STimelineView m_Ruler;
    std::unique_ptr<TimelineViewsElements> m_pElements;
    std::unique_ptr<TimelineViewsInfo> m_pHeaders;
};
} // namespace

// ---- Elements view -----------------------------------------------------------------------

TEST_F(TimelineViewsTest, DropPreviewBandLiesUnderTheLastItem)
{
    m_pElements->SetMaxRange(STime(0.0), STime(0.0));
    m_pElements->SetScale(STime(0.1)); // 10 columns a second
    SMoveGhost ghost;
    ghost.m_OriginalStart = STime(0.0);
    ghost.m_OriginalEnd = STime(10.0);
    m_pElements->GetGhosts().push_back(ghost);
    m_pElements->ShowDropPreview(STime(5.0));
    ASSERT_TRUE(m_pElements->IsDropPreviewShown());

    struct Case {
        int32_t itemHeight; // 0: no item
        int32_t firstRow;
    };
    for (const Case& c : {Case{0, 1}, Case{100, 100}}) {
        if (c.itemHeight > 0) {
            auto* item = new STimelineElementItem;
            m_pElements->AddItem(item);
            item->SetTop(0);
            item->SetHeight(c.itemHeight); // rows 0 ... 99
            // Adding an item ends the preview only when an item is removed.
            m_pElements->ShowDropPreview(STime(5.0));
        }
        const SRect box = m_pElements->GetDropBoxRect(m_pElements->GetGhosts().front());
        EXPECT_EQ(box.Top(), c.firstRow) << c.itemHeight;
        EXPECT_EQ(box.Bottom() - 1, c.firstRow + 63) << c.itemHeight;
        EXPECT_EQ(box.Left(), 50);
        EXPECT_EQ(box.Right(), 150);

        const juce::Image image = Paint(SRect(0, 0, 400, 300));
        // Fill colour in the middle of the box, the band's own colour
        // (background) above and below it.
        EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(100, c.firstRow + 32), tf::test::TimelineColor(45)));
        EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(100, c.firstRow + 65), tf::test::TimelineColor(15)));
        if (c.firstRow > 1)
            EXPECT_FALSE(tf::test::TimelineNear(image.getPixelAt(100, c.firstRow - 1), tf::test::TimelineColor(45)));
        else
            EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(100, 0), tf::test::TimelineColor(15)));
    }
    // Removing an item ends the drag and its preview.
    m_pElements->RemoveAll();
    EXPECT_FALSE(m_pElements->IsDropPreviewShown());
    EXPECT_TRUE(m_pElements->GetGhosts().empty());
}

TEST_F(TimelineViewsTest, DropBoxOfThreeColumnsOrLessIsABarWithATab)
{
    const SColor frame = STimelineColors::Get()->GetColor(48);
    const SColor fill = STimelineColors::Get()->GetColor(45);
    struct Case {
        int32_t width;
        bool tab;
    };
    for (const Case& c : {Case{1, true}, Case{3, true}, Case{4, false}, Case{40, false}}) {
        juce::Image image(juce::Image::ARGB, 120, 80, true);
        {
            juce::Graphics g(image);
            SDraw d(g);
            STimelineViewElements::DrawDropBox(d, SRect(50, 20, 50 + c.width, 70), frame, fill);
        }
        // The tab: 3 columns left of the box to 5 right of its left edge, 6
        // rows (column 54 lies beside a box of 4 columns).
        EXPECT_EQ(tf::test::TimelineNear(image.getPixelAt(48, 23), tf::test::TimelineColor(45)), c.tab) << c.width;
        EXPECT_EQ(tf::test::TimelineNear(image.getPixelAt(54, 23), tf::test::TimelineColor(45)), c.tab) << c.width;
        EXPECT_EQ(image.getPixelAt(45, 23).getAlpha(), 0) << c.width;
        EXPECT_EQ(image.getPixelAt(48, 27).getAlpha(), 0) << c.width;
        if (c.tab) {
            // The bar itself is all fill, no frame colour anywhere.
            EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(50, 45), tf::test::TimelineColor(45))) << c.width;
            for (int y = 20; y < 70; ++y)
                ASSERT_FALSE(tf::test::TimelineNear(image.getPixelAt(50, y), tf::test::TimelineColor(48))) << y;
        } else if (c.width < 10) {
            // Too narrow for a frame inside a frame: the frame colour fills
            // all but the outer columns.
            EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(50, 45), tf::test::TimelineColor(45))) << c.width;
            EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(51, 45), tf::test::TimelineColor(48))) << c.width;
            EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(50 + c.width - 2, 45), tf::test::TimelineColor(48)))
                << c.width;
            EXPECT_EQ(image.getPixelAt(49, 45).getAlpha(), 0) << c.width;
        } else {
            // Wider: filled, and a frame of the frame colour 2 pixels wide
            // 1 pixel inside the box's edge, as a selected element's;
            // nothing outside the box.
            EXPECT_EQ(image.getPixelAt(49, 45).getAlpha(), 0);
            EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(50, 45), tf::test::TimelineColor(45)));
            EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(51, 45), tf::test::TimelineColor(48)));
            EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(52, 45), tf::test::TimelineColor(48)));
            EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(53, 45), tf::test::TimelineColor(45)));
            EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(50 + c.width / 2, 45), tf::test::TimelineColor(45)));
            EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(50 + c.width - 2, 45), tf::test::TimelineColor(48)));
            EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(50 + c.width - 1, 45), tf::test::TimelineColor(45)));
            EXPECT_EQ(image.getPixelAt(50 + c.width, 45).getAlpha(), 0);
        }
    }
}

TEST_F(TimelineViewsTest, RangeIsTheProjectPlusRoomAndOnlyAChangeIsPassedOn)
{
    const STime length = m_pProject->GetProjectLength();
    // Asked: end; expected end. An end before the limit ends at the limit.
    struct Case {
        double start;
        double end;
        double expected; // plus the project's length when limited
        bool limited;
    };
    for (const Case& c :
         {Case{0.0, 10.0, 600.0, true}, Case{20.0, 0.0, 620.0, true}, Case{0.0, 5000.0, 5000.0, false}}) {
        m_pElements->SetMaxRange(STime(c.start), STime(c.end));
        EXPECT_EQ(m_pElements->GetMaxStartTime(), STime(c.start));
        EXPECT_EQ(m_pElements->GetMaxEndTime(), STime(c.expected) + (c.limited ? length : STime(0.0))) << c.end;
        EXPECT_EQ(m_Ruler.GetMaxEndTime(), m_pElements->GetMaxEndTime());
    }

    // The header view keeps the range in the root track's view settings once
    // it holds them (it takes them when it builds its headers).
    m_pHeaders->Initialize();
    ASSERT_NE(m_pHeaders->GetRootViewExtras(), nullptr);
    m_pElements->SetMaxRange(STime(2.0), STime(0.0));
    EXPECT_EQ(RootExtras()->GetProjectStart(), STime(2.0));
    EXPECT_EQ(RootExtras()->GetProjectEnd(), STime(602.0) + length);

    // The same range again: neither the ruler nor the settings are touched.
    m_Ruler.SDrawingScale::SetMaxRange(STime(7.0), STime(8.0));
    RootExtras()->SetProjectEnd(STime(9.0));
    m_pElements->RefreshMaxRange();
    EXPECT_EQ(m_Ruler.GetMaxStartTime(), STime(7.0));
    EXPECT_EQ(RootExtras()->GetProjectEnd(), STime(9.0));
    // A changed one is passed on.
    m_pElements->SetVideoOffset(STime(3.0));
    EXPECT_EQ(m_Ruler.GetMaxStartTime(), STime(3.0));
    EXPECT_EQ(RootExtras()->GetProjectStart(), STime(3.0));
}

TEST_F(TimelineViewsTest, ZoomKeepsAVisiblePlayheadAtTheCentreOnly)
{
    m_pElements->SetMaxRange(STime(0.0), STime(3000.0));
    ASSERT_TRUE(m_pElements->SetZoomValue(40));
    // Play time 0 lies in the view (column 0): after a zoom the host is asked
    // to put it at the centre, which here is a negative scroll.
    ASSERT_EQ(m_pElements->GetViewRect().Left(), 0);
    ASSERT_TRUE(m_pElements->SetZoomValue(80));
    EXPECT_EQ(m_pElements->GetPendingScrollX(),
              m_pElements->TimeToPos(STime(0.0)) - m_pElements->GetViewRect().Width() / 2);

    // Scrolled far away from the playhead: no pending scroll.
    m_ElementsPort.setViewPosition(3000, 0);
    ASSERT_GT(m_pElements->GetViewRect().Left(), m_pElements->TimeToPos(STime(0.0)));
    ASSERT_TRUE(m_pElements->SetZoomValue(60));
    EXPECT_EQ(m_pElements->GetPendingScrollX(), -1);
    // An unchanged zoom asks for nothing either.
    m_ElementsPort.setViewPosition(0, 0);
    EXPECT_FALSE(m_pElements->SetZoomValue(60));
    EXPECT_EQ(m_pElements->GetPendingScrollX(), -1);
}

TEST_F(TimelineViewsTest, ScrollToTimeAsksForColumnsAndNoRow)
{
    m_pElements->SetMaxRange(STime(0.0), STime(0.0));
    m_pElements->SetScale(STime(0.1));
    m_pElements->ScrollToTime(STime(-0.5));
    m_pElements->ScrollToTime(STime(30.0));
    ASSERT_EQ(m_pElements->m_Asked.size(), 2u);
    EXPECT_EQ(m_pElements->m_Asked[0], std::make_pair(-1, -1));
    EXPECT_EQ(m_pElements->m_Asked[1], std::make_pair(300, -1));
}

TEST_F(TimelineViewsTest, OtherTrackOfTheSelectionIsAnyOtherGroupOrAudioTrack)
{
    SSeqTrack* root = m_pProject->GetTrack().get();
    auto first = AddTrack(root, SSeqTrackBase::kUsageAudio, u"First");
    auto second = AddTrack(root, SSeqTrackBase::kUsageAudio, u"Second");
    auto group = AddTrack(root, SSeqTrackBase::kUsageGroup, u"Group");
    const auto put = [](const boost::shared_ptr<SSeqTrack>& track) {
        SElementPtr element(new TimelineViewsElement);
        element->SetDuration(STime(1.0));
        track->AddElement(element, STime(1.0));
        return element;
    };
    const SElementPtr a = put(first), b = put(second), g = put(group);
    struct Case {
        bool a, b, g;
        bool otherThanFirst, otherThanSecond;
    };
    for (const Case& c : {Case{false, false, false, false, false}, Case{true, false, false, false, true},
                          Case{true, true, false, true, true}, Case{false, false, true, true, true},
                          Case{false, true, false, true, false}}) {
        a->SetSelected(c.a);
        b->SetSelected(c.b);
        g->SetSelected(c.g);
        SCOPED_TRACE(testing::Message() << c.a << c.b << c.g);
        EXPECT_EQ(m_pElements->HasOtherTrackThan(first.get()), c.otherThanFirst);
        EXPECT_EQ(m_pElements->HasOtherTrackThan(second.get()), c.otherThanSecond);
    }
    // Without controllers the view has nothing to ask.
    TimelineViewsElements unbound;
    EXPECT_FALSE(unbound.HasOtherTrackThan(first.get()));
}

TEST_F(TimelineViewsTest, ViewsHandedToAnotherDocumentLeaveTheOldOne)
{
    m_pElements->Initialize();
    const SSnapMgr::ClientId client = m_pElements->GetSnapClient();
    ASSERT_NE(client, 0u);
    ASSERT_TRUE(m_pDoc->GetSnapMgr().Add(client, SSnapItem(1, STime(1.0))));

    // A second document takes the views: the first keeps no trace of them.
    SDocumentData other;
    STNRProjectController second(&other);
    second.Initialize();
    m_pElements->SetController(&second);
    m_pHeaders->SetController(&second);
    EXPECT_FALSE(m_pDoc->GetSnapMgr().Add(client, SSnapItem(1, STime(2.0))));
    EXPECT_EQ(m_pDoc->GetViewController().GetElementsView(), nullptr);
    EXPECT_EQ(m_pDoc->GetViewController().GetHeaderView(), nullptr);
    EXPECT_EQ(second.GetViewController().GetElementsView(), m_pElements.get());
    EXPECT_EQ(second.GetViewController().GetHeaderView(), m_pHeaders.get());
    m_pElements->Initialize();
    EXPECT_TRUE(second.GetSnapMgr().Add(m_pElements->GetSnapClient(), SSnapItem(1, STime(2.0))));

    // Handed to none, they leave the second one too, which may then go first.
    m_pElements->SetController(nullptr);
    m_pHeaders->SetController(nullptr);
    EXPECT_FALSE(second.GetSnapMgr().Add(client, SSnapItem(1, STime(3.0))));
    EXPECT_EQ(second.GetViewController().GetElementsView(), nullptr);
    EXPECT_EQ(second.GetViewController().GetHeaderView(), nullptr);
}

TEST_F(TimelineViewsTest, ViewControllerDrawsThePlayheadAtZeroForANegativeTime)
{
    STNRViewController& views = m_pDoc->GetViewController();
    ASSERT_EQ(views.GetElementsView(), m_pElements.get());
    ASSERT_EQ(views.GetHeaderView(), m_pHeaders.get());
    m_pElements->SetMaxRange(STime(0.0), STime(0.0));
    m_pElements->SetScale(STime(0.1));

    const STime later(12.0);
    views.SetPlayheadPosition(&later);
    EXPECT_EQ(m_pElements->GetPlayheadTime(), later);
    EXPECT_EQ(m_pHeaders->GetPlayheadPosition(), later);
    juce::Image image = Paint(SRect(0, 0, 400, 300));
    EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(120, 150), TimelineViewsPlayheadColor()));
    EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(119, 150), tf::test::TimelineColor(15)));
    EXPECT_EQ(m_pElements->GetLastPlayheadX(), 120);

    const STime before(-4.0);
    views.SetPlayheadPosition(&before);
    EXPECT_EQ(m_pElements->GetPlayheadTime(), STime(0.0));
    views.SetPlayheadPosition(nullptr);
    EXPECT_EQ(m_pHeaders->GetPlayheadPosition(), STime(0.0));
    image = Paint(SRect(0, 0, 400, 300));
    EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(0, 150), TimelineViewsPlayheadColor()));
    EXPECT_TRUE(tf::test::TimelineNear(image.getPixelAt(120, 150), tf::test::TimelineColor(15)));

    // A view that goes unbinds itself.
    m_pElements.reset();
    EXPECT_EQ(views.GetElementsView(), nullptr);
}

// ---- Header view ---------------------------------------------------------------------

namespace {
// A project of a group (two layers), two audio tracks and the preview track.
class TimelineViewsHeaderTest : public TimelineViewsTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TimelineViewsTest::SetUp());
        SSeqTrack* root = m_pProject->GetTrack().get();
        // Only this fixture's tracks: the new document's own track goes.
        SSeqTrackBaseVector own;
        root->GetChildTracks(own, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio, 0, false);
        for (const SSeqTrackBasePtr& track : own)
            ASSERT_TRUE(root->DetachChildTrack(track));
        m_Group = AddTrack(root, SSeqTrackBase::kUsageGroup, u"Group");
        m_Layers[0] = AddTrack(m_Group.get(), SSeqTrackBase::kUsageAudio, u"Layer 1");
        m_Layers[1] = AddTrack(m_Group.get(), SSeqTrackBase::kUsageAudio, u"Layer 2");
        m_AudioA = AddTrack(root, SSeqTrackBase::kUsageAudio, u"Audio A");
        AddTrack(root, SSeqTrackBase::kUsageAudio | SSeqTrackBase::kUsagePreview, u"Preview");
        m_AudioB = AddTrack(root, SSeqTrackBase::kUsageAudio, u"Audio B");
        m_pHeaders->Initialize();
    }

    // The header of the named track.
    int32_t Index(const char16_t* name) const
    {
        for (int32_t i = 0; i < m_pHeaders->GetNumItems(); ++i)
            if (m_pHeaders->GetHeader(i)->GetTrack()->GetName() == SString(name))
                return i;
        ADD_FAILURE() << "no header";
        return 0;
    }
    std::vector<SString> HeaderNames() const
    {
        std::vector<SString> names;
        for (int32_t i = 0; i < m_pHeaders->GetNumItems(); ++i)
            names.push_back(m_pHeaders->GetHeader(i)->GetTrack()->GetName());
        return names;
    }
    std::vector<SString> TrackNames() const
    {
        std::vector<SString> names;
        for (const SSeqTrackBasePtr& track : m_pProject->GetTrack()->GetChildTracks())
            if ((track->GetUsage() & SSeqTrackBase::kUsagePreview) == 0 && track->IsUsage(3))
                names.push_back(track->GetName());
        return names;
    }
    // Shows the group's layers as a group header does: pairs after it.
    void ShowLayers()
    {
        STimelineLabelItem* group = m_pHeaders->GetHeader(0);
        STimelineLabelItem* after = group;
        for (auto& layer : m_Layers) {
            after = m_pHeaders->CreateTrackItems(layer, 4, STimelineViewInfo::kInsertAfter, after);
            after->SetParentHeader(group);
            after->SetMovable(false);
        }
        m_pHeaders->Relayout(true);
    }
    int32_t Row(int32_t header, int32_t offset) const { return m_pHeaders->GetHeader(header)->GetTop() + offset; }
    void Move(int32_t y, int32_t x = 50)
    {
        m_pHeaders->OnMouseMove(SPoint(x, y), TimelineViewsFlags({SJuceTimelineViewBaseLeftBit}));
    }
    // Selects the header's track and drags it far enough to start.
    void StartDrag(int32_t header)
    {
        m_pHeaders->GetHeader(header)->GetTrack()->SetSelected(true);
        const int32_t y = Row(header, 20);
        Move(y);
        Move(y + 6);
        ASSERT_EQ(m_pHeaders->GetDraggedHeader(), m_pHeaders->GetHeader(header));
    }

    static constexpr uint32_t SJuceTimelineViewBaseLeftBit = 7;
    boost::shared_ptr<SSeqTrack> m_Group;
    boost::shared_ptr<SSeqTrack> m_Layers[2];
    boost::shared_ptr<SSeqTrack> m_AudioA;
    boost::shared_ptr<SSeqTrack> m_AudioB;
};
} // namespace

TEST_F(TimelineViewsHeaderTest, PairsFollowTheTrackOrderWithoutThePreviewTrack)
{
    const std::vector<SString> expected{SString(u"Group"), SString(u"Audio A"), SString(u"Audio B")};
    EXPECT_EQ(HeaderNames(), expected);
    ASSERT_EQ(m_pElements->GetNumItems(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        STimelineLabelItem* header = m_pHeaders->GetHeader(i);
        auto* item = dynamic_cast<STimelineElementItem*>(m_pElements->GetItem(i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(header->GetElementItem(), item);
        EXPECT_EQ(item->GetHeader(), header);
        EXPECT_EQ(header->GetTag(), i == 0 ? 3 : 4);
        EXPECT_EQ(item->GetHeight(), header->GetHeight());
        EXPECT_EQ(item->GetTop(), header->GetTop());
    }
    // A change of the track list empties both panes at once; the next
    // document change rebuilds them, with the new track.
    AddTrack(m_pProject->GetTrack().get(), SSeqTrackBase::kUsageAudio, u"Audio C");
    SBitFlags listChanged;
    listChanged.SetFlags(0x2000);
    m_pHeaders->OnTrackChanged(m_AudioA.get(), listChanged);
    EXPECT_EQ(m_pHeaders->GetNumItems(), 0);
    EXPECT_EQ(m_pElements->GetNumItems(), 0);
    EXPECT_TRUE(m_pHeaders->IsRelayoutPending());
    m_pHeaders->OnDocumentChanged();
    EXPECT_EQ(HeaderNames().size(), 4u);
    EXPECT_EQ(m_pElements->GetNumItems(), 4);
    EXPECT_FALSE(m_pHeaders->IsRelayoutPending());
    // Built again, as when the document announces itself opened: still one pair per track.
    m_pHeaders->Initialize();
    EXPECT_EQ(HeaderNames().size(), 4u);
    EXPECT_EQ(m_pElements->GetNumItems(), 4);
}

TEST_F(TimelineViewsHeaderTest, DragStartsAfterMoreThanFiveRows)
{
    struct Case {
        int32_t rows;
        bool starts;
    };
    for (const Case& c : {Case{5, false}, Case{-5, false}, Case{6, true}, Case{-6, true}}) {
        m_pHeaders->OnRButtonDown(SPoint(500, 900), SBitFlags()); // back to idle
        m_AudioA->SetSelected(true);
        const int32_t y = Row(1, 20);
        Move(y);
        EXPECT_EQ(m_pHeaders->GetPressRow(), y);
        Move(y + c.rows);
        EXPECT_EQ(m_pHeaders->GetDraggedHeader() != nullptr, c.starts) << c.rows;
    }
    // An unselected track, or no left button, never arms.
    m_pHeaders->OnRButtonDown(SPoint(500, 900), SBitFlags());
    m_AudioA->SetSelected(false);
    Move(Row(1, 20));
    EXPECT_EQ(m_pHeaders->GetPressRow(), 0);
    m_AudioA->SetSelected(true);
    m_pHeaders->OnMouseMove(SPoint(50, Row(1, 20)), SBitFlags());
    EXPECT_EQ(m_pHeaders->GetPressRow(), 0);
}

TEST_F(TimelineViewsHeaderTest, DropAboveTheFirstHeaderMovesFirstAndOneUndoPutsItBack)
{
    const std::vector<SString> before = TrackNames();
    StartDrag(2); // Audio B
    Move(2);
    ASSERT_FALSE(m_pHeaders->GetInsertLine().IsEmpty());
    EXPECT_EQ(m_pHeaders->GetInsertLine().Top(), 0);
    EXPECT_TRUE(m_pHeaders->OnLButtonUp(SPoint(50, 2), SBitFlags()));
    EXPECT_EQ(m_pHeaders->GetDraggedHeader(), nullptr);
    EXPECT_TRUE(m_pHeaders->GetInsertLine().IsEmpty());

    const std::vector<SString> moved{SString(u"Audio B"), SString(u"Group"), SString(u"Audio A")};
    EXPECT_EQ(TrackNames(), moved);
    EXPECT_EQ(HeaderNames(), moved);
    // The lane rows moved with their headers.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_pElements->GetItem(i), m_pHeaders->GetHeader(i)->GetElementItem());

    ASSERT_TRUE(m_pDoc->GetUndoController().Undo());
    EXPECT_EQ(TrackNames(), before);
    EXPECT_FALSE(m_pDoc->GetUndoController().Undo());
}

TEST_F(TimelineViewsHeaderTest, NoInsertLineBetweenTheLayersOfAGroup)
{
    ShowLayers();
    ASSERT_EQ(m_pHeaders->GetNumItems(), 5); // Group, Layer 1, Layer 2, Audio A, Audio B
    StartDrag(4);                            // Audio B
    // Near the top of Audio A: the line is placed there.
    Move(Row(3, 3));
    const SRect atAudioA = m_pHeaders->GetInsertLine();
    ASSERT_FALSE(atAudioA.IsEmpty());
    EXPECT_EQ(atAudioA.Top(), Row(3, -4));
    // Near the top of the second layer: layers do not take the line, which
    // stays where it was.
    Move(Row(2, 3));
    EXPECT_EQ(m_pHeaders->GetInsertLine(), atAudioA);
    // Near the top of the first layer: the group holds it, the line goes.
    Move(Row(1, 3));
    EXPECT_TRUE(m_pHeaders->GetInsertLine().IsEmpty());
    // Near the bottom of a layer the line goes to Audio A, the next top-level
    // header, never between the layers.
    Move(Row(1, m_pHeaders->GetHeader(1)->GetHeight() - 3));
    EXPECT_TRUE(m_pHeaders->GetInsertLine().IsEmpty());

    // Dropped below the group's last layer: the group keeps its layers and the
    // track lands after the group.
    Move(Row(3, 3));
    ASSERT_TRUE(m_pHeaders->OnLButtonUp(SPoint(50, Row(3, 3)), SBitFlags()));
    const std::vector<SString> moved{SString(u"Group"), SString(u"Audio B"), SString(u"Audio A")};
    EXPECT_EQ(TrackNames(), moved);
    EXPECT_EQ(m_pHeaders->GetHeader(3)->GetTrack()->GetName(), SString(u"Audio B"));
}

TEST_F(TimelineViewsHeaderTest, PointerFarBesideTheViewHidesTheLineAndRightPressCancels)
{
    const std::vector<SString> before = TrackNames();
    StartDrag(2);
    Move(Row(1, 3));
    ASSERT_FALSE(m_pHeaders->GetInsertLine().IsEmpty());
    const int32_t right = m_pHeaders->GetViewRect().Right();
    ASSERT_GT(right, 0);
    Move(Row(1, 3), right + 100);
    EXPECT_FALSE(m_pHeaders->GetInsertLine().IsEmpty());
    Move(Row(1, 3), right + 101);
    EXPECT_TRUE(m_pHeaders->GetInsertLine().IsEmpty());
    EXPECT_NE(m_pHeaders->GetDraggedHeader(), nullptr); // the drag goes on
    Move(Row(1, 3), -101);
    EXPECT_TRUE(m_pHeaders->GetInsertLine().IsEmpty());
    Move(Row(1, 3));
    ASSERT_FALSE(m_pHeaders->GetInsertLine().IsEmpty());

    EXPECT_TRUE(m_pHeaders->OnRButtonDown(SPoint(50, Row(1, 3)), TimelineViewsFlags({8})));
    EXPECT_EQ(m_pHeaders->GetDraggedHeader(), nullptr);
    EXPECT_TRUE(m_pHeaders->GetInsertLine().IsEmpty());
    // The release after a cancel moves nothing and records no step.
    m_pHeaders->OnLButtonUp(SPoint(50, Row(1, 3)), SBitFlags());
    EXPECT_EQ(TrackNames(), before);
    SString label;
    EXPECT_FALSE(m_pDoc->GetUndoController().GetUndoLabel(label));
}
