// Playback on JACK's dummy back end, the server scripts/test.sh starts
// (TF_JACK_SERVER names it; 256 frames per buffer).
#include "JackCapture.h"
#include "JackDevice.h"
#include "MixerTestRig.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace tf::test;

namespace {

// Makes the JACK server's device the mixer's current one.
::testing::AssertionResult openJack(CMixer& mixer)
{
    const juce::String failure = tf::test::UseJackDevice(mixer.deviceManager());
    if (failure.isNotEmpty())
        return ::testing::AssertionFailure() << failure;
    return ::testing::AssertionSuccess();
}

// Whether the default JACK server runs its clients with real-time scheduling.
bool ServerIsRealtime()
{
    jack_status_t status{};
    jack_client_t* client = jack_client_open("tf-realtime-probe", JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    const bool realtime = jack_is_realtime(client) != 0;
    jack_client_close(client);
    return realtime;
}

TEST(JackPlaybackTest, SixteenTracksPlayTenSecondsWithoutUnderrun)
{
    TF_REQUIRE_JACK();
    ScopedEnv jackServer("JACK_DEFAULT_SERVER", tf::test::JackServerName());
    ScopedHome home;
    juce::MessageManager::getInstance();
    CDeviceManager::Destroy();
    const bool realtime = ServerIsRealtime();
    // Declared before the mixer, which must not outlive what it plays.
    SessionFixture f;
    CAudioSession session;
    auto mixer = std::make_unique<CMixer>();
    ASSERT_TRUE(mixer->init(true));
    ASSERT_TRUE(openJack(*mixer));
    int error = 0;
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
    // the playback lasts. A server that cannot keep time even then says
    // nothing about the engine; nor does one without real-time scheduling
    // (the tests' own server): on a loaded machine its clients run late
    // however little they do while sixteen tracks are read and mixed beside
    // them. There the engine's own count judges it: its rings never ran dry.
    // (The server was asked before the engine's client opened.)
    const int idleBefore = device->getXRunCount();
    juce::Thread::sleep(10000);
    const int idleXruns = device->getXRunCount() - idleBefore;

    const int xrunsBefore = device->getXRunCount();
    mixer->setStartPosition(0, true);
    ASSERT_TRUE(mixer->setPlayState(CMixer::kPlay, false, true, &error)) << error;
    EXPECT_EQ(mixer->getPlayState(), CMixer::kPlay);
    ASSERT_TRUE(pumpUntil([&] { return mixer->getPlayState() == CMixer::kStop; }));
    EXPECT_GT(mixer->getStartPosition(), std::int64_t(frames));
    EXPECT_EQ(mixer->underrunCount(), 0);
    const int playXruns = device->getXRunCount() - xrunsBefore;
    RecordProperty("jack_xruns_idle", idleXruns);
    RecordProperty("jack_xruns_playing", playXruns);
    if (realtime && idleXruns == 0)
        EXPECT_EQ(playXruns, 0);
    else
        std::fprintf(stderr,
                     "JACK reported %d xruns in 10 s of idling and %d while playing on a server %s; not judged\n",
                     idleXruns, playXruns, realtime ? "with real-time scheduling" : "without real-time scheduling");
    mixer.reset();
    CDeviceManager::Destroy();
}

// A session read through the second reader design (the mixer audio buffers)
// and played on JACK's dummy device: what the device's ports carry is the
// offline mix of the session, to the bit.
TEST(JackPlaybackTest, ASessionReadThroughTheMixerAudioBuffersPlaysItsOfflineMix)
{
    TF_REQUIRE_JACK();
    // The capture hears every client that feeds the playback ports: a server
    // of the test's own keeps other tests' clients out of the recording.
    const OwnJackServer own;
    ASSERT_TRUE(own.Running()) << "jackd did not start a dummy server: " << own.Report();
    ScopedHome home;
    juce::MessageManager::getInstance();
    CDeviceManager::Destroy();
    // Declared before the mixer, which must not outlive what it plays.
    ThreeTracks s;
    auto mixer = std::make_unique<CMixer>();
    mixer->useMixerAudioBuffers(true);
    ASSERT_TRUE(mixer->init(true));
    ASSERT_TRUE(openJack(*mixer));
    int error = 0;
    ASSERT_TRUE(mixer->setSession(&s.session, error)) << error;
    ASSERT_EQ(mixer->deviceSampleRate(), 48000);

    const size_t played = ThreeTracks::kFrames;
    JackCapture capture(played + 48000 * 20);
    ASSERT_TRUE(capture.IsOpen());
    ASSERT_GE(capture.ConnectToPlayedOutput(), 2) << "the engine's outputs feed no playback port";
    const auto take = [&] {
        capture.Restart();
        capture.Record(true);
        mixer->setStartPosition(0, true);
        ASSERT_TRUE(mixer->setPlayState(CMixer::kPlay, false, true, &error)) << error;
        ASSERT_TRUE(pumpUntil([&] { return mixer->getPlayState() == CMixer::kStop; }));
        capture.Record(false);
        EXPECT_EQ(mixer->underrunCount(), 0) << "the played output has gaps";
    };
    take();
    ASSERT_FALSE(HasFatalFailure());

    // The offline mix of the session, as 32-bit float samples.
    ScopedTempDir dir;
    const auto path = dir / "mix.wav";
    CAudioRenderInfo info;
    info.setDestination(jpath(path));
    info.setRenderType(kRenderMix);
    info.setRenderFileType(kRenderWav);
    info.setBitDepth(32, true);
    info.setSampleRate(48000);
    info.setStartPosition(0);
    info.setStopPosition(played);
    ASSERT_TRUE(mixer->renderAudio(info, error)) << error;
    ASSERT_TRUE(pumpUntil([&] { return !mixer->isRendering(); }));
    ASSERT_TRUE(mixer->renderResult(error)) << error;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(juce::File(jpath(path))), true));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->lengthInSamples, juce::int64(played));
    juce::AudioBuffer<float> mix(2, int(played));
    ASSERT_TRUE(reader->read(&mix, 0, int(played), 0, true, true));
    const std::vector<float> left(mix.getReadPointer(0), mix.getReadPointer(0) + played);
    const std::vector<float> right(mix.getReadPointer(1), mix.getReadPointer(1) + played);
    ASSERT_LT(FirstSound(left, right, played), size_t(1000)) << "the mix is silent";

    // A take during which the server ran a cycle late may have recorded it half written: it is played
    // again, up to three takes.
    const CycleMatch match = MatchCleanTake(
        capture,
        [&] {
            take();
            return !HasFatalFailure();
        },
        left, right, played);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_LT(FirstSound(capture.Channel(0), capture.Channel(1), capture.Recorded()), capture.Recorded())
        << "nothing was heard";
    const auto [exact, slips, strays] = match;
    RecordProperty("played_cycles_exact", int(exact));
    RecordProperty("played_cycles_slipped", int(slips));
    EXPECT_EQ(strays, 0u) << "cycles that are no part of the mix; the server ran " << capture.Xruns()
                          << " cycles late in the last take";
    EXPECT_GE(exact * capture.CycleFrames(), played * 9 / 10) << exact << " exact cycles, " << slips << " after a slip";
    mixer.reset();
    CDeviceManager::Destroy();
}

// The device opened again by the mixer feeds both playback ports of the pair
// chosen for it, even when the device manager's set-up was last read while
// one of its ports was unplugged (as it is, for a moment, each time JACK's
// device opens and connects its ports one after the other).
TEST(JackPlaybackTest, TheMixerReopensTheDeviceOnTheChosenPairWhateverIsConnectedMeanwhile)
{
    TF_REQUIRE_JACK();
    // The playback ports' connections are counted: a server of the test's own
    // keeps other tests' clients off them.
    const OwnJackServer own;
    ASSERT_TRUE(own.Running()) << "jackd did not start a dummy server: " << own.Report();
    ScopedHome home;
    juce::MessageManager::getInstance();
    CDeviceManager::Destroy();
    ThreeTracks s;
    auto mixer = std::make_unique<CMixer>();
    ASSERT_TRUE(mixer->init(true));
    ASSERT_TRUE(openJack(*mixer));

    jack_status_t status{};
    const std::unique_ptr<jack_client_t, int (*)(jack_client_t*)> client(
        jack_client_open("tf-patchbay", JackNoStartServer, &status), jack_client_close);
    ASSERT_NE(client, nullptr);
    jack_client_t* patch = client.get();
    // The ports feeding system:playback_<n>.
    const auto sources = [&](int n) {
        std::vector<std::string> names;
        jack_port_t* sink = jack_port_by_name(patch, ("system:playback_" + std::to_string(n)).c_str());
        const char** found = sink != nullptr ? jack_port_get_all_connections(patch, sink) : nullptr;
        for (const char** name = found; name != nullptr && *name != nullptr; ++name)
            names.emplace_back(*name);
        jack_free(found);
        return names;
    };
    const auto bothFed = [&] { return sources(1).size() == 1 && sources(2).size() == 1; };
    EXPECT_TRUE(pumpUntil(bothFed)) << "the device's first open feeds both playback ports";

    // The second output unplugged: the device, and with it the manager's set-up, reports one output.
    const std::vector<std::string> second = sources(2);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(jack_disconnect(patch, second.front().c_str(), "system:playback_2"), 0);
    auto& manager = CDeviceManager::audioDeviceManager();
    ASSERT_TRUE(pumpUntil([&] { return manager.getAudioDeviceSetup().outputChannels.countNumberOfSetBits() == 1; }));

    // Setting a session opens the device again, on both outputs of the chosen pair.
    int error = 0;
    ASSERT_TRUE(mixer->setSession(&s.session, error)) << error;
    EXPECT_TRUE(pumpUntil(bothFed)) << "playback_1 fed by " << sources(1).size() << " ports, playback_2 by "
                                    << sources(2).size();
    // The device learns which of its ports are connected from JACK's
    // notifications, handled on the message thread after the server made
    // the connections: it reports both outputs once those have come.
    const auto activeOutputs = [&] {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr ? device->getActiveOutputChannels().countNumberOfSetBits() : 0;
    };
    EXPECT_TRUE(pumpUntil([&] { return activeOutputs() == 2; })) << activeOutputs() << " outputs active";
    mixer.reset();
    CDeviceManager::Destroy();
}

} // namespace
