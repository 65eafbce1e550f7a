// SDatabaseLock: the process-wide lock that decides who works on the library database's catalogue: the
// library manager's own work (the library worker, library detection: EMedia_Inserted) or the background
// updater (EBackground_Update). The updater takes it with AcquireLock, which first stops the library worker
// (SLibraryMgr::PrepareForDatabaseLock) and then waits until nobody holds the lock; the library manager only
// asks whether it may start its work (HasAccess).
//
// The lock records the thread that took it; every question reads owner and thread under the mutex.
// AcquireLock is reentrant for the owner on its thread. Any thread may call any operation.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "SString.h"

class SDatabaseLock {
public:
    enum ELockOwner : long { ENone = 0, EMedia_Inserted = 1, EBackground_Update = 2 };

    static SDatabaseLock* Get();
    static void Destroy();

    bool IsUnlocked() const;
    // Nobody holds the lock, or the owner asked about does.
    bool HasAccess(ELockOwner owner) const;
    // Nobody holds the lock, or the calling thread took it.
    bool ThreadHasAccess() const;
    ELockOwner GetOwner() const;

    // Stops the library worker, then waits until the lock is free (or already held by this owner on this
    // thread) and takes it. Each AcquireLock is matched by one ReleaseLock.
    void AcquireLock(ELockOwner owner);
    // Takes the lock only when that needs no waiting; true when taken.
    bool TryAcquireLock(ELockOwner owner);
    // Releases one level when the owner holds the lock; false otherwise.
    bool ReleaseLock(ELockOwner owner);

    static SString OwnerName(long owner);

private:
    SDatabaseLock() = default;
    bool MayTake(ELockOwner owner) const;

    mutable std::mutex m_Mutex;
    std::condition_variable m_Released;
    ELockOwner m_Owner = ENone;
    std::thread::id m_OwnerThread;
    long m_Depth = 0;

    static std::unique_ptr<SDatabaseLock> s_pInstance;
};
