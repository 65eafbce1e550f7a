// SPluginStartup: what the program's start-up tells the host plug-ins.
#pragma once

class SRunModeInfo;

class SPluginStartup {
public:
    // The program's core did not start. When the start's errors go to the host plug-in, the plug-in manager
    // is flagged, and a host's requests (but a connect) are answered with the error code from then on.
    static void CoreStartFailed(const SRunModeInfo& runMode);
};
