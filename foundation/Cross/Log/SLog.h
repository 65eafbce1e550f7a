// SLog: the process-wide application log.
//
// Any thread hands it a text with a type; the log stamps it, queues it, keeps
// it in an optional bounded history and later hands the queued messages, in
// order, to the registered listeners: the UI thread's periodic tick calls
// DoPeriodicAction, which delivers at most five per call. A writer never waits
// for a listener.
//
// Threads: the Log overloads, GetLogs, Clear and SetMaxNumHistoryLogs may be
// called from any thread. The pending queue and the mark are guarded by the
// queue lock, the history by the history lock; when both are held the queue
// lock is always taken first. Registration, unregistration and delivery happen
// on the UI thread only. Get and Destroy are not synchronised: the instance is
// made during single-threaded start-up and destroyed after the other threads
// stopped. Listeners are not owned.
#pragma once

#include "SLogMessage.h"
#include "STime.h"
#include "STimer.h"

#include <boost/thread/recursive_mutex.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

class SLogListener;

class SLog {
public:
    static SLog* Get();
    // Deletes the instance; messages still pending are dropped.
    static void Destroy();

    virtual ~SLog();
    SLog(const SLog&) = delete;
    SLog& operator=(const SLog&) = delete;

    void Log(const SString& message, eLogType type = kLogPlain);
    // Latin-1 text, converted as SString::AssignCString does.
    void Log(const char* message, eLogType type = kLogPlain);
    // The number as decimal text.
    void Log(int32_t value, eLogType type = kLogPlain);
    // Without a text: type 4 sets the mark, type 5 queues "Task Complete:" with
    // the elapsed seconds (not kept in the history); other types do nothing.
    void Log(eLogType type);

    // False when the listener is already registered (or unregistered).
    bool Register(SLogListener* listener);
    bool UnRegister(SLogListener* listener);

    // Delivers up to five pending messages; UI thread.
    void DoPeriodicAction();

    // The history, oldest first; empty while the history is off (limit 0).
    void GetLogs(std::list<SLogMessage>& logs);
    // Empties the pending queue and the history; listeners and mark stay.
    void Clear();
    // 0 turns the history off. A lower limit trims one entry per later message.
    void SetMaxNumHistoryLogs(uint32_t count);

private:
    SLog();

    void AddHistoryLog(const SLogMessage& message);
    static SString BuildElapsedTimeLog(const SString& message, const STime& elapsed);
    void NotifyListeners(const SLogMessage& message) const;

    static std::unique_ptr<SLog> s_pInstance;

    std::deque<SLogMessage> m_Pending;
    std::deque<SLogMessage> m_History;
    std::vector<SLogListener*> m_Listeners;
    STimer m_Mark;
    std::atomic<uint32_t> m_MaxHistory{0};
    boost::recursive_mutex m_QueueLock;
    boost::recursive_mutex m_HistoryLock;
};
