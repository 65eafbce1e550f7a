// Helpers of the plug-in pipe's tests: a counter of disconnect callbacks that
// a test can wait on, and plugin_host_peer, the stand-in host plug-in (see
// PluginHostPeer.h).
#pragma once

#include "PluginHostPeer.h"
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

} // namespace tf::test
