// A program that a test starts (a peer, a window manager), ended by its
// process id when the object goes away: its standard output is read line by
// line with time-outs. The program inherits the test's environment.
#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tf::test {

class TestProcess {
public:
    TestProcess(const std::vector<std::string>& arguments, bool readOutput)
    {
        int pipe[2] = {-1, -1};
        if (readOutput && ::pipe2(pipe, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (readOutput)
            posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&m_Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (readOutput) {
            ::close(pipe[1]);
            m_Output = pipe[0];
        }
    }
    ~TestProcess()
    {
        Stop(SIGTERM);
        if (m_Output >= 0)
            ::close(m_Output);
    }
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    bool Started() const { return m_Pid > 0; }
    pid_t Pid() const { return m_Pid; }

    // Sends the signal and waits for the program to end; its wait status, or -1 when none ran.
    int Stop(int signal)
    {
        if (m_Pid <= 0)
            return -1;
        ::kill(m_Pid, signal);
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        return status;
    }

    // The next line of output without its end; empty when none came in time.
    std::string ReadLine(int timeoutMs = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            const size_t newline = m_Buffer.find('\n');
            if (newline != std::string::npos) {
                std::string line = m_Buffer.substr(0, newline);
                m_Buffer.erase(0, newline + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0 || m_Output < 0)
                return {};
            pollfd fd{m_Output, POLLIN, 0};
            if (::poll(&fd, 1, int(left)) <= 0)
                return {};
            char bytes[512];
            const ssize_t got = ::read(m_Output, bytes, sizeof bytes);
            if (got <= 0)
                return {};
            m_Buffer.append(bytes, size_t(got));
        }
    }

private:
    pid_t m_Pid = -1;
    int m_Output = -1;
    std::string m_Buffer;
};

} // namespace tf::test
