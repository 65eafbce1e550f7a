// The plug-in pipe's round trip: the program's client and a host's server
// controller in one process, on the pipe in a private runtime folder. 1,000
// information requests (type 5, a 1,848-byte record naming an exported file
// with its format), each timed on the wall clock from the request's write to
// the whole answer's arrival.
//
// Counters: plugin_pipe_roundtrip_ms (p95, target at most 5),
// plugin_pipe_roundtrip_p50_ms (reported).
#include "BenchFiles.h"
#include "SPipeMessage.h"
#include "WPipeController.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kPipeBenchRequests = 1000;

void BM_PluginPipeRoundTrip(benchmark::State& state)
{
    bench::TempFolder runtime("tf-bench-pipe");
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    for (auto _ : state) {
        WPipeController server(eControlServer, ePipeMsgOne);
        WPipeController client(eControlClient, ePipeMsgOne);
        if (!client.WaitToConnect(5000)) {
            state.SkipWithError("the client did not connect");
            return;
        }
        SPipeMessage request(1, eMsgInfo, u"Default", u"/home/me/Documents/Tenorfield Pro/Cue 1.wav", u"Default");
        request.SetNumChannels(2);
        request.SetBitDepth(24);
        request.SetSamplingRate(48000);
        request.SetNumFrames(48000 * 90);
        std::vector<double> trips;
        trips.reserve(kPipeBenchRequests);
        for (int i = 0; i < kPipeBenchRequests; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const bool answered = client.SendRequest(request);
            const auto end = std::chrono::steady_clock::now();
            if (!answered || client.GetReceivedMsg().GetType() != eMsgInfo) {
                state.SkipWithError("a request went unanswered");
                return;
            }
            trips.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        state.counters["plugin_pipe_roundtrip_ms"] = bench::Percentile(trips, 0.95);
        state.counters["plugin_pipe_roundtrip_p50_ms"] = bench::Percentile(trips, 0.5);
    }
}

} // namespace

BENCHMARK(BM_PluginPipeRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
