// Helpers of the plug-in pipe's tests: a counter of disconnect callbacks that
// a test can wait on, and plugin_host_peer, the stand-in host plug-in, started
// with its arguments and read line by line.
#pragma once

#include "TestProcess.h"
#include "WPipeController.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace tf::test {

// Counts disconnect callbacks and lets a test wait for one.
class PipeDisconnects {
public:
    void Attach(WPipeController& pipe)
    {
        pipe.SetDisconnectCallback([this](void* argument) {
            std::lock_guard lock(m_Mutex);
            ++m_Count;
            m_NullArgument = m_NullArgument && argument == nullptr;
            m_Changed.notify_all();
        });
    }
    bool WaitFor(int count, int timeoutMs = 5000)
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_Count >= count; });
    }
    int Count()
    {
        std::lock_guard lock(m_Mutex);
        return m_Count;
    }
    bool AllNull()
    {
        std::lock_guard lock(m_Mutex);
        return m_NullArgument;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Count = 0;
    bool m_NullArgument = true;
};

// plugin_host_peer serving the pipe in the test's runtime folder (the
// environment's XDG_RUNTIME_DIR). Without "--window" among the arguments it
// shows no window, so that it never disturbs tests on the screen.
class PluginHostPeer : public TestProcess {
public:
    explicit PluginHostPeer(const std::vector<std::string>& arguments) : TestProcess(CommandLine(arguments), true)
    {
        m_ReadyLine = ReadLine(10000);
    }
    bool Ready() const { return m_ReadyLine.rfind("ready ", 0) == 0; }
    const std::string& ReadyLine() const { return m_ReadyLine; }

private:
    static std::vector<std::string> CommandLine(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command{std::string(TF_BINARY_DIR) + "bin/plugin_host_peer"};
        bool window = false;
        for (const std::string& argument : arguments) {
            if (argument == "--window")
                window = true;
            else
                command.push_back(argument);
        }
        if (!window)
            command.push_back("--no-window");
        return command;
    }

    std::string m_ReadyLine;
};

} // namespace tf::test
