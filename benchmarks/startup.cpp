// The program's start as a new user meets it, its close and its exit, and two long actions of the running
// program, each measured by what a user sees of its main thread: how long its windows stop answering.
//
// The program runs under two sound back ends, each a benchmark of its own: JACK's dummy back end (a server of
// the benchmark's own) and ALSA's null device (no JACK server under the name the program looks for). Every start
// has a fresh home folder, so each installs the starter library; the online services point at a loopback port on
// which nothing listens, so no start waits on the network.
//
// A stall is a stretch in which the main thread neither waited in its event loop's poll nor turned the loop
// (support/MainThreadStalls.h): a sampler reads, every millisecond, the system call the thread is in, and a probe
// loaded into the program (support/LoopTurns.cpp, by LD_PRELOAD; the program is unchanged) counts the loop's
// turns and notes the gaps between them. Before the measured starts, one start has the probe plant a 300 ms
// sleep inside one of the start's steps: the benchmark fails unless it reports that stall
// (planted_stall_ms, at least 290 and covering the planted sleep).
//
// Counters (the worst of the starts of a back end, in milliseconds, unless said otherwise):
// - start_stall_ms: the longest stall from the moment the program's event loop first turns or its first window
//   is mapped, whichever comes first, until two seconds after the main window's set-up ("Main window init done"
//   in the debug log). startup_to_window_ms: the median time from the process start until that set-up;
//   start_to_first_window_ms the median time until the first window (the splash) is mapped.
// - close_stall_ms: the longest stall from the termination request (as a session's end sends it: the open
//   document closes and the program exits) until the last window is unmapped. close_to_no_window_ms: that time.
//   teardown_stall_ms: the longest stall after the last window went until the process ended (static destructors,
//   freeing; no window is left to freeze).
// - exit_stall_ms: File > Exit (Alt+F4) with a document changed (a track added with Ctrl+T), "Save changes?"
//   answered No: the longest stall from the answer until the process ended. exit_to_end_ms: that time (the
//   benchmark gives up after 30 s; a program that has not ended by then reports 30000).
// - store_length_stall_ms: the longest length, 04:00:00:00, typed into the store panel's length field with a
//   cue of the starter library shown (the program's store panel in a window of its own, in a process that
//   measures itself the same way), from the first key until the preview holds the new length and half a second
//   more; store_length_apply_ms: from the Return key until the preview holds it.
// - movie_export_stall_ms: a movie export (the soundtrack of a 20 s project joined with a 20 s 640x360
//   reference video, through the program's export controller with its progress boxes, as File > Export does),
//   from the request until the export returned and half a second more; movie_export_ms: its time.
//
// Without a display, the benchmark starts its own Xvfb. With TF_STARTUP_STALLS=1 in the environment, it prints
// every stall over 50 ms of each run, with the times of its windows. TF_STARTUP_PARTS names the parts to measure
// (any of "starts", "exit", "store_length", "movie_export", separated by commas; all by default); the planted
// start always runs.
#include "BenchFiles.h"
#include "BenchProgram.h"
#include "support/MainThreadStalls.h"
#include "support/StallScenarios.h"

#include "SPrefs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = bench::StallClock;
using bench::StallSpan;

constexpr int kStartupRuns = 5;
constexpr int kExitRuns = 3;
// How long after the main window's set-up the start is still watched.
constexpr auto kStartupSettle = std::chrono::seconds(2);
// The planted stall and the step it is planted in (the third read of a start step's descriptor).
constexpr long kPlantedMs = 300;
constexpr long kPlantedStep = 3;
// How long an exit may take before the benchmark gives up on it.
constexpr auto kExitLimit = std::chrono::seconds(30);

double Ms(Clock::duration d)
{
    return bench::StallMs(d);
}

// The folder of this benchmark, where the probe lies.
fs::path BenchFolder()
{
    return fs::path(bench::ProgramPath()).parent_path();
}

// Watches the X server for the windows of one process (by their _NET_WM_PID, or that of a window inside a
// window manager's frame): when the first was mapped, when the last mapped one went, and which are mapped.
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
    // The windows mapped now, in the order they were mapped.
    std::vector<Window> Mapped() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Order;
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
                if (m_Mapped.insert(event.xmap.window).second)
                    m_Order.push_back(event.xmap.window);
                if (m_FirstMapped == Clock::time_point{})
                    m_FirstMapped = now;
            } else if (event.type == UnmapNotify || event.type == DestroyNotify) {
                const Window window = event.type == UnmapNotify ? event.xunmap.window : event.xdestroywindow.window;
                if (m_Mapped.erase(window) != 0) {
                    m_Order.erase(std::remove(m_Order.begin(), m_Order.end(), window), m_Order.end());
                    if (m_Mapped.empty())
                        m_AllGone = now;
                }
            }
        }
    }

    Display* m_pDisplay = nullptr;
    Atom m_PidAtom = None;
    std::atomic<pid_t> m_Pid{0};
    std::atomic<bool> m_Stop{false};
    mutable std::mutex m_Mutex;
    std::set<Window> m_Mapped;
    std::vector<Window> m_Order;
    Clock::time_point m_FirstMapped{}, m_AllGone{};
    std::thread m_Thread;
};

enum class Ending { kTerminate, kExitUnsaved };

struct StartupOptions {
    std::string jackServer; // the name the program looks for
    Ending ending = Ending::kTerminate;
    bool plant = false;
};

// What one start measured; a negative time when the program did not reach its main window.
struct StartupRun {
    double toWindowMs = -1.0, toFirstWindowMs = -1.0;
    double startStallMs = 0.0, startSleepMs = 0.0;
    double closeStallMs = 0.0, closeSleepMs = 0.0, closeToNoWindowMs = 0.0, teardownStallMs = 0.0;
    double exitStallMs = -1.0, exitToEndMs = -1.0;
    // The planted start: whether a stall covered the planted sleep, and the longest stall that touched it.
    bool plantSeen = false;
    double plantStallMs = 0.0;
    std::string failure;
};

void PrintStalls(const char* what, const std::vector<StallSpan>& stalls, Clock::time_point start)
{
    for (const StallSpan& stall : stalls)
        if (Ms(stall.to - stall.from) > 50.0)
            std::fprintf(stderr, "  %s stall %.0f-%.0f ms (%.0f ms)\n", what, Ms(stall.from - start),
                         Ms(stall.to - start), Ms(stall.to - stall.from));
}

// Answers "Save changes?" with No: the box is the window of the program mapped after the ones it had before
// (the main window); its buttons (Yes, No, Cancel, as wide as each other) stand in a row centred at the bottom,
// ending at 95 % of its height. Returns when it clicked, or false when no box came within 20 s.
bool AnswerNo(bench::BenchUser& user, ProgramWindowWatcher& windows, const std::vector<Window>& before,
              Clock::time_point& answered)
{
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until) {
        for (Window window : windows.Mapped()) {
            if (std::find(before.begin(), before.end(), window) != before.end())
                continue;
            int x = 0, y = 0, width = 0, height = 0;
            // The box is laid out before it is shown; a moment for its first paint.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (!user.Place(window, x, y, width, height))
                return false;
            answered = Clock::now();
            user.Click(x + width / 2, y + int(double(height) * 0.95) - 12);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The largest of the windows (the main window).
Window LargestWindow(bench::BenchUser& user, const std::vector<Window>& mapped)
{
    Window largest = 0;
    long area = -1;
    for (Window window : mapped) {
        int x = 0, y = 0, width = 0, height = 0;
        if (user.Place(window, x, y, width, height) && long(width) * height > area) {
            area = long(width) * height;
            largest = window;
        }
    }
    return largest;
}

// The settings of the user of a home, written as the program reads them: its settings key below the home's
// configuration folder (while the object lives, this process's XDG_CONFIG_HOME points there).
class HomeUserSettings : public SPrefs {
public:
    explicit HomeUserSettings(const fs::path& home) : SPrefs(kPrefDomainCurrentUser)
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        m_Saved = config != nullptr ? std::optional<std::string>(config) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        SetKeyPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    }
    ~HomeUserSettings() override
    {
        if (m_Saved)
            ::setenv("XDG_CONFIG_HOME", m_Saved->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    void Purge() override {}

private:
    std::optional<std::string> m_Saved;
};

// One start with a fresh home, measured as the header says.
StartupRun StartupOnce(const std::string& program, const std::string& display, int port, const StartupOptions& options)
{
    StartupRun run;
    bench::ProgramHome home("tf-startup", display, port);
    // The store's welcome box at the start's end would take the keys of the exit: this user has turned it off
    // (its "Don't show again"). Written before any thread of the benchmark watches the program.
    if (home.ok() && options.ending == Ending::kExitUnsaved)
        HomeUserSettings(home.home()).SetBooleanValue(SString(u"dont_show_store_connect"), true);
    ProgramWindowWatcher windows(display);
    if (!home.ok() || !windows.ok()) {
        run.failure = "no home folder or no display";
        return run;
    }
    std::ofstream(home.home() / ".asoundrc") << "pcm.!default { type null }\n";
    bench::LoopTurnProbe probe(home.home() / "loop-turns");
    if (!probe.ok()) {
        run.failure = "the probe's record could not be made";
        return run;
    }
    std::vector<std::string>& env = home.env();
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const std::string& e) {
                                 return e.rfind("JACK_DEFAULT_SERVER=", 0) == 0 || e.rfind("LD_PRELOAD=", 0) == 0;
                             }),
              env.end());
    env.push_back("JACK_DEFAULT_SERVER=" + options.jackServer);
    env.push_back("JACK_NO_AUDIO_RESERVATION=1");
    for (const std::string& entry : probe.Environment(BenchFolder()))
        env.push_back(entry);
    if (options.plant) {
        env.push_back("TF_LOOP_TURNS_PLANT_MS=" + std::to_string(kPlantedMs));
        env.push_back("TF_LOOP_TURNS_PLANT_STEP=" + std::to_string(kPlantedStep));
    }

    const auto start = Clock::now();
    const pid_t pid = bench::Spawn({program}, env);
    if (pid <= 0) {
        run.failure = "the program did not start";
        return run;
    }
    windows.Watch(pid);
    bench::MainThreadSampler sampler(pid, &probe);
    const auto deadline = start + std::chrono::seconds(90);
    bool ended = false;
    while (Clock::now() < deadline) {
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
        if (!ended)
            bench::Stop(pid);
        run.failure = "the program did not reach its main window";
        return run;
    }
    std::this_thread::sleep_for(kStartupSettle);
    const auto firstWindow = windows.FirstMapped();
    const auto request = Clock::now();
    if (firstWindow == Clock::time_point{} || !probe.LoopRan()) {
        bench::Stop(pid);
        run.failure = "no window of the program was seen, or its event loop never turned";
        return run;
    }
    run.toFirstWindowMs = Ms(firstWindow - start);
    const auto watchFrom = std::min(firstWindow, probe.FirstTurn());
    const std::vector<StallSpan> startStalls = sampler.Stalls(request);
    run.startStallMs = bench::LongestWithin(startStalls, watchFrom, request);
    run.startSleepMs = bench::LongestWithin(sampler.Sleeps(), watchFrom, request);
    if (options.plant) {
        const StallSpan planted = probe.Planted();
        // The stall reported must hold the sleep that was planted.
        run.plantSeen = planted.to > planted.from && bench::LongestWithin(startStalls, planted.from, planted.to) >=
                                                         Ms(planted.to - planted.from) - 2.0;
        for (const StallSpan& stall : startStalls)
            if (stall.to > planted.from && stall.from < planted.to)
                run.plantStallMs = std::max(run.plantStallMs, Ms(stall.to - stall.from));
    }

    Clock::time_point closeFrom = request;
    if (options.ending == Ending::kTerminate) {
        bench::Stop(pid);
    } else {
        // A change to the document, then Exit, and No to saving it.
        bench::BenchUser user(display.c_str());
        const std::vector<Window> mapped = windows.Mapped();
        Clock::time_point answered{};
        bool clicked = false;
        if (user.ok() && !mapped.empty()) {
            user.Focus(LargestWindow(user, mapped));
            user.Keys({XK_Control_L, XK_t});
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const std::vector<Window> before = windows.Mapped();
            user.Keys({XK_Alt_L, XK_F4});
            clicked = AnswerNo(user, windows, before, answered);
        }
        int status = 0;
        bool gone = false;
        const auto until = Clock::now() + kExitLimit;
        while (clicked && Clock::now() < until && !(gone = waitpid(pid, &status, WNOHANG) == pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto exitEnd = Clock::now();
        if (!gone)
            bench::Stop(pid);
        if (!clicked) {
            run.failure = "the Save changes box did not come";
        } else {
            run.exitToEndMs = Ms(exitEnd - answered);
            run.exitStallMs = bench::LongestWithin(sampler.Stalls(exitEnd), answered, exitEnd);
        }
        if (clicked)
            closeFrom = answered;
    }
    const auto end = Clock::now();
    sampler.Stop();
    // The X server's news of the last window may come a moment after the process ended.
    for (int i = 0; i < 100 && windows.AllGone() == Clock::time_point{}; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto allGone = windows.AllGone() != Clock::time_point{} ? std::min(windows.AllGone(), end) : end;
    const std::vector<StallSpan> stalls = sampler.Stalls(end);
    if (options.ending == Ending::kTerminate) {
        run.closeStallMs = bench::LongestWithin(stalls, closeFrom, allGone);
        run.closeSleepMs = bench::LongestWithin(sampler.Sleeps(), closeFrom, allGone);
        run.closeToNoWindowMs = Ms(allGone - closeFrom);
        run.teardownStallMs = bench::LongestWithin(stalls, allGone, end);
    }
    if (std::getenv("TF_STARTUP_STALLS") != nullptr) {
        std::fprintf(stderr,
                     "run (%s%s): first window %.0f ms, loop %.0f ms, set-up done %.0f ms, end request %.0f ms, "
                     "no window %.0f ms, ended %.0f ms\n",
                     options.ending == Ending::kTerminate ? "terminate" : "exit unsaved",
                     options.plant ? ", planted" : "", run.toFirstWindowMs, Ms(probe.FirstTurn() - start),
                     run.toWindowMs, Ms(closeFrom - start), Ms(allGone - start), Ms(end - start));
        if (options.plant)
            std::fprintf(stderr, "  planted %.0f-%.0f ms\n", Ms(probe.Planted().from - start),
                         Ms(probe.Planted().to - start));
        PrintStalls("sampled", sampler.SampledStalls(), start);
        PrintStalls("probed", probe.Gaps(end), start);
    }
    return run;
}

// A long action of the program, run by this benchmark in a process of its own (support/StallScenarios.h) with
// the probe loaded, measured from here over the span the process marks.
struct ScenarioRun {
    double stallMs = -1.0;
    double spanMs = 0.0;
    std::string result, failure;
};

ScenarioRun RunScenario(const std::string& scenario, const std::string& display, const std::string& jackServer,
                        bool jack)
{
    ScenarioRun run;
    bench::TempFolder folder("tf-stall-scenario");
    bench::LoopTurnProbe probe(folder.path() / "loop-turns");
    if (!probe.ok()) {
        run.failure = "the probe's record could not be made";
        return run;
    }
    std::vector<std::string> env = bench::EnvironmentWithoutHome();
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const std::string& e) {
                                 return e.rfind("JACK_DEFAULT_SERVER=", 0) == 0 || e.rfind("LD_PRELOAD=", 0) == 0 ||
                                        e.rfind("TF_JACK_SERVER=", 0) == 0;
                             }),
              env.end());
    env.push_back("DISPLAY=" + display);
    env.push_back("HOME=" + folder.path().string());
    env.push_back("JACK_NO_AUDIO_RESERVATION=1");
    env.push_back(std::string(jack ? "TF_JACK_SERVER=" : "TF_STALL_NO_JACK_SERVER=") + jackServer);
    for (const std::string& entry : probe.Environment(BenchFolder()))
        env.push_back(entry);
    const fs::path result = folder.path() / "result.txt";
    const std::string self = (BenchFolder() / "bench_startup").string();
    const pid_t pid = bench::Spawn({self, std::string(bench::kScenarioArgument) + scenario, result.string()}, env);
    if (pid <= 0) {
        run.failure = "the scenario's process did not start";
        return run;
    }
    bench::MainThreadSampler sampler(pid, &probe);
    int status = 0;
    const auto until = Clock::now() + std::chrono::minutes(5);
    bool ended = false;
    while (Clock::now() < until && !(ended = waitpid(pid, &status, WNOHANG) == pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended) {
        bench::Stop(pid);
        run.failure = "the scenario did not end within five minutes";
        return run;
    }
    const auto end = Clock::now();
    sampler.Stop();
    std::ifstream(result) >> run.result;
    const StallSpan marked = probe.Marked();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !(marked.to > marked.from)) {
        std::ifstream in(result);
        std::getline(in, run.failure);
        if (run.failure.empty())
            run.failure = "the scenario failed";
        return run;
    }
    const std::vector<StallSpan> stalls = sampler.Stalls(end);
    run.stallMs = bench::LongestWithin(stalls, marked.from, marked.to);
    run.spanMs = Ms(marked.to - marked.from);
    if (std::getenv("TF_STARTUP_STALLS") != nullptr) {
        std::fprintf(stderr, "%s: marked %.0f ms, result %s\n", scenario.c_str(), run.spanMs, run.result.c_str());
        PrintStalls("sampled", sampler.SampledStalls(), marked.from);
        PrintStalls("probed", probe.Gaps(end), marked.from);
    }
    return run;
}

// Whether the part is measured: all are, unless TF_STARTUP_PARTS names some ("starts", "exit", "store_length",
// "movie_export", separated by commas). The planted start always runs.
bool PartMeasured(const char* part)
{
    const char* parts = std::getenv("TF_STARTUP_PARTS");
    if (parts == nullptr || *parts == 0)
        return true;
    const std::string list = "," + std::string(parts) + ",";
    return list.find("," + std::string(part) + ",") != std::string::npos;
}

// The starts and long actions of one back end (the named JACK server, or the name of none) and their counters.
void RunStartups(benchmark::State& state, const std::string& jackServer, bool jack)
{
    const std::string program = bench::ProgramPath();
    if (program.empty() || !fs::exists(program)) {
        state.SkipWithError("TenorfieldPro6 not found beside the benchmark");
        return;
    }
    if (!fs::exists(BenchFolder() / "libbench_loop_turns.so")) {
        state.SkipWithError("the loop-turn probe is not beside the benchmark");
        return;
    }
    bench::ProgramDisplay display;
    const int port = bench::ClosedPort();
    std::vector<double> times, firstWindowTimes;
    StartupRun worst;
    ScenarioRun store, movie;
    double planted = 0.0;
    for (auto _ : state) {
        // The measurement sees a stall it was given, or it measures nothing.
        const StartupRun plantedRun =
            StartupOnce(program, display.Name(), port, {jackServer, Ending::kTerminate, true});
        if (!plantedRun.failure.empty()) {
            state.SkipWithError(("planted start: " + plantedRun.failure).c_str());
            return;
        }
        planted = plantedRun.plantStallMs;
        if (!plantedRun.plantSeen || planted < double(kPlantedMs) - 10.0) {
            state.SkipWithError("the stalls measured missed the 300 ms sleep planted in a start step");
            return;
        }
        const int starts = PartMeasured("starts") ? kStartupRuns : 0;
        const int exits = PartMeasured("exit") ? kExitRuns : 0;
        for (int run = 0; run < starts + exits; ++run) {
            const Ending ending = run < starts ? Ending::kTerminate : Ending::kExitUnsaved;
            const StartupRun one = StartupOnce(program, display.Name(), port, {jackServer, ending, false});
            if (one.toWindowMs < 0 || one.toFirstWindowMs < 0) {
                state.SkipWithError(one.failure.c_str());
                return;
            }
            times.push_back(one.toWindowMs);
            firstWindowTimes.push_back(one.toFirstWindowMs);
            worst.startStallMs = std::max(worst.startStallMs, one.startStallMs);
            worst.startSleepMs = std::max(worst.startSleepMs, one.startSleepMs);
            if (ending == Ending::kTerminate) {
                worst.closeStallMs = std::max(worst.closeStallMs, one.closeStallMs);
                worst.closeSleepMs = std::max(worst.closeSleepMs, one.closeSleepMs);
                worst.closeToNoWindowMs = std::max(worst.closeToNoWindowMs, one.closeToNoWindowMs);
                worst.teardownStallMs = std::max(worst.teardownStallMs, one.teardownStallMs);
            } else if (one.exitStallMs >= 0) {
                worst.exitStallMs = std::max(worst.exitStallMs, one.exitStallMs);
                worst.exitToEndMs = std::max(worst.exitToEndMs, one.exitToEndMs);
            } else {
                state.SkipWithError(("exit with unsaved changes: " + one.failure).c_str());
                return;
            }
        }
        // The long actions, with the same back end.
        for (auto& [part, run] : {std::pair<const char*, ScenarioRun*>{bench::kScenarioStoreLength, &store},
                                  std::pair<const char*, ScenarioRun*>{bench::kScenarioMovieExport, &movie}}) {
            if (!PartMeasured(part))
                continue;
            *run = RunScenario(part, display.Name(), jackServer, jack);
            if (!run->failure.empty()) {
                state.SkipWithError((std::string(part) + ": " + run->failure).c_str());
                return;
            }
        }
    }
    state.counters["planted_stall_ms"] = planted;
    if (!times.empty()) {
        state.counters["startup_to_window_ms"] = bench::Percentile(times, 0.5);
        state.counters["startup_slowest_ms"] = *std::max_element(times.begin(), times.end());
        state.counters["start_to_first_window_ms"] = bench::Percentile(firstWindowTimes, 0.5);
        state.counters["start_stall_ms"] = worst.startStallMs;
        state.counters["start_sleep_ms"] = worst.startSleepMs;
    }
    if (PartMeasured("starts")) {
        state.counters["close_stall_ms"] = worst.closeStallMs;
        state.counters["close_sleep_ms"] = worst.closeSleepMs;
        state.counters["close_to_no_window_ms"] = worst.closeToNoWindowMs;
        state.counters["teardown_stall_ms"] = worst.teardownStallMs;
    }
    if (PartMeasured("exit")) {
        state.counters["exit_stall_ms"] = worst.exitStallMs;
        state.counters["exit_to_end_ms"] = worst.exitToEndMs;
    }
    if (PartMeasured(bench::kScenarioStoreLength)) {
        state.counters["store_length_stall_ms"] = store.stallMs;
        state.counters["store_length_apply_ms"] = std::atof(store.result.c_str());
    }
    if (PartMeasured(bench::kScenarioMovieExport)) {
        state.counters["movie_export_stall_ms"] = movie.stallMs;
        state.counters["movie_export_ms"] = std::atof(movie.result.c_str());
    }
}

void BM_StartupJackDummy(benchmark::State& state)
{
    const bench::DummyJackServer server("tf-startup");
    if (!server.Running()) {
        state.SkipWithError("jackd did not start a dummy server");
        return;
    }
    RunStartups(state, server.Name(), true);
}
BENCHMARK(BM_StartupJackDummy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartupAlsaNull(benchmark::State& state)
{
    // No server under this name: JACK offers nothing, ALSA's null device plays.
    RunStartups(state, "tf-startup-none-" + std::to_string(getpid()), false);
}
BENCHMARK(BM_StartupAlsaNull)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // A process the benchmark started for one of its scenarios.
    if (argc >= 3 && std::strncmp(argv[1], bench::kScenarioArgument, std::strlen(bench::kScenarioArgument)) == 0)
        std::_Exit(bench::RunStallScenario(argv[1] + std::strlen(bench::kScenarioArgument), argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
