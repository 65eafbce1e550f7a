// WinThread: the base of a class that runs one thread of its own, with a
// shutdown event the thread waits on beside its other work. ScopedLock: the
// small lock that comes with it.
//
// CreateThread starts the thread at threadProc, which calls PrepareThread and
// then RunThread (exit code 0), or ShutdownThread when preparing failed (exit
// code 1). The shutdown event is an eventfd, so that a thread can wait for it
// in one poll together with its sockets (GetShutdownFd); once signalled it
// stays signalled until the object goes away.
//
// StopThread signals the event, calls nothing else and joins the thread. A
// class deriving from this one must call StopThread in its own destructor,
// before its members go, because the thread runs its overrides; the base's
// destructor stops a thread still running only as a last resort.
//
// CreateThread and StopThread on the owner's thread; IsShutdownSignalled and
// WaitForShutdown from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

class ScopedLock {
public:
    ScopedLock() = default;
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    void Lock() { m_Mutex.lock(); }
    void Unlock() { m_Mutex.unlock(); }
    // So that std::unique_lock and std::condition_variable_any take it.
    void lock() { m_Mutex.lock(); }
    void unlock() { m_Mutex.unlock(); }

private:
    std::mutex m_Mutex;
};

class WinThread {
public:
    static constexpr size_t kNameUnits = 260;

    WinThread();
    virtual ~WinThread();
    WinThread(const WinThread&) = delete;
    WinThread& operator=(const WinThread&) = delete;

    // Stores the name and starts the thread. False when a thread was started
    // already, or the event or thread cannot be made.
    virtual bool CreateThread(const char16_t* name);
    // Called on the new thread first; false ends it through ShutdownThread.
    virtual bool PrepareThread() = 0;
    virtual void RunThread() = 0;
    // Signals the shutdown event. Derived classes may add to it.
    virtual void ShutdownThread() = 0;

    // Signals the shutdown event and waits until the thread has ended.
    // Harmless when no thread runs, and when called again.
    void StopThread();

    // Copies the name (cut to 259 units) into the buffer.
    void SetThreadName(const char16_t* name);
    const char16_t* GetThreadName() const { return m_Name; }
    bool IsThreadRunning() const { return m_Thread.joinable(); }
    // 0 when the thread ran, 1 when its preparation failed, -1 while it runs or before it started.
    int GetExitCode() const { return m_ExitCode.load(); }

    // The event's descriptor, readable once shutdown was asked for.
    int GetShutdownFd() const { return m_ShutdownFd; }
    bool IsShutdownSignalled() const;
    // Waits up to timeoutMs for the shutdown event; true when it is signalled
    // (or the wait failed, which ends a loop just as well).
    bool WaitForShutdown(int timeoutMs) const;

protected:
    void SignalShutdown();

private:
    static void threadProc(WinThread* self);

    char16_t m_Name[kNameUnits] = {};
    std::thread m_Thread;
    std::thread::id m_ThreadId;
    int m_ShutdownFd = -1;
    std::atomic<int> m_ExitCode{-1};
};
