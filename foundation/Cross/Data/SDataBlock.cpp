#include "SDataBlock.h"

#include <algorithm>
#include <cstring>
#include <utility>

SDataBlock::SDataBlock() = default;

SDataBlock::SDataBlock(uint32_t size, int32_t fillValue) : m_FillValue(fillValue)
{
    GetPtr(size);
}

SDataBlock::SDataBlock(const void* source, uint32_t size, int32_t fillValue) : m_FillValue(fillValue)
{
    LoadFromPtr(source, size);
}

SDataBlock::SDataBlock(const SDataBlock& other) = default;

SDataBlock& SDataBlock::operator=(const SDataBlock& other) = default;

SDataBlock::SDataBlock(SDataBlock&& other) noexcept
    : m_Data(std::move(other.m_Data)), m_ValidSize(std::exchange(other.m_ValidSize, 0)), m_FillValue(other.m_FillValue)
{
    other.m_Data.clear();
}

SDataBlock& SDataBlock::operator=(SDataBlock&& other) noexcept
{
    if (this != &other) {
        m_Data = std::move(other.m_Data);
        other.m_Data.clear();
        m_ValidSize = std::exchange(other.m_ValidSize, 0);
        m_FillValue = other.m_FillValue;
    }
    return *this;
}

SDataBlock::~SDataBlock() = default;

void SDataBlock::Clear()
{
    m_Data.clear();
    m_Data.shrink_to_fit();
    m_ValidSize = 0;
}

uint8_t* SDataBlock::GetPtr()
{
    return m_Data.empty() ? nullptr : m_Data.data();
}

const uint8_t* SDataBlock::GetPtr() const
{
    return m_Data.empty() ? nullptr : m_Data.data();
}

uint8_t* SDataBlock::GetPtr(uint32_t size)
{
    m_Data.assign(size, FillByte());
    m_ValidSize = size;
    return GetPtr();
}

void SDataBlock::LoadFromPtr(const void* source, uint32_t size)
{
    m_Data.assign(size, 0);
    if (source && size)
        std::memcpy(m_Data.data(), source, size);
    m_ValidSize = size;
}

void SDataBlock::CopyData(const void* source, uint32_t offset, uint32_t count)
{
    const uint64_t end = static_cast<uint64_t>(offset) + count;
    if (end > m_ValidSize) {
        m_Data.resize(end, 0);
        m_ValidSize = static_cast<uint32_t>(end);
    }
    if (source && count)
        std::memcpy(m_Data.data() + offset, source, count);
}

void SDataBlock::SetValidDataSize(uint32_t size)
{
    if (size > m_ValidSize) {
        m_Data.resize(size);
        std::fill(m_Data.begin() + m_ValidSize, m_Data.begin() + size, FillByte());
        m_ValidSize = size;
    } else if (size < m_ValidSize) {
        std::fill(m_Data.begin() + size, m_Data.begin() + m_ValidSize, FillByte());
        m_ValidSize = size;
    }
}
