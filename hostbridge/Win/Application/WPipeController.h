// WPipeController: one end of the plug-in pipe "TNRPluginPipe", over which
// the program and the plug-in inside Premiere Pro, Premiere Elements, After
// Effects or Vegas exchange fixed-size records (SPipeMessage, 1,848 bytes, or
// SPipeMessageTwo, 23,480 bytes, as the controller's kind says).
//
// The pipe is a Unix stream socket of that name in the user's runtime folder
// (WRuntimeFolder: "$XDG_RUNTIME_DIR/tenorfield/", private to the user).
// The server (the host plug-in's side; here for the test host and the
// benchmark) listens there and answers requests from its own thread; the
// client (always the program) connects and sends requests. Each end checks
// that the other runs as the same user (SO_PEERCRED) and drops it otherwise.
//
// Each controller runs one thread from construction to destruction. It waits
// in one poll for its shutdown event, the listening socket and the connection,
// never sleeping blindly: a client not connected tries again every 100 ms; a
// connected end reads records as they come, a piece at a time, and goes on
// from where a piece ended until the record is whole. A record that stays
// unfinished for the answer time-out (3 s) puts the stream out of step: the
// connection is dropped. When the other end goes away (its stream ends) the
// disconnect callback runs once, on the pipe thread, with null, after the
// connected flag has cleared. An end whose process is ending is never taken
// (WLocalSocket::IsPeerEnding): a host that dies leaves its listening socket
// open a moment longer than our connection, and a client trying again at
// once would otherwise connect to it, read as connected and report the same
// death twice.
//
// A client's request (SendRequest) clears the received record to a type-0
// record, writes the request and waits for the whole answer to arrive, up to
// the answer time-out; it is false when not connected, when the write fails or
// when no answer came. Records that come while no request waits are dropped.
// The server answers each request by its type (Reply).
//
// Threads: the owner's thread calls SendRequest, GetReceivedMsg*, SetInitMsg,
// WaitToConnect and IsConnected; the pipe thread does the rest. The connected
// flag is atomic; the connection, the received and init records and the
// callbacks are under the controller's lock. Callbacks run on the pipe thread
// without the lock held; they must not destroy the controller. Destruction
// signals the thread, joins it, and only then closes the socket and frees the
// records.
#pragma once

#include "SPipeMessage.h"
#include "SPipeMessageTwo.h"
#include "WLocalSocket.h"
#include "WinThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum eControlType : int32_t { eControlServer = 0, eControlClient = 1, eControlNone = 2 };
enum ePipeMsgType : int32_t { ePipeMsgOne = 0, ePipeMsgTwo = 1 };

class WPipeController : public WinThread {
public:
    // The socket's name in the runtime folder.
    static constexpr char kPipeName[] = "TNRPluginPipe";
    // How long an answer, or the rest of a record begun, may take.
    static constexpr int kAnswerTimeoutMs = 3000;
    // How often a client not connected tries again.
    static constexpr int kConnectRetryMs = 100;

    // Called with the received record (an SPipeMessage or SPipeMessageTwo, as
    // the kind says) when the server gets a type-4 record.
    using MessageCallback = std::function<void(const void* record)>;
    // Called with null when the other end goes away.
    using DisconnectCallback = std::function<void(void*)>;

    // Sets up the records of the kind and calls Init (its result is not kept:
    // a server whose pipe cannot be made is simply never connected).
    WPipeController(eControlType role, ePipeMsgType kind);
    ~WPipeController() override;

    // Resets the records, finds the pipe's path and starts the role's thread:
    // "Pipe Server thread" once the pipe is made, "Pipe Client thread" at once.
    // False for a server whose pipe cannot be made, or a controller of no role.
    bool Init();
    bool InitServer();
    bool InitClient();
    // Server only: makes the listening socket (see the .cpp for the lock that
    // makes one server the owner of the name). False for a client or on failure.
    bool CreatePipe();
    // One attempt to connect (client) or to take a waiting connection (server).
    bool ConnectPipe();

    bool PrepareThread() override { return true; }
    void RunThread() override;
    void ShutdownThread() override;

    // Client only: see above. A record of the other kind is refused (false).
    bool SendRequest(const SPipeMessage& request);
    bool SendRequest(const SPipeMessageTwo& request);
    // A copy of the received record; a default record when the controller holds the other kind.
    SPipeMessage GetReceivedMsg() const;
    SPipeMessageTwo GetReceivedMsgTwo() const;
    // The server's answer to an init request. Ignored for the other kind.
    void SetInitMsg(const SPipeMessage& record);
    void SetInitMsg(const SPipeMessageTwo& record);

    // Waits up to n ms for the connection; the connected flag.
    bool WaitToConnect(long n);
    bool IsConnected() const { return m_Connected.load(); }

    // Writes one whole record of the controller's kind on the connection.
    bool WritePipe(const SPipeMessage& record);
    bool WritePipe(const SPipeMessageTwo& record);

    void SetMessageCallback(MessageCallback callback);
    void SetDisconnectCallback(DisconnectCallback callback);
    // The answer time-out (kAnswerTimeoutMs unless a test shortens it).
    void SetAnswerTimeout(int timeoutMs) { m_AnswerTimeoutMs = timeoutMs; }

    eControlType GetRole() const { return m_Role; }
    ePipeMsgType GetKind() const { return m_Kind; }
    size_t GetRecordSize() const;
    // The socket's path; empty when the runtime folder was refused.
    std::string GetPipePath() const;

protected:
    // For a subclass that overrides the hooks below: the thread must not start
    // before the subclass is whole, so it calls Init at the end of its own
    // constructor, and ShutdownThread and StopThread at the start of its
    // destructor. An init record set before Init is kept.
    struct DeferInit {};
    WPipeController(eControlType role, ePipeMsgType kind, DeferInit);

    // Sends the bytes of one record (the test host sends them a byte at a time).
    virtual bool SendRecordBytes(const WLocalSocket& socket, const void* bytes, size_t size);
    // Every whole record the server receives, and every answer the client
    // takes, on the pipe thread, terminated and clamped: an SPipeMessage or an
    // SPipeMessageTwo as the kind says.
    virtual void RecordReceived(const void* record) { (void)record; }

private:
    using Clock = std::chrono::steady_clock;

    WPipeController();
    bool WritePipe(const void* bytes);
    // The received record and, unless one is kept, the init record, both of the controller's kind.
    void MakeRecords(bool keepInitRecord);
    // Client: clears the received record, writes a request of the controller's kind and waits for its answer.
    bool SendRequestBytes(const void* request);
    // Client: waits for the answer to the request just written.
    bool ReadPipe();
    // Server: answers the record just received.
    void Reply();
    bool CloseConnection();
    void SetPipeName();

    // Reads what the connection holds into the record under way; false when
    // the stream ended or failed.
    bool ReadAvailable();
    // A whole record came: the client keeps it for the waiting request, the server answers it.
    void RecordArrived();
    // Ends the connection from the pipe thread; the disconnect callback when told.
    void DropConnection(bool notify);
    void SetConnected(bool connected);
    std::shared_ptr<WLocalSocket> Connection() const;

    MessageCallback m_MessageCallback;
    DisconnectCallback m_DisconnectCallback;
    std::shared_ptr<WLocalSocket> m_Connection; // under m_Lock; a request holds its own reference
    WLocalSocket m_Listener;                    // server, pipe thread
    int m_OwnerLockFd = -1;                     // server: the lock on the pipe's name
    mutable ScopedLock m_Lock;
    std::condition_variable_any m_Changed; // connection or answer changed
    eControlType m_Role = eControlNone;
    std::atomic<bool> m_Connected{false};
    std::string m_PipeName; // the socket's path
    ePipeMsgType m_Kind = ePipeMsgOne;
    std::unique_ptr<SPipeMessage> m_ReceivedMsg, m_InitMsg;
    std::unique_ptr<SPipeMessageTwo> m_ReceivedMsgTwo, m_InitMsgTwo;
    std::atomic<int> m_AnswerTimeoutMs{kAnswerTimeoutMs};

    // The record under way on the pipe thread.
    std::vector<uint8_t> m_Incoming;
    size_t m_IncomingSize = 0;
    Clock::time_point m_IncomingDeadline;
    // The client's request: one at a time.
    std::mutex m_RequestMutex;
    bool m_AwaitingAnswer = false; // under m_Lock
    bool m_AnswerArrived = false;  // under m_Lock
};
