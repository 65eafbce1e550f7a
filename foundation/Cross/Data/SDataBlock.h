// SDataBlock: an owned, growable byte buffer, the carrier of binary data between
// the file, XML, chunk and settings classes.
//
// It tells the bytes allocated from the bytes in use (the valid size, what GetSize
// reports). Bytes that the block creates without content are set to the fill value
// (its low 8 bits). A block is a value: copies own their own buffer. One thread at
// a time.
#pragma once

#include <cstdint>
#include <vector>

class SDataBlock {
public:
    SDataBlock();
    SDataBlock(uint32_t size, int32_t fillValue);
    // With a null source the bytes are not set.
    SDataBlock(const void* source, uint32_t size, int32_t fillValue);
    SDataBlock(const SDataBlock& other);
    SDataBlock& operator=(const SDataBlock& other);
    SDataBlock(SDataBlock&& other) noexcept;
    SDataBlock& operator=(SDataBlock&& other) noexcept;
    virtual ~SDataBlock();

    // Releases the buffer: no buffer, both sizes 0.
    void Clear();
    // The buffer, null when there is none.
    uint8_t* GetPtr();
    const uint8_t* GetPtr() const;
    // Discards the contents and returns a new buffer of size bytes, each set to the
    // fill value.
    uint8_t* GetPtr(uint32_t size);
    uint32_t GetSize() const { return m_ValidSize; }
    uint32_t GetAllocatedSize() const { return static_cast<uint32_t>(m_Data.size()); }
    bool IsEmpty() const { return m_Data.empty(); }
    void LoadFromPtr(const void* source, uint32_t size);
    // Copies count bytes to the offset, growing the block when they reach past the
    // valid size (both sizes then become offset + count).
    void CopyData(const void* source, uint32_t offset, uint32_t count);
    // Grows (new bytes set to the fill value) or shrinks the bytes in use; shrinking
    // overwrites the dropped bytes with the fill value and keeps the allocation.
    void SetValidDataSize(uint32_t size);
    void InitMemoryWithKey(int32_t fillValue) { m_FillValue = fillValue; }
    int32_t GetFillValue() const { return m_FillValue; }

private:
    uint8_t FillByte() const { return static_cast<uint8_t>(m_FillValue & 0xFF); }

    std::vector<uint8_t> m_Data;
    uint32_t m_ValidSize = 0;
    int32_t m_FillValue = 0;
};
