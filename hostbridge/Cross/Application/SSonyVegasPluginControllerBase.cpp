/*
 * Decides what a Vegas session opens and exports, and leaves the pipe and window work to virtual
 * methods. Opening follows the project type, while exporting gathers the settings into a job, runs
 * it and passes the written file to SendInfoToPlugin. Both paths finish by updating the plug-in
 * state that the rest of the program sees.
 */
#include "SSonyVegasPluginControllerBase.h"

#include "SAdobePluginControllerBase.h"
#include "SAppInfo.h"
#include "SApplicationController.h"
#include "SPluginExport.h"
#include "SPluginManager.h"
#include "SSoundFileMgr.h"
#include "STempestoDlg.h"
#include "SUserPrefs.h"

#include <memory>

long SSonyVegasPluginControllerBase::FrameRateCode(double framesPerSecond, long current)
{
    if (framesPerSecond <= 1.0)
        return current;
    // The bounds must stay in ascending order, because the first one above the rate wins. So
    // 23.976 is below 24.0 and gives 23, 24 gives 24, 29.97 gives 30, and an exact 30 passes that
    // bound and gives 31. A NaN is below none of them and keeps the current code.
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

bool SSonyVegasPluginControllerBase::GetFromPrefs(ExportQuality& quality, ExportFileType& fileType, SString& folder)
{
    if (SAppInfo::Get() == nullptr)
        return false;
    // The member pointers tell the shared reader which preferences belong to Vegas, so the reading
    // itself needs no Vegas code.
    static constexpr SPluginHostPrefs kVegas{&SUserPrefs::GetSonyVegasFileType, &SUserPrefs::SetSonyVegasFileType,
                                             &SUserPrefs::GetSonyVegasSampleRate, &SUserPrefs::GetSonyVegasFolderOption,
                                             &SUserPrefs::GetSonyVegasExportFolder};
    SPluginExport::ReadHostPrefs(kVegas, kExportFileWAV, m_ProjectType == kVegasProjNew,
                                 "Cross\\Application\\SSonyVegasPluginControllerBase", quality, fileType, folder);
    return true;
}

bool SSonyVegasPluginControllerBase::ExportToPlugin(bool fromTempesto)
{
    if (!SPluginManager::IsInstance())
        return false;
    SPluginExportJob job;
    job.fromTempesto = fromTempesto;
    // A project type of none is exported as new music too.
    job.newMusic = m_ProjectType != kVegasProjOpenFile;
    job.bitDepth = ExportBitDepth(SUserPrefs::Get()->GetSonyVegasBitDepth());
    if (!GetFromPrefs(job.quality, job.fileType, job.folder))
        return false;
    SPluginAudioInfo info;
    // A failed export returns before the hand-over, so the connection and the plug-in state stay
    // as they were.
    if (!SPluginExport::Run(job, m_ExportFile, info))
        return false;
    // The result is held back because the state is ended and the window minimised even when the
    // host could not be reached.
    const bool handedOver = SendInfoToPlugin();
    if (fromTempesto)
        if (SApplicationController* application = SApplicationController::Get())
            if (STempestoDlg* tempesto = application->GetTempesto())
                tempesto->ResetExportSettings();
    SPluginManager::EndPluginState();
    MinimizeWindows();
    // A file the host never got is no success: the caller keeps its document.
    return handedOver;
}

bool SSonyVegasPluginControllerBase::SendToPlugin()
{
    // No timeline project means that the export comes from the music-search window.
    return ExportToPlugin(!SAdobePluginControllerBase::TimelineProject());
}
