// An audio device type for tests whose one device, "Refusing", lists its
// rates and buffer sizes but never opens: the road of a device that fails.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace tf::test {

// Offers an audio device that can be found, created and asked for its rates and buffer sizes, but
// whose opening always fails. The type holds the lists given by the test and hands them to each
// device it creates. From then on the device answers from its own copy and stays closed and silent
// whatever is called.
class RefusingAudioDevice : public juce::AudioIODevice {
public:
    RefusingAudioDevice(juce::Array<double> rates, juce::Array<int> buffers, int defaultBuffer)
        : juce::AudioIODevice("Refusing", "Refusing type"), m_Rates(std::move(rates)), m_Buffers(std::move(buffers)),
          m_DefaultBuffer(defaultBuffer)
    {
    }
    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return m_Rates; }
    juce::Array<int> getAvailableBufferSizes() override { return m_Buffers; }
    int getDefaultBufferSize() override { return m_DefaultBuffer; }
    // JUCE takes a non-empty string as failure, so the text itself is what makes opening fail; an
    // empty one would mean success.
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        return "The device refuses to open.";
    }
    void close() override {}
    bool isOpen() override { return false; }
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return "The device refuses to open."; }
    int getCurrentBufferSizeSamples() override { return m_DefaultBuffer; }
    // Fixed, and independent of the rates the test passed in, which need not contain it.
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return {}; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::Array<double> m_Rates;
    juce::Array<int> m_Buffers;
    int m_DefaultBuffer;
};

class RefusingAudioDeviceType : public juce::AudioIODeviceType {
public:
    RefusingAudioDeviceType(juce::Array<double> rates, juce::Array<int> buffers, int defaultBuffer)
        : juce::AudioIODeviceType("Refusing type"), m_Rates(std::move(rates)), m_Buffers(std::move(buffers)),
          m_DefaultBuffer(defaultBuffer)
    {
    }
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray("Refusing");
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    // Any device that is not null counts as the one at index 0; its type and name are not checked.
    int getIndexOfDevice(juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    // Outputs and inputs are listed separately, and the input list is empty.
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& name, const juce::String&) override
    {
        // The lists are copied, not moved, so the type can create further devices with the same
        // rates and sizes. The caller owns the result; any other name, the empty one included,
        // gives null.
        return name == "Refusing" ? new RefusingAudioDevice(m_Rates, m_Buffers, m_DefaultBuffer) : nullptr;
    }

private:
    juce::Array<double> m_Rates;
    juce::Array<int> m_Buffers;
    int m_DefaultBuffer;
};

} // namespace tf::test
