// A device type that can make one of its devices ahead, on another thread, and hands that one out when the device
// manager next asks for a device of its name: it wraps another type (JUCE's JACK) under the same name. Making a
// JACK device opens its client and registers its ports, round trips to the server that a worker can wait on; the
// device is opened later, where the device manager opens it. What the wrapped type tells its listeners (a JACK
// device whose ports were connected or disconnected) is told to this type's.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

class CPreparedDeviceType : public juce::AudioIODeviceType, private juce::AudioIODeviceType::Listener {
public:
    // Takes the type it wraps, whose name it carries.
    explicit CPreparedDeviceType(std::unique_ptr<juce::AudioIODeviceType> inner);
    ~CPreparedDeviceType() override;

    // Makes the output device of that name now, on the calling thread (after a scan), and keeps it for the next
    // createDevice of that name; false when it cannot be made. One at a time: one made before goes.
    bool prepare(const juce::String& outputDeviceName);
    bool hasPrepared() const { return m_Prepared != nullptr; }
    // The device made ahead goes, if it is still here (nobody asked for it).
    void dropPrepared()
    {
        m_Prepared.reset();
        m_PreparedName = {};
    }

    void scanForDevices() override { m_Inner->scanForDevices(); }
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return m_Inner->getDeviceNames(wantInputNames);
    }
    int getDefaultDeviceIndex(bool forInput) const override { return m_Inner->getDefaultDeviceIndex(forInput); }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return m_Inner->getIndexOfDevice(device, asInput);
    }
    bool hasSeparateInputsAndOutputs() const override { return m_Inner->hasSeparateInputsAndOutputs(); }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

private:
    void audioDeviceListChanged() override { callDeviceChangeListeners(); }

    std::unique_ptr<juce::AudioIODeviceType> m_Inner;
    std::unique_ptr<juce::AudioIODevice> m_Prepared;
    juce::String m_PreparedName;
};
