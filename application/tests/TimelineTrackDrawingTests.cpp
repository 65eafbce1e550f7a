/*
 * Paints a single audio lane into an off-screen image and checks the pixels at columns and rows
 * worked out from the timeline's scale. The fixture builds the project, track and views in SetUp.
 * Each test then calls MakePair for the header and lane, puts elements on the track before or
 * after that, and calls Paint, which draws the lane's state at that moment. A change therefore
 * shows only in an image painted after it. Expected colours are mostly entries of the shared
 * colour table at its defaults, which must exist for as long as anything is drawn.
 */
#include "../../services/tests/GeneratedCueSupport.h"
#include "../../testsupport/TestSupport.h"
#include "SAudioItem.h"
#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SDraw.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SSeqElementFile.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "STNRProjectController.h"
#include "STimelineImage.h"
#include "STimelineViewElements.h"
#include "SViewExtras.h"
#include "SoundFileSupport.h"
#include "TimelineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace {
// A plain element without handles.
class TrackDrawingElement : public SElementBase {
public:
    // The copy is a fresh element; neither duration nor name is carried over here.
    SElementPtr MakeCopy() override { return SElementPtr(new TrackDrawingElement); }
    eElementType GetType() const override { return kFileElement; }
    // An empty particle list keeps marks out of the box, so the tests can read its bare fill,
    // frame and name.
    void GenerateParticles() override { m_Particles.clear(); }
};

// An element with the vantrel mark and the beginning and ending marks.
class TrackDrawingMarkedElement : public SElementBase {
public:
    SElementPtr MakeCopy() override { return SElementPtr(new TrackDrawingMarkedElement); }
    eElementType GetType() const override { return kFileElement; }
    // The ending mark sits at the element's duration, so this must run again after the duration is
    // set. Clearing first keeps repeated calls from piling up marks.
    void GenerateParticles() override
    {
        m_Particles.clear();
        AddParticle(SParticle(SParticle::kZeroMark, STime(0.0), false, false));
        AddParticle(SParticle(SParticle::kBeginning, STime(0.0), false, false));
        AddParticle(SParticle(SParticle::kEnding, GetDuration(), false, false));
    }
};

// An element of 1 s on a sound file that plays only two stretches of it:
// its first 0.3 s and, after a gap, 0.5 s to 0.7 s.
class TrackDrawingClippedElement : public SElementBase {
public:
    explicit TrackDrawingClippedElement(SSoundFile* file) { SetSourceFile(file); }
    // The element refers to a sound file it does not own, so it lets go of the file here; the file
    // has to outlive the element.
    ~TrackDrawingClippedElement() override { SetSourceFile(nullptr); }
    SElementPtr MakeCopy() override { return SElementPtr(new TrackDrawingClippedElement(GetSourceFile())); }
    eElementType GetType() const override { return kFileElement; }
    void GenerateParticles() override { m_Particles.clear(); }
    uint32_t GetNumSoundClips() override { return 2; }
    // Each clip starts in the element at the same offset it has in the file, and the return value
    // is the clip's length. Clip 0 starts at 0.0 s and returns 0.3 s; clip 1 starts at 0.5 s and
    // returns 0.2 s, which leaves 0.3 s to 0.5 s and everything after 0.7 s without sound.
    STime GetSoundClipTimings(uint32_t n, SSoundClip& clip) override
    {
        const double from = n == 0 ? 0.0 : 0.5;
        const double to = n == 0 ? 0.3 : 0.7;
        clip.SetSourceFile(GetSourceFile());
        clip.SetStart(STime(from));
        clip.SetSourceRange(STime(from), STime(to));
        return STime(to - from);
    }
};

// One audio track's header and lane, 100 rows high, in an elements view at
// 100 columns a second from 0 s.
class TimelineTrackDrawingTest : public tf::test::TimelineDocumentTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TimelineDocumentTest::SetUp());
        m_Track.reset(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
        ASSERT_TRUE(m_pProject->GetTrack()->AddChildTrack(m_Track));

        m_LaneHost.setSize(4000, 400);
        m_LanePort.setSize(800, 300);
        // False leaves ownership with the fixture: the host is a member, and the viewport must not
        // delete it.
        m_LanePort.setViewedComponent(&m_LaneHost, false);
        m_HeaderHost.setSize(200, 400);
        m_Headers.SetView(&m_HeaderHost);
        m_pLanes = std::make_unique<STimelineViewElements>();
        m_pLanes->SetView(&m_LaneHost);
        m_pLanes->SetController(m_pDoc.get());
        m_pLanes->SetMaxRange(STime(0.0), STime(0.0));
        // One column is 0.01 s, so a time t lies at column 100 * t: 1.0 s is column 100, and the
        // 800 columns of a painted image show 0 s to 8 s.
        m_pLanes->SetScale(STime(0.01));
    }
    void TearDown() override
    {
        // The views own the header and the lane and were given the bare document pointer, so they
        // are emptied before the document goes. The header view is a plain member that outlives
        // TearDown, hence RemoveAll instead of a reset. The base TearDown comes last because it
        // frees the colour table.
        m_pLanes.reset();
        m_Headers.RemoveAll();
        m_pDoc.reset();
        TimelineDocumentTest::TearDown();
    }

    // Separate from SetUp so that a test can put a cue on the track before its header and lane
    // exist. The expand state and height are set before the pair is made, so the header is
    // initialised with them already in place.
    void MakePair()
    {
        SViewExtras* settings = tf::test::TrackViewExtras(*m_Track);
        ASSERT_NE(settings, nullptr);
        settings->SetExpandTrack(2);
        settings->SetTrackHeight(100);
        m_pHeader = new tf::test::TimelineTestHeader;
        m_pItem = new SAudioItem;
        tf::test::AddTrackPair(m_Track, m_pDoc.get(), m_Headers, m_pHeader, *m_pLanes, m_pItem);
        // AddTrackPair initialises only the header, so the lane is initialised here, before both
        // views arrange their rows.
        m_pLanes->InitializeItem(m_pItem);
        m_Headers.ArrangeItems();
        m_pLanes->ArrangeItems();
    }
    // Takes over a newly made element and places it at start, both times in seconds. A length of
    // columns / 100.0 gives a box of that many columns. The duration is set before the element
    // joins the track.
    SElementPtr Add(SElementBase* element, double start, double length)
    {
        SElementPtr shared(element);
        shared->SetDuration(STime(length));
        m_Track->AddElement(shared, STime(start));
        return shared;
    }
    // Draws the lane item directly, without its view, into a cleared image. The image is 120 rows
    // high, more than the lane's 100, so rows the lane does not paint stay transparent black.
    juce::Image Paint()
    {
        juce::Image image(juce::Image::ARGB, 800, 120, true);
        juce::Graphics g(image);
        SDraw d(g);
        m_pItem->Draw(d, SRect(0, 0, 800, 120));
        return image;
    }
    // A frame line (black, smoothed over two columns) darkens the column
    // that holds the box's edge below the box's own fill.
    static bool IsDark(const juce::Image& image, int x, int y)
    {
        // Brightness is the largest of red, green and blue as a fraction, so the limit is about 89
        // of 255. Alpha plays no part: an unpainted pixel counts as dark too.
        return image.getPixelAt(x, y).getBrightness() < 0.35f;
    }
    // The colour is an entry number in the colour table. Red, green and blue may each be off by 3,
    // and alpha is not compared. JUCE returns transparent black for a position outside the image.
    bool Has(const juce::Image& image, int x, int y, int32_t colour) const
    {
        return tf::test::TimelineNear(image.getPixelAt(x, y), tf::test::TimelineColor(colour));
    }
    // Whether any pixel of the rectangle is near the colour.
    bool Any(const juce::Image& image, const SRect& r, int32_t colour) const
    {
        // The rectangle is clipped to the image, and its right and bottom are exclusive. An empty
        // rectangle gives false, so a test that expects no colour must first be sure its rectangle
        // has an area.
        for (int y = std::max(0, r.Top()); y < std::min(image.getHeight(), r.Bottom()); ++y)
            for (int x = std::max(0, r.Left()); x < std::min(image.getWidth(), r.Right()); ++x)
                if (Has(image, x, y, colour))
                    return true;
        return false;
    }

    boost::shared_ptr<SSeqTrack> m_Track;
    juce::Component m_LaneHost;
    juce::Viewport m_LanePort;
    juce::Component m_HeaderHost;
    // Declared after the host components, so both views are destroyed before the components they
    // point to.
    STimelineView m_Headers;
    std::unique_ptr<STimelineViewElements> m_pLanes;
    // The views own these two items; the pointers are only borrowed and are no longer valid once
    // TearDown has emptied the views.
    tf::test::TimelineTestHeader* m_pHeader = nullptr;
    SAudioItem* m_pItem = nullptr;
};
} // namespace

TEST_F(TimelineTrackDrawingTest, NarrowElementsHaveACapAndNoFrameWiderOnesAFrame)
{
    struct Case {
        int32_t columns;
        bool cap;
    };
    MakePair();
    const int32_t top = m_pItem->GetTopIndent();
    const int32_t middle = m_pItem->GetMiddle();
    for (const Case& c : {Case{1, true}, Case{3, true}, Case{4, false}, Case{20, false}}) {
        // Each case paints its own element alone, at the same place as the one before.
        m_Track->ClearElements();
        Add(new TrackDrawingElement, 1.0, c.columns / 100.0);
        const juce::Image image = Paint();
        // The cap: 3 columns left of the element to 5 right of its left edge.
        EXPECT_EQ(Has(image, 98, top + 3, 45), c.cap) << c.columns;
        // Column 96 is four left of the element's edge at 100, just outside the cap.
        EXPECT_FALSE(Has(image, 96, top + 3, 45)) << c.columns;
        // A frame (black) only when the box is wider than 3 columns.
        EXPECT_EQ(IsDark(image, 100, middle), c.columns > 3) << c.columns;
        // The middle column is 100, 101, 102 and 110 for the four widths. In a box of 4 columns
        // that is close to the right edge, where the smoothed frame may cover the fill, so either
        // colour is accepted.
        EXPECT_TRUE(Has(image, 100 + c.columns / 2, middle, 45) || IsDark(image, 100 + c.columns / 2, middle));
    }
}

TEST_F(TimelineTrackDrawingTest, SelectedFrameIsTwoColumnsOfAmberInsideTheBox)
{
    MakePair();
    SElementPtr element = Add(new TrackDrawingElement, 1.0, 0.4);
    const int32_t middle = m_pItem->GetMiddle();
    juce::Image image = Paint();
    EXPECT_TRUE(IsDark(image, 100, middle));
    EXPECT_FALSE(Has(image, 100, middle, 48));
    EXPECT_FALSE(IsDark(image, 102, middle));

    element->SetSelected(true);
    image = Paint();
    // Box columns 100 to 139: its outer column keeps the element's blue, the
    // next two are amber, and inside them the contents start again.
    const SRect box = m_pItem->RangeToMargin(element->GetRange());
    // The range 1.0 s to 1.4 s gives columns 100 to 139, with the right edge exclusive. The
    // columns listed below depend on exactly this box.
    ASSERT_EQ(box.Left(), 100);
    ASSERT_EQ(box.Right(), 140);
    struct Case {
        // A column in the first loop; the second loop uses the same field for a row.
        int32_t x;
        bool amber;
    };
    // Counted in from the left edge 100, the amber columns are 101 and 102; from the exclusive
    // right edge 140 they are 138 and 137. The neighbours on both sides are checked too, so a
    // frame that is shifted or too thick fails.
    for (const Case& c : {Case{99, false}, Case{100, false}, Case{101, true}, Case{102, true}, Case{103, false},
                          Case{136, false}, Case{137, true}, Case{138, true}, Case{139, false}}) {
        EXPECT_EQ(Has(image, c.x, middle, 48), c.amber) << c.x;
    }
    EXPECT_TRUE(Has(image, 100, middle, 45));
    EXPECT_TRUE(Has(image, 139, middle, 45));
    // The same 1-pixel inset along the top and the bottom.
    const int32_t cx = 120;
    for (const Case& c : {Case{box.Top(), false}, Case{box.Top() + 1, true}, Case{box.Top() + 2, true},
                          Case{box.Bottom() - 3, true}, Case{box.Bottom() - 2, true}, Case{box.Bottom() - 1, false}}) {
        EXPECT_EQ(Has(image, cx, c.x, 48), c.amber) << "row " << c.x;
    }
}

TEST_F(TimelineTrackDrawingTest, NameNeedsMoreThanThirtyFiveColumnsOfContent)
{
    MakePair();
    // The content is the box less a column on each side.
    struct Case {
        int32_t columns;
        bool name;
    };
    // Boxes of 37 and 38 columns leave 35 and 36 columns of content, one on each side of the
    // limit.
    for (const Case& c : {Case{37, false}, Case{38, true}, Case{120, true}}) {
        m_Track->ClearElements();
        SElementPtr element = Add(new TrackDrawingElement, 1.0, c.columns / 100.0);
        element->SetName(SString(u"MMMMMMMM"));
        const juce::Image image = Paint();
        const int32_t top = m_pItem->GetElementRect(element->GetRange()).Top();
        // White text, smoothed: some pixels of the name band are bright.
        bool bright = false;
        // The scan leaves out the box's outer columns: for 38 columns it covers 101 to 136. The
        // 37-column case also shows that the fill alone stays below the brightness limit.
        for (int y = top + 3; y < top + 13; ++y)
            for (int x = 101; x < 100 + c.columns - 1; ++x)
                bright = bright || image.getPixelAt(x, y).getBrightness() > 0.7f;
        EXPECT_EQ(bright, c.name) << c.columns;
    }
}

TEST_F(TimelineTrackDrawingTest, SilencedTrackIsDimmedBetweenItsEdgeRows)
{
    MakePair();
    const juce::Image normal = Paint();
    m_Track->SetEnabled(false);
    // Makes sure that disabling the track really silences it as the header sees it, before the two
    // images are compared.
    ASSERT_TRUE(m_pHeader->IsTrackSilenced());
    const juce::Image dimmed = Paint();
    const int32_t top = m_pItem->GetTop();
    const int32_t height = m_pItem->GetHeight();
    // The track has no elements, so column 400 shows plain lane. The samples pin the dimmed band
    // to top + 1 through top + height - 3: rows 1 to 97 for a lane of 100 rows at top 0, with 0,
    // 98 and 99 unchanged.
    for (int32_t row : {top, top + height - 2, top + height - 1})
        EXPECT_EQ(dimmed.getPixelAt(400, row), normal.getPixelAt(400, row)) << row;
    for (int32_t row : {top + 1, top + height / 2, top + height - 3})
        EXPECT_NE(dimmed.getPixelAt(400, row), normal.getPixelAt(400, row)) << row;
}

TEST_F(TimelineTrackDrawingTest, MoveGhostsShowOnlyOnAnUnlockedTrack)
{
    MakePair();
    // The ghost is put in the view's list by hand and the lane made the drop target, so no mouse
    // drag is needed. It covers columns 300 to 399: 350 is in its fill, and 301 is in the amber
    // frame one column inside its edge.
    SMoveGhost ghost(STime(3.0), STime(4.0));
    m_pLanes->GetGhosts().push_back(ghost);
    m_pLanes->SetDropTargetItem(m_pItem);
    const int32_t middle = m_pItem->GetMiddle();
    for (bool locked : {false, true}) {
        m_Track->SetLocked(locked);
        const juce::Image image = Paint();
        EXPECT_EQ(Has(image, 350, middle, 45), !locked) << locked;
        EXPECT_EQ(Has(image, 301, middle, 48), !locked) << locked;
    }
    // Ends the drag set up by hand while the lane it targets still exists.
    m_pLanes->EndDrag();
}

TEST_F(TimelineTrackDrawingTest, VolumeLineIsFlatWithoutPointsAndStartsAtTheFirstPoint)
{
    MakePair();
    auto* volume = m_Track->GetVolumeTrack();
    ASSERT_NE(volume, nullptr);
    // No points at all, not even the default one at 0.
    volume->ClearParams(SRangeTime(STime(0.0), STime(1.0e6)), true);
    ASSERT_EQ(volume->GetNumParams(), 0u);
    // With no points left, the line has to come from this default of 1.0, which is why it is
    // expected on the unity row across the whole width.
    ASSERT_EQ(volume->GetParamDefault(), 1.0f);
    const int32_t unity = m_pItem->UnityGainY();
    juce::Image image = Paint();
    for (int x : {1, 300, 799})
        EXPECT_TRUE(Has(image, x, unity, 79)) << x;

    ASSERT_TRUE(volume->AddParam(SParamPtr(new SParam(STime(2.0), 0.25f))));
    ASSERT_TRUE(volume->AddParam(SParamPtr(new SParam(STime(4.0), 1.0f))));
    // 0.25 at 2 s is column 200 and 1.0 at 4 s is column 400. The rows must be more than 3 apart
    // so that the three-row bands searched around each of them do not overlap.
    const int32_t low = m_pItem->YForValue(0.25f);
    ASSERT_GT(low, unity + 3);
    image = Paint();
    // Nothing left of the first point, the point's diamond at it, a ramp to
    // the second and flat after it.
    EXPECT_FALSE(Any(image, SRect(0, unity - 1, 190, unity + 2), 79));
    // Both searches stop at column 189, short of column 200, so the diamond drawn around the first
    // point is not mistaken for a line.
    EXPECT_FALSE(Any(image, SRect(0, low - 1, 190, low + 2), 79));
    EXPECT_TRUE(Has(image, 200, low, 77));
    // The ramp, smoothed: darker than the background half-way between.
    bool ramp = false;
    // Column 300 is half-way from 200 to 400, so a straight ramp crosses it midway between the two
    // rows. Five rows are searched to allow for rounding.
    for (int y = (low + unity) / 2 - 2; y <= (low + unity) / 2 + 2; ++y)
        ramp = ramp || image.getPixelAt(300, y).getBrightness() < 0.13f;
    EXPECT_TRUE(ramp);
    EXPECT_TRUE(Has(image, 600, unity, 79));
}

TEST_F(TimelineTrackDrawingTest, CueBlocksSectionsAndBeatsByTimingAndZoom)
{
    auto* raw = new tf::test::TimelineTestCue;
    raw->SetTimingControlEnabled(true);
    // The cue joins the track before MakePair, so the header and lane are made for a track that
    // already has timing. The bare pointer stays usable because the track and this handle keep the
    // element alive.
    SElementPtr cue = Add(raw, 1.0, 4.0);
    MakePair();
    ASSERT_TRUE(m_pHeader->HasTimingLanes());
    ASSERT_TRUE(m_pItem->HasLanes());

    struct Case {
        bool timing;
        uint32_t zoom;
        bool blocks;
        bool beats;
    };
    // Zoom 74 and 75 lie on either side of the step at which beats appear; block boundaries and
    // section labels are expected at both.
    for (const Case& c : {Case{true, 74, true, false}, Case{true, 75, true, true}, Case{false, 75, false, false}}) {
        raw->SetTimingControlEnabled(c.timing);
        m_pLanes->SetZoomValue(c.zoom);
        ASSERT_GE(m_pItem->GetPos(STime(5.0)) - m_pItem->GetPos(STime(1.0)), 21);
        const juce::Image image = Paint();
        // Positions are asked of the lane again after each zoom change; the fixture's 100 columns
        // a second cannot be relied on here.
        const SRect strip = m_pItem->GetBlockStripRect(cue->GetRange());
        const int32_t b = strip.Bottom();
        // The cue starts at 1 s, so its own times move by 1 s on the track: the second block from
        // 2.0 s to 3.0 s, the downbeat from 0.5 s to 1.5 s and the beat from 1.0 s to 2.0 s.
        const int32_t boundary = m_pItem->GetPos(STime(3.0));
        const int32_t downbeat = m_pItem->GetPos(STime(1.5));
        const int32_t beat = m_pItem->GetPos(STime(2.0));
        const SRect label = m_pItem->GetSectionLabelRect(STime(3.0));
        SCOPED_TRACE(testing::Message() << "timing " << c.timing << " zoom " << c.zoom);
        EXPECT_EQ(c.timing && Has(image, boundary, b - 10, 69), c.blocks);
        EXPECT_EQ(c.timing && Has(image, label.CenterH(), label.Top() + 2, 63), c.blocks);
        // Rows are counted up from the strip's bottom. A downbeat is still there 7 rows up, while
        // a beat is read 3 rows up, below its top.
        EXPECT_EQ(c.timing && Has(image, downbeat, b - 7, 70), c.beats);
        EXPECT_EQ(c.timing && Has(image, beat, b - 3, 71), c.beats);
        // Only downbeats reach above a beat's top.
        EXPECT_FALSE(c.timing && Has(image, beat, b - 7, 71));
    }
}

TEST_F(TimelineTrackDrawingTest, LockedSectionLabelsAreOutlined)
{
    auto* raw = new tf::test::TimelineTestCue;
    raw->SetTimingControlEnabled(true);
    SElementPtr cue = Add(raw, 1.0, 4.0);
    MakePair();
    m_pLanes->SetZoomValue(75);
    const SRect label = m_pItem->GetSectionLabelRect(STime(3.0));
    const int32_t cx = label.CenterH();
    // The triangle's middle: filled while free, empty once locked.
    EXPECT_TRUE(Has(Paint(), cx, label.Top() + 2, 63));
    raw->SetSectionLock(true, 0);
    // A particle's time is relative to its cue: the section start at 2 s in the cue is the one at
    // 3 s on the track, whose label is measured here.
    ASSERT_TRUE(raw->IsParticleLocked(SParticle(SParticle::kSectionStart, STime(2.0), false, false)));
    const juce::Image locked = Paint();
    EXPECT_FALSE(Has(locked, cx, label.Top() + 2, 63));
    // The label's top row, 15 columns around its middle, must still show the colour. This tells an
    // outlined label from one that is not drawn at all.
    EXPECT_TRUE(Any(locked, SRect(cx - 7, label.Top(), cx + 8, label.Top() + 1), 63));
}

TEST_F(TimelineTrackDrawingTest, WaveformOnlyOnceLoaded)
{
    tf::test::ScopedTempDir dir;
    const SFileSpec wav = tf::test::WriteNoiseWav(dir.path() / "one_second.wav", 44100, 9);
    SSoundFile file;
    ASSERT_EQ(file.Open(wav), 0);
    SElementPtr element = SSeqElementFile::Make(STime(1.0), &file);
    m_Track->AddElement(element, STime(1.0));
    SBroadcast::Get()->BroadcastAllWaiting();
    MakePair();
    ASSERT_EQ(element->GetNumSoundClips(), 1u);
    SSoundClip clip;
    element->GetSoundClip(0, clip);
    // More than half a second is over 50 columns, so the rectangle below keeps an area after its
    // trimming; on an empty one the checks for no waveform would pass without looking at a pixel.
    ASSERT_GT(clip.GetSourceRange().GetLength(), STime(0.5));
    const SRect box = m_pItem->GetElementRect(element->GetRange());
    const SRect overClip(m_pItem->GetPos(clip.GetStart()) + 2, box.Top(), m_pItem->GetPos(clip.GetStop()) - 2,
                         box.Bottom());

    // Not loaded: asking queues the file, and nothing is drawn.
    EXPECT_FALSE(Any(Paint(), overClip, 52));
    // The paint just above is what asked for the data; nothing else in this test sets the request.
    EXPECT_TRUE(file.GetShouldLoadWaveData());

    ASSERT_TRUE(tf::test::LoadWaveSummary(file.GetWaveData(), wav));
    const juce::Image image = Paint();
    EXPECT_TRUE(Any(image, overClip, 51));
    EXPECT_TRUE(Any(image, overClip, 52));
    // Hidden waveforms draw nothing.
    m_pLanes->SetShowWaveforms(false);
    EXPECT_FALSE(Any(Paint(), overClip, 52));
    // The file is local to the test while the track belongs to the fixture. Clearing the track
    // leaves the local handle as the element's holder, and that is destroyed before the file.
    m_Track->ClearElements();
}

TEST_F(TimelineTrackDrawingTest, WaveformOnlyOverTheSoundClipsOfALongerBox)
{
    tf::test::ScopedTempDir dir;
    const SFileSpec wav = tf::test::WriteNoiseWav(dir.path() / "clipped.wav", 44100, 5);
    SSoundFile file;
    ASSERT_EQ(file.Open(wav), 0);
    // Loaded before anything is painted, so a stretch without a waveform cannot be put down to
    // missing data.
    ASSERT_TRUE(tf::test::LoadWaveSummary(file.GetWaveData(), wav));
    MakePair();
    SElementPtr element = Add(new TrackDrawingClippedElement(&file), 1.0, 1.0);
    const SRect box = m_pItem->GetElementRect(element->GetRange());
    ASSERT_EQ(box.Right(), 200);
    const juce::Image image = Paint();
    // Columns 100 to 199: the clips play 100-129 and 150-169.
    struct Case {
        int32_t from, to;
        bool wave;
    };
    // The clips' 0 to 0.3 s and 0.5 s to 0.7 s, moved by the start at 1 s, give the columns above.
    // Each range stays a little inside its stretch, away from the frame and the clips' ends, and
    // its end is exclusive.
    for (const Case& c : {Case{102, 128, true}, Case{131, 149, false}, Case{151, 169, true}, Case{171, 198, false}}) {
        EXPECT_EQ(Any(image, SRect(c.from, box.Top(), c.to, box.Bottom()), 52), c.wave) << c.from;
    }
    // As the file is local, the track has to drop the element before the file is destroyed.
    m_Track->ClearElements();
}

TEST_F(TimelineTrackDrawingTest, MarkImagesNeedTheirWidths)
{
    MakePair();
    // These colours belong to the mark images, not to the colour table, so they are compared
    // directly.
    const juce::Colour vantrel(0xffd7d7d7), beginning(0xff7fd36b), ending(0xffe0604a);
    const STimelineImage* vantrelImage = STrackItem::GetMarkImage(STrackItem::kMarkVantrel);
    const STimelineImage* beginningImage = STrackItem::GetMarkImage(STrackItem::kMarkStart);
    ASSERT_NE(vantrelImage, nullptr);
    ASSERT_NE(beginningImage, nullptr);
    const auto vantrelWidth = int32_t(vantrelImage->GetWidth());
    const auto beginningWidth = int32_t(beginningImage->GetWidth());
    ASSERT_GT(vantrelWidth, 2);
    struct Case {
        int32_t content;
        bool vantrelMark, endMarks;
    };
    // Each limit is tested from both sides: the vantrel mark appears from 16 columns of content
    // and the end marks from 51. Content of 16 means a box of 18 columns, or 0.18 s.
    for (const Case& c : {Case{15, false, false}, Case{16, true, false}, Case{50, true, false}, Case{51, true, true},
                          Case{120, true, true}}) {
        m_Track->ClearElements();
        // Unselected: the content is the box less a column on each side.
        SElementPtr element = Add(new TrackDrawingMarkedElement, 1.0, (c.content + 2) / 100.0);
        // Run after Add has set the duration, since the ending mark is placed at it.
        element->GenerateParticles();
        const juce::Image image = Paint();
        const SRect content = m_pItem->GetElementRect(element->GetRange());
        // GetElementRect gives the whole box, so one column comes off each side to reach the
        // content: a box from 100 has its content from 101.
        const int32_t left = content.Left() + 1;
        const int32_t right = content.Right() - 1;
        const int32_t top = m_pItem->GetTopIndent() + 3;
        // Looks for the colour in ten rows of the mark band, from x1 up to but not including x2.
        const auto seen = [&](int32_t x1, int32_t x2, juce::Colour colour) {
            for (int y = top; y < top + 10; ++y)
                for (int x = std::max(x1, 0); x < x2; ++x)
                    if (tf::test::TimelineNear(image.getPixelAt(x, y), colour))
                        return true;
            return false;
        };
        SCOPED_TRACE(testing::Message() << "content " << c.content);
        // The vantrel mark first, 4 columns in; the beginning mark 2 columns
        // after it; the ending mark 10 columns from the right.
        const int32_t second = left + 4 + vantrelWidth + 2;
        EXPECT_EQ(seen(left + 4, left + 4 + vantrelWidth, vantrel), c.vantrelMark);
        EXPECT_EQ(seen(second, second + beginningWidth, beginning), c.endMarks);
        // When there is no room for the beginning mark it is left out; it must not move into the
        // vantrel mark's place.
        EXPECT_FALSE(seen(left, second, beginning));
        EXPECT_EQ(seen(right - 10, right, ending), c.endMarks);
    }
}

// A library cue of three blocks of 4 s (two "Intro" blocks, then "Outro 1"),
// fitted to 12 s on the track at 1 s: its section labels name the blocks
// that start the sections.
TEST_F(TimelineTrackDrawingTest, SectionLabelTextsOfAFittedCueFromZoom75)
{
    tf::gen::GeneratedCue cue;
    cue.uid = 31;
    cue.name = "Labels";
    cue.bpm = 120.0;
    const char* const names[] = {"Intro 1", "Intro 2", "Outro 1"};
    for (int32_t n = 0; n < 3; ++n) {
        tf::gen::GeneratedBlock block;
        block.name = names[n];
        block.start = 4.0 * n;
        block.length = 4.0;
        block.flags =
            n == 0 ? tf::gen::BlockFileGenerator::kBeginning : (n == 2 ? tf::gen::BlockFileGenerator::kEnding : 0u);
        // Successors are counted from 1: block n = 0 names 2, the second block, and n = 1 names 3.
        // The last block has none.
        if (n < 2)
            block.successors = {n + 2};
        cue.blocks.push_back(block);
    }
    tf::test::GeneratedCueFiles files(cue);
    ASSERT_TRUE(files.IsReady());
    // Done before the cue is made from these files, so the sections are known when it is fitted.
    files.Blocking()->IdentifySections();
    auto element = SSeqElementVantrel::Make(STime(12.0), files.File(), false);
    ASSERT_TRUE(element);
    element->SetTimingControlEnabled(true);
    m_Track->AddElement(element, STime(1.0));
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_GT(element->GetNumSoundClips(), 0u);
    int32_t labels = 0;
    for (const SParticle& particle : element->GetParticles())
        if (particle.GetType() == SParticle::kSectionStart) {
            ++labels;
            EXPECT_FALSE(element->GetParticleLabel(particle).IsEmpty());
        }
    // Without at least one section start, the label check in the loop would have tested nothing.
    ASSERT_GE(labels, 1);
    MakePair();
    ASSERT_TRUE(m_pItem->HasLanes());

    for (const uint32_t zoom : {74u, 75u}) {
        m_pLanes->SetZoomValue(zoom);
        const SRect label = m_pItem->GetSectionLabelRect(STime(1.0));
        const int32_t cx = label.CenterH();
        // The text is searched up to column cx + 59, so the label must lie far enough inside the
        // 800-column image.
        ASSERT_GT(cx, 0);
        ASSERT_LT(cx + 60, 800);
        const juce::Image image = Paint();
        // The label's triangle in both; its white text beside it only from 75.
        EXPECT_TRUE(Any(image, SRect(cx - 2, label.Top(), cx + 3, label.Top() + 4), 63)) << zoom;
        bool text = false;
        for (int y = label.Top(); y < label.Top() + 10; ++y)
            for (int x = cx + 8; x < cx + 60; ++x)
                text = text || image.getPixelAt(x, y).getBrightness() > 0.7f;
        // The search starts 8 columns right of the label's middle, past its triangle, so a bright
        // pixel there comes from the text.
        EXPECT_EQ(text, zoom >= 75) << zoom;
    }
    // The cue's files are local and the track is not, so the element leaves the track, and waiting
    // broadcasts are delivered, while the files still exist.
    m_Track->ClearElements();
    SBroadcast::Get()->BroadcastAllWaiting();
}
