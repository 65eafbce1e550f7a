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
#include "BenchFiles.h"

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

double MillisecondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

SFileSpec BenchFolder(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string() + "/"), true);
}

// No mounted volumes: the library stays on the user's own disk.
class NoVolumes : public SLibraryVolumes {
public:
    std::vector<SLibraryVolume> GetVolumes() const override { return {}; }
};

void BM_TempestoCueLoadAndLength(benchmark::State& state)
{
    bench::TempFolder home("tf-bench-tempesto");
    for (const char* sub : {".config", ".local/share", ".cache", "common/Libraries", "common/Sound Files"})
        std::filesystem::create_directories(home.path() / sub);
    std::ofstream(home.path() / ".asoundrc") << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.path() / ".local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home.path() / ".cache").c_str(), 1);
    const char* jackServer = std::getenv("TF_JACK_SERVER");
    if (jackServer != nullptr && *jackServer != 0)
        ::setenv("JACK_DEFAULT_SERVER", jackServer, 1);
    else
        ::unsetenv("JACK_DEFAULT_SERVER");

    juce::ScopedJuceInitialiser_GUI juce;
    if (!SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")))
        std::abort();
    SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    const std::filesystem::path common = home.path() / "common";
    SLocation* location = SLocation::Get();
    // The program's own folder (beside this program), where the starter library is made.
    location->SetToDefaultFolder(kFolderApplication);
    location->SetFolder(kFolderCommonData, BenchFolder(common));
    location->SetFolder(kFolderLibraries, BenchFolder(common / "Libraries"));
    location->SetFolder(kFolderSoundFiles, BenchFolder(common / "Sound Files"));
    location->SetFolder(kFolderSoundFilesModified, BenchFolder(common / "Sound Files Modified"));
    location->SetFolder(kFolderEncoding, BenchFolder(common / "Encoding"));
    location->SetFolder(kFolderPreviews, BenchFolder(common / "Previews"));
    SLibraryMgr* library = SLibraryMgr::Get();
    library->SetVolumeList(std::make_shared<NoVolumes>());
    const SFileSpec shipped = SStarterLibrary::Folder();
    if (!SLibraryMgr::ProvideStarterCatalogue(shipped) || !library->Initialize() ||
        !library->InstallStarterLibrary(shipped, nullptr)) {
        state.SkipWithError("the starter library did not install (the build makes it beside the programs)");
        return;
    }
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
                    loads.push_back(MillisecondsSince(begin));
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
                    lengths.push_back(MillisecondsSince(begin));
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
