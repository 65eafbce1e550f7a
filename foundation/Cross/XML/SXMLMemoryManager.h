// SXMLMemoryManager: the memory manager the XML library allocates through.
//
// A document keeps its nodes in large blocks of its own heap and releases them
// all when it goes. Handed back to the C library each time, those blocks are
// returned to the system (the heap is trimmed, mappings unmapped) and every
// page is faulted in again by the next document, which costs a save or an
// open of a large project more than building its nodes does. This manager
// keeps released large blocks, up to kMaxKeptBytes in all, and gives them to
// the next request of the same rounded size; small requests go straight to the
// C library.
//
// One instance for the process (Get), installed by
// REVODatabase::InitializeXMLFramework; it is never destroyed, so blocks the
// library frees late (at exit) still find it. Any thread may call it.
#pragma once

#include <xercesc/framework/MemoryManager.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <vector>

class SXMLMemoryManager : public xercesc::MemoryManager {
public:
    // Requests of at least this many bytes are rounded up to a whole number
    // of kBlockGranularity and kept when released.
    static constexpr size_t kMinKeptBytes = 16 * 1024;
    static constexpr size_t kBlockGranularity = 4096;
    // The most released memory kept at a time.
    static constexpr size_t kMaxKeptBytes = 64 * 1024 * 1024;

    static SXMLMemoryManager& Get();

    SXMLMemoryManager() = default;
    ~SXMLMemoryManager() override;
    SXMLMemoryManager(const SXMLMemoryManager&) = delete;
    SXMLMemoryManager& operator=(const SXMLMemoryManager&) = delete;

    xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }
    // Throws xercesc::OutOfMemoryException when no memory is left, as the
    // library's own manager does.
    void* allocate(XMLSize_t size) override;
    void deallocate(void* p) override;
    // As allocate, null when no memory is left.
    void* TryAllocate(size_t size) noexcept;

    // Hands every kept block back to the C library.
    void Trim();
    size_t GetKeptBytes() const;

private:
    std::byte* TakeKept(size_t size) noexcept;

    mutable std::mutex m_Mutex;
    std::map<size_t, std::vector<std::byte*>> m_Kept; // by the usable size of the block
    size_t m_KeptBytes = 0;
};

// A standard allocator over the XML memory manager, for the large buffers of
// the XML layer (the text of a document), which are made again at every save.
template <typename T> struct SXMLAllocator {
    using value_type = T;
    SXMLAllocator() = default;
    template <typename U> SXMLAllocator(const SXMLAllocator<U>&) noexcept {}
    T* allocate(size_t n)
    {
        void* p = n > SIZE_MAX / sizeof(T) ? nullptr : SXMLMemoryManager::Get().TryAllocate(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { SXMLMemoryManager::Get().deallocate(p); }
    template <typename U> bool operator==(const SXMLAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const SXMLAllocator<U>&) const noexcept { return false; }
};
