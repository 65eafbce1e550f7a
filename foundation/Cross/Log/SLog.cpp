#include "SLog.h"

#include "SLogListener.h"

#include <algorithm>
#include <mutex>

std::unique_ptr<SLog> SLog::s_pInstance;

namespace {
constexpr int kMessagesPerTick = 5;
}

SLog* SLog::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SLog());
    return s_pInstance.get();
}

void SLog::Destroy()
{
    s_pInstance.reset();
}

SLog::SLog() = default;
SLog::~SLog() = default;

void SLog::Log(const SString& message, eLogType type)
{
    std::lock_guard<boost::recursive_mutex> queueLock(m_QueueLock);
    SString text(message);
    if (type == kLogMarkTime) {
        m_Mark.MarkTime();
        if (text.IsEmpty())
            return;
    } else if (type == kLogElapsedTime) {
        text = BuildElapsedTimeLog(text, m_Mark.GetElapsedSeconds());
    }
    const SLogMessage entry(text, type);
    m_Pending.push_back(entry);
    AddHistoryLog(entry);
}

void SLog::Log(const char* message, eLogType type)
{
    SString text;
    if (message)
        text.AssignCString(message);
    Log(text, type);
}

void SLog::Log(int32_t value, eLogType type)
{
    Log(SString(value), type);
}

void SLog::Log(eLogType type)
{
    std::lock_guard<boost::recursive_mutex> queueLock(m_QueueLock);
    if (type == kLogMarkTime)
        m_Mark.MarkTime();
    else if (type == kLogElapsedTime)
        m_Pending.emplace_back(BuildElapsedTimeLog(u"Task Complete:", m_Mark.GetElapsedSeconds()), type);
}

SString SLog::BuildElapsedTimeLog(const SString& message, const STime& elapsed)
{
    const SString seconds = SString::Formatted(u"%1.3f sec", elapsed.GetDoubleValue());
    return SString::Formatted(u"%s %s", message, seconds);
}

// Called with the queue lock held; takes the history lock second.
void SLog::AddHistoryLog(const SLogMessage& message)
{
    const uint32_t limit = m_MaxHistory.load();
    if (limit == 0)
        return;
    std::lock_guard<boost::recursive_mutex> historyLock(m_HistoryLock);
    if (m_History.size() >= limit)
        m_History.pop_front();
    m_History.push_back(message);
}

bool SLog::Register(SLogListener* listener)
{
    if (!listener || std::find(m_Listeners.begin(), m_Listeners.end(), listener) != m_Listeners.end())
        return false;
    m_Listeners.push_back(listener);
    return true;
}

bool SLog::UnRegister(SLogListener* listener)
{
    const auto it = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    if (it == m_Listeners.end())
        return false;
    m_Listeners.erase(it);
    return true;
}

void SLog::DoPeriodicAction()
{
    for (int i = 0; i < kMessagesPerTick; ++i) {
        SLogMessage message;
        {
            std::lock_guard<boost::recursive_mutex> queueLock(m_QueueLock);
            if (m_Pending.empty())
                return;
            message = m_Pending.front();
            m_Pending.pop_front();
        }
        NotifyListeners(message);
    }
}

void SLog::NotifyListeners(const SLogMessage& message) const
{
    // A listener may unregister itself or another while being called: work on a copy.
    const std::vector<SLogListener*> listeners = m_Listeners;
    for (SLogListener* listener : listeners)
        if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) != m_Listeners.end())
            listener->OnLogMessage(message);
}

void SLog::GetLogs(std::list<SLogMessage>& logs)
{
    logs.clear();
    if (m_MaxHistory.load() == 0)
        return;
    std::lock_guard<boost::recursive_mutex> historyLock(m_HistoryLock);
    logs.assign(m_History.begin(), m_History.end());
}

void SLog::Clear()
{
    {
        std::lock_guard<boost::recursive_mutex> queueLock(m_QueueLock);
        m_Pending.clear();
    }
    std::lock_guard<boost::recursive_mutex> historyLock(m_HistoryLock);
    m_History.clear();
}

void SLog::SetMaxNumHistoryLogs(uint32_t count)
{
    m_MaxHistory.store(count);
}
