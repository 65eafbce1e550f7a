// SBlacklistDriver: the services' side of the sound engine's driver blacklist.
// The engine adds a driver's name before it probes the driver and removes it
// once the probe returned, so a name that survives a crash marks a driver to
// skip on later runs. The names live in the library database's blacklist
// table.
//
// The machine-wide setting "is_driver_blacklisted" tells the program's next
// start that a driver crashed and has not been reported yet (the program
// clears it once it told the user). It is set before every probe, so that a
// crash leaves it set, and a probe that returned puts back the value it had
// before: a normal probe of one driver neither hides the unreported crash of
// another nor raises a crash that was reported already.
//
// Without an open library database (before the services' start-up opened it,
// or in a program that never does) there is no table: nothing is kept, no
// driver is skipped and the setting is left alone.
//
// Threads: the thread the engine probes drivers on (one at a time); the
// library manager serialises its database access.
#pragma once

#include "CDeviceManager.h"

#include <map>

class SBlacklistDriver : public SBlacklistDriverBase {
public:
    SBlacklistDriver() = default;
    virtual ~SBlacklistDriver() = default;

    // True when the name was added (false when it was listed already).
    bool AddDriver(const juce::String& name) override;
    // True when the name is no longer listed.
    bool RemoveDriver(const juce::String& name) override;
    bool DriverExists(const juce::String& name) override;

private:
    // The setting's value before each probe under way, by driver name.
    std::map<juce::String, bool> m_FlagBeforeProbe;
};
