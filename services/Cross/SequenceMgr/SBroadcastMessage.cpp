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

size_t SBroadcastMessageHash::operator()(const SBroadcastMessage& m) const noexcept
{
    // Mixes the four fields (pointers differ mostly in their middle bits).
    auto mix = [](size_t h, size_t v) {
        v *= 0x9E3779B97F4A7C15ull;
        return (h ^ (v >> 29) ^ v) * 0xBF58476D1CE4E5B9ull;
    };
    size_t h = static_cast<size_t>(static_cast<uint32_t>(m.m_Message));
    h = mix(h, reinterpret_cast<size_t>(m.m_pId));
    h = mix(h, reinterpret_cast<size_t>(m.m_pParam1));
    h = mix(h, reinterpret_cast<size_t>(m.m_pParam2));
    return h ^ (h >> 31);
}
