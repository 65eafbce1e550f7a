// Saves and opens a project of 1,000 elements on 20 audio tracks (50 file
// elements each, over five WAV files, with crossfades and fades), a marker
// track of 40 markers and a volume curve of 20 points on every track, as the
// program saves a project file (through the safe writer) and opens it again
// (parsing, the file list, every track and element).
// Counters: save_ms and open_ms, the medians over the iterations. Target:
// under 50 each. Beside them, for judging a busy machine: save_cpu_ms, the
// processor time of a save, and unwritten_save_ms, a save's work without the
// file (the document built and turned into text in memory): save_ms less that
// is the safe writer's share (the file and its folder flushed to the disk).
#include "BenchFiles.h"
#include "BenchProject.h"
#include "REVODatabase.h"
#include "SBroadcast.h"
#include "SDataBlock.h"
#include "SElementMarker.h"
#include "SParamTrack.h"
#include "SProjectData.h"
#include "SProjectSaveType.h"
#include "SSeqElementFile.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileFlags.h"
#include "SSoundFileMgr.h"
#include "SStretchSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

SFileSpec Spec(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

void BM_ProjectFile(benchmark::State& state)
{
    REVODatabase::InitializeXMLFramework();
    bench::TempFolder folder("tf-bench-project");
    std::vector<SSoundFile*> files;
    for (int i = 0; i < 5; ++i) {
        const auto path = folder.path() / ("take" + std::to_string(i) + ".wav");
        bench::WriteNoiseWav(path, 44100, 20, static_cast<std::uint32_t>(i + 1));
        SSoundFile* file = nullptr;
        SSoundFileMgr::Get()->OpenFile(nullptr, Spec(path), &file, SSoundFileMgr::kLayersOptional, SSoundFileFlags(1),
                                       SStretchSettings());
        if (file == nullptr) {
            state.SkipWithError("cannot open the sound files");
            return;
        }
        files.push_back(file);
    }
    const SFileSpec target = Spec(folder.path() / "bench.seq");
    std::vector<double> saves, saveCpu, unwritten, opens;
    {
        SProjectData project;
        bench::FillThousandElementProject(project, files);
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            if (project.Save(target) != 0) {
                state.SkipWithError("save failed");
                return;
            }
            saveCpu.push_back(ThreadCpuMs() - cpuStart);
            saves.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            state.PauseTiming();
            const auto textStart = std::chrono::steady_clock::now();
            {
                REVODatabase document;
                SDataBlock text;
                if (project.PrepProjectForSave(document) != 0 || !document.ExportXMLString(text)) {
                    state.SkipWithError("document failed");
                    return;
                }
            }
            unwritten.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - textStart).count());
            state.ResumeTiming();
        }
    }
    for (int i = 0; i < static_cast<int>(saves.size()); ++i) {
        SProjectData project;
        eProjectSaveType saveType = kSaveTypeNone;
        const auto start = std::chrono::steady_clock::now();
        if (project.Open(target, SBitFlags(0), saveType) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        opens.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        SBroadcast::Get()->BroadcastAllWaiting();
    }
    state.counters["save_ms"] = Median(saves);
    state.counters["open_ms"] = Median(opens);
    state.counters["save_cpu_ms"] = Median(saveCpu);
    state.counters["unwritten_save_ms"] = Median(unwritten);
    state.counters["elements"] = bench::kProjectTracks * bench::kProjectElementsPerTrack;
}
BENCHMARK(BM_ProjectFile)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
