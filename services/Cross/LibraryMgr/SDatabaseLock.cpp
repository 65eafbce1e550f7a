/*
 * Keeps owner, thread and depth under one mutex that is held only for the moment of a question or
 * a change, never for as long as the lock itself is owned. Taking the lock records the caller and
 * raises the depth; each release lowers it, and the last one clears the owner and wakes the
 * waiting threads.
 */
#include "SDatabaseLock.h"

#include "SLibraryMgr.h"

std::unique_ptr<SDatabaseLock> SDatabaseLock::s_pInstance;

SDatabaseLock* SDatabaseLock::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SDatabaseLock());
    return s_pInstance.get();
}

void SDatabaseLock::Destroy()
{
    s_pInstance.reset();
}

bool SDatabaseLock::IsUnlocked() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Owner == ENone;
}

bool SDatabaseLock::HasAccess(ELockOwner owner) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Owner == ENone || m_Owner == owner;
}

bool SDatabaseLock::ThreadHasAccess() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Owner == ENone || m_OwnerThread == std::this_thread::get_id();
}

SDatabaseLock::ELockOwner SDatabaseLock::GetOwner() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Owner;
}

// Reads the fields without locking, so the caller must already hold m_Mutex. The mutex is not
// recursive, and locking it again here would hang.
bool SDatabaseLock::MayTake(ELockOwner owner) const
{
    return m_Owner == ENone || (m_Owner == owner && m_OwnerThread == std::this_thread::get_id());
}

void SDatabaseLock::AcquireLock(ELockOwner owner)
{
    if (owner == ENone)
        return;
    // Runs before m_Mutex is taken, so other threads can still ask for access or release the lock
    // in the meantime.
    SLibraryMgr::PrepareForDatabaseLock();
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Released.wait(lock, [&] { return MayTake(owner); });
    m_Owner = owner;
    m_OwnerThread = std::this_thread::get_id();
    ++m_Depth;
}

bool SDatabaseLock::TryAcquireLock(ELockOwner owner)
{
    if (owner == ENone)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!MayTake(owner))
        return false;
    m_Owner = owner;
    m_OwnerThread = std::this_thread::get_id();
    ++m_Depth;
    return true;
}

bool SDatabaseLock::ReleaseLock(ELockOwner owner)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (owner == ENone || m_Owner != owner || m_OwnerThread != std::this_thread::get_id())
            return false;
        // Nested holds by the same owner only count down; the lock stays taken until the outermost
        // release.
        if (--m_Depth > 0)
            return true;
        m_Owner = ENone;
        m_OwnerThread = std::thread::id();
    }
    // Wakes all waiters, outside the mutex; each checks MayTake again, so one gets the lock and
    // the others go on waiting.
    m_Released.notify_all();
    return true;
}

SString SDatabaseLock::OwnerName(long owner)
{
    switch (owner) {
    case ENone:
        return SString(u"ENone");
    case EMedia_Inserted:
        return SString(u"EMedia_Inserted");
    case EBackground_Update:
        return SString(u"EBackground_Update");
    default:
        return SString(u"Invalid lock #") + SString(static_cast<int32_t>(owner));
    }
}
