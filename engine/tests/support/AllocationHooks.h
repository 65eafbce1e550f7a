// Counts, for the engine tests, every malloc of the process (while
// countAllAllocations is set) and the allocations and lock or wait calls made
// on one thread (while that thread's countThisThread is set). The hooks stand
// in front of glibc's own functions; under the sanitizers they are absent.
#pragma once

#include <atomic>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define TF_COUNT_ALLOCATIONS 1
#endif

namespace tf::test::hooks {
extern std::atomic<bool> countAllAllocations;
extern std::atomic<long> allocations;
// Mutex locks, condition and semaphore waits on counted threads.
extern std::atomic<long> lockWaits;
extern thread_local bool countThisThread;
} // namespace tf::test::hooks
