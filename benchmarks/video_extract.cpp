// Extracting the sound of a ten-minute video (MPEG-4 picture, AAC stereo at
// 44.1 kHz) into a 48 kHz 16-bit stereo WAV file, beside
// `ffmpeg -i in -vn -ac 2 -ar 48000 out.wav` doing the same in the same run:
// extract_time_ratio_to_ffmpeg is our time divided by ffmpeg's.
#include "VideoSoundExtractor.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 600;

struct Fixture {
    bench::TempFolder temporary{"video_extract_bench"};
    fs::path folder = temporary.path();
    fs::path video;

    Fixture()
    {
        video = folder / "movie.mp4";
        const std::string seconds = std::to_string(kSeconds);
        const std::string command =
            "ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=320x240:rate=25:duration=" + seconds +
            " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + seconds +
            " -ac 2 -c:a aac -b:a 192k -c:v mpeg4 -q:v 10 '" + video.string() + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void ExtractWithFfmpeg()
{
    const std::string command = "ffmpeg -v error -nostdin -y -i '" + TheFixture().video.string() +
                                "' -vn -ac 2 -ar 48000 '" + (TheFixture().folder / "theirs.wav").string() + "'";
    if (std::system(command.c_str()) != 0)
        std::abort();
}

void Extract()
{
    VideoSoundExtractor extractor;
    if (extractor.Run(TheFixture().video.string(), (TheFixture().folder / "ours.wav").string(), 48000, nullptr) != 0)
        std::abort();
}

void BM_VideoExtract(benchmark::State& state)
{
    TheFixture();
    Extract(); // warm the page cache
    ExtractWithFfmpeg();
    double ours = 0, theirs = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Extract();
        const auto t1 = Clock::now();
        ExtractWithFfmpeg();
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iterations = double(state.iterations());
    state.counters["extract_seconds"] = ours / iterations;
    state.counters["ffmpeg_seconds"] = theirs / iterations;
    state.counters["extract_time_ratio_to_ffmpeg"] = ours / theirs;
}

} // namespace

BENCHMARK(BM_VideoExtract)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
