// SlotArray: the fixed slot array of the classic re-arrangement engine.
//
// Exactly kSlotCount slots (sloty), numbered from 1: slot 0 never holds music
// and the arrangement is slots 1 to GetSlotsUsed(). A current slot C, the used
// count U and a base slot B (the last slot the caller placed before a search)
// complete it. A classic arrangement is never stored. Indexes outside the
// array read and write a scratch slot instead. One thread at a time.
#pragma once

#include "SRangeTime.h"

#include <cstdint>
#include <vector>

// One slot of the classic array.
struct sloty {
    int32_t m_BlockNum = 0;
    int32_t m_FirstTry = 0;
    SRangeTime m_SlotRange;
    SRangeTime m_SourceRange;
};

class SlotArray {
public:
    static constexpr int32_t kSlotCount = 2000;

    SlotArray();
    SlotArray(const SlotArray& other) = default;
    SlotArray& operator=(const SlotArray& other) = default;
    virtual ~SlotArray();

    // A classic arrangement is not stored: does nothing, true.
    virtual bool Serialize();

    int32_t GetCurrentSlot() const { return m_CurrentSlot; }
    int32_t SetCurrentSlot(int32_t index)
    {
        m_CurrentSlot = index;
        return index;
    }
    int32_t NextSlot() { return ++m_CurrentSlot; }
    int32_t PrevSlot() { return --m_CurrentSlot; }
    int32_t GetBlockNum() const { return Slot(m_CurrentSlot).m_BlockNum; }
    void SetBlockNum(int32_t block) { Slot(m_CurrentSlot).m_BlockNum = block; }
    int32_t GetFirstTry() const { return Slot(m_CurrentSlot).m_FirstTry; }
    void SetFirstTry(int32_t block) { Slot(m_CurrentSlot).m_FirstTry = block; }
    sloty& GetSlotRef() { return Slot(m_CurrentSlot); }
    int32_t GetSlotsUsed() const { return m_SlotsUsed; }
    // The first try of every slot becomes its block number.
    void SyncSlots();
    // A diagnostic hook; writes nothing.
    void LogSlots() const {}

protected:
    sloty& Slot(int32_t index);
    const sloty& Slot(int32_t index) const;

    int32_t m_CurrentSlot = 0;
    int32_t m_SlotsUsed = 0;
    int32_t m_BaseSlot = 0;

private:
    std::vector<sloty> m_Slots;
    mutable sloty m_Scratch;
};
