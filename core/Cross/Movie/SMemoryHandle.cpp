#include "SMemoryHandle.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The master pointer comes first so that the handle is the block record's address.
struct Block {
    char* data;
    size_t size;
    long references;
};

Block* ToBlock(char** handle)
{
    return reinterpret_cast<Block*>(handle);
}

} // namespace

char** SMemoryHandle::New(size_t bytes)
{
    // malloc, not new[]: the block holds whatever record the wrapper puts in it.
    char* data = static_cast<char*>(std::calloc(bytes > 0 ? bytes : 1, 1));
    if (!data)
        return nullptr;
    auto* block = new (std::nothrow) Block{data, bytes, 1};
    if (!block) {
        std::free(data);
        return nullptr;
    }
    return &block->data;
}

void SMemoryHandle::Retain(char** handle)
{
    if (handle)
        ++ToBlock(handle)->references;
}

void SMemoryHandle::Release(char** handle)
{
    if (!handle)
        return;
    Block* block = ToBlock(handle);
    if (--block->references > 0)
        return;
    std::free(block->data);
    delete block;
}

size_t SMemoryHandle::Size(char** handle)
{
    return handle ? ToBlock(handle)->size : 0;
}

bool SMemoryHandle::Resize(char** handle, size_t bytes)
{
    if (!handle)
        return false;
    Block* block = ToBlock(handle);
    char* data = static_cast<char*>(std::realloc(block->data, bytes > 0 ? bytes : 1));
    if (!data)
        return false;
    if (bytes > block->size)
        std::memset(data + block->size, 0, bytes - block->size);
    block->data = data;
    block->size = bytes;
    return true;
}
