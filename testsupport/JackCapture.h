// Recording what JACK's dummy device plays, for the tests that compare a
// playback with the offline mix: a JACK server of the test's own, a client
// that records the device's output, and the comparison of the recording with
// the mix cycle by cycle.
//
// Needs libjack (linked with JUCE) and a JUCE message manager.
#pragma once

#include "JackDevice.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tf::test {

// A JACK server of the test's own on the dummy back end (as scripts/test.sh
// starts the shared one), stopped when the object goes; meanwhile it is the
// process's default server (JACK_DEFAULT_SERVER).
class OwnJackServer {
public:
    explicit OwnJackServer(int sampleRate = 48000) : m_Name("tenorfield-own-" + std::to_string(::getpid()))
    {
        // A jackd that ends before it serves (a loaded machine) is started again, twice at most.
        for (int attempt = 0; attempt < 3 && !m_bRunning; ++attempt) {
            if (!Spawn(sampleRate))
                break;
            m_bRunning = WaitUntilServing();
        }
        // The process's JACK clients (the device manager's, a capture's) go to this server while it lives.
        if (const char* before = std::getenv("JACK_DEFAULT_SERVER"))
            m_Before = before;
        ::setenv("JACK_DEFAULT_SERVER", m_Name.c_str(), 1);
        m_bDefault = true;
    }
    ~OwnJackServer()
    {
        if (m_bDefault && m_Before)
            ::setenv("JACK_DEFAULT_SERVER", m_Before->c_str(), 1);
        else if (m_bDefault)
            ::unsetenv("JACK_DEFAULT_SERVER");
        Stop();
        // The server's log stays beside a failed test (what it said of xruns and clients).
        if (::testing::Test::HasFailure())
            std::fprintf(stderr, "the test's JACK server logged to %s\n", LogPath().c_str());
        else
            std::remove(LogPath().c_str());
    }
    OwnJackServer(const OwnJackServer&) = delete;
    OwnJackServer& operator=(const OwnJackServer&) = delete;

    bool Running() const { return m_bRunning; }
    const std::string& Name() const { return m_Name; }
    // What happened, for a failure's message: how each start ended and what jackd printed last.
    std::string Report() const
    {
        std::string text = m_Starts;
        if (FILE* log = std::fopen(LogPath().c_str(), "r")) {
            char line[512];
            std::vector<std::string> lines;
            while (std::fgets(line, sizeof line, log) != nullptr)
                lines.emplace_back(line);
            std::fclose(log);
            text += "; jackd printed:\n";
            for (size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
                text += lines[i];
        }
        return text;
    }

private:
    std::string LogPath() const { return (std::filesystem::temp_directory_path() / (m_Name + ".log")).string(); }

    bool Spawn(int sampleRate)
    {
        const std::string rate = std::to_string(sampleRate);
        // As scripts/test.sh starts it: a late client is waited for up to 5 s.
        const char* argv[] = {"jackd", "--no-realtime", "-t", "5000", "-n",   m_Name.c_str(), "-d", "dummy",
                              "-r",    rate.c_str(),    "-p", "256",  nullptr};
        const std::string log = LogPath();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = posix_spawnp(&m_Pid, "jackd", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned == 0)
            return true;
        m_Pid = -1;
        m_Starts += "jackd could not be started (error " + std::to_string(spawned) + ")";
        return false;
    }

    // Asks the server whether it serves until it does, its jackd ends, or 30 s pass (a loaded machine starts
    // it late). jack_wait's own wait is not used: it gives up when the server answers while still starting.
    bool WaitUntilServing()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const std::string check = "jack_wait -s '" + m_Name + "' -c 2>/dev/null";
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
                m_Pid = -1;
                m_Starts += "jackd ended before it served (status " + std::to_string(status) + "); ";
                return false;
            }
            if (Serving(check))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        m_Starts += "jackd did not serve within 30 s; ";
        return false;
    }

    // jack_wait -c exits with 0 either way: its answer is what it prints.
    static bool Serving(const std::string& check)
    {
        FILE* answer = ::popen(check.c_str(), "r");
        if (answer == nullptr)
            return false;
        char line[64] = {};
        const bool running = std::fgets(line, sizeof line, answer) != nullptr && std::string(line) == "running\n";
        ::pclose(answer);
        return running;
    }

    void Stop()
    {
        if (m_Pid <= 0)
            return;
        ::kill(m_Pid, SIGTERM);
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
        m_Pid = -1;
    }

    std::string m_Name;
    std::optional<std::string> m_Before;
    pid_t m_Pid = -1;
    bool m_bRunning = false;
    bool m_bDefault = false;
    std::string m_Starts;
};

// A JACK client of the test that records whatever the engine's output ports
// send to the sound card: its two inputs are connected to every port that
// feeds the server's first two playback ports, so it hears what the device
// plays, frame for frame, from the cycle it starts recording on.
class JackCapture {
public:
    explicit JackCapture(size_t frames)
    {
        for (auto& channel : m_Frames)
            channel.assign(frames, 0.0f);
        jack_status_t status{};
        m_Client = jack_client_open("tf-capture", JackNoStartServer, &status);
        if (m_Client == nullptr)
            return;
        for (int c = 0; c < 2; ++c)
            m_In[c] = jack_port_register(m_Client, ("in_" + std::to_string(c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                         JackPortIsInput, 0);
        jack_set_process_callback(m_Client, &JackCapture::Process, this);
        jack_set_client_registration_callback(m_Client, &JackCapture::ClientRegistration, this);
        jack_set_xrun_callback(m_Client, &JackCapture::Xrun, this);
        if (jack_activate(m_Client) != 0) {
            jack_client_close(m_Client);
            m_Client = nullptr;
        }
    }
    ~JackCapture()
    {
        if (m_Client != nullptr) {
            jack_deactivate(m_Client);
            jack_client_close(m_Client);
        }
    }
    JackCapture(const JackCapture&) = delete;
    JackCapture& operator=(const JackCapture&) = delete;

    bool IsOpen() const { return m_Client != nullptr; }
    // The server's cycle: the recording grows by whole cycles.
    size_t CycleFrames() const { return m_Client != nullptr ? jack_get_buffer_size(m_Client) : 0; }
    // Connects every source of the server's playback port c + 1 to input c; the number of connections made.
    // A client sees a connection only once the server switched to the graph that holds it (at the start of a
    // cycle, later when the server runs late): both ports are waited for, up to 30 s (a loaded machine
    // switches late).
    int ConnectToPlayedOutput()
    {
        std::vector<std::string> sources[2];
        const auto until = juce::Time::getMillisecondCounter() + 30000;
        while (true) {
            for (int c = 0; c < 2; ++c) {
                sources[c].clear();
                jack_port_t* sink = jack_port_by_name(m_Client, ("system:playback_" + std::to_string(c + 1)).c_str());
                const char** names = sink != nullptr ? jack_port_get_all_connections(m_Client, sink) : nullptr;
                for (const char** name = names; name != nullptr && *name != nullptr; ++name)
                    sources[c].emplace_back(*name);
                jack_free(names);
            }
            if ((!sources[0].empty() && !sources[1].empty()) || juce::Time::getMillisecondCounter() > until)
                break;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        }
        int made = 0;
        for (int c = 0; c < 2; ++c)
            for (const std::string& source : sources[c])
                made += jack_connect(m_Client, source.c_str(), jack_port_name(m_In[c])) == 0 ? 1 : 0;
        // Recording starts once the server runs the graph with these connections.
        while ((jack_port_connected(m_In[0]) == 0 || jack_port_connected(m_In[1]) == 0) &&
               juce::Time::getMillisecondCounter() < until + 30000)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        return made;
    }
    // The connections to the capture's two inputs (0 once they were dropped).
    int Connections() const
    {
        return m_Client != nullptr ? jack_port_connected(m_In[0]) + jack_port_connected(m_In[1]) : 0;
    }
    // Clients of the server that opened or closed since the capture started
    // (the server tells each client; counted when the notice arrives).
    int ClientsComeOrGone() const { return m_ClientChanges.load(); }
    void Record(bool on) { m_Recording.store(on); }
    // Empties the recording and the xrun count (while not recording) for another take.
    void Restart()
    {
        m_Written.store(0);
        m_Xruns.store(0);
    }
    // The cycles the server ran late since the capture opened or restarted. The test servers run without
    // real-time scheduling: on a loaded machine a late cycle may reach the recorder half written.
    int Xruns() const { return m_Xruns.load(); }
    size_t Recorded() const { return m_Written.load(); }
    const std::vector<float>& Channel(int c) const { return m_Frames[size_t(c)]; }

private:
    static int Process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<JackCapture*>(arg);
        if (!self->m_Recording.load())
            return 0;
        const size_t at = self->m_Written.load();
        const size_t n = std::min<size_t>(frames, self->m_Frames[0].size() - at);
        for (int c = 0; c < 2; ++c) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(self->m_In[c], frames));
            std::copy(in, in + n, self->m_Frames[size_t(c)].begin() + std::ptrdiff_t(at));
        }
        self->m_Written.store(at + n);
        return 0;
    }

    static void ClientRegistration(const char*, int, void* arg) { ++static_cast<JackCapture*>(arg)->m_ClientChanges; }
    static int Xrun(void* arg)
    {
        ++static_cast<JackCapture*>(arg)->m_Xruns;
        return 0;
    }

    jack_client_t* m_Client = nullptr;
    std::atomic<int> m_ClientChanges{0};
    std::atomic<int> m_Xruns{0};
    jack_port_t* m_In[2] = {nullptr, nullptr};
    std::vector<float> m_Frames[2];
    std::atomic<bool> m_Recording{false};
    std::atomic<size_t> m_Written{0};
};

// The first frame of either channel whose level is above the silence the engine plays before its start.
inline size_t FirstSound(const std::vector<float>& left, const std::vector<float>& right, size_t frames)
{
    for (size_t i = 0; i < frames; ++i)
        if (std::fabs(left[i]) > 1e-4f || std::fabs(right[i]) > 1e-4f)
            return i;
    return frames;
}

// How a recording of the device matched the mix it played.
struct CycleMatch {
    size_t exact = 0;  // cycles equal to the mix to the bit
    size_t slips = 0;  // of those, cycles found after the server dropped or repeated one
    size_t strays = 0; // cycles that are no part of the mix
};

// Compares the recording with the mix, whose first `played` frames were
// played: the first sound of each aligns them, and each whole cycle of the
// recording must be the mix to the bit. The server on this machine runs
// without real-time scheduling and drops or repeats a cycle when it runs late
// (its xruns), and a recorder that runs late misses cycles: such a cycle is
// counted, and the cycles after it must go on exactly from where the device
// went on.
inline CycleMatch MatchCycles(const JackCapture& capture, const std::vector<float>& mixLeft,
                              const std::vector<float>& mixRight, size_t played)
{
    CycleMatch match;
    const size_t mixStart = FirstSound(mixLeft, mixRight, played);
    const size_t recordStart = FirstSound(capture.Channel(0), capture.Channel(1), capture.Recorded());
    if (mixStart >= played || recordStart >= capture.Recorded())
        return match;
    const auto cycleEquals = [&](size_t recorded, long mixed) {
        if (mixed < 0 || size_t(mixed) + capture.CycleFrames() > played)
            return false;
        for (size_t i = 0; i < capture.CycleFrames(); ++i)
            if (capture.Channel(0)[recorded + i] != mixLeft[size_t(mixed) + i] ||
                capture.Channel(1)[recorded + i] != mixRight[size_t(mixed) + i])
                return false;
        return true;
    };
    const long cycle = long(capture.CycleFrames());
    long offset = long(recordStart) - long(mixStart); // where the mix's frame 0 lies in the recording
    for (size_t at = size_t(std::max(offset, 0L)) / size_t(cycle) * size_t(cycle);
         at + size_t(cycle) <= capture.Recorded() && long(at) - offset + cycle <= long(played); at += size_t(cycle)) {
        if (long(at) - offset < 0)
            continue;
        if (cycleEquals(at, long(at) - offset)) {
            ++match.exact;
            continue;
        }
        // A late server repeats a cycle or two; a late recorder misses
        // cycles, however many it slept through: the rest of the mix is
        // searched.
        bool found = false;
        const long ahead = (long(played) - (long(at) - offset)) / cycle;
        for (long k = -4; k <= ahead && !found; ++k)
            if (k != 0 && cycleEquals(at, long(at) - offset + k * cycle)) {
                offset -= k * cycle;
                found = true;
            }
        ++(found ? match.slips : match.strays);
        match.exact += found ? 1 : 0;
    }
    return match;
}

// Matches the last take with the mix, and plays again (take(): records one
// more, false when it could not) while a take had cycles that are no part of
// the mix and the server ran late during it, up to three takes in all: a cycle
// the server ran late may reach the recorder half written.
template <typename Take>
CycleMatch MatchCleanTake(JackCapture& capture, Take take, const std::vector<float>& mixLeft,
                          const std::vector<float>& mixRight, size_t played)
{
    CycleMatch match = MatchCycles(capture, mixLeft, mixRight, played);
    for (int takes = 1; match.strays > 0 && capture.Xruns() > 0 && takes < 3 && take(); ++takes)
        match = MatchCycles(capture, mixLeft, mixRight, played);
    return match;
}

} // namespace tf::test
