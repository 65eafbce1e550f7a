// Guards a shared file (one that several users or machines may open) with a
// lock file beside it: the file's path followed by ".lck". Whoever creates the
// lock file may read and write the guarded file; the holder's destruction
// removes it. A holder keeps its lock file's time stamp fresh (a thread of the
// holding object touches it every minute), so a lock file older than 180 seconds
// was left by a holder that stopped and is taken over, and a live holder's lock
// never is, however long it is held. The lock is advisory.
//
// The lock file is created exclusively (O_CREAT | O_EXCL), so two processes
// testing at once cannot both take it, and it holds a token naming its
// holder: an object removes only a lock file that still carries its own
// token. IsFileReadWritable may block the calling thread for about 10 s.
#pragma once

#include "SFileSpec.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class SFileLock {
public:
    SFileLock() = default;
    // A held lock is owned by one object: copying would release it twice.
    SFileLock(const SFileLock&) = delete;
    SFileLock& operator=(const SFileLock&) = delete;
    virtual ~SFileLock();

    // Takes the lock for file; true when this object now holds it. False at
    // once for a folder spec; false with IsBlocked after waiting out a lock
    // that another holder kept.
    bool IsFileReadWritable(const SFileSpec& file);

    bool IsBlocked() const { return m_Blocked; }
    const SFileSpec& GetLockSpec() const { return m_LockSpec; }

    // Seconds after which a lock file counts as left behind.
    static constexpr double kStaleSeconds = 180.0;

protected:
    // Clears blocked and creates the lock file exclusively; false when it
    // exists already or cannot be created.
    bool CreateLockFile(const SFileSpec& lock);
    // Removes the lock file when it carries this object's token; always true.
    bool DeleteLockFile(const SFileSpec& lock);
    // How long IsFileReadWritable waits for another holder: tries x interval.
    void SetWaitSchedule(int32_t tries, int32_t intervalMs);
    // How often a held lock file's time stamp is renewed; applies to locks
    // taken afterwards. Well below kStaleSeconds.
    void SetRefreshInterval(int32_t intervalMs) { m_RefreshIntervalMs = intervalMs; }

private:
    bool RemoveStaleLock(const std::string& path);
    // Renews the time stamp of the lock file this object created, while it
    // still carries its token, until StopRefreshing.
    void StartRefreshing(const std::string& path);
    void StopRefreshing();

    SFileSpec m_LockSpec;
    bool m_Blocked = false;
    std::string m_Token; // the content of the lock file this object created
    int32_t m_WaitTries = 10;
    int32_t m_WaitIntervalMs = 1000;
    int32_t m_RefreshIntervalMs = 60000;

    std::thread m_Refresher;
    std::mutex m_RefreshMutex;
    std::condition_variable m_RefreshWake;
    bool m_StopRefreshing = false;
};
