// Runs tools/online_peer, the HTTPS stand-in of the maker's web services, for one
// test or suite: a folder of fixtures it serves, its certificate (handed to the
// download layer as the one authority trusted) and its request log.
//
// The peer is started with its own stdin pipe: it stops when the pipe closes, so
// it never outlives the test process. The destructor ends it by its process id and
// puts the download layer back on the system's certificates.
#pragma once

#include "SHttpTransfer.h"
#include "TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace tf::test {

class OnlinePeer {
public:
    OnlinePeer()
    {
        std::filesystem::create_directories(Root());
        // One literal: the path is known when the test is compiled.
        const std::string program = TF_BINARY_DIR "bin/online_peer";
        int output[2];
        int input[2];
        if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(input, O_CLOEXEC) != 0)
            throw std::runtime_error("online_peer: no pipes");
        const std::vector<std::string> args = {program,       "--root", Root().string(), "--cert",
                                               Certificate(), "--log",  LogPath(),       "--watch-stdin"};
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // Only async-signal-safe calls between fork and exec.
        m_Pid = ::fork();
        if (m_Pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_Input = input[1];
        const std::string line = ReadLine(output[0]);
        ::close(output[0]);
        if (m_Pid < 0 || line.rfind("port=", 0) != 0) {
            Stop();
            throw std::runtime_error("online_peer did not start: " + line);
        }
        m_Port = std::stoi(line.substr(5));
        SHttpTransfer::SetCertificateAuthorityFile(SString::FromUTF8(Certificate()));
    }
    ~OnlinePeer()
    {
        SHttpTransfer::SetCertificateAuthorityFile(SString());
        Stop();
    }
    OnlinePeer(const OnlinePeer&) = delete;
    OnlinePeer& operator=(const OnlinePeer&) = delete;

    // The folder whose files the peer serves.
    std::filesystem::path Root() const { return m_Dir.path() / "www"; }
    std::string Certificate() const { return (m_Dir.path() / "peer.pem").string(); }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(m_Port) + path; }
    int Port() const { return m_Port; }

    // Writes a fixture file (folders made as needed).
    void Put(const std::string& path, const std::string& bytes) const
    {
        const std::filesystem::path file = Root() / path;
        std::filesystem::create_directories(file.parent_path());
        WriteFileBytes(file, bytes);
    }
    void Remove(const std::string& path) const { std::filesystem::remove(Root() / path); }
    // Holds the answers for the path back until Release (the peer stays silent meanwhile).
    void Hold(const std::string& path) const { Put(path + ".hold", std::string()); }
    void Release(const std::string& path) const { Remove(path + ".hold"); }

    // The log's lines, "METHOD target status", in the order answered.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(LogPath());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // How many requests for the target were answered.
    int RequestsFor(const std::string& target) const
    {
        int count = 0;
        for (const std::string& line : Requests()) {
            const size_t first = line.find(' ');
            if (line.compare(first + 1, target.size() + 1, target + " ") == 0)
                ++count;
        }
        return count;
    }

private:
    std::string LogPath() const { return (m_Dir.path() / "requests.log").string(); }

    static std::string ReadLine(int fd)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd waiting{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[256];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            line.append(buffer, static_cast<size_t>(got));
        }
        return line.substr(0, line.find('\n'));
    }

    void Stop()
    {
        // Answers still held back are let go, so that the peer can end.
        std::error_code error;
        std::vector<std::filesystem::path> holds;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Root(), error))
            if (entry.path().extension() == ".hold")
                holds.push_back(entry.path());
        for (const std::filesystem::path& hold : holds)
            std::filesystem::remove(hold, error);
        if (m_Input >= 0)
            ::close(m_Input);
        m_Input = -1;
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGTERM);
            int status = 0;
            ::waitpid(m_Pid, &status, 0);
        }
        m_Pid = -1;
    }

    ScopedTempDir m_Dir;
    pid_t m_Pid = -1;
    int m_Input = -1;
    int m_Port = 0;
};

} // namespace tf::test
