/*
 * Three signals share one handler, which passes each arrival to the message thread through a
 * non-blocking pipe. A signal handler gets no object pointer, so it reads the pipe's writing end
 * from a file-level atomic, while the object keeps the reading end and the callback. Install
 * readies the pipe, the atomic and the watcher before it sets the handlers; Uninstall first
 * restores the default actions, then removes the watcher and closes both ends.
 */
#include "TNRAppQuitSignal.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kTNRAppQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's writing end, for the handler; -1 while none is installed.
std::atomic<int> s_TNRAppQuitWriteFd{-1};

extern "C" void TNRAppOnQuitSignal(int)
{
    // The handler can interrupt code between a failed call and its look at errno, and write may
    // change the value, so it is put back before returning.
    const int saved = errno;
    const int fd = s_TNRAppQuitWriteFd.load();
    if (fd >= 0) {
        const char byte = 'q';
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

TNRAppQuitSignal::~TNRAppQuitSignal()
{
    Uninstall();
}

bool TNRAppQuitSignal::Install(std::function<void()> onQuit)
{
    if (IsInstalled() || s_TNRAppQuitWriteFd.load() >= 0)
        return false;
    int fds[2] = {-1, -1};
    // Neither end blocks: a full pipe drops the byte (a quit is asked already),
    // and reading stops at an empty one.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_OnQuit = std::move(onQuit);
    m_ReadFd = fds[0];
    s_TNRAppQuitWriteFd.store(fds[1]);
    juce::LinuxEventLoop::registerFdCallback(m_ReadFd, [this](int fd) {
        char bytes[16];
        bool signalled = false;
        // One wake-up may stand for several bytes; emptying the pipe turns them into one quit.
        for (ssize_t n; (n = ::read(fd, bytes, sizeof bytes)) > 0;)
            signalled = true;
        if (!signalled || m_bIgnoring)
            return;
        // Set before the call, so a signal that arrives while m_OnQuit runs a nested loop does not
        // start it again.
        m_bIgnoring = true;
        if (m_OnQuit)
            m_OnQuit();
    });
    struct sigaction action {};
    action.sa_handler = TNRAppOnQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kTNRAppQuitSignals)
        sigaction(signal, &action, nullptr);
    return true;
}

void TNRAppQuitSignal::Uninstall()
{
    if (!IsInstalled())
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kTNRAppQuitSignals)
        sigaction(signal, &action, nullptr);
    juce::LinuxEventLoop::unregisterFdCallback(m_ReadFd);
    // The number is withdrawn before it is closed, so a handler entered later finds -1 and writes
    // nothing.
    const int writeFd = s_TNRAppQuitWriteFd.exchange(-1);
    if (writeFd >= 0)
        ::close(writeFd);
    ::close(m_ReadFd);
    m_ReadFd = -1;
}
