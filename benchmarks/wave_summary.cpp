// The waveform summary of a 10-minute 48 kHz stereo file (441 frames per
// second, as every sound file has), against a plain read of the same file in
// the same run. Both read from the page cache after a first read that warms
// it.
//
// The plain read is the fastest way the summary's own loader reads every
// sample of the file as floats: pieces of the summary's read size into two
// reused buffers, as the summary reads them. (Reading 10-second segments into
// a package, as a stretch does, is about twice as slow: the package is
// zero-filled and first-touched, and the samples leave the cache between the
// reader's integer pass and its float pass. It is shown as read_segments_cpu_s
// but is not the anchor.)
//
// Counter time_ratio_to_read: the summary's processor time / the plain read's
// (user + system of this process); wall_ratio_to_read the same for elapsed
// time.
#include "SFileSpec.h"
#include "SSegmentedRange.h"
#include "SSoundDataLoaderJuce.h"
#include "SSoundPackageFloat.h"
#include "SString.h"
#include "SWaveDataSummary.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int kSeconds = 600;

struct Fixture {
    bench::TempFolder temporary{"wave_summary_bench"};
    fs::path input = temporary.path() / "ten_minutes.wav";
    SFileSpec spec;

    Fixture()
    {
        bench::WriteNoiseWav(input, kRate, kSeconds, 17);
        spec = SFileSpec(SString::FromUTF8(input.string()));
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void Summarise()
{
    SSoundDataLoaderJuce loader(TheFixture().spec, 0);
    SWaveDataSummary summary;
    const std::atomic<bool> keepRunning{true};
    if (!summary.LoadDataSummary(&loader, SRangeTime(), keepRunning) || summary.GetNumSummaryFrames() != kSeconds * 441)
        std::abort();
    benchmark::DoNotOptimize(summary.GetLeftPeak());
}

// The loader's work alone: every sample read in the summary's pieces.
void PlainRead()
{
    SSoundDataLoaderJuce loader(TheFixture().spec, 0);
    const int64_t total = int64_t(loader.GetLength().GetDoubleValue() * kRate + 0.5);
    const uint32_t piece = SWaveDataSummary::kReadChunkFrames;
    std::vector<float> left(piece), right(piece);
    int64_t frames = 0;
    while (frames < total) {
        const auto n = uint32_t(std::min<int64_t>(piece, total - frames));
        const uint32_t read = loader.ReadFrames(frames, n, left.data(), right.data());
        if (read == 0)
            break;
        benchmark::DoNotOptimize(left[read - 1]);
        benchmark::DoNotOptimize(right[read - 1]);
        frames += read;
    }
    if (frames != int64_t(kRate) * kSeconds)
        std::abort();
}

// Every segment read into one package.
void SegmentRead()
{
    SSoundDataLoaderJuce loader(TheFixture().spec, 0);
    SSoundPackageFloat package;
    SSegmentedRange segments(SRangeTime(STime(0.0), loader.GetLength()));
    segments.SetSegmentLength(loader.GetReadPackageSize());
    double frames = 0;
    for (;;) {
        const STime read = loader.LoadSegment(package, segments.NextSegment());
        if (!(read.GetDoubleValue() > 0.0))
            break;
        frames += package.GetFrameCount();
        benchmark::DoNotOptimize(package.GetLeft()[package.GetFrameCount() - 1]);
        segments.SetSegmentLength(read);
        if (segments.IsLastSegment())
            break;
    }
    if (frames != double(kRate) * kSeconds)
        std::abort();
}

void BM_WaveSummary(benchmark::State& state)
{
    TheFixture();
    PlainRead(); // warms the page cache
    double ours = 0, anchor = 0, oursWall = 0, anchorWall = 0, segments = 0, segmentsWall = 0;
    using Clock = std::chrono::steady_clock;
    bool summaryFirst = true;
    // Each task timed on its own; the order alternates so neither always runs
    // on a cache the other just warmed.
    const auto timed = [](void (*task)(), double& cpu, double& wall) {
        const double c0 = bench::ProcessorSeconds(RUSAGE_SELF);
        const auto t0 = Clock::now();
        task();
        wall += std::chrono::duration<double>(Clock::now() - t0).count();
        cpu += bench::ProcessorSeconds(RUSAGE_SELF) - c0;
    };
    for (auto _ : state) {
        if (summaryFirst) {
            timed(Summarise, ours, oursWall);
            timed(PlainRead, anchor, anchorWall);
        } else {
            timed(PlainRead, anchor, anchorWall);
            timed(Summarise, ours, oursWall);
        }
        summaryFirst = !summaryFirst;
        timed(SegmentRead, segments, segmentsWall);
    }
    const double n = double(state.iterations());
    state.counters["summary_cpu_s"] = ours / n;
    state.counters["read_cpu_s"] = anchor / n;
    state.counters["summary_wall_s"] = oursWall / n;
    state.counters["read_wall_s"] = anchorWall / n;
    state.counters["read_segments_cpu_s"] = segments / n;
    state.counters["time_ratio_to_read"] = anchor > 0 ? ours / anchor : 0.0;
    state.counters["wall_ratio_to_read"] = anchorWall > 0 ? oursWall / anchorWall : 0.0;
}

} // namespace

BENCHMARK(BM_WaveSummary)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_MAIN();
