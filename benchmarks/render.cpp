// An offline render of a three-minute cue of four layers (a group track of four
// stereo 16-bit WAV files at 48 kHz) into a 24-bit WAV file at 48 kHz, through
// the mixer's read, mixer and render threads, on a render-only mixer. In the
// same run `sox -m` and `ffmpeg -filter_complex amix` mix the same four files
// into a 24-bit WAV file: render_time_ratio_to_sox and
// render_time_ratio_to_ffmpeg are our time divided by theirs.
#include "BenchFiles.h"
#include "CAudioSession.h"
#include "CMixer.h"
#include "CSoundEngineUtil.h"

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
constexpr int kLayers = 4;
constexpr int kSeconds = 180;

struct Fixture {
    bench::TempFolder folder{"render_bench"};
    std::vector<fs::path> files;

    Fixture()
    {
        // The engine's settings go to a home of the benchmark's own.
        ::setenv("HOME", folder.path().c_str(), 1);
        for (int t = 0; t < kLayers; ++t) {
            files.push_back(folder.path() / ("layer" + std::to_string(t) + ".wav"));
            bench::WriteNoiseWav(files.back(), kRate, kSeconds, 7 + std::uint32_t(t));
        }
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// The cue as the project gives it to the engine: one group track of layers.
struct Cue {
    CAudioSession session;
    Cue()
    {
        int error = 0;
        session.setSampleRate(kRate, error);
        auto* group = session.createGroupTrack(nullptr);
        for (const auto& file : TheFixture().files) {
            auto* layer = group->createTrack(nullptr);
            auto* region = new CAudioRegion(&session);
            region->setSampleRate(kRate, error);
            if (!region->setFilepath(juce::String(file.string()), error))
                std::abort();
            layer->regions().add(region);
            layer->setNumChannels();
        }
        group->setNumChannels();
    }
};

void Render(CMixer& mixer, const fs::path& destination)
{
    CAudioRenderInfo info;
    info.setDestination(juce::String(destination.string()));
    info.setRenderType(kRenderMix);
    info.setRenderFileType(kRenderWav);
    info.setBitDepth(24, false);
    info.setSampleRate(kRate);
    info.setStartPosition(0);
    info.setStopPosition(std::uint64_t(kRate) * kSeconds);
    int error = 0;
    if (!mixer.renderAudio(info, error) || !mixer.renderResult(error))
        std::abort();
}

void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        std::abort();
}

std::string Inputs(const char* before)
{
    std::string text;
    for (const auto& file : TheFixture().files)
        text += std::string(before) + "'" + file.string() + "'";
    return text;
}

void BM_RenderCue(benchmark::State& state)
{
    const auto& fixture = TheFixture();
    Cue cue;
    CMixer mixer;
    mixer.setExportOnly();
    int error = 0;
    mixer.setSession(&cue.session, error);
    const auto ours = fixture.folder.path() / "render.wav";
    const auto soxOut = fixture.folder.path() / "sox.wav";
    const auto ffmpegOut = fixture.folder.path() / "ffmpeg.wav";
    const std::string sox = "sox -m" + Inputs(" ") + " -b 24 '" + soxOut.string() + "'";
    const std::string ffmpeg = "ffmpeg -nostdin -v error -y" + Inputs(" -i ") +
                               " -filter_complex amix=inputs=" + std::to_string(kLayers) + " -c:a pcm_s24le '" +
                               ffmpegOut.string() + "'";
    Render(mixer, ours); // warm the page cache
    double renderSeconds = 0, soxSeconds = 0, ffmpegSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Render(mixer, ours);
        const auto t1 = Clock::now();
        Run(sox);
        const auto t2 = Clock::now();
        Run(ffmpeg);
        const auto t3 = Clock::now();
        renderSeconds += std::chrono::duration<double>(t1 - t0).count();
        soxSeconds += std::chrono::duration<double>(t2 - t1).count();
        ffmpegSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    const double iterations = double(state.iterations());
    state.counters["render_seconds"] = renderSeconds / iterations;
    state.counters["sox_seconds"] = soxSeconds / iterations;
    state.counters["ffmpeg_seconds"] = ffmpegSeconds / iterations;
    state.counters["realtime_multiple"] = double(kSeconds) * iterations / renderSeconds;
    state.counters["render_time_ratio_to_sox"] = renderSeconds / soxSeconds;
    state.counters["render_time_ratio_to_ffmpeg"] = renderSeconds / ffmpegSeconds;
    mixer.setSession(nullptr, error);
    CSoundEngineUtil::closeApp();
}

} // namespace

BENCHMARK(BM_RenderCue)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
