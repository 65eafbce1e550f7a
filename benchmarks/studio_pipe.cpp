// The Studio pipe: the Studio plug-in's server end and the program's client
// (its pipe thread, with requests handled on the message thread) in one
// process, on the pipe in a private runtime folder.
//
// Counters:
// - studio_exchange_p95_ms (target at most 5): 1,000 result requests, each
//   timed on the wall clock from the server's wait for the program's
//   connection to the whole reply (connect, request, reply, close);
//   studio_exchange_p50_ms is reported beside it.
// - studio_wait_cpu_pct (target at most 2): the processor time the process
//   spends, as a share of the wall time, while one request waits 2 s to be
//   handled (the message thread is kept from handling it, so only the pipe
//   thread could be busy).
#include "BenchFiles.h"
#include "CExtMusicGenPipe.h"
#include "SAppInfo.h"
#include "SPluginManager.h"
#include "WAvidStudioPluginController.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kStudioBenchRequests = 1000;

double StudioBenchCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

SExtMusicGenRequest StudioBenchRequest(uint32_t type)
{
    SExtMusicGenRequest request;
    request.actionType = type;
    return request;
}

// Runs the message loop until done is set.
void StudioBenchPump(const std::atomic<bool>& done)
{
    while (!done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
}

void BM_StudioPipe(benchmark::State& state)
{
    bench::TempFolder runtime("tf-bench-studio");
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    juce::MessageManager::getInstance();
    SAppInfo::Get()->SetAppState(kAppStateLibrariesDetected);
    for (auto _ : state) {
        CExtMusicGenPipe pipe;
        if (!pipe.Create() || !pipe.Listen()) {
            state.SkipWithError("the pipe could not be made");
            return;
        }
        SPluginManager::Get()->CreateCommunication(kPluginControllerStudio);

        std::vector<double> exchanges;
        exchanges.reserve(kStudioBenchRequests);
        std::atomic<bool> done{false};
        std::atomic<bool> failed{false};
        std::thread server([&] {
            std::u16string reply;
            failed = !pipe.Exchange(StudioBenchRequest(kActionConnect), reply, true) || reply != u"OK";
            for (int i = 0; i < kStudioBenchRequests && !failed; ++i) {
                const auto start = std::chrono::steady_clock::now();
                failed = !pipe.Exchange(StudioBenchRequest(kActionGetResult), reply, true) || reply != u"Wait";
                exchanges.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            done = true;
        });
        StudioBenchPump(done);
        server.join();
        if (failed) {
            state.SkipWithError("an exchange failed");
            break;
        }

        // One request left waiting: the message loop does not run for 2 s.
        done = false;
        std::thread waiting([&] {
            std::u16string reply;
            failed = !pipe.Exchange(StudioBenchRequest(kActionGetProjectName), reply, true);
            done = true;
        });
        while (WAvidStudioPluginController::GetExchangeState() != WAvidStudioPluginController::kStateRequestRead)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double cpuStart = StudioBenchCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double cpu = StudioBenchCpuSeconds() - cpuStart;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        StudioBenchPump(done);
        waiting.join();

        state.counters["studio_exchange_p95_ms"] = bench::Percentile(exchanges, 0.95);
        state.counters["studio_exchange_p50_ms"] = bench::Percentile(exchanges, 0.5);
        state.counters["studio_wait_cpu_pct"] = 100.0 * cpu / wall;
        SPluginManager::Destroy();
    }
}

} // namespace

BENCHMARK(BM_StudioPipe)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
