#include "SBroadcastMessage.h"

#include "SChanges.h"

uint32_t SBroadcastMessage::OrderKey() const
{
    if (m_Message != kMsgSChanges || m_pParam1 == nullptr)
        return 0;
    return static_cast<const SChanges*>(m_pParam1)->GetChangedFlags().GetFlags();
}

bool SBroadcastMessage::operator<(const SBroadcastMessage& other) const
{
    if (m_Message == kMsgSChanges && other.m_Message == kMsgSChanges)
        return OrderKey() < other.OrderKey();
    return m_Message < other.m_Message;
}
