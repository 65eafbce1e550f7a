// An idle program stays idle: the program is started as a new user meets it
// (a fresh home folder, the welcome box open over the main window) and left
// alone; its processor time over 10 s, once the main window has finished its
// set-up and 2 s more have passed, is a share of one core. Two starts: one
// with ALSA's null device as the only sound output (no JACK server; the null
// PCM takes samples without pacing), one with a JACK server of the
// benchmark's own on the dummy back end.
//
// Counters: idle_cpu_pct (the larger of the two), idle_cpu_alsa_null_pct,
// idle_cpu_jack_dummy_pct. The threads that used the most are printed.
//
// Without a display, the benchmark starts its own Xvfb.
#include "BenchProgram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kIdleSettleSeconds = 2;
constexpr int kIdleSeconds = 10;

// utime + stime of a /proc stat line, in clock ticks; the name in brackets.
long long IdleTicks(const fs::path& stat, std::string* name = nullptr)
{
    std::ifstream in(stat);
    std::string line;
    if (!std::getline(in, line))
        return -1;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return -1;
    if (name != nullptr)
        *name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && rest >> field; ++index) {
        if (index == 14)
            utime = std::stoll(field);
        else if (index == 15)
            stime = std::stoll(field);
    }
    return utime + stime;
}

std::map<std::string, long long> IdleThreadTicks(pid_t pid)
{
    std::map<std::string, long long> ticks;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::string name;
        const long long t = IdleTicks(task.path() / "stat", &name);
        if (t >= 0)
            ticks[name + " " + task.path().filename().string()] = t;
    }
    return ticks;
}

// One start: the program's share of a core (percent) over the idle time, or a negative value.
double IdleOnce(const std::string& program, const std::string& display, int port, const std::string& jackServer,
                const char* label)
{
    bench::ProgramHome home("tf-idle", display, port);
    if (!home.ok())
        return -1.0;
    // ALSA's default device discards what it is given, at any pace.
    std::ofstream(home.home() / ".asoundrc") << "pcm.!default { type null }\n";
    std::vector<std::string>& env = home.env();
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const std::string& e) { return e.rfind("JACK_DEFAULT_SERVER=", 0) == 0; }),
              env.end());
    env.push_back("JACK_DEFAULT_SERVER=" + jackServer);

    const pid_t pid = bench::Spawn({program}, env);
    double pct = -1.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ready = false;
    while (pid > 0 && std::chrono::steady_clock::now() < deadline && !ready) {
        ready = bench::LogHas(home.log(), "Main window init done");
        int status = 0;
        if (!ready && waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ready) {
        std::this_thread::sleep_for(std::chrono::seconds(kIdleSettleSeconds));
        const fs::path stat = "/proc/" + std::to_string(pid) + "/stat";
        const auto threadsBefore = IdleThreadTicks(pid);
        const long long before = IdleTicks(stat);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
        const long long after = IdleTicks(stat);
        const auto threadsAfter = IdleThreadTicks(pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (before >= 0 && after >= before)
            pct = 100.0 * double(after - before) / double(sysconf(_SC_CLK_TCK)) / wall;
        std::vector<std::pair<long long, std::string>> busiest;
        for (const auto& [name, ticks] : threadsAfter)
            if (auto it = threadsBefore.find(name); it != threadsBefore.end())
                busiest.emplace_back(ticks - it->second, name);
        std::sort(busiest.rbegin(), busiest.rend());
        std::fprintf(stderr, "%s: %.1f %% of a core; busiest threads:", label, pct);
        for (size_t i = 0; i < busiest.size() && i < 4; ++i)
            std::fprintf(stderr, " %s %.1f %%", busiest[i].second.c_str(),
                         100.0 * double(busiest[i].first) / double(sysconf(_SC_CLK_TCK)) / wall);
        std::fprintf(stderr, "\n");
    }
    bench::Stop(pid);
    return pct;
}

void BM_IdleCpu(benchmark::State& state)
{
    const std::string program = bench::ProgramPath();
    if (program.empty() || !fs::exists(program)) {
        state.SkipWithError("TenorfieldPro6 not found beside the benchmark");
        return;
    }
    bench::ProgramDisplay display;
    const int port = bench::ClosedPort();
    double alsa = -1.0, jack = -1.0;
    for (auto _ : state) {
        // No server under this name: JACK offers nothing, ALSA's null device plays.
        alsa = IdleOnce(program, display.Name(), port, "tf-idle-none-" + std::to_string(getpid()), "ALSA null");
        const bench::DummyJackServer server("tf-idle");
        if (!server.Running()) {
            state.SkipWithError("jackd did not start a dummy server");
            return;
        }
        jack = IdleOnce(program, display.Name(), port, server.Name(), "JACK dummy");
    }
    if (alsa < 0 || jack < 0) {
        state.SkipWithError("the program did not reach its main window");
        return;
    }
    state.counters["idle_cpu_alsa_null_pct"] = alsa;
    state.counters["idle_cpu_jack_dummy_pct"] = jack;
    state.counters["idle_cpu_pct"] = std::max(alsa, jack);
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
