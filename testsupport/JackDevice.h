// Choosing the JACK server's device (the one scripts/test.sh starts, named by
// JACK_DEFAULT_SERVER) in a device manager, for tests and benchmarks that play,
// a run on a device type of the test's own, and a run with no usable audio
// driver.
#pragma once

#include "CDeviceManager.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace tf::test {

// The name of the JACK server started for the tests (TF_JACK_SERVER), or null when none was.
inline const char* JackServerName()
{
    const char* server = std::getenv("TF_JACK_SERVER");
    return server != nullptr && *server != 0 ? server : nullptr;
}

// Skips a test that needs JACK when no server was started for the tests.
#define TF_REQUIRE_JACK()                                                                                              \
    do {                                                                                                               \
        if (tf::test::JackServerName() == nullptr)                                                                     \
            GTEST_SKIP() << "no JACK server (scripts/test.sh starts one)";                                             \
    } while (false)

// While it lives, the process's audio device managers made from now on offer
// only the device type that a maker makes, instead of the system's sound card
// and JACK server, also when the device is made ready on a worker (the maker
// is called there). Destroys the process's device manager when it comes, when
// the maker changes and when it goes.
class ScopedOnlyDeviceType {
public:
    using Maker = std::function<std::unique_ptr<juce::AudioIODeviceType>()>;

    ScopedOnlyDeviceType(const juce::String& typeName, Maker make) : m_TypeName(typeName) { Use(std::move(make)); }
    ~ScopedOnlyDeviceType() { Use({}); }
    ScopedOnlyDeviceType(const ScopedOnlyDeviceType&) = delete;
    ScopedOnlyDeviceType& operator=(const ScopedOnlyDeviceType&) = delete;

    // The managers made from now on offer the type that make makes (none:
    // JUCE's own types again).
    void Use(Maker make)
    {
        CDeviceManager::Destroy();
        CDeviceManager::useOnlyDeviceTypeMadeBy(m_TypeName, std::move(make));
    }

private:
    juce::String m_TypeName;
};

// While it lives, the process's audio device managers made from now on offer
// one driver, which lists no device: a run on a machine without a usable
// sound card or server, also when the device is made ready on a worker.
// Destroys the process's device manager when it comes and when it goes.
class ScopedNoAudioDrivers {
private:
    static constexpr const char* kTypeName = "No Devices";
    class NoDeviceType : public juce::AudioIODeviceType {
    public:
        NoDeviceType() : juce::AudioIODeviceType(kTypeName) {}
        void scanForDevices() override {}
        juce::StringArray getDeviceNames(bool) const override { return {}; }
        int getDefaultDeviceIndex(bool) const override { return -1; }
        int getIndexOfDevice(juce::AudioIODevice*, bool) const override { return -1; }
        bool hasSeparateInputsAndOutputs() const override { return true; }
        juce::AudioIODevice* createDevice(const juce::String&, const juce::String&) override { return nullptr; }
    };

    ScopedOnlyDeviceType m_Drivers{kTypeName, [] { return std::make_unique<NoDeviceType>(); }};
};

// Runs the message loop while the manager waits for the process's device
// being made ready on a worker (up to 60 s); whether it waits no more.
inline bool WaitForPreparedDevice(const CDeviceManager& manager)
{
    const auto until = juce::Time::getMillisecondCounter() + 60000;
    while (manager.waitingForDevice() && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    return !manager.waitingForDevice();
}

// The JACK server's device in the manager's list as it stands, or null.
inline CDevice* FindJackDevice(const CDeviceManager& manager)
{
    for (const auto& device : manager.devices())
        if (device->type() == "JACK")
            return device.get();
    return nullptr;
}

// The JACK server's device in the manager's list, or null. The device
// manager lists JACK through a client it opens for a moment; a server on a
// loaded machine without real-time scheduling may turn that client away, so
// the list is made again (up to 5 s) before the server counts as missing. A
// device being made ready is waited for first (WaitForPreparedDevice).
inline CDevice* ListedJackDevice(CDeviceManager& manager)
{
    if (!WaitForPreparedDevice(manager))
        return nullptr;
    const auto until = juce::Time::getMillisecondCounter() + 5000;
    while (true) {
        if (CDevice* device = FindJackDevice(manager))
            return device;
        if (juce::Time::getMillisecondCounter() > until)
            return nullptr;
        juce::Thread::sleep(100);
        int error = 0;
        manager.init(error, true);
    }
}

// Makes the JACK device the current one; gives what went wrong, or an empty
// text when the device is open.
inline juce::String UseJackDevice(CDeviceManager& manager)
{
    CDevice* device = ListedJackDevice(manager);
    if (device == nullptr)
        return "the JACK server is not listed";
    int error = 0;
    juce::String text;
    if (manager.setCurrentDevice(device, error, text))
        return {};
    return "error " + juce::String(error) + " choosing the JACK device: " + text;
}

} // namespace tf::test
