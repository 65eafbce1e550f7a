// A device type for the engine tests, registered with the shared audio device
// manager: its devices call the callback from a thread of their own, like a
// driver, and record every sample they are given. A device either keeps the
// pace of real time or waits before each buffer until a gate of the test
// opens (a driver waiting for its hardware), so that tests on a loaded
// machine see no underrun they did not ask for. The allocations and lock or
// wait calls made inside the callback are counted.
#pragma once

#include "AllocationHooks.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace tf::test {

struct RecordingSpec {
    juce::String name;
    std::vector<double> rates{44100.0, 48000.0};
    int bufferSize = 256;
    int outputChannels = 2;
    int latency = 0;
    bool failOpen = false;     // open() always reports an error
    bool crashOnProbe = false; // the process dies while the device is probed
    // Reports only the first output it was opened on as active, as JACK's
    // device does while the connections of its other outputs are not made.
    bool reportsOneActiveOutput = false;
    // A driver with a control panel: showing it sets this buffer size for
    // every object of the device (1024 frames, as a person would choose).
    std::shared_ptr<int> panelBufferSize = nullptr;
    // The device type the device reports (its type's name).
    juce::String type = "Recorder";
};

class RecordingDevice : public juce::AudioIODevice, private juce::Thread {
public:
    explicit RecordingDevice(const RecordingSpec& spec)
        : juce::AudioIODevice(spec.name, spec.type), juce::Thread("RecordingDevice"), m_Spec(spec)
    {
    }
    ~RecordingDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override
    {
        if (m_Spec.crashOnProbe)
            std::abort();
        juce::StringArray names;
        for (int i = 0; i < m_Spec.outputChannels; ++i)
            names.add("Out " + juce::String(i + 1));
        return names;
    }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override
    {
        juce::Array<double> rates;
        for (double r : m_Spec.rates)
            rates.add(r);
        return rates;
    }
    juce::Array<int> getAvailableBufferSizes() override { return {bufferSize()}; }
    int getDefaultBufferSize() override { return bufferSize(); }
    bool hasControlPanel() const override { return m_Spec.panelBufferSize != nullptr; }
    bool showControlPanel() override
    {
        if (m_Spec.panelBufferSize == nullptr)
            return false;
        *m_Spec.panelBufferSize = 1024;
        return true;
    }

    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int) override
    {
        close();
        if (m_Spec.failOpen)
            return "The recorder refuses to open.";
        if (std::find(m_Spec.rates.begin(), m_Spec.rates.end(), rate) == m_Spec.rates.end())
            return "Unsupported sample rate.";
        m_Rate = rate;
        m_Outputs = outputs;
        clearRecording(); // each opening records afresh
        m_Open = true;
        m_Silent = m_SilentOpens > 0;
        m_SilentOpens = std::max(m_SilentOpens - 1, 0);
        ++m_Opens;
        return {};
    }
    void close() override
    {
        stop();
        m_Open = false;
    }
    bool isOpen() override { return m_Open; }
    void start(juce::AudioIODeviceCallback* callback) override
    {
        if (!m_Open || callback == nullptr)
            return;
        stop();
        callback->audioDeviceAboutToStart(this);
        m_Callback = callback;
        startThread(juce::Thread::Priority::highest);
    }
    void stop() override
    {
        if (m_Callback == nullptr)
            return;
        stopThread(-1);
        auto* callback = m_Callback;
        m_Callback = nullptr;
        callback->audioDeviceStopped();
    }
    bool isPlaying() override { return m_Callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize(); }
    double getCurrentSampleRate() override { return m_Rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override
    {
        if (m_Silent)
            return {};
        if (!m_Spec.reportsOneActiveOutput || m_Outputs.isZero())
            return m_Outputs;
        juce::BigInteger first;
        first.setBit(m_Outputs.findNextSetBit(0));
        return first;
    }
    // From now on the open device reports no active output and takes no
    // buffer, and so do its next `furtherOpens` openings: as JUCE's JACK
    // device does when it reads its connections before the server shows them.
    void fallSilent(int furtherOpens)
    {
        m_SilentOpens = furtherOpens;
        m_Silent = true;
    }
    // The outputs the device was last opened on.
    const juce::BigInteger& openedOutputs() const { return m_Outputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return m_Spec.latency; }
    int getInputLatencyInSamples() override { return 0; }

    // Null: real-time pace. Otherwise asked before each buffer, with the
    // frames recorded so far; the buffer waits until it says yes.
    void setGate(std::function<bool(std::int64_t recorded)> gate)
    {
        const juce::ScopedLock lock(m_Lock);
        m_Gate = std::move(gate);
    }
    std::vector<std::vector<float>> recording() const
    {
        const juce::ScopedLock lock(m_Lock);
        return m_Recording;
    }
    std::int64_t recordedFrames() const
    {
        const juce::ScopedLock lock(m_Lock);
        return m_Recording.empty() ? 0 : std::int64_t(m_Recording[0].size());
    }
    void clearRecording()
    {
        const juce::ScopedLock lock(m_Lock);
        m_Recording.clear();
    }
    // The rates the device opens at from now on.
    void setRates(std::vector<double> rates) { m_Spec.rates = std::move(rates); }
    long callbacks() const { return m_Callbacks.load(); }
    // Successful openings so far.
    int opens() const { return m_Opens; }

private:
    int bufferSize() const { return m_Spec.panelBufferSize != nullptr ? *m_Spec.panelBufferSize : m_Spec.bufferSize; }
    void run() override
    {
        const int n = bufferSize();
        const int channels = std::max(m_Outputs.countNumberOfSetBits(), 1);
        juce::AudioBuffer<float> buffer(channels, n);
        const double seconds = double(n) / m_Rate;
        auto next = juce::Time::getMillisecondCounterHiRes();
        while (!threadShouldExit()) {
            std::function<bool(std::int64_t)> gate;
            {
                const juce::ScopedLock lock(m_Lock);
                gate = m_Gate;
            }
            if (gate) {
                if (!gate(recordedFrames())) {
                    juce::Thread::sleep(1);
                    continue;
                }
            } else {
                next += seconds * 1000.0;
                const auto wait = next - juce::Time::getMillisecondCounterHiRes();
                if (wait > 0)
                    juce::Thread::sleep(int(wait));
            }
            if (m_Silent) {
                juce::Thread::sleep(1);
                continue;
            }
            buffer.clear();
            hooks::countThisThread = true;
            m_Callback->audioDeviceIOCallbackWithContext(nullptr, 0, buffer.getArrayOfWritePointers(), channels, n, {});
            hooks::countThisThread = false;
            ++m_Callbacks;
            const juce::ScopedLock lock(m_Lock);
            m_Recording.resize(size_t(channels));
            for (int c = 0; c < channels; ++c)
                m_Recording[size_t(c)].insert(m_Recording[size_t(c)].end(), buffer.getReadPointer(c),
                                              buffer.getReadPointer(c) + n);
        }
    }

    RecordingSpec m_Spec;
    double m_Rate = 48000.0;
    juce::BigInteger m_Outputs;
    bool m_Open = false;
    std::atomic<bool> m_Silent{false};
    int m_SilentOpens = 0;
    int m_Opens = 0;
    juce::AudioIODeviceCallback* m_Callback = nullptr;
    juce::CriticalSection m_Lock;
    std::function<bool(std::int64_t)> m_Gate;
    std::vector<std::vector<float>> m_Recording;
    std::atomic<long> m_Callbacks{0};
};

class RecordingDeviceType : public juce::AudioIODeviceType {
public:
    // Every spec's type is this type's name.
    explicit RecordingDeviceType(std::vector<RecordingSpec> specs, const juce::String& name = "Recorder")
        : juce::AudioIODeviceType(name), m_Specs(std::move(specs))
    {
        for (auto& spec : m_Specs)
            spec.type = name;
    }
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        juce::StringArray names;
        if (!wantInputNames)
            for (const auto& spec : m_Specs)
                names.add(spec.name);
        return names;
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr ? -1 : getDeviceNames(asInput).indexOf(device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        for (const auto& spec : m_Specs)
            if (spec.name == outputName) {
                created.add(outputName);
                return new RecordingDevice(spec);
            }
        return nullptr;
    }

    juce::StringArray created; // names of the devices created, in order

private:
    std::vector<RecordingSpec> m_Specs;
};

} // namespace tf::test
