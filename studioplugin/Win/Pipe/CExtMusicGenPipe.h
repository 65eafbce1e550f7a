// CExtMusicGenPipe: the Studio plug-in's server end of "ExtMusicGenPipe",
// over which it sends the program one request at a time and reads its text
// reply (records: ExtMusicGenWire.h).
//
// The pipe is a Unix stream socket of that name in the user's runtime folder
// (WRuntimeFolder: "$XDG_RUNTIME_DIR/tenorfield/", 0700). The program connects
// once per request: it reads the request, handles it, writes the reply and
// closes; the server closes its end as well after every exchange and takes
// the next connection for the next request. A connection of another user
// (SO_PEERCRED) is closed unheard.
//
// Exchange waits for the program's connection in slices of kWaitSliceMs. The
// first exchange of a pipe (the connect request) goes on waiting while the
// program-alive check says the program runs (it starts slowly), for
// kFirstConnectionLimitMs at most: a program that runs but never connects
// (started for another host, or hanging) ends it with the reply
// "Connecting error|62|" (ETIME). Later exchanges give up after one slice.
// When the program drops the connection before its reply, the request is
// sent again on its next connection (a few times at most). A reply is
// awaited for kReplyTimeoutMs at most.
//
// Threads: any; one lock serialises the exchanges, so that two requests
// never mix and each reply reaches the thread that asked for it.
#pragma once

#include "ExtMusicGenWire.h"
#include "WLocalSocket.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

class CExtMusicGenPipe {
public:
    static constexpr char kPipeName[] = "ExtMusicGenPipe";
    static constexpr int kWaitSliceMs = 3000;
    static constexpr int kReplyTimeoutMs = 30000;
    // The longest wait for the program's first connection to a new pipe
    // (its start-up ends before it connects).
    static constexpr int kFirstConnectionLimitMs = 180000;
    // How often one request is sent when the program keeps dropping it.
    static constexpr int kMaxSends = 4;

    CExtMusicGenPipe();
    ~CExtMusicGenPipe();
    CExtMusicGenPipe(const CExtMusicGenPipe&) = delete;
    CExtMusicGenPipe& operator=(const CExtMusicGenPipe&) = delete;

    // Makes the listening socket (closing one made before); true when it listens.
    // Only one server owns the name at a time: a lock beside it says which.
    bool Create();
    // Starts waiting for the first connection: the next exchange is the
    // pipe's first. True (a connection is pending) when the pipe exists.
    bool Listen();
    // Drops the current connection; the next exchange waits for a new one.
    void Reconnect();

    // Sends request and, when expectReply, reads the reply into reply. False
    // at once, reply untouched, when no pipe was made; false when the program
    // did not connect in time, did not reply in time, or sent a reply the
    // reader refuses.
    bool Exchange(const SExtMusicGenRequest& request, std::u16string& reply, bool expectReply);
    // The same, stoppable: while it waits for the program (a connection or a
    // reply) a Wake with *stop set ends it at once (false, errno ECANCELED),
    // and it does not begin when *stop is set already.
    bool Exchange(const SExtMusicGenRequest& request, std::u16string& reply, bool expectReply,
                  const std::atomic<bool>* stop);
    // Wakes a stoppable exchange so that it looks at its stop flag (any thread).
    void Wake();

    // Whether the program runs: consulted while the first exchange waits.
    // Without one, the first exchange waits one slice like the others.
    void SetProgramAliveCheck(std::function<bool()> check);
    // The program's single-instance socket in folder accepts a connection.
    static bool IsProgramListening(const std::string& folder);

    // Tests shorten the waits.
    void SetTimeouts(int waitSliceMs, int replyTimeoutMs, int firstConnectionLimitMs = kFirstConnectionLimitMs);

    std::string GetPipePath() const { return m_Path; }
    bool IsCreated() const { return m_Listener.IsOpen(); }

private:
    enum eSend { kSent, kDropped, kTimedOut };
    bool ExchangeLocked(const SExtMusicGenRequest& request, std::u16string& reply, bool expectReply);
    bool WaitForConnection();
    // 0 when fd became readable within timeoutMs, else ETIMEDOUT or ECANCELED
    // (the stop flag of a stoppable exchange); 0 at once for other exchanges.
    int WaitStoppable(int fd, int timeoutMs);
    // Writes the request and reads the reply; kDropped when the program went away before replying.
    eSend SendOnce(const std::vector<uint8_t>& message, std::u16string& reply, bool expectReply);
    void Close();

    std::mutex m_Lock;
    std::function<bool()> m_ProgramAlive;
    WLocalSocket m_Listener;
    WLocalSocket m_Connection;
    std::string m_Path;
    int m_OwnerLockFd = -1;
    int m_WakeFd = -1;
    const std::atomic<bool>* m_Stop = nullptr; // of the exchange in progress
    bool m_FirstConnection = true;
    int m_WaitSliceMs = kWaitSliceMs;
    int m_ReplyTimeoutMs = kReplyTimeoutMs;
    int m_FirstConnectionLimitMs = kFirstConnectionLimitMs;
};
