// The program's start as a new user meets it: from the process start until the main window has finished its
// set-up ("Main window init done" in the debug log), five starts each with a fresh home folder, so each installs
// the starter library. The online services point at a loopback port on which nothing listens, so no start waits
// on the network. Counters: startup_to_window_ms, the median of the five starts; start_to_first_window_ms, the
// median time from the process start until the program's first window (the splash) is mapped, read from the X
// server.
//
// Meanwhile a probe loaded into the program (support/LoopTurns.cpp, by LD_PRELOAD; the program is unchanged)
// notes when its message thread comes back to its event loop's poll, which it does at every turn of the loop:
// the thread is stalled from the end of one turn's poll until the next turn's, be it working, sleeping, waiting
// on a lock or the disk, or waiting for a reply of the X server. Back-to-back messages are no stall: the loop
// turns between them, and windows repaint. A stall counts where a user sees it, while a window of the program is
// on the screen (the X server tells when the program's windows are mapped and unmapped):
// - start_stall_ms: the longest stall from the moment the first window is mapped until two seconds after the
//   main window's set-up. The loading of libraries and the work before any window exists show no frozen window;
//   that time is start_to_first_window_ms.
// - close_stall_ms: the longest stall from the termination request (as a session's end sends it, which closes
//   the open document and exits) until the program's last window is unmapped (or the program ended).
//   close_to_no_window_ms: the time from the request until then. exit_stall_ms: the longest stall after the
//   last window went (the static destructors and the freeing of memory, which no user sees).
// All stalls are the worst of the five starts. start_sleep_ms and close_sleep_ms: the longest time in a sleep
// call in the same spans (a sampler reads, every millisecond, the system call the thread is in, from /proc).
//
// Without a display, the benchmark starts its own Xvfb. With TF_STARTUP_STALLS=1 in the environment, it prints
// every stall over 50 ms of each start, with the times of its windows.
#include "BenchFiles.h"
#include "BenchProgram.h"
#include "support/LoopTurns.h"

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
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kStartupRuns = 5;
// How long after the main window's set-up the start is still watched.
constexpr auto kStartupSettle = std::chrono::seconds(2);

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A stretch of time, [from, to).
struct Span {
    Clock::time_point from, to;
};

// The longest part of the spans that lies within [from, to), in milliseconds.
double LongestWithin(const std::vector<Span>& spans, Clock::time_point from, Clock::time_point to)
{
    double longest = 0.0;
    for (const Span& span : spans) {
        const auto a = std::max(span.from, from);
        const auto b = std::min(span.to, to);
        if (b > a)
            longest = std::max(longest, Ms(b - a));
    }
    return longest;
}

// Watches where a process's main thread is, from its own thread (the system call it waits in, from /proc, every
// millisecond), and keeps every stretch it spent in a sleep call.
class SleepSampler {
public:
    explicit SleepSampler(pid_t pid)
        : m_Path("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/syscall"),
          m_Thread([this] { Run(); })
    {
    }
    ~SleepSampler() { Stop(); }
    void Stop()
    {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }
    // The stretches so far; one still running ends now.
    std::vector<Span> Sleeps() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<Span> spans = m_Sleeps;
        if (m_Sleeping != Clock::time_point{})
            spans.push_back({m_Sleeping, Clock::now()});
        return spans;
    }

private:
    // Whether the thread is in nanosleep or clock_nanosleep; false when it is gone.
    bool Sleeping(bool& gone) const
    {
        std::ifstream in(m_Path);
        std::string first;
        gone = !(in >> first);
        const int call = gone || first == "running" ? -1 : std::atoi(first.c_str());
        return call == 35 || call == 230;
    }

    void Run()
    {
        bool gone = false;
        while (!m_Stop && !gone) {
            const auto now = Clock::now();
            const bool sleeping = Sleeping(gone);
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (sleeping && m_Sleeping == Clock::time_point{}) {
                m_Sleeping = now;
            } else if (!sleeping && m_Sleeping != Clock::time_point{}) {
                m_Sleeps.push_back({m_Sleeping, now});
                m_Sleeping = {};
            }
            if (!gone)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string m_Path;
    std::atomic<bool> m_Stop{false};
    mutable std::mutex m_Mutex;
    std::vector<Span> m_Sleeps;
    Clock::time_point m_Sleeping{};
    std::thread m_Thread;
};

// The loop-turn probe's record of one start (support/LoopTurns.h): a shared file that the program, with the probe
// loaded, writes into; read here as it goes.
class LoopTurnProbe {
public:
    explicit LoopTurnProbe(const fs::path& file) : m_File(file)
    {
        const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        void* memory = nullptr;
        if (ftruncate(fd, sizeof(bench::LoopTurnRecord)) == 0)
            memory = mmap(nullptr, sizeof(bench::LoopTurnRecord), PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (memory != MAP_FAILED)
            m_pRecord = static_cast<const bench::LoopTurnRecord*>(memory);
    }
    ~LoopTurnProbe()
    {
        if (m_pRecord != nullptr)
            munmap(const_cast<bench::LoopTurnRecord*>(m_pRecord), sizeof(bench::LoopTurnRecord));
    }
    LoopTurnProbe(const LoopTurnProbe&) = delete;
    LoopTurnProbe& operator=(const LoopTurnProbe&) = delete;

    bool ok() const { return m_pRecord != nullptr; }
    // What the program needs in its environment to load the probe, which lies beside the benchmark.
    std::vector<std::string> Environment() const
    {
        const fs::path probe = fs::path(bench::ProgramPath()).parent_path() / "libbench_loop_turns.so";
        return {"LD_PRELOAD=" + probe.string(), "TF_LOOP_TURNS_FILE=" + m_File.string()};
    }
    bool LoopRan() const { return m_pRecord->polls > 0; }
    // The stretches in which the loop did not turn: those from the process start (started) until now (or until
    // end, when the process has ended), the one still running included.
    std::vector<Span> Stalls(Clock::time_point started, Clock::time_point end) const
    {
        const auto at = [started](int64_t ns) {
            return ns == 0 ? started : Clock::time_point(std::chrono::nanoseconds(ns));
        };
        std::vector<Span> spans;
        const int64_t count = std::min<int64_t>(m_pRecord->gapCount, bench::kLoopTurnGapsMax);
        for (int64_t i = 0; i < count; ++i)
            spans.push_back({at(m_pRecord->gaps[i].from), at(m_pRecord->gaps[i].to)});
        if (m_pRecord->inPoll == 0)
            spans.push_back({at(m_pRecord->lastReturn), end});
        return spans;
    }

private:
    fs::path m_File;
    const bench::LoopTurnRecord* m_pRecord = nullptr;
};

// Watches the X server for the windows of one process (by their _NET_WM_PID, or that of a window inside a
// window manager's frame): when the first was mapped, and when the last mapped one went.
class ProgramWindowWatcher {
public:
    explicit ProgramWindowWatcher(const std::string& display)
    {
        m_pDisplay = XOpenDisplay(display.c_str());
        if (m_pDisplay == nullptr)
            return;
        m_PidAtom = XInternAtom(m_pDisplay, "_NET_WM_PID", False);
        XSelectInput(m_pDisplay, DefaultRootWindow(m_pDisplay), SubstructureNotifyMask);
        XSync(m_pDisplay, False);
        m_Thread = std::thread([this] { Run(); });
    }
    ~ProgramWindowWatcher()
    {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_pDisplay != nullptr)
            XCloseDisplay(m_pDisplay);
    }
    ProgramWindowWatcher(const ProgramWindowWatcher&) = delete;
    ProgramWindowWatcher& operator=(const ProgramWindowWatcher&) = delete;

    bool ok() const { return m_pDisplay != nullptr; }
    // The process whose windows count; set once it is started (a window mapped before counts from then on).
    void Watch(pid_t pid) { m_Pid = pid; }
    // When the first window was mapped; none yet: the clock's epoch.
    Clock::time_point FirstMapped() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_FirstMapped;
    }
    // When the last mapped window went; the clock's epoch while one is mapped (or none ever was).
    Clock::time_point AllGone() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Mapped.empty() ? m_AllGone : Clock::time_point{};
    }

private:
    pid_t PidOf(Window window, int depth = 0)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(m_pDisplay, window, m_PidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr && count == 1 && format == 32)
            pid = pid_t(*reinterpret_cast<unsigned long*>(data));
        if (data != nullptr)
            XFree(data);
        if (pid != 0 || depth > 0)
            return pid;
        // A window manager's frame: the client window inside it.
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(m_pDisplay, window, &root, &parent, &children, &n) != 0) {
            for (unsigned int i = 0; i < n && pid == 0; ++i)
                pid = PidOf(children[i], depth + 1);
            if (children != nullptr)
                XFree(children);
        }
        return pid;
    }

    static int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

    void Run()
    {
        // A window may be gone before its property is read.
        XSetErrorHandler(&ProgramWindowWatcher::IgnoreErrors);
        pollfd fd{ConnectionNumber(m_pDisplay), POLLIN, 0};
        while (!m_Stop) {
            if (XPending(m_pDisplay) == 0) {
                poll(&fd, 1, 5);
                continue;
            }
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            const auto now = Clock::now();
            const pid_t pid = m_Pid.load();
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (event.type == MapNotify && pid > 0 && PidOf(event.xmap.window) == pid) {
                m_Mapped.insert(event.xmap.window);
                if (m_FirstMapped == Clock::time_point{})
                    m_FirstMapped = now;
            } else if (event.type == UnmapNotify || event.type == DestroyNotify) {
                const Window window = event.type == UnmapNotify ? event.xunmap.window : event.xdestroywindow.window;
                if (m_Mapped.erase(window) != 0 && m_Mapped.empty())
                    m_AllGone = now;
            }
        }
    }

    Display* m_pDisplay = nullptr;
    Atom m_PidAtom = None;
    std::atomic<pid_t> m_Pid{0};
    std::atomic<bool> m_Stop{false};
    mutable std::mutex m_Mutex;
    std::set<Window> m_Mapped;
    Clock::time_point m_FirstMapped{}, m_AllGone{};
    std::thread m_Thread;
};

// What one start measured; a negative time when the program did not reach its main window.
struct StartupRun {
    double toWindowMs = -1.0, toFirstWindowMs = -1.0;
    double startStallMs = 0.0, startSleepMs = 0.0;
    double closeStallMs = 0.0, closeSleepMs = 0.0, closeToNoWindowMs = 0.0, exitStallMs = 0.0;
};

// One start with a fresh home: milliseconds until the main window's set-up is done (negative when it never was),
// and the message thread's longest stalls in the start and in the close.
StartupRun StartupOnce(const std::string& program, const std::string& display, int port)
{
    bench::ProgramHome home("tf-startup", display, port);
    ProgramWindowWatcher windows(display);
    if (!home.ok() || !windows.ok())
        return {};
    LoopTurnProbe probe(home.home() / "loop-turns");
    if (!probe.ok())
        return {};
    std::vector<std::string> env = home.env();
    for (const std::string& entry : probe.Environment())
        env.push_back(entry);

    const auto start = Clock::now();
    const pid_t pid = bench::Spawn({program}, env);
    windows.Watch(pid);
    StartupRun run;
    std::unique_ptr<SleepSampler> sampler;
    if (pid > 0)
        sampler = std::make_unique<SleepSampler>(pid);
    const auto deadline = start + std::chrono::seconds(60);
    bool ended = false;
    while (pid > 0 && Clock::now() < deadline) {
        if (bench::LogHas(home.log(), "Main window init done")) {
            run.toWindowMs = Ms(Clock::now() - start);
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (run.toWindowMs < 0 || ended) {
        bench::Stop(pid);
        return run;
    }
    std::this_thread::sleep_for(kStartupSettle);
    const auto firstWindow = windows.FirstMapped();
    const auto request = Clock::now();
    if (firstWindow != Clock::time_point{} && probe.LoopRan()) {
        run.toFirstWindowMs = Ms(firstWindow - start);
        run.startStallMs = LongestWithin(probe.Stalls(start, request), firstWindow, request);
        run.startSleepMs = LongestWithin(sampler->Sleeps(), firstWindow, request);
    }
    bench::Stop(pid);
    const auto end = Clock::now();
    sampler->Stop();
    // The X server's news of the last window may come a moment after the process ended.
    for (int i = 0; i < 100 && windows.AllGone() == Clock::time_point{}; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto allGone = windows.AllGone() != Clock::time_point{} ? std::min(windows.AllGone(), end) : end;
    const std::vector<Span> stalls = probe.Stalls(start, end);
    run.closeStallMs = LongestWithin(stalls, request, allGone);
    run.closeSleepMs = LongestWithin(sampler->Sleeps(), request, allGone);
    run.closeToNoWindowMs = Ms(allGone - request);
    run.exitStallMs = LongestWithin(stalls, allGone, end);
    // TF_STARTUP_STALLS=1: every stall over 50 ms, from the process start, to find where they are.
    if (std::getenv("TF_STARTUP_STALLS") != nullptr) {
        std::fprintf(stderr,
                     "start: first window %.0f ms, set-up done %.0f ms, close request %.0f ms, "
                     "no window %.0f ms, ended %.0f ms\n",
                     run.toFirstWindowMs, run.toWindowMs, Ms(request - start), Ms(allGone - start), Ms(end - start));
        for (const Span& stall : stalls)
            if (Ms(stall.to - stall.from) > 50.0)
                std::fprintf(stderr, "  stall %.0f-%.0f ms (%.0f ms)\n", Ms(stall.from - start), Ms(stall.to - start),
                             Ms(stall.to - stall.from));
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
    std::vector<double> times, firstWindowTimes;
    StartupRun worst;
    for (auto _ : state) {
        times.clear();
        firstWindowTimes.clear();
        for (int run = 0; run < kStartupRuns; ++run) {
            const StartupRun one = StartupOnce(program, display.Name(), port);
            if (one.toWindowMs < 0) {
                state.SkipWithError("the program did not reach its main window");
                return;
            }
            if (one.toFirstWindowMs < 0) {
                state.SkipWithError("no window of the program was seen on the X server");
                return;
            }
            times.push_back(one.toWindowMs);
            firstWindowTimes.push_back(one.toFirstWindowMs);
            worst.startStallMs = std::max(worst.startStallMs, one.startStallMs);
            worst.startSleepMs = std::max(worst.startSleepMs, one.startSleepMs);
            worst.closeStallMs = std::max(worst.closeStallMs, one.closeStallMs);
            worst.closeSleepMs = std::max(worst.closeSleepMs, one.closeSleepMs);
            worst.closeToNoWindowMs = std::max(worst.closeToNoWindowMs, one.closeToNoWindowMs);
            worst.exitStallMs = std::max(worst.exitStallMs, one.exitStallMs);
        }
    }
    state.counters["startup_to_window_ms"] = bench::Percentile(times, 0.5);
    state.counters["startup_slowest_ms"] = *std::max_element(times.begin(), times.end());
    state.counters["start_to_first_window_ms"] = bench::Percentile(firstWindowTimes, 0.5);
    state.counters["start_stall_ms"] = worst.startStallMs;
    state.counters["start_sleep_ms"] = worst.startSleepMs;
    state.counters["close_stall_ms"] = worst.closeStallMs;
    state.counters["close_sleep_ms"] = worst.closeSleepMs;
    state.counters["close_to_no_window_ms"] = worst.closeToNoWindowMs;
    state.counters["exit_stall_ms"] = worst.exitStallMs;
}
BENCHMARK(BM_StartupToWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
