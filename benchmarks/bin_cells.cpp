// The bin's blocks view and player.
//
// A generated cue of 60 blocks and 6 layers (its WAV and one WAV per layer,
// imported through the sound-file manager, the main file carrying the
// blocking and its waveform summary loaded).
//
// Counters: block_grid_paint_ms (the blocks grid of 300 cells of 80 x 40,
// the cue's blocks in turn, at 1280 x 800, painted whole, median; target at
// most 16) and bin_selection_load_ms (selecting the cue's row in the bin's
// table until the bin's private session holds its blocks as a group of
// layer tracks, median; target at most 100).
#include "../testsupport/BlockFileGenerator.h"
#include "../testsupport/SoundFileSupport.h"
#include "BenchFiles.h"
#include "REVODatabase.h"
#include "SBinBlocksComponent.h"
#include "SBinTableComponent.h"
#include "SBroadcast.h"
#include "SCueBlockingInfo.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "STNRApplicationController.h"
#include "STimelineColors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBinBenchBlocks = 60;
constexpr int kBinBenchLayers = 6;
constexpr int kBinBenchCells = 300;
constexpr int kBinBenchRounds = 20;

// The cue: its blocking parsed from the generator's XML, its files imported.
struct BinBenchCue {
    REVODatabase db;
    std::unique_ptr<SCueBlockingInfo> blocking;
    SSoundFile* file = nullptr;
};

bool BinBenchMakeCue(benchmark::State& state, const std::filesystem::path& dir, BinBenchCue& cue)
{
    tf::gen::BlockFileGenerator generator(78);
    tf::gen::GeneratedCue made = generator.MakeCue(1, kBinBenchBlocks, kBinBenchBlocks);
    made.layers = kBinBenchLayers;
    const std::string xml = tf::gen::BlockFileGenerator::FileXML({made});
    xercesc::DOMNode* node = nullptr;
    if (cue.db.ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size())))
        node = cue.db.FindOneOf(SString(u"/Libraries/Library/Cue"), cue.db.GetDocument());
    if (node == nullptr) {
        state.SkipWithError("the generated cue did not parse");
        return false;
    }
    cue.blocking = std::make_unique<SCueBlockingInfo>(&cue.db, node, nullptr);
    const int seconds = int(cue.blocking->GetLength().GetDoubleValue()) + 1;
    SSoundFileMgr* files = SSoundFileMgr::Get();
    const auto import = [&](const std::string& name, std::uint32_t seed) -> SSoundFile* {
        const auto path = dir / name;
        bench::WriteNoiseWav(path, 44100, seconds, seed);
        const SFileSpec spec(SString::FromUTF8(path.string()));
        return files->ImportSpec(spec, false) == 0 ? files->GetSoundFile(spec) : nullptr;
    };
    cue.file = import("cue.wav", 1);
    if (cue.file == nullptr) {
        state.SkipWithError("the cue's audio did not import");
        return false;
    }
    for (int layer = 1; layer <= kBinBenchLayers; ++layer) {
        auto file = std::make_shared<SSoundFile>();
        const auto path = dir / ("layer" + std::to_string(layer) + ".wav");
        bench::WriteNoiseWav(path, 44100, seconds, std::uint32_t(100 + layer));
        if (file->Open(SFileSpec(SString::FromUTF8(path.string()))) != 0) {
            state.SkipWithError("a layer did not open");
            return false;
        }
        file->SetLayerNumber(std::uint32_t(layer));
        cue.file->GetCreateFileVector()->push_back(file);
    }
    cue.blocking->SetSoundFile(cue.file);
    cue.file->SetBlocking(cue.blocking.get());
    cue.file->MakeElementsFromCueBlocking();
    if (!tf::test::LoadWaveSummary(cue.file->GetWaveData(), cue.file->GetFile())) {
        state.SkipWithError("the waveform summary did not load");
        return false;
    }
    SBroadcast::Get()->BroadcastAllWaiting();
    return true;
}

void BM_BinCells(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (!REVODatabase::InitializeXMLFramework())
        std::abort();
    STimelineColors::Get()->SetDefaults();
    SApplicationController::SetInstance(new STNRApplicationController());
    {
        bench::TempFolder dir("bin-cells");
        BinBenchCue cue;
        if (!BinBenchMakeCue(state, dir.path(), cue))
            return;
        SBinBlocksComponent view(nullptr);
        SBinTableComponent table(&view);
        table.setSize(400, 800);
        table.RefreshFiles();
        SBlocksGrid& grid = view.GetBlocksGrid();
        grid.setSize(1280, 800);

        // 300 cells over the cue's blocks in turn.
        grid.SetSoundFile(cue.file);
        const SSeqTrackEdit& blocks = *cue.file->GetTrack();
        grid.SetNumCells(kBinBenchCells);
        for (unsigned int i = 0; i < unsigned(kBinBenchCells); ++i)
            grid.SetCellData(i, blocks.GetElements()[i % blocks.GetNumElements()].get());
        grid.SetSelection(10, 40);
        juce::Component& content = grid.GetContent();
        juce::Image image(juce::Image::ARGB, content.getWidth(), content.getHeight(), true);

        std::vector<double> paint, load;
        int64_t heldTracks = 0;
        for (auto _ : state) {
            paint.clear();
            load.clear();
            for (int round = 0; round < kBinBenchRounds; ++round) {
                const auto begin = std::chrono::steady_clock::now();
                {
                    juce::Graphics g(image);
                    content.paintEntireComponent(g, false);
                }
                paint.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
            }
            for (int round = 0; round < kBinBenchRounds; ++round) {
                table.GetList().deselectAllRows();
                const auto begin = std::chrono::steady_clock::now();
                table.SelectFile(cue.file);
                SSeqTrackBaseVector tracks;
                table.GetProject().GetTracks(tracks, SSeqTrackBase::kUsageGroup);
                load.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
                heldTracks = int64_t(tracks.size());
            }
        }
        state.counters["block_grid_paint_ms"] = bench::Percentile(paint, 0.5);
        state.counters["bin_selection_load_ms"] = bench::Percentile(load, 0.5);
        state.counters["session_group_tracks"] = double(heldTracks);
        table.GetList().deselectAllRows();
        cue.file->SetBlocking(nullptr);
    }
    SApplicationController::Destroy();
    SSoundFileMgr::Destroy();
    SBroadcast::Destroy();
    REVODatabase::TerminateXMLFramework();
}

BENCHMARK(BM_BinCells)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
