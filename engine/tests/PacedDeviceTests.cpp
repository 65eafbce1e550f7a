// The paced device type: a driver loop that never waits is held to its
// sample rate, with and without a callback; one that waits by itself is
// never held; the type keeps the wrapped type's name and ALSA's null device
// plays at its rate through it.
#include "CPacedDeviceType.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLoopRate = 48000.0;
constexpr int kLoopBuffer = 480; // 10 ms

// A driver as JUCE's ALSA device is one: a thread that runs its loop from
// open to close and calls the started callback (or nothing) once per
// buffer. A blocking driver waits a buffer's time in the loop, as a sound
// card makes it wait; a non-blocking one (ALSA's null PCM) never does.
class LoopDevice : public juce::AudioIODevice, private juce::Thread {
public:
    explicit LoopDevice(bool blocks) : juce::AudioIODevice("Loop", "Loop type"), juce::Thread("Loop"), m_Blocks(blocks)
    {
    }
    ~LoopDevice() override { close(); }
    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {kLoopRate}; }
    juce::Array<int> getAvailableBufferSizes() override { return {kLoopBuffer}; }
    int getDefaultBufferSize() override { return kLoopBuffer; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        close();
        m_Open = true;
        startThread();
        return {};
    }
    void close() override
    {
        stop();
        stopThread(2000);
        m_Open = false;
    }
    bool isOpen() override { return m_Open; }
    void start(juce::AudioIODeviceCallback* callback) override
    {
        if (callback != nullptr)
            callback->audioDeviceAboutToStart(this);
        const juce::ScopedLock hold(m_Lock);
        m_Callback = callback;
    }
    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock hold(m_Lock);
            old = m_Callback;
            m_Callback = nullptr;
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }
    bool isPlaying() override { return m_Callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return kLoopBuffer; }
    double getCurrentSampleRate() override { return kLoopRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // Buffers the loop has run since it opened.
    int buffers() const { return m_Buffers.load(); }

private:
    void run() override
    {
        float left[kLoopBuffer], right[kLoopBuffer];
        float* outputs[] = {left, right};
        while (!threadShouldExit()) {
            {
                const juce::ScopedLock hold(m_Lock);
                if (m_Callback != nullptr)
                    m_Callback->audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 2, kLoopBuffer, {});
            }
            ++m_Buffers;
            if (m_Blocks)
                wait(kLoopBuffer * 1000 / int(kLoopRate));
        }
    }

    const bool m_Blocks;
    bool m_Open = false;
    juce::CriticalSection m_Lock;
    juce::AudioIODeviceCallback* m_Callback = nullptr;
    std::atomic<int> m_Buffers{0};
};

class CountingCallback : public juce::AudioIODeviceCallback {
public:
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int numOutputs,
                                          int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            for (int i = 0; i < numSamples; ++i)
                outputs[c][i] = 0.25f;
        m_Frames += numSamples;
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override { ++m_Starts; }
    void audioDeviceStopped() override { ++m_Stops; }

    std::atomic<long> m_Frames{0};
    std::atomic<int> m_Starts{0}, m_Stops{0};
};

// Waits (up to 20 s) until the loop has run buffers buffers; the seconds that took.
double SecondsUntilBuffers(const LoopDevice& loop, int buffers)
{
    const auto start = Clock::now();
    while (loop.buffers() < buffers && Clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(PacedDeviceTest, ALoopThatNeverWaitsKeepsToItsRateStartedOrNot)
{
    auto owned = std::make_unique<LoopDevice>(false);
    LoopDevice& loop = *owned;
    CPacedDevice device(std::move(owned));
    ASSERT_TRUE(device.open({}, 3, kLoopRate, kLoopBuffer).isEmpty());
    EXPECT_TRUE(device.isOpen());
    EXPECT_FALSE(device.isPlaying()); // the pacer runs the loop, no caller's callback

    // Stopped: 100 buffers (a second of sound) take about a second, the lead aside.
    const double lead = CPacedDevice::kPacedLeadMs / 1000.0;
    const int from = loop.buffers();
    EXPECT_GE(SecondsUntilBuffers(loop, from + 100), 1.0 - lead - 0.02);

    // Started: the callback is called at the rate too, and the driver is held.
    CountingCallback callback;
    device.start(&callback);
    EXPECT_TRUE(device.isPlaying());
    EXPECT_EQ(callback.m_Starts.load(), 1);
    const int started = loop.buffers();
    EXPECT_GE(SecondsUntilBuffers(loop, started + 100), 1.0 - lead - 0.02);
    EXPECT_GE(callback.m_Frames.load(), 90L * kLoopBuffer);
    EXPECT_GT(device.pacedBuffers(), 10);

    // Stopped again: the caller hears of it once, and its callback is no longer called.
    device.stop();
    EXPECT_FALSE(device.isPlaying());
    EXPECT_EQ(callback.m_Stops.load(), 1);
    const long frames = callback.m_Frames.load();
    SecondsUntilBuffers(loop, loop.buffers() + 5);
    EXPECT_EQ(callback.m_Frames.load(), frames);
    device.close();
    EXPECT_FALSE(device.isOpen());
}

TEST(PacedDeviceTest, ALoopThatWaitsByItselfIsNeverHeld)
{
    auto owned = std::make_unique<LoopDevice>(true);
    LoopDevice& loop = *owned;
    CPacedDevice device(std::move(owned));
    ASSERT_TRUE(device.open({}, 3, kLoopRate, kLoopBuffer).isEmpty());
    CountingCallback callback;
    device.start(&callback);
    SecondsUntilBuffers(loop, 60);
    EXPECT_GE(callback.m_Frames.load(), 50L * kLoopBuffer);
    EXPECT_EQ(device.pacedBuffers(), 0);
    device.close();
    EXPECT_EQ(callback.m_Stops.load(), 1);
}

// ALSA's null device ("null" among the PCMs that ALSA's configuration
// offers) takes samples as fast as they come: through the paced type it
// plays at its rate, and the type answers as ALSA.
TEST(PacedDeviceTest, AlsasNullDevicePlaysAtItsRate)
{
    CPacedDeviceType type(
        std::unique_ptr<juce::AudioIODeviceType>(juce::AudioIODeviceType::createAudioIODeviceType_ALSA()));
    EXPECT_EQ(type.getTypeName(), "ALSA");
    type.scanForDevices();
    const juce::StringArray names = type.getDeviceNames(false);
    int null = -1;
    for (int i = 0; i < names.size() && null < 0; ++i)
        if (names[i] == "null" || names[i].startsWith("null"))
            null = i;
    if (null < 0)
        GTEST_SKIP() << "ALSA offers no null device here: " << names.joinIntoString(", ");
    std::unique_ptr<juce::AudioIODevice> device(type.createDevice(names[null], {}));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(type.getIndexOfDevice(device.get(), false), null);
    ASSERT_TRUE(device->open({}, 3, 48000.0, 512).isEmpty()) << device->getLastError();
    const double rate = device->getCurrentSampleRate();
    ASSERT_GT(rate, 0.0);
    CountingCallback callback;
    device->start(&callback);
    const auto start = Clock::now();
    while (callback.m_Frames.load() < long(rate) && Clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(callback.m_Frames.load(), long(rate));
    // A second of sound took about a second (without the pacer: milliseconds).
    EXPECT_GE(seconds, 1.0 - CPacedDevice::kPacedLeadMs / 1000.0 - 0.05);
    device->close();
}

} // namespace
