// The loop-turn probe: a small library that the start-up benchmark loads into the program (LD_PRELOAD). It wraps
// poll: a poll of the main thread on two descriptors or more is a turn of the program's event loop (JUCE's loop
// polls its message queue's and the X server's descriptors at every turn, Xlib's wait for one reply polls one).
// It notes in the shared record (LoopTurns.h) every stretch longer than kLoopTurnGapNs between the return of one
// turn's poll and the next turn's: time in which the loop did not run, so no window of the program repainted or
// answered. The program's own code is unchanged.
#include "LoopTurns.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using PollFunction = int (*)(pollfd*, nfds_t, int);

int64_t Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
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

} // namespace

extern "C" int poll(pollfd* fds, nfds_t count, int timeout)
{
    static const auto real = reinterpret_cast<PollFunction>(dlsym(RTLD_NEXT, "poll"));
    static thread_local const bool mainThread = syscall(SYS_gettid) == getpid();
    bench::LoopTurnRecord* record = count >= 2 && mainThread ? Record() : nullptr;
    if (record == nullptr)
        return real(fds, count, timeout);
    const int64_t entered = Now();
    if (entered - record->lastReturn > bench::kLoopTurnGapNs && record->gapCount < bench::kLoopTurnGapsMax)
        record->gaps[record->gapCount++] = {record->lastReturn, entered};
    ++record->polls;
    record->inPoll = 1;
    const int result = real(fds, count, timeout);
    record->lastReturn = Now();
    record->inPoll = 0;
    return result;
}
