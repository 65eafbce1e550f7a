/*
 * Wraps Unix stream sockets with time-outs and asks the kernel and /proc about the process at the
 * other end. Listen and ListenAsOwner make sockets for Accept to wait on, while Connect and Accept
 * give connected ones for SendAll and ReceiveAll. The two transfers try the system call first and
 * poll only when it would block. Failing paths let the local socket's destructor close the
 * descriptor, which works because Close leaves errno as it was.
 */
#include "WLocalSocket.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Whether the task whose /proc stat file this is still runs: neither a zombie
// (nor dead) nor past the start of its exit (the kernel's PF_EXITING flag).
// A task that is gone, or whose file cannot be read, runs no more.
bool WLocalSocketTaskRuns(const std::string& statPath)
{
    std::ifstream file(statPath);
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // "pid (name) state ppid pgrp session tty tpgid flags ...": the name may hold anything, ')' too.
    const size_t nameEnd = stat.rfind(')');
    // A file that could not be opened gives an empty string and ends here.
    if (nameEnd == std::string::npos)
        return false;
    constexpr unsigned kExiting = 0x4; // PF_EXITING
    char state = 0;
    unsigned flags = 0;
    // The five skipped numbers run from ppid to tpgid and do not count in sscanf's result, so 2
    // means that both state and flags were read. For "42 (a) b) S 1 42 42 0 -1 4194304" the scan
    // starts after the last ')', giving state S and flags 0x400000; bit 0x4 is clear, so the task
    // runs.
    if (std::sscanf(stat.c_str() + nameEnd + 1, " %c %*d %*d %*d %*d %*d %u", &state, &flags) != 2)
        return false;
    return state != 'Z' && state != 'X' && state != 'x' && (flags & kExiting) == 0;
}

bool WLocalSocketAddress(const std::string& path, sockaddr_un& address)
{
    // The zeroed address also supplies the path's terminator, since the path must be shorter than
    // sun_path. A path with a NUL inside is refused because it would name a different, shorter
    // path.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos) {
        errno = path.empty() ? EINVAL : ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Milliseconds left before the deadline (at least 0), or -1 for no limit.
int WLocalSocketRemaining(std::chrono::steady_clock::time_point deadline, bool unlimited)
{
    if (unlimited)
        return -1;
    // The cast drops fractions, so less than one millisecond left counts as 0.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits for events on fd; false at the time-out (errno ETIMEDOUT) or an error.
bool WLocalSocketWait(int fd, short events, int timeoutMs)
{
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        // poll also wakes for a hang-up or an error on the descriptor. That counts as ready here,
        // and the caller's next system call reports what happened.
        if (ready > 0)
            return true;
        if (ready == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR)
            return false;
    }
}

// As WLocalSocketWait, until the deadline; false at once when it has passed.
bool WLocalSocketWaitUntil(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    const int left = WLocalSocketRemaining(deadline, false);
    if (left == 0) {
        errno = ETIMEDOUT;
        return false;
    }
    return WLocalSocketWait(fd, events, left);
}

} // namespace

WLocalSocket& WLocalSocket::operator=(WLocalSocket&& other) noexcept
{
    // Without this test a self-move would close the descriptor and lose it. Setting other to -1
    // leaves its destructor nothing to close.
    if (this != &other) {
        Close();
        m_Fd = other.m_Fd;
        other.m_Fd = -1;
    }
    return *this;
}

void WLocalSocket::Close()
{
    if (m_Fd >= 0) {
        // Destructors run while a failure is being returned; close must not replace the errno the
        // caller is about to read.
        const int saved = errno;
        ::close(m_Fd);
        errno = saved;
        m_Fd = -1;
    }
}

WLocalSocket WLocalSocket::Listen(const std::string& path, int backlog)
{
    sockaddr_un address;
    if (!WLocalSocketAddress(path, address))
        return {};
    WLocalSocket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.IsOpen())
        return {};
    // bind creates the file and fails if the name exists. Nothing is unlinked on that path, as the
    // file there is not this socket's.
    if (::bind(socket.m_Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    // The mode is narrowed before listen, because clients cannot connect until listen has run.
    // From here on the file is this call's own, so a failure removes it.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(socket.m_Fd, backlog) != 0) {
        const int saved = errno;
        ::unlink(path.c_str());
        errno = saved;
        return {};
    }
    return socket;
}

WLocalSocket WLocalSocket::ListenAsOwner(const std::string& path, int& lockFd)
{
    lockFd = -1;
    const std::string lockPath = path + ".lock";
    // O_CLOEXEC matters for the lock: a program started later would otherwise inherit the
    // descriptor and keep the lock alive after its owner closed it.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return {};
    }
    // The lock must be held before path is examined; otherwise two starting servers could each
    // remove the other's fresh socket. lstat does not follow links, so a link to a socket is
    // refused too.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        // Only a stale socket is the owner's to remove.
        if (!S_ISSOCK(info.st_mode) || ::unlink(path.c_str()) != 0) {
            ::close(fd);
            return {};
        }
    }
    WLocalSocket socket = Listen(path);
    if (!socket.IsOpen()) {
        ::close(fd);
        return {};
    }
    // Handed out only on success; the failures above close fd, which releases the lock.
    lockFd = fd;
    return socket;
}

WLocalSocket WLocalSocket::Connect(const std::string& path)
{
    sockaddr_un address;
    if (!WLocalSocketAddress(path, address))
        return {};
    WLocalSocket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsOpen())
        return {};
    int result;
    do
        result = ::connect(socket.m_Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return {};
    return socket;
}

WLocalSocket WLocalSocket::Accept(int timeoutMs) const
{
    if (m_Fd < 0) {
        errno = EBADF;
        return {};
    }
    const bool unlimited = timeoutMs < 0;
    // Fixed once, so retries in the loop do not extend the wait. A negative timeoutMs leaves the
    // deadline unused.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(unlimited ? 0 : timeoutMs);
    for (;;) {
        if (!WLocalSocketWait(m_Fd, POLLIN, WLocalSocketRemaining(deadline, unlimited)))
            return {};
        // A socket from Listen is non-blocking, so if the connection vanished after poll this
        // returns EAGAIN instead of hanging past the deadline.
        const int fd = ::accept4(m_Fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            return WLocalSocket(fd);
        // Another thread took it, or the peer gave up before we came.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            return {};
    }
}

bool WLocalSocket::GetPeer(uid_t& uid, pid_t& pid) const
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (m_Fd < 0 || ::getsockopt(m_Fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    uid = credentials.uid;
    pid = credentials.pid;
    return true;
}

bool WLocalSocket::IsPeerSameUser() const
{
    uid_t uid = 0;
    pid_t pid = 0;
    if (!GetPeer(uid, pid))
        return false;
    if (uid != ::geteuid()) {
        errno = EPERM;
        return false;
    }
    return true;
}

bool WLocalSocket::IsPeerEnding() const
{
    uid_t uid = 0;
    pid_t pid = 0;
    // The kernel reports pid 0 for a peer it cannot name in this process's pid namespace, and that
    // proves nothing about its end.
    if (!GetPeer(uid, pid) || pid <= 0)
        return false;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = ::opendir(tasks.c_str());
    if (folder == nullptr)
        return errno == ENOENT; // gone; anything else says nothing about it
    // One running thread settles the answer. A thread that disappears between readdir and the read
    // of its stat file counts as ended.
    bool ending = true;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.' && WLocalSocketTaskRuns(tasks + "/" + entry->d_name + "/stat")) {
            ending = false;
            break;
        }
    }
    ::closedir(folder);
    return ending;
}

bool WLocalSocket::SendAll(const void* data, size_t size, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that could end
        // the process. MSG_DONTWAIT is needed because sockets from Connect are blocking. If 6 of
        // 10 bytes are taken, the next round sends the remaining 4.
        const ssize_t sent = ::send(m_Fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes += sent;
            size -= size_t(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        // With timeoutMs 0 the wait fails at once with ETIMEDOUT, so only what the socket takes
        // immediately is sent.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WLocalSocketWaitUntil(m_Fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

bool WLocalSocket::ReceiveAll(void* data, size_t size, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char* bytes = static_cast<char*>(data);
    // A size of 0 succeeds without touching the socket. After a failure the bytes already received
    // are gone from the stream and sit at the start of data.
    while (size > 0) {
        const ssize_t got = ::recv(m_Fd, bytes, size, MSG_DONTWAIT);
        if (got > 0) {
            bytes += got;
            size -= size_t(got);
            continue;
        }
        if (got == 0) {
            errno = ECONNRESET; // the peer closed before the whole buffer came
            return false;
        }
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WLocalSocketWaitUntil(m_Fd, POLLIN, deadline))
            return false;
    }
    return true;
}
