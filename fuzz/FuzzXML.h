// Shared by the fuzz targets that read XML: starts the XML library with a
// memory manager that keeps Xerces's large blocks for the next parse.
//
// A document reader takes some 172 KB. AddressSanitizer maps a block that
// large afresh for every parse and unmaps it afterwards, releasing its shadow
// memory each time; every release flushes the TLB of each core the process
// has run on, which took a third of an XML target's time. Blocks of 64 KiB and
// more are therefore kept once freed and handed out again for the same size.
// While they wait they stay poisoned, so that a use after free is still
// caught, and freeing one twice aborts. Smaller blocks come and go as before.
#pragma once

#include "REVODatabase.h"

#include <sanitizer/asan_interface.h>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <set>

namespace tf::fuzz {

class ReusingMemoryManager final : public xercesc::MemoryManager {
public:
    xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }

    void* allocate(XMLSize_t size) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        char* block = nullptr;
        if (size >= kLarge) {
            const auto kept = m_Kept.find(size);
            if (kept != m_Kept.end()) {
                block = kept->second;
                m_Kept.erase(kept);
                m_Waiting.erase(block);
                ASAN_UNPOISON_MEMORY_REGION(block + kHeader, size);
            }
        }
        if (block == nullptr) {
            try {
                block = static_cast<char*>(::operator new(kHeader + size));
            } catch (const std::bad_alloc&) {
                throw xercesc::OutOfMemoryException();
            }
            *reinterpret_cast<XMLSize_t*>(block) = size;
        }
        // The size in front of the block is no part of it.
        ASAN_POISON_MEMORY_REGION(block, kHeader);
        return block + kHeader;
    }

    void deallocate(void* p) override
    {
        if (p == nullptr)
            return;
        std::lock_guard<std::mutex> lock(m_Lock);
        char* block = static_cast<char*>(p) - kHeader;
        if (m_Waiting.count(block) != 0) {
            std::fprintf(stderr, "XML memory freed twice: %p\n", p);
            std::abort();
        }
        ASAN_UNPOISON_MEMORY_REGION(block, kHeader);
        const XMLSize_t size = *reinterpret_cast<const XMLSize_t*>(block);
        if (size < kLarge) {
            ::operator delete(block);
            return;
        }
        ASAN_POISON_MEMORY_REGION(block, kHeader + size);
        m_Kept.emplace(size, block);
        m_Waiting.insert(block);
    }

private:
    static constexpr XMLSize_t kHeader = 16; // keeps the blocks aligned as operator new aligns
    static constexpr XMLSize_t kLarge = 64 * 1024;

    std::mutex m_Lock;
    std::multimap<XMLSize_t, char*> m_Kept;
    std::set<char*> m_Waiting;
};

// Starts the XML library (once a process) as the program starts it, but with
// the memory manager above. False when it cannot start.
inline bool StartXML()
{
    static const bool started = [] {
        // Never destroyed: the library may still free blocks while the process ends.
        auto* memory = new ReusingMemoryManager;
        try {
            // The first initialisation chooses the memory manager; the
            // program's own, next, only counts.
            xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr, memory);
        } catch (...) {
            return false;
        }
        return REVODatabase::InitializeXMLFramework();
    }();
    return started;
}

} // namespace tf::fuzz
