/*
 * Keeps the pack queue and the flags through which update work and the interface talk to each
 * other. A new pack goes through AddFile into the queue, and StartThread then marks the updater as
 * waiting, which makes IsRunning true, so further packs are only queued. Cancelling and quitting
 * raise flags that the update loops poll, and ReleaseInterruptWait takes the cancel request back
 * once the work has stopped.
 */
#include "SBackgroundUpdater.h"

#include "SDownloadMonitor.h"
#include "SLibraryMgr.h"
#include "SMessageDialogBase.h"
#include "SUpdateMgr.h"

#include <algorithm>
#include <cstdio>

std::unique_ptr<SBackgroundUpdater> SBackgroundUpdater::s_pInstance;

SBackgroundUpdater* SBackgroundUpdater::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SBackgroundUpdater());
    return s_pInstance.get();
}

void SBackgroundUpdater::Destroy()
{
    s_pInstance.reset();
}

SBackgroundUpdater::SBackgroundUpdater() = default;

SBackgroundUpdater::~SBackgroundUpdater() = default;

SLibraryMgr* SBackgroundUpdater::GetLibraryMgr()
{
    if (!m_pLibraryMgr) {
        // A local owner holds the manager until its database has opened, so one that failed is
        // destroyed here and the next call builds another.
        std::unique_ptr<SLibraryMgr> manager(new SLibraryMgr(false));
        if (manager->OpenDatabase(true))
            m_pLibraryMgr = std::move(manager);
    }
    return m_pLibraryMgr.get();
}

// ---- The pack queue ----------------------------------------------------------------------

bool SBackgroundUpdater::AddFile(const SFileSpec& pack)
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    // The current file is checked too, since it may no longer be in the queue while it is being
    // worked on.
    if (pack == m_CurrentFile || std::find(m_Queue.begin(), m_Queue.end(), pack) != m_Queue.end())
        return false;
    m_Queue.push_back(pack);
    return true;
}

bool SBackgroundUpdater::GetNextUpdateFile()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    if (m_Queue.empty())
        return false;
    m_CurrentFile = m_Queue.front();
    m_Queue.erase(m_Queue.begin());
    return true;
}

void SBackgroundUpdater::ClearAllUpdateFiles()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_Queue.clear();
}

size_t SBackgroundUpdater::GetQueuedCount() const
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_Queue.size();
}

bool SBackgroundUpdater::BackgroundInstallPack(const SFileSpec& pack)
{
    // Held across the busy test and the start, so two callers cannot both find the updater idle.
    // The queue mutex is taken inside it, never the other way round.
    std::lock_guard<std::mutex> lock(m_StartMutex);
    const bool added = AddFile(pack);
    if (added && !IsRunning() && !SUpdateMgr::IsLocked())
        StartThread();
    // Tells about queueing only: a pack added while the update manager is locked stays queued, and
    // ResumeUpdates can hand it over later.
    return added;
}

bool SBackgroundUpdater::BackgroundProcessUpdates(const SString& packName)
{
    std::lock_guard<std::mutex> lock(m_StartMutex);
    if (IsRunning())
        return false;
    {
        // The pack becomes the current file directly, without passing through the queue. The block
        // releases the queue mutex before the monitor is called.
        std::lock_guard<std::mutex> queueLock(m_QueueMutex);
        m_CurrentFile = SFileSpec(packName);
    }
    SDownloadMonitor::Get()->SetPackName(m_CurrentFile.GetFileNameNoExtension());
    JoinThread();
    m_bWaitingToStart = true;
    return false;
}

bool SBackgroundUpdater::StartThread()
{
    SDownloadMonitor::Get()->Show(nullptr);
    JoinThread();
    m_bWaitingToStart = true;
    return false;
}

// ---- Requests of the interface ---------------------------------------------------------------

bool SBackgroundUpdater::ResumeUpdates()
{
    SUpdateMgr* manager = SUpdateMgr::Get();
    if (IsRunning() || SUpdateMgr::IsLocked())
        return false;
    // A background list left behind comes first: its pack is handed over again.
    // Failing that, packs still queued are.
    if (manager->RestartBackgroundUpdates())
        SDownloadMonitor::Get()->Show(nullptr);
    else if (GetQueuedCount() > 0)
        StartThread();
    return false;
}

void SBackgroundUpdater::CancelUpdatesAsync()
{
    // An idle updater gets no request, because a flag left raised would cancel the next run at its
    // first poll.
    if (!IsRunning())
        return;
    m_bCancelRequested = true;
    // Marks this as a plain cancel, so that IsQuitting tells it apart from the end of the program.
    m_bQuitting = false;
    std::fputs("Updates have been (async) canceled.\n", stdout);
    std::fflush(stdout);
}

void SBackgroundUpdater::InterruptUpdates(bool quit)
{
    std::lock_guard<std::mutex> lock(m_InterruptMutex);
    if (!IsRunning())
        return;
    m_bCancelRequested = true;
    m_bQuitting = quit;
    // The work runs on the user-interface thread, which is this one: waiting here
    // for it to acknowledge would wait for ever. It sees the flags at its next
    // step and stops.
}

void SBackgroundUpdater::ReleaseInterruptWait()
{
    std::lock_guard<std::mutex> lock(m_InterruptMutex);
    // Clears and notifies only when a request is pending, so a repeated call does nothing. The
    // quit flag is left as it is.
    if (m_bCancelRequested) {
        m_bCancelRequested = false;
        m_Interrupted.notify_all();
    }
}

bool SBackgroundUpdater::ExitUpdatesBlocking(bool ask)
{
    if (!IsRunning()) {
        JoinThread();
        return true;
    }
    if (ask && m_pReporter != nullptr && !m_pReporter->ShowMessage("WARNING_UPDATING", kErrTypeQuestion))
        return false;
    // Asked again because the work may have ended while the question was on screen; then there is
    // nothing to interrupt.
    if (IsRunning()) {
        InterruptUpdates(true);
        JoinThread();
    }
    return true;
}
