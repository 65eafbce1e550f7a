/*
 * Turns a failed core start into the plug-in manager's start-up error flag.
 */
#include "SPluginStartup.h"

#include "SPluginManager.h"
#include "SRunModeInfo.h"

void SPluginStartup::CoreStartFailed(const SRunModeInfo& runMode)
{
    if (runMode.GetReportErrorToPlugin())
        SPluginManager::Get()->SetStartupError(true);
}
