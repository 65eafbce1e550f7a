// Every undoable command of a document's command controller, done, undone,
// redone and undone again in the real main window, on a document of several
// tracks, a multi-layer cue with its layers shown, file elements, markers,
// volume and mood points, a hit and a video with its sound imported. After
// each of the four the timeline's rows, each row's elements and header
// buttons, the marker lane, the inspector, the "Markers" panel, the
// selection and the sound engine name the tracks and elements that the
// project holds now (the very objects), and the last undo leaves the project
// as it was before the command.
#include "StarterWindowTestSupport.h"

#include "CAudioGroupTrack.h"
#include "CVideoExport.h"
#include "SElementMarker.h"
#include "SElementsMarkersItem.h"
#include "SFileChooser.h"
#include "SHitFileInfo.h"
#include "SInspectorComponent.h"
#include "SInspectorTimelineComponent.h"
#include "SJuceSoundEngine.h"
#include "SJuceTimelineView.h"
#include "SJuceTimelineViewElements.h"
#include "SJuceTimelineViewElementsTitle.h"
#include "SJuceTimelineViewInfo.h"
#include "SLocation.h"
#include "SMarkersComponent.h"
#include "SMessageDialogBase.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SProjectTreePrinter.h"
#include "SSeqElementFile.h"
#include "SSeqElementVantrel.h"
#include "SSoundController.h"
#include "SSoundFileMgr.h"
#include "SStretchSettings.h"
#include "STNRCommandController.h"
#include "STimelineViewElements.h"
#include "STimelineViewElementsTitle.h"
#include "STimelineViewInfo.h"
#include "STrackItem.h"
#include "STrackLabelGroup.h"
#include "STrackLabelItem.h"
#include "SVideoComponent.h"
#include "SViewExtras.h"
#include "SoundFileSupport.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tf::test {
namespace {

// Runs a table of editing commands against a live main window and checks after each phase that the
// views still point at the objects in the project tree. UndoSweepFamilies() supplies the table,
// one family per test instance, with small builder functions turning controller member pointers
// into prepare and run steps. The fixture builds one document per family; the test body then
// drives do, undo, redo, undo and hands each result to ExpectViewsFollowTheTree(). Commands share
// that document, so each one counts on the last undo before it. Objects are looked up anew by
// track identity and time, because undo may replace them.
class UndoSweepOnScreen;

// One command of the sweep: what it needs selected or where it needs the
// playhead (no undo step), and the command, true when it made its step.
struct UndoSweepCommand {
    // Pushed as the trace of everything the command does, so a failure deep in a helper still says
    // which command caused it.
    const char* name;
    // Runs before the printed tree and the step count are taken, so whatever it changes belongs to
    // the "before" state and is not taken back by the undos that follow.
    std::function<void(UndoSweepOnScreen&)> prepare;
    // A false answer fails the test at once and ends the family, because the undo after it would
    // take back something other than this command.
    std::function<bool(UndoSweepOnScreen&)> run;
};

// The commands of one kind, run one after the other on one document.
struct UndoSweepFamily {
    // Becomes part of the test's name and of the screenshot's file name, so it must be unique
    // among the families and hold just letters, digits or underscores.
    const char* name;
    // The order matters little to the edits, since each command ends undone, but a selection, a
    // playhead position or a setting made by an earlier prepare stays for the commands after it.
    std::vector<UndoSweepCommand> commands;
};

// The helpers the table needs are public because its lambdas are written outside the class. The
// document building and the checks stay protected, which is enough for the test body, since TEST_P
// makes it a member of a derived class.
class UndoSweepOnScreen : public StarterWindowFixture, public ::testing::WithParamInterface<UndoSweepFamily> {
public:
    // ---- What the table's commands use
    STNRCommandController& Commands() { return *Doc().GetTNRCommandController(); }
    // Goes through Doc(), and so through m_pView, which means that neither this nor any helper
    // built on it may be called before MakeDocument() has opened the document.
    SProjectData& Project() { return *Doc().GetProjectData(); }
    static void Deliver() { SBroadcast::Get()->BroadcastAllWaiting(); }

    // The document's three tracks as the tree holds them now (found by their
    // identity: undo puts copies in place, and an inserted file names a track).
    enum Which { kFirst, kEffects, kCueTrack };
    boost::shared_ptr<SSeqTrack> TrackOf(Which which)
    {
        // Looks the track up by identity on each call instead of keeping a pointer, which would go
        // on naming the old object once an undo has put a copy in its place. A missing track is
        // reported here and comes back null; callers that dereference the answer directly, such as
        // Volume(), need the track to be in the tree.
        boost::shared_ptr<SSeqTrack> track =
            boost::dynamic_pointer_cast<SSeqTrack>(Project().FindTrackById(m_TrackIds[which]));
        if (!track)
            ADD_FAILURE() << "no track " << int(which);
        return track;
    }
    // The element of the track that holds the time.
    SElementPtr ElementAt(Which which, double t)
    {
        const boost::shared_ptr<SSeqTrack> found = TrackOf(which);
        // A missing track gives a null element instead of a crash, and the null is then reported
        // with the track and time that were asked for.
        SElementPtr element = found ? found->GetElementAtTime(STime(t)) : SElementPtr();
        if (!element)
            ADD_FAILURE() << "no element of track " << int(which) << " at " << t;
        return element;
    }
    // These times must stay inside what MakeDocument() lays out: a.wav fills 0 to 2 s and b.wav 3
    // to 6 s on the first track, c.wav 1 to 3.5 s on "Effects", and the cue is asked for at 8 s
    // for 16 s. The hit is looked up at 10.5 s, the very time it was put at.
    SElementPtr FileA() { return ElementAt(kFirst, 1.0); }
    SElementPtr FileB() { return ElementAt(kFirst, 4.0); }
    SElementPtr FileC() { return ElementAt(kEffects, 2.0); }
    SElementPtr Hit() { return ElementAt(kEffects, 10.5); }
    SElementPtr Cue() { return ElementAt(kCueTrack, 12.0); }
    // The temporary pointer from Cue() is gone when this returns, so the reference lives on the
    // tree's own hold of the element. Use it at once and fetch it again after an undo or redo.
    SSeqElementVantrel& CueElement() { return *dynamic_cast<SSeqElementVantrel*>(Cue().get()); }
    SSeqTrackEdit& MarkerTrack() { return *dynamic_cast<SSeqTrackEdit*>(Project().GetMasterMarkerTrack().get()); }
    // The start is compared exactly, so the time has to be the one the marker was added at, such
    // as 5, 7 or 26 s. A time merely close to a marker finds nothing and counts as a failure.
    SElementPtr MarkerAt(double t)
    {
        for (const SElementPtr& marker : MarkerTrack().GetElements())
            if (marker->GetStart() == STime(t))
                return marker;
        ADD_FAILURE() << "no marker at " << t;
        return SElementPtr();
    }
    SParamTrack& Volume() { return *TrackOf(kFirst)->GetVolumeTrack(); }
    // Needs the exact time of a point, 1 s or 4 s in the document as made. Unlike the element and
    // marker lookups, it adds no failure of its own when there is no such point.
    SParamPtr VolumePointAt(double t) { return Volume().GetParam(STime(t), 0); }
    // Expects the cue to have a mix track. Mood() below then takes the last point of the list,
    // which is the one added at 12 s as long as no further point has been put behind it.
    SMixTrack& Moods() { return *dynamic_cast<SElementGroup&>(*Cue()).GetMixTrackSPtr(); }
    // The mood point added at 12 s (the cue's first point stays at its start).
    SParamPtr Mood() { return *Moods().GetParams().rbegin(); }
    SHitFileInfo HitFile(const char* title)
    {
        SHitFileInfo hit;
        // An EXPECT is used because the ASSERT macros return without a value and so cannot stand
        // in a function that returns something. If the title is unknown, the caller still gets the
        // record, along with a recorded failure.
        EXPECT_TRUE(SSoundFileMgr::Get()->GetHitFileInfo(SString(u"Booms"), SString::FromUTF8(title), hit)) << title;
        return hit;
    }

    // Nothing selected but the element (and others given).
    void SelectElements(const std::vector<SElementPtr>& elements)
    {
        // Each kind of thing has its own selection, so all four are cleared before anything is
        // selected. A marker or point left over from the command before would change which
        // inspector page is expected. The track selection is not addressed here; SelectTrack() and
        // MakeDocument() see to that.
        Commands().DeselectMarkers();
        Commands().DeselectMixes();
        Commands().DeselectVolumePoints();
        Commands().SelectAllElements(false);
        // Null entries are passed over: a lookup that found nothing has already recorded its
        // failure, and the rest can still be selected.
        for (const SElementPtr& element : elements)
            if (element)
                element->SetSelected(true);
        // The views hear of changes through waiting broadcasts, so these are sent now and the
        // views have caught up before the caller goes on.
        Deliver();
    }
    void SelectMarkers(const std::vector<double>& times)
    {
        // Passing an empty list clears every kind of selection first, so just the markers at the
        // given times end up selected.
        SelectElements({});
        for (double t : times)
            if (const SElementPtr marker = MarkerAt(t))
                marker->SetSelected(true);
        Deliver();
    }
    void SelectTrack(Which which)
    {
        // Elements are cleared before the track is selected. A caller that wants both a track and
        // an element selected must therefore call this first and SelectElements() second, as the
        // AddMoodAtPlayhead entry does.
        SelectElements({});
        Commands().SelectTrackOnly(TrackOf(which));
        Deliver();
    }
    void Playhead(double t)
    {
        Commands().PlayheadLocateAbsolute(STime(t), true, false);
        Deliver();
    }
    SSoundFile* Wav(const char* name, double seconds)
    {
        // The length is turned into samples at 44100 a second, so 2.5 s becomes 110250 samples.
        // The file goes into the test's temporary folder under the given name, and a name used
        // twice in one test would write to the same path.
        const SFileSpec spec =
            WriteNoiseWav(m_Dir.path() / name, static_cast<std::uint64_t>(seconds * 44100.0), uint32_t(seconds * 10));
        // Zero is the import's success answer. Anything else gives a null pointer, which the
        // callers test before they use the file.
        if (SSoundFileMgr::Get()->ImportSpec(spec, false) != 0)
            return nullptr;
        return SSoundFileMgr::Get()->GetSoundFile(spec);
    }
    // A new file of that length, whole, on the track at the time.
    bool PutFile(Which which, const char* name, double seconds, double at)
    {
        SSoundFile* file = Wav(name, seconds);
        // The insert takes the address of a track pointer, so a local variable is needed. The raw
        // pointer stays good after the temporary from TrackOf() is gone because the tree still
        // holds the track.
        SSeqTrack* track = TrackOf(which).get();
        // The null test has to come first, since the call dereferences the file. Passing the
        // file's own length puts the whole of it on the track.
        return file != nullptr &&
               Commands().InsertSoundFile(*file, false, &track, STime(at), file->GetFileLength(), false, nullptr);
    }
    SCueInfo StarterCue(const char16_t* name)
    {
        SCueInfo cue;
        FindStarterCue(name, cue);
        return cue;
    }
    bool InsertCue(const char16_t* name, double at, double length, const SStretchSettings& stretch = {})
    {
        SCueInfo cue = StarterCue(name);
        // No track is named in the call. MakeDocument() reads back from the inserted cue which
        // track it landed on.
        return Commands().InsertCue(cue, stretch, false, nullptr, STime(at), STime(length), true, nullptr,
                                    SSoundFileFlags());
    }

    // The row of the track dragged by its header and dropped at the top of
    // the other's row, as the user moves a track.
    void DragRowAbove(Which dragged, Which onto)
    {
        STimelineViewInfo& headers = m_pView->GetHeaderHost().GetView();
        // Finds a header by the track object it shows, so a row that still shows an outdated copy
        // of the track is not found and is reported as missing.
        const auto rowOf = [&](Which which) {
            for (int32_t i = 0; i < headers.GetNumItems(); ++i)
                if (headers.GetHeader(i)->GetTrack() == TrackOf(which))
                    return headers.GetHeader(i);
            ADD_FAILURE() << "no row of track " << int(which);
            return static_cast<STimelineLabelItem*>(nullptr);
        };
        STimelineLabelItem* from = rowOf(dragged);
        STimelineLabelItem* to = rowOf(onto);
        // rowOf() has already recorded the failure, so leaving here makes no step and the table
        // entry answers false through MadeAStep().
        if (from == nullptr || to == nullptr)
            return;
        // No separate press is sent: the moves themselves carry the left-button flag, which tells
        // the view that the button is held down.
        SBitFlags left;
        left.SetBit(SJuceTimelineViewBase::kKeyFlagLeftButton, true);
        // Grabs the header 20 pixels below its top and first moves just 6 pixels. For a row whose
        // top is at 100 the moves go to 120, then 126, and then to the row it is dropped on.
        const int32_t y = from->GetTop() + 20;
        headers.OnMouseMove(SPoint(50, y), left);
        headers.OnMouseMove(SPoint(50, y + 6), left);
        // Three pixels below the top of the target row is near its upper edge, which asks for the
        // place above that row and not below it.
        headers.OnMouseMove(SPoint(50, to->GetTop() + 3), left);
        // The release comes at the same point as the last move, with empty flags because the
        // button is no longer down.
        headers.OnLButtonUp(SPoint(50, to->GetTop() + 3), SBitFlags());
        Deliver();
    }

    // For the commands that answer nothing: whether the command made a step.
    bool MadeAStep(const std::function<void()>& command)
    {
        const int steps = Steps();
        command();
        // True for exactly one new step. A command that did nothing and one that left two steps
        // behind both give false, which matches what the test body asks for.
        return Steps() == steps + 1;
    }

protected:
    void SetUp() override
    {
        StarterWindowFixture::SetUp();
        // A base set-up that skipped or failed has no window to work with. TearDown() still runs
        // after this early return, which is why it tests m_Window before using it.
        if (IsSkipped() || HasFatalFailure())
            return;
        CVideoExport::RegisterWithEngine();
        // These folders are settings of the whole process. Both are pointed into the temporary
        // folder before the window opens, so the test's hits and the imported video sound stay
        // there; TearDown() sets them back to empty.
        SLocation::Get()->SetFolder(kFolderDocuments,
                                    SFileSpec(SString::FromUTF8((m_Dir.path() / "Documents/").string())));
        SLocation::Get()->SetFolder(kFolderHitFiles,
                                    SFileSpec(SString::FromUTF8((m_Dir.path() / "Hit Files/").string())));
        // Answers each modal dialog with 1, as nobody is there to click. The message text is kept
        // when the dialog has a label with that id; for one without, the cast gives null and
        // nothing is added. The lambda holds this fixture's address, so it must be removed before
        // the fixture goes away.
        SModalDialog::SetResponder([this](juce::Component& content, const juce::String&) {
            if (auto* text = dynamic_cast<juce::Label*>(content.findChildWithID("message")))
                m_Messages.push_back(text->getText().toStdString());
            return 1;
        });
        // The video's sound comes in with it, into the documents folder, unasked.
        SMessageDialogBase::SetDontShow(kTellAutoImportVideoAudio, true);
        SMessageDialogBase::SetDontShow(kTellVideoAudioLocation, true);
        // An ASSERT inside MakeDocument() leaves just that function. The wrapper turns it into a
        // fatal failure of SetUp() itself, and the test body is then not run on a half-built
        // document.
        ASSERT_NO_FATAL_FAILURE(MakeDocument());
    }
    void TearDown() override
    {
        // The picture has to be taken while the window still exists, so this comes before the
        // reset. The window can be null here when SetUp() stopped early.
        if (m_Window && HasFailure())
            SaveScreenshot(*m_Window, juce::String("UndoSweep_") + GetParam().name);
        // The window closes while the responders and folders are still in place, so a dialog
        // raised during closing would still get its answer. After this line m_pView no longer
        // points at anything usable.
        m_Window.reset();
        // What follows are process-wide settings, undone one by one so that the next test in the
        // same process does not inherit them. The responders in particular capture values that
        // belong to this test.
        SModalDialog::SetResponder({});
        SFileChooser::SetResponder({});
        SMessageDialogBase::SetShow(kTellAutoImportVideoAudio);
        SMessageDialogBase::SetShow(kTellVideoAudioLocation);
        SLocation::Get()->SetFolder(kFolderDocuments, SFileSpec());
        SLocation::Get()->SetFolder(kFolderHitFiles, SFileSpec());
        StarterWindowFixture::TearDown();
    }
    const char* ScreenshotPrefix() const override { return "UndoSweep_"; }

    STNRProjectController& Doc() { return m_pView->GetProjectController(); }
    // The printed project without the selection: a step copies the track
    // its command edits, and a command that also deselects other kinds of
    // things (a marker added deselects the elements) leaves their
    // selection to the undo as it found it.
    std::string Tree()
    {
        // The pattern is compiled once and kept for later calls. Two lines that differ only in "
        // selected=0" and " selected=1" become equal. The selection is not lost from the test:
        // ExpectSelectionFollowsTheTree() compares it separately.
        static const std::regex selection(" selected=[01]");
        return std::regex_replace(SProjectTreePrinter::PrintProject(Project()), selection, "");
    }
    // The lines in which two printed projects differ.
    static std::string TreeDiff(const std::string& want, const std::string& got)
    {
        // Compares line by line at the same position, without looking for moved lines, so one
        // inserted line makes the lines after it show up as different too. For "a, b" against "a"
        // the result is "- b" followed by an empty "+ " line.
        std::istringstream a(want), b(got);
        std::string diff, x, y;
        while (true) {
            // The single bar is deliberate: both reads must happen on each turn. With a double bar
            // the second stream would stand still as long as the first one still gave lines.
            const bool more = bool(std::getline(a, x)) | bool(std::getline(b, y));
            if (!more)
                break;
            if (x != y)
                diff += "- " + x + "\n+ " + y + "\n";
            // A getline on a stream already at its end leaves the string as it was. Without
            // clearing, the shorter text would seem to repeat its last line and the comparison
            // would be wrong.
            x.clear();
            y.clear();
        }
        return diff;
    }
    int Steps() { return UndoSteps(Doc()); }

    // The document: the video with its sound (a locked track first, and its
    // start and end markers), "Track 1 (Stereo)" with two files and two
    // volume points, "Effects" with a file and a hit, the cue on a track of
    // its own with its layers shown and a mood point, and three markers.
    void MakeDocument()
    {
        // Hit files are read once, when first asked for.
        const std::filesystem::path booms = m_Dir.path() / "Hit Files" / "Booms";
        std::filesystem::create_directories(booms);
        // Two hits are needed so that the commands that change or cycle a hit have another one to
        // go to. They are asked for later by the titles "Boom" and "Thud", without the bracketed
        // number.
        WriteNoiseWav(booms / "Boom [250].wav", 44100, 3);
        WriteNoiseWav(booms / "Thud [100].wav", 22050, 4);
        SMasterWindow& window = Open();
        m_pView = window.NewDocument(nullptr);
        ASSERT_NE(m_pView, nullptr);
        // The inspector and the "Markers" panel are opened here because the checks read both of
        // them.
        window.ShowInspector();
        window.ShowMarkers();
        Deliver();

        const std::string video = (m_Dir.path() / "scene.avi").string();
        ASSERT_TRUE(MakeTestVideo(video, TestVideo{}));
        // The path is captured by value because the responder outlives this function; it stays in
        // place until TearDown() removes it.
        SFileChooser::SetResponder(
            [video](const SFileChooserRequest&) { return juce::Array<juce::File>{juce::File(video)}; });
        ASSERT_NE(window.GetVideoPanel(), nullptr);
        window.GetVideoPanel()->ChooseAndSetVideo();
        // The video must bring in exactly one sound track, which shows that the import ran without
        // a question left open.
        ASSERT_EQ(Commands().GetVideoAudioTracks().size(), 1u);

        SSeqTrackBaseVector own;
        Project().GetTracks(own, SSeqTrackBase::kUsageAudio);
        // The video's sound track is an audio track too, so the usage bits decide. With the audio
        // bit masked out, a plain track has nothing left, while a track with a further use keeps
        // at least one bit and is passed over.
        const auto first = std::find_if(own.begin(), own.end(), [](const SSeqTrackBasePtr& track) {
            return (track->GetFullUsage() & ~uint32_t(SSeqTrackBase::kUsageAudio)) == 0;
        });
        ASSERT_NE(first, own.end()) << "the new document's track";
        m_TrackIds[kFirst] = (*first)->GetTrackId();
        ASSERT_TRUE(PutFile(kFirst, "a.wav", 2.0, 0.0));
        ASSERT_TRUE(PutFile(kFirst, "b.wav", 3.0, 3.0));
        // One volume point lies within each of the two files, at 1 s in a.wav and at 4 s in b.wav.
        // The table's entries look the points up again by these exact times.
        ASSERT_TRUE(Commands().AddVolumePointAt(&Volume(), STime(1.0), 0.5f));
        ASSERT_TRUE(Commands().AddVolumePointAt(&Volume(), STime(4.0), 0.8f));
        SelectTrack(kFirst);
        ASSERT_TRUE(Commands().AddTrack());
        // The rename and the lookup after it both act on the selected track, so they rely on
        // AddTrack() leaving the new track as the selected one.
        ASSERT_TRUE(Commands().RenameSelectedTrack(SString(u"Effects")));
        const SSeqTrackBase* effects = Commands().GetFirstSelectedMainAudioTrack();
        ASSERT_NE(effects, nullptr);
        m_TrackIds[kEffects] = effects->GetTrackId();
        ASSERT_TRUE(PutFile(kEffects, "c.wav", 2.5, 1.0));
        ASSERT_TRUE(Commands().AddHitFileAt(SString(u"Booms"), SString(u"Boom"), STime(10.5), TrackOf(kEffects).get()));

        // With nothing selected and no track named, the cue gets its place from the command alone.
        // The lines after it rely on the inserted cue being selected, which is how its track's
        // identity is learned.
        SelectElements({});
        ASSERT_TRUE(InsertCue(u"Harbour at Dawn", 8.0, 16.0));
        const SElementBase* cue = Commands().GetFirstSelectedElement();
        ASSERT_NE(cue, nullptr);
        m_TrackIds[kCueTrack] = cue->GetTrack()->GetTrackId();
        // More than two layers make the checks of layer rows and engine layers mean something, and
        // the mix entries write to layers 0 and 1.
        ASSERT_GT(TrackOf(kCueTrack)->GetChildTracks().size(), 2u) << "a cue of several layers";
        SelectTrack(kCueTrack);
        // This is a toggle on the selected track, so the track has to be selected first, and a
        // second call would hide the layers again.
        Commands().ToggleShowLayers();
        // Selecting the track has cleared the elements, so the cue is selected again before the
        // mood point is added. The playhead at 12 s lies inside the cue, four seconds after the
        // start it was asked for.
        SelectElements({Cue()});
        Playhead(12.0);
        ASSERT_TRUE(Commands().AddMoodAtPlayhead());

        ASSERT_TRUE(Commands().AddMarkerAt(STime(5.0), SElementMarker::kMarkerNone));
        ASSERT_TRUE(Commands().AddMarkerAt(STime(7.0), SElementMarker::kMarkerMusicIn));
        ASSERT_TRUE(Commands().AddMarkerAt(STime(26.0), SElementMarker::kMarkerMusicOut));
        SelectElements({});
        Commands().DeselectSelectedTracks();
        Playhead(0.0);
        // Comes after the last edit so that none of the building steps stays in the history. Later
        // undos can then reach only what the sweep itself did.
        Doc().GetUndoController().ClearUndo();

        // Twenty pixels a second: every element and marker is a box of its own.
        m_pView->GetElementsHost().ZoomToRange(STime(0.0), STime(60.0));
        Deliver();
        // Waits up to ten seconds for the window to be on screen, because the header check asks
        // whether buttons are showing, and a component counts as showing only when all its parents
        // are visible too.
        ASSERT_TRUE(PumpUntil([&] { return m_pView->GetElementsHost().isShowing(); }, 10000));
        ASSERT_TRUE(Commands().HasAnyElement());
    }

    // ---- What the views name, against the tree

    // Whether the track is the object the tree holds under its identity.
    bool InTree(const SSeqTrackBase* track)
    {
        // The identity alone would not do: a copy kept outside the tree carries the same one.
        // Comparing addresses tells the two apart. The pointer has to be alive, as its identity is
        // read first.
        return track != nullptr && Project().FindTrackById(track->GetTrackId()).get() == track;
    }
    // The rows the timeline must show, top to bottom: the group and audio
    // tracks under the root (not the preview track), each group followed by
    // its layers when they are shown.
    std::vector<SSeqTrackBase*> ExpectedRows()
    {
        std::vector<SSeqTrackBase*> rows;
        for (const SSeqTrackBasePtr& track : Project().GetTrack()->GetChildTracks()) {
            // Tracks for previews are left out even when they also carry the audio use, and so is
            // any child of the root that is neither a group nor an audio track.
            if ((track->GetUsage() & SSeqTrackBase::kUsagePreview) != 0 ||
                !track->IsUsage(SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio))
                continue;
            rows.push_back(track.get());
            const auto* settings = dynamic_cast<SViewExtras*>(track->GetViewExtras());
            // A group without view settings counts as having its layers hidden, so just the
            // group's own row is expected.
            if (!track->IsUsage(SSeqTrackBase::kUsageGroup) || settings == nullptr || !settings->ShowSubItems())
                continue;
            // Goes one level down only, and takes just the audio tracks among the group's
            // children.
            for (const SSeqTrackBasePtr& layer : dynamic_cast<SSeqTrack&>(*track).GetChildTracks())
                if (layer->IsUsage(SSeqTrackBase::kUsageAudio))
                    rows.push_back(layer.get());
        }
        return rows;
    }
    static std::string Name(const SSeqTrackBase* track) { return track != nullptr ? track->GetName().ToUTF8() : "-"; }

    void ExpectRowsFollowTheTree()
    {
        STimelineViewInfo& headers = m_pView->GetHeaderHost().GetView();
        STimelineViewElements& lanes = m_pView->GetElementsHost().GetView();
        const std::vector<SSeqTrackBase*> expected = ExpectedRows();
        std::vector<std::string> want, shown;
        for (const SSeqTrackBase* track : expected)
            want.push_back(Name(track));
        for (int32_t i = 0; i < headers.GetNumItems(); ++i)
            shown.push_back(Name(headers.GetHeader(i)->GetTrack().get()));
        // The names are compared first because a list of names reads well in a failure message.
        // The assertion also guards the loop below, which uses the row number as an index into the
        // expected list.
        ASSERT_EQ(shown, want) << "the timeline's rows";
        ASSERT_EQ(lanes.GetNumItems(), headers.GetNumItems()) << "a lane beside each header";
        for (int32_t row = 0; row < headers.GetNumItems(); ++row) {
            SCOPED_TRACE("row " + std::to_string(row) + " " + want[size_t(row)]);
            STimelineLabelItem* header = headers.GetHeader(row);
            const SSeqTrackBasePtr track = header->GetTrack();
            // Equal names are not enough, since a header still holding the track from before an
            // undo would show the same name. The object itself has to match.
            EXPECT_EQ(track.get(), expected[size_t(row)]) << "the header shows the tree's track";
            EXPECT_TRUE(InTree(track.get()));
            auto* lane = dynamic_cast<STrackItem*>(lanes.GetItem(row));
            ASSERT_NE(lane, nullptr);
            // Header and lane point at each other, and both links must lead to the partner in the
            // same row. A row rebuilt on one side only would show up here.
            EXPECT_EQ(header->GetElementItem(), lane);
            EXPECT_EQ(lane->GetHeader(), header);
            EXPECT_EQ(lane->GetTop(), header->GetTop());
            // The lane's boxes are the track's elements: a click in the
            // middle of each finds that very element.
            const auto* edit = dynamic_cast<const SSeqTrackEdit*>(track.get());
            ASSERT_NE(edit, nullptr);
            for (const SElementPtr& element : edit->GetElements()) {
                const SRect box = lane->GetElementRect(element->GetRange());
                // A box this narrow may have no middle that surely belongs to it, so it is left
                // out. For a file from 3 to 6 s the box is 60 pixels wide and the point tried lies
                // 30 pixels in.
                if (box.Width() < 4)
                    continue;
                EXPECT_EQ(lane->FindElementAt(SPoint((box.Left() + box.Right()) / 2, lane->GetMiddle()), false),
                          element)
                    << "element at " << element->GetStart().GetDoubleValue();
            }
            // The header's buttons are there, shown, and follow the track.
            if (auto* buttons = dynamic_cast<STrackLabelItem*>(header)) {
                // Headers of another type have no such buttons and pass over this block. For the
                // rest, each button must have a component behind it before its visibility is
                // asked.
                for (const SStandardButton* button :
                     {&buttons->GetEnableButton(), &buttons->GetSoloButton(), &buttons->GetLockButton()}) {
                    ASSERT_NE(button->GetButton(), nullptr);
                    EXPECT_TRUE(button->GetButton()->isShowing()) << "a header button is not shown";
                }
                // This button works the other way round from the two below it: it is on when the
                // track is disabled. After SetTrackEnabled with false, its state must be true.
                EXPECT_EQ(buttons->GetEnableButton().GetState(), !track->IsEnabled());
                EXPECT_EQ(buttons->GetSoloButton().GetState(), track->IsSolo());
                EXPECT_EQ(buttons->GetLockButton().GetState(), track->IsLocked());
            }
            if (auto* group = dynamic_cast<STrackLabelGroup*>(header)) {
                ASSERT_NE(group->GetExpandButton().GetButton(), nullptr);
                EXPECT_TRUE(group->GetExpandButton().GetButton()->isShowing());
            }
        }
    }

    void ExpectMarkersFollowTheTree()
    {
        SElementsMarkersItem* lane = m_pView->GetRulerHost().GetView().GetMarkersItem();
        ASSERT_NE(lane, nullptr);
        // Compares the track objects themselves, so a lane that kept the marker track from before
        // an undo fails here before any marker is looked at.
        ASSERT_EQ(lane->GetMarkerTrack(), Project().GetMasterMarkerTrack()) << "the marker lane's track";
        const SElementVector& markers = MarkerTrack().GetElements();
        for (const SElementPtr& marker : markers) {
            const SRect box = lane->MarkerBoxAt(marker->GetStart());
            // Tries the middle of the box where the lane draws the marker, and the lane must
            // answer with the tree's own marker object, not one that merely has the same time.
            EXPECT_EQ(lane->MarkerAt(SPoint((box.Left() + box.Right()) / 2, (box.Top() + box.Bottom()) / 2)), marker)
                << "marker at " << marker->GetStart().GetDoubleValue();
        }
        auto* panel = dynamic_cast<SMarkersComponent*>(m_Window->GetPanel(SMasterWindow::kPanelMarkers));
        ASSERT_NE(panel, nullptr);
        // Both sides are lists of pointers, so the panel must hold the same marker objects in the
        // same order as the track.
        EXPECT_EQ(panel->GetMarkersModel().GetMarkers(), markers) << "the \"Markers\" panel's rows";
    }

    // The selected elements, markers and points as the tree holds them.
    template <typename Each> void ForEachMainTrack(Each each)
    {
        SSeqTrackBaseVector tracks;
        // Asks for group and audio tracks; the marker track is read on its own through
        // MarkerTrack(). The cast result is dereferenced, so each track found must be one that can
        // be edited.
        Project().GetTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio);
        for (const SSeqTrackBasePtr& track : tracks)
            each(*dynamic_cast<SSeqTrackEdit*>(track.get()));
    }
    SElementVector SelectedInTree()
    {
        // Reads the flag on each element instead of asking the project for its list of selected
        // elements, because that list is one of the things being compared against this result.
        SElementVector selected;
        ForEachMainTrack([&](SSeqTrackEdit& track) {
            for (const SElementPtr& element : track.GetElements())
                if (element->IsSelected())
                    selected.push_back(element);
        });
        return selected;
    }
    SElementVector SelectedMarkersInTree()
    {
        SElementVector selected;
        for (const SElementPtr& marker : MarkerTrack().GetElements())
            if (marker->IsSelected())
                selected.push_back(marker);
        return selected;
    }
    std::vector<const SParamBase*> SelectedMoodsInTree()
    {
        // Mood points hang on the cue elements, not on the track, so each element is tried as a
        // group and its mix track tested for null. The plain pointers stay valid while the tree is
        // unchanged, so the result is used straight away.
        std::vector<const SParamBase*> selected;
        ForEachMainTrack([&](SSeqTrackEdit& track) {
            for (const SElementPtr& element : track.GetElements())
                if (const auto* group = dynamic_cast<const SElementGroup*>(element.get());
                    group != nullptr && group->GetMixTrackSPtr())
                    for (const SParamPtr& point : group->GetMixTrackSPtr()->GetParams())
                        if (point->IsSelected())
                            selected.push_back(point.get());
        });
        return selected;
    }
    template <typename List> static std::set<const void*> Set(const List& list)
    {
        // Taking the address of what an item points at works for plain and shared pointers alike,
        // so lists of different kinds can be compared. Order and repeats do not count; only which
        // objects are named does.
        std::set<const void*> set;
        for (const auto& item : list)
            set.insert(&*item);
        return set;
    }

    void ExpectSelectionFollowsTheTree()
    {
        const SElementVector elements = SelectedInTree();
        EXPECT_EQ(Set(Project().GetSelectedElements()), Set(elements)) << "the selected elements";
        EXPECT_EQ(Set(Project().GetSelectedMarkers()), Set(SelectedMarkersInTree())) << "the selected markers";
        std::vector<const SParamBase*> moods = SelectedMoodsInTree();
        std::set<const void*> want;
        for (const SParamBase* point : moods)
            want.insert(point);
        EXPECT_EQ(Set(Project().GetSelectedMixes()), want) << "the selected mood points";
        // Only membership is tested: each selected track must be the object now in the tree. Which
        // tracks ought to be selected is not checked here.
        for (const SSeqTrackBase* track : Project().GetSelectionTracks())
            EXPECT_TRUE(InTree(track)) << "a track of the selection";
    }

    void ExpectInspectorFollowsTheTree()
    {
        SInspectorTimelineComponent& page = *m_Window->GetInspector()->GetTimelinePage();
        ASSERT_EQ(page.GetCurrentDocument(), &Doc());
        const SElementVector elements = SelectedInTree();
        const SElementVector markers = SelectedMarkersInTree();
        const std::vector<const SParamBase*> moods = SelectedMoodsInTree();
        // A single selected element decides the page. With two or more, as after
        // SlideSelectedElements, this stays null, all three flags below are false and the summary
        // page is expected.
        const SElementPtr one = elements.size() == 1 ? elements.front() : SElementPtr();
        const bool cue = one && one->GetType() == SElementBase::kVantrelElement;
        const bool file = one && one->GetType() == SElementBase::kFileElement;
        // A block element counts as a hit only when it says it is one. Any other block element
        // falls through to the summary page.
        const bool hit = one && one->GetType() == SElementBase::kBlockElement && one->IsHitFile();
        // The summary is the answer when no case applies. The mood page needs exactly one selected
        // point and neither an element nor a marker selected, since either of those takes
        // precedence.
        int shown = SInspectorTimelineComponent::kSummaryPage;
        if (cue)
            shown = SInspectorTimelineComponent::kVantrelPage;
        else if (file)
            shown = SInspectorTimelineComponent::kFilePage;
        else if (hit)
            shown = SInspectorTimelineComponent::kHitFilePage;
        else if (elements.empty() && markers.empty() && moods.size() == 1)
            shown = SInspectorTimelineComponent::kMoodPage;
        EXPECT_EQ(page.GetShownPage(), shown) << "the inspector's page";
        // The page on show holds the selected element, no other page holds one.
        EXPECT_EQ(page.GetVantrelPage().GetElement(), cue ? one.get() : nullptr);
        EXPECT_EQ(page.GetFilePage().GetElement(), file ? one.get() : nullptr);
        EXPECT_EQ(page.GetHitFilePage().GetElement(), hit ? one : SElementPtr());
        // The cast brings both sides to the same base type, so that the comparison is made on the
        // same kind of address.
        EXPECT_EQ(static_cast<const SParamBase*>(page.GetMoodPage().GetMixParam()),
                  shown == SInspectorTimelineComponent::kMoodPage ? moods.front() : nullptr);
        // The strip follows a single element, or a single marker when no element is selected. With
        // the markers at 5 and 7 s both selected it must be empty.
        SElementPtr strip;
        if (one)
            strip = one;
        else if (elements.empty() && markers.size() == 1)
            strip = markers.front();
        EXPECT_EQ(page.GetPropertyStrip().GetElement(), strip) << "the property strip's element";
        const SElementBase* summary = page.GetSummaryPage().GetElement();
        // The summary may hold nothing or the same element as the strip. Any other pointer would
        // be an object from an earlier selection or from before an undo.
        EXPECT_TRUE(summary == nullptr || summary == strip.get()) << "the summary's element";
    }

    void ExpectEngineFollowsTheTree()
    {
        SJuceSoundEngine* engine = Doc().GetSoundController()->GetSoundEngine();
        ASSERT_NE(engine, nullptr);
        ForEachMainTrack([&](SSeqTrackEdit& track) {
            // Restricted to tracks directly under the root, because a cue's layers are reached
            // through the group that plays them and are counted there.
            if (track.GetParentTrack() == Project().GetTrack().get()) {
                auto* seq = dynamic_cast<SSeqTrack*>(&track);
                CAudioTrack* played = engine->trackFromTnrTrack(seq);
                EXPECT_NE(played, nullptr) << "the engine plays " << Name(&track);
                // A cue's track plays each of its layers once.
                if (auto* group = dynamic_cast<CAudioGroupTrack*>(played); group != nullptr && seq != nullptr) {
                    SSeqTrackBaseVector layers;
                    seq->GetChildTracks(layers, SSeqTrackBase::kUsageAudio, SSeqTrackBase::kAnyTrack, false);
                    EXPECT_EQ(size_t(group->tracks().size()), layers.size()) << "the layers of " << Name(&track);
                }
            }
        });
    }

    void ExpectViewsFollowTheTree(const std::string& when)
    {
        // Adds the phase, such as "undone" or "redone", to each failure below, next to the name of
        // the command.
        SCOPED_TRACE(when);

        // Undo and redo leave broadcasts waiting, and the views are only comparable with the tree
        // once these have arrived.
        Deliver();

        // An ASSERT in one of these checks ends that check only, so the others still run and one
        // phase can report trouble in several views.
        ExpectRowsFollowTheTree();
        ExpectMarkersFollowTheTree();
        ExpectSelectionFollowsTheTree();
        ExpectInspectorFollowsTheTree();
        ExpectEngineFollowsTheTree();
    }

    ScopedTempDir m_Dir;
    // Indexed by Which: 0 for the first track, 1 for "Effects", 2 for the cue's track. Filled in
    // by MakeDocument() as each track appears, so TrackOf() works for a track only from then on.
    uint64_t m_TrackIds[3] = {0, 0, 0};
    // A plain pointer to the view the window opened. It is good from NewDocument() until
    // TearDown() resets the window.
    SJuceTimelineView* m_pView = nullptr;
    std::vector<std::string> m_Messages;
};

// The cue's first section start after its beginning (timing control on).
SParticle UndoSweepSection(UndoSweepOnScreen& t)
{
    // A section that begins at position 0 is passed over, because the test wants one that has room
    // to move. The particle is returned by value, so the caller can keep it while the command
    // changes the cue.
    for (const SParticle& particle : t.CueElement().GetParticles())
        if (particle.GetType() == SParticle::kSectionStart && particle.GetPosition() > STime(0.0))
            return particle;
    ADD_FAILURE() << "the cue has no section after its start";
    // The failure is already recorded; this section at 0 merely gives the caller a value to go on
    // with.
    return SParticle(SParticle::kSectionStart, STime(0.0), false, false);
}

// The cue alone selected, with timing control (its sections can be moved).
void UndoSweepTimedCue(UndoSweepOnScreen& t)
{
    t.SelectElements({t.Cue()});
    // Done while preparing, so the "before" tree already has timing control on. The undos do not
    // switch it off again, and it remains on for the cue commands that come later in the family.
    t.Commands().SetCustomizedOnElement(t.CueElement(), true);
    UndoSweepOnScreen::Deliver();
}

// Stands in where nothing needs preparing. The test body calls prepare without testing it, and an
// empty std::function would throw.
void UndoSweepNothing(UndoSweepOnScreen&) {}

using UndoSweepPick = SElementPtr (UndoSweepOnScreen::*)();
using UndoSweepOnSelection = bool (STNRCommandController::*)();
using UndoSweepOnElement = bool (STNRCommandController::*)(const SElementPtr&, const STime&);
using UndoSweepTrackState = bool (STNRCommandController::*)(const SSeqTrackBasePtr&, bool);
// Negative so that it cannot be mistaken for a real time; zero would not do, as it is a valid
// place for the playhead.
constexpr double kUndoSweepPlayheadStays = -1.0;

void UndoSweepPlayhead(UndoSweepOnScreen& t, double playhead)
{
    if (playhead != kUndoSweepPlayheadStays)
        t.Playhead(playhead);
}

// A command on the selection: the elements picked selected alone, and the
// playhead put at the time where one is given.
UndoSweepCommand UndoSweepOnElements(const char* name, std::vector<UndoSweepPick> picks, UndoSweepOnSelection command,
                                     double playhead = kUndoSweepPlayheadStays)
{
    // The picks are member pointers, called only when the command is prepared. The table is built
    // before any document exists, so it can hold no elements. The lambdas copy what they need,
    // since they outlive the arguments of this function.
    return {name,
            [picks, playhead](UndoSweepOnScreen& t) {
                std::vector<SElementPtr> elements;
                for (UndoSweepPick pick : picks)
                    elements.push_back((t.*pick)());
                t.SelectElements(elements);
                UndoSweepPlayhead(t, playhead);
            },
            [command](UndoSweepOnScreen& t) { return (t.Commands().*command)(); }};
}

// A command on the track selected alone, the playhead put at the time where
// one is given.
UndoSweepCommand UndoSweepOnTrack(const char* name, UndoSweepOnScreen::Which which, UndoSweepOnSelection command,
                                  double playhead = kUndoSweepPlayheadStays)
{
    // The track is looked up when the step runs, through its place in the enum, so the entry stays
    // valid whatever earlier undos have put into the tree.
    return {name,
            [which, playhead](UndoSweepOnScreen& t) {
                t.SelectTrack(which);
                UndoSweepPlayhead(t, playhead);
            },
            [command](UndoSweepOnScreen& t) { return (t.Commands().*command)(); }};
}

// A command on the markers at the times, selected alone.
UndoSweepCommand UndoSweepOnMarkers(const char* name, std::vector<double> times, UndoSweepOnSelection command)
{
    return {name, [times](UndoSweepOnScreen& t) { t.SelectMarkers(times); },
            [command](UndoSweepOnScreen& t) { return (t.Commands().*command)(); }};
}

// A command given the element picked and a time, whatever is selected.
UndoSweepCommand UndoSweepAtElement(const char* name, UndoSweepPick pick, UndoSweepOnElement command, double seconds)
{
    // The element is fetched inside run, immediately before the command gets it. The selection is
    // left as the previous command had it, which also tries the command with an unrelated
    // selection.
    return {name, UndoSweepNothing, [pick, command, seconds](UndoSweepOnScreen& t) {
                return (t.Commands().*command)((t.*pick)(), STime(seconds));
            }};
}

// A track's state set through the command, whatever is selected.
UndoSweepCommand UndoSweepSetTrack(const char* name, UndoSweepOnScreen::Which which, UndoSweepTrackState command,
                                   bool state)
{
    // Takes the wanted state instead of toggling. The table must ask for a state the track does
    // not have yet, or the command would change nothing and the test would stop.
    return {name, UndoSweepNothing,
            [which, command, state](UndoSweepOnScreen& t) { return (t.Commands().*command)(t.TrackOf(which), state); }};
}

const std::vector<UndoSweepFamily>& UndoSweepFamilies()
{
    using T = UndoSweepOnScreen;
    using C = STNRCommandController;
    // Built on the first call and kept from then on. Its times fit the layout of MakeDocument():
    // the razor at 4.5 s, for example, falls inside b.wav, which lies from 3 to 6 s, and inserts
    // such as the one at 30 s come after the end of the cue.
    static const std::vector<UndoSweepFamily> families{
        {"Elements",
         {
             {"SlideElements", [](T& t) { t.SelectElements({t.FileB()}); },
              [](T& t) { return t.Commands().SlideElements(t.TrackOf(T::kFirst).get(), STime(0.5)); }},
             {"SlideSelectedElements",
              [](T& t) {
                  // The two files lie on different tracks, so one command has to move both and
                  // still leave a single step. Half a second takes b.wav from 3 to 3.5 s and c.wav
                  // from 1 to 1.5 s.
                  t.SelectElements({t.FileB(), t.FileC()});
              },
              [](T& t) { return t.Commands().SlideSelectedElements(STime(0.5)); }},
             UndoSweepAtElement("ElementExtendLeft", &T::FileB, &C::ElementExtendLeft, 0.5),
             UndoSweepAtElement("ElementExtendRight", &T::FileB, &C::ElementExtendRight, -0.5),
             UndoSweepAtElement("RazorAt", &T::FileB, &C::RazorAt, 4.5),
             UndoSweepOnElements("NudgeForwardOneSecond", {&T::FileB}, &C::NudgeForwardOneSecond),
             UndoSweepOnElements("NudgeBackOneSecond", {&T::FileB}, &C::NudgeBackOneSecond),
             UndoSweepOnElements("NudgeForwardOneFrame", {&T::FileC}, &C::NudgeForwardOneFrame),
             UndoSweepOnElements("NudgeBackOneFrame", {&T::Cue}, &C::NudgeBackOneFrame),
             UndoSweepOnElements("RazorAtPlayhead", {&T::FileB}, &C::RazorAtPlayhead, 4.5),
             UndoSweepOnElements("TrimStartToPlayhead", {&T::FileB}, &C::TrimStartToPlayhead, 4.0),
             UndoSweepOnElements("TrimEndToPlayhead", {&T::FileB}, &C::TrimEndToPlayhead, 5.0),
             UndoSweepOnElements("DeleteSelection", {&T::FileA}, &C::DeleteSelection),
             UndoSweepOnElements("DeleteTheCue", {&T::Cue}, &C::DeleteSelection),
             UndoSweepOnElements("RippleDelete", {&T::FileA}, &C::RippleDelete),
             UndoSweepOnElements("CloseGaps", {&T::FileA, &T::FileB}, &C::CloseGaps),
             UndoSweepOnElements("Crossfade", {&T::FileA, &T::FileC}, &C::Crossfade),
             UndoSweepAtElement("SetLeftFadeLength", &T::FileB, &C::SetLeftFadeLength, 0.5),
             UndoSweepAtElement("SetRightFadeLength", &T::FileB, &C::SetRightFadeLength, 0.5),
             UndoSweepAtElement("SetClipStart", &T::FileB, &C::SetClipStart, 0.5),
             UndoSweepAtElement("SetClipEnd", &T::FileB, &C::SetClipEnd, 2.5),
             UndoSweepAtElement("SetCrossfadeLength", &T::FileB, &C::SetCrossfadeLength, 0.5),
             UndoSweepAtElement("SetCrossfadeTime", &T::FileB, &C::SetCrossfadeTime, 1.0),
             UndoSweepOnElements("DuplicateSelection", {&T::FileC}, &C::DuplicateSelection),
             UndoSweepOnElements("CutSelection", {&T::FileC}, &C::CutSelection),
         }},
        {"Inserts",
         {
             {"InsertCue", [](T& t) { t.SelectElements({}); },
              [](T& t) { return t.InsertCue(u"Open Road", 30.0, 10.0); }},
             {"InsertSoundFile", UndoSweepNothing, [](T& t) { return t.PutFile(T::kEffects, "d.wav", 1.5, 20.0); }},
             {"InsertSoundFiles", [](T& t) { t.SelectElements({}); },
              [](T& t) {
                  // Both files are written and imported before the insert. Two files go in with
                  // one call, and the test still demands exactly one step for the whole.
                  std::vector<SSoundFile*> files{t.Wav("e.wav", 1.0), t.Wav("f.wav", 2.0)};
                  return files[0] != nullptr && files[1] != nullptr &&
                         t.Commands().InsertSoundFiles(files, false, nullptr, STime(44.0), STime(0.0), true, nullptr);
              }},
             UndoSweepOnTrack("AddPlaceholder", T::kFirst, &C::AddPlaceholder, 30.0),
             {"MoveElementsToTrack", [](T& t) { t.SelectElements({t.FileA()}); },
              [](T& t) {
                  // The last argument makes this a move: the file leaves the first track and goes
                  // to "Effects" at 20 s, where that track is empty after the hit.
                  return t.Commands().InsertAndCutTrackElemIntoTrack(
                      t.TrackOf(T::kFirst).get(), t.TrackOf(T::kEffects).get(), nullptr, STime(20.0), true);
              }},
             {"CopyElementsToTrack", [](T& t) { t.SelectElements({t.FileC()}); },
              [](T& t) {
                  // The same command with false as the last argument leaves the original in place,
                  // so this one is a copy, in the other direction between the two tracks.
                  return t.Commands().InsertAndCutTrackElemIntoTrack(
                      t.TrackOf(T::kEffects).get(), t.TrackOf(T::kFirst).get(), nullptr, STime(20.0), false);
              }},
             {"Paste",
              [](T& t) {
                  // Selecting and copying happen while preparing, so pasting alone has to account
                  // for the one step. The playhead is moved last, to 34 s, which lies after
                  // everything in the document.
                  t.SelectElements({t.FileC()});
                  t.Commands().CopySelection(false);
                  t.Playhead(34.0);
              },
              [](T& t) { return t.Commands().Paste(); }},
         }},
        {"Cues",
         {
             {"SetBeginningOnElement", UndoSweepNothing,
              [](T& t) { return t.Commands().SetBeginningOnElement(t.Cue().get(), false); }},
             {"SetEndingOnElement", UndoSweepNothing,
              [](T& t) { return t.Commands().SetEndingOnElement(t.Cue().get(), false); }},
             {"SetLoopableOnElement", UndoSweepNothing,
              [](T& t) { return t.Commands().SetLoopableOnElement(t.Cue().get(), true); }},
             {"SetVariationOnElement", UndoSweepNothing,
              [](T& t) { return t.Commands().SetVariationOnElement(t.CueElement(), 1); }},
             {"SetSectionOnElement", UndoSweepNothing,
              [](T& t) {
                  int32_t index = 0;
                  // The call also fills in the index of the present choice, which is used below to
                  // pick another one.
                  const auto choices = t.CueElement().GetSectionChoices(index);
                  // With fewer than two choices there is nothing to change to. The false answer
                  // fails the test instead of letting the command pass untested.
                  if (choices.size() < 2)
                      return false;
                  return t.MadeAStep([&] {
                      // Takes the choice after the present one and wraps at the end: with three
                      // choices and index 2, (2 + 1) % 3 gives 0. The choice differs from the
                      // present one, so the tree is sure to be asked to change.
                      t.Commands().SetSectionOnElement(t.CueElement(),
                                                       choices[size_t(index + 1) % choices.size()]->GetName());
                  });
              }},
             {"SetEntireElementMix", UndoSweepNothing,
              [](T& t) { return t.Commands().SetEntireElementMix(*t.Cue(), 1, false); }},
             {"SetMixLayer", UndoSweepNothing,
              [](T& t) {
                  const auto& point = dynamic_cast<const SMixParam&>(*t.Mood());
                  // Works on a copy of the mix. The point in the tree keeps its old values until
                  // the command sets the new ones, which is what gives the undo something to
                  // restore.
                  SLayerMix mix = point.GetLayerMix();
                  mix.SetLayerValue(0, 0.25f);
                  return t.Commands().SetMixLayer(point, 0, mix, true);
              }},
             {"SetMixLayerWithAudition", UndoSweepNothing,
              [](T& t) {
                  const auto* point = dynamic_cast<const SMixParam*>(t.Mood().get());
                  SLayerMix mix = point->GetLayerMix();
                  mix.SetLayerValue(1, 0.5f);
                  return t.Commands().SetMixLayerWithAudition(point, 0, mix, true);
              }},
             {"CycleSection", UndoSweepTimedCue,
              [](T& t) {
                  return t.Commands().CycleSection(t.Cue(), UndoSweepSection(t),
                                                   SBitFlags(SVantrelArrangement::kModifierLock));
              }},
             {"MoveSection", UndoSweepTimedCue,
              [](T& t) {
                  // The section is copied before the command runs, and the new place is worked out
                  // from that copy: a section at 4 s within the cue is asked to go to 6 s.
                  const SParticle section = UndoSweepSection(t);
                  return t.Commands().MoveSection(t.Cue(), section, section.GetPosition() + STime(2.0), SBitFlags());
              }},
             {"VantrelExtend", [](T& t) { t.SelectElements({t.Cue()}); },
              [](T& t) { return t.MadeAStep([&] { t.Commands().VantrelExtend(); }); }},
             {"VantrelRazor", [](T& t) { t.SelectElements({t.Cue()}); },
              [](T& t) { return t.MadeAStep([&] { t.Commands().VantrelRazor(); }); }},
         }},
        {"Tracks",
         {
             UndoSweepOnTrack("AddTrack", T::kEffects, &C::AddTrack),
             UndoSweepOnTrack("RemoveSelectedTracks", T::kEffects, &C::RemoveSelectedTracks),
             UndoSweepOnTrack("RemoveTheCuesTrack", T::kCueTrack, &C::RemoveSelectedTracks),
             UndoSweepOnTrack("DuplicateSelectedTracks", T::kEffects, &C::DuplicateSelectedTracks),
             UndoSweepOnTrack("DuplicateTheCuesTrack", T::kCueTrack, &C::DuplicateSelectedTracks),
             {"RenameSelectedTrack", [](T& t) { t.SelectTrack(T::kFirst); },
              [](T& t) { return t.Commands().RenameSelectedTrack(SString(u"Dialogue")); }},
             UndoSweepOnTrack("ToggleMuteSelectedTracks", T::kEffects, &C::ToggleMuteSelectedTracks),
             UndoSweepOnTrack("ToggleLockSelectedTracks", T::kCueTrack, &C::ToggleLockSelectedTracks),
             UndoSweepOnTrack("ToggleSoloSelectedTracks", T::kFirst, &C::ToggleSoloSelectedTracks),
             UndoSweepSetTrack("SetTrackEnabled", T::kCueTrack, &C::SetTrackEnabled, false),
             UndoSweepSetTrack("SetTrackLocked", T::kEffects, &C::SetTrackLocked, true),
             UndoSweepSetTrack("SetTrackSolo", T::kEffects, &C::SetTrackSolo, true),
             {"MoveTrack", [](T& t) { t.SelectTrack(T::kEffects); },
              [](T& t) { return t.MadeAStep([&] { t.DragRowAbove(T::kEffects, T::kFirst); }); }},
         }},
        {"Markers",
         {
             {"AddMarkerAt", UndoSweepNothing,
              [](T& t) { return t.Commands().AddMarkerAt(STime(9.0), SElementMarker::kMarkerNone); }},
             {"AddMarkerAtPlayhead", [](T& t) { t.Playhead(13.0); },
              [](T& t) { return t.Commands().AddMarkerAtPlayhead(SElementMarker::kMarkerMusicIn); }},
             {"SetMarkerType", UndoSweepNothing,
              [](T& t) { return t.Commands().SetMarkerType(t.MarkerAt(5.0), SElementMarker::kMarkerMusicOut); }},
             {"MoveMarker", UndoSweepNothing,
              [](T& t) { return t.Commands().MoveMarker(t.MarkerAt(5.0), STime(6.0)); }},
             {"MoveSelectedMarkers",
              [](T& t) {
                  // Two markers move by one second in a single step, from 5 to 6 s and from 7 to 8
                  // s.
                  t.SelectMarkers({5.0, 7.0});
              },
              [](T& t) { return t.Commands().MoveSelectedMarkers(STime(1.0)); }},
             {"DeleteMarker", UndoSweepNothing, [](T& t) { return t.Commands().DeleteMarker(t.MarkerAt(7.0)); }},
             UndoSweepOnMarkers("DeleteSelectedMarkers", {5.0, 26.0}, &C::DeleteSelectedMarkers),
             UndoSweepOnMarkers("DeleteSelectionOfMarkers", {7.0}, &C::DeleteSelection),
             UndoSweepOnMarkers("NudgeMarkers", {5.0}, &C::NudgeForwardOneSecond),
             {"RenameMarker", UndoSweepNothing,
              [](T& t) { return t.Commands().RenameMarker(t.MarkerAt(5.0), SString(u"Door")); }},
             {"RenameSelectedMarker", [](T& t) { t.SelectMarkers({7.0}); },
              [](T& t) { return t.Commands().RenameSelectedMarker(SString(u"Cut")); }},
         }},
        {"Points",
         {
             {"ToggleVolumePointOff", [](T& t) { t.Playhead(1.0); },
              [](T& t) { return t.Commands().ToggleParamAtPlayhead(&t.Volume()); }},
             {"ToggleVolumePointOn", [](T& t) { t.Playhead(2.5); },
              [](T& t) { return t.Commands().ToggleParamAtPlayhead(&t.Volume()); }},
             UndoSweepOnTrack("AddVolumePointAtPlayhead", T::kFirst, &C::AddVolumePointAtPlayhead, 2.5),
             {"AddVolumePointAt", UndoSweepNothing,
              [](T& t) { return t.Commands().AddVolumePointAt(&t.Volume(), STime(5.0), 0.3f); }},
             {"ChangeVolumePoint", UndoSweepNothing,
              [](T& t) { return t.Commands().ChangeVolumePoint(t.VolumePointAt(4.0), STime(4.5), 0.4f); }},
             {"DeleteSelectedVolumePoints",
              [](T& t) {
                  // Clears all other kinds of selection first, volume points included, so the
                  // delete that follows has exactly the point at 1 s to work on.
                  t.SelectElements({});
                  t.Commands().SelectParamOnly(t.VolumePointAt(1.0), true);
                  T::Deliver();
              },
              [](T& t) { return t.Commands().DeleteSelectedVolumePoints(); }},
             UndoSweepOnTrack("ClearVolumePoints", T::kFirst, &C::ClearVolumePoints),
             {"AddMoodAtPlayhead",
              [](T& t) {
                  // The track has to come first, because SelectTrack() clears the elements. The
                  // playhead at 18 s lies inside the cue and after the mood point at 12 s.
                  t.SelectTrack(T::kCueTrack);
                  t.SelectElements({t.Cue()});
                  t.Playhead(18.0);
              },
              [](T& t) { return t.Commands().AddMoodAtPlayhead(); }},
             {"MoveMix", UndoSweepNothing,
              [](T& t) { return t.Commands().MoveMix(t.Mood(), t.Mood()->GetStart() + STime(1.0)); }},
             {"ExtendMix", UndoSweepNothing,
              [](T& t) {
                  const SParamPtr first = *t.Moods().GetParams().begin();
                  // Asks for one second less than the point's present length, so the command
                  // always has a real change to make as long as the point is longer than that.
                  return t.Commands().ExtendMix(first, first->GetLength() - STime(1.0));
              }},
             {"SetMixTransition", UndoSweepNothing,
              [](T& t) { return t.Commands().SetMixTransition(*t.Moods().GetParams().begin(), STime(1.5)); }},
             {"DeleteSelectedMixes",
              [](T& t) {
                  t.SelectElements({});
                  t.Commands().SelectParamExclusive(t.Mood(), true);
                  T::Deliver();
              },
              [](T& t) { return t.Commands().DeleteSelectedMixes(); }},
             {"AddHitFileAt", UndoSweepNothing,
              [](T& t) {
                  return t.Commands().AddHitFileAt(SString(u"Booms"), SString(u"Thud"), STime(40.0),
                                                   t.TrackOf(T::kEffects).get());
              }},
             UndoSweepOnTrack("AddHitFileAtPlayhead", T::kEffects, &C::AddHitFileAtPlayhead, 42.0),
             {"AddHit", UndoSweepNothing,
              [](T& t) {
                  // Adds a hit from a looked-up file record and an explicit last value, where the
                  // AddHitFileAt entry above goes by folder and title.
                  return t.Commands().AddHit(t.HitFile("Boom"), STime(41.0), t.TrackOf(T::kEffects).get(), 0.5f);
              }},
             {"ChangeHitFile", UndoSweepNothing,
              [](T& t) { return t.Commands().ChangeHitFile(t.Hit(), t.HitFile("Thud")); }},
             {"ChangeSelectedHitFile", [](T& t) { t.SelectElements({t.Hit()}); },
              [](T& t) { return t.Commands().ChangeSelectedHitFile(SString(u"Booms"), SString(u"Thud")); }},
             UndoSweepOnElements("CycleHitFile", {&T::Hit}, &C::CycleHitFile),
             {"CycleHitFileOf", UndoSweepNothing, [](T& t) { return t.Commands().CycleHitFileOf(t.Hit()); }},
             {"SetHitFileVolume", UndoSweepNothing, [](T& t) { return t.Commands().SetHitFileVolume(t.Hit(), 0.5f); }},
         }},
    };
    return families;
}

TEST_P(UndoSweepOnScreen, EveryViewFollowsTheTreeThroughDoUndoRedoUndo)
{
    // Checks the views once before any command, so that a mismatch left by building the document
    // is not blamed on the first command.
    ASSERT_NO_FATAL_FAILURE(ExpectViewsFollowTheTree("the document as made"));
    for (const UndoSweepCommand& command : GetParam().commands) {
        SCOPED_TRACE(command.name);
        command.prepare(*this);
        Deliver();
        ASSERT_FALSE(HasFatalFailure());
        ExpectViewsFollowTheTree("before");
        // Taken after prepare and after its broadcasts, so that both the tree and the step count
        // describe the state the undos must bring back.
        const std::string before = Tree();
        const int steps = Steps();
        // Held weakly: a player opened again is never taken for the old one.
        const juce::Component::SafePointer<juce::Component> player(Doc().GetSoundController()->GetVlcComp());
        ASSERT_NE(player.getComponent(), nullptr) << "the video is open";

        ASSERT_TRUE(command.run(*this)) << "the command did nothing";

        Deliver();
        // One undo has to take back the whole command. With two steps the undo below would stop
        // halfway, and with none it would reach into an earlier command.
        ASSERT_EQ(Steps(), steps + 1) << "one step";
        const std::string after = Tree();
        // A command that changes nothing in the printed tree would make the undo comparison pass
        // without proving anything.
        ASSERT_NE(after, before);
        ExpectViewsFollowTheTree("done");

        ASSERT_TRUE(Commands().Undo());

        // The tree comparisons are EXPECTs, so a difference after one phase is printed and the
        // remaining phases still run.
        EXPECT_EQ(TreeDiff(before, Tree()), "") << "undone";
        ExpectViewsFollowTheTree("undone");
        ASSERT_TRUE(Commands().Redo());
        // Redo is compared with the tree as the command left it, not with a second run of the
        // command, so values the command chose on its own must come back exactly.
        EXPECT_EQ(TreeDiff(after, Tree()), "") << "redone";
        ExpectViewsFollowTheTree("redone");
        ASSERT_TRUE(Commands().Undo());
        EXPECT_EQ(TreeDiff(before, Tree()), "") << "undone again";
        ExpectViewsFollowTheTree("undone again");
        EXPECT_EQ(player.getComponent(), Doc().GetSoundController()->GetVlcComp())
            << "undo and redo leave the video's player open";

        // An ASSERT inside a check leaves only that check, so the failure is picked up here. Going
        // on would start the next command from a document in an unknown state.
        if (HasFatalFailure())
            return;
    }
}

// Makes one test for each family, named after it, so a family can be run alone with a filter.
// UndoSweepFamilies() is called when the tests are registered, before any window exists.
INSTANTIATE_TEST_SUITE_P(Commands, UndoSweepOnScreen, ::testing::ValuesIn(UndoSweepFamilies()),
                         [](const ::testing::TestParamInfo<UndoSweepFamily>& info) { return info.param.name; });

} // namespace
} // namespace tf::test
