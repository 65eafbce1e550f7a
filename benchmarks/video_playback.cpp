// Playing the reference video in its panel: a 25 fps H.264 video of 640 x 360
// in a panel of its size, and one of 1920 x 1080 in a panel of 1280 x 720,
// each played for eight seconds in a window on the display (DISPLAY; under
// Xvfb as the tests run). libVLC decodes the pictures at the panel's size and
// the video component paints each one it gets.
//
// Counters: video_frames_drawn_ratio (distinct pictures the component painted
// per second, over the video's 25 pictures per second; 1 is every picture)
// and video_frames_decoded_ratio (the pictures libVLC handed over, on the same
// scale; those beyond the painted ones were replaced before the message thread
// came to them).
#include "../testsupport/VideoFixtures.h"
#include "../testsupport/WindowManagerAtoms.h"
#include "BenchFiles.h"
#include "VlcComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

// The window opens on a bare X server as well as under a window manager.
const tf::test::WindowManagerAtoms s_Atoms;

constexpr double kPlaybackVideoRate = 25.0;
constexpr double kPlaybackSeconds = 8.0;
// Played after the first picture painted: the decoder's start is not timed.
constexpr double kPlaybackTimedSeconds = 6.0;

std::string PlaybackVideo(const bench::TempFolder& folder, int width, int height)
{
    const std::string path =
        (folder.path() / ("playback_" + std::to_string(width) + "x" + std::to_string(height) + ".mp4")).string();
    tf::test::TestVideo video;
    video.seconds = kPlaybackSeconds + 2.0;
    video.sampleRate = 0;
    video.size = std::to_string(width) + "x" + std::to_string(height);
    video.videoCodec = "libx264";
    video.videoOptions = {"-preset", "veryfast", "-g", "50"};
    if (!tf::test::MakeTestVideo(path, video))
        std::abort();
    return path;
}

void PumpFor(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

void BM_VideoPlayback(benchmark::State& state)
{
    const int videoWidth = int(state.range(0)), videoHeight = int(state.range(1));
    const int panelWidth = int(state.range(2)), panelHeight = int(state.range(3));
    juce::ScopedJuceInitialiser_GUI gui;
    bench::TempFolder folder("video_playback_bench");
    const std::string path = PlaybackVideo(folder, videoWidth, videoHeight);
    double drawn = 0, decoded = 0;
    for (auto _ : state) {
        juce::Component window;
        window.setOpaque(true);
        window.setBounds(20, 20, panelWidth, panelHeight);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        VlcComponent video;
        window.addAndMakeVisible(video);
        video.setBounds(window.getLocalBounds());
        if (!video.openVideo(juce::File(path), false)) {
            state.SkipWithError("the video did not open");
            return;
        }
        video.play();
        // The first played picture painted starts the clock.
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (video.playedPicturesPainted() == 0 && std::chrono::steady_clock::now() < patience)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        const uint64_t paintedBefore = video.playedPicturesPainted();
        const uint64_t shownBefore = video.playedPicturesShown();
        const auto began = std::chrono::steady_clock::now();
        PumpFor(kPlaybackTimedSeconds);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        drawn = double(video.playedPicturesPainted() - paintedBefore) / (elapsed * kPlaybackVideoRate);
        decoded = double(video.playedPicturesShown() - shownBefore) / (elapsed * kPlaybackVideoRate);
        video.closeVideo();
        window.removeFromDesktop();
    }
    state.counters["video_frames_drawn_ratio"] = drawn;
    state.counters["video_frames_decoded_ratio"] = decoded;
}

BENCHMARK(BM_VideoPlayback)
    ->Args({640, 360, 640, 360})
    ->Args({1920, 1080, 1280, 720})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
