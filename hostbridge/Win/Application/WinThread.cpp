#include "WinThread.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

WinThread::WinThread() = default;

WinThread::~WinThread()
{
    // A derived class has stopped its thread already; this only catches one that did not.
    StopThread();
    if (m_ShutdownFd >= 0)
        ::close(m_ShutdownFd);
}

void WinThread::ShutdownThread()
{
    SignalShutdown();
}

bool WinThread::CreateThread(const char16_t* name)
{
    if (m_Thread.joinable())
        return false;
    SetThreadName(name);
    if (m_ShutdownFd < 0)
        m_ShutdownFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_ShutdownFd < 0)
        return false;
    try {
        m_Thread = std::thread(&WinThread::threadProc, this);
    } catch (const std::system_error&) {
        return false;
    }
    m_ThreadId = m_Thread.get_id();
    return true;
}

void WinThread::StopThread()
{
    if (!m_Thread.joinable())
        return;
    SignalShutdown();
    if (m_Thread.get_id() == std::this_thread::get_id()) {
        m_Thread.detach(); // the thread ends itself; it cannot wait for itself
        return;
    }
    m_Thread.join();
}

void WinThread::SetThreadName(const char16_t* name)
{
    std::memset(m_Name, 0, sizeof m_Name);
    if (name == nullptr)
        return;
    for (size_t i = 0; i + 1 < kNameUnits && name[i] != 0; ++i)
        m_Name[i] = name[i];
}

bool WinThread::IsShutdownSignalled() const
{
    return WaitForShutdown(0);
}

bool WinThread::WaitForShutdown(int timeoutMs) const
{
    if (m_ShutdownFd < 0)
        return true;
    pollfd entry{m_ShutdownFd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready >= 0)
            return ready > 0;
        if (errno != EINTR)
            return true;
    }
}

void WinThread::SignalShutdown()
{
    if (m_ShutdownFd < 0)
        return;
    const uint64_t one = 1;
    // The counter only grows; one write is enough to wake every waiter for good.
    while (::write(m_ShutdownFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WinThread::threadProc(WinThread* self)
{
    // The system keeps 15 bytes of a thread's name: enough to tell the threads apart in a debugger.
    std::string shortName;
    for (size_t i = 0; i < kNameUnits && self->m_Name[i] != 0 && shortName.size() < 15; ++i)
        shortName += self->m_Name[i] < 0x80 ? char(self->m_Name[i]) : '?';
    if (!shortName.empty())
        ::pthread_setname_np(::pthread_self(), shortName.c_str());

    if (self->PrepareThread()) {
        self->RunThread();
        self->m_ExitCode = 0;
    } else {
        self->ShutdownThread();
        self->m_ExitCode = 1;
    }
}
