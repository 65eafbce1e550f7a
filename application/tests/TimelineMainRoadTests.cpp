// The main road in the real main window: a cue of the starter library, found
// by the library manager's search, dragged by a person from a panel onto the
// empty part of a document's timeline, its right edge dragged to 45 s, played
// on JACK's dummy back end and exported through the document's export
// controller; undo and redo go back and forth between the states. And a cue
// of the store panel, previewed at a typed length, inserted with "Insert
// Clip" and exported with the store focused.
#include "../../interface/tests/TempestoTestSupport.h"
#include "../../services/tests/ExportTestSupport.h"
#include "JackCapture.h"
#include "JackDevice.h"
#include "MainWindowTestSupport.h"

#include "SDragDropContainer.h"
#include "SExportController.h"
#include "SExportSettings.h"
#include "SFileChooser.h"
#include "SJuceTimelineView.h"
#include "SModalDialog.h"
#include "SProjectTreePrinter.h"
#include "SStoreComponent.h"
#include "SStorePreviewComponent.h"
#include "SStorePreviewItem.h"
#include "SStorePreviewTimelineTabComponent.h"
#include "STNRCommandController.h"
#include "STimelineViewElements.h"
#include "STrackItem.h"
#include "SUndoManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// What a person drags a cue from: a small panel that starts JUCE's drag with
// the cue's payload once the mouse moves with the button down.
class MainRoadCueSource : public juce::Component {
public:
    // The payload is filled once here and handed out again for each drag. It carries the cue's
    // address as well as its ID, and names this component as the source.
    explicit MainRoadCueSource(SCueInfo& cue) : m_Payload(new SDragDropContainer)
    {
        m_Payload->SetKind(SDragDropContainer::kKindCue);
        m_Payload->SetObject(&cue);
        m_Payload->SetCueID(cue.GetID());
        m_Payload->SetSourceWindow(this);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::orange); }
    void mouseDrag(const juce::MouseEvent&) override
    {
        // The container is found by walking up the parents, so the source has to sit inside a
        // component that is a drag container; outside one, a drag does nothing. JUCE calls
        // mouseDrag repeatedly while the button is down, and the check for an active drag keeps a
        // second one from starting.
        auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        if (container != nullptr && !container->isDragAndDropActive())
            container->startDragging(juce::var(m_Payload.get()), this);
    }

private:
    // Reference counted: the juce::var given to startDragging shares ownership, so the payload
    // stays valid for as long as either side holds it.
    SDragDropContainer::Ptr m_Payload;
};

// The largest magnitude over [from, to) seconds of a recording or file.
float MainRoadPeak(const std::vector<float>& left, const std::vector<float>& right, double rate, double from, double to)
{
    // An empty range yields 0. A check for sound therefore fails on it, while a check for silence
    // passes, so callers of the latter must make sure their range holds samples.
    float peak = 0.0f;
    // Negative times are clamped before the cast, because converting a negative double to size_t
    // is undefined. At 48000 Hz, a start of 0.5 s gives index 24000.
    const size_t a = size_t(std::max(0.0, from * rate));
    // The end is cut to the length of the left channel only; the right one is read at the same
    // indices and must be at least as long.
    const size_t b = std::min(left.size(), size_t(std::max(0.0, to * rate)));
    for (size_t i = a; i < b; ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    return peak;
}

// Shared set-up for both tests: a private JACK server name, the starter library and the main
// window. A test opens the window and stores the document's view in m_pView before it uses the
// helpers below.
class TimelineMainRoadOnScreen : public tf::test::MainWindowFixture {
protected:
    void SetUp() override
    {
        TF_REQUIRE_JACK();
        // libjack reads this variable when a client opens without naming a server, so it is set
        // before anything can open a device. The device manager is then dropped, so that one left
        // from an earlier test is not reused.
        m_pJackServer = std::make_unique<tf::test::ScopedEnv>("JACK_DEFAULT_SERVER", tf::test::JackServerName());
        CDeviceManager::Destroy();
        MainWindowFixture::SetUp();
        // A skip or a fatal assertion in the base class returns from its own SetUp only; without
        // this check the set-up would go on with a half-built fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        ASSERT_NO_FATAL_FAILURE(tf::test::InstallStarterLibraryForTest(m_Home.path() / "common"));
        SBroadcast::Get()->BroadcastAllWaiting();
    }
    void TearDown() override
    {
        // The picture has to be taken before the window is released further down.
        if (m_Window && HasFailure())
            tf::test::SaveScreenshot(*m_Window, juce::String("TimelineMainRoad_") +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The drag source is a child of the window's content, so it goes first, while its parent
        // still exists.
        m_pSource.reset();
        m_Window.reset();
        // The responders set by the tests capture a local path by reference. That local is gone
        // once the test body has ended, so the responder is dropped here.
        SFileChooser::SetResponder({});
        SSoundFileMgr::Destroy();
        SBlockingMgr::Destroy();
        SMediaMgr::Destroy();
        MainWindowFixture::TearDown();
        ::DestroyLibraryManager();
        CDeviceManager::Destroy();
        // The server name is released last, after the device manager that worked under it.
        m_pJackServer.reset();
    }

    // This and the next accessors dereference m_pView without a check, so they are usable only
    // after the test has opened a document.
    STimelineViewElements& Lanes() { return m_pView->GetElementsHost().GetView(); }
    STNRProjectController& Doc() { return m_pView->GetProjectController(); }
    SProjectData& Project() { return *Doc().GetProjectData(); }
    // The whole project as text. Comparing two of these strings is how the test decides that undo
    // or redo restored a state exactly.
    std::string Tree() { return SProjectTreePrinter::PrintProject(Project()); }
    // The depth of the undo stack; a gesture that makes one undoable step raises it by one.
    int Steps() { return Doc().GetUndoController().GetUndoManager().GetStackSize(SUndoManager::kUndoStack); }
    static void Deliver() { SBroadcast::Get()->BroadcastAllWaiting(); }
    // The group and audio tracks directly under the root, the preview track left out.
    SSeqTrackBaseVector MainTracks()
    {
        SSeqTrackBaseVector tracks;
        for (const SSeqTrackBasePtr& track : Project().GetTrack()->GetChildTracks())
            if ((track->GetUsage() & SSeqTrackBase::kUsagePreview) == 0 &&
                track->IsUsage(SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio))
                tracks.push_back(track);
        return tracks;
    }
    // The one cue of the project as the tree holds it now.
    SSeqElementVantrel* TheCue()
    {
        // Null when no cue is found, and the last match if there were several. Only the tracks
        // from MainTracks are searched, not those nested deeper. The pointer owns nothing, so the
        // tests fetch it again after an edit instead of keeping it.
        SSeqElementVantrel* found = nullptr;
        for (const SSeqTrackBasePtr& track : MainTracks())
            if (const auto* edit = dynamic_cast<const SSeqTrackEdit*>(track.get()))
                for (const SElementPtr& element : edit->GetElements())
                    if (auto* cue = dynamic_cast<SSeqElementVantrel*>(element.get()))
                        found = cue;
        return found;
    }
    // The document's engine plays on the JACK server.
    void UseJack()
    {
        // The assertions here return from this helper only, which is why the caller wraps it in
        // ASSERT_NO_FATAL_FAILURE. An empty string from UseJackDevice means success; otherwise it
        // is the reason shown.
        SJuceSoundEngine* engine = Doc().GetSoundController()->GetSoundEngine();
        ASSERT_NE(engine, nullptr);
        const juce::String failure = tf::test::UseJackDevice(engine->deviceManager());
        ASSERT_TRUE(failure.isEmpty()) << failure;
    }

    std::unique_ptr<tf::test::ScopedEnv> m_pJackServer;
    std::unique_ptr<MainRoadCueSource> m_pSource;
    SJuceTimelineView* m_pView = nullptr;
    // Holds the exported WAV files. As a member it outlives the test body and TearDown.
    tf::test::ScopedTempDir m_Out;
};

TEST_F(TimelineMainRoadOnScreen, ACueDroppedExtendedPlayedExportedAndUndone)
{
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    // The search finds the cue by its name.
    const char* name = "Open Road";
    SCueIdList hits;
    ASSERT_TRUE(SLibraryMgr::Get()->GetCuesFromString(hits, SString::FromUTF8(name), tf::test::kTempestoAllScopes));
    ASSERT_FALSE(hits.empty());
    SCueInfo cue;
    // The first hit is taken, and the name comparison below makes sure that it is the wanted cue
    // and not merely a partial match.
    ASSERT_TRUE(SLibraryMgr::Get()->GetCueFromID(hits.front(), cue));
    ASSERT_EQ(cue.GetName().ToUTF8(), name);

    SMasterWindow& window = Open();
    m_pView = window.NewDocument(nullptr);
    ASSERT_NE(m_pView, nullptr);
    ASSERT_NO_FATAL_FAILURE(UseJack());
    m_pSource = std::make_unique<MainRoadCueSource>(cue);
    // Being inside the window's content gives the source a drag container among its parents. It is
    // brought to the front so that no sibling covers the spot where the pointer will press.
    window.getContentComponent()->addAndMakeVisible(*m_pSource);
    m_pSource->setBounds(0, 0, 80, 40);
    m_pSource->toFront(false);
    SJuceTimelineViewElements& host = m_pView->GetElementsHost();
    ASSERT_TRUE(tf::test::PumpUntil([&] { return host.isShowing() && m_pSource->isShowing(); }));
    // With 0 to 60 s in view, both the drop at 8 s and the later drag to 45 s lie where the
    // pointer can reach them.
    host.ZoomToRange(STime(0.0), STime(60.0));
    Deliver();

    // The drop point: 8 s into the free rows under the last track.
    const size_t tracksBefore = MainTracks().size();
    // Without lanes the free area starts at 0. The 24 pixels added below put the pointer clearly
    // past the last lane's lower edge.
    const int32_t bottom = Lanes().GetNumItems() > 0 ? Lanes().GetLastItem()->GetBottom() : 0;
    const juce::Point<int> drop(Lanes().TimeToPos(STime(8.0)), bottom + 24);
    ASSERT_LT(drop.y, host.GetScrollPosition().y + host.GetViewArea().getHeight()) << "the free rows are not visible";
    // The expected time is taken back from the pixel, since 8 s may fall between two pixels, and
    // then snapped with the view's own rule. Comparing with a plain 8.0 would fail on rounding or
    // on the snap.
    STime expected = Lanes().PosToTime(drop.x);
    Lanes().SnapTime(Lanes().GetSnapClient(), SBitFlags(), expected);
    const std::string empty = Tree();

    input.Aim(*m_pSource);
    tf::test::UiScript script;
    const juce::Point<int> grip(40, 20);
    // Each step pairs a condition with an action that runs once the condition holds, because the
    // faked input arrives through the event loop. The press waits for the pointer to reach the
    // grip, and a short move from (40, 20) to (52, 28), still inside the source, starts the drag.
    // The pointer first stops 30 pixels short of the drop point to bring up the preview; the
    // release waits until it is exactly there, or the cue would land at an older position.
    script.Then([&] { return input.CanReach(*m_pSource); }, [&] { input.MoveTo(*m_pSource, grip); })
        .Then([&] { return m_pSource->isMouseOver() && m_pSource->getMouseXYRelative() == grip; },
              [&] { input.Button(true); })
        .Then([&] { return m_pSource->isMouseButtonDown(); },
              [&] { input.MoveTo(*m_pSource, grip + juce::Point<int>(12, 8)); })
        .Then([&] { return window.isDragAndDropActive(); },
              [&] { input.MoveTo(host, drop + juce::Point<int>(-30, 0)); })
        .Then([&] { return Lanes().IsDropPreviewShown(); }, [&] { input.MoveTo(host, drop); })
        .Then([&] { return host.getMouseXYRelative() == drop && Lanes().IsDropPreviewShown(); },
              [&] { input.Button(false); });
    // The end of the script means only that the release was sent; the new track shows that the
    // drop was carried out.
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && MainTracks().size() == tracksBefore + 1; }));
    Deliver();
    SSeqElementVantrel* dropped = TheCue();
    ASSERT_NE(dropped, nullptr);
    EXPECT_NEAR(dropped->GetStart().GetDoubleValue(), expected.GetDoubleValue(), 1e-6) << "at the snapped drop time";
    EXPECT_TRUE(dropped->HasKiru()) << "fitted to its length";
    EXPECT_EQ(Steps(), 1);
    const std::string placed = Tree();
    const double start = dropped->GetStart().GetDoubleValue();
    const double placedEnd = dropped->GetEnd().GetDoubleValue();
    // Leaves more than a second between the placed end and 45 s, so the next drag is a real
    // lengthening.
    ASSERT_LT(placedEnd, 44.0);

    // Its right edge to 45 s, without snapping.
    if (SApplicationController::Get()->IsAutoSnap())
        SApplicationController::Get()->OnAutoSnap();
    // The cue's lane is found by hit-testing: the lane that has an element at its middle height,
    // one second after the cue's start.
    STrackItem* row = nullptr;
    for (int32_t i = 0; i < Lanes().GetNumItems(); ++i) {
        auto* lane = dynamic_cast<STrackItem*>(Lanes().GetItem(i));
        if (lane != nullptr &&
            lane->FindElementAt(SPoint(Lanes().TimeToPos(STime(start + 1.0)), lane->GetMiddle()), false))
            row = lane;
    }
    ASSERT_NE(row, nullptr);
    // Two pixels inside the right end, so that the press hits the element's edge and not the empty
    // lane behind it. The target keeps the same height, which makes the drag purely horizontal.
    const juce::Point<int> edge(Lanes().TimeToPos(STime(placedEnd)) - 2, row->GetTop() + 12);
    const juce::Point<int> target(Lanes().TimeToPos(STime(45.0)), edge.y);
    const STime wanted = Lanes().PosToTime(target.x);
    input.Aim(host);
    tf::test::UiScript extend;
    // The host is as wide as the whole range: its viewport is what shows.
    juce::Viewport& port = m_pView->GetElementsViewport();
    // The press must first be recognised as a right-edge extension. A nudge of 8 pixels then gets
    // the gesture going, seen by its time no longer being negative, before the pointer jumps to
    // the target.
    extend.Then([&] { return input.CanReach(port); }, [&] { input.MoveTo(host, edge); })
        .Then([&] { return host.getMouseXYRelative() == edge; }, [&] { input.Button(true); })
        .Then([&] { return row->IsExtendingRight(); }, [&] { input.MoveTo(host, edge + juce::Point<int>(8, 0)); })
        .Then([&] { return !(row->GetGestureTime() < STime(0.0)); }, [&] { input.MoveTo(host, target); })
        .Then([&] { return host.getMouseXYRelative() == target; }, [&] { input.Button(false); });
    // However many moves the drag took, it has to add exactly one step to that of the drop.
    ASSERT_TRUE(tf::test::PumpUntil([&] { return extend.Done() && Steps() == 2; }));
    Deliver();
    SString label;
    Doc().GetUndoController().GetUndoLabel(label);
    EXPECT_EQ(label, SString(u"Undo ") + Doc().GetTNRCommandController()->GetStepName("UNDO_BLOCK_EXTEND"));
    SSeqElementVantrel* extended = TheCue();
    ASSERT_NE(extended, nullptr);
    // Refitted to the dragged length: a version that closes on the cue's Ending within half a second of it.
    EXPECT_NEAR(extended->GetEnd().GetDoubleValue(), wanted.GetDoubleValue(), 0.5 + 1e-6);
    EXPECT_TRUE(extended->HasKiru());
    SSoundClip lastClip;
    // Guards the index below: with a count of zero, the unsigned subtraction would wrap round.
    ASSERT_GT(extended->GetNumSoundClips(), 0u);
    extended->GetSoundClip(extended->GetNumSoundClips() - 1, lastClip);
    EXPECT_NEAR(lastClip.GetStop().GetDoubleValue(), extended->GetEnd().GetDoubleValue(), 0.05)
        << "a version fitted to the new length";
    const std::string lengthened = Tree();
    const double end = extended->GetEnd().GetDoubleValue();

    // Undo and redo walk the states one step at a time (before the export,
    // which keeps its destination in the project).
    STNRUndoController& undo = Doc().GetUndoController();
    ASSERT_TRUE(undo.Undo());
    Deliver();
    EXPECT_EQ(Tree(), placed);
    ASSERT_TRUE(undo.Undo());
    Deliver();
    EXPECT_EQ(Tree(), empty);
    ASSERT_TRUE(undo.Redo());
    Deliver();
    EXPECT_EQ(Tree(), placed);
    ASSERT_TRUE(undo.Redo());
    Deliver();
    EXPECT_EQ(Tree(), lengthened);

    // Played from a second before its end: sound, then silence.
    {
        // Room for 4 s at 48000 Hz, while recording stops once 3 s have arrived, which leaves a
        // second to spare.
        tf::test::JackCapture capture(size_t(48000 * 4));
        ASSERT_TRUE(capture.IsOpen());
        STNRCommandController& commands = *Doc().GetTNRCommandController();
        ASSERT_TRUE(commands.PlayheadLocateAbsolute(STime(end - 1.0), true, false));
        commands.StartPlaying(false);
        // The output is connected after playback has started, and recording begins after that. The
        // capture can therefore miss the first moments of the sound, so the checks below count
        // from the first sound found.
        ASSERT_GT(capture.ConnectToPlayedOutput(), 0);
        capture.Record(true);
        ASSERT_TRUE(tf::test::PumpUntil([&] { return capture.Recorded() >= size_t(48000 * 3); }));
        capture.Record(false);
        commands.StopPlaying();
        const auto& left = capture.Channel(0);
        const auto& right = capture.Channel(1);
        const size_t first = tf::test::FirstSound(left, right, capture.Recorded());
        ASSERT_LT(first, size_t(48000)) << "no sound within the element";
        const double at = double(first) / 48000.0;
        EXPECT_GT(MainRoadPeak(left, right, 48000.0, at, at + 0.5), 0.01f);
        // At most one second of the element was left to play, so 1.3 s after the first sound it
        // must be over, with 0.3 s of margin. The first sound lies before 1 s, so this range
        // starts before 2.3 s and, with 3 s recorded, covers at least 0.7 s.
        EXPECT_LT(MainRoadPeak(left, right, 48000.0, at + 1.3, double(capture.Recorded()) / 48000.0), 1e-4f)
            << "sound after the element's end";
    }

    // Exported through the document's export controller: sound over the element's span.
    const std::filesystem::path wav = m_Out.path() / "Soundtrack.wav";
    SFileChooser::SetResponder(
        [&](const SFileChooserRequest&) { return juce::Array<juce::File>{juce::File(wav.string())}; });
    SExportSettings settings;
    // With the dialog skipped, the export takes type, quality, file format and destination from
    // these settings. The same object is read afterwards to learn whether the export took place.
    settings.SetSkipDialog(true);
    settings.SetExportType(kExportTypeFullSoundtrack);
    settings.SetQuality(kExportQuality48k);
    settings.SetFileType(kExportFileWAV);
    settings.SetDestination(SFileSpec(SString::FromUTF8(wav.string())));
    ASSERT_NE(Doc().GetExportController(), nullptr);
    Doc().GetExportController()->Export(settings, false);
    ASSERT_TRUE(settings.GetExported());
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(wav.string())));
        ASSERT_NE(reader, nullptr);
        const double rate = reader->sampleRate;
        // The length is compared with the element's end, not its duration: the file begins at the
        // timeline's zero and includes the silence before the cue.
        EXPECT_NEAR(double(reader->lengthInSamples) / rate, end, 0.01);
        juce::AudioBuffer<float> samples(2, int(reader->lengthInSamples));
        // The two flags ask for both the left and the right channel, which fills the two-channel
        // buffer that the vectors below copy from.
        reader->read(&samples, 0, int(reader->lengthInSamples), 0, true, true);
        const std::vector<float> left(samples.getReadPointer(0), samples.getReadPointer(0) + samples.getNumSamples());
        const std::vector<float> right(samples.getReadPointer(1), samples.getReadPointer(1) + samples.getNumSamples());
        // Stops 0.05 s short of the start, so that a small offset at the beginning of the sound
        // does not count as early sound.
        EXPECT_LT(MainRoadPeak(left, right, rate, 0.0, start - 0.05), 1e-4f) << "sound before the element";
        // Only whole seconds are checked, so a remainder at the end is left out. With a start of 8
        // and an end of 45 there would be 37 windows, from 8–9 s to 44–45 s.
        for (double t = start; t + 1.0 <= end; t += 1.0)
            EXPECT_GT(MainRoadPeak(left, right, rate, t, t + 1.0), 0.01f) << "silence at " << t << " s";
    }
}

} // namespace

namespace {

TEST_F(TimelineMainRoadOnScreen, AStoreCuePreviewedAtALengthInsertedAndExported)
{
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    SLibraryMgr::Get()->CreateUILibrary(); // the store's rows, as start-up makes them
    SMasterWindow& window = Open();
    m_pView = window.NewDocument(nullptr);
    ASSERT_NE(m_pView, nullptr);
    SStoreComponent* store = window.GetStorePanel();
    ASSERT_NE(store, nullptr);
    auto* clipPreview = dynamic_cast<SStorePreviewComponent*>(window.GetPanel(SMasterWindow::kPanelStorePreview));
    ASSERT_NE(clipPreview, nullptr);
    // Starting on tab 0 gives the later check for tab 1 its meaning: the insertion itself must
    // have switched tabs.
    window.GetPreviewTimelineTabs()->GetTabs().SelectTab(0);

    // Selecting a cue auditions it; 00:00:20:00 typed into the length field re-fits it.
    const SCueInfo cue = [] {
        // Stays a default cue when the name is not in the starter table or the lookup fails; the
        // check for a positive ID after the lambda catches that.
        SCueInfo found;
        for (const SStarterCue& spec : SStarterLibrary::Cues())
            if (std::string(spec.name) == "Lantern Walk")
                SLibraryMgr::Get()->GetCueFromID(spec.id, found);
        return found;
    }();
    ASSERT_GT(cue.GetID(), 0);
    store->SelectCueById(cue.GetID());
    ASSERT_EQ(store->GetTempesto().GetCueInfo().GetID(), cue.GetID());
    STimeEdit& length = store->GetLengthEdit();
    input.Aim(length);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return length.isShowing() && input.CanReach(length); }));
    // Focus is retried until it is granted, and the click that follows must also give the field
    // the keyboard; keys sent before that would go elsewhere.
    ASSERT_TRUE(tf::test::PumpUntil([&] { return input.Focus(length); }));
    input.MoveTo(length);
    input.Button(true);
    input.Button(false);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return length.hasKeyboardFocus(true); }));
    // The caret goes behind the last character, so that the eleven backspaces clear a full time of
    // eight digits and three colons. The newline then commits the typed text.
    input.KeySym(0xff57); // End
    input.Keys("\b\b\b\b\b\b\b\b\b\b\b00:00:20:00\n");
    // The fit is not finished when the key is handled, so the wait covers both the applied length
    // and the end of the pending fit. Reading the preview earlier could show the old version.
    ASSERT_TRUE(tf::test::PumpUntil([&] { return store->GetAppliedLength() == STime(20.0) && !store->IsFitPending(); }))
        << store->GetAppliedLength().GetDoubleValue();
    EXPECT_NEAR(store->GetTempesto().GetLength().GetDoubleValue(), 20.0, 0.05);
    EXPECT_GT(store->GetVariationBox().getNumItems(), 1);
    // The clip preview shows the previewed element.
    Deliver();
    ASSERT_NE(clipPreview->GetView().GetView().GetLaneItem(), nullptr);
    EXPECT_EQ(clipPreview->GetView().GetView().GetLaneItem()->GetElement(), store->GetTempesto().GetPreviewElement());

    // "Insert Clip" puts a 20 s element at the insert time into the document and brings its tab forward.
    juce::Button& insert = store->GetActionButton();
    ASSERT_EQ(insert.getButtonText(), "Insert Clip");
    ASSERT_TRUE(insert.isEnabled());
    const size_t tracksBefore = MainTracks().size();
    // Read before the click, so that the comparison uses the time the insertion started from even
    // if the store changes it afterwards.
    const STime insertAt = store->GetInsertTime();
    tf::test::UiScript script;
    script.Click(input, insert);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && MainTracks().size() == tracksBefore + 1; }));
    Deliver();
    SSeqElementVantrel* inserted = TheCue();
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->GetStart(), insertAt);
    EXPECT_NEAR(inserted->GetLength().GetDoubleValue(), 20.0, 0.05);
    EXPECT_EQ(window.GetPreviewTimelineTabs()->GetTabs().getCurrentTabIndex(), 1);

    // Export Soundtrack/Video... with the store focused writes the previewed cue.
    const std::filesystem::path wav = m_Out.path() / "Lantern Walk.wav";
    SFileChooser::SetResponder(
        [&](const SFileChooserRequest&) { return juce::Array<juce::File>{juce::File(wav.string())}; });
    int dialogs = 0;
    // Stands in for the person at the dialog: it counts the calls and answers 1 at once, so no
    // modal dialog waits for input. It refers to a local counter and is removed right after the
    // command.
    SModalDialog::SetResponder([&dialogs](juce::Component&, const juce::String&) {
        ++dialogs;
        return 1;
    });
    window.ShowStoreTab(false);
    // The focus decides what the command exports, so it is confirmed before the command is sent.
    ASSERT_TRUE(window.IsStoreFocused());
    // The second argument makes JUCE run the command synchronously. It has therefore returned
    // before the responder is removed and the file is opened.
    window.GetCommandManager().invokeDirectly(0x200C, false);
    SModalDialog::SetResponder({});
    EXPECT_EQ(dialogs, 1);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(wav.string())));
    ASSERT_NE(reader, nullptr) << wav;
    // The file is as long as the fitted cue, about 20 s, with the same tolerance as the preview's
    // length above.
    EXPECT_NEAR(double(reader->lengthInSamples) / reader->sampleRate, 20.0, 0.05);
}

} // namespace
