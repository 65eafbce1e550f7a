// The header and elements views of a small project in a real window: what its
// rows show, and a header dragged with the mouse through the X server.
#include "../../testsupport/AudioTestFiles.h"
#include "../../testsupport/TestSupport.h"
#include "GuiTestSupport.h"
#include "TimelineTestSupport.h"

#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SDraw.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SSeqElementFile.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SSoundDataLoaderJuce.h"
#include "SSoundFile.h"
#include "STNRProjectController.h"
#include "STimelineColors.h"
#include "STimelineLabelItem.h"
#include "STimelineViewElements.h"
#include "STimelineViewInfo.h"
#include "STrackItem.h"
#include "SUndoManager.h"
#include "SUserPrefs.h"
#include "SViewExtras.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

// The only windows of this test program that open on the tests' bare X server.
static tf::test::WindowManagerAtoms s_TimelineEditorWindowAtoms;

namespace {
// Tells whether at least one pixel of `r` is close to the given timeline colour. The rectangle is
// cut to the image, with right and bottom excluded, so one that is empty or wholly outside gives
// false. A check that expects false therefore proves something only if its rectangle lies on the
// image.
bool TimelineEditorWindowHas(const juce::Image& image, const SRect& r, int32_t colour)
{
    const juce::Colour want = tf::test::TimelineColor(colour);
    for (int y = std::max(0, r.Top()); y < std::min(image.getHeight(), r.Bottom()); ++y)
        for (int x = std::max(0, r.Left()); x < std::min(image.getWidth(), r.Right()); ++x)
            if (tf::test::TimelineNear(image.getPixelAt(x, y), want))
                return true;
    return false;
}

// A project of a group with two layers (shown), an audio track holding a
// second of noise with a loaded waveform and two volume points, and a track
// holding a timed cue; its header and elements views in one window.
class TimelineEditorOnScreen : public tf::test::TimelineDocumentTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TimelineDocumentTest::SetUp());
        SSeqTrack* root = m_pProject->GetTrack().get();
        SSeqTrackBaseVector own;
        // Collects the tracks into a separate vector first, so that detaching them does not
        // disturb the loop. The preview track is kept.
        root->GetChildTracks(own, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio, 0, false);
        for (const SSeqTrackBasePtr& track : own) {
            if ((track->GetUsage() & SSeqTrackBase::kUsagePreview) == 0) {
                ASSERT_TRUE(root->DetachChildTrack(track));
            }
        }

        m_Group = AddTrack(root, SSeqTrackBase::kUsageGroup, u"Group");
        // Without this the layers would get no rows of their own, and the row numbers used in the
        // test would shift.
        dynamic_cast<SViewExtras*>(m_Group->GetViewExtras())->SetShowSubItems(true);
        AddTrack(m_Group.get(), SSeqTrackBase::kUsageAudio, u"Layer 1");
        AddTrack(m_Group.get(), SSeqTrackBase::kUsageAudio, u"Layer 2");
        m_Audio = AddTrack(root, SSeqTrackBase::kUsageAudio, u"Audio");
        m_CueTrack = AddTrack(root, SSeqTrackBase::kUsageAudio, u"Cue");
        for (auto* track : {m_Audio.get(), m_CueTrack.get()}) {
            auto* settings = dynamic_cast<SViewExtras*>(track->GetViewExtras());
            ASSERT_NE(settings, nullptr);
            // The value 2 stands for expanded. The height of 100 leaves room for the waveform, the
            // volume line and the cue's strip, and for a press 30 pixels below a header's top.
            settings->SetExpandTrack(2);
            settings->SetTrackHeight(100);
        }

        const auto path = m_Dir.path() / "noise.wav";
        tf::test::writeAudioFile(path, tf::test::makeNoise(1, 44100, 44100, 16, 3), "wav");
        const SFileSpec wav(SString::FromUTF8(path.string()));
        ASSERT_EQ(m_File.Open(wav), 0);
        SSoundDataLoaderJuce loader(wav, 0);
        const std::atomic<bool> keepRunning{true};
        // The flag stays true, so nothing cuts the load short. The waveform has to be there before
        // the lanes are painted.
        ASSERT_TRUE(m_File.GetWaveData().LoadDataSummary(&loader, SRangeTime(), keepRunning));
        // The element is given a plain pointer to `m_File`, so the file must outlive it.
        m_Noise = SSeqElementFile::Make(STime(1.0), &m_File);
        m_Audio->AddElement(m_Noise, STime(0.5));
        auto* volume = m_Audio->GetVolumeTrack();
        ASSERT_NE(volume, nullptr);
        // Removes whatever points the track began with, so that the two added next are the only
        // ones and the line's first and last points are known.
        volume->ClearParams(SRangeTime(STime(0.0), STime(1.0e6)), true);
        ASSERT_TRUE(volume->AddParam(SParamPtr(new SParam(STime(2.0), 0.25f))));
        ASSERT_TRUE(volume->AddParam(SParamPtr(new SParam(STime(3.0), 1.0f))));

        // The plain pointer is kept just long enough to switch on timing control. `m_Cue` then
        // owns the object.
        auto* cue = new tf::test::TimelineTestCue;
        cue->SetTimingControlEnabled(true);
        m_Cue.reset(cue);
        m_Cue->SetDuration(STime(4.0));
        // With its 4 s duration the cue covers 1 s to 5 s, so the checks at 1.5 s and 3 s fall 0.5
        // s and 2 s into it.
        m_CueTrack->AddElement(m_Cue, STime(1.0));
        SBroadcast::Get()->BroadcastAllWaiting();

        // Both views need their controller and the link to each other before the headers are
        // initialised, because that is when rows are made and each header is paired with its lane.
        m_Lanes.SetController(m_pDoc.get());
        m_Headers.SetController(m_pDoc.get());
        m_Lanes.SetHeaderView(&m_Headers);
        m_Headers.SetElementsView(&m_Lanes);
        m_pPanes = std::make_unique<tf::test::TimelineTestPanes>(m_Headers, m_Lanes, 800);
        m_Headers.Initialize();
        // The zoom must be close enough for beats to be drawn, yet leave 4 s inside the pane. The
        // test asserts the latter before it looks at pixels.
        ASSERT_TRUE(m_Lanes.SetZoomValue(92));
        Arrange();
    }
    void TearDown() override
    {
        // The window shows the panes and the panes show the views, so they are taken down from the
        // outside in.
        m_pWindow.reset();
        m_Headers.RemoveAll();
        m_pPanes.reset();
        // GoogleTest runs this even when the setup stopped at a failed assertion, so the tracks
        // may still be null.
        if (m_Audio)
            m_Audio->ClearElements();
        if (m_CueTrack)
            m_CueTrack->ClearElements();
        // Lets go of the elements while `m_File` still exists.
        m_Noise.reset();
        m_Cue.reset();
        // Delivers what the clearing queued while the document and its views are still there to
        // receive it.
        SBroadcast::Get()->BroadcastAllWaiting();
        // The views outlive this: they leave the document before it goes.
        m_Lanes.SetController(nullptr);
        m_Headers.SetController(nullptr);
        m_pDoc.reset();
        m_pProject.reset();
        TimelineDocumentTest::TearDown();
    }

    void Arrange()
    {
        m_Headers.ArrangeItems();
        m_Lanes.ArrangeItems();
        m_pPanes->Layout(200);
    }
    // Names in row order from top to bottom, layers included.
    std::vector<SString> HeaderNames() const
    {
        std::vector<SString> names;
        for (int32_t i = 0; i < m_Headers.GetNumItems(); ++i)
            names.push_back(m_Headers.GetHeader(i)->GetTrack()->GetName());
        return names;
    }
    // Names of the root's direct children in project order. The layers belong to the group and so
    // do not appear, which makes this list shorter than the one from the headers.
    std::vector<SString> TrackNames() const
    {
        std::vector<SString> names;
        for (const SSeqTrackBasePtr& track : m_pProject->GetTrack()->GetChildTracks())
            if ((track->GetUsage() & SSeqTrackBase::kUsagePreview) == 0 &&
                track->IsUsage(SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio))
                names.push_back(track->GetName());
        return names;
    }
    // Gives null if the row's item is not a track item, so callers check the result.
    STrackItem* Lane(int32_t row) const { return dynamic_cast<STrackItem*>(m_Lanes.GetItem(row)); }

    tf::test::ScopedTempDir m_Dir;
    // Declared before `m_Noise`, and therefore destroyed after it.
    SSoundFile m_File;
    boost::shared_ptr<SSeqTrack> m_Group;
    boost::shared_ptr<SSeqTrack> m_Audio;
    boost::shared_ptr<SSeqTrack> m_CueTrack;
    SElementPtr m_Noise;
    SElementPtr m_Cue;
    STimelineViewInfo m_Headers;
    STimelineViewElements m_Lanes;
    std::unique_ptr<tf::test::TimelineTestPanes> m_pPanes;
    std::unique_ptr<tf::test::TestWindow> m_pWindow;
};
} // namespace

TEST_F(TimelineEditorOnScreen, RowsShowTheProjectAndAHeaderDragReordersUntilUndone)
{
    TF_REQUIRE_DISPLAY();
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());

    // The group's layers beneath it, each header beside its lane.
    const std::vector<SString> rows{SString(u"Group"), SString(u"Layer 1"), SString(u"Layer 2"), SString(u"Audio"),
                                    SString(u"Cue")};
    ASSERT_EQ(HeaderNames(), rows);
    ASSERT_EQ(m_Lanes.GetNumItems(), 5);
    // Rows 1 and 2 are the layers, whose parent must be the group's header in row 0.
    for (int32_t row : {1, 2})
        EXPECT_EQ(m_Headers.GetHeader(row)->GetParentHeader(), m_Headers.GetHeader(0)) << row;
    for (int32_t row = 0; row < 5; ++row) {
        EXPECT_EQ(m_Headers.GetHeader(row)->GetElementItem(), m_Lanes.GetItem(row)) << row;
        EXPECT_EQ(m_Lanes.GetItem(row)->GetTop(), m_Headers.GetHeader(row)->GetTop()) << row;
    }

    m_pWindow = std::make_unique<tf::test::TestWindow>(*m_pPanes, 30, 30, "timeline_editor_rows");
    ASSERT_TRUE(tf::test::PumpUntil(tf::test::Settled(*m_pPanes, 100)));
    // Paints the component into an image instead of reading the screen, so other windows cannot
    // affect the pixels.
    const juce::Image lanes = m_pPanes->m_Lanes.createComponentSnapshot(m_pPanes->m_Lanes.getLocalBounds());

    // The audio row: the waveform over the noise, the volume line absent left
    // of the first point, at unity right of the last.
    STrackItem* audio = Lane(3);
    ASSERT_NE(audio, nullptr);
    const SRect box = audio->GetElementRect(m_Noise->GetRange());
    // Makes sure the probe at 3.5 s lies on the image. Off the image the colour search would
    // report false whatever was drawn.
    ASSERT_LT(audio->GetPos(STime(4.0)), lanes.getWidth());
    // Leaves out 3 pixels at either side so that the box's edges cannot pass for the waveform.
    EXPECT_TRUE(TimelineEditorWindowHas(lanes, SRect(box.Left() + 3, box.Top(), box.Right() - 3, box.Bottom()), 52));
    const int32_t unity = audio->UnityGainY();
    const int32_t firstPoint = audio->GetPos(STime(2.0));
    // Stops 10 pixels short of the first point, so that neither its handle nor the line leaving it
    // is caught.
    EXPECT_FALSE(TimelineEditorWindowHas(lanes, SRect(0, unity - 1, firstPoint - 10, unity + 2), 79));
    EXPECT_TRUE(TimelineEditorWindowHas(
        lanes, SRect(audio->GetPos(STime(3.5)), unity, audio->GetPos(STime(3.5)) + 1, unity + 1), 79));
    // A box of 5 by 5 pixels around the point at 2 s, whose value is 0.25.
    EXPECT_TRUE(TimelineEditorWindowHas(
        lanes, SRect(firstPoint - 2, audio->YForValue(0.25f) - 2, firstPoint + 3, audio->YForValue(0.25f) + 3), 77));

    // The cue row, zoomed in far enough for beats: its block boundary and its downbeat.
    STrackItem* cue = Lane(4);
    ASSERT_NE(cue, nullptr);
    ASSERT_TRUE(cue->HasLanes());
    const int32_t strip = cue->GetBlockStripRect(m_Cue->GetRange()).Bottom();
    const int32_t boundary = cue->GetPos(STime(3.0));
    const int32_t downbeat = cue->GetPos(STime(1.5));
    // Single pixels at different heights above the strip's bottom, 10 for the boundary and 7 for
    // the downbeat, each tested for its own colour.
    EXPECT_TRUE(TimelineEditorWindowHas(lanes, SRect(boundary, strip - 10, boundary + 1, strip - 9), 69));
    EXPECT_TRUE(TimelineEditorWindowHas(lanes, SRect(downbeat, strip - 7, downbeat + 1, strip - 6), 70));

    // A person takes the cue track's header and drags it onto the top edge of
    // the audio header: it moves before the audio track, in the project as in
    // the rows. (A group header takes no insert line, so the audio header is
    // the first that can.)
    m_CueTrack->SetSelected(true);
    const std::vector<SString> before = TrackNames();
    const SUndoManager& undo = m_pDoc->GetUndoController().GetUndoManager();
    const int32_t steps = undo.GetStackSize(SUndoManager::kUndoStack);
    tf::test::TimelineTestPane& host = m_pPanes->m_Headers;
    STimelineLabelItem* dragged = m_Headers.GetHeader(4);
    const int x = 15;
    const juce::Point<int> press(x, dragged->GetTop() + 30);
    // The drag starts in two stages. A move of 3 pixels makes the view note the pressed row, and
    // one of 20 pixels from the press turns it into a drag.
    const juce::Point<int> armed(x, press.y - 3);
    const juce::Point<int> started(x, press.y - 20);
    STimelineLabelItem* target = m_Headers.GetHeader(3);
    const juce::Point<int> drop(x, target->GetTop() + 2);
    // Counts from the releases already seen, so the wait below looks for exactly one more.
    const int ups = host.m_Ups;
    // Keeps the window's events flowing while the script's steps wait on them.
    input.Aim(host);
    tf::test::UiScript script;
    // Each action waits for the view's own state, not for a fixed time. The button is let go only
    // once the insert line is showing, since that line marks where the track will go.
    script.Then([&] { return input.CanReach(host); }, [&] { input.MoveTo(host, press); })
        .Then([&] { return host.isMouseOver() && host.getMouseXYRelative() == press; }, [&] { input.Button(true); })
        .Then([&] { return host.isMouseButtonDown(); }, [&] { input.MoveTo(host, armed); })
        .Then([&] { return m_Headers.GetPressRow() != 0; }, [&] { input.MoveTo(host, started); })
        .Then([&] { return m_Headers.GetDraggedHeader() == dragged; }, [&] { input.MoveTo(host, drop); })
        .Then([&] { return host.getMouseXYRelative() == drop && !m_Headers.GetInsertLine().IsEmpty(); },
              [&] { input.Button(false); });
    // The script is done once the release has been sent. The count of releases shows that the pane
    // has handled it too.
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && host.m_Ups == ups + 1; }));
    SBroadcast::Get()->BroadcastAllWaiting();
    const std::vector<SString> moved{SString(u"Group"), SString(u"Cue"), SString(u"Audio")};
    EXPECT_EQ(TrackNames(), moved);
    // The same header objects must have changed places, not been replaced: the dragged one goes
    // from row 4 to row 3 and the audio header from 3 to 4, each keeping its lane.
    ASSERT_EQ(m_Headers.GetHeader(3), dragged);
    EXPECT_EQ(m_Headers.GetHeader(4), target);
    EXPECT_EQ(m_Lanes.GetItem(3), dragged->GetElementItem());
    EXPECT_EQ(m_Lanes.GetItem(3)->GetTop(), dragged->GetTop());
    EXPECT_EQ(undo.GetStackSize(SUndoManager::kUndoStack), steps + 1);

    // A single undo has to bring the old order back, matching the single step counted above.
    ASSERT_TRUE(m_pDoc->GetUndoController().Undo());
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(TrackNames(), before);
}
