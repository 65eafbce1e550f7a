/*
 * Puts same-named functions ahead of glibc's for heap allocation, mutex locking and condition or
 * semaphore waits. Each hook bumps a shared counter when counting is on, then passes its arguments
 * on unchanged and returns the real result. Nothing here resets the counters, so a measurement is
 * the difference between two readings.
 */
#include "AllocationHooks.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <cstddef>

namespace tf::test::hooks {
std::atomic<bool> countAllAllocations{false};
std::atomic<long> allocations{0};
std::atomic<long> lockWaits{0};
thread_local bool countThisThread = false;
} // namespace tf::test::hooks

#ifdef TF_COUNT_ALLOCATIONS
namespace {
using namespace tf::test::hooks;

void countAllocation()
{
    // Relaxed order is enough for a plain total, but it orders no other memory: a reader on
    // another thread has to synchronise with the counted work by other means.
    if (countThisThread || countAllAllocations.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}

void countLock()
{
    if (countThisThread)
        lockWaits.fetch_add(1, std::memory_order_relaxed);
}

template <typename F> F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" {
// Called directly because dlsym can itself allocate, which would lead back into the malloc hook.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);

void* malloc(size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size)
{
    countAllocation();
    return __libc_realloc(pointer, size);
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    static auto f = real<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    countLock();
    return f(mutex);
}

// Counts the attempt, whether or not the mutex is obtained.
int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    static auto f = real<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    countLock();
    return f(mutex);
}

int pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex)
{
    // glibc on x86-64 also keeps an older version of this symbol with a different condition
    // variable layout, so the wanted version is named.
    static auto f = reinterpret_cast<int (*)(pthread_cond_t*, pthread_mutex_t*)>(
        dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
    countLock();
    return f(cond, mutex);
}

int pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* until)
{
    static auto f = reinterpret_cast<int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*)>(
        dlvsym(RTLD_NEXT, "pthread_cond_timedwait", "GLIBC_2.3.2"));
    countLock();
    return f(cond, mutex, until);
}

int sem_wait(sem_t* semaphore)
{
    static auto f = real<int (*)(sem_t*)>("sem_wait");
    countLock();
    return f(semaphore);
}

int sem_timedwait(sem_t* semaphore, const struct timespec* until)
{
    static auto f = real<int (*)(sem_t*, const struct timespec*)>("sem_timedwait");
    countLock();
    return f(semaphore, until);
}
}
#endif
