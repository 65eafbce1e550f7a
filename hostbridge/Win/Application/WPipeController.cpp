#include "WPipeController.h"

#include "WRuntimeFolder.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

WPipeController::WPipeController() : m_Role(eControlNone) {}

WPipeController::WPipeController(eControlType role, ePipeMsgType kind) : m_Role(role), m_Kind(kind)
{
    Init();
}

WPipeController::WPipeController(eControlType role, ePipeMsgType kind, DeferInit) : m_Role(role), m_Kind(kind)
{
    MakeRecords(false);
}

WPipeController::~WPipeController()
{
    // The thread first: nothing it may touch goes before it has ended.
    ShutdownThread();
    StopThread();
    CloseConnection();
    if (m_OwnerLockFd >= 0) {
        m_Listener.Close();
        ::unlink(m_PipeName.c_str());
        // The lock file stays: removing it while another server waits on it
        // would let two servers own the name.
        ::close(m_OwnerLockFd);
        m_OwnerLockFd = -1;
    }
}

bool WPipeController::Init()
{
    if (IsThreadRunning() || (m_Role != eControlServer && m_Role != eControlClient))
        return false;
    MakeRecords(true);
    m_Incoming.assign(GetRecordSize(), 0);
    m_IncomingSize = 0;
    SetPipeName();
    return m_Role == eControlServer ? InitServer() : InitClient();
}

void WPipeController::MakeRecords(bool keepInitRecord)
{
    std::lock_guard lock(m_Lock);
    // The init record a subclass set before Init stays.
    const bool keep = keepInitRecord && (m_InitMsg || m_InitMsgTwo);
    m_ReceivedMsg.reset();
    m_ReceivedMsgTwo.reset();
    if (!keep) {
        m_InitMsg.reset();
        m_InitMsgTwo.reset();
    }
    if (m_Kind == ePipeMsgOne) {
        m_ReceivedMsg = std::make_unique<SPipeMessage>(1, eMsgNone, u"Default", u"Default", u"Default");
        if (!keep)
            m_InitMsg = std::make_unique<SPipeMessage>();
    } else {
        m_ReceivedMsgTwo = std::make_unique<SPipeMessageTwo>(1, eMsgNone, u"Default", u"Default");
        if (!keep)
            m_InitMsgTwo = std::make_unique<SPipeMessageTwo>();
    }
}

bool WPipeController::InitServer()
{
    if (!CreatePipe())
        return false;
    return CreateThread(u"Pipe Server thread");
}

bool WPipeController::InitClient()
{
    return m_Role == eControlClient && CreateThread(u"Pipe Client thread");
}

void WPipeController::SetPipeName()
{
    const std::string folder = WRuntimeFolder::Path();
    m_PipeName = folder.empty() ? std::string() : folder + kPipeName;
}

std::string WPipeController::GetPipePath() const
{
    return m_PipeName;
}

size_t WPipeController::GetRecordSize() const
{
    return m_Kind == ePipeMsgOne ? SPipeMessage::kSize : SPipeMessageTwo::kSize;
}

bool WPipeController::CreatePipe()
{
    if (m_Role != eControlServer || m_PipeName.empty() || m_Listener.IsOpen())
        return false;
    // One server owns the name while it holds the lock beside it; only the
    // owner may remove a socket that a server which died left behind.
    m_Listener = WLocalSocket::ListenAsOwner(m_PipeName, m_OwnerLockFd);
    return m_Listener.IsOpen();
}

std::shared_ptr<WLocalSocket> WPipeController::Connection() const
{
    std::lock_guard lock(m_Lock);
    return m_Connection;
}

void WPipeController::SetConnected(bool connected)
{
    {
        std::lock_guard lock(m_Lock);
        m_Connected = connected;
    }
    m_Changed.notify_all();
}

bool WPipeController::ConnectPipe()
{
    if (Connection())
        return true;
    WLocalSocket socket;
    if (m_Role == eControlClient && !m_PipeName.empty())
        socket = WLocalSocket::Connect(m_PipeName);
    else if (m_Role == eControlServer && m_Listener.IsOpen())
        socket = m_Listener.Accept(0);
    // The other end must be this user: anyone else is dropped unheard. A host
    // that is ending keeps its listening socket for a moment after our
    // connection to it has ended, and takes a new connection that nobody will
    // serve: that host has gone, and its going was reported once already.
    if (!socket.IsOpen() || !socket.IsPeerSameUser() || socket.IsPeerEnding())
        return false;
    {
        std::lock_guard lock(m_Lock);
        m_Connection = std::make_shared<WLocalSocket>(std::move(socket));
    }
    m_IncomingSize = 0;
    SetConnected(true);
    return true;
}

void WPipeController::RunThread()
{
    for (;;) {
        // Only this thread changes the connection, so it reads it without the lock.
        const std::shared_ptr<WLocalSocket> connection = m_Connection;
        pollfd fds[2] = {{GetShutdownFd(), POLLIN, 0}, {-1, POLLIN, 0}};
        int timeoutMs = -1;
        if (connection) {
            fds[1].fd = connection->GetFd();
            if (m_IncomingSize > 0) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(m_IncomingDeadline - Clock::now()).count();
                timeoutMs = left > 0 ? int(left) : 0;
            }
        } else if (m_Role == eControlServer) {
            fds[1].fd = m_Listener.GetFd();
        } else {
            if (ConnectPipe())
                continue;
            timeoutMs = kConnectRetryMs;
        }
        const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents != 0)
            break;
        if (!connection) {
            if (fds[1].revents != 0)
                ConnectPipe();
            continue;
        }
        if (fds[1].revents != 0 && !ReadAvailable()) {
            DropConnection(true);
            continue;
        }
        // Part of a record came and the rest did not: the stream is out of step.
        if (m_IncomingSize > 0 && Clock::now() >= m_IncomingDeadline)
            DropConnection(true);
    }
}

void WPipeController::ShutdownThread()
{
    WinThread::ShutdownThread();
    {
        std::lock_guard lock(m_Lock);
    }
    m_Changed.notify_all();
}

bool WPipeController::ReadAvailable()
{
    const std::shared_ptr<WLocalSocket> connection = m_Connection;
    const size_t size = GetRecordSize();
    for (;;) {
        const ssize_t got =
            ::recv(connection->GetFd(), m_Incoming.data() + m_IncomingSize, size - m_IncomingSize, MSG_DONTWAIT);
        if (got == 0)
            return false; // the other end has gone
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (m_IncomingSize == 0)
            m_IncomingDeadline = Clock::now() + std::chrono::milliseconds(m_AnswerTimeoutMs);
        m_IncomingSize += size_t(got);
        if (m_IncomingSize == size) {
            m_IncomingSize = 0;
            RecordArrived();
        }
    }
}

void WPipeController::RecordArrived()
{
    // The record as read (texts terminated, counts clamped), for the hook too.
    SPipeMessage one;
    SPipeMessageTwo two;
    const bool isOne = m_Kind == ePipeMsgOne;
    if (isOne)
        SPipeMessage::ReadReceived(m_Incoming.data(), m_Incoming.size(), one);
    else
        SPipeMessageTwo::ReadReceived(m_Incoming.data(), m_Incoming.size(), two);
    const void* record = isOne ? static_cast<const void*>(&one) : &two;
    if (m_Role == eControlClient) {
        {
            std::lock_guard lock(m_Lock);
            // An answer nobody waits for (one that came too late) is not taken for the next.
            if (!m_AwaitingAnswer || m_AnswerArrived)
                return;
        }
        RecordReceived(record);
        {
            std::lock_guard lock(m_Lock);
            if (isOne)
                *m_ReceivedMsg = one;
            else
                *m_ReceivedMsgTwo = two;
            m_AnswerArrived = true;
        }
        m_Changed.notify_all();
        return;
    }
    {
        std::lock_guard lock(m_Lock);
        if (isOne)
            *m_ReceivedMsg = one;
        else
            *m_ReceivedMsgTwo = two;
    }
    RecordReceived(record);
    Reply();
}

void WPipeController::Reply()
{
    if (m_Role != eControlServer)
        return;
    // A copy of what is needed, taken under the lock; the writing and the callback go without it.
    eMsgType type = eMsgNone;
    SPipeMessage one(1, eMsgInfo, u"Default", u"Default", u"Default");
    SPipeMessageTwo two(1, eMsgInfo, u"Default", u"Default");
    SPipeMessage receivedOne;
    SPipeMessageTwo receivedTwo;
    MessageCallback callback;
    {
        // The same request is never answered twice: it is marked answered
        // here, before the answer goes out, so a peer that has the answer
        // never finds the request still standing.
        std::lock_guard lock(m_Lock);
        if (m_Kind == ePipeMsgOne) {
            type = m_ReceivedMsg->GetType();
            receivedOne = *m_ReceivedMsg;
            if (type == eMsgInit)
                one = *m_InitMsg;
            m_ReceivedMsg->SetMsgNone();
        } else {
            type = m_ReceivedMsgTwo->GetType();
            receivedTwo = *m_ReceivedMsgTwo;
            if (type == eMsgInit)
                two = *m_InitMsgTwo;
            m_ReceivedMsgTwo->SetMsgNone();
        }
        callback = m_MessageCallback;
    }
    if (type == eMsgNone)
        return;

    switch (type) {
    case eMsgFinal:
        // The Vegas record has no string 2: its answer goes unchanged.
        one.SetMessageString(eMsgStr2, u"Final message received");
        [[fallthrough]];
    case eMsgInit:
    case eMsgInfo:
        if (m_Kind == ePipeMsgOne)
            WritePipe(one.GetBytes());
        else
            WritePipe(two.GetBytes());
        break;
    case eMsgNotify:
        if (callback) {
            if (m_Kind == ePipeMsgOne)
                callback(&receivedOne);
            else
                callback(&receivedTwo);
        }
        break;
    default:
        break; // nothing is answered
    }
}

void WPipeController::DropConnection(bool notify)
{
    DisconnectCallback callback;
    {
        std::lock_guard lock(m_Lock);
        if (m_Connection) {
            // Wakes a request writing on it at once; the descriptor closes with its last holder.
            ::shutdown(m_Connection->GetFd(), SHUT_RDWR);
            m_Connection.reset();
        }
        callback = m_DisconnectCallback;
    }
    m_IncomingSize = 0;
    SetConnected(false);
    if (notify && callback)
        callback(nullptr);
}

bool WPipeController::CloseConnection()
{
    {
        std::lock_guard lock(m_Lock);
        if (m_Connection) {
            ::shutdown(m_Connection->GetFd(), SHUT_RDWR);
            m_Connection.reset();
        }
    }
    SetConnected(false);
    return true;
}

bool WPipeController::SendRecordBytes(const WLocalSocket& socket, const void* bytes, size_t size)
{
    return socket.SendAll(bytes, size, m_AnswerTimeoutMs);
}

bool WPipeController::WritePipe(const void* bytes)
{
    const std::shared_ptr<WLocalSocket> connection = Connection();
    return connection && SendRecordBytes(*connection, bytes, GetRecordSize());
}

bool WPipeController::WritePipe(const SPipeMessage& record)
{
    return m_Kind == ePipeMsgOne && WritePipe(record.GetBytes());
}

bool WPipeController::WritePipe(const SPipeMessageTwo& record)
{
    return m_Kind == ePipeMsgTwo && WritePipe(record.GetBytes());
}

bool WPipeController::ReadPipe()
{
    std::unique_lock lock(m_Lock);
    m_Changed.wait_for(lock, std::chrono::milliseconds(m_AnswerTimeoutMs),
                       [this] { return m_AnswerArrived || !m_Connected.load() || IsShutdownSignalled(); });
    return m_AnswerArrived;
}

bool WPipeController::SendRequest(const SPipeMessage& request)
{
    return m_Kind == ePipeMsgOne && SendRequestBytes(request.GetBytes());
}

bool WPipeController::SendRequest(const SPipeMessageTwo& request)
{
    return m_Kind == ePipeMsgTwo && SendRequestBytes(request.GetBytes());
}

bool WPipeController::SendRequestBytes(const void* request)
{
    if (m_Role != eControlClient)
        return false;
    std::lock_guard requestLock(m_RequestMutex);
    {
        std::lock_guard lock(m_Lock);
        if (!m_Connected.load())
            return false;
        // The answer to this request, or a type-0 record: never the last answer.
        if (m_Kind == ePipeMsgOne)
            *m_ReceivedMsg = SPipeMessage(1, eMsgNone, u"Default", u"Default", u"Default");
        else
            *m_ReceivedMsgTwo = SPipeMessageTwo(1, eMsgNone, u"Default", u"Default");
        m_AwaitingAnswer = true;
        m_AnswerArrived = false;
    }
    const bool answered = WritePipe(request) && ReadPipe();
    std::lock_guard lock(m_Lock);
    m_AwaitingAnswer = false;
    return answered;
}

SPipeMessage WPipeController::GetReceivedMsg() const
{
    std::lock_guard lock(m_Lock);
    return m_ReceivedMsg ? *m_ReceivedMsg : SPipeMessage();
}

SPipeMessageTwo WPipeController::GetReceivedMsgTwo() const
{
    std::lock_guard lock(m_Lock);
    return m_ReceivedMsgTwo ? *m_ReceivedMsgTwo : SPipeMessageTwo();
}

void WPipeController::SetInitMsg(const SPipeMessage& record)
{
    std::lock_guard lock(m_Lock);
    if (m_InitMsg)
        *m_InitMsg = record;
}

void WPipeController::SetInitMsg(const SPipeMessageTwo& record)
{
    std::lock_guard lock(m_Lock);
    if (m_InitMsgTwo)
        *m_InitMsgTwo = record;
}

bool WPipeController::WaitToConnect(long n)
{
    std::unique_lock lock(m_Lock);
    m_Changed.wait_for(lock, std::chrono::milliseconds(n > 0 ? n : 0), [this] { return m_Connected.load(); });
    return m_Connected.load();
}

void WPipeController::SetMessageCallback(MessageCallback callback)
{
    std::lock_guard lock(m_Lock);
    m_MessageCallback = std::move(callback);
}

void WPipeController::SetDisconnectCallback(DisconnectCallback callback)
{
    std::lock_guard lock(m_Lock);
    m_DisconnectCallback = std::move(callback);
}
