// SHugePageAllocator: a standard allocator for large buffers that are filled
// once and kept, such as the frames of a waveform summary.
//
// A buffer of at least 2 MiB is mapped on its own, starting on a 2 MiB
// boundary, and its whole 2 MiB blocks are offered to the kernel as
// transparent huge pages (madvise; the system's setting decides), so that
// filling it costs one page fault per 2 MiB instead of one per 4 KiB. On a
// virtual machine a page fault costs tens of microseconds, which for a long
// file's summary was more than scanning its audio. The tail past the last
// whole block stays in small pages, so no more memory is used than asked for.
// Smaller buffers come from operator new. Failure throws std::bad_alloc.
//
// Stateless: any two allocators are equal; any thread.
#pragma once

#include <cstddef>
#include <new>

namespace SHugePages {
// Buffers of at least kThreshold bytes: mapped as above (Map throws
// std::bad_alloc when it cannot), and given back with their size.
constexpr size_t kThreshold = size_t(2) << 20;
void* Map(size_t bytes);
void Unmap(void* p, size_t bytes);
} // namespace SHugePages

template <class T> class SHugePageAllocator {
public:
    using value_type = T;

    SHugePageAllocator() = default;
    template <class U> SHugePageAllocator(const SHugePageAllocator<U>&) noexcept {}

    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = n * sizeof(T);
        if (bytes < SHugePages::kThreshold)
            return static_cast<T*>(::operator new(bytes));
        return static_cast<T*>(SHugePages::Map(bytes));
    }

    void deallocate(T* p, size_t n) noexcept
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < SHugePages::kThreshold)
            ::operator delete(p);
        else
            SHugePages::Unmap(p, bytes);
    }

    template <class U> bool operator==(const SHugePageAllocator<U>&) const noexcept { return true; }
};
