// SCrossThreadRequestBase: work that a worker thread hands to the interface
// thread.
//
// A derived class implements ExecuteRequest, which runs on the interface
// thread. The worker builds the request, calls NotifyExecutionThread (which
// queues message 7 with the request for the broadcaster's next tick) and then
// WaitForExecution. At the tick the broadcaster runs the request and wakes the
// worker; Success tells what ExecuteRequest returned.
//
// Shutdown: a request never leaves its worker waiting on an interface thread
// that has stopped serving. When the services shut down (SOrvalonCore::
// Shutdown) every request still waiting is abandoned, as are requests that were
// queued when the broadcaster is destroyed; NotifyExecutionThread refuses a
// request once shutdown has begun or while the broadcaster ignores new
// messages. An abandoned request wakes its worker with false and never runs.
//
// Ownership: the worker owns the request and keeps it alive until
// WaitForExecution returns (or, without waiting, until the request ran). The
// destructor removes a request still queued, so a request destroyed early is
// never run.
//
// Threads: NotifyExecutionThread, WaitForExecution and the destructor on the
// worker; ExecuteRequest on the interface thread; GetState and Success on
// either.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class SCrossThreadRequestBase {
public:
    enum EState : int32_t { kBuilt = 0, kPosted = 1 };

    virtual ~SCrossThreadRequestBase();
    SCrossThreadRequestBase(const SCrossThreadRequestBase&) = delete;
    SCrossThreadRequestBase& operator=(const SCrossThreadRequestBase&) = delete;

    EState GetState() const;
    uint32_t GetID() const { return m_ID; }
    // What ExecuteRequest returned; false before it ran and when abandoned.
    bool Success() const;

    // Waits until the request ran on the interface thread (true) or was
    // abandoned (false). Returns false at once for a request never posted.
    bool WaitForExecution();
    bool IsExecuted() const;
    bool IsAbandoned() const;

    // Abandons every request that has been posted and has not run yet (the
    // services' shutdown calls it).
    static void AbandonPending();

protected:
    SCrossThreadRequestBase();

    // Queues the request for the interface thread; false (and the request
    // abandoned) when shutdown has begun or new messages are ignored.
    bool NotifyExecutionThread();

    // The work, on the interface thread; its result becomes Success.
    virtual bool ExecuteRequest() = 0;

private:
    friend class SBroadcast;

    // Runs the request (interface thread, from the broadcaster's tick).
    void Execute();
    void Abandon();
    void Finish(bool executed, bool success);

    mutable std::mutex m_Mutex;
    std::condition_variable m_Done;
    EState m_State = kBuilt;
    uint32_t m_ID;
    bool m_bSuccess = false;
    bool m_bExecuted = false;
    bool m_bAbandoned = false;

    static uint32_t NextID();
};
