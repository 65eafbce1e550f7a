// Choosing the JACK server's device (the one scripts/test.sh starts, named by
// JACK_DEFAULT_SERVER) in a device manager, for tests and benchmarks that play.
#pragma once

#include "CDeviceManager.h"

#include <juce_core/juce_core.h>

namespace tf::test {

// Makes the JACK device the current one; gives what went wrong, or an empty
// text when the device is open.
inline juce::String UseJackDevice(CDeviceManager& manager)
{
    for (const auto& device : manager.devices())
        if (device->type() == "JACK") {
            int error = 0;
            juce::String text;
            if (manager.setCurrentDevice(device.get(), error, text))
                return {};
            return "error " + juce::String(error) + " choosing the JACK device: " + text;
        }
    return "the JACK server is not listed";
}

} // namespace tf::test
