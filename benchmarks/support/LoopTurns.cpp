// The loop-turn probe: a small library that the start-up benchmark loads into the program (LD_PRELOAD). It wraps
// poll: a poll of the main thread on two descriptors or more is a turn of the program's event loop (JUCE's loop
// polls its message queue's and the X server's descriptors at every turn, Xlib's wait for one reply polls one).
// It counts the turns and notes in the shared record (LoopTurns.h) every stretch longer than kLoopTurnGapNs
// between the return of one turn's poll and the next turn's: time in which the loop did not run, so no window of
// the program repainted or answered. It also wraps eventfd and read, to plant a sleep inside a start step when
// the benchmark asks for one. The program's own code is unchanged.
#include "LoopTurns.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using PollFunction = int (*)(pollfd*, nfds_t, int);
using EventFdFunction = int (*)(unsigned int, int);
using ReadFunction = ssize_t (*)(int, void*, size_t);

int64_t Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool OnMainThread()
{
    static thread_local const bool mainThread = syscall(SYS_gettid) == getpid();
    return mainThread;
}

bench::LoopTurnRecord* Record()
{
    static bench::LoopTurnRecord* record = []() -> bench::LoopTurnRecord* {
        const char* path = std::getenv("TF_LOOP_TURNS_FILE");
        if (path == nullptr)
            return nullptr;
        const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return nullptr;
        void* memory = nullptr;
        if (ftruncate(fd, sizeof(bench::LoopTurnRecord)) == 0)
            memory = mmap(nullptr, sizeof(bench::LoopTurnRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return memory == MAP_FAILED ? nullptr : static_cast<bench::LoopTurnRecord*>(memory);
    }();
    return record;
}

// The planted sleep: its length in milliseconds (0: none) and the read it comes in.
struct Plant {
    long milliseconds = 0;
    long step = 0;
};

const Plant& PlantAsked()
{
    static const Plant plant = [] {
        Plant asked;
        const char* ms = std::getenv("TF_LOOP_TURNS_PLANT_MS");
        const char* step = std::getenv("TF_LOOP_TURNS_PLANT_STEP");
        if (ms != nullptr && step != nullptr) {
            asked.milliseconds = std::atol(ms);
            asked.step = std::atol(step);
        }
        return asked;
    }();
    return plant;
}

// The event descriptors the main thread made (few; a small set is enough), and the reads from them so far.
constexpr int kEventFds = 16;
int g_EventFds[kEventFds];
int g_EventFdCount = 0;
long g_EventReads = 0;

bool IsMainEventFd(int fd)
{
    for (int i = 0; i < g_EventFdCount; ++i)
        if (g_EventFds[i] == fd)
            return true;
    return false;
}

void Store(int64_t& field, int64_t value)
{
    __atomic_store_n(&field, value, __ATOMIC_RELEASE);
}

} // namespace

extern "C" int poll(pollfd* fds, nfds_t count, int timeout)
{
    static const auto real = reinterpret_cast<PollFunction>(dlsym(RTLD_NEXT, "poll"));
    bench::LoopTurnRecord* record = count >= 2 && OnMainThread() ? Record() : nullptr;
    if (record == nullptr)
        return real(fds, count, timeout);
    const int64_t entered = Now();
    if (record->firstPoll == 0)
        Store(record->firstPoll, entered);
    if (record->lastReturn != 0 && entered - record->lastReturn > bench::kLoopTurnGapNs &&
        record->gapCount < bench::kLoopTurnGapsMax) {
        record->gaps[record->gapCount] = {record->lastReturn, entered};
        Store(record->gapCount, record->gapCount + 1);
    }
    Store(record->polls, record->polls + 1);
    Store(record->inPoll, 1);
    const int result = real(fds, count, timeout);
    Store(record->lastReturn, Now());
    Store(record->inPoll, 0);
    return result;
}

extern "C" int eventfd(unsigned int initial, int flags)
{
    static const auto real = reinterpret_cast<EventFdFunction>(dlsym(RTLD_NEXT, "eventfd"));
    const int fd = real(initial, flags);
    if (fd >= 0 && PlantAsked().milliseconds > 0 && OnMainThread()) {
        // A descriptor number may come again once closed: it is one entry.
        if (!IsMainEventFd(fd) && g_EventFdCount < kEventFds)
            g_EventFds[g_EventFdCount++] = fd;
    }
    return fd;
}

extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto real = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    const Plant& plant = PlantAsked();
    if (plant.milliseconds > 0 && g_EventFdCount > 0 && OnMainThread() && IsMainEventFd(fd) &&
        ++g_EventReads == plant.step) {
        bench::LoopTurnRecord* record = Record();
        const int64_t from = Now();
        timespec pause{plant.milliseconds / 1000, (plant.milliseconds % 1000) * 1'000'000};
        while (nanosleep(&pause, &pause) != 0) {
        }
        if (record != nullptr) {
            Store(record->plantFrom, from);
            Store(record->plantTo, Now());
        }
    }
    return real(fd, buffer, count);
}
