// The program's start as a new user meets it: from the process start until the main window has finished its
// set-up ("Main window init done" in the debug log), five starts each with a fresh home folder, so each installs
// the starter library. The online services point at a loopback port on which nothing listens, so no start waits
// on the network. Counter: startup_to_window_ms, the median of the five starts.
//
// Meanwhile a sampler reads, every millisecond, where the program's message thread is (the system call it waits
// in, from /proc): the thread is stalled whenever it is not waiting in its event loop's poll, be it working,
// sleeping or waiting on a lock or the disk. Counters: start_stall_ms, the longest stall from the process start
// until two seconds after the main window's set-up; close_stall_ms, the longest stall from the termination
// request (as a session's end sends it, which closes the open document and exits) until the program ended; both
// the worst of the five starts. start_sleep_ms and close_sleep_ms: the longest time in a sleep call.
//
// Without a display, the benchmark starts its own Xvfb.
#include "BenchFiles.h"
#include "BenchProgram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kStartupRuns = 5;
// How long after the main window's set-up the start is still watched.
constexpr auto kStartupSettle = std::chrono::seconds(2);

// Watches where a process's main thread is, from its own thread, and keeps the longest stretch in which it was
// not waiting in its event loop, and the longest in a sleep call.
class StartupStallSampler {
public:
    explicit StartupStallSampler(pid_t pid)
        : m_Path("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/syscall"),
          m_Thread([this] { Run(); })
    {
    }
    ~StartupStallSampler() { Stop(); }
    void Stop()
    {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }
    // Starts a new phase: the longest stretches are counted from now.
    void Reset() { m_Reset = true; }
    double LongestStallMs() const { return m_LongestStall.load(); }
    double LongestSleepMs() const { return m_LongestSleep.load(); }

private:
    enum class Where { kLoop, kSleep, kElsewhere, kGone };

    Where Sample() const
    {
        std::ifstream in(m_Path);
        std::string first;
        if (!(in >> first))
            return Where::kGone;
        if (first == "running")
            return Where::kElsewhere;
        const int call = std::atoi(first.c_str());
        // poll, select, epoll_wait, pselect6, ppoll, epoll_pwait: the event loop waits for news.
        if (call == 7 || call == 23 || call == 232 || call == 270 || call == 271 || call == 281)
            return Where::kLoop;
        // nanosleep, clock_nanosleep.
        if (call == 35 || call == 230)
            return Where::kSleep;
        return Where::kElsewhere;
    }

    void Run()
    {
        using Clock = std::chrono::steady_clock;
        // The start of the stretch now running; the clock's epoch while none runs.
        const Clock::time_point none{};
        Clock::time_point stalled = none, sleeping = none;
        const auto note = [none](std::atomic<double>& longest, Clock::time_point since, Clock::time_point now) {
            if (since != none) {
                const double ms = std::chrono::duration<double, std::milli>(now - since).count();
                if (ms > longest.load())
                    longest = ms;
            }
        };
        while (!m_Stop) {
            const auto now = Clock::now();
            if (m_Reset.exchange(false)) {
                m_LongestStall = 0.0;
                m_LongestSleep = 0.0;
                stalled = none;
                sleeping = none;
            }
            const Where where = Sample();
            if (where == Where::kGone)
                break;
            if (where == Where::kLoop) {
                stalled = none;
            } else {
                if (stalled == none)
                    stalled = now;
                note(m_LongestStall, stalled, now);
            }
            if (where == Where::kSleep) {
                if (sleeping == none)
                    sleeping = now;
                note(m_LongestSleep, sleeping, now);
            } else {
                sleeping = none;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string m_Path;
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Reset{false};
    std::atomic<double> m_LongestStall{0.0};
    std::atomic<double> m_LongestSleep{0.0};
    std::thread m_Thread;
};

// What one start measured; a negative time when the program did not reach its main window.
struct StartupRun {
    double toWindowMs = -1.0;
    double startStallMs = 0.0, startSleepMs = 0.0;
    double closeStallMs = 0.0, closeSleepMs = 0.0;
};

// One start with a fresh home: milliseconds until the main window's set-up is done (negative when it never was),
// and the message thread's longest stalls in the start and in the close.
StartupRun StartupOnce(const std::string& program, const std::string& display, int port)
{
    bench::ProgramHome home("tf-startup", display, port);
    if (!home.ok())
        return {};

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = bench::Spawn({program}, home.env());
    StartupRun run;
    std::unique_ptr<StartupStallSampler> sampler;
    if (pid > 0)
        sampler = std::make_unique<StartupStallSampler>(pid);
    const auto deadline = start + std::chrono::seconds(60);
    bool ended = false;
    while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
        if (bench::LogHas(home.log(), "Main window init done")) {
            run.toWindowMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (run.toWindowMs >= 0 && !ended) {
        std::this_thread::sleep_for(kStartupSettle);
        run.startStallMs = sampler->LongestStallMs();
        run.startSleepMs = sampler->LongestSleepMs();
        sampler->Reset();
    }
    bench::Stop(pid);
    if (sampler) {
        sampler->Stop();
        run.closeStallMs = sampler->LongestStallMs();
        run.closeSleepMs = sampler->LongestSleepMs();
    }
    return run;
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
    StartupRun worst;
    for (auto _ : state) {
        times.clear();
        for (int run = 0; run < kStartupRuns; ++run) {
            const StartupRun one = StartupOnce(program, display.Name(), port);
            if (one.toWindowMs < 0) {
                state.SkipWithError("the program did not reach its main window");
                return;
            }
            times.push_back(one.toWindowMs);
            worst.startStallMs = std::max(worst.startStallMs, one.startStallMs);
            worst.startSleepMs = std::max(worst.startSleepMs, one.startSleepMs);
            worst.closeStallMs = std::max(worst.closeStallMs, one.closeStallMs);
            worst.closeSleepMs = std::max(worst.closeSleepMs, one.closeSleepMs);
        }
    }
    state.counters["startup_to_window_ms"] = bench::Percentile(times, 0.5);
    state.counters["startup_slowest_ms"] = *std::max_element(times.begin(), times.end());
    state.counters["start_stall_ms"] = worst.startStallMs;
    state.counters["start_sleep_ms"] = worst.startSleepMs;
    state.counters["close_stall_ms"] = worst.closeStallMs;
    state.counters["close_sleep_ms"] = worst.closeSleepMs;
}
BENCHMARK(BM_StartupToWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
