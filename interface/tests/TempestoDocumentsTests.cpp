// The music-search mode's documents: project files and host projects opened
// into the mode, the music handed to the main timeline and to an export, the
// marker list of an imported project, and the host messages.
#include "TempestoTestSupport.h"

#include "SElementMarker.h"
#include "SExportController.h"
#include "SExportSettings.h"
#include "SExternalSourceInfo.h"
#include "SMarkerInfo.h"
#include "SRunModeInfo.h"
#include "SSeqElementFile.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace tf::test {
namespace {

// Hears the messages the mode sends to the main program and the host bridge.
class HostMessages : public SMessageListener {
public:
    // Message codes in the order they arrive, so a test can check both which messages went out and
    // their sequence.
    std::vector<int> heard;
    // Not owned: this is the sender's own pointer, null until an insert message arrives, and good
    // only while the sender keeps the track.
    SSeqTrack* insertedTrack = nullptr;
    STime insertedAt;

protected:
    // Unlike the other handlers this one keeps its arguments too, because the insert test compares
    // the track pointer and the time. The code is recorded here directly, just as Heard does it.
    bool OnInsertTrack(SSeqTrack* track, const STime& time) override
    {
        heard.push_back(kMsgInsertTrack);
        insertedTrack = track;
        insertedAt = time;
        return true;
    }
    bool OnSendProjectToAvidStudio(uint32_t) override { return Heard(kMsgSendProjectToAvidStudio); }
    bool OnCancelToAvidStudio() override { return Heard(kMsgCancelToAvidStudio); }
    bool OnSendToAdobe() override { return Heard(kMsgSendToAdobe); }
    bool OnSendCancelToAdobe() override { return Heard(kMsgSendCancelToAdobe); }
    bool OnSendToVegas() override { return Heard(kMsgSendToVegas); }
    bool OnSendCancelToVegas() override { return Heard(kMsgSendCancelToVegas); }

private:
    // Every handler reports the message as handled by returning true; the argument of the Avid
    // Studio project message is dropped before it gets here.
    bool Heard(int message)
    {
        heard.push_back(message);
        return true;
    }
};

// Adds to the fixture a way to write project files with known cues, to count cues, and to start
// over with an empty mode. Files go below the m_Home folder, and m_Window and m_Messages record
// what the controller reports.
class TempestoDocumentsTest : public TempestoJackFixture {
protected:
    // Only builds the path and creates nothing, so a name that was never saved serves as a missing
    // file.
    SFileSpec File(const std::string& name) const
    {
        return SFileSpec(SString::FromUTF8((m_Home.path() / name).string()));
    }
    // The cues (vantrel elements) of the mode's project.
    size_t Elements() const
    {
        // The project may hold other audio elements as well, so the list is filtered by type and
        // only the cues count.
        SElementVector elements;
        m_pController->GetProjectData()->GetAllAudioElementsInProject(elements);
        return static_cast<size_t>(std::count_if(elements.begin(), elements.end(), [](const SElementPtr& e) {
            return e->GetType() == SElementBase::kVantrelElement;
        }));
    }
    // A project file of the timeline holding the cue fitted to 20 s at its
    // start, and a second cue on a track of its own when asked.
    SFileSpec SavedCueProject(const char* name, const char* second = nullptr)
    {
        // The name tells the two kinds apart: "Copper Fields" alone gives "Copper Fields.seq",
        // while "Harbour at Dawn" with a second cue gives "Harbour at Dawn and more.seq".
        const SFileSpec file = File(std::string(name) + (second ? " and more" : "") + ".seq");
        // A project and controller separate from the mode's, so saving leaves m_pController alone.
        // The controller holds a pointer to the project and must be declared after it, so that it
        // is destroyed first.
        SProjectData project;
        SProjectController controller(&project);
        controller.Initialize();
        SCueInfo cue = Cue(name);
        // EXPECT rather than ASSERT, here and below: the fatal checks return without a value and
        // do not compile in a function that returns a file.
        EXPECT_TRUE(controller.GetCommandController()->InsertCue(cue, SStretchSettings(), false, nullptr, STime(0.0),
                                                                 STime(20.0), false, nullptr, SSoundFileFlags()));
        if (second != nullptr) {
            SCueInfo other = Cue(second);
            // The second cue covers 30 to 45 s, clear of the first one, which ends at 20 s.
            EXPECT_TRUE(controller.GetCommandController()->InsertCue(
                other, SStretchSettings(), false, nullptr, STime(30.0), STime(15.0), true, nullptr, SSoundFileFlags()));
        }
        // Messages queued by the insertions are delivered while the project and its controller
        // still exist, and before the file is written.
        SBroadcast::Get()->BroadcastAllWaiting();
        EXPECT_EQ(project.Save(file), 0);
        // The tests rely on this: one cue makes a simple project that opens, two make a complex
        // one that is refused.
        EXPECT_EQ(project.IsComplex(), second != nullptr);
        return file;
    }
    // A fresh mode with nothing loaded, as at a program's start.
    void Restart()
    {
        // The old controller is destroyed before the new one is built; a plain assignment would
        // have both alive for a moment. Clearing the calls after this also drops anything the old
        // one reported while going away. m_Messages is not cleared.
        m_pController.reset();
        m_Window.calls.clear();
        m_pController = std::make_unique<TestTempestoController>();
        m_pController->SetNotification(&m_Window);
        m_pController->SetMessageReporter(&m_Messages);
    }
};

TEST_F(TempestoDocumentsTest, ProjectFilesOpenWithTheirCueOrWithoutOne)
{
    // No elements: opens, no cue.
    const SFileSpec emptyFile = File("empty.seq");
    // Save returns 0 on success, as Open does below.
    ASSERT_EQ(SProjectData().Save(emptyFile), 0);
    SResult result;
    EXPECT_TRUE(m_pController->OpenDocument(emptyFile, SBitFlags(), nullptr, &result));
    // A cue ID of 0 stands for no cue.
    EXPECT_EQ(m_pController->GetCueInfo().GetID(), 0);
    EXPECT_EQ(Elements(), 0u);
    // Both notifications come even though the project brought no cue, and in this order.
    EXPECT_EQ(m_Window.calls, (std::vector<std::string>{"ProjectOpened", "CueChanged"}));

    // A project of one cue: the cue comes with it and plays once the element is picked up.
    const SFileSpec cueFile = SavedCueProject("Copper Fields");
    // Drops the calls and the state left by the empty project, so the cue found below can only
    // come from the file.
    Restart();
    EXPECT_TRUE(m_pController->OpenDocument(cueFile, SBitFlags(), nullptr, &result))
        << result.GetCode() << " " << result.GetMessageKey().ToUTF8();
    EXPECT_EQ(m_pController->GetCueInfo().GetName().ToUTF8(), "Copper Fields");
    // Opening leaves the replay pending; only after the tick is the mode required to be playable,
    // so the length and sound file are read after it.
    EXPECT_TRUE(m_pController->IsReplayPending());
    Tick();
    ASSERT_TRUE(m_pController->IsPlayable());
    EXPECT_NEAR(m_pController->GetLength().GetDoubleValue(), 20.0, 0.5);
    const SSoundFile* sound = m_pController->GetPreviewElement()->GetSourceFile();
    ASSERT_NE(sound, nullptr);
    // The sound file must carry the exclusive flag and not the temporary project flag once the
    // mode has taken it over.
    EXPECT_TRUE(sound->IsUsageFlagSet(SSoundFileFlags::kExclusiveUsage));
    EXPECT_FALSE(sound->IsUsageFlagSet(SSoundFileFlags::kTemporaryProject));
    EXPECT_TRUE(m_Messages.keys.empty());

    // A file that is no project: the user is told, unless the run mode keeps
    // blocking messages back.
    const SFileSpec missing = File("missing.seq");
    // The result pointer may be null when the caller does not want the code.
    EXPECT_FALSE(m_pController->OpenDocument(missing, SBitFlags(), nullptr, nullptr));
    EXPECT_EQ(m_Messages.keys, (std::vector<std::string>{"ERR_CANT_OPEN_PROJECT||"}));
    SRunModeInfo quiet;
    quiet.SetSuspendBlockingUI(true);
    EXPECT_FALSE(m_pController->OpenDocument(missing, SBitFlags(), &quiet, nullptr));
    // Still one message, the one from the call before: the quiet run mode changes the report, not
    // the outcome, which is false both times.
    EXPECT_EQ(m_Messages.keys.size(), 1u);
    // The cue opened earlier is gone: a file that fails to open leaves the mode empty, whereas a
    // refused host project keeps the current cue.
    EXPECT_EQ(m_pController->GetCueInfo().GetID(), 0);
}

TEST_F(TempestoDocumentsTest, AComplexProjectIsRefusedBeforeAnythingIsCopied)
{
    const SFileSpec file = SavedCueProject("Harbour at Dawn", "Night Avenue");

    // A file: refused quietly with code 15; the mode was emptied for it.
    SResult result;
    EXPECT_FALSE(m_pController->OpenDocument(file, SBitFlags(), nullptr, &result));
    EXPECT_EQ(result.GetCode(), STempestoController::kResultComplexProject);
    EXPECT_TRUE(m_Messages.keys.empty());
    EXPECT_EQ(Elements(), 0u);

    // A host's project: refused with code 16 and the message; the cue the
    // mode holds stays as it was.
    ASSERT_TRUE(m_pController->SetCueInfo(Cue("Slow Tide"), STime(20.0)));
    // Clears what SetCueInfo reported, so the calls compared at the end come from the refused
    // OpenProject alone.
    m_Window.calls.clear();
    SProjectData complex;
    eProjectSaveType saveType{};
    // The two-cue file is loaded into a project of its own first, which proves it complex before
    // the mode sees it.
    ASSERT_EQ(complex.Open(file, SBitFlags(), saveType), 0);
    ASSERT_TRUE(complex.IsComplex());
    SResult hostResult;
    EXPECT_FALSE(m_pController->OpenProject(complex, nullptr, &hostResult));
    EXPECT_EQ(hostResult.GetCode(), STempestoController::kResultNotOpened);
    EXPECT_EQ(m_Messages.keys, (std::vector<std::string>{"ERR_CANT_OPEN_PROJECT||"}));
    // One cue, not three or two: nothing of the host's project was added or put in place of the
    // old cue.
    EXPECT_EQ(Elements(), 1u);
    EXPECT_EQ(m_pController->GetCueInfo().GetName().ToUTF8(), "Slow Tide");
    // The window hears both notifications even for a refusal that left the cue unchanged.
    EXPECT_EQ(m_Window.calls, (std::vector<std::string>{"ProjectOpened", "CueChanged"}));
}

TEST_F(TempestoDocumentsTest, AHostProjectOpensUnlessItsFirstElementHasNoSoundFile)
{
    // A host's project of one cue.
    const SFileSpec file = SavedCueProject("Quiet Machines");
    Restart();
    // The host's project is made as a temporary one, yet the sound file must end up with the
    // exclusive flag in the mode, as with a project file.
    SProjectData host(SProjectData::kTemporaryProject);
    eProjectSaveType saveType{};
    ASSERT_EQ(host.Open(file, SBitFlags(), saveType), 0);
    SResult result;
    EXPECT_TRUE(m_pController->OpenProject(host, nullptr, &result));
    EXPECT_EQ(m_pController->GetCueInfo().GetName().ToUTF8(), "Quiet Machines");
    EXPECT_EQ(Elements(), 1u);
    Tick();
    ASSERT_TRUE(m_pController->IsPlayable());
    EXPECT_TRUE(m_pController->GetPreviewElement()->GetSourceFile()->IsUsageFlagSet(SSoundFileFlags::kExclusiveUsage));

    // One whose first element lost its sound file.
    SProjectData broken;
    // A fresh project already has an audio track, which is used here without adding one.
    SSeqTrackBaseVector tracks;
    broken.GetTracks(tracks, SSeqTrackBase::kUsageAudio);
    ASSERT_FALSE(tracks.empty());
    auto* track = dynamic_cast<SSeqTrackEdit*>(tracks.front().get());
    ASSERT_NE(track, nullptr);
    // No sound file is ever set on this element. It gets a length of 5 s and sits at 0, so it
    // becomes the project's first element.
    boost::shared_ptr<SSeqElementFile> orphan(new SSeqElementFile());
    orphan->SetDuration(STime(5.0));
    track->AddElement(orphan, STime(0.0));
    SBroadcast::Get()->BroadcastAllWaiting();
    // Compares the pointers, so that the refusal below is known to concern this very element.
    ASSERT_EQ(broken.GetFirstElement().get(), orphan.get());
    EXPECT_FALSE(m_pController->OpenProject(broken, nullptr, &result));
    EXPECT_EQ(result.GetCode(), STempestoController::kResultNotOpened);
    EXPECT_EQ(m_Messages.keys, (std::vector<std::string>{"ERR_CANT_OPEN_PROJECT||"}));
    EXPECT_EQ(m_pController->GetCueInfo().GetName().ToUTF8(), "Quiet Machines");
    // The refused project neither added its element nor removed the cue opened before.
    EXPECT_EQ(Elements(), 1u);

    SRunModeInfo quiet;
    quiet.SetSuspendBlockingUI(true);
    EXPECT_FALSE(m_pController->OpenProject(broken, &quiet, &result));
    EXPECT_EQ(m_Messages.keys.size(), 1u);
}

TEST_F(TempestoDocumentsTest, InsertIntoTimelineHandsTheCueTrackToTheMainProgram)
{
    // Listens from its construction on; no separate registration is needed.
    HostMessages main;
    m_pController->InsertIntoTimeline(STime(5.0));
    EXPECT_TRUE(main.heard.empty()) << "nothing loaded";

    ASSERT_TRUE(m_pController->SetCueInfo(Cue("Open Road"), STime(30.0)));
    // Playback is started so that the insertion has something to stop; the calls are then cleared
    // to leave PlayStopped as the only one expected.
    m_pController->StartPlaying();
    m_Window.calls.clear();
    m_pController->InsertIntoTimeline(STime(5.0));
    EXPECT_EQ(m_Window.calls, (std::vector<std::string>{"PlayStopped"}));
    EXPECT_FALSE(m_pController->IsPlaying());
    // Heard without a BroadcastAllWaiting in between: this message is delivered before
    // InsertIntoTimeline returns.
    EXPECT_EQ(main.heard, (std::vector<int>{kMsgInsertTrack}));
    // The listener gets the mode's own track, not a copy, so it must not delete it.
    EXPECT_EQ(main.insertedTrack, m_pController->GetMainVantrelElemTrack());
    ASSERT_NE(main.insertedTrack, nullptr);
    EXPECT_TRUE(main.insertedTrack->IsUsage(SSeqTrackBase::kUsageGroup));
    EXPECT_EQ(main.insertedAt, STime(5.0));
}

TEST_F(TempestoDocumentsTest, ExportWritesTheElementAsAWavFileAndClearsItsTimeAfterwards)
{
    ASSERT_TRUE(m_pController->SetCueInfo(Cue("Quiet Machines"), STime(12.0)));
    // The fitted length can differ a little from the 12 s asked for, so the exported file is
    // compared with the real one.
    const double length = m_pController->GetLength().GetDoubleValue();
    // Any save box the export would open is cancelled.
    ScriptedChooser chooser;
    m_pController->GetProjectController()->GetExportController()->SetFileChooser(&chooser);

    // The mode's own settings, kept for the next export: the dialog is asked
    // (and cancelled here) each time, with the Avid hour offset on.
    int dialogs = 0;
    // The lambda holds a reference to the local counter, so the responder is taken out again below
    // before the counter goes out of scope.
    SModalDialog::SetResponder([&dialogs](juce::Component&, const juce::String&) {
        ++dialogs;
        return 0;
    });
    m_pController->Export(kExportOperationUser, STime(3.0));
    const SExportSettings* kept = m_pController->ExportSettings();
    ASSERT_NE(kept, nullptr);
    // The first pass checks the export already made above, the second makes another and checks
    // again, which gives two dialogs and the same settings object both times.
    for (int i = 0; i < 2; ++i) {
        if (i > 0)
            m_pController->Export(kExportOperationUser, STime(3.0));
        EXPECT_EQ(m_pController->ExportSettings(), kept);
        // The export was given 3 s, but the kept settings are back at 0 afterwards, so one
        // export's time does not leak into the next.
        EXPECT_EQ(kept->GetOffset(), STime(0.0));
        EXPECT_EQ(kept->GetOperation(), kExportOperationUser);
        EXPECT_FALSE(kept->GetNoHourOffset());
    }
    EXPECT_EQ(dialogs, 2);
    SModalDialog::SetResponder({});
    // With null settings nothing may ask for a file name either.
    m_pController->Export(nullptr, STime(1.0));
    EXPECT_TRUE(chooser.titles.empty());

    // A host's export: the element's music, as long as the element, into the given file.
    const std::filesystem::path wav = m_Home.path() / "Quiet Machines.wav";
    SExportSettings settings;
    settings.SetOperation(kExportOperationPlugin);
    settings.SetFileType(kExportFileWAV);
    settings.SetQuality(kExportQuality48k);
    settings.SetEmbedProject(false);
    settings.SetDestination(SFileSpec(SString::FromUTF8(wav.string())));
    m_pController->Export(&settings, STime(2.0));
    juce::WavAudioFormat format;
    // The reader takes over the stream, and the true argument deletes the stream if no reader can
    // be made, so it needs no owner here.
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::FileInputStream(juce::File(wav.string())), true));
    ASSERT_NE(reader, nullptr) << wav;
    EXPECT_EQ(reader->sampleRate, 48000.0);
    // Samples divided by the rate give seconds: 576000 samples would be 12 s. The tolerance of
    // 0.01 s is 480 samples.
    EXPECT_NEAR(static_cast<double>(reader->lengthInSamples) / 48000.0, length, 0.01);
    EXPECT_EQ(m_pController->ExportSettings(), kept);
    EXPECT_EQ(kept->GetOffset(), STime(0.0));
    // The pointer is unchanged but the operation went from user to plugin: the host's values are
    // taken into the kept object, which does not become the host's own.
    EXPECT_EQ(kept->GetOperation(), kExportOperationPlugin);
    EXPECT_TRUE(chooser.titles.empty());
}

TEST_F(TempestoDocumentsTest, MarkerListGivesMusicInItsSpanAndHidesTheEnds)
{
    auto* track = dynamic_cast<SSeqTrackEdit*>(m_pController->GetProjectData()->GetMasterMarkerTrack().get());
    ASSERT_NE(track, nullptr);
    // The count is taken relative to what the project holds already, rather than assuming an empty
    // track.
    const unsigned long before = m_pController->GetMarkerCount();
    struct Marker {
        const char16_t* name;
        SElementMarker::eMarkerType type;
        int subType;
        double start;
    };
    // Intro runs from 1 to 3 s, so 2 s, ended by a marker with another name but the same subtype
    // 1. Verse runs from 10 to 30 s, so 20 s. Bridge has no end marker after it and gets a
    // duration of 0.
    const Marker markers[] = {
        {u"Intro", SElementMarker::kMarkerMusicIn, 1, 1.0},
        {u"Other", SElementMarker::kMarkerMusicOut, 1, 3.0},
        {u"Hit", SElementMarker::kMarkerNone, 0, 5.0},
        {u"Verse", SElementMarker::kMarkerMusicIn, 0, 10.0},
        {u"Chorus end", SElementMarker::kMarkerMusicOut, 0, 20.0},
        {u"VERSE END", SElementMarker::kMarkerMusicOut, 0, 30.0},
        {u"end", SElementMarker::kMarkerMusicOut, 0, 35.0},
        {u"Bridge", SElementMarker::kMarkerMusicIn, 2, 40.0},
    };
    for (const Marker& m : markers) {
        boost::shared_ptr<SElementMarker> marker(new SElementMarker());
        marker->SetName(SString(m.name));
        marker->SetMarkerType(m.type);
        marker->SetMarkerSubType(static_cast<SElementMarker::eMarkerSubType>(m.subType));
        track->AddElement(marker, STime(m.start));
    }
    SBroadcast::Get()->BroadcastAllWaiting();
    // All eight markers count, although the list below has seven: leaving "Chorus end" out affects
    // the list only.
    EXPECT_EQ(m_pController->GetMarkerCount(), before + std::size(markers));

    std::vector<SMarkerInfo> list;
    m_pController->GetMarkerInfo(list);
    std::vector<std::string> got;
    // Each entry reads name, start, duration, type/subtype. The types appear as numbers, so the
    // expected strings also fix the enum values: 0 for none, 1 for music in, 2 for music out.
    for (const SMarkerInfo& info : list)
        got.push_back(info.GetName().ToUTF8() + " " + RecordingNotification::Seconds(&info.GetStart()) + " " +
                      RecordingNotification::Seconds(&info.GetDuration()) + " " + std::to_string(info.GetType()) + "/" +
                      std::to_string(info.GetSubType()));
    // "VERSE END" ends Verse by name (ignoring case) though "Chorus end" comes
    // first; a "Music Out" whose name ends exactly in " end" is not listed
    // itself, "VERSE END" and "end" are.
    EXPECT_EQ(got, (std::vector<std::string>{"Intro 1.000 2.000 1/1", "Other 3.000 0.000 2/1", "Hit 5.000 0.000 0/0",
                                             "Verse 10.000 20.000 1/0", "VERSE END 30.000 0.000 2/0",
                                             "end 35.000 0.000 2/0", "Bridge 40.000 0.000 1/2"}));

    // A host's import carries where it came from; clearing it takes the markers too.
    SExternalSourceInfo* source = m_pController->GetProjectData()->GetExternalSourceInfo();
    ASSERT_NE(source, nullptr);
    source->SetProjectName(SString(u"Feature"));
    source->SetSequenceName(SString(u"Reel 2"));
    EXPECT_EQ(m_pController->GetExternalProjectName().ToUTF8(), "Feature");
    EXPECT_EQ(m_pController->GetExternalSequenceName().ToUTF8(), "Reel 2");
    m_pController->ClearFinalCutImport();
    EXPECT_EQ(m_pController->GetExternalProjectName().ToUTF8(), "");
    // Zero, not the count from before the test's markers: the whole marker track is emptied.
    EXPECT_EQ(m_pController->GetMarkerCount(), 0u);
}

TEST_F(TempestoDocumentsTest, HostRequestsGoOutAtOnceOrAtTheNextTick)
{
    HostMessages bridge;
    m_pController->SendProjectDataToPinnacle();
    m_pController->SendCancelRequestToPinnacle();
    // These two arrive during the call. The codes are written as numbers, so renumbering the
    // message constants fails here.
    EXPECT_EQ(bridge.heard, (std::vector<int>{39, 40}));
    m_pController->SendToAdobe();
    m_pController->SendCancelToPremiere();
    m_pController->SendToVegas();
    m_pController->SendCancelToVegas();
    // The four requests above are only queued so far; the count stays at 2 until the waiting
    // messages are broadcast.
    EXPECT_EQ(bridge.heard.size(), 2u);
    SBroadcast::Get()->BroadcastAllWaiting();
    // The queued messages come out in the order they were sent, after the two immediate ones.
    EXPECT_EQ(bridge.heard, (std::vector<int>{39, 40, 41, 42, 43, 44}));

    m_pController->NotifyPluginAvailability();
    // Only the last call is checked, since the list was not cleared first.
    EXPECT_EQ(m_Window.calls.back(), "UpdateControls");
}

} // namespace
} // namespace tf::test
