// The road of a cue dragged from the music search onto the timeline: the
// search project (exclusive usage) shows a two-layer cue, its track is
// inserted into a timeline project, the search goes on to three more cues,
// and the timeline still plays its cue on JACK's dummy device, saves, opens
// again (from its project file and from the project embedded in its export)
// and exports the cue's sound each time. Run under AddressSanitizer, this is
// the check that no file is freed under an element.
#include "CommandControllerTestSupport.h"
#include "ExportTestSupport.h"
#include "JackDevice.h"
#include "ProjectRoadTestSupport.h"

#include "CDeviceManager.h"
#include "SCommandController.h"
#include "SExportSettings.h"
#include "SJuceSoundEngine.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SProjectTreePrinter.h"
#include "SSoundController.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tf::test {
namespace {

class SearchDragRoadTest : public ProjectRoadFixture {
protected:
    // The soundtrack of the project as a 48 kHz WAV file with the project in it.
    void ExportSoundtrack(SProjectData& project, const std::filesystem::path& wav)
    {
        SaveBoxChooser saveBox;
        saveBox.answer = File(wav);
        KeepingExportController exporter(&project);
        exporter.SetFileChooser(&saveBox);
        exporter.SetMessageReporter(&m_Messages);
        SExportSettings settings;
        settings.SetSkipDialog(true);
        settings.SetExportType(kExportTypeFullSoundtrack);
        settings.SetQuality(kExportQuality48k);
        settings.SetFileType(kExportFileWAV);
        settings.SetEmbedProject(true);
        settings.SetDestination(File(wav));
        exporter.Export(settings, false);
        EXPECT_TRUE(settings.GetExported());
        EXPECT_TRUE(exporter.GetExportWarnings().empty());
        EXPECT_TRUE(m_Messages.keys.empty()) << (m_Messages.keys.empty() ? "" : m_Messages.keys.front());
        m_Messages.keys.clear();
        ASSERT_EQ(exporter.exported.size(), 1u);
        // The cue's 30 s, with its sound.
        const AudioReadBack rendered = ReadAudio(wav);
        EXPECT_EQ(rendered.frames, 30 * 48000);
        EXPECT_GT(rendered.peak, 0.1f);
    }
};

TEST_F(SearchDragRoadTest, ACueDraggedFromTheSearchOutlivesTheSearchsNextCues)
{
    TF_REQUIRE_JACK();
    ScopedEnv jackServer("JACK_DEFAULT_SERVER", tf::test::JackServerName());
    CDeviceManager::Destroy();

    // The music search shows the two-layer cue.
    SProjectData search(SProjectData::kTempestoProject);
    SProjectController searchController(&search);
    searchController.Initialize();
    SCommandController* searchCommands = searchController.GetCommandController();
    ASSERT_NE(searchCommands, nullptr);
    SCueInfo layered = Cue(2);
    ASSERT_TRUE(searchCommands->CleanInsertCue(&layered, SStretchSettings(), STime(30.0), true, SSoundFileFlags()));
    SSeqTrackBaseVector groups;
    search.GetTracks(groups, SSeqTrackBase::kUsageGroup);
    ASSERT_EQ(groups.size(), 1u);
    auto* dragged = dynamic_cast<SSeqTrack*>(groups.front().get());
    ASSERT_NE(dragged, nullptr);
    SSoundFile* cueFile = dragged->GetTrackExclusiveSoundFile();
    ASSERT_NE(cueFile, nullptr);
    ASSERT_TRUE(cueFile->IsMultiLayerParentFile());

    // Its track is dragged onto the timeline.
    auto timeline = std::make_unique<SProjectData>();
    auto controller = std::make_unique<SProjectController>(timeline.get());
    controller->Initialize();
    SCommandController* commands = controller->GetCommandController();
    ASSERT_NE(commands, nullptr);
    ASSERT_TRUE(commands->InsertTrack(dragged, nullptr, false, STime(0.0), false, true, nullptr, false));
    Tick();
    EXPECT_TRUE(cueFile->IsUsageFlagSet(SSoundFileFlags::kDocumentUsage));
    const std::string placed = SProjectTreePrinter::PrintProject(*timeline);

    // The search goes on to three more cues; each closes the one before.
    for (const long id : {1L, 3L, 1L}) {
        SCueInfo next = Cue(id);
        ASSERT_TRUE(searchCommands->CleanInsertCue(&next, SStretchSettings(), STime(8.0), true, SSoundFileFlags()))
            << id;
        Tick();
    }
    ASSERT_EQ(m_Mgr->GetSPtrSoundFile(cueFile).get(), cueFile) << "the timeline's cue was closed";
    EXPECT_FALSE(cueFile->IsExclusiveFileUsageFlag());
    EXPECT_EQ(SProjectTreePrinter::PrintProject(*timeline), placed);

    // The timeline plays it.
    SSoundController* sound = controller->GetSoundController();
    ASSERT_NE(sound, nullptr);
    sound->OnDocumentOpened(controller.get());
    PlayOnJack(*sound, 1.0);
    if (HasFatalFailure())
        return;
    sound->OnDocumentClosed(controller.get());

    // Saved, closed, opened again and exported.
    ScopedTempDir out;
    const SFileSpec seq = File(out / "Drag.seq");
    ASSERT_EQ(timeline->Save(seq), 0);
    controller.reset();
    timeline.reset();
    Tick();
    SProjectData reopened;
    SProjectController reopenedController(&reopened);
    reopenedController.Initialize();
    eProjectSaveType type = kSaveTypeNone;
    ASSERT_EQ(reopened.Open(seq, SBitFlags(0), type), 0);
    Tick();
    EXPECT_EQ(SProjectTreePrinter::PrintProject(reopened), placed);
    ExportSoundtrack(reopened, out / "Drag.wav");
    if (HasFatalFailure())
        return;

    // And once more from the project embedded in that export.
    SProjectData embedded;
    SProjectController embeddedController(&embedded);
    embeddedController.Initialize();
    ASSERT_EQ(embedded.Open(File(out / "Drag.wav"), SBitFlags(0), type), 0);
    Tick();
    EXPECT_EQ(type, kSaveTypeEmbedded);
    // The project as it was exported (it remembers where to).
    EXPECT_EQ(SProjectTreePrinter::PrintProject(embedded), SProjectTreePrinter::PrintProject(reopened));
    ExportSoundtrack(embedded, out / "Again.wav");
}

} // namespace
} // namespace tf::test
