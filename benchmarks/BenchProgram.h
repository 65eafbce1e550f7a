// Pieces of the benchmarks that start the program itself: its path beside
// the benchmark, starting and ending a process by its id, a loopback port on
// which nothing listens, the program's debug log, and an X server of the
// benchmark's own when none is set, and a JACK server of its own.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

// The program (TenorfieldPro6) beside this benchmark.
inline std::string ProgramPath()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    self[n] = 0;
    return (std::filesystem::path(self).parent_path() / "TenorfieldPro6").string();
}

// Starts argv with exactly env; the process id, or -1.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool quiet = false)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Ends the process by its id (SIGTERM, then SIGKILL after 10 s).
inline void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 400; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// A loopback port that was free a moment ago: nothing listens there.
inline int ClosedPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 9;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

// Whether a line of the log starts with text.
inline bool LogHas(const std::filesystem::path& log, const std::string& text)
{
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(text, 0) == 0)
            return true;
    return false;
}

// The environment of this process without HOME, the XDG folders and DISPLAY,
// which a start of the program gets of its own.
inline std::vector<std::string> EnvironmentWithoutHome()
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0)
            env.push_back(entry);
    }
    return env;
}

// A fresh home folder for one start of the program (a new user's): debug
// options with logging on and the online services at a loopback port on
// which nothing listens, and the environment that points the program at it
// and at display. The folder goes with the object; ok() is false when it
// could not be made.
class ProgramHome {
public:
    ProgramHome(const std::string& prefix, const std::string& display, int port)
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        if (made == nullptr)
            return;
        m_Home = made;
        m_Data = m_Home / ".local/share" / "Orvalon Software Inc";
        std::filesystem::create_directories(m_Data);
        std::ofstream(m_Data / "debugoptions.txt")
            << "logging = on\nserver = testing\ntesting_host = 127.0.0.1:" << port << "\n";
        m_Env = EnvironmentWithoutHome();
        m_Env.push_back("HOME=" + m_Home.string());
        m_Env.push_back("XDG_DATA_HOME=" + (m_Home / ".local/share").string());
        m_Env.push_back("XDG_CONFIG_HOME=" + (m_Home / ".config").string());
        m_Env.push_back("XDG_CACHE_HOME=" + (m_Home / ".cache").string());
        // A runtime folder of its own: a program running elsewhere for this user is not this start's instance.
        std::filesystem::create_directories(m_Home / ".runtime");
        std::filesystem::permissions(m_Home / ".runtime", std::filesystem::perms::owner_all);
        m_Env.push_back("XDG_RUNTIME_DIR=" + (m_Home / ".runtime").string());
        m_Env.push_back("DISPLAY=" + display);
    }
    ~ProgramHome()
    {
        std::error_code ec;
        if (!m_Home.empty())
            std::filesystem::remove_all(m_Home, ec);
    }
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    bool ok() const { return !m_Home.empty(); }
    const std::filesystem::path& home() const { return m_Home; }
    std::filesystem::path log() const { return m_Data / "logfile.txt"; }
    std::vector<std::string>& env() { return m_Env; }

private:
    std::filesystem::path m_Home, m_Data;
    std::vector<std::string> m_Env;
};

// Starts an X server of its own when none is set; stopped when the object goes.
class ProgramDisplay {
public:
    ProgramDisplay()
    {
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != 0) {
            m_Display = display;
            return;
        }
        for (int number = 91; number < 120 && m_Pid <= 0; ++number) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
                continue;
            m_Display = ":" + std::to_string(number);
            m_Pid = Spawn({"Xvfb", m_Display, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"},
                          {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")});
            for (int i = 0; i < 200 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~ProgramDisplay() { Stop(m_Pid); }
    ProgramDisplay(const ProgramDisplay&) = delete;
    ProgramDisplay& operator=(const ProgramDisplay&) = delete;
    const std::string& Name() const { return m_Display; }

private:
    std::string m_Display;
    pid_t m_Pid = -1;
};

// A JACK server on the dummy back end under a name of the benchmark's own
// (prefix and the process id), at 48 kHz with 512-frame cycles; stopped when
// the object goes. Running() once it answers its clients.
class DummyJackServer {
public:
    explicit DummyJackServer(const std::string& prefix) : m_Name(prefix + "-" + std::to_string(getpid()))
    {
        m_Pid = Spawn({"jackd", "--no-realtime", "-n", m_Name, "-d", "dummy", "-r", "48000", "-p", "512"},
                      EnvironmentWithoutHome(), true);
        if (m_Pid > 0)
            m_Running = std::system(("jack_wait -s '" + m_Name + "' -w -t 20 >/dev/null 2>&1").c_str()) == 0;
    }
    ~DummyJackServer() { Stop(m_Pid); }
    DummyJackServer(const DummyJackServer&) = delete;
    DummyJackServer& operator=(const DummyJackServer&) = delete;
    bool Running() const { return m_Running; }
    const std::string& Name() const { return m_Name; }

private:
    std::string m_Name;
    pid_t m_Pid = -1;
    bool m_Running = false;
};

} // namespace bench
