// SHistoryItem: base of every entry of a back-and-forward history (SHistoryMgr).
#pragma once

class SHistoryItem {
public:
    virtual ~SHistoryItem() = default;
    SHistoryItem(const SHistoryItem&) = delete;
    SHistoryItem& operator=(const SHistoryItem&) = delete;

protected:
    SHistoryItem() = default;
};
