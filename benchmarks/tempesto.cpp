// The music-search mode over the starter library (made at build time beside
// the programs): a fresh user's folders, the library installed, the mode's
// controller with its project and sound engine: on the JACK server that
// TF_JACK_SERVER names (a dummy back end paces like a sound card), else on
// ALSA's null device (which does not pace: its thread runs flat out).
//
// cue_load: SetCueInfo of each starter cue in turn at 45 s, until the element
// the insert produced is picked up and playable (its versions built for the
// length); five rounds over the twelve cues, the first round reading each
// cue's block file and audio headers from disk.
// length_change: SetLength of a loaded cue to lengths between 20 and 90 s in
// irregular steps (the fit, the versions and the rebuilt clips), 40 changes
// on each of six cues.
//
// Counters: cue_load_p50_ms, cue_load_p95_ms, length_change_p50_ms,
// length_change_p95_ms (wall-clock milliseconds), loads_not_playable and
// lengths_off (changes whose element ended more than half a second away).
// Targets: cue_load_p95_ms at most 150, length_change_p95_ms at most 30.
#include "../testsupport/JackDevice.h"
#include "BenchStarterLibrary.h"

#include "CDeviceManager.h"
#include "SBlockingMgr.h"
#include "SBroadcast.h"
#include "SDatabaseLock.h"
#include "SJuceSoundEngine.h"
#include "SLanguageTypes.h"
#include "SLibraryMgr.h"
#include "SLibraryVolumes.h"
#include "SLocation.h"
#include "SMediaController.h"
#include "SProjectController.h"
#include "SSoundController.h"
#include "SSoundFileMgr.h"
#include "SStarterLibrary.h"
#include "STempestoController.h"
#include "SText.h"
#include "SUserPrefs.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLoadRounds = 5;
constexpr int kLengthChangesPerCue = 40;
constexpr int kLengthCues = 6;

void BM_TempestoCueLoadAndLength(benchmark::State& state)
{
    bench::StarterBenchUser user("tf-bench-tempesto");
    const char* jackServer = user.JackServer();
    if (!user.Install(state))
        return;
    SLibraryMgr* library = SLibraryMgr::Get();
    std::vector<SCueInfo> cues;
    for (const SStarterCue& spec : SStarterLibrary::Cues()) {
        SCueInfo cue;
        if (!library->GetCueFromID(spec.id, cue))
            std::abort();
        cues.push_back(cue);
    }

    std::vector<double> loads, lengths;
    int64_t notPlayable = 0, lengthsOff = 0;
    {
        STempestoController controller;
        if (jackServer != nullptr && *jackServer != 0) {
            SJuceSoundEngine* engine = controller.GetProjectController()->GetSoundController()->GetSoundEngine();
            if (tf::test::UseJackDevice(engine->deviceManager()).isNotEmpty()) {
                state.SkipWithError("the JACK server named by TF_JACK_SERVER is not there");
                return;
            }
        }
        for (auto _ : state) {
            loads.clear();
            lengths.clear();
            notPlayable = lengthsOff = 0;
            for (int round = 0; round < kLoadRounds; ++round) {
                for (const SCueInfo& cue : cues) {
                    const auto begin = std::chrono::steady_clock::now();
                    controller.SetCueInfo(cue, STime(45.0));
                    // The element is picked up from the insert's track change.
                    for (int tick = 0; tick < 100 && !controller.IsPlayable(); ++tick)
                        SBroadcast::Get()->BroadcastAllWaiting();
                    loads.push_back(bench::MillisecondsSince(begin));
                    if (!controller.IsPlayable())
                        ++notPlayable;
                }
            }
            for (int c = 0; c < kLengthCues; ++c) {
                controller.SetCueInfo(cues[static_cast<size_t>(c * 2)], STime(45.0));
                for (int i = 0; i < kLengthChangesPerCue; ++i) {
                    const double seconds = 20.0 + ((i * 37 + c * 11) % 701) / 10.0;
                    const auto begin = std::chrono::steady_clock::now();
                    controller.SetLength(STime(seconds));
                    lengths.push_back(bench::MillisecondsSince(begin));
                    if (std::abs(controller.GetLength().GetDoubleValue() - seconds) > 0.5)
                        ++lengthsOff;
                }
            }
        }
    }
    state.counters["cue_load_p50_ms"] = bench::Percentile(loads, 0.50);
    state.counters["cue_load_p95_ms"] = bench::Percentile(loads, 0.95);
    state.counters["length_change_p50_ms"] = bench::Percentile(lengths, 0.50);
    state.counters["length_change_p95_ms"] = bench::Percentile(lengths, 0.95);
    state.counters["loads_not_playable"] = static_cast<double>(notPlayable);
    state.counters["lengths_off"] = static_cast<double>(lengthsOff);

    SSoundFileMgr::Destroy();
    SBlockingMgr::Destroy();
    SMediaMgr::Destroy();
    SLibraryMgr::Destroy();
    SDatabaseLock::Destroy();
    SUserPrefs::Destroy();
    SLocation::Destroy();
    SText::Destroy();
    SBroadcast::Destroy();
}

BENCHMARK(BM_TempestoCueLoadAndLength)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
