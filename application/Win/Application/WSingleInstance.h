// WSingleInstance: one running program per user. The first start takes an
// advisory lock (flock) on "instance.lock" in the user's runtime folder and
// listens on "instance.sock" beside it (WInstanceChannel); a later start finds
// the lock held, hands its command line over on the socket and ends. The lock
// goes with the process, so a crashed program leaves nothing that blocks the
// next start (a stale socket file is replaced by the next lock holder).
//
// The serving thread accepts one connection at a time: a peer of another user
// (SO_PEERCRED) is refused before anything is read, a record of an unknown
// type, over the size cap or malformed is refused whole, and a peer that
// stops sending is dropped after kReadTimeoutMs. Each accepted record is
// handed to the record handler on the serving thread, then answered.
//
// Claim, StartServing, StopServing and destruction: one thread (the
// message thread in the program). The handlers run on the serving thread.
#pragma once

#include "WInstanceChannel.h"
#include "WLocalSocket.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class WSingleInstance {
public:
    enum eRole {
        kRoleNone = 0,   // not claimed yet, or the runtime folder is unusable
        kRolePrimary,    // this process holds the lock
        kRoleHandedOver, // the running program accepted the hand-over
        kRoleFailed      // another process holds the lock and took nothing within the time-out
    };
    static constexpr int kReadTimeoutMs = 2000;

    using RecordHandler = std::function<void(const WInstanceRecord&)>;
    // Why a connection was refused, for the log.
    using RefusalHandler = std::function<void(const std::string&)>;

    // folder: the runtime folder with its trailing "/" (WRuntimeFolder::Path);
    // empty leaves every claim at kRoleNone.
    explicit WSingleInstance(std::string folder);
    ~WSingleInstance();
    WSingleInstance(const WSingleInstance&) = delete;
    WSingleInstance& operator=(const WSingleInstance&) = delete;

    // Takes the lock, or hands handOver (a whole record) to the program that
    // holds it. A holder that is still starting or ending may not answer at
    // once: until timeoutMs pass, the lock and the hand-over are tried in turn.
    // The lock holder listens on the socket from here on (IsListening).
    eRole Claim(const std::vector<uint8_t>& handOver, int timeoutMs);
    eRole GetRole() const { return m_Role; }
    bool IsListening() const { return m_Listener.IsOpen(); }

    // Starts the serving thread (primary only); false when not listening.
    bool StartServing(RecordHandler onRecord, RefusalHandler onRefused);
    bool IsServing() const { return m_Thread.joinable(); }
    // Stops the thread and removes the socket; the lock is kept until destruction.
    void StopServing();

    const std::string& GetFolder() const { return m_Folder; }

private:
    bool TryLock();
    void Serve();
    void ServeConnection(const WLocalSocket& connection);

    std::string m_Folder;
    eRole m_Role = kRoleNone;
    int m_LockFd = -1;
    WLocalSocket m_Listener;
    int m_WakeFds[2] = {-1, -1};
    std::thread m_Thread;
    RecordHandler m_OnRecord;
    RefusalHandler m_OnRefused;
};
