// The export controller rendering through the real sound engine.
#include "ExportMarkerSupport.h"
#include "ExportTestSupport.h"
#include "SMediaController.h"
#include "SProgressBoxNonUI.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
