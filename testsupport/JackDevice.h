// Choosing the JACK server's device (the one scripts/test.sh starts, named by
// JACK_DEFAULT_SERVER) in a device manager, for tests and benchmarks that play.
#pragma once

#include "CDeviceManager.h"

#include <juce_core/juce_core.h>

namespace tf::test {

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
// the list is made again (up to 5 s) before the server counts as missing.
inline CDevice* ListedJackDevice(CDeviceManager& manager)
{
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
