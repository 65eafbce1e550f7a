// The user data of a movie or track: an ordered list of items, each a
// four-character type and its bytes, as a movie file's 'udta' atom holds them
// (one atom per item: a 32-bit big-endian size, the type, the bytes; the list
// may end with a 32-bit zero). Items of one type are numbered from 1 in the
// order they are stored. Parse treats the bytes as outside input and refuses
// an atom whose size does not fit the bytes present. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SUserData {
public:
    using Bytes = std::vector<uint8_t>;

    long CountType(uint32_t type) const;
    long Count() const { return long(m_Items.size()); }
    // The index-th item of the type (1-based), null when there is none.
    const Bytes* GetItem(uint32_t type, long index) const;
    // Replaces the index-th item of the type; one index past the last appends.
    // False for any other index.
    bool SetItem(uint32_t type, long index, Bytes bytes);
    void AddItem(uint32_t type, Bytes bytes);
    bool RemoveItem(uint32_t type, long index);
    void Clear() { m_Items.clear(); }
    // The types in stored order, one entry per item.
    std::vector<uint32_t> Types() const;

    // The contents of a 'udta' atom (its header excluded); false, leaving the
    // list empty, when they are damaged.
    bool Parse(const uint8_t* bytes, size_t size);
    Bytes Flatten() const;

private:
    struct Item {
        uint32_t type;
        Bytes bytes;
    };
    long Find(uint32_t type, long index) const;

    std::vector<Item> m_Items;
};
