// A mixer playing on the recording device type, with the message loop that
// delivers its end-of-playback messages, and the offline mix a playback must
// give: the reference read of the session mixed to stereo frame by frame.
#pragma once

#include "CMixer.h"
#include "CSoundEngineUtil.h"
#include "JackDevice.h"
#include "RecordingDevice.h"
#include "SessionReference.h"
#include "TestSupport.h"

#include <juce_events/juce_events.h>

namespace tf::test {

inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = kHangLimitMs)
{
    const auto until = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

class MixerRig {
public:
    explicit MixerRig(std::vector<RecordingSpec> specs) : m_OnlyType("Recorder", recorders(std::move(specs)))
    {
        juce::MessageManager::getInstance();
        mixer = std::make_unique<CMixer>();
    }
    ~MixerRig()
    {
        mixer.reset();
        CDeviceManager::Destroy();
        CSoundEngineUtil::closeApp();
    }

    // The process's device manager is made again, its recorders those of specs.
    void offer(std::vector<RecordingSpec> specs) { m_OnlyType.Use(recorders(std::move(specs))); }

    // Lists the devices and opens the named one; nullptr when it will not open.
    RecordingDevice* open(const juce::String& name)
    {
        mixer->init(true);
        for (const auto& device : mixer->deviceManager().devices())
            if (device->name() == name) {
                int error = 0;
                juce::String text;
                if (!mixer->deviceManager().setCurrentDevice(device.get(), error, text))
                    return nullptr;
                return dynamic_cast<RecordingDevice*>(CDeviceManager::audioDeviceManager().getCurrentAudioDevice());
            }
        return nullptr;
    }

    // Lets each buffer through only once the mixer has it ready, or once the
    // rest of the material is ready, and then two more (the position passes
    // the end): playback on a loaded machine without underruns, and a known
    // number of frames.
    void gateOnReady(RecordingDevice& device, std::int64_t framesToPlay)
    {
        const auto buffer = std::uint32_t(device.getCurrentBufferSizeSamples());
        device.setGate([this, buffer, framesToPlay](std::int64_t recorded) {
            const auto ready = mixer->framesReadyForDevice();
            return recorded < framesToPlay + 2 * std::int64_t(buffer) &&
                   (ready >= buffer || recorded + std::int64_t(ready) >= framesToPlay);
        });
    }

    // Lets exactly `buffers` buffers through, each once the mixer has it ready.
    void gateBuffers(RecordingDevice& device, int buffers)
    {
        const int buffer = device.getCurrentBufferSizeSamples();
        device.setGate([this, buffer, buffers](std::int64_t recorded) {
            return recorded < std::int64_t(buffers) * buffer && mixer->framesReadyForDevice() >= std::uint32_t(buffer);
        });
    }

    // Seeks to start, plays, and waits until the device has played `buffers`
    // buffers (and waits there).
    void playBuffers(RecordingDevice& device, std::int64_t start, int buffers)
    {
        gateBuffers(device, buffers);
        mixer->setStartPosition(start, true);
        int error = 0;
        ASSERT_TRUE(mixer->setPlayState(CMixer::kPlay, false, true, &error)) << error;
        ASSERT_EQ(mixer->getPlayState(), CMixer::kPlay);
        const auto frames = std::int64_t(buffers) * device.getCurrentBufferSizeSamples();
        ASSERT_TRUE(pumpUntil([&] { return device.recordedFrames() == frames; }));
    }

    // Plays from start until the mixer stops by itself.
    void playToEnd(std::int64_t start)
    {
        mixer->setStartPosition(start, true);
        int error = 0;
        ASSERT_TRUE(mixer->setPlayState(CMixer::kPlay, false, true, &error)) << error;
        ASSERT_TRUE(pumpUntil([&] { return mixer->getPlayState() == CMixer::kStop; }));
    }

    ScopedHome home;
    // The type of the process's device manager once it has made its types.
    RecordingDeviceType* deviceType = nullptr;
    std::unique_ptr<CMixer> mixer;

private:
    ScopedOnlyDeviceType::Maker recorders(std::vector<RecordingSpec> specs)
    {
        return [this, specs] {
            auto type = std::make_unique<RecordingDeviceType>(specs);
            deviceType = type.get();
            return type;
        };
    }

    ScopedOnlyDeviceType m_OnlyType;
};

// The stereo mix of tracks, as the mixer must play it.
inline std::vector<std::vector<double>> offlineMix(const SessionFixture& f, const std::vector<RefTrack>& tracks,
                                                   std::uint64_t frames, double master)
{
    std::vector<std::vector<double>> out(2, std::vector<double>(frames, 0.0));
    bool solo = false;
    for (const auto& t : tracks)
        solo = solo || t.solo;
    for (const auto& t : tracks) {
        if (!(t.solo || (!t.mute && !solo)))
            continue;
        for (std::uint64_t x = 0; x < frames; ++x) {
            if (t.channels == 2) {
                out[0][x] += f.trackSample(t, 0, x);
                out[1][x] += f.trackSample(t, 1, x);
            } else {
                const double s = f.trackSample(t, 0, x) * 0.5;
                out[0][x] += s;
                out[1][x] += s;
            }
        }
    }
    for (auto& ch : out)
        for (auto& s : ch)
            s *= master;
    return out;
}

// Three tracks: stereo noise, mono noise with a volume curve, stereo noise
// that starts later. 20000 frames: the last block is shorter than a ring.
struct ThreeTracks {
    SessionFixture f;
    std::vector<RefTrack> tracks;
    CAudioSession session;
    static constexpr std::uint64_t kFrames = 20000;

    explicit ThreeTracks(int rate = 48000)
    {
        const auto a = f.add("a.wav", makeNoise(2, kFrames, rate, 16, 1), "wav");
        const auto b = f.add("b.wav", makeNoise(1, kFrames, rate, 16, 2), "wav");
        const auto c = f.add("c.wav", makeNoise(2, 12000, rate, 24, 3), "wav");
        tracks.resize(3);
        tracks[0].regions = {{a, 0, 0, kFrames}};
        tracks[1].channels = 1;
        tracks[1].regions = {{b, 0, 0, kFrames}};
        tracks[1].volume = {{5000, 0.25}, {15000, 1.5}};
        tracks[2].regions = {{c, 8000, 0, 12000}};
        int error = 0;
        session.setSampleRate(rate, error);
        for (const auto& t : tracks)
            f.build(*session.createTrack(nullptr), t);
    }
    void apply()
    {
        for (int i = 0; i < 3; ++i) {
            session.tracks()[i]->mute(tracks[size_t(i)].mute);
            session.tracks()[i]->solo(tracks[size_t(i)].solo);
        }
    }
};

} // namespace tf::test
