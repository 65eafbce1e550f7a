// Playback on JACK's dummy back end, the server scripts/test.sh starts
// (TF_JACK_SERVER names it; 256 frames per buffer).
#include "MixerTestRig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace tf::test;

namespace {

TEST(JackPlaybackTest, SixteenTracksPlayTenSecondsWithoutUnderrun)
{
    const char* server = std::getenv("TF_JACK_SERVER");
    if (server == nullptr || *server == 0)
        GTEST_SKIP() << "no JACK server (scripts/test.sh starts one)";
    ScopedEnv jackServer("JACK_DEFAULT_SERVER", server);
    ScopedHome home;
    juce::MessageManager::getInstance();
    CDeviceManager::Destroy();
    // Declared before the mixer, which must not outlive what it plays.
    SessionFixture f;
    CAudioSession session;
    auto mixer = std::make_unique<CMixer>();
    ASSERT_TRUE(mixer->init(true));
    CDevice* jack = nullptr;
    for (const auto& device : mixer->deviceManager().devices())
        if (device->type() == "JACK")
            jack = device.get();
    ASSERT_NE(jack, nullptr) << "the JACK server is not listed";
    int error = 0;
    juce::String text;
    ASSERT_TRUE(mixer->deviceManager().setCurrentDevice(jack, error, text)) << text;
    auto* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getTypeName(), "JACK");

    const std::uint64_t frames = 48000 * 10;
    session.setSampleRate(48000, error);
    for (int i = 0; i < 16; ++i) {
        RefTrack t;
        const auto name = f.add("t" + std::to_string(i) + ".wav", makeNoise(2, frames, 48000, 16, i + 1), "wav");
        t.regions = {{name, 0, 0, frames}};
        f.build(*session.createTrack(nullptr), t);
    }
    ASSERT_TRUE(mixer->setSession(&session, error)) << error;
    EXPECT_EQ(device->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ(mixer->deviceSampleRate(), 48000);

    // JACK's own count on this machine: the open client idles as long as
    // the playback lasts. A server that cannot keep time even then (no
    // real-time scheduling on a loaded machine) says nothing about the engine.
    const int idleBefore = device->getXRunCount();
    juce::Thread::sleep(10000);
    const int idleXruns = device->getXRunCount() - idleBefore;

    const int xrunsBefore = device->getXRunCount();
    mixer->setStartPosition(0, true);
    ASSERT_TRUE(mixer->setPlayState(CMixer::kPlay, false, true, &error)) << error;
    EXPECT_EQ(mixer->getPlayState(), CMixer::kPlay);
    ASSERT_TRUE(pumpUntil([&] { return mixer->getPlayState() == CMixer::kStop; }, 120000));
    EXPECT_GT(mixer->getStartPosition(), std::int64_t(frames));
    EXPECT_EQ(mixer->underrunCount(), 0);
    const int playXruns = device->getXRunCount() - xrunsBefore;
    RecordProperty("jack_xruns_idle", idleXruns);
    RecordProperty("jack_xruns_playing", playXruns);
    if (idleXruns == 0)
        EXPECT_EQ(playXruns, 0);
    else
        std::fprintf(stderr, "JACK reported %d xruns in 10 s of idling and %d while playing; not judged\n", idleXruns,
                     playXruns);
    mixer.reset();
    CDeviceManager::Destroy();
}

} // namespace
