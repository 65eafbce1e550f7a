#include "SUserData.h"

#include "SBigEndian.h"

#include <algorithm>

namespace {

constexpr size_t kItemHeaderSize = 8;

} // namespace

long SUserData::Find(uint32_t type, long index) const
{
    if (index < 1)
        return -1;
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i].type == type && --index == 0)
            return long(i);
    return -1;
}

long SUserData::CountType(uint32_t type) const
{
    return long(std::count_if(m_Items.begin(), m_Items.end(), [&](const Item& item) { return item.type == type; }));
}

const SUserData::Bytes* SUserData::GetItem(uint32_t type, long index) const
{
    const long i = Find(type, index);
    return i < 0 ? nullptr : &m_Items[size_t(i)].bytes;
}

bool SUserData::SetItem(uint32_t type, long index, Bytes bytes)
{
    const long i = Find(type, index);
    if (i >= 0) {
        m_Items[size_t(i)].bytes = std::move(bytes);
        return true;
    }
    if (index != CountType(type) + 1)
        return false;
    AddItem(type, std::move(bytes));
    return true;
}

void SUserData::AddItem(uint32_t type, Bytes bytes)
{
    m_Items.push_back(Item{type, std::move(bytes)});
}

bool SUserData::RemoveItem(uint32_t type, long index)
{
    const long i = Find(type, index);
    if (i < 0)
        return false;
    m_Items.erase(m_Items.begin() + i);
    return true;
}

std::vector<uint32_t> SUserData::Types() const
{
    std::vector<uint32_t> types;
    for (const Item& item : m_Items)
        types.push_back(item.type);
    return types;
}

bool SUserData::Parse(const uint8_t* bytes, size_t size)
{
    m_Items.clear();
    size_t offset = 0;
    while (offset < size) {
        const size_t left = size - offset;
        const uint8_t* p = bytes + offset;
        // A 32-bit zero may close the list.
        if (left == 4 && SBigEndian::Get32(p) == 0)
            break;
        if (left < kItemHeaderSize) {
            m_Items.clear();
            return false;
        }
        const size_t itemSize = SBigEndian::Get32(p);
        if (itemSize < kItemHeaderSize || itemSize > left) {
            m_Items.clear();
            return false;
        }
        AddItem(SBigEndian::Get32(p + 4), Bytes(p + kItemHeaderSize, p + itemSize));
        offset += itemSize;
    }
    return true;
}

SUserData::Bytes SUserData::Flatten() const
{
    Bytes out;
    for (const Item& item : m_Items) {
        uint8_t header[kItemHeaderSize];
        SBigEndian::Put32(header, uint32_t(kItemHeaderSize + item.bytes.size()));
        SBigEndian::Put32(header + 4, item.type);
        out.insert(out.end(), header, header + kItemHeaderSize);
        out.insert(out.end(), item.bytes.begin(), item.bytes.end());
    }
    return out;
}
