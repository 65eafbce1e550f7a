/*
 * Loads waveform summaries on one background thread and announces the finished ones from a
 * periodic tick. Files wait in m_Loading until Run takes them; those that load go to m_Loaded,
 * which OnPeriodicalAction empties, broadcasting a message for each. m_Announced then keeps the
 * file alive until the next tick. Each queue has its own mutex, and the loader also holds the
 * registry lock while it works on a file. StartThread has to come first, since files offered
 * without a thread are ignored.
 */
#include "SWaveLoadingQueue.h"

#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SSoundDataLoaderJuce.h"
#include "SUserPrefs.h"

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cstdint>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Tested only when a thread is about to be started; clearing it later does not stop a running one.
bool SWaveLoadingQueue::s_bUseWaveDataLoading = true;
std::unique_ptr<SWaveLoadingQueue> SWaveLoadingQueue::s_pInstance;

// Creation is not locked, so the first call must not run at the same time as another. After
// Destroy this makes a new queue, which has no thread until StartThread.
SWaveLoadingQueue* SWaveLoadingQueue::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SWaveLoadingQueue());
    return s_pInstance.get();
}

bool SWaveLoadingQueue::IsInstance()
{
    return s_pInstance != nullptr;
}

void SWaveLoadingQueue::Destroy()
{
    s_pInstance.reset();
}

SWaveLoadingQueue::~SWaveLoadingQueue()
{
    Shutdown();
}

// The lock is kept by address and must outlive the thread. If a thread already runs, the result is
// true and the lock passed in is ignored.
bool SWaveLoadingQueue::StartThread(std::recursive_mutex& registryLock)
{
    if (m_pThread)
        return true;
    if (!s_bUseWaveDataLoading)
        return false;
    m_pRegistryLock = &registryLock;
    // Run reads both the flag and the lock pointer, so they are set before the thread exists.
    m_bRun.store(true, std::memory_order_release);
    m_pThread = std::make_unique<boost::thread>(SWaveLoadingThrd(this));
    return true;
}

// The flag is cleared first because a load in progress is given it as well. The caller must not
// hold the registry lock: a loader waiting for it could not finish, and the join would never
// return.
void SWaveLoadingQueue::Shutdown()
{
    m_bRun.store(false, std::memory_order_release);
    PurgeWaveLoadQueues();
    m_Announced.clear();
    if (!m_pThread)
        return;
    {
        // Under the queue's mutex, so that the thread cannot miss the wake-up
        // between its test of the run flag and its wait.
        std::lock_guard<std::recursive_mutex> lock(m_LoadingMutex);
        m_Wake.notify_all();
    }
    // Joined only after m_LoadingMutex is released, since the loader must take it again to return
    // from its wait.
    m_pThread->join();
    m_pThread.reset();
}

bool SWaveLoadingQueue::ShowsWaveforms() const
{
    return SUserPrefs::Get()->GetShowWave();
}

// Every other state may be queued, so a file whose load failed can be tried again.
bool SWaveLoadingQueue::IsEligible(const SSoundFile& file) const
{
    const auto state = file.GetWaveData().GetLoadState();
    return file.GetShouldLoadWaveData() && state != SWaveDataSummary::kLoading && state != SWaveDataSummary::kLoaded;
}

bool SWaveLoadingQueue::AddSoundFilesToLoadingQueue()
{
    if (!m_pThread || !m_Source || !ShowsWaveforms())
        return true;
    for (const SSoundFilePtr& file : m_Source()) {
        if (!file)
            continue;
        InsertIntoLoadingQueue(file);
        if (const SSoundFileVector* layers = file->GetFileVector())
            for (const SSoundFilePtr& layer : *layers)
                if (layer)
                    InsertIntoLoadingQueue(layer);
    }
    return true;
}

// The result is true even if the file is refused, so it does not tell whether anything was queued.
bool SWaveLoadingQueue::InsertIntoLoadingQueue(const SSoundFilePtr& file)
{
    if (!m_pThread || !file || !ShowsWaveforms() || !IsEligible(*file))
        return true;
    // Held from the search to the insertion, so that two callers cannot both add the same file.
    std::lock_guard<std::recursive_mutex> lock(m_LoadingMutex);
    if (std::find(m_Loading.begin(), m_Loading.end(), file) != m_Loading.end())
        return true;
    // A summary stopped before may be asked for again.
    file->GetWaveData().SetUserCancelLoad(false);
    m_Loading.push_back(file);
    m_Wake.notify_all();
    return true;
}

// The two mutexes are taken one after the other, never together. A file already being loaded is in
// neither queue and is not affected.
void SWaveLoadingQueue::PurgeWaveLoadQueues()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_LoadedMutex);
        m_Loaded.clear();
    }
    std::lock_guard<std::recursive_mutex> lock(m_LoadingMutex);
    m_Loading.clear();
}

// Affects only a load in progress; a file that is still waiting keeps its place in the queue.
bool SWaveLoadingQueue::StopWaveDataLoading(SSoundFile* file)
{
    if (file && file->GetWaveData().GetLoadState() == SWaveDataSummary::kLoading)
        file->GetWaveData().SetUserCancelLoad(true);
    return true;
}

// Run holds the registry lock from taking a file until it is in m_Loaded, so a caller holding that
// lock cannot miss a file between the two queues. The message is withdrawn before the pointer in
// m_Announced, which may be the last one.
void SWaveLoadingQueue::WithdrawFile(SSoundFile* file)
{
    if (!file)
        return;
    const auto same = [file](const SSoundFilePtr& p) { return p.get() == file; };
    {
        std::lock_guard<std::recursive_mutex> lock(m_LoadingMutex);
        m_Loading.erase(std::remove_if(m_Loading.begin(), m_Loading.end(), same), m_Loading.end());
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_LoadedMutex);
        m_Loaded.erase(std::remove_if(m_Loaded.begin(), m_Loaded.end(), same), m_Loaded.end());
    }
    if (SBroadcast::IsInstance())
        SBroadcast::Get()->DeleteGlobal(kMsgWaveDataLoaded, file, nullptr);
    m_Announced.erase(std::remove_if(m_Announced.begin(), m_Announced.end(), same), m_Announced.end());
}

// The busy flag has its own mutex, so asking for it does not wait for a load to end.
bool SWaveLoadingQueue::IsWaveLoadingThreadWorking() const
{
    std::lock_guard<std::recursive_mutex> lock(m_BusyMutex);
    return m_bBusy;
}

void SWaveLoadingQueue::SetBusy(bool busy)
{
    std::lock_guard<std::recursive_mutex> lock(m_BusyMutex);
    m_bBusy = busy;
}

size_t SWaveLoadingQueue::NumWaitingFiles() const
{
    std::lock_guard<std::recursive_mutex> lock(m_LoadingMutex);
    return m_Loading.size();
}

size_t SWaveLoadingQueue::NumLoadedFiles() const
{
    std::lock_guard<std::recursive_mutex> lock(m_LoadedMutex);
    return m_Loaded.size();
}

void SWaveLoadingQueue::OnPeriodicalAction()
{
    // The files announced on the last tick: their messages went out in the
    // broadcaster's tick that ran before this one. A file that nobody else
    // holds any more was closed; a message still queued for it is withdrawn
    // before the last pointer goes, so no receiver ever sees it destroyed.
    for (const SSoundFilePtr& file : m_Announced)
        if (file.use_count() == 1 && SBroadcast::IsInstance())
            SBroadcast::Get()->DeleteGlobal(kMsgWaveDataLoaded, file.get(), nullptr);
    // m_Announced has no mutex. The loader never touches it, so the methods that do must all run
    // on one thread.
    m_Announced.clear();

    // The lock covers only the removal of one file, so the loader can add more while the message
    // is being sent.
    for (;;) {
        SSoundFilePtr file;
        {
            std::lock_guard<std::recursive_mutex> lock(m_LoadedMutex);
            if (m_Loaded.empty())
                break;
            file = std::move(m_Loaded.front());
            m_Loaded.pop_front();
        }
        // The message carries a bare pointer; the entry in m_Announced is what keeps the file
        // alive for its receivers.
        SBroadcast::Get()->BroadcastGlobal(kMsgWaveDataLoaded, true, file.get(), nullptr);
        m_Announced.push_back(std::move(file));
    }

    const bool busy = IsWaveLoadingThreadWorking();
    // Only a change since the last tick is sent, so work that starts and ends between two ticks
    // goes unnoticed. The pointer argument holds the number 1 or 0 and must not be dereferenced.
    if (busy != m_bLastBusyState) {
        m_bLastBusyState = busy;
        SBroadcast::Get()->BroadcastGlobal(kMsgWaveLoadStatusChange, true,
                                           reinterpret_cast<void*>(static_cast<uintptr_t>(busy ? 1 : 0)), nullptr);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The loader thread

bool SWaveLoadingQueue::LoadingQueueEmpty() const
{
    std::lock_guard<std::recursive_mutex> lock(m_LoadingMutex);
    return m_Loading.empty();
}

// Null is a normal result: the queue may have been purged since LoadingQueueEmpty was asked.
SSoundFilePtr SWaveLoadingQueue::PopLoading()
{
    std::lock_guard<std::recursive_mutex> lock(m_LoadingMutex);
    if (m_Loading.empty())
        return nullptr;
    SSoundFilePtr file = std::move(m_Loading.front());
    m_Loading.pop_front();
    return file;
}

void SWaveLoadingQueue::Run()
{
    while (m_bRun.load(std::memory_order_acquire)) {
        while (!LoadingQueueEmpty()) {
            // Taken before the queue's mutex, and given up after each file so that others can get
            // the registry lock between two loads. Code holding a queue mutex must not wait for
            // this lock, or both threads could block.
            std::unique_lock<std::recursive_mutex> managerLock(*m_pRegistryLock);
            SetBusy(true);
            SSoundFilePtr file = PopLoading();
            if (file) {
                SSoundDataLoaderJuce loader(file->GetFile(), 0);
                const SRangeTime range(STime(0.0), file->GetFileLength());
                // A failed or stopped load is dropped without a message.
                if (file->GetWaveData().LoadDataSummary(&loader, range, m_bRun)) {
                    std::lock_guard<std::recursive_mutex> lock(m_LoadedMutex);
                    m_Loaded.push_back(file);
                }
            }
            // The file goes first: an idle loader holds no file.
            file.reset();
            SetBusy(false);
            managerLock.unlock();
            if (!m_bRun.load(std::memory_order_acquire))
                return;
        }
        std::unique_lock<std::recursive_mutex> lock(m_LoadingMutex);
        // The condition is tested before waiting and after each wake-up, so neither an earlier
        // notification nor a spurious one does harm. The mutex must be held just once here,
        // because the wait releases a single level.
        m_Wake.wait(lock, [this] { return !m_Loading.empty() || !m_bRun.load(std::memory_order_acquire); });
    }
}

// On Linux the thread id limits the change to this thread, and 19 is the weakest priority. The
// result is not checked: if the call fails, loading goes on at the old priority.
void SWaveLoadingThrd::operator()() const
{
    // Idle priority: summaries must never compete with playback or drawing.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
    m_pQueue->Run();
}
