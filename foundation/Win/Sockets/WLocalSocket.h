// WLocalSocket: one end of a Unix domain stream socket, the local channel
// between the program's processes (a later start, the host plug-ins, the
// bridge's pipes). Owns its descriptor (closed on destruction; move only).
//
// A listening socket accepts with a time-out; a connected one sends and
// receives whole buffers before a deadline, so that a peer that stops
// talking never holds its partner for longer than the caller allows. The
// peer's identity comes from the kernel (SO_PEERCRED): IsPeerSameUser is the
// check every server and client makes before it trusts what it reads.
//
// Failures return false or a closed socket and leave errno set. One thread at
// a time per object.
#pragma once

#include <string>

#include <sys/types.h>

class WLocalSocket {
public:
    WLocalSocket() = default;
    explicit WLocalSocket(int fd) : m_Fd(fd) {}
    ~WLocalSocket() { Close(); }
    WLocalSocket(WLocalSocket&& other) noexcept : m_Fd(other.m_Fd) { other.m_Fd = -1; }
    WLocalSocket& operator=(WLocalSocket&& other) noexcept;
    WLocalSocket(const WLocalSocket&) = delete;
    WLocalSocket& operator=(const WLocalSocket&) = delete;

    bool IsOpen() const { return m_Fd >= 0; }
    int GetFd() const { return m_Fd; }
    void Close();

    // A socket listening at path, readable and writable by its owner only
    // (0600). Fails when something is at path already: the caller removes a
    // stale socket only while it holds the lock that makes it the owner.
    static WLocalSocket Listen(const std::string& path, int backlog = 16);
    // Listens at path as the one owner of that name: takes an exclusive lock
    // on path + ".lock" (its descriptor goes to lockFd, held until the owner
    // closes it; the lock file stays, so that two servers never own the name
    // at once), removes a socket that a server which died left at path
    // (anything else in its place is refused), then listens. A closed socket,
    // and lockFd -1, when the name has another owner or anything fails.
    static WLocalSocket ListenAsOwner(const std::string& path, int& lockFd);
    // A socket connected to the one listening at path; closed when nobody listens.
    static WLocalSocket Connect(const std::string& path);

    // The next connection, waiting at most timeoutMs (-1: no limit); a closed
    // socket when none came in time.
    WLocalSocket Accept(int timeoutMs) const;

    // The user and process at the other end, as the kernel saw them when the
    // connection was made.
    bool GetPeer(uid_t& uid, pid_t& pid) const;
    // True when the other end runs as this process's effective user.
    bool IsPeerSameUser() const;
    // True when the process at the other end has ended or is ending (every
    // one of its threads is past the start of its exit). A listening socket
    // outlives its owner's death by a moment, and a connection made in that
    // moment waits in its backlog with nobody to serve it. False when the
    // process runs, or when nothing can be learnt about it.
    bool IsPeerEnding() const;

    // The whole buffer, before timeoutMs pass (0: what fits without waiting).
    bool SendAll(const void* data, size_t size, int timeoutMs) const;
    bool ReceiveAll(void* data, size_t size, int timeoutMs) const;

private:
    int m_Fd = -1;
};
