/*
 * Moves a std::list iterator over the owned entries, where the end iterator is a position too.
 * List iterators survive the erasing of other entries, so m_Current needs care only when its own
 * entry goes.
 */
#include "SHistoryMgr.h"

bool SHistoryMgr::IsPreviousAvailable() const
{
    return !m_Items.empty() && m_Current != m_Items.begin();
}

bool SHistoryMgr::IsNextAvailable() const
{
    return !m_Items.empty() && m_Current != m_Items.end() && std::next(m_Current) != m_Items.end();
}

void SHistoryMgr::ClearHistory()
{
    m_Items.clear();
    m_Current = m_Items.end();
}

SHistoryItem* SHistoryMgr::MovePrevious()
{
    if (m_Items.empty() || m_Current == m_Items.begin())
        return nullptr;
    --m_Current;
    return m_Current->get();
}

SHistoryItem* SHistoryMgr::MoveNext()
{
    if (m_Items.empty() || m_Current == m_Items.end() || std::next(m_Current) == m_Items.end())
        return nullptr;
    ++m_Current;
    return m_Current->get();
}

void SHistoryMgr::AddItem(std::unique_ptr<SHistoryItem> item)
{
    if (!item)
        return;
    if (m_Current != m_Items.end())
        m_Items.erase(m_Current, m_Items.end());
    m_Items.push_back(std::move(item));
    // A maximum lowered since the last call can take several rounds; a maximum of 0 destroys the
    // new item too.
    while (m_Items.size() > m_nMaximum)
        m_Items.pop_front();
    m_Current = m_Items.end();
}

std::unique_ptr<SHistoryItem> SHistoryMgr::PopLastItem()
{
    if (m_Items.empty())
        return nullptr;
    auto last = std::prev(m_Items.end());
    // Erasing this entry would leave m_Current dangling, so it moves to the end first.
    if (m_Current == last)
        m_Current = m_Items.end();
    std::unique_ptr<SHistoryItem> item = std::move(*last);
    m_Items.erase(last);
    return item;
}
