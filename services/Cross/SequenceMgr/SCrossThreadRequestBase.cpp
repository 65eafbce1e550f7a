#include "SCrossThreadRequestBase.h"

#include "SBroadcast.h"
#include "SOrvalonCore.h"

#include <unordered_set>

namespace {
// The requests posted and not yet finished. Lock order: this lock, then a
// request's own mutex.
std::mutex s_PendingMutex;
std::unordered_set<SCrossThreadRequestBase*> s_Pending;
std::atomic<uint32_t> s_IDTracker{0};
} // namespace

uint32_t SCrossThreadRequestBase::NextID()
{
    return s_IDTracker.fetch_add(1, std::memory_order_relaxed);
}

SCrossThreadRequestBase::SCrossThreadRequestBase() : m_ID(NextID()) {}

SCrossThreadRequestBase::~SCrossThreadRequestBase()
{
    {
        std::lock_guard<std::mutex> lock(s_PendingMutex);
        s_Pending.erase(this);
    }
    // A request destroyed before it ran must not be run later.
    if (GetState() == kPosted && !IsExecuted() && SBroadcast::IsInstance())
        SBroadcast::Get()->Delete(kMsgCrossThreadRequest, nullptr, this, nullptr);
}

SCrossThreadRequestBase::EState SCrossThreadRequestBase::GetState() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_State;
}

bool SCrossThreadRequestBase::Success() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bSuccess;
}

bool SCrossThreadRequestBase::IsExecuted() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bExecuted;
}

bool SCrossThreadRequestBase::IsAbandoned() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bAbandoned;
}

bool SCrossThreadRequestBase::NotifyExecutionThread()
{
    {
        std::lock_guard<std::mutex> pending(s_PendingMutex);
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Checked under the pending lock, which AbandonPending takes after the
        // flag is set: a request is either refused here or abandoned there.
        if (SOrvalonCore::DestructionInProgress() || m_bExecuted || m_bAbandoned) {
            m_bAbandoned = true;
            return false;
        }
        s_Pending.insert(this);
        m_State = kPosted;
    }
    // Once queued, the request is run at a tick or abandoned when the queue
    // is dropped.
    if (!SBroadcast::Get()->QueueRequest(this)) {
        Abandon();
        return false;
    }
    return true;
}

bool SCrossThreadRequestBase::WaitForExecution()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_State != kPosted)
        return false;
    m_Done.wait(lock, [this] { return m_bExecuted || m_bAbandoned; });
    return m_bExecuted;
}

void SCrossThreadRequestBase::Execute()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_bExecuted || m_bAbandoned)
            return;
    }
    bool success = false;
    try {
        success = ExecuteRequest();
    } catch (...) {
        // The worker must be woken whatever the request did.
        success = false;
    }
    Finish(true, success);
}

void SCrossThreadRequestBase::Abandon()
{
    Finish(false, false);
}

void SCrossThreadRequestBase::Finish(bool executed, bool success)
{
    {
        std::lock_guard<std::mutex> pending(s_PendingMutex);
        s_Pending.erase(this);
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_bExecuted || m_bAbandoned)
            return;
        m_bExecuted = executed;
        m_bAbandoned = !executed;
        m_bSuccess = success;
        // Notified under the lock: the worker may destroy the request as soon
        // as it sees the result.
        m_Done.notify_all();
    }
}

void SCrossThreadRequestBase::AbandonPending()
{
    std::lock_guard<std::mutex> pending(s_PendingMutex);
    for (SCrossThreadRequestBase* request : s_Pending) {
        std::lock_guard<std::mutex> lock(request->m_Mutex);
        request->m_bAbandoned = true;
        request->m_Done.notify_all();
    }
    s_Pending.clear();
}
