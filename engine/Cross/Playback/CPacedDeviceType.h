// A device type whose devices keep to their sample rate even when the
// driver does not: it wraps another type (JUCE's ALSA) under the same name
// and hands out its devices wrapped.
//
// JUCE's ALSA device runs a loop on its own thread that writes a buffer and
// waits until the device takes the next one. A PCM that never makes it wait
// (ALSA's null device, a CI machine or a server without a sound card) turns
// that loop into a spin that burns a core, with or without a callback. The
// wrapped device is therefore always started on the driver's side, with a
// pacer in front of the caller's callback: a device that waits between
// buffers is left alone; one that takes buffer after buffer without waiting
// is held to its rate (at most kPacedLeadMs ahead of the wall clock). The
// hold is a timed wait on an event that stop and close raise, in the
// driver's loop where a blocking device would wait; the caller's callback
// itself never waits.
//
// Devices are made and driven on the message thread, as JUCE's are; the
// pacer runs on the driver's thread.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <chrono>
#include <memory>

class CPacedDevice : public juce::AudioIODevice, private juce::AudioIODeviceCallback {
public:
    // How far ahead of the wall clock a device that never waits may run; a
    // hold lets the clock come to within kPacedLowMs of it, so that the
    // driver's thread wakes a few times in a lead rather than every buffer.
    static constexpr int kPacedLeadMs = 60;
    static constexpr int kPacedLowMs = 15;

    explicit CPacedDevice(std::unique_ptr<juce::AudioIODevice> inner);
    ~CPacedDevice() override;

    juce::AudioIODevice& inner() { return *m_Inner; }
    // Buffers the pacer held back since the device was opened (0 for a
    // device that waits by itself). Any thread.
    int pacedBuffers() const { return m_Paced.load(); }

    juce::StringArray getOutputChannelNames() override { return m_Inner->getOutputChannelNames(); }
    juce::StringArray getInputChannelNames() override { return m_Inner->getInputChannelNames(); }
    juce::Array<double> getAvailableSampleRates() override { return m_Inner->getAvailableSampleRates(); }
    juce::Array<int> getAvailableBufferSizes() override { return m_Inner->getAvailableBufferSizes(); }
    int getDefaultBufferSize() override { return m_Inner->getDefaultBufferSize(); }
    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                      int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return m_Inner->isOpen(); }
    void start(juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return m_Inner->isPlaying() && m_Callback.load() != nullptr; }
    juce::String getLastError() override { return m_Inner->getLastError(); }
    int getCurrentBufferSizeSamples() override { return m_Inner->getCurrentBufferSizeSamples(); }
    double getCurrentSampleRate() override { return m_Inner->getCurrentSampleRate(); }
    int getCurrentBitDepth() override { return m_Inner->getCurrentBitDepth(); }
    juce::BigInteger getActiveOutputChannels() const override { return m_Inner->getActiveOutputChannels(); }
    juce::BigInteger getActiveInputChannels() const override { return m_Inner->getActiveInputChannels(); }
    int getOutputLatencyInSamples() override { return m_Inner->getOutputLatencyInSamples(); }
    int getInputLatencyInSamples() override { return m_Inner->getInputLatencyInSamples(); }
    bool hasControlPanel() const override { return m_Inner->hasControlPanel(); }
    bool showControlPanel() override { return m_Inner->showControlPanel(); }
    bool setAudioPreprocessingEnabled(bool enabled) override { return m_Inner->setAudioPreprocessingEnabled(enabled); }
    int getXRunCount() const noexcept override { return m_Inner->getXRunCount(); }

private:
    using Clock = std::chrono::steady_clock;

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice*) override;
    void audioDeviceStopped() override {}
    void audioDeviceError(const juce::String& message) override;
    // Holds the driver's loop back when it runs ahead of the rate without waiting.
    void pace(int numSamples);
    // Swaps the caller's callback while the driver's loop is stopped, then
    // starts it again with the pacer.
    void swapCallback(juce::AudioIODeviceCallback* callback);

    std::unique_ptr<juce::AudioIODevice> m_Inner;
    std::atomic<juce::AudioIODeviceCallback*> m_Callback{nullptr};
    juce::WaitableEvent m_Wake;
    std::atomic<int> m_Paced{0};
    // The driver's thread only (reset while the loop is stopped).
    double m_Rate = 0.0;
    Clock::time_point m_Due{};
    Clock::time_point m_LastReturn{};
    bool m_Started = false;
};

class CPacedDeviceType : public juce::AudioIODeviceType {
public:
    // Takes the type it wraps, whose name it carries.
    explicit CPacedDeviceType(std::unique_ptr<juce::AudioIODeviceType> inner);

    void scanForDevices() override { m_Inner->scanForDevices(); }
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return m_Inner->getDeviceNames(wantInputNames);
    }
    int getDefaultDeviceIndex(bool forInput) const override { return m_Inner->getDefaultDeviceIndex(forInput); }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return m_Inner->hasSeparateInputsAndOutputs(); }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

private:
    std::unique_ptr<juce::AudioIODeviceType> m_Inner;
};
