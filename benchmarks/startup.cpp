// The program's start as a new user meets it: from the process start until the main window has finished its
// set-up ("Main window init done" in the debug log), five starts each with a fresh home folder, so each installs
// the starter library. The online services point at a loopback port on which nothing listens, so no start waits
// on the network. Counter: startup_to_window_ms, the median of the five starts.
//
// Without a display, the benchmark starts its own Xvfb.
#include "BenchFiles.h"
#include "BenchProgram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kStartupRuns = 5;

// One start with a fresh home: milliseconds until the main window's set-up is done, or a negative value.
double StartupOnce(const std::string& program, const std::string& display, int port)
{
    bench::ProgramHome home("tf-startup", display, port);
    if (!home.ok())
        return -1.0;

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = bench::Spawn({program}, home.env());
    double ms = -1.0;
    const auto deadline = start + std::chrono::seconds(60);
    while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
        if (bench::LogHas(home.log(), "Main window init done")) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bench::Stop(pid);
    return ms;
}

void BM_StartupToWindow(benchmark::State& state)
{
    const std::string program = bench::ProgramPath();
    if (program.empty() || !fs::exists(program)) {
        state.SkipWithError("TenorfieldPro6 not found beside the benchmark");
        return;
    }
    bench::ProgramDisplay display;
    const int port = bench::ClosedPort();
    std::vector<double> times;
    for (auto _ : state) {
        times.clear();
        for (int run = 0; run < kStartupRuns; ++run) {
            const double ms = StartupOnce(program, display.Name(), port);
            if (ms < 0) {
                state.SkipWithError("the program did not reach its main window");
                return;
            }
            times.push_back(ms);
        }
    }
    state.counters["startup_to_window_ms"] = bench::Percentile(times, 0.5);
    state.counters["startup_slowest_ms"] = *std::max_element(times.begin(), times.end());
}
BENCHMARK(BM_StartupToWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
