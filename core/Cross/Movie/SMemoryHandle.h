// Relocatable memory blocks reached through a master pointer, the memory model
// that the movie engine's sample buffers and descriptions are written against:
// a handle (char**) stays the same while its block moves when resized.
//
// Blocks are reference counted so that a wrapper viewing a handle keeps the
// block alive even when its owner let go of it first. New blocks and grown
// parts are zero-filled. Not thread-safe: one thread uses a handle at a time.
#pragma once

#include <cstddef>

class SMemoryHandle {
public:
    // A new block of `bytes` bytes with one reference; null when out of memory.
    static char** New(size_t bytes);
    static void Retain(char** handle);
    // Drops one reference; the last one frees the block. Null is ignored.
    static void Release(char** handle);
    static size_t Size(char** handle);
    // Keeps the contents up to the smaller size; false (and the block unchanged)
    // when the memory cannot be had.
    static bool Resize(char** handle, size_t bytes);
};
