// SBackgroundUpdater: the coordinator of background update work: a queue of
// update packs to install, a private library manager with its own database
// connection (for the library actions applied after a background install), and
// the flags through which the interface asks running update work to cancel,
// pause or quit.
//
// No worker thread exists: every update run, background runs included, executes
// on the user-interface thread inside the update manager's loops, which poll
// CancelRequested. StartThread therefore starts nothing: it shows the download
// monitor, marks the updater as waiting to start and reports false, and the
// caller goes on in the foreground. For the same reason InterruptUpdates does
// not wait for an acknowledgement that nobody would send: it raises the flags
// and returns, and the loop that polls them stops at its next step.
//
// Get makes the one updater on first use; it lives until Destroy (program end,
// tests). The queue, start and interrupt mutexes are independent; the flags are
// atomics. The question of ExitUpdatesBlocking goes to the message reporter the
// interface sets (none: the question is not asked).
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class SLibraryMgr;
class SMessageDialogBase;

class SBackgroundUpdater {
public:
    using SuccessCallback = void (*)(const SFileSpec&);

    static SBackgroundUpdater* Get();
    static bool IsInstance() { return s_pInstance != nullptr; }
    static void Destroy();

    ~SBackgroundUpdater();
    SBackgroundUpdater(const SBackgroundUpdater&) = delete;
    SBackgroundUpdater& operator=(const SBackgroundUpdater&) = delete;

    // The private library manager, made and opened on first use; null while its
    // database cannot be opened (tried again on the next call).
    SLibraryMgr* GetLibraryMgr();

    // Queues a pack and, when it was queued and nothing runs, hands the work over
    // (unless an install run holds the update manager's lock). Whether it was queued.
    bool BackgroundInstallPack(const SFileSpec& pack);
    void ClearAllUpdateFiles();
    const SFileSpec& GetCurrentFile() const { return m_CurrentFile; }
    size_t GetQueuedCount() const;
    // The background list's pack becomes the current file and the work waits to
    // start; false (there is no worker), and false at once while busy.
    bool BackgroundProcessUpdates(const SString& packName);

    // The download window's Resume, unless busy or locked: the update manager
    // restarts what a background list left behind (the download window shows when
    // that work was taken), else queued packs are handed over again. Always false.
    bool ResumeUpdates();
    // The download window's Cancel: while busy, asks the work to stop (not to quit).
    void CancelUpdatesAsync();
    // Before the application quits: true when it may. While busy, with ask the
    // user confirms first ("WARNING_UPDATING"; false when declined), then the work
    // is told to stop for good.
    bool ExitUpdatesBlocking(bool ask);

    bool CancelRequested() const { return m_bCancelRequested.load(); }
    bool IsQuitting() const { return m_bQuitting.load(); }
    // Busy: running or waiting to start.
    bool IsRunning() const { return m_bRunning.load() || m_bWaitingToStart.load(); }
    bool UpdateSuccess() const { return m_bUpdateSuccess.load(); }
    void SetWaitingToStart() { m_bWaitingToStart = true; }
    void SetSuccessCallback(SuccessCallback callback) { m_SuccessCallback = callback; }
    SuccessCallback GetSuccessCallback() const { return m_SuccessCallback; }
    void SetMessageReporter(SMessageDialogBase* reporter) { m_pReporter = reporter; }

    // The update work's acknowledgement that it has stopped: clears the cancel
    // request and wakes whoever waits for it.
    void ReleaseInterruptWait();

private:
    SBackgroundUpdater();
    bool AddFile(const SFileSpec& pack);
    bool GetNextUpdateFile();
    bool StartThread();
    void JoinThread() {}
    void InterruptUpdates(bool quit);

    std::unique_ptr<SLibraryMgr> m_pLibraryMgr;
    std::vector<SFileSpec> m_Queue;
    mutable std::mutex m_QueueMutex;
    SFileSpec m_CurrentFile;
    std::mutex m_StartMutex;
    std::mutex m_InterruptMutex;
    std::condition_variable m_Interrupted;
    std::atomic<bool> m_bCancelRequested{false};
    std::atomic<bool> m_bQuitting{false};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bWaitingToStart{false};
    std::atomic<bool> m_bUpdateSuccess{false};
    SuccessCallback m_SuccessCallback = nullptr;
    SMessageDialogBase* m_pReporter = nullptr;

    static std::unique_ptr<SBackgroundUpdater> s_pInstance;
    friend struct std::default_delete<SBackgroundUpdater>;
};
