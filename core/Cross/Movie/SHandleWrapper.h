// A typed view on a memory handle (SMemoryHandle) holding an array of T,
// optionally behind a header of `m_HeaderSize` bytes.
//
// The wrapper that made the handle owns it; copies share the handle without
// owning it. A shared handle stays valid until the last wrapper viewing it goes,
// so a copy that outlives its source never reads freed memory. `items used`
// counts the items in use, never more than fit in the handle.
// One thread at a time.
#pragma once

#include "SMemoryHandle.h"

#include <algorithm>
#include <cstring>

template <class T> class SHandleWrapper {
public:
    SHandleWrapper() = default;
    SHandleWrapper(const SHandleWrapper& other)
        : m_Handle(other.m_Handle), m_Owns(false), m_ItemsUsed(other.m_ItemsUsed), m_HeaderSize(other.m_HeaderSize)
    {
        SMemoryHandle::Retain(Raw());
    }
    SHandleWrapper& operator=(const SHandleWrapper& other)
    {
        if (this != &other) {
            SMemoryHandle::Retain(other.Raw());
            Dispose();
            m_Handle = other.m_Handle;
            m_Owns = false;
            m_ItemsUsed = other.m_ItemsUsed;
            m_HeaderSize = other.m_HeaderSize;
        }
        return *this;
    }
    // Adopts h: owned, it takes over the caller's reference; not owned, it views it.
    SHandleWrapper(T** h, bool owns) { Set(h, owns); }
    virtual ~SHandleWrapper() { Dispose(); }

    // Lets go of the current handle, then adopts h as above.
    void Set(T** h, bool owns)
    {
        char** raw = reinterpret_cast<char**>(h);
        if (raw && !owns)
            SMemoryHandle::Retain(raw);
        Dispose();
        m_Handle = raw;
        m_Owns = owns && raw != nullptr;
    }
    // Gives up ownership and returns the handle: the caller now holds a
    // reference of its own (released with SMemoryHandle::Release), so the
    // handle outlives this wrapper.
    T** TakeHandle()
    {
        SMemoryHandle::Retain(Raw());
        m_Owns = false;
        return GetHandle();
    }

    // A new owned handle of one item (n items); an earlier handle is let go first.
    bool New() { return NewArray(1); }
    bool NewArray(long n)
    {
        Dispose();
        m_Handle = SMemoryHandle::New(size_t(m_HeaderSize + std::max(0L, n) * ItemSize()));
        m_Owns = m_Handle != nullptr;
        return m_Handle != nullptr;
    }
    void Dispose()
    {
        SMemoryHandle::Release(Raw());
        m_Handle = nullptr;
        m_Owns = false;
        m_ItemsUsed = 0;
    }

    T** GetHandle() const { return reinterpret_cast<T**>(m_Handle); }
    bool Owns() const { return m_Owns; }
    // The start of the block; the header is not skipped.
    T* GetPtr() const { return m_Handle ? reinterpret_cast<T*>(*m_Handle) : nullptr; }
    // Item i after the header.
    T& GetItemNum(long i) const { return *reinterpret_cast<T*>(*m_Handle + m_HeaderSize + i * ItemSize()); }
    T& operator[](long i) const { return GetItemNum(i); }

    long Size() const { return long(SMemoryHandle::Size(Raw())); }
    long SizeArray() const { return m_Handle ? std::max(0L, (Size() - m_HeaderSize) / ItemSize()) : 0; }
    static constexpr long ItemSize() { return long(sizeof(T)); }
    // The new size in bytes (the old one when the memory cannot be had).
    long Resize(long bytes)
    {
        if (m_Handle)
            SMemoryHandle::Resize(Raw(), size_t(std::max(0L, bytes)));
        m_ItemsUsed = std::min(m_ItemsUsed, SizeArray());
        return Size();
    }
    long ResizeArray(long n) { return Resize(m_HeaderSize + std::max(0L, n) * ItemSize()); }

    long GetItemsUsed() const { return m_ItemsUsed; }
    void SetItemsUsed(long n) { m_ItemsUsed = std::clamp(n, 0L, SizeArray()); }
    long GetHeaderSize() const { return m_HeaderSize; }
    void SetHeaderSize(long bytes) { m_HeaderSize = std::max(0L, bytes); }

    // Copies up to n bytes from after the header.
    void CopyToPtr(char* destination, long n) const
    {
        const long available = std::max(0L, Size() - m_HeaderSize);
        if (m_Handle && n > 0)
            std::memcpy(destination, *m_Handle + m_HeaderSize, size_t(std::min(n, available)));
    }
    // Resizes the handle to the header plus n bytes and copies them in after it.
    bool LoadFromPtr(const char* source, long n)
    {
        if (!m_Handle || n < 0 || Resize(m_HeaderSize + n) != m_HeaderSize + n)
            return false;
        if (n > 0)
            std::memcpy(*m_Handle + m_HeaderSize, source, size_t(n));
        return true;
    }

private:
    char** Raw() const { return m_Handle; }

    char** m_Handle = nullptr;
    bool m_Owns = false;
    long m_ItemsUsed = 0;
    long m_HeaderSize = 0;
};

// A handle of 16-bit samples.
class SBufferShorts : public SHandleWrapper<short> {
public:
    SBufferShorts() = default;
    SBufferShorts(short** handle, bool owns) : SHandleWrapper(handle, owns) {}
};

// A handle of bytes: a new one holds 255 bytes; one given to the constructor
// is adopted and owned.
class SQTHandle : public SHandleWrapper<unsigned char> {
public:
    static constexpr long kDefaultSize = 255;
    SQTHandle() { NewArray(kDefaultSize); }
    explicit SQTHandle(char** handle) : SHandleWrapper(reinterpret_cast<unsigned char**>(handle), true) {}
};
