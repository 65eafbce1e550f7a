/*
 * Exercises an allocator that keeps released large blocks for later requests, following its count
 * of kept bytes. The count grows on release, shrinks on reuse and drops to zero on Trim.
 */
#include "SXMLMemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(SXMLMemoryManagerTest, AReleasedLargeBlockServesTheNextRequestOfItsRoundedSize)
{
    SXMLMemoryManager manager;
    void* first = manager.allocate(100000);
    std::memset(first, 0x5a, 100000);
    manager.deallocate(first);
    // With 4096-byte pages, 100000 bytes take 25 pages, or 102400; 100001 rounds to the same,
    // while 200000 takes 49, or 200704.
    EXPECT_EQ(manager.GetKeptBytes(), 102400u); // rounded up to whole pages
    // A request that rounds to the same size gets the kept block.
    void* again = manager.allocate(100001);
    EXPECT_EQ(again, first);
    EXPECT_EQ(manager.GetKeptBytes(), 0u);
    // Another size does not.
    void* other = manager.allocate(200000);
    EXPECT_NE(other, first);
    manager.deallocate(again);
    manager.deallocate(other);
    EXPECT_EQ(manager.GetKeptBytes(), 102400u + 200704u);
    manager.Trim();
    EXPECT_EQ(manager.GetKeptBytes(), 0u);
}

TEST(SXMLMemoryManagerTest, SmallBlocksAreNotKeptAndBlocksAreAligned)
{
    SXMLMemoryManager manager;
    for (size_t size : {size_t(1), size_t(24), size_t(4096), SXMLMemoryManager::kMinKeptBytes - 1,
                        SXMLMemoryManager::kMinKeptBytes}) {
        void* p = manager.allocate(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
        std::memset(p, 0xa5, size);
        manager.deallocate(p);
    }
    // Only the last size reaches the threshold, which is itself inclusive; one byte less is not
    // kept.
    EXPECT_EQ(manager.GetKeptBytes(), SXMLMemoryManager::kMinKeptBytes);
    manager.deallocate(nullptr);
}

TEST(SXMLMemoryManagerTest, KeepsNoMoreThanItsLimit)
{
    SXMLMemoryManager manager;
    // One block fits under the limit, but two exceed it by twice the granularity. Both must be
    // allocated before either is released, or the second request would reuse the first block.
    const size_t big = SXMLMemoryManager::kMaxKeptBytes / 2 + SXMLMemoryManager::kBlockGranularity;
    void* a = manager.allocate(big);
    void* b = manager.allocate(big);
    manager.deallocate(a);
    manager.deallocate(b); // would pass the limit: handed back
    EXPECT_EQ(manager.GetKeptBytes(), big);
}
