// Posts and delivers broadcaster messages.
//
// Posting: 1,000,000 deferred messages over 1,000 message numbers and 1,000
// sources (every pair once, so the queue grows to a million) -> post_ns, the
// mean nanoseconds per post of the last burst (post_ns_first_burst: of the
// first, which also grows the broadcaster's message slots). Delivery: the tick that delivers that queue to
// ten listeners (drain_1m_ms), then ticks that each deliver 10,000 freshly
// queued messages -> tick_ms_10k, the median milliseconds of such a tick.
// Times are the thread's CPU time. Targets: post_ns under 1,000; tick_ms_10k
// under 5.
#include <benchmark/benchmark.h>

#include "SBroadcast.h"
#include "SMessageId.h"
#include "SMessageListener.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

namespace {

class Source : public SMessageId {};

class Counter : public SMessageListener {
public:
    uint64_t count = 0;

protected:
    bool OnMessage(int32_t, SMessageId*, void*, void*) override
    {
        ++count;
        return true;
    }
};

constexpr int kNumbers = 1000;
constexpr int kSources = 1000;
constexpr int kFirstNumber = 100; // above the system's own messages
constexpr int kTickBatch = 10000;
constexpr int kTicks = 100;

// The thread's CPU time: the work itself, whatever else the machine runs.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

double Millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_BroadcastPostAndTick(benchmark::State& state)
{
    std::vector<Source> sources(kSources);
    std::vector<std::unique_ptr<Counter>> listeners;
    for (int i = 0; i < 10; ++i)
        listeners.push_back(std::make_unique<Counter>());
    SBroadcast* broadcast = SBroadcast::Get();

    double postNs = 0, firstPostNs = 0, drainMs = 0, tickMs = 0;
    for (auto _ : state) {
        const auto postStart = Clock::now();
        for (int s = 0; s < kSources; ++s) {
            for (int n = 0; n < kNumbers; ++n)
                broadcast->Broadcast(kFirstNumber + n, true, &sources[s], nullptr, nullptr);
        }
        const auto postEnd = Clock::now();
        if (broadcast->NumStoredMessages() != size_t(kNumbers) * kSources)
            state.SkipWithError("messages were lost while posting");
        broadcast->BroadcastAllWaiting();
        const auto drainEnd = Clock::now();
        postNs = std::chrono::duration<double, std::nano>(postEnd - postStart).count() / (double(kNumbers) * kSources);
        drainMs = Millis(drainEnd - postEnd);
        if (firstPostNs == 0)
            firstPostNs = postNs;

        std::vector<double> ticks;
        for (int t = 0; t < kTicks; ++t) {
            for (int i = 0; i < kTickBatch; ++i)
                broadcast->Broadcast(kFirstNumber + i % kNumbers, true, &sources[(t * 10 + i / kNumbers) % kSources],
                                     nullptr, nullptr);
            const auto tickStart = Clock::now();
            broadcast->BroadcastAllWaiting();
            ticks.push_back(Millis(Clock::now() - tickStart));
        }
        std::nth_element(ticks.begin(), ticks.begin() + kTicks / 2, ticks.end());
        tickMs = ticks[kTicks / 2];
    }
    const uint64_t expected = (uint64_t(kNumbers) * kSources + uint64_t(kTickBatch) * kTicks) * state.iterations();
    for (const auto& listener : listeners) {
        if (listener->count != expected)
            state.SkipWithError("a listener missed messages");
    }
    state.counters["post_ns"] = postNs;
    state.counters["post_ns_first_burst"] = firstPostNs;
    state.counters["drain_1m_ms"] = drainMs;
    state.counters["tick_ms_10k"] = tickMs;
    listeners.clear();
    SBroadcast::Destroy();
}

BENCHMARK(BM_BroadcastPostAndTick)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
