/*
 * Maps a large buffer on a 2 MiB boundary by reserving too much and trimming both ends, which
 * leaves Unmap one page-rounded range to release.
 */
#include "SHugePageAllocator.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

size_t PageSize()
{
    static const size_t size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}

size_t RoundUp(size_t bytes, size_t unit)
{
    return (bytes + unit - 1) / unit * unit;
}

} // namespace

void* SHugePages::Map(size_t bytes)
{
    const size_t used = RoundUp(bytes, PageSize());
    // Room to move the start onto a block boundary; the rest is given back.
    const size_t span = used + kThreshold;
    if (span < used)
        throw std::bad_alloc();
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    // A start at 3 MiB moves up to 4 MiB; the spare 2 MiB then goes back as 1 MiB in front and 1
    // MiB behind.
    const uintptr_t aligned = (start + kThreshold - 1) & ~uintptr_t(kThreshold - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const uintptr_t end = aligned + used;
    if (start + span > end)
        munmap(reinterpret_cast<void*>(end), start + span - end);
#ifdef MADV_HUGEPAGE
    // Only advice, so its result is ignored; for 5 MiB it covers the first 4.
    madvise(reinterpret_cast<void*>(aligned), bytes / kThreshold * kThreshold, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void SHugePages::Unmap(void* p, size_t bytes)
{
    // Needs the size given to Map, so that both round to the same pages.
    if (p)
        munmap(p, RoundUp(bytes, PageSize()));
}
