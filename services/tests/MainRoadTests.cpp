// The main road without the interface: a cue found in a generated library,
// inserted into a new project, fitted to 30 s, played on JACK's dummy device,
// and exported as a WAV file with its section markers and the project, which
// reopens as the same project.
#include "CDeviceManager.h"
#include "ExportMarkerSupport.h"
#include "ExportTestSupport.h"
#include "JackDevice.h"
#include "ProjectRoadTestSupport.h"
#include "SCommandController.h"
#include "SExportControllerBase.h"
#include "SExportMarkers.h"
#include "SExportSettings.h"
#include "SJuceSoundEngine.h"
#include "SMediaController.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SProjectTreePrinter.h"
#include "SSeqElementVantrel.h"
#include "SSoundController.h"
#include "SoundFileMgrTestSupport.h"
#include "VantrelTestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace tf::test;
using namespace vantreltest;

namespace {

const SCueIdList kRoadAllScopes = {kScopeOwned, kScopeStore, kScopeProductionMusic, kScopeOtherMusic, kScopeSoundFx};
constexpr double kFitSeconds = 30.0;

// The save box answers with the file the user would type.
class SaveBox : public ScriptedChooser {
public:
    SFileSpec DesignateWaveFile(void*, const SString&, const SString&) override { return answer; }
};

// The markers' writer reachable from the test.
class MainRoadExport : public KeepingExportController {
public:
    using KeepingExportController::KeepingExportController;
    using SExportControllerBase::EmbedXMPMarkers;
};

// The number of sample frames of an audio file as sox reads it; -1 when it cannot.
int64_t SoxFrames(const std::filesystem::path& file, const std::filesystem::path& scratch)
{
    if (!movietest::Run({"soxi", "-s", file.string()}, scratch.string()))
        return -1;
    const std::string text = ReadFileBytes(scratch);
    return text.empty() ? -1 : std::stoll(text);
}

// The library of the sound-file manager's tests, whose cue 2 (two layers)
// has the blocks of FourSectionCue.
class MainRoadTest : public SoundFileMgrFixture {
protected:
    void SetUp() override
    {
        SoundFileMgrFixture::SetUp();
        juce::MessageManager::getInstance();
        WriteText(m_Common / "Encoding" / "lib1.pwx", Gen::FileXML({FourSectionCue()}));
        for (const char* name : {"Cue2.wav", "Cue2_Bass.wav", "Cue2_Drums.wav"})
            WriteTone(SoundFiles() / name, 22.0);
    }
    void TearDown() override
    {
        SMediaMgr::Destroy();
        SoundFileMgrFixture::TearDown();
    }

    // The vantrel elements of the project's tracks.
    static std::vector<SSeqElementVantrel*> CueElements(const SProjectData& project)
    {
        std::vector<SSeqElementVantrel*> cues;
        SSeqTrackBaseVector tracks;
        project.GetTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio);
        for (const SSeqTrackBasePtr& track : tracks) {
            auto* edit = dynamic_cast<SSeqTrackEdit*>(track.get());
            if (edit == nullptr || (edit->GetUsage() & SSeqTrackBase::kUsageGroup) == 0)
                continue;
            for (const SElementPtr& element : edit->GetElements())
                if (auto* cue = dynamic_cast<SSeqElementVantrel*>(element.get()))
                    cues.push_back(cue);
        }
        return cues;
    }

    // The markers that an export at section resolution must write, worked
    // out from the element's slots: a cue bound at either end and a section
    // wherever a slot's block starts a section other than the previous
    // slot's, unless within 0.1 s of a bound; as samples at rate.
    static ReadMarkers ExpectedSectionMarkers(SSeqElementVantrel& cue, uint32_t rate)
    {
        std::vector<std::pair<double, std::string>> times{{cue.GetStart().GetDoubleValue(), "Cue"},
                                                          {cue.GetEnd().GetDoubleValue(), "Cue"}};
        int32_t previous = -1;
        for (uint32_t slot = 0; slot < cue.GetNumSoundClips(); ++slot) {
            const SBlockInfo* block = cue.GetBlockInfoForSlot(static_cast<int32_t>(slot));
            if (block == nullptr || block->GetSectionNumber() == previous)
                continue;
            previous = block->GetSectionNumber();
            SSoundClip clip;
            cue.GetSoundClip(slot, clip);
            const double at = clip.GetStart().GetDoubleValue();
            if (std::abs(at - times[0].first) > 0.1 && std::abs(at - times[1].first) > 0.1)
                times.emplace_back(at, "Section");
        }
        std::sort(times.begin(), times.end());
        ReadMarkers markers;
        for (const auto& [t, name] : times)
            markers.push_back({static_cast<int64_t>(std::ceil((t - 1e-10) * rate)), name});
        return markers;
    }
};

TEST_F(MainRoadTest, ACueFoundFittedPlayedAndExportedReopensWithItsMarkers)
{
    TF_REQUIRE_JACK();
    ScopedEnv jackServer("JACK_DEFAULT_SERVER", tf::test::JackServerName());
    CDeviceManager::Destroy();

    // Search the library by the cue's name.
    const std::string name = tf::test::MakeCue(2, 1).name;
    SCueIdList hits;
    ASSERT_TRUE(SLibraryMgr::Get()->GetCuesFromString(hits, SString::FromUTF8(name), kRoadAllScopes));
    ASSERT_NE(std::find(hits.begin(), hits.end(), 2), hits.end()) << name;
    SCueInfo cue;
    ASSERT_TRUE(SLibraryMgr::Get()->GetCueFromID(2, cue));

    // Into a new project, on a track of its own, fitted to 30 s.
    SProjectData project;
    SProjectController controller(&project);
    controller.Initialize();
    SCommandController* commands = controller.GetCommandController();
    ASSERT_NE(commands, nullptr);
    ASSERT_TRUE(commands->InsertCue(cue, SStretchSettings(), true, nullptr, STime(0.0), STime(kFitSeconds), true,
                                    nullptr, SSoundFileFlags()));
    Tick();
    const std::vector<SSeqElementVantrel*> cues = CueElements(project);
    ASSERT_EQ(cues.size(), 1u);
    SSeqElementVantrel& fitted = *cues.front();
    ASSERT_TRUE(fitted.HasKiru());
    EXPECT_EQ(fitted.GetStart(), STime(0.0));
    EXPECT_NEAR(fitted.GetLength().GetDoubleValue(), kFitSeconds, 0.5);
    const ReadMarkers expected = ExpectedSectionMarkers(fitted, 48000);
    // Both ends and the verse, chorus and ending sections.
    ASSERT_EQ(expected.size(), 5u);

    // Play two seconds of it.
    SSoundController* sound = controller.GetSoundController();
    ASSERT_NE(sound, nullptr);
    sound->OnDocumentOpened(&controller);
    PlayOnJack(*sound, 2.0);
    if (HasFatalFailure())
        return;
    sound->OnDocumentClosed(&controller);

    // Export the soundtrack as a WAV file with its section markers ("cue "
    // chunks) and the project, into the file the user names in the save box.
    ScopedTempDir out;
    const std::filesystem::path wav = out / "Soundtrack.wav";
    SaveBox saveBox;
    saveBox.answer = File(wav);
    MainRoadExport exporter(&project);
    exporter.SetFileChooser(&saveBox);
    exporter.SetMessageReporter(&m_Messages);
    SExportSettings settings;
    settings.SetSkipDialog(true);
    settings.SetExportType(kExportTypeFullSoundtrack);
    settings.SetQuality(kExportQuality48k);
    settings.SetFileType(kExportFileWAV);
    settings.SetExportMarkers(true);
    settings.SetMarkerTarget(kExportMarkerTargetVegas);
    settings.SetMarkerResolution(kExportMarkersSection);
    settings.SetEmbedProject(true);
    settings.SetDestination(File(wav));
    exporter.Export(settings, true);
    EXPECT_TRUE(settings.GetExported());
    EXPECT_TRUE(exporter.GetExportWarnings().empty());
    EXPECT_TRUE(m_Messages.keys.empty());
    ASSERT_EQ(exporter.exported.size(), 1u);
    EXPECT_EQ(exporter.exported.front().GetPath().ToUTF8(), wav.string());
    ASSERT_TRUE(std::filesystem::exists(wav));
    // Timing control was switched on for the markers in a copy only.
    EXPECT_FALSE(fitted.IsTimingControlEnabled());

    // The soundtrack is as long as the cue, and its cue points lie at the
    // starts of its sections, also as ffprobe reads them.
    EXPECT_EQ(SoxFrames(wav, out / "soxi.txt"), expected.back().sample);
    EXPECT_EQ(ChunkMarkersOf(wav), expected);
    const ReadMarkers chapters = FfprobeChaptersOf(wav, out / "probe.txt");
    ASSERT_EQ(chapters.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(chapters[i].sample, expected[i].sample) << i;

    // The same markers as XMP, readable with exempi.
    const SRangeTime rendered(STime(0.0), fitted.GetEnd());
    SFileSpec target = File(wav);
    ASSERT_EQ(exporter.EmbedXMPMarkers(target, nullptr, settings, rendered), kNoErr);
    const XmpMarkersRead xmp = XmpMarkersOf(wav);
    ASSERT_TRUE(xmp.found);
    EXPECT_EQ(xmp.frameRate, "f48000");
    EXPECT_EQ(xmp.markers, expected);

    // The file reopens as the same project.
    SProjectData reopened;
    eProjectSaveType saveType{};
    ASSERT_EQ(reopened.OpenEmbeddedProj(File(wav), saveType), 0);
    Tick();
    EXPECT_EQ(SProjectTreePrinter::PrintProject(reopened), SProjectTreePrinter::PrintProject(project));
    const std::vector<SSeqElementVantrel*> reopenedCues = CueElements(reopened);
    ASSERT_EQ(reopenedCues.size(), 1u);
    EXPECT_EQ(ExpectedSectionMarkers(*reopenedCues.front(), 48000), expected);

    // And the reopened project exports its soundtrack again, the same length
    // and with its sound.
    const std::filesystem::path again = out / "Again.wav";
    SaveBox againBox;
    againBox.answer = File(again);
    MainRoadExport reexporter(&reopened);
    reexporter.SetFileChooser(&againBox);
    reexporter.SetMessageReporter(&m_Messages);
    SExportSettings reexport;
    reexport.SetSkipDialog(true);
    reexport.SetExportType(kExportTypeFullSoundtrack);
    reexport.SetQuality(kExportQuality48k);
    reexport.SetFileType(kExportFileWAV);
    reexport.SetDestination(File(again));
    reexporter.Export(reexport, true);
    EXPECT_TRUE(reexport.GetExported());
    EXPECT_TRUE(m_Messages.keys.empty()) << (m_Messages.keys.empty() ? "" : m_Messages.keys.front());
    const AudioReadBack againRead = ReadAudio(again);
    EXPECT_EQ(againRead.frames, expected.back().sample);
    EXPECT_GT(againRead.peak, 0.1f);
}

} // namespace
