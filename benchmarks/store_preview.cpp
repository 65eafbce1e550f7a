// The store panel's preview of a generated cue of 60 blocks and 4 layers
// (the seeded block-file generator's blocks, its audio synthesized as the
// starter library's: a library of that one cue written by the starter
// library's writer into the benchmark's folder and installed as the starter
// library is), on the JACK server that TF_JACK_SERVER names, else on ALSA's
// null device; everything is drawn into images (no display).
//
// apply_length_p95_ms: 200 lengths from 10 to 600 s in irregular order,
// each typed into the length field of the panel showing that cue (the
// field's listener, as Return does): the cue re-arranged for the length (its
// versions searched on a worker, the message loop turning meanwhile), the
// preview's session rebuilt (the waiting messages delivered) and the
// variation list refilled; the 95th percentile. Target: at most 100.
// clip_preview_paint_ms: the clip preview's lane showing that cue fitted to
// 3 minutes, its waveform summary loaded, painted at 1920 x 145; the median
// of 200 paints. Target: at most 8.
// Also: apply_length_p50_ms, lengths_off (lengths whose element ended more
// than half a second away from the length typed), cue_blocks and cue_layers
// (of the cue loaded) and cue_seconds (the cue's own length).
#include "../testsupport/JackDevice.h"
#include "BenchStarterLibrary.h"

#include "CDeviceManager.h"
#include "REVODatabase.h"
#include "SAppPrefs.h"
#include "SBlockingMgr.h"
#include "SBroadcast.h"
#include "SCueBlockingInfo.h"
#include "SDatabaseLock.h"
#include "SDraw.h"
#include "SJuceSoundEngine.h"
#include "SJuceStorePreviewView.h"
#include "SMediaController.h"
#include "SProjectController.h"
#include "SSeqElementVantrel.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SStoreComponent.h"
#include "SStorePreviewItem.h"
#include "STimelineColors.h"
#include "SWaveDataSummary.h"
#include "SWaveLoadingQueue.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kStorePreviewLengths = 200;
constexpr int kStorePreviewPaints = 200;
constexpr int kStorePreviewWidth = 1920;
constexpr int kStorePreviewBlocks = 60;
constexpr int kStorePreviewLayers = 4;
// A generated cue of 290 s (97 beats per minute, 8 beats a block) whose
// generator drew 4 layers itself, so that its blocks' layer silences use all 4.
constexpr uint64_t kStorePreviewSeed = 4;

void BM_StorePreview(benchmark::State& state)
{
    if (!REVODatabase::InitializeXMLFramework())
        std::abort();
    bench::StarterBenchUser user("tf-bench-store-preview");
    const char* jackServer = user.JackServer();
    bench::GeneratedBenchLibrary generated(kStorePreviewSeed, kStorePreviewBlocks, kStorePreviewLayers);
    const std::filesystem::path libraryFolder = user.Home() / "GeneratedLibrary";
    if (!generated.Write(libraryFolder)) {
        state.SkipWithError("the generated library could not be written");
        return;
    }
    if (!user.Install(state, &libraryFolder))
        return;
    SAppPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    SLibraryMgr::Get()->CreateUILibrary();
    STimelineColors::Get()->SetDefaults();

    std::vector<double> applies, paints;
    int64_t lengthsOff = 0, cueBlocks = 0, cueLayers = 0;
    double cueSeconds = 0.0;
    {
        auto panel = std::make_unique<SStoreComponent>();
        panel->setSize(1280, 420);
        panel->Initialize();
        if (jackServer != nullptr) {
            SJuceSoundEngine* engine = panel->GetSoundEngine();
            engine->OpenPendingDevice();
            if (tf::test::UseJackDevice(engine->deviceManager()).isNotEmpty()) {
                state.SkipWithError("the JACK server named by TF_JACK_SERVER is not there");
                return;
            }
        }
        // The clip preview over the panel's preview project.
        juce::Viewport viewport;
        SJuceStorePreviewView host(nullptr);
        host.GetView().SetPreviewProject(panel->GetTempesto().GetProjectController());
        viewport.setScrollBarsShown(false, false, false, false);
        viewport.setViewedComponent(&host, false);
        viewport.setSize(kStorePreviewWidth, 200);
        host.setSize(kStorePreviewWidth, 200);

        panel->SelectCueById(generated.Cue().id);
        SBroadcast::Get()->BroadcastAllWaiting();
        if (panel->GetTempesto().GetVantrelElement() == nullptr) {
            state.SkipWithError("the cue did not load");
            return;
        }
        // What loaded: the cue's blocks and layers, its own length.
        {
            const SSoundFile* cue = panel->GetTempesto().GetVantrelElement()->GetSourceFile();
            if (cue == nullptr || cue->GetBlocking() == nullptr) {
                state.SkipWithError("the cue loaded without its blocks");
                return;
            }
            cueBlocks = cue->GetBlocking()->GetNumBlocks();
            cueLayers = static_cast<int64_t>(cue->NumberOfChildLayers());
            cueSeconds = cue->GetBlocking()->GetLength().GetDoubleValue();
        }
        STimeEdit& field = panel->GetLengthEdit();
        for (auto _ : state) {
            applies.clear();
            paints.clear();
            lengthsOff = 0;
            for (int i = 0; i < kStorePreviewLengths; ++i) {
                const double seconds = 10.0 + double((i * 67) % kStorePreviewLengths) * 590.0 / 199.0;
                const auto begin = std::chrono::steady_clock::now();
                field.SetTime(STime(seconds));
                panel->TimeChanged(&field, field.GetTime(), true);
                // The fit's search runs on a worker; the preview takes the length when it is ready.
                while (panel->IsFitPending())
                    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
                SBroadcast::Get()->BroadcastAllWaiting();
                applies.push_back(bench::MillisecondsSince(begin));
                if (std::abs(panel->GetTempesto().GetLength().GetDoubleValue() - seconds) > 0.5)
                    ++lengthsOff;
            }

            field.SetTime(STime(180.0));
            panel->TimeChanged(&field, field.GetTime(), true);
            while (panel->IsFitPending())
                juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            SBroadcast::Get()->BroadcastAllWaiting();
            SStorePreviewItem* lane = host.GetView().GetLaneItem();
            lane->ShowElement(panel->GetTempesto().GetPreviewElement());
            SSoundFile* file = panel->GetTempesto().GetPreviewElement()->GetSourceFile();
            // The summaries load in the background, over the sound-file manager's files.
            SWaveLoadingQueue* loader = SWaveLoadingQueue::Get();
            loader->SetFileSource([] { return SSoundFileMgr::Get()->GetSoundFileVector(); });
            loader->StartThread();
            loader->AddSoundFilesToLoadingQueue();
            for (int wait = 0; wait < 3000; ++wait) {
                if (file->GetWaveDataOrQueueFile().GetLoadState() == SWaveDataSummary::kLoaded)
                    break;
                juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
                SBroadcast::Get()->BroadcastAllWaiting();
                loader->OnPeriodicalAction();
            }
            if (file->GetWaveDataOrQueueFile().GetLoadState() != SWaveDataSummary::kLoaded) {
                state.SkipWithError("the waveform summary did not load");
                return;
            }
            host.GetView().SetViewableRange(STime(0.0), panel->GetTempesto().GetLength());
            const juce::Rectangle<int> laneArea(0, lane->GetTop(), kStorePreviewWidth, lane->GetHeight());
            juce::Image image(juce::Image::ARGB, laneArea.getWidth(), laneArea.getHeight(), true);
            for (int i = 0; i < kStorePreviewPaints; ++i) {
                juce::Graphics g(image);
                g.setOrigin(-laneArea.getPosition());
                g.reduceClipRegion(laneArea);
                const auto begin = std::chrono::steady_clock::now();
                host.paint(g);
                paints.push_back(bench::MillisecondsSince(begin));
            }
        }
        viewport.setViewedComponent(nullptr, false);
    }
    state.counters["apply_length_p50_ms"] = bench::Percentile(applies, 0.50);
    state.counters["apply_length_p95_ms"] = bench::Percentile(applies, 0.95);
    state.counters["clip_preview_paint_ms"] = bench::Percentile(paints, 0.50);
    state.counters["lengths_off"] = static_cast<double>(lengthsOff);
    state.counters["cue_blocks"] = static_cast<double>(cueBlocks);
    state.counters["cue_layers"] = static_cast<double>(cueLayers);
    state.counters["cue_seconds"] = cueSeconds;

    SWaveLoadingQueue::Destroy();
    STimelineColors::Free();
    SSoundFileMgr::Destroy();
    SBlockingMgr::Destroy();
    SMediaMgr::Destroy();
    SLibraryMgr::Destroy();
    SDatabaseLock::Destroy();
    SUserPrefs::Destroy();
    SAppPrefs::Destroy();
    SLocation::Destroy();
    SText::Destroy();
    SBroadcast::Destroy();
    CDeviceManager::Destroy();
}

BENCHMARK(BM_StorePreview)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
