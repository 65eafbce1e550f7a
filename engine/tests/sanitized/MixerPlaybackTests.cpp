// Sessions played by the mixer on the recording device: what the device is
// given equals the offline mix, and the transport keeps its positions.
#include "MixerTestRig.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <mutex>
#include <thread>

using namespace tf::test;

namespace {

constexpr int kMixerBuffer = 256;

std::vector<RecordingSpec> devices()
{
    RecordingSpec any{"Recorder"};
    RecordingSpec only48k{"Recorder 48k", {48000.0}};
    RecordingSpec late{"Late recorder"};
    late.latency = 100;
    RecordingSpec refusing{"Refusing recorder"};
    refusing.failOpen = true;
    for (auto* s : {&any, &only48k, &late, &refusing})
        s->bufferSize = kMixerBuffer;
    return {any, only48k, late, refusing};
}

void expectRecordingEquals(const std::vector<std::vector<float>>& recorded, const std::vector<std::vector<double>>& mix,
                           std::uint64_t from, std::uint64_t offset = 0)
{
    ASSERT_EQ(recorded.size(), 2u);
    ASSERT_GE(recorded[0].size(), offset + mix[0].size() - from);
    for (int c = 0; c < 2; ++c)
        for (std::uint64_t x = from; x < mix[0].size(); ++x)
            ASSERT_NEAR(recorded[size_t(c)][offset + x - from], mix[size_t(c)][x], 1e-6)
                << "channel " << c << " frame " << x;
    // After the material: silence.
    for (int c = 0; c < 2; ++c)
        for (std::uint64_t i = offset + mix[0].size() - from; i < recorded[0].size(); ++i)
            ASSERT_EQ(recorded[size_t(c)][i], 0.0f) << i;
}

struct MixCase {
    const char* name;
    bool mute[3];
    bool solo[3];
    float master;
    std::int64_t start;
};

TEST(MixerPlaybackTest, TheDeviceIsGivenTheOfflineMixWithSoloMuteAndMasterVolume)
{
    const MixCase cases[] = {
        {"all tracks", {false, false, false}, {false, false, false}, 1.0f, 0},
        {"mono track muted", {false, true, false}, {false, false, false}, 1.0f, 0},
        {"first soloed, muted or not", {true, false, true}, {true, false, false}, 1.0f, 0},
        {"two soloed", {false, false, false}, {false, true, true}, 1.0f, 0},
        {"master 0.5 from the middle", {false, false, false}, {false, false, false}, 0.5f, 7777},
        {"master 0", {false, false, false}, {false, false, false}, 0.0f, 0},
        {"master 2", {false, false, false}, {false, false, false}, 2.0f, 19999},
    };
    // Declared before the mixer, which must not outlive what it plays.
    ThreeTracks s;
    MixerRig rig(devices());
    auto* device = rig.open("Recorder");
    ASSERT_NE(device, nullptr);
    int error = 0;
    ASSERT_TRUE(rig.mixer->setSession(&s.session, error)) << error;
    EXPECT_EQ(rig.mixer->deviceSampleRate(), 48000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i) {
            s.tracks[size_t(i)].mute = c.mute[i];
            s.tracks[size_t(i)].solo = c.solo[i];
        }
        s.apply();
        rig.mixer->setMasterVolume(c.master);
        EXPECT_EQ(rig.mixer->getMasterVolume(), c.master);
        device->clearRecording();
        rig.gateOnReady(*device, std::int64_t(ThreeTracks::kFrames) - c.start);
        rig.playToEnd(c.start);
        expectRecordingEquals(device->recording(), offlineMix(s.f, s.tracks, ThreeTracks::kFrames, c.master),
                              std::uint64_t(c.start));
        EXPECT_EQ(rig.mixer->underrunCount(), 0);
        // The position passed the end: start + frames played.
        EXPECT_EQ(rig.mixer->getStartPosition(), c.start + device->recordedFrames());
        EXPECT_GT(rig.mixer->getStartPosition(), std::int64_t(ThreeTracks::kFrames));
    }
    // Out of range volumes are ignored.
    rig.mixer->setMasterVolume(2.5f);
    rig.mixer->setMasterVolume(-0.1f);
    EXPECT_EQ(rig.mixer->getMasterVolume(), 2.0f);
}

TEST(MixerPlaybackTest, PositionIsStartPlusFramesPlayedLessLatencyAcrossPauseAndResume)
{
    for (const char* name : {"Recorder", "Late recorder"}) {
        SCOPED_TRACE(name);
        // Declared before the mixer, which must not outlive what it plays.
        ThreeTracks s;
        MixerRig rig(devices());
        auto* device = rig.open(name);
        ASSERT_NE(device, nullptr);
        const int latency = device->getOutputLatencyInSamples();
        int error = 0;
        ASSERT_TRUE(rig.mixer->setSession(&s.session, error));
        // The device stays open through the session's set-up: what it took before is not the play's.
        device->clearRecording();
        const std::int64_t start = 3000;
        rig.mixer->setStartPosition(start, true);
        EXPECT_EQ(rig.mixer->getPosition(), start);

        // Ten buffers, then the device waits.
        rig.playBuffers(*device, start, 10);
        EXPECT_EQ(rig.mixer->getPosition(), start + 10 * kMixerBuffer - latency);

        rig.mixer->setPlayState(CMixer::kPause, false, true);
        EXPECT_EQ(rig.mixer->getPlayState(), CMixer::kPause);
        EXPECT_FALSE(device->isPlaying());
        EXPECT_EQ(rig.mixer->getPosition(), start + 10 * kMixerBuffer - latency);

        // Resumed: the output goes on where it paused, to the end.
        rig.gateOnReady(*device, std::int64_t(ThreeTracks::kFrames) - start);
        ASSERT_TRUE(rig.mixer->setPlayState(CMixer::kPlay, false, true, &error));
        ASSERT_TRUE(pumpUntil([&] { return rig.mixer->getPlayState() == CMixer::kStop; }));
        expectRecordingEquals(device->recording(), offlineMix(s.f, s.tracks, ThreeTracks::kFrames, 1.0),
                              std::uint64_t(start));
        EXPECT_EQ(rig.mixer->getStartPosition(), start + device->recordedFrames() - latency);
    }
}

TEST(MixerPlaybackTest, ATrackAddedToTheSessionWaitsForTheMixerToMakeItsBuffersAgain)
{
    // Declared before the mixer, which must not outlive what it plays.
    ThreeTracks s;
    MixerRig rig(devices());
    auto* device = rig.open("Recorder");
    ASSERT_NE(device, nullptr);
    int error = 0;
    ASSERT_TRUE(rig.mixer->setSession(&s.session, error)) << error;
    const auto playsAsMixOf = [&](const std::vector<RefTrack>& tracks) {
        device->clearRecording();
        rig.gateOnReady(*device, std::int64_t(ThreeTracks::kFrames));
        rig.playToEnd(0);
        expectRecordingEquals(device->recording(), offlineMix(s.f, tracks, ThreeTracks::kFrames, 1.0), 0);
    };

    // A fourth track joins the session as the sound engine's adapter adds
    // one, while the mixer still has buffers for three: the session stays
    // silent, and nothing is read into channels the buffers do not have.
    RefTrack fourth;
    fourth.regions = {{"a.wav", 0, 0, ThreeTracks::kFrames}};
    {
        const juce::ScopedLock lock(s.session.sessionMutex());
        s.f.build(*s.session.createTrack(nullptr), fourth);
    }
    playsAsMixOf({});

    // Once the mixer is set up again, all four play.
    ASSERT_TRUE(rig.mixer->reinit(true));
    std::vector<RefTrack> all = s.tracks;
    all.push_back(fourth);
    playsAsMixOf(all);
}

TEST(MixerPlaybackTest, StopKeepsThePositionAndALocateWhilePlayingPlaysFromThere)
{
    // Declared before the mixer, which must not outlive what it plays.
    ThreeTracks s;
    MixerRig rig(devices());
    auto* device = rig.open("Recorder");
    ASSERT_NE(device, nullptr);
    int error = 0;
    ASSERT_TRUE(rig.mixer->setSession(&s.session, error));
    rig.playBuffers(*device, 1000, 4);

    // A locate while playing: the device plays on from the new place.
    const std::int64_t locate = 12345;
    rig.mixer->setStartPosition(locate, true);
    EXPECT_EQ(rig.mixer->getPlayState(), CMixer::kPlay);
    EXPECT_EQ(rig.mixer->getPosition(), locate);
    device->clearRecording();
    rig.gateBuffers(*device, 8);
    ASSERT_TRUE(pumpUntil([&] { return device->recordedFrames() == 8 * kMixerBuffer; }));
    const auto recorded = device->recording();
    const auto mix = offlineMix(s.f, s.tracks, ThreeTracks::kFrames, 1.0);
    for (int i = 0; i < 8 * kMixerBuffer; ++i)
        ASSERT_NEAR(recorded[0][size_t(i)], mix[0][size_t(locate + i)], 1e-6) << i;

    // Stop: the start position becomes the play position; a stop while
    // stopped sends nothing.
    rig.mixer->setPlayState(CMixer::kStop, false, true);
    EXPECT_EQ(rig.mixer->getPlayState(), CMixer::kStop);
    EXPECT_EQ(rig.mixer->getStartPosition(), locate + 8 * kMixerBuffer);
    EXPECT_EQ(rig.mixer->getPosition(), locate + 8 * kMixerBuffer);
    struct Counter : juce::ChangeListener {
        int calls = 0;
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++calls; }
    } counter;
    rig.mixer->addChangeListener(&counter);
    rig.mixer->setPlayState(CMixer::kStop, false, true);
    rig.mixer->setPlayState(CMixer::kStop, true, true); // forced: a whole stop again
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(counter.calls, 1);
    rig.mixer->removeChangeListener(&counter);
}

TEST(MixerPlaybackTest, ASessionChangeKeepsTheDeviceOpenAtItsRateAndPlaysOnWithTheNewTracks)
{
    // Declared before the mixer, which must not outlive what it plays.
    ThreeTracks s;
    MixerRig rig(devices());
    auto* device = rig.open("Recorder");
    ASSERT_NE(device, nullptr);
    int error = 0;
    ASSERT_TRUE(rig.mixer->setSession(&s.session, error));
    // The device stays open through the session's set-up: what it took before is not the play's.
    device->clearRecording();
    const int opens = device->opens();
    rig.playBuffers(*device, 1000, 4);
    const std::int64_t position = rig.mixer->getPosition();
    ASSERT_EQ(position, 1000 + 4 * kMixerBuffer);

    // An edit rebuilds the third track: it now starts at 2500 with 9000
    // frames of its file from 500. The device waits meanwhile.
    device->setGate([](std::int64_t) { return false; });
    s.tracks[2].regions = {{s.tracks[2].regions[0].file, 2500, 500, 9000}};
    {
        const juce::ScopedLock lock(s.session.sessionMutex());
        s.session.tracks()[2]->destroyRegions();
        s.f.build(*s.session.tracks()[2], s.tracks[2]);
    }
    s.session.sendSynchronousChangeMessage();
    EXPECT_EQ(device->opens(), opens);
    EXPECT_EQ(rig.mixer->deviceSampleRate(), 48000);
    EXPECT_EQ(rig.mixer->getPlayState(), CMixer::kPlay);
    EXPECT_EQ(rig.mixer->getPosition(), position);

    // Playback goes on from where it was, with the new track.
    device->clearRecording();
    rig.gateBuffers(*device, 8);
    ASSERT_TRUE(pumpUntil([&] { return device->recordedFrames() == 8 * kMixerBuffer; }));
    const auto recorded = device->recording();
    const auto mix = offlineMix(s.f, s.tracks, ThreeTracks::kFrames, 1.0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8 * kMixerBuffer; ++i)
            ASSERT_NEAR(recorded[size_t(c)][size_t(i)], mix[size_t(c)][size_t(position + i)], 1e-6)
                << "channel " << c << " frame " << i;

    // A session at another rate opens the device again at that rate; so
    // does a change after the device was closed. (The rate changes while
    // nothing reads the session, as the engine's owner changes it.)
    rig.mixer->clearEngine(true);
    ASSERT_TRUE(s.session.setSampleRate(44100, error));
    s.session.sendSynchronousChangeMessage();
    EXPECT_EQ(device->opens(), opens + 1);
    EXPECT_EQ(rig.mixer->deviceSampleRate(), 44100);
    EXPECT_EQ(device->getCurrentSampleRate(), 44100.0);
    device->close();
    s.session.sendSynchronousChangeMessage();
    EXPECT_EQ(device->opens(), opens + 2);
    EXPECT_TRUE(device->isOpen());
}

TEST(MixerPlaybackTest, LoopPlaybackStartsAgainAtZeroAfterTheEnd)
{
    // Declared before the mixer, which must not outlive what it plays.
    ThreeTracks s;
    MixerRig rig(devices());
    auto* device = rig.open("Recorder");
    ASSERT_NE(device, nullptr);
    int error = 0;
    ASSERT_TRUE(rig.mixer->setSession(&s.session, error));
    // The device stays open through the session's set-up: what it took before is not the play's.
    device->clearRecording();
    rig.mixer->setLoopPlayback(true);
    const auto frames = std::int64_t(ThreeTracks::kFrames);
    // Through the end (3000 frames, then a buffer past it) and into the second pass.
    const std::int64_t firstPass = frames - 17000;
    device->setGate([&](std::int64_t recorded) {
        const auto ready = std::int64_t(rig.mixer->framesReadyForDevice());
        return recorded < 3 * frames &&
               (ready >= kMixerBuffer || (recorded + ready >= firstPass && recorded < firstPass + 2 * kMixerBuffer));
    });
    rig.mixer->setStartPosition(17000, true);
    ASSERT_TRUE(rig.mixer->setPlayState(CMixer::kPlay, false, true, &error));
    ASSERT_TRUE(pumpUntil([&] {
        return rig.mixer->getPlayState() == CMixer::kPlay && rig.mixer->getStartPosition() == 0 &&
               rig.mixer->getPosition() >= 4000;
    }));
    rig.mixer->setPlayState(CMixer::kStop, false, false);
    // The second pass begins with the session's first frames.
    const auto recorded = device->recording();
    const auto mix = offlineMix(s.f, s.tracks, 4000, 1.0);
    std::size_t restart = std::size_t(firstPass);
    while (restart < recorded[0].size() && recorded[0][restart] == 0.0f)
        ++restart;
    ASSERT_LT(restart + 4000, recorded[0].size());
    for (int i = 0; i < 4000; ++i)
        ASSERT_NEAR(recorded[0][restart + size_t(i)], mix[0][size_t(i)], 1e-6) << i;
}

TEST(MixerPlaybackTest, A44100HzSessionPlaysConvertedOnA48000HzDevice)
{
    // Declared before the mixer, which must not outlive what it plays.
    SessionFixture f;
    CAudioSession session;
    MixerRig rig(devices());
    auto* device = rig.open("Recorder 48k");
    ASSERT_NE(device, nullptr);
    const std::uint64_t frames = 44100 * 2;
    const auto sine = f.add("sine.wav", makeSine(frames, 44100, 441.0, 0.5), "wav");
    RefTrack t;
    t.channels = 1;
    t.regions = {{sine, 0, 0, frames}};
    int error = 0;
    session.setSampleRate(44100, error);
    f.build(*session.createTrack(nullptr), t);
    ASSERT_TRUE(rig.mixer->setSession(&session, error)) << error;
    // The device stays open through the session's set-up: what it took before is not the play's.
    device->clearRecording();
    EXPECT_EQ(rig.mixer->deviceSampleRate(), 48000);
    EXPECT_EQ(rig.mixer->sessionSampleRate(), 44100);

    // Position = start + device frames × 44100 / 48000.
    rig.playBuffers(*device, 1000, 30);
    EXPECT_EQ(rig.mixer->getPosition(), 1000 + std::int64_t(30.0 * kMixerBuffer * 44100.0 / 48000.0));
    rig.mixer->setPlayState(CMixer::kStop, false, false);

    device->clearRecording();
    const auto deviceFrames = std::int64_t(double(frames) * 48000.0 / 44100.0);
    rig.gateOnReady(*device, deviceFrames);
    rig.playToEnd(0);
    const auto recorded = device->recording();
    ASSERT_GE(std::int64_t(recorded[0].size()), deviceFrames);
    // The mono sine (half on each side) at 441 Hz, now at 48 kHz; the
    // converter's edges aside.
    const double pi = std::acos(-1.0);
    double worst = 0.0;
    for (std::int64_t i = 2000; i < deviceFrames - 2000; ++i)
        worst = std::max(
            worst, std::abs(double(recorded[0][size_t(i)]) - 0.25 * std::sin(2 * pi * 441.0 * double(i) / 48000.0)));
    EXPECT_LT(worst, 2e-3);
    for (std::size_t i = size_t(deviceFrames) + 1; i < recorded[0].size(); ++i)
        ASSERT_EQ(recorded[0][i], 0.0f) << i;
    EXPECT_EQ(rig.mixer->underrunCount(), 0);
}

TEST(MixerPlaybackTest, TheDeviceCallbackNeitherAllocatesNorLocksDuringTenSecondsOfPlayback)
{
#ifndef TF_COUNT_ALLOCATIONS
    GTEST_SKIP() << "the sanitizers own malloc";
#else
    // The counters see what they must: a lock and an allocation on a counted thread.
    hooks::lockWaits = 0;
    hooks::allocations = 0;
    std::thread([] {
        hooks::countThisThread = true;
        std::mutex m;
        m.lock();
        m.unlock();
        volatile std::size_t size = 64;
        void* block = std::malloc(size);
        asm volatile("" : : "g"(block) : "memory");
        std::free(block);
        hooks::countThisThread = false;
    }).join();
    ASSERT_GE(hooks::lockWaits.load(), 1);
    ASSERT_GE(hooks::allocations.load(), 1);

    // Declared before the mixer, which must not outlive what it plays.
    SessionFixture f;
    CAudioSession session;
    MixerRig rig(devices());
    auto* device = rig.open("Recorder");
    ASSERT_NE(device, nullptr);
    const std::uint64_t frames = 48000 * 10;
    int error = 0;
    session.setSampleRate(48000, error);
    std::vector<RefTrack> tracks(4);
    for (int i = 0; i < 4; ++i) {
        const auto name =
            f.add("t" + std::to_string(i) + ".wav", makeNoise(2 - i % 2, frames, 48000, 16, i + 5), "wav");
        tracks[size_t(i)].regions = {{name, 0, 0, frames}};
        f.build(*session.createTrack(nullptr), tracks[size_t(i)]);
    }
    ASSERT_TRUE(rig.mixer->setSession(&session, error));
    // The device stays open through the session's set-up: what it took before is not the play's.
    device->clearRecording();
    rig.gateOnReady(*device, std::int64_t(frames));
    hooks::lockWaits = 0;
    hooks::allocations = 0;
    rig.playToEnd(0);
    EXPECT_GT(device->recordedFrames(), std::int64_t(frames));
    EXPECT_GT(device->callbacks(), long(frames / kMixerBuffer));
    EXPECT_EQ(hooks::allocations.load(), 0);
    EXPECT_EQ(hooks::lockWaits.load(), 0);
#endif
}

TEST(MixerPlaybackTest, TheMixerThreadSleepsWhilePaused)
{
    // Declared before the mixer, which must not outlive what it plays.
    ThreeTracks s;
    MixerRig rig(devices());
    auto* device = rig.open("Recorder");
    ASSERT_NE(device, nullptr);
    int error = 0;
    ASSERT_TRUE(rig.mixer->setSession(&s.session, error));
    rig.playBuffers(*device, 0, 2);
    rig.mixer->setPlayState(CMixer::kPause, false, true);
    // Let the threads fill the rings, then measure the process's CPU time.
    pumpUntil([] { return false; }, 300);
    auto cpuSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double before = cpuSeconds();
    juce::Thread::sleep(1000);
    EXPECT_LT(cpuSeconds() - before, 0.1);
    EXPECT_EQ(rig.mixer->getPlayState(), CMixer::kPause);
}

} // namespace

namespace {

// A session of one track: `seconds` of noise, mono or stereo.
struct OneTrack {
    SessionFixture f;
    CAudioSession session;
    explicit OneTrack(int channels, double seconds = 30.0)
    {
        const auto frames = std::uint64_t(seconds * 48000);
        RefTrack t;
        t.channels = channels;
        t.regions = {{f.add("noise.wav", makeNoise(channels, frames, 48000, 16, 9), "wav"), 0, 0, frames}};
        int error = 0;
        session.setSampleRate(48000, error);
        f.build(*session.createTrack(nullptr), t);
    }
};

// Sets the session on the rig's mixer and plays it from 0 on the recorder
// until the device has played 4800 frames; null when any step fails.
RecordingDevice* playOnRecorder(MixerRig& rig, CAudioSession& session)
{
    auto* device = rig.open("Recorder");
    int error = 0;
    if (device == nullptr || !rig.mixer->setSession(&session, error))
        return nullptr;
    rig.mixer->setStartPosition(0, true);
    if (!rig.mixer->setPlayState(CMixer::kPlay, false, true, &error))
        return nullptr;
    return pumpUntil([&] { return device->recordedFrames() >= 4800; }) ? device : nullptr;
}

} // namespace

// A track that becomes wider while it plays (its regions replaced by wider
// ones under the session lock, as the adapter refills a track) is not read
// past the blocks the threads were made for, whichever reader fills them:
// the width is flipped many times while the reader reads, so that a reader
// that took the width outside the lock would read a stereo track into a mono
// block. The mixer says its layout changed, and once set up again it plays
// the track's new channels.
static void widenWhilePlaying(bool useMixerAudioBuffers)
{
    OneTrack s(1);
    MixerRig rig(devices());
    rig.mixer->useMixerAudioBuffers(useMixerAudioBuffers);
    auto* device = playOnRecorder(rig, s.session);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(rig.mixer->channelLayoutChanged());

    const auto mono = s.f.add("mono.wav", makeNoise(1, 30 * 48000, 48000, 16, 11), "wav");
    const auto stereo = s.f.add("stereo.wav", makeNoise(2, 30 * 48000, 48000, 16, 10), "wav");
    CAudioTrack* track = s.session.tracks()[0];
    // A thousand flips at least, and the reader reading on between them (six
    // blocks played meanwhile); the last flip leaves the track stereo.
    const auto flipsFrom = device->recordedFrames();
    for (int flip = 0;; ++flip) {
        const juce::ScopedLock lock(s.session.sessionMutex());
        track->destroyRegions();
        RefTrack refill;
        refill.regions = {{flip % 2 == 0 ? stereo : mono, 0, 0, 30 * 48000}};
        s.f.build(*track, refill);
        if (flip % 2 == 0 && flip >= 1000 && device->recordedFrames() >= flipsFrom + 6 * 1024)
            break;
    }
    ASSERT_EQ(track->numChannels(), 2u);
    // The threads read on for a while (a dozen blocks) with the wider track.
    const auto read = device->recordedFrames();
    ASSERT_TRUE(pumpUntil([&] { return device->recordedFrames() >= read + 12 * 1024; }));
    EXPECT_TRUE(rig.mixer->channelLayoutChanged());

    ASSERT_TRUE(rig.mixer->reinit(true));
    EXPECT_FALSE(rig.mixer->channelLayoutChanged());
    EXPECT_EQ(rig.mixer->getPlayState(), CMixer::kPlay);
    const auto resumed = device->recordedFrames();
    ASSERT_TRUE(pumpUntil([&] { return device->recordedFrames() >= resumed + 9600; }));
    // Two channels of their own now: left and right differ.
    const auto recorded = device->recording();
    int different = 0;
    for (auto i = size_t(resumed + 4800); i < size_t(resumed + 9600); ++i)
        different += recorded[0][i] != recorded[1][i];
    EXPECT_GT(different, 4000);
}

TEST(MixerPlaybackTest, ATrackThatBecomesWiderWhilePlayingIsReadIntoTheRingsOnlyOnceSetUpAgain)
{
    widenWhilePlaying(false);
}

TEST(MixerPlaybackTest, ATrackThatBecomesWiderWhilePlayingIsReadIntoTheMixerAudioBuffersOnlyOnceSetUpAgain)
{
    widenWhilePlaying(true);
}

// A mixer that only renders leaves the device to the mixer that plays on it:
// listing the devices, setting its session, rendering and going away neither
// close, stop nor restart it, and the other mixer's position moves on.
TEST(MixerPlaybackTest, AnExportOnlyMixerLeavesThePlayingDeviceAlone)
{
    OneTrack playing(2);
    OneTrack rendered(2, 2.0);
    MixerRig rig(devices());
    auto* device = playOnRecorder(rig, playing.session);
    ASSERT_NE(device, nullptr);
    int error = 0;

    ScopedTempDir out;
    {
        CMixer exporter;
        exporter.setExportOnly();
        exporter.init(true);
        ASSERT_TRUE(exporter.setSession(&rendered.session, error)) << error;
        CAudioRenderInfo info;
        info.setDestination(jpath(out / "mix.wav"));
        info.setSampleRate(48000);
        info.setStopPosition(2 * 48000);
        ASSERT_TRUE(exporter.renderAudio(info, error)) << error;
        ASSERT_TRUE(pumpUntil([&] { return !exporter.isRendering(); }));
        EXPECT_TRUE(exporter.renderResult(error)) << error;
        exporter.setPlayState(CMixer::kStop, true, true);
        exporter.clearEngine(true);
    }
    EXPECT_TRUE(std::filesystem::exists(out / "mix.wav"));
    ASSERT_EQ(CDeviceManager::audioDeviceManager().getCurrentAudioDevice(), device);
    EXPECT_TRUE(device->isPlaying());
    EXPECT_EQ(rig.mixer->getPlayState(), CMixer::kPlay);
    const auto position = rig.mixer->getPosition();
    EXPECT_TRUE(pumpUntil([&] { return rig.mixer->getPosition() >= position + 4800; }));
}

namespace {

TEST(MixerPlaybackTest, ReadThroughTheMixerAudioBuffersTheDeviceIsGivenTheSameMix)
{
    // Declared before the mixer, which must not outlive what it plays.
    ThreeTracks s;
    MixerRig rig(devices());
    rig.mixer->useMixerAudioBuffers(true);
    auto* device = rig.open("Recorder");
    ASSERT_NE(device, nullptr);
    int error = 0;
    ASSERT_TRUE(rig.mixer->setSession(&s.session, error)) << error;
    const auto& buffers = rig.mixer->mixerAudioBuffers();
    EXPECT_EQ(buffers[0].getNumChannels(), 5);
    EXPECT_EQ(buffers[0].getNumSamples(), rig.mixer->inputRingFrames());
    struct Case {
        std::int64_t start;
        float master;
        bool soloFirst;
    };
    for (const Case c : {Case{0, 1.0f, false}, Case{7777, 0.5f, true}}) {
        SCOPED_TRACE(c.start);
        s.tracks[0].solo = c.soloFirst;
        s.apply();
        rig.mixer->setMasterVolume(c.master);
        device->clearRecording();
        rig.gateOnReady(*device, std::int64_t(ThreeTracks::kFrames) - c.start);
        rig.playToEnd(c.start);
        expectRecordingEquals(device->recording(), offlineMix(s.f, s.tracks, ThreeTracks::kFrames, c.master),
                              std::uint64_t(c.start));
        EXPECT_EQ(rig.mixer->underrunCount(), 0);
    }
}

} // namespace
