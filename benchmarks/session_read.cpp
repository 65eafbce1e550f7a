// Reading a session block by block, as the session file-read thread does (no
// device, no threads): ten stereo tracks of three minutes at 48 kHz, each one
// region over a whole WAV file. Compared with `sox -m` mixing the same files
// in the same run: read_time_ratio_to_sox is our time divided by sox's.
#include "BenchFiles.h"
#include "CAudioSession.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int kTracks = 10;
constexpr int kSeconds = 180;
constexpr unsigned kBlock = 4096;

struct Fixture {
    bench::TempFolder folder{"session_read_bench"};
    std::vector<fs::path> files;

    Fixture()
    {
        for (int t = 0; t < kTracks; ++t) {
            files.push_back(folder.path() / ("track" + std::to_string(t) + ".wav"));
            bench::WriteNoiseWav(files.back(), kRate, kSeconds, 1 + std::uint32_t(t));
        }
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// One pass over the whole session; returns the frames read.
std::uint64_t ReadSession()
{
    CAudioSession session;
    int error = 0;
    session.setSampleRate(kRate, error);
    for (const auto& file : TheFixture().files) {
        auto* track = session.createTrack(nullptr);
        auto* region = new CAudioRegion(&session);
        region->setSampleRate(kRate, error);
        if (!region->setFilepath(juce::String(file.string()), error))
            std::abort();
        track->regions().add(region);
        track->setNumChannels();
    }
    session.setBlockSize(kBlock);
    juce::AudioBuffer<float> block(int(session.numChannels()), int(kBlock));
    std::uint64_t position = 0;
    for (;;) {
        block.clear();
        std::uint64_t advance = 0;
        const auto got = session.readSamples(position, block.getArrayOfWritePointers(), kBlock, advance, error);
        if (got == 0)
            break;
        benchmark::DoNotOptimize(block.getReadPointer(0));
        position += advance;
    }
    return position;
}

void MixWithSox()
{
    std::string command = "sox -m";
    for (const auto& file : TheFixture().files)
        command += " '" + file.string() + "'";
    command += " -n";
    if (std::system(command.c_str()) != 0)
        std::abort();
}

void BM_SessionRead(benchmark::State& state)
{
    TheFixture();
    ReadSession(); // warm the page cache
    MixWithSox();
    double ours = 0, sox = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (ReadSession() != std::uint64_t(kRate) * kSeconds)
            std::abort();
        const auto t1 = Clock::now();
        MixWithSox();
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        sox += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iterations = double(state.iterations());
    state.counters["read_seconds"] = ours / iterations;
    state.counters["sox_seconds"] = sox / iterations;
    state.counters["realtime_multiple"] = double(kSeconds) * iterations / ours;
    state.counters["read_time_ratio_to_sox"] = ours / sox;
}

} // namespace

BENCHMARK(BM_SessionRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
