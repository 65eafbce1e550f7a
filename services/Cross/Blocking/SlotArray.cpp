#include "SlotArray.h"

SlotArray::SlotArray() : m_Slots(kSlotCount) {}

SlotArray::~SlotArray() = default;

bool SlotArray::Serialize()
{
    return true;
}

void SlotArray::SyncSlots()
{
    for (sloty& slot : m_Slots)
        slot.m_FirstTry = slot.m_BlockNum;
}

sloty& SlotArray::Slot(int32_t index)
{
    if (index >= 0 && index < kSlotCount)
        return m_Slots[static_cast<size_t>(index)];
    m_Scratch = sloty();
    return m_Scratch;
}

const sloty& SlotArray::Slot(int32_t index) const
{
    if (index >= 0 && index < kSlotCount)
        return m_Slots[static_cast<size_t>(index)];
    m_Scratch = sloty();
    return m_Scratch;
}
