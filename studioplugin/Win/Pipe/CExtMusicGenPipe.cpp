/*
 * Runs the server side of a local socket on which another process takes one request per connection
 * and answers with text. Create takes the name and listens, Listen marks the next exchange as the
 * first, and Exchange waits for a connection, writes the encoded request, reads the reply and
 * closes the connection again. One mutex is held through a whole exchange, waits included, so
 * other callers queue behind it. Wake stays outside that mutex and uses an eventfd, so that
 * another thread can interrupt a stoppable exchange.
 */
#include "CExtMusicGenPipe.h"

#include "WInstanceChannel.h"
#include "WRuntimeFolder.h"

#include <cerrno>
#include <chrono>
#include <cstdint>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::u16string ExtMusicGenPipeAscii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}
} // namespace

CExtMusicGenPipe::CExtMusicGenPipe() : m_WakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CExtMusicGenPipe::~CExtMusicGenPipe()
{
    Close();
    if (m_WakeFd >= 0)
        ::close(m_WakeFd);
}

// Takes no lock, since the exchange to be interrupted holds m_Lock. The stop flag must be set
// before the call: the woken thread looks at the flag and goes on waiting when it is still false.
void CExtMusicGenPipe::Wake()
{
    const uint64_t one = 1;
    if (m_WakeFd >= 0)
        (void)!::write(m_WakeFd, &one, sizeof one);
}

int CExtMusicGenPipe::WaitStoppable(int fd, int timeoutMs)
{
    // 0 sends the caller on to its own timed Accept or ReceiveAll, so an ordinary exchange, or one
    // without an eventfd, still has a time limit but cannot be interrupted.
    if (m_Stop == nullptr || m_WakeFd < 0)
        return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_Stop->load())
            return ECANCELED;
        // Counted anew on each turn, so that wakes and interrupted polls do not lengthen the wait.
        // A rest below one millisecond truncates to 0 and counts as expired.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return ETIMEDOUT;
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, int(left));
        if (ready < 0 && errno != EINTR)
            return errno;
        if (ready <= 0)
            continue;
        // The counter must be emptied, or the next poll would return at once. A wake left over
        // from an earlier exchange costs one extra turn.
        if (fds[1].revents != 0) {
            // A wake: the loop looks at the stop flag.
            uint64_t count = 0;
            (void)!::read(m_WakeFd, &count, sizeof count);
            continue;
        }
        return 0;
    }
}

void CExtMusicGenPipe::Close()
{
    m_Connection.Close();
    // The socket file is removed while the owner lock is still held; after its release the path
    // could already belong to the next server's socket.
    if (m_Listener.IsOpen()) {
        m_Listener.Close();
        ::unlink(m_Path.c_str());
    }
    if (m_OwnerLockFd >= 0) {
        // The lock file stays: removing it while another server waits on it
        // would let two servers own the name.
        ::close(m_OwnerLockFd);
        m_OwnerLockFd = -1;
    }
}

bool CExtMusicGenPipe::Create()
{
    std::lock_guard lock(m_Lock);
    Close();
    const std::string folder = WRuntimeFolder::Path();
    if (folder.empty())
        return false;
    m_Path = folder + kPipeName;
    // One server owns the name at a time.
    m_Listener = WLocalSocket::ListenAsOwner(m_Path, m_OwnerLockFd);
    m_FirstConnection = true;
    return m_Listener.IsOpen();
}

bool CExtMusicGenPipe::Listen()
{
    std::lock_guard lock(m_Lock);
    m_Connection.Close();
    m_FirstConnection = true;
    return m_Listener.IsOpen();
}

void CExtMusicGenPipe::Reconnect()
{
    std::lock_guard lock(m_Lock);
    m_Connection.Close();
}

void CExtMusicGenPipe::SetProgramAliveCheck(std::function<bool()> check)
{
    // The check is later called with m_Lock held, so it must not call a method of this object that
    // takes the lock.
    std::lock_guard lock(m_Lock);
    m_ProgramAlive = std::move(check);
}

void CExtMusicGenPipe::SetTimeouts(int waitSliceMs, int replyTimeoutMs, int firstConnectionLimitMs)
{
    std::lock_guard lock(m_Lock);
    m_WaitSliceMs = waitSliceMs;
    m_ReplyTimeoutMs = replyTimeoutMs;
    m_FirstConnectionLimitMs = firstConnectionLimitMs;
}

bool CExtMusicGenPipe::IsProgramListening(const std::string& folder)
{
    if (folder.empty())
        return false;
    WLocalSocket probe = WLocalSocket::Connect(WInstanceChannel::SocketPath(folder));
    return probe.IsOpen();
}

bool CExtMusicGenPipe::WaitForConnection()
{
    // The limit is looked at only after a slice has run out, so the wait can go somewhat past it.
    // With the default 3000 ms slices and 180000 ms limit that is about 60 slices.
    const auto firstDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_FirstConnectionLimitMs);
    for (;;) {
        const int waited = WaitStoppable(m_Listener.GetFd(), m_WaitSliceMs);
        if (waited == ECANCELED) {
            errno = ECANCELED;
            return false;
        }
        WLocalSocket connection = waited == 0 ? m_Listener.Accept(m_WaitSliceMs) : WLocalSocket();
        if (waited != 0)
            errno = waited;
        if (connection.IsOpen()) {
            // Someone else's process is never told anything.
            if (!connection.IsPeerSameUser())
                continue;
            m_Connection = std::move(connection);
            m_FirstConnection = false;
            return true;
        }
        if (errno != ETIMEDOUT)
            return false;
        // The program connects only once its own start has ended; one that
        // runs but never connects does not hold the host for good.
        if (!m_FirstConnection || !m_ProgramAlive || !m_ProgramAlive()) {
            // Set again because the alive check may have changed errno, by which ExchangeLocked
            // tells a plain timeout from an error.
            errno = ETIMEDOUT;
            return false;
        }
        if (std::chrono::steady_clock::now() >= firstDeadline) {
            // ETIME, unlike ETIMEDOUT, makes ExchangeLocked write an error reply, so the caller
            // can tell this limit from a single missed slice.
            errno = ETIME;
            return false;
        }
    }
}

CExtMusicGenPipe::eSend CExtMusicGenPipe::SendOnce(const std::vector<uint8_t>& message, std::u16string& reply,
                                                   bool expectReply)
{
    if (!m_Connection.SendAll(message.data(), message.size(), m_WaitSliceMs))
        return errno == ETIMEDOUT ? kTimedOut : kDropped;
    if (!expectReply)
        return kSent;
    uint8_t header[SExtMusicGenWire::kReplyHeaderSize];
    // A stop also ends as kTimedOut, because only kDropped makes ExchangeLocked send the request
    // again.
    if (const int waited = WaitStoppable(m_Connection.GetFd(), m_ReplyTimeoutMs); waited != 0) {
        errno = waited;
        return kTimedOut;
    }
    if (!m_Connection.ReceiveAll(header, sizeof header, m_ReplyTimeoutMs))
        return errno == ETIMEDOUT ? kTimedOut : kDropped;
    const uint32_t textBytes = SExtMusicGenWire::GetU32(header);
    const uint64_t length = SExtMusicGenWire::ReplyMessageLength(textBytes);
    if (length == 0) {
        errno = EPROTO;
        return kTimedOut;
    }
    // The text and the zero bytes after it: the next message starts after them.
    std::vector<uint8_t> body(size_t(length - sizeof header));
    if (!body.empty() && !m_Connection.ReceiveAll(body.data(), body.size(), m_ReplyTimeoutMs))
        return errno == ETIMEDOUT ? kTimedOut : kDropped;
    reply = SExtMusicGenWire::GetText(body.data(), textBytes);
    return kSent;
}

bool CExtMusicGenPipe::Exchange(const SExtMusicGenRequest& request, std::u16string& reply, bool expectReply)
{
    return Exchange(request, reply, expectReply, nullptr);
}

bool CExtMusicGenPipe::Exchange(const SExtMusicGenRequest& request, std::u16string& reply, bool expectReply,
                                const std::atomic<bool>* stop)
{
    std::lock_guard lock(m_Lock);
    // The stop flag is read once the lock is held: the caller may have queued behind a long
    // exchange and been stopped meanwhile.
    if (!m_Listener.IsOpen() || (stop != nullptr && stop->load()))
        return false;
    m_Stop = stop;
    const bool exchanged = ExchangeLocked(request, reply, expectReply);
    m_Stop = nullptr;
    return exchanged;
}

bool CExtMusicGenPipe::ExchangeLocked(const SExtMusicGenRequest& request, std::u16string& reply, bool expectReply)
{
    const std::vector<uint8_t> message = SExtMusicGenWire::EncodeRequest(request);
    if (message.empty())
        return false;
    // The message is encoded once and repeated as it is. After the first connection
    // m_FirstConnection is false, so the wait before a repeat gives up after one slice without a
    // connection.
    for (int send = 0; send < kMaxSends; ++send) {
        if (!m_Connection.IsOpen() && !WaitForConnection()) {
            if (errno != ETIMEDOUT && errno != ECANCELED)
                reply = u"Connecting error|" + ExtMusicGenPipeAscii(std::to_string(errno)) + u"|";
            return false;
        }
        const eSend outcome = SendOnce(message, reply, expectReply);
        // The program reads one request per connection.
        m_Connection.Close();
        if (outcome == kSent)
            return true;
        if (outcome == kTimedOut)
            return false;
        // Dropped before the reply: the same request again on its next connection.
    }
    return false;
}
