#include "SSlotArray.h"

#include "REVOBase.h"
#include "SString.h"

#include <algorithm>
#include <cmath>

using xercesc::DOMNode;

namespace {

const SString kArray(u"KiruSlotArray");
const SString kSlot(u"KiruSlot");
const SString kCurrentLength(u"currentLength");
const SString kSlotsUsed(u"slotsUsed");

} // namespace

SSlotArray::SSlotArray() : m_Slots(kSlotIncrement) {}

SSlotArray::SSlotArray(const SSlotArray& other)
    : m_Slots(other.m_Slots), m_CurrentSlot(other.m_CurrentSlot), m_SlotsUsed(other.m_SlotsUsed),
      m_CurrLength(other.m_CurrLength)
{
}

SSlotArray& SSlotArray::operator=(const SSlotArray& other)
{
    if (this != &other) {
        m_Slots = other.m_Slots;
        m_CurrentSlot = other.m_CurrentSlot;
        m_SlotsUsed = other.m_SlotsUsed;
        m_CurrLength = other.m_CurrLength;
    }
    return *this;
}

SSlotArray::~SSlotArray() = default;

bool SSlotArray::HasBeatInfo() const
{
    return false;
}

double SSlotArray::GetOneBeat() const
{
    return 0.0;
}

// --- Cursor ----------------------------------------------------------------------

void SSlotArray::GrowToCursor()
{
    if (m_CurrentSlot >= StorageSize())
        m_Slots.resize(static_cast<size_t>(m_CurrentSlot) + kSlotIncrement);
}

void SSlotArray::GrowToHold(int32_t index)
{
    GrowToCursor();
    while (index >= StorageSize())
        m_Slots.resize(static_cast<size_t>(StorageSize()) + kSlotIncrement);
}

int32_t SSlotArray::SetCurrentSlot(int32_t index)
{
    m_CurrentSlot = index;
    GrowToCursor();
    return index;
}

int32_t SSlotArray::NextSlot()
{
    return SetCurrentSlot(m_CurrentSlot + 1);
}

int32_t SSlotArray::PrevSlot()
{
    return SetCurrentSlot(m_CurrentSlot - 1);
}

SKiruSlot& SSlotArray::GetSlotRef(int32_t index)
{
    if (index >= 0 && index < StorageSize())
        return m_Slots[static_cast<size_t>(index)];
    m_Scratch = SKiruSlot();
    return m_Scratch;
}

const SKiruSlot& SSlotArray::GetSlotRef(int32_t index) const
{
    if (index >= 0 && index < StorageSize())
        return m_Slots[static_cast<size_t>(index)];
    m_Scratch = SKiruSlot();
    return m_Scratch;
}

int32_t SSlotArray::GetBlockNum() const
{
    return GetSlotRef(m_CurrentSlot).m_BlockNum;
}

void SSlotArray::SetBlockNum(int32_t block)
{
    GrowToCursor();
    GetSlotRef(m_CurrentSlot).m_BlockNum = block;
}

int32_t SSlotArray::GetFirstTry() const
{
    return GetSlotRef(m_CurrentSlot).m_FirstTry;
}

void SSlotArray::SetFirstTry(int32_t block)
{
    GrowToCursor();
    GetSlotRef(m_CurrentSlot).m_FirstTry = block;
}

// --- Queries ---------------------------------------------------------------------

int32_t SSlotArray::FindSlotForTime(const STime& t) const
{
    for (int32_t i = 0; i < m_SlotsUsed; ++i) {
        const SRangeTime& range = m_Slots[static_cast<size_t>(i)].m_SlotRange;
        if (range.GetStart() <= t && t < range.GetEnd())
            return i;
    }
    return -1;
}

STime SSlotArray::QuantizeToSlot(STime t) const
{
    const int32_t i = FindSlotForTime(t);
    return i < 0 ? t : m_Slots[static_cast<size_t>(i)].m_SlotRange.GetStart();
}

STime SSlotArray::QuantizeToBeat(STime t) const
{
    const double beat = GetOneBeat();
    if (beat == 0.0)
        return t;
    const STime base = QuantizeToSlot(t);
    const STime d = t - base;
    if (d == STime(0.0))
        return base;
    // The quotient in single precision, as the grid has always been computed.
    const float quotient = d.GetFloatValue() / static_cast<float>(beat);
    const double n = std::floor(static_cast<double>(quotient) + 0.5);
    return base + STime(beat * n);
}

SRangeTime SSlotArray::GetRangeForSlots(int32_t a, int32_t b) const
{
    const SKiruSlot& first = GetSlotRef(a);
    const SKiruSlot& last = b > a ? GetSlotRef(b) : first;
    return SRangeTime(first.m_SlotRange.GetStart(), last.m_SlotRange.GetEnd());
}

// --- Changes ---------------------------------------------------------------------

void SSlotArray::Empty()
{
    m_SlotsUsed = 0;
    m_CurrentSlot = 0;
    m_CurrLength.Reset();
    m_Slots.resize(kSlotIncrement);
}

void SSlotArray::AppendSlots(const SSlotArray& src, int32_t first, int32_t last)
{
    if (last < 0 || last >= src.m_SlotsUsed)
        last = src.m_SlotsUsed - 1;
    first = std::max<int32_t>(first, 0);
    // Copied first: src may be this array.
    std::vector<SKiruSlot> copies;
    for (int32_t i = first; i <= last; ++i)
        copies.push_back(src.m_Slots[static_cast<size_t>(i)]);
    m_Slots.resize(static_cast<size_t>(m_SlotsUsed) + static_cast<size_t>(std::max<int32_t>(src.m_SlotsUsed, 0)));
    if (m_Slots.size() < static_cast<size_t>(m_SlotsUsed) + copies.size())
        m_Slots.resize(static_cast<size_t>(m_SlotsUsed) + copies.size());
    for (const SKiruSlot& slot : copies)
        m_Slots[static_cast<size_t>(m_SlotsUsed++)] = slot;
    RebuildSlotTimes();
}

void SSlotArray::CopyFrom(const SSlotArray& src, int32_t first, int32_t last)
{
    if (this == &src) {
        const SSlotArray copy(src);
        CopyFrom(copy, first, last);
        return;
    }
    Empty();
    AppendSlots(src, first, last);
    m_CurrentSlot = src.m_CurrentSlot;
}

void SSlotArray::InsertOneSlot(int32_t index)
{
    if (!IsSlotInUse(index))
        return;
    const SKiruSlot copy = m_Slots[static_cast<size_t>(index)];
    m_Slots.insert(m_Slots.begin() + index, copy);
    ++m_SlotsUsed;
}

void SSlotArray::RemoveOneSlot(int32_t index)
{
    if (!IsSlotInUse(index))
        return;
    m_Slots.erase(m_Slots.begin() + index);
    --m_SlotsUsed;
    RebuildSlotTimes();
}

void SSlotArray::ShortenSlot(int32_t index, const STime& d)
{
    if (!IsSlotInUse(index))
        return;
    SRangeTime& source = m_Slots[static_cast<size_t>(index)].m_SourceRange;
    source.SetEnd(source.GetEnd() - d);
    RebuildSlotTimes();
}

void SSlotArray::TrimSlotsAfter(int32_t count)
{
    if (!IsSlotInUse(count))
        return;
    m_SlotsUsed = count;
    RebuildSlotTimes();
}

void SSlotArray::TrimSlotsBefore(int32_t count)
{
    if (!IsSlotInUse(count))
        return;
    m_Slots.erase(m_Slots.begin(), m_Slots.begin() + count);
    m_SlotsUsed -= count;
    RebuildSlotTimes();
}

int32_t SSlotArray::TrimSlotsAfterTime(STime t, bool quantize, bool trim)
{
    if (quantize)
        t = QuantizeToBeat(t);
    const int32_t i = FindSlotForTime(t);
    if (i < 0)
        return 0;
    const STime d = t - m_Slots[static_cast<size_t>(i)].m_SlotRange.GetStart();
    const bool atStart = !(d > STime(0.0));
    if (!trim && !atStart) {
        InsertOneSlot(i);
        SRangeTime& rest = m_Slots[static_cast<size_t>(i) + 1].m_SourceRange;
        rest.SetStart(rest.GetStart() + d);
    }
    if (!atStart) {
        SRangeTime& source = m_Slots[static_cast<size_t>(i)].m_SourceRange;
        source.SetEnd(source.GetStart() + d);
    }
    if (trim)
        m_SlotsUsed = atStart ? i : i + 1;
    RebuildSlotTimes();
    return atStart ? i : i + 1;
}

void SSlotArray::SyncSlots()
{
    for (SKiruSlot& slot : m_Slots)
        slot.m_FirstTry = slot.m_BlockNum;
}

void SSlotArray::RebuildSlotTimes()
{
    STime running;
    for (int32_t i = 0; i < m_SlotsUsed; ++i) {
        SKiruSlot& slot = m_Slots[static_cast<size_t>(i)];
        const STime length = slot.m_BlockNum > 0 ? slot.m_SourceRange.GetLength() : slot.m_SlotRange.GetLength();
        slot.m_SlotRange.SetStart(running);
        slot.m_SlotRange.SetEnd(running + length);
        running += length;
    }
    m_CurrLength = running;
}

// --- Stored form -----------------------------------------------------------------

bool SSlotArray::Serialize(bool read, REVOBase* xml, DOMNode* node, uint32_t flags)
{
    if (!xml)
        return read;
    if (!read) {
        DOMNode* array = xml->CreateNode(kArray, node);
        if (!array)
            return false;
        xml->SetDefaultNode(array);
        xml->SetAttributeDouble(kCurrentLength, m_CurrLength.GetDoubleValue());
        xml->SetAttributeLong(kSlotsUsed, m_SlotsUsed);
        for (int32_t i = 0; i < m_SlotsUsed; ++i)
            if (!m_Slots[static_cast<size_t>(i)].Serialize(false, xml, array, flags))
                return false;
        return true;
    }

    if (!node)
        return true;
    xml->SetDefaultNode(node);
    const double length = xml->GetAttributeDouble(kCurrentLength);
    m_CurrLength = std::isfinite(length) ? STime(length) : STime(0.0);
    const int32_t storedUsed = xml->GetAttributeLong(kSlotsUsed);
    m_CurrentSlot = 0;
    std::vector<DOMNode*> nodes;
    xml->Query(kSlot);
    xml->GetQueryResults(nodes);
    if (!nodes.empty()) {
        m_Slots.clear();
        for (DOMNode* slotNode : nodes) {
            SKiruSlot slot;
            slot.Serialize(true, xml, slotNode, flags);
            m_Slots.push_back(slot);
        }
    }
    // A file may claim more slots than it holds (or a negative count): only
    // slots that were read ever take part, and the length is then theirs.
    const int32_t readCount = static_cast<int32_t>(nodes.size());
    m_SlotsUsed = std::clamp<int32_t>(storedUsed, 0, readCount);
    if (m_SlotsUsed != storedUsed)
        m_CurrLength =
            m_SlotsUsed > 0 ? m_Slots[static_cast<size_t>(m_SlotsUsed) - 1].m_SlotRange.GetEnd() : STime(0.0);
    return true;
}
