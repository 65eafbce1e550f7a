// The program run as a person runs it, for the tests that start it: its own home and XDG folders, the debug log
// switched on, ended by its process id (a termination request, as a session's end sends it). Its user has turned
// the weekly update check off (unless the test's home says otherwise), so that no start reaches the update server.
#pragma once

#include "SPrefs.h"
#include "SString.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tf::test {

// The folder of the program's data, log file and debug options below a home folder.
inline std::filesystem::path ProgramDataFolder(const std::filesystem::path& home)
{
    return home / ".local/share" / "Orvalon Software Inc";
}

// Switches the debug log on for the program started with that home.
inline void EnableProgramLog(const std::filesystem::path& home)
{
    std::filesystem::create_directories(ProgramDataFolder(home));
    std::ofstream(ProgramDataFolder(home) / "debugoptions.txt") << "logging = on\n";
}

// The lines of the program's log file, without empty lines.
inline std::vector<std::string> ProgramLogLines(const std::filesystem::path& home)
{
    std::vector<std::string> lines;
    std::ifstream in(ProgramDataFolder(home) / "logfile.txt");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// The settings of the user of a home, written as the program reads them: its settings key, below the home's
// configuration folder.
class ProgramUserSettings : public SPrefs {
public:
    explicit ProgramUserSettings(const std::filesystem::path& home)
        : SPrefs(kPrefDomainCurrentUser), m_Config("XDG_CONFIG_HOME", (home / ".config").string())
    {
        SetKeyPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    }
    void Purge() override {}

private:
    ScopedEnv m_Config; // the key opens below the home while the object lives
};

// Turns the weekly update check off for the user of the home, as the preferences' Internet page does, unless
// the home's settings decide already.
inline void TurnOffAutomaticUpdates(const std::filesystem::path& home)
{
    ProgramUserSettings settings(home);
    const SString key(u"auto_update");
    if (settings.GetBooleanValue(key) == SPrefs::kMissingBoolean)
        settings.SetBooleanValue(key, false);
}

// Switches the store's welcome window at start-up off for the user of the home, as its "Don't show again"
// does, unless the home's settings decide already.
inline void TurnOffStoreConnect(const std::filesystem::path& home)
{
    ProgramUserSettings settings(home);
    const SString key(u"dont_show_store_connect");
    if (settings.GetBooleanValue(key) == SPrefs::kMissingBoolean)
        settings.SetBooleanValue(key, true);
}

// The runtime folder of the program started with that home: private to the test, so that no program of
// another test or test run is taken for this one's running instance.
inline std::filesystem::path ProgramRuntimeFolder(const std::filesystem::path& home)
{
    return home / ".runtime";
}

// Makes the runtime folder of the program started with that home, open to its user alone as a session's is.
inline void MakeProgramRuntimeFolder(const std::filesystem::path& home)
{
    std::filesystem::create_directories(ProgramRuntimeFolder(home));
    std::filesystem::permissions(ProgramRuntimeFolder(home), std::filesystem::perms::owner_all);
}

// The program, started with the test's home folders (and any further variables and arguments); stopped and
// waited for when the object goes.
class RunningProgram {
public:
    explicit RunningProgram(const std::filesystem::path& home,
                            const std::vector<std::pair<std::string, std::string>>& extra = {},
                            const std::vector<std::string>& arguments = {})
    {
        TurnOffAutomaticUpdates(home);
        TurnOffStoreConnect(home);
        MakeProgramRuntimeFolder(home);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            bool replaced = entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0;
            for (const auto& [name, value] : extra)
                replaced = replaced || entry.rfind(name + "=", 0) == 0;
            if (!replaced)
                env.push_back(entry);
        }
        env.push_back("HOME=" + home.string());
        env.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
        env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
        env.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
        env.push_back("XDG_RUNTIME_DIR=" + ProgramRuntimeFolder(home).string());
        for (const auto& [name, value] : extra)
            env.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = std::string(TF_BINARY_DIR) + "bin/TenorfieldPro6";
        std::vector<std::string> args = arguments;
        std::vector<char*> argv{program.data()};
        for (std::string& argument : args)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // The program ends with the test's process, also when that dies without running its destructors (a
        // crash, or Xlib's exit on an X error): left running it would hold CTest's output open, and the suite
        // would wait out its time-out.
        const pid_t parent = getpid();
        const pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        m_Pid = child > 0 ? child : -1;
    }
    ~RunningProgram() { Terminate(); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return m_Pid > 0; }
    pid_t Pid() const { return m_Pid; }
    bool StillRunning()
    {
        Reap(false);
        return m_Pid > 0 && !m_bEnded;
    }
    // Asks the program to quit and waits for it (killing it after 20 s); its exit status, or -1 when it did not
    // end by itself.
    int Terminate()
    {
        if (m_Pid <= 0)
            return -1;
        if (!m_bEnded)
            kill(m_Pid, SIGTERM);
        return WaitForExit(std::chrono::seconds(20));
    }
    // Waits for the program to end by itself; its exit status, or -1 when it was still running.
    int WaitForExit(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!m_bEnded && std::chrono::steady_clock::now() < deadline) {
            Reap(false);
            if (!m_bEnded)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!m_bEnded) {
            kill(m_Pid, SIGKILL);
            Reap(true);
            return -1;
        }
        return WIFEXITED(m_Status) ? WEXITSTATUS(m_Status) : -1;
    }

private:
    void Reap(bool block)
    {
        if (m_Pid <= 0 || m_bEnded)
            return;
        if (waitpid(m_Pid, &m_Status, block ? 0 : WNOHANG) == m_Pid)
            m_bEnded = true;
    }

    pid_t m_Pid = -1;
    int m_Status = 0;
    bool m_bEnded = false;
};

// Polls until done or the program ends or the time-out passes; true when done.
inline bool WaitForProgram(RunningProgram& program, const std::function<bool()>& done,
                           std::chrono::seconds timeout = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done())
            return true;
        if (!program.StillRunning())
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// How many document views the program has made: each makes one elements pane.
inline size_t ProgramDocumentViews(const std::filesystem::path& home)
{
    const std::vector<std::string> lines = ProgramLogLines(home);
    return size_t(std::count(lines.begin(), lines.end(), "Timeline view elements window create"));
}

// Whether the program's stored settings below a home hold the text.
inline bool ProgramSettingsMention(const std::filesystem::path& home, const std::string& text)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home / ".config"))
        if (entry.is_regular_file() && ReadFileBytes(entry.path()).find(text) != std::string::npos)
            return true;
    return false;
}

inline bool ProgramLogHas(const std::filesystem::path& home, const std::string& text)
{
    for (const std::string& line : ProgramLogLines(home))
        if (line == text)
            return true;
    return false;
}

} // namespace tf::test
