// The export controller rendering through the real sound engine.
#include "ExportMarkerSupport.h"
#include "ExportTestSupport.h"
#include "FileAccessSupport.h"
#include "SMediaController.h"
#include "SProgressBoxNonUI.h"
#include "VideoFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

using namespace tf::test;

namespace {

// Renders through the engine; the render box of the given number comes
// cancelled by the user.
class EngineExportController : public SExportControllerBase {
public:
    using SExportControllerBase::SExportControllerBase;

    ExportBoxResult ShowExportDialog(SExportSettings&, bool) override { return kExportBoxExport; }
    ExportBoxResult ShowExportCutVideoDialog(SExportSettings&) override { return kExportBoxExport; }
    bool ChooseSaveLocation(SFileSpec& chosen) override
    {
        chosen = location;
        return location.IsValid();
    }
    void ExecutePostExportActions(const SExportSettings&, const std::vector<SFileSpec>& files) override
    {
        postExport.push_back(files);
    }
    std::unique_ptr<SProgressBoxBase> CreateRenderProgressBox() override
    {
        auto box = std::make_unique<SProgressBoxNonUI>(nullptr, true);
        if (++boxes == cancelAt)
            box->SetUserCanceled(true);
        return box;
    }

    SFileSpec location;
    std::vector<std::vector<SFileSpec>> postExport;
    int boxes = 0;
    int cancelAt = 0;
};

class ExportRenderTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        juce::MessageManager::getInstance();
        m_pEngineController = std::make_unique<EngineExportController>(m_pProject.get());
        m_pEngineController->SetMessageReporter(&m_Messages);
        m_pEngineController->location = Spec("out/");
    }
    void TearDown() override
    {
        m_pEngineController.reset();
        SMediaMgr::Destroy();
        ExportTest::TearDown();
    }
    std::unique_ptr<EngineExportController> m_pEngineController;
};

TEST_F(ExportRenderTest, SoundtrackIsRenderedWithItsProject)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    AddFile(*AudioTracks().front(), tone, 0.0, 4.0);
    m_pProject->SetExportSpec(Spec("out/Song.wav"));
    SExportSettings settings;
    settings.SetUseSuggestedNames(true);
    settings.SetEmbedProject(true);
    ASSERT_TRUE(m_pEngineController->ExportFullSoundTrack(settings));
    const AudioReadBack written = ReadAudio(Out("Songx.wav"));
    EXPECT_EQ(written.rate, 48000.0);
    EXPECT_NEAR(static_cast<double>(written.frames), 4.0 * 48000, 1.0);
    EXPECT_GT(written.peak, 0.1f);
    SProjectData reopened;
    eProjectSaveType saveType = kSaveTypeNone;
    EXPECT_EQ(reopened.OpenEmbeddedProj(Spec("out/Songx.wav"), saveType), 0);
    ASSERT_EQ(m_pEngineController->postExport.size(), 1u);
    EXPECT_EQ(m_pEngineController->postExport[0].size(), 1u);
}

// A render of N seconds holds round(N x rate) frames at either export rate: of
// music longer than the range, and of music that ends with it (at another rate
// than the export's, so that the conversion's end is part of it).
TEST_F(ExportRenderTest, AnExportOfNSecondsHoldsNTimesTheRateFrames)
{
    writeAudioFile(Path("long.wav"), makeSine(61 * 48000, 48000, 440.0, 0.3), "wav");
    SSoundFile* longer = nullptr;
    ASSERT_EQ(SSoundFileMgr::Get()->OpenFile(nullptr, Spec("long.wav"), &longer, SSoundFileMgr::kLayersOptional,
                                             SSoundFileFlags(1), SStretchSettings()),
              0);
    struct Case {
        double seconds;
        bool exactFile; // a file of exactly that length at 44.1 kHz, else the longer file
    };
    const Case cases[] = {{1.0, false}, {30.0, false}, {60.0, false}, {2.5, true}, {7.0 / 3.0, true}, {1.0, true}};
    for (const Case& c : cases) {
        SSoundFile* music = longer;
        if (c.exactFile) {
            const std::string name = "exact" + std::to_string(int(c.seconds * 1000)) + ".wav";
            writeAudioFile(Path(name), makeSine(uint64_t(std::llround(c.seconds * 44100)), 44100, 440.0, 0.3), "wav");
            ASSERT_EQ(SSoundFileMgr::Get()->OpenFile(nullptr, Spec(name), &music, SSoundFileMgr::kLayersOptional,
                                                     SSoundFileFlags(1), SStretchSettings()),
                      0);
        }
        SSeqTrack* track = AudioTracks().front();
        track->ClearElements();
        AddFile(*track, music, 0.0, c.seconds);
        for (const auto& [quality, rate] : {std::pair{kExportQuality44k, 44100}, std::pair{kExportQuality48k, 48000}}) {
            SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(rate) + (c.exactFile ? ", exact" : ""));
            std::filesystem::remove(Out("Lengthx.wav"));
            m_pProject->SetExportSpec(Spec("out/Length.wav"));
            SExportSettings settings;
            settings.SetUseSuggestedNames(true);
            settings.SetEmbedProject(false);
            settings.SetQuality(quality);
            ASSERT_TRUE(m_pEngineController->ExportFullSoundTrack(settings));
            const AudioReadBack written = ReadAudio(Out("Lengthx.wav"));
            EXPECT_EQ(written.rate, double(rate));
            EXPECT_EQ(written.frames, std::llround(c.seconds * rate));
            EXPECT_GT(written.peak, 0.1f);
        }
    }
    EXPECT_TRUE(m_Messages.keys.empty());
}

// A timeline that holds only a placeholder exports the silence of its length.
TEST_F(ExportRenderTest, APlaceholderAloneExportsItsLengthOfSilence)
{
    SSeqTrack* track = AudioTracks().front();
    const SElementPtr placeholder = track->CreateElement(SElementBase::kVantrelElement, STime(0.0));
    ASSERT_TRUE(placeholder);
    placeholder->SetName(SString(u"Placeholder"));
    track->SetElementLength(placeholder, STime(30.0));
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_NEAR(m_pProject->GetLatestElementEnd().GetDoubleValue(), 30.0, 1e-9);
    m_Chooser.answer = Spec("out/Placeholder.wav");
    m_pEngineController->SetFileChooser(&m_Chooser);
    SExportSettings settings;
    settings.SetEmbedProject(false);
    ASSERT_TRUE(m_pEngineController->ExportFullSoundTrack(settings));
    const AudioReadBack written = ReadAudio(Out("Placeholder.wav"));
    EXPECT_EQ(written.rate, 48000.0);
    EXPECT_EQ(written.frames, 30 * 48000);
    EXPECT_EQ(written.peak, 0.0f);
    ASSERT_EQ(m_pEngineController->postExport.size(), 1u);
    EXPECT_EQ(m_pEngineController->postExport[0], std::vector<SFileSpec>{Spec("out/Placeholder.wav")});
    EXPECT_TRUE(m_Messages.keys.empty());
}

// The user cancels the second of three renders: the first file stays, the
// second is removed, the third is never rendered, and nothing is shown.
TEST_F(ExportRenderTest, CancelAtTheSecondOfThreeFiles)
{
    SSoundFile* tone = OpenTone("tone.wav", 120.0);
    ASSERT_NE(tone, nullptr);
    ThreeTracks(tone, 120.0);
    m_pEngineController->cancelAt = 2;
    SExportSettings settings;
    settings.SetExportType(kExportTypeEachTrack);
    settings.SetEmbedProject(false);
    EXPECT_FALSE(m_pEngineController->ExportIntoMultiFile(settings));
    EXPECT_EQ(m_pEngineController->boxes, 2);
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"A.wav"});
    EXPECT_NEAR(static_cast<double>(ReadAudio(Out("A.wav")).frames), 120.0 * 48000, 1.0);
    EXPECT_TRUE(m_Messages.keys.empty());
    EXPECT_TRUE(m_pEngineController->postExport.empty());
}

// The cut-video export of the selected music holds only that music, from
// the first selected element's start to the last one's end, with its
// markers; the whole soundtrack holds everything.
TEST_F(ExportRenderTest, CutVideoOfTheSelectionHoldsOnlyTheSelectedMusic)
{
    SSoundFile* quiet = OpenTone("quiet.wav", 30.0);
    ASSERT_NE(quiet, nullptr);
    writeAudioFile(Path("loud.wav"), makeSine(30 * 8000, 8000, 440.0, 0.9), "wav");
    SSoundFile* loud = nullptr;
    ASSERT_EQ(SSoundFileMgr::Get()->OpenFile(nullptr, Spec("loud.wav"), &loud, SSoundFileMgr::kLayersOptional,
                                             SSoundFileFlags(1), SStretchSettings()),
              0);
    AddFile(*AudioTracks().front(), quiet, 6.0, 3.0)->SetSelected(true);
    AddFile(*AddAudioTrack(u"B"), loud, 5.0, 5.0);
    SBroadcast::Get()->BroadcastAllWaiting();
    m_Chooser.answer = Spec("out/Cut.wav");
    m_pEngineController->SetFileChooser(&m_Chooser);

    struct Case {
        ExportType type;
        double seconds;
        bool withLoud;
    };
    float quietPeak = 1.0f;
    for (const Case& c : {Case{kExportTypeCurrentSelection, 3.0, false}, Case{kExportTypeFullSoundtrack, 5.0, true}}) {
        SCOPED_TRACE(c.type);
        std::filesystem::remove(Out("Cut.wav"));
        SExportSettings settings;
        settings.SetExportType(c.type);
        settings.SetEmbedProject(false);
        settings.SetExportMarkers(true);
        settings.SetMarkerTarget(kExportMarkerTargetVegas);
        settings.SetMarkerResolution(kExportMarkersFile);
        m_pEngineController->ExportCutVideo(settings);
        const AudioReadBack written = ReadAudio(Out("Cut.wav"));
        EXPECT_EQ(written.rate, 48000.0);
        EXPECT_NEAR(static_cast<double>(written.frames), c.seconds * 48000, 1.0);
        // The 0.3 tone alone, or with the 0.9 tone (at least twice as loud
        // whatever their phases), both through the same pan law.
        if (c.withLoud)
            EXPECT_GT(written.peak, 1.9f * quietPeak);
        else
            quietPeak = written.peak;
        EXPECT_GT(written.peak, 0.1f);
        EXPECT_EQ(settings.GetExportType(), c.type);
        const ReadMarkers markers = ChunkMarkersOf(Out("Cut.wav"));
        ASSERT_FALSE(markers.empty());
        EXPECT_EQ(markers.front(), (ReadMarker{0, "Cue"}));
        EXPECT_EQ(markers.back(), (ReadMarker{static_cast<int64_t>(c.seconds * 48000), "Cue"}));
    }
    EXPECT_TRUE(m_Messages.keys.empty());
    EXPECT_TRUE(m_pEngineController->postExport.empty());
}

// A re-export over last week's file, chosen in the save box: cancelled, it
// leaves last week's file; failed (the disk full), last week's file and a
// message naming the full disk; done, the new file. Nothing else is left in
// the folder.
TEST_F(ExportRenderTest, AReExportReplacesLastWeeksFileOnlyWithACompleteOne)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    AddFile(*AudioTracks().front(), tone, 0.0, 20.0);
    writeAudioFile(Out("Song.wav"), makeSine(800, 8000, 440.0, 0.3), "wav");
    const std::string lastWeek = ReadFileBytes(Out("Song.wav"));
    m_Chooser.answer = Spec("out/Song.wav");
    m_pEngineController->SetFileChooser(&m_Chooser);
    const auto exportOnce = [this]() {
        SExportSettings settings;
        settings.SetEmbedProject(false);
        return m_pEngineController->ExportFullSoundTrack(settings);
    };

    m_pEngineController->cancelAt = 1;
    EXPECT_FALSE(exportOnce());
    EXPECT_EQ(ReadFileBytes(Out("Song.wav")), lastWeek) << "cancelled";
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"Song.wav"});
    EXPECT_TRUE(m_Messages.keys.empty());

    m_pEngineController->cancelAt = 0;
    bool failed = false;
    {
        const ScopedFileSizeLimit full(200000);
        ASSERT_TRUE(full.IsSet());
        failed = !exportOnce();
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadFileBytes(Out("Song.wav")), lastWeek) << "failed";
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"Song.wav"});
    EXPECT_EQ(m_Messages.keys, std::vector<std::string>{"ERR_DISK_FULL|-34 exFT|"});

    ASSERT_TRUE(exportOnce());
    EXPECT_NEAR(static_cast<double>(ReadAudio(Out("Song.wav")).frames), 20.0 * 48000, 1.0);
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"Song.wav"});
}

// A folder that may not be written: the export fails with a message that
// says so, and leaves nothing.
TEST_F(ExportRenderTest, AReadOnlyFolderIsNamedInTheMessage)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    AddFile(*AudioTracks().front(), tone, 0.0, 2.0);
    std::filesystem::create_directories(Path("locked"));
    std::filesystem::permissions(Path("locked"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    m_Chooser.answer = Spec("locked/Song.wav");
    m_pEngineController->SetFileChooser(&m_Chooser);
    SExportSettings settings;
    settings.SetEmbedProject(false);
    bool exported = true;
    {
        const ScopedFilePermissionsApply permissions;
        ASSERT_TRUE(permissions.Applies());
        exported = m_pEngineController->ExportFullSoundTrack(settings);
    }
    std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_all);
    EXPECT_FALSE(exported);
    EXPECT_EQ(m_Messages.keys, std::vector<std::string>{"ERR_NO_WRITE_PERMISSION|-61 exFT|"});
    EXPECT_TRUE(std::filesystem::is_empty(Path("locked")));
}

// A file the project plays is never an export's destination: the export is
// refused with a message and the file stays the user's audio.
TEST_F(ExportRenderTest, AFileTheProjectPlaysIsRefusedAsTheDestination)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    AddFile(*AudioTracks().front(), tone, 0.0, 2.0);
    const std::string audio = ReadFileBytes(Path("tone.wav"));
    std::filesystem::create_symlink(Path("tone.wav"), Out("link.wav"));
    for (const char* name : {"tone.wav", "out/link.wav"}) {
        SCOPED_TRACE(name);
        m_Messages.keys.clear();
        m_Chooser.answer = Spec(name);
        m_pEngineController->SetFileChooser(&m_Chooser);
        SExportSettings settings;
        settings.SetEmbedProject(false);
        EXPECT_FALSE(m_pEngineController->ExportFullSoundTrack(settings));
        EXPECT_EQ(ReadFileBytes(Path("tone.wav")), audio);
        EXPECT_EQ(m_Messages.keys, std::vector<std::string>{"ERR_FILE_BUSY|-47 exFT|"});
    }
    EXPECT_EQ(m_pEngineController->boxes, 0) << "nothing was rendered";
}

// The soundtrack joined with the reference video through the real engine
// leaves nothing in the temporary folder, and the movie is there.
TEST_F(ExportRenderTest, ASoundtrackWithVideoLeavesNothingInTheTemporaryFolder)
{
    SSoundFile* tone = OpenTone("tone.wav", 30.0);
    ASSERT_NE(tone, nullptr);
    AddFile(*AudioTracks().front(), tone, 0.0, 1.0);
    TestVideo video;
    video.seconds = 1.0;
    for (const char* name : {"clip.avi", "take.mov"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(MakeTestVideo(Path(name).string(), video));
        ScopedTempDir scratch;
        const ScopedEnv tmp("TMPDIR", scratch.path().string());
        m_pProject->SetRefVideo(Spec(name));
        m_pProject->SetExportSpec(Spec("out/Scene.wav"));
        SExportSettings settings;
        settings.SetSkipDialog(true);
        settings.SetExportType(kExportTypeSoundtrackAndVideo);
        settings.SetUseSuggestedNames(true);
        ASSERT_TRUE(m_pEngineController->ExportSoundtrackAndVideo(settings));
        EXPECT_TRUE(std::filesystem::is_empty(scratch.path()))
            << std::filesystem::directory_iterator(scratch.path())->path();
    }
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"tone_wavx.avi", "tone_wavx.mov"}));
    EXPECT_TRUE(m_Messages.keys.empty());
}

} // namespace
