#include "SXMLMemoryManager.h"

#include <xercesc/util/OutOfMemoryException.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Every block starts with its usable size; the header keeps the block's own
// alignment (that of max_align_t).
constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);

size_t UsableSize(size_t size)
{
    if (size < SXMLMemoryManager::kMinKeptBytes)
        return size;
    const size_t g = SXMLMemoryManager::kBlockGranularity;
    return size > SIZE_MAX - g ? SIZE_MAX : (size + g - 1) / g * g;
}

} // namespace

SXMLMemoryManager& SXMLMemoryManager::Get()
{
    // Never destroyed: the library may release blocks after static objects went.
    static SXMLMemoryManager* manager = new SXMLMemoryManager();
    return *manager;
}

SXMLMemoryManager::~SXMLMemoryManager()
{
    Trim();
}

std::byte* SXMLMemoryManager::TakeKept(size_t size) noexcept
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Kept.find(size);
    if (found == m_Kept.end() || found->second.empty())
        return nullptr;
    std::byte* block = found->second.back();
    found->second.pop_back();
    m_KeptBytes -= size;
    return block;
}

void* SXMLMemoryManager::TryAllocate(size_t size) noexcept
{
    const size_t usable = UsableSize(size);
    std::byte* block = usable >= kMinKeptBytes ? TakeKept(usable) : nullptr;
    if (!block) {
        if (usable > SIZE_MAX - kHeader)
            return nullptr;
        block = static_cast<std::byte*>(std::malloc(kHeader + usable));
        if (!block)
            return nullptr;
        std::memcpy(block, &usable, sizeof usable);
    }
    return block + kHeader;
}

void* SXMLMemoryManager::allocate(XMLSize_t size)
{
    void* p = TryAllocate(size);
    if (!p)
        throw xercesc::OutOfMemoryException();
    return p;
}

void SXMLMemoryManager::deallocate(void* p)
{
    if (!p)
        return;
    std::byte* block = static_cast<std::byte*>(p) - kHeader;
    size_t usable = 0;
    std::memcpy(&usable, block, sizeof usable);
    if (usable >= kMinKeptBytes) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_KeptBytes + usable <= kMaxKeptBytes) {
            try {
                m_Kept[usable].push_back(block);
                m_KeptBytes += usable;
                return;
            } catch (const std::bad_alloc&) {
                // no room to note it: the block goes back to the C library
            }
        }
    }
    std::free(block);
}

void SXMLMemoryManager::Trim()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& [size, blocks] : m_Kept)
        for (std::byte* block : blocks)
            std::free(block);
    m_Kept.clear();
    m_KeptBytes = 0;
}

size_t SXMLMemoryManager::GetKeptBytes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_KeptBytes;
}
