// SWaveLoadingQueue: computes the waveform summaries of sound files on one
// background thread, oldest request first, and hands each finished file back
// to the interface thread, which tells the views to redraw (message 27).
//
// Two queues of shared pointers lie between the threads: the loading queue
// (files waiting; no file twice) and the loaded queue (files finished, waiting
// for the hand-over). A queued file stays alive while queued even when it is
// closed meanwhile; closing a file withdraws it (WithdrawFile) so that it is
// neither summarised nor announced after the close.
//
// The loader thread (SWaveLoadingThrd, at idle priority) holds the lock of
// the sound-file registry (GetLock) for the whole of one file, so a close that
// takes the lock waits until the summary in progress stopped (it is told to
// stop through the summary's cancel flag, StopWaveDataLoading). It waits on a
// condition variable under the loading queue's mutex when there is no work.
// Shutdown clears the run flag, which stops a summary between two segments,
// and joins the thread: prompt whatever the file's length.
//
// The registry that AddSoundFilesToLoadingQueue walks is the sound-file
// manager's, handed over as a source of files (SetFileSource). Until one is
// set, only files inserted one by one are queued.
//
// Ownership: one queue per process (Get/Destroy), beside the sound-file
// manager, which starts the thread and destroys the queue at shutdown. Threads:
// everything but the thread body runs on the interface thread. Lock order:
// the registry's lock first, then a queue's or the busy flag's mutex, each held
// only for one operation; the interface thread never holds a queue mutex while
// it takes the registry's lock.
#pragma once

#include "SSoundFile.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace boost {
class thread;
}

class SWaveLoadingQueue;

// The body of the loader thread.
class SWaveLoadingThrd {
public:
    explicit SWaveLoadingThrd(SWaveLoadingQueue* queue) : m_pQueue(queue) {}
    void operator()() const;

private:
    SWaveLoadingQueue* m_pQueue;
};

class SWaveLoadingQueue {
public:
    // The registered files, in registry order (parents only; their layers are
    // taken from each parent).
    using FileSource = std::function<SSoundFileVector()>;

    // Whether summaries are computed in the background at all (set at start;
    // read when the thread would be started).
    static bool s_bUseWaveDataLoading;

    static SWaveLoadingQueue* Get();
    static bool IsInstance();
    // Stops and joins the thread, empties both queues and deletes the queue.
    static void Destroy();

    ~SWaveLoadingQueue();
    SWaveLoadingQueue(const SWaveLoadingQueue&) = delete;
    SWaveLoadingQueue& operator=(const SWaveLoadingQueue&) = delete;

    // Starts the loader thread unless one runs or background loading is off;
    // true when a thread runs afterwards. The loader holds registryLock (the
    // sound-file manager's) for each file; without one it has a lock of its own.
    bool StartThread(std::recursive_mutex& registryLock);
    bool StartThread() { return StartThread(m_OwnLock); }
    bool HasThread() const { return m_pThread != nullptr; }
    void SetFileSource(FileSource source) { m_Source = std::move(source); }

    // With a thread and waveforms shown: queues every registered file whose
    // summary is neither loading nor loaded, each parent followed by its
    // layers. Always true.
    bool AddSoundFilesToLoadingQueue();
    // With a thread and waveforms shown: queues the file when it wants its
    // summary (wave-data flag, open), is not loading or loaded, and is not
    // queued already; wakes the thread. Always true.
    bool InsertIntoLoadingQueue(const SSoundFilePtr& file);
    // Empties the loaded queue, then the loading queue.
    void PurgeWaveLoadQueues();
    // Asks a summary that is loading to stop; true.
    bool StopWaveDataLoading(SSoundFile* file);
    // Removes a file that is being closed from both queues and withdraws its
    // queued message 27.
    void WithdrawFile(SSoundFile* file);
    // True while the thread works on a file.
    bool IsWaveLoadingThreadWorking() const;
    // The hand-over, on the program's 100 ms tick after the broadcaster
    // delivered its queue: message 27 for each finished file, message 30 when
    // the busy state changed since the last tick.
    void OnPeriodicalAction();

    // The lock of the sound-file registry; the thread holds it for one file.
    std::recursive_mutex& GetLock() { return *m_pRegistryLock; }

    size_t NumWaitingFiles() const;
    size_t NumLoadedFiles() const;

private:
    friend class SWaveLoadingThrd;

    SWaveLoadingQueue() = default;

    void Shutdown();
    bool ShowsWaveforms() const;
    bool IsEligible(const SSoundFile& file) const;
    void Run();
    bool LoadingQueueEmpty() const;
    SSoundFilePtr PopLoading();
    void SetBusy(bool busy);

    static std::unique_ptr<SWaveLoadingQueue> s_pInstance;

    std::recursive_mutex m_OwnLock;
    std::recursive_mutex* m_pRegistryLock = &m_OwnLock;
    mutable std::recursive_mutex m_LoadingMutex;
    std::deque<SSoundFilePtr> m_Loading;
    mutable std::recursive_mutex m_LoadedMutex;
    std::deque<SSoundFilePtr> m_Loaded;
    std::condition_variable_any m_Wake;
    mutable std::recursive_mutex m_BusyMutex;
    bool m_bBusy = false;
    std::atomic<bool> m_bRun{false};
    std::unique_ptr<boost::thread> m_pThread;
    FileSource m_Source;
    // Interface thread only.
    bool m_bLastBusyState = false;
    // Files announced on the last tick, kept alive until their message went out.
    std::vector<SSoundFilePtr> m_Announced;
};
