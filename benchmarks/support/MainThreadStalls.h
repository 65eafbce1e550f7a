// What a user sees of a program's main thread: the stretches in which it neither waited in its event loop nor
// turned it (a window that does not repaint or answer), measured from outside the program in two ways:
// - a sampler reads, every millisecond, the system call the thread is in (/proc/<pid>/task/<pid>/syscall): a
//   poll of two descriptors or more is the loop waiting for news; anything else (running, sleeping, waiting on a
//   lock, the disk or one reply of the X server) is not, unless the loop turned since the last look;
// - the loop-turn probe loaded into the program (LoopTurns.h), which counts the loop's turns and notes the gaps
//   between them.
// A stall is a stretch that either way found without a turn of the loop. The sampler also keeps the stretches
// the thread spent in a sleep call. A sampler that wakes late (a loaded machine) did not see the time between
// two looks; with the probe loaded that time is still known: a thread that was not waiting at either look and
// whose loop did not turn between them (every wait in the loop's poll is a turn) stalled throughout. Without
// the probe, a late look ends a stall where the look before it saw it last.
#pragma once

#include "LoopTurns.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

namespace bench {

using StallClock = std::chrono::steady_clock;

inline double StallMs(StallClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline StallClock::time_point StallTimeOf(int64_t ns)
{
    return StallClock::time_point(std::chrono::nanoseconds(ns));
}

// A stretch of time, [from, to).
struct StallSpan {
    StallClock::time_point from, to;
};

// The longest part of the spans that lies within [from, to), in milliseconds.
inline double LongestWithin(const std::vector<StallSpan>& spans, StallClock::time_point from, StallClock::time_point to)
{
    double longest = 0.0;
    for (const StallSpan& span : spans) {
        const auto a = std::max(span.from, from);
        const auto b = std::min(span.to, to);
        if (b > a)
            longest = std::max(longest, StallMs(b - a));
    }
    return longest;
}

// The loop-turn probe's record of one process (LoopTurns.h): a shared file that the process, with the probe
// loaded, writes into; read here as it goes.
class LoopTurnProbe {
public:
    explicit LoopTurnProbe(const std::filesystem::path& file) : m_File(file)
    {
        const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        void* memory = MAP_FAILED;
        if (ftruncate(fd, sizeof(LoopTurnRecord)) == 0)
            memory = mmap(nullptr, sizeof(LoopTurnRecord), PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (memory != MAP_FAILED)
            m_pRecord = static_cast<const LoopTurnRecord*>(memory);
    }
    ~LoopTurnProbe()
    {
        if (m_pRecord != nullptr)
            munmap(const_cast<LoopTurnRecord*>(m_pRecord), sizeof(LoopTurnRecord));
    }
    LoopTurnProbe(const LoopTurnProbe&) = delete;
    LoopTurnProbe& operator=(const LoopTurnProbe&) = delete;

    bool ok() const { return m_pRecord != nullptr; }
    const std::filesystem::path& File() const { return m_File; }
    // What a process needs in its environment to load the probe (libbench_loop_turns.so beside the program
    // that measures) and to write into this record.
    std::vector<std::string> Environment(const std::filesystem::path& probeFolder) const
    {
        return {"LD_PRELOAD=" + (probeFolder / "libbench_loop_turns.so").string(),
                "TF_LOOP_TURNS_FILE=" + m_File.string()};
    }
    const LoopTurnRecord& Record() const { return *m_pRecord; }
    int64_t Turns() const { return __atomic_load_n(&m_pRecord->polls, __ATOMIC_ACQUIRE); }
    bool LoopRan() const { return Turns() > 0; }
    StallClock::time_point FirstTurn() const { return StallTimeOf(Load(m_pRecord->firstPoll)); }
    // The planted sleep, when it ran (from == to otherwise).
    StallSpan Planted() const
    {
        return {StallTimeOf(Load(m_pRecord->plantFrom)), StallTimeOf(Load(m_pRecord->plantTo))};
    }
    // The span the process marked (zero times until it did).
    StallSpan Marked() const { return {StallTimeOf(Load(m_pRecord->markFrom)), StallTimeOf(Load(m_pRecord->markTo))}; }
    // The stretches in which the loop did not turn, the one still running until end included.
    std::vector<StallSpan> Gaps(StallClock::time_point end) const
    {
        std::vector<StallSpan> spans;
        const int64_t count = std::min<int64_t>(Load(m_pRecord->gapCount), kLoopTurnGapsMax);
        for (int64_t i = 0; i < count; ++i)
            spans.push_back({StallTimeOf(m_pRecord->gaps[i].from), StallTimeOf(m_pRecord->gaps[i].to)});
        const int64_t last = Load(m_pRecord->lastReturn);
        if (last != 0 && Load(m_pRecord->inPoll) == 0)
            spans.push_back({StallTimeOf(last), end});
        return spans;
    }

private:
    static int64_t Load(const int64_t& field) { return __atomic_load_n(&field, __ATOMIC_ACQUIRE); }

    std::filesystem::path m_File;
    const LoopTurnRecord* m_pRecord = nullptr;
};

// Watches a process's main thread from a thread of its own, every millisecond, as the header says.
class MainThreadSampler {
public:
    // A look that came more than this after the one before saw nothing of the time between.
    static constexpr auto kLateLook = std::chrono::milliseconds(4);

    MainThreadSampler(pid_t pid, const LoopTurnProbe* probe)
        : m_Path("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/syscall"), m_pProbe(probe),
          m_Thread([this] { Run(); })
    {
    }
    ~MainThreadSampler() { Stop(); }
    MainThreadSampler(const MainThreadSampler&) = delete;
    MainThreadSampler& operator=(const MainThreadSampler&) = delete;

    void Stop()
    {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }
    // The stalls the sampler saw, the one still running ending now (or when the thread went).
    std::vector<StallSpan> SampledStalls() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<StallSpan> spans = m_Stalls;
        if (m_StallFrom != StallClock::time_point{})
            spans.push_back({m_StallFrom, m_LastLook});
        return spans;
    }
    // The stalls both ways saw (see the header), until end. With the probe, a stall the sampler saw ends no
    // later than the probe's gap it began in: the loop turned then, which a look that came late saw later.
    std::vector<StallSpan> Stalls(StallClock::time_point end) const
    {
        std::vector<StallSpan> spans = SampledStalls();
        if (m_pProbe == nullptr || !m_pProbe->ok())
            return spans;
        const std::vector<StallSpan> gaps = m_pProbe->Gaps(end);
        for (StallSpan& span : spans) {
            auto to = span.from;
            for (const StallSpan& gap : gaps)
                if (gap.from <= span.from && span.from < gap.to)
                    to = std::min(span.to, gap.to);
            span.to = to;
        }
        spans.insert(spans.end(), gaps.begin(), gaps.end());
        return spans;
    }
    // The stretches in a sleep call.
    std::vector<StallSpan> Sleeps() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<StallSpan> spans = m_Sleeps;
        if (m_SleepFrom != StallClock::time_point{})
            spans.push_back({m_SleepFrom, m_LastLook});
        return spans;
    }

private:
    // Where the thread is: whether it waits in the loop's poll, whether it sleeps; false when it is gone.
    bool Look(bool& waiting, bool& sleeping) const
    {
        std::ifstream in(m_Path);
        std::string call;
        if (!(in >> call))
            return false;
        waiting = sleeping = false;
        if (call == "running")
            return true;
        const long number = std::strtol(call.c_str(), nullptr, 10);
        std::string first, second;
        in >> first >> second;
        const unsigned long long descriptors = std::strtoull(second.c_str(), nullptr, 16);
        // poll and ppoll (x86-64): the loop's wait watches two descriptors or more.
        waiting = (number == 7 || number == 271) && descriptors >= 2;
        // nanosleep and clock_nanosleep.
        sleeping = number == 35 || number == 230;
        return true;
    }

    void Run()
    {
        int64_t turns = m_pProbe != nullptr && m_pProbe->ok() ? m_pProbe->Turns() : 0;
        while (!m_Stop) {
            const auto now = StallClock::now();
            bool waiting = false, sleeping = false;
            const bool there = Look(waiting, sleeping);
            const int64_t nowTurns = m_pProbe != nullptr && m_pProbe->ok() ? m_pProbe->Turns() : turns;
            const bool turned = nowTurns != turns;
            turns = nowTurns;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                const bool probed = m_pProbe != nullptr && m_pProbe->ok();
                const bool late = !probed && m_LastLook != StallClock::time_point{} && now - m_LastLook > kLateLook;
                const bool alive = !there || waiting || turned;
                if (m_StallFrom != StallClock::time_point{} && (alive || late)) {
                    // A late look ends what was seen before it: the time between was not seen.
                    m_Stalls.push_back({m_StallFrom, late ? m_LastLook : now});
                    m_StallFrom = {};
                }
                if (!alive && m_StallFrom == StallClock::time_point{})
                    m_StallFrom = now;
                // A sleep call seen at two looks may have been two: a late look ends the one seen before.
                const bool lateLook = m_LastLook != StallClock::time_point{} && now - m_LastLook > kLateLook;
                if (m_SleepFrom != StallClock::time_point{} && (!sleeping || lateLook)) {
                    m_Sleeps.push_back({m_SleepFrom, lateLook ? m_LastLook : now});
                    m_SleepFrom = {};
                }
                if (sleeping && m_SleepFrom == StallClock::time_point{})
                    m_SleepFrom = now;
                m_LastLook = now;
            }
            if (!there)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string m_Path;
    const LoopTurnProbe* m_pProbe;
    std::atomic<bool> m_Stop{false};
    mutable std::mutex m_Mutex;
    std::vector<StallSpan> m_Stalls, m_Sleeps;
    StallClock::time_point m_StallFrom{}, m_SleepFrom{}, m_LastLook{};
    std::thread m_Thread;
};

} // namespace bench
