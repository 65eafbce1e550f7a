/*
 * Decides by a file lock whether this process is the primary one, and if so serves records that
 * later starts send over a local socket. Claim alternates between trying the lock and handing over
 * until one works or the time is up. StartServing then runs a thread that polls the listener and a
 * wake pipe, and StopServing writes to that pipe, joins the thread and only then closes the
 * descriptors it was polling. The lock descriptor stays open until destruction, so the role
 * outlives the serving.
 */
#include "WSingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

WSingleInstance::WSingleInstance(std::string folder) : m_Folder(std::move(folder)) {}

WSingleInstance::~WSingleInstance()
{
    StopServing();
    if (m_LockFd >= 0)
        ::close(m_LockFd);
}

bool WSingleInstance::TryLock()
{
    if (m_LockFd < 0) {
        m_LockFd =
            ::open(WInstanceChannel::LockPath(m_Folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_LockFd < 0)
            return false;
    }
    // A signal may interrupt flock, which is no answer about the lock, so it is tried again. On a
    // real refusal the descriptor stays open for the next attempt.
    while (::flock(m_LockFd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

WSingleInstance::eRole WSingleInstance::Claim(const std::vector<uint8_t>& handOver, int timeoutMs)
{
    if (m_Folder.empty() || m_Role == kRolePrimary)
        return m_Role;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (TryLock()) {
            m_Role = kRolePrimary;
            // Only the lock holder touches the socket file: one left by a
            // program that crashed is ours to replace.
            const std::string socketPath = WInstanceChannel::SocketPath(m_Folder);
            ::unlink(socketPath.c_str());
            // A failed listen does not change the role: the process is still primary, but
            // IsListening is false and StartServing refuses.
            m_Listener = WLocalSocket::Listen(socketPath);
            return m_Role;
        }
        if (m_LockFd < 0) // the lock file itself cannot be made
            return m_Role = kRoleNone;
        const int left = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        // Checked after the lock attempt, so a time-out of 0 still tries the lock once but never
        // sends.
        if (left <= 0)
            return m_Role = kRoleFailed;
        if (WInstanceChannel::Send(m_Folder, handOver, left))
            return m_Role = kRoleHandedOver;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 50)));
    }
}

bool WSingleInstance::StartServing(RecordHandler onRecord, RefusalHandler onRefused)
{
    if (m_Role != kRolePrimary || !m_Listener.IsOpen() || m_Thread.joinable())
        return false;
    if (::pipe2(m_WakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_OnRecord = std::move(onRecord);
    m_OnRefused = std::move(onRefused);
    m_Thread = std::thread([this] { Serve(); });
    return true;
}

void WSingleInstance::StopServing()
{
    if (m_Thread.joinable()) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_WakeFds[1], &wake, 1);
        // Join before the pipe and the listener are closed: the thread uses both descriptors until
        // it returns.
        m_Thread.join();
    }
    for (int& fd : m_WakeFds)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    // Only a process that listened removes the socket file; a start that handed over must leave
    // the primary's file alone.
    if (m_Listener.IsOpen()) {
        m_Listener.Close();
        ::unlink(WInstanceChannel::SocketPath(m_Folder).c_str());
    }
}

void WSingleInstance::Serve()
{
    for (;;) {
        pollfd waits[2] = {{m_Listener.GetFd(), POLLIN, 0}, {m_WakeFds[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake pipe is looked at first, so a stop wins over a connection waiting at the same
        // time.
        if (waits[1].revents != 0)
            return;
        if ((waits[0].revents & POLLIN) == 0)
            continue;
        const WLocalSocket connection = m_Listener.Accept(0);
        if (connection.IsOpen())
            ServeConnection(connection);
    }
}

void WSingleInstance::ServeConnection(const WLocalSocket& connection)
{
    uid_t uid = 0;
    pid_t pid = 0;
    if (!connection.GetPeer(uid, pid) || uid != ::geteuid()) {
        if (m_OnRefused)
            m_OnRefused("a process of user " + std::to_string(uid) + " (pid " + std::to_string(pid) + ") was refused");
        return;
    }
    uint8_t header[WInstanceChannel::kHeaderSize];
    // A peer that only looks whether the program runs closes without a word.
    if (!connection.ReceiveAll(header, sizeof header, kReadTimeoutMs))
        return;
    uint32_t type = 0;
    uint32_t length = 0;
    WInstanceRecord record;
    bool ok = WInstanceChannel::DecodeHeader(header, type, length);
    if (ok) {
        std::vector<uint8_t> payload(length);
        ok = (length == 0 || connection.ReceiveAll(payload.data(), length, kReadTimeoutMs)) &&
             WInstanceChannel::DecodePayload(type, payload.data(), payload.size(), record);
    }
    if (!ok) {
        const uint8_t refused = WInstanceChannel::kAnswerRefused;
        connection.SendAll(&refused, 1, 0);
        if (m_OnRefused)
            m_OnRefused("a record of type " + std::to_string(type) + " and " + std::to_string(length) +
                        " bytes from pid " + std::to_string(pid) + " was refused");
        return;
    }
    // The handler runs before the answer is sent, so a slow handler keeps the sender waiting and
    // holds up the next connection.
    if (m_OnRecord)
        m_OnRecord(record);
    const uint8_t accepted = WInstanceChannel::kAnswerAccepted;
    connection.SendAll(&accepted, 1, kReadTimeoutMs);
}
