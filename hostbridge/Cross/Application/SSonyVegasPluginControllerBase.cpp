#include "SSonyVegasPluginControllerBase.h"

#include "SPluginManager.h"
#include "SSoundFileMgr.h"

long SSonyVegasPluginControllerBase::FrameRateCode(double framesPerSecond, long current)
{
    if (framesPerSecond <= 1.0)
        return current;
    static constexpr struct {
        double below;
        long code;
    } kVegasRates[] = {{10.1, 10}, {12.1, 12}, {15.1, 15}, {20.1, 20}, {24.0, 23}, {24.1, 24},
                       {25.1, 25}, {30.0, 30}, {31.1, 31}, {50.1, 50}, {60.0, 60}, {61.1, 61}};
    for (const auto& rate : kVegasRates)
        if (framesPerSecond < rate.below)
            return rate.code;
    return current;
}

bool SSonyVegasPluginControllerBase::OpenProject()
{
    bool opened = false;
    if (m_ProjectType == kVegasProjNew)
        opened = OpenProjectNew();
    else if (m_ProjectType == kVegasProjOpenFile)
        opened = OpenProjectFromFile();
    else
        return false;
    if (opened) {
        if (SSoundFileMgr* files = SSoundFileMgr::Get())
            files->CloseTempProjFiles();
        SPluginManager::Get()->SetPluginType(kPlugInVegas);
        SPluginManager::NotifyTempesto();
    }
    return opened;
}
