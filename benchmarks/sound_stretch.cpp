// Time-stretching a 3-minute stereo 44.1 kHz file by +10 % tempo with
// SSoundStretch, against the soundstretch program (the same SoundTouch
// library, file to file) on the same file in the same run.
// Counter time_ratio_to_soundstretch: our time / soundstretch's, in processor
// time (user + system), the median over the runs of one stretch each (a
// machine shared with other work distorts single runs); total_time_ratio is
// the ratio of the sums, wall_ratio_to_soundstretch the median for elapsed
// time.
#include "SFileSpec.h"
#include "SSoundStretch.h"
#include "SString.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kSeconds = 180;

struct Fixture {
    bench::TempFolder temporary{"stretch_bench"};
    fs::path folder = temporary.path();
    fs::path input;

    Fixture()
    {
        input = folder / "music.wav";
        // Two tones with a little noise: material the stretcher has to work on.
        const int frames = kRate * kSeconds;
        juce::AudioBuffer<float> buffer(2, frames);
        const double pi = std::acos(-1.0);
        uint32_t noise = 1;
        for (int c = 0; c < 2; ++c) {
            float* out = buffer.getWritePointer(c);
            for (int i = 0; i < frames; ++i) {
                noise = noise * 1664525u + 1013904223u;
                out[i] =
                    float(0.3 * std::sin(2 * pi * 220.0 * (c + 1) * i / kRate) +
                          0.2 * std::sin(2 * pi * 331.0 * i / kRate) + 0.05 * (double(noise >> 16) / 32768.0 - 1.0));
            }
        }
        auto stream = juce::File(input.string()).createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::WavAudioFormat().createWriterFor(stream.get(), kRate, 2, 16, {}, 0));
        if (!writer)
            std::abort();
        stream.release();
        writer->writeFromAudioSampleBuffer(buffer, 0, frames);
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void StretchWithSSoundStretch()
{
    const fs::path output = TheFixture().folder / "ours.wav";
    SSoundStretch stretch(SFileSpec(SString::FromUTF8(TheFixture().input.string())),
                          SRangeTime(STime(-1.0), STime(0.0)), SFileSpec(SString::FromUTF8(output.string())));
    stretch.SetTempoChange(1.1f);
    if (!stretch.Stretch())
        std::abort();
}

void StretchWithSoundstretch()
{
    const std::string in = TheFixture().input.string();
    const std::string out = (TheFixture().folder / "anchor.wav").string();
    // Default settings as ours (full seek, anti-alias filter); its messages go nowhere.
    std::vector<std::string> args{"soundstretch", in, out, "-tempo=10"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "soundstretch", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        std::abort();
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

void BM_SoundStretch(benchmark::State& state)
{
    TheFixture();
    double ours = 0, anchor = 0, oursWall = 0, anchorWall = 0;
    // The ratio of each run, one stretch of ours beside one of soundstretch: their median is what a
    // machine busy with other work disturbs least.
    std::vector<double> ratios, wallRatios;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const double self0 = bench::ProcessorSeconds(RUSAGE_SELF);
        const auto t0 = Clock::now();
        StretchWithSSoundStretch();
        const auto t1 = Clock::now();
        const double self1 = bench::ProcessorSeconds(RUSAGE_SELF);
        const double children0 = bench::ProcessorSeconds(RUSAGE_CHILDREN);
        StretchWithSoundstretch();
        const auto t2 = Clock::now();
        const double theirs = bench::ProcessorSeconds(RUSAGE_CHILDREN) - children0;
        const double oursRun = std::chrono::duration<double>(t1 - t0).count();
        const double theirsRun = std::chrono::duration<double>(t2 - t1).count();
        ours += self1 - self0;
        anchor += theirs;
        oursWall += oursRun;
        anchorWall += theirsRun;
        if (theirs > 0)
            ratios.push_back((self1 - self0) / theirs);
        if (theirsRun > 0)
            wallRatios.push_back(oursRun / theirsRun);
    }
    const double n = double(state.iterations());
    state.counters["ours_cpu_s"] = ours / n;
    state.counters["soundstretch_cpu_s"] = anchor / n;
    state.counters["ours_wall_s"] = oursWall / n;
    state.counters["soundstretch_wall_s"] = anchorWall / n;
    state.counters["time_ratio_to_soundstretch"] = Median(ratios);
    state.counters["wall_ratio_to_soundstretch"] = Median(wallRatios);
    state.counters["total_time_ratio"] = anchor > 0 ? ours / anchor : 0.0;
}

} // namespace

BENCHMARK(BM_SoundStretch)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_MAIN();
