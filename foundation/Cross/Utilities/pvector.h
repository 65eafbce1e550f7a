// pvector: a vector of pointers to T with three switches.
//
// - owns its elements: clearing, replacing, erasing or destroying the vector
//   deletes the elements it holds (the pointers must then come from new T);
// - keep sorted: Insert puts a new element before the first element that is
//   not less than it (T's operator<), otherwise Insert appends;
// - sorted at present: a record of whether the order is the sorted one; an
//   append to a vector that does not keep itself sorted clears it.
//
// Lists of blocks, cue blockings and re-arrangement engines are pvectors. A
// non-owning pvector hands out pointers whose owner is elsewhere. Not copyable
// (two owners of one element would delete it twice); movable. One thread at a
// time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <typename T> class pvector {
public:
    using iterator = typename std::vector<T*>::iterator;
    using const_iterator = typename std::vector<T*>::const_iterator;

    explicit pvector(bool ownsElements = true, bool keepSorted = false)
        : m_bOwns(ownsElements), m_bKeepSorted(keepSorted)
    {
    }
    pvector(const pvector&) = delete;
    pvector& operator=(const pvector&) = delete;
    pvector(pvector&& other) noexcept
        : m_Items(std::move(other.m_Items)), m_bOwns(other.m_bOwns), m_bKeepSorted(other.m_bKeepSorted),
          m_bSorted(other.m_bSorted)
    {
        other.m_Items.clear();
    }
    pvector& operator=(pvector&& other) noexcept
    {
        if (this != &other) {
            clear();
            m_Items = std::move(other.m_Items);
            other.m_Items.clear();
            m_bOwns = other.m_bOwns;
            m_bKeepSorted = other.m_bKeepSorted;
            m_bSorted = other.m_bSorted;
        }
        return *this;
    }
    ~pvector() { clear(); }

    bool IsOwner() const { return m_bOwns; }
    // Changes the switch only: the elements held now are owned (or not) from here on.
    void SetOwner(bool owns) { m_bOwns = owns; }
    bool IsKeepSorted() const { return m_bKeepSorted; }
    void SetKeepSorted(bool keepSorted) { m_bKeepSorted = keepSorted; }
    bool IsSorted() const { return m_bSorted; }
    void SetSorted(bool sorted) { m_bSorted = sorted; }

    // By the keep-sorted switch: in sorted position, or appended.
    void Insert(T* item)
    {
        if (m_bKeepSorted) {
            auto at = std::find_if(m_Items.begin(), m_Items.end(), [item](const T* e) { return !(*e < *item); });
            m_Items.insert(at, item);
        } else {
            m_Items.push_back(item);
            m_bSorted = m_Items.size() < 2;
        }
    }
    void push_back(T* item) { Insert(item); }
    // At a position, whatever the switches say.
    void InsertAt(size_t index, T* item)
    {
        m_Items.insert(m_Items.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_Items.size())), item);
    }
    // Removes the element at the index (deleting it when owned).
    void EraseAt(size_t index)
    {
        if (index >= m_Items.size())
            return;
        T* item = m_Items[index];
        m_Items.erase(m_Items.begin() + static_cast<std::ptrdiff_t>(index));
        if (m_bOwns)
            delete item;
    }
    // Removes the element without deleting it and hands it to the caller.
    T* Release(size_t index)
    {
        if (index >= m_Items.size())
            return nullptr;
        T* item = m_Items[index];
        m_Items.erase(m_Items.begin() + static_cast<std::ptrdiff_t>(index));
        return item;
    }
    // Deletes owned elements and empties the vector.
    void clear()
    {
        if (m_bOwns)
            for (T* item : m_Items)
                delete item;
        m_Items.clear();
        m_bSorted = true;
    }

    size_t size() const { return m_Items.size(); }
    bool empty() const { return m_Items.empty(); }
    T* operator[](size_t index) const { return m_Items[index]; }
    T* at(size_t index) const { return index < m_Items.size() ? m_Items[index] : nullptr; }
    T* front() const { return m_Items.empty() ? nullptr : m_Items.front(); }
    T* back() const { return m_Items.empty() ? nullptr : m_Items.back(); }
    iterator begin() { return m_Items.begin(); }
    iterator end() { return m_Items.end(); }
    const_iterator begin() const { return m_Items.begin(); }
    const_iterator end() const { return m_Items.end(); }

private:
    std::vector<T*> m_Items;
    bool m_bOwns = true;
    bool m_bKeepSorted = false;
    bool m_bSorted = true;
};
