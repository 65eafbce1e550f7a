// SHistoryMgr: a bounded back-and-forward history of owned entries.
//
// Entries are kept oldest first. The position is either an entry or the end,
// behind the newest entry, which is where adding an entry leaves it. Stepping back
// from the end starts at the newest entry. Adding an entry while positioned on one
// drops that entry and every newer one. The history owns its items and destroys
// them; it cannot be copied, so two histories never own the same items.
// One thread uses a history.
#pragma once

#include "SHistoryItem.h"

#include <cstdint>
#include <list>
#include <memory>

class SHistoryMgr {
public:
    static constexpr uint32_t kDefaultMaximumItems = 20;

    SHistoryMgr() = default;
    virtual ~SHistoryMgr() = default;
    SHistoryMgr(const SHistoryMgr&) = delete;
    SHistoryMgr& operator=(const SHistoryMgr&) = delete;

    // Takes effect at the next AddItem.
    void SetMaximumItems(uint32_t count) { m_nMaximum = count; }
    uint32_t GetNumItems() const { return static_cast<uint32_t>(m_Items.size()); }
    bool IsPreviousAvailable() const;
    bool IsNextAvailable() const;
    void ClearHistory();

protected:
    // The entry at the position; null at the end.
    SHistoryItem* GetCurrentItem() const { return m_Current == m_Items.end() ? nullptr : m_Current->get(); }
    SHistoryItem* MovePrevious();
    SHistoryItem* MoveNext();
    void AddItem(std::unique_ptr<SHistoryItem> item);
    // Takes the newest entry out of the history and hands it to the caller.
    std::unique_ptr<SHistoryItem> PopLastItem();

private:
    using ItemList = std::list<std::unique_ptr<SHistoryItem>>;

    ItemList m_Items;
    ItemList::iterator m_Current = m_Items.end();
    uint32_t m_nMaximum = kDefaultMaximumItems;
};
