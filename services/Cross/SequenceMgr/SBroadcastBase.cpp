#include "SBroadcastBase.h"

#include "SMessageListener.h"

#include <algorithm>

std::recursive_mutex SBroadcastBase::s_ListenerMutex;

void SBroadcastBase::AddListener(SMessageListener* listener)
{
    if (listener == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_ListenerMutex);
    if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) != m_Listeners.end())
        return;
    m_Listeners.push_back(listener);
    if (m_DeliveryDepth > 0)
        m_bListChanged = true;
}

void SBroadcastBase::RemoveListener(SMessageListener* listener)
{
    if (listener == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_ListenerMutex);
    auto it = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    if (it == m_Listeners.end())
        return;
    m_Listeners.erase(it);
    if (m_DeliveryDepth > 0)
        m_bListChanged = true;
}

size_t SBroadcastBase::NumListeners() const
{
    std::lock_guard<std::recursive_mutex> lock(s_ListenerMutex);
    return m_Listeners.size();
}

void SBroadcastBase::BroadcastMessage(int32_t message, SMessageId* id, void* param1, void* param2)
{
    std::lock_guard<std::recursive_mutex> lock(s_ListenerMutex);
    ++m_DeliveryDepth;
    // The walk goes by position: a handler may change the vector, after which
    // the current listener is looked up again.
    size_t i = 0;
    while (i < m_Listeners.size()) {
        SMessageListener* listener = m_Listeners[i];
        if (listener->IsListening()) {
            if (!listener->OnMessage(message, id, param1, param2))
                break;
            if (m_bListChanged) {
                auto it = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
                if (it == m_Listeners.end())
                    break;
                i = static_cast<size_t>(it - m_Listeners.begin());
            }
        }
        ++i;
    }
    if (--m_DeliveryDepth == 0)
        m_bListChanged = false;
}
