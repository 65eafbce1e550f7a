#include "SAdobePluginControllerBase.h"

#include "SAppInfo.h"
#include "SApplicationController.h"
#include "SPluginExport.h"
#include "SPluginManager.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSoundFileMgr.h"
#include "STempestoDlg.h"
#include "SUserPrefs.h"
#include "WPosixFiles.h"

#include <memory>

bool SAdobePluginControllerBase::OpenProject()
{
    bool opened = false;
    switch (m_ProjectType) {
    case kPremProjNew:
        opened = OpenProjectNew();
        break;
    case kPremProjOpenFile:
        opened = OpenProjectFromFile();
        break;
    case kPremProjLegacy:
        opened = OpenProjectLegacy();
        break;
    default:
        return false;
    }
    if (opened) {
        if (SSoundFileMgr* files = SSoundFileMgr::Get())
            files->CloseTempProjFiles();
        SPluginManager::NotifyTempesto();
    }
    return opened;
}

bool SAdobePluginControllerBase::OpenProjectNew()
{
    if (SApplicationController* application = SApplicationController::Get())
        application->FocusStoreWindow();
    return true;
}

bool SAdobePluginControllerBase::OpenFile()
{
    SApplicationController* application = SApplicationController::Get();
    // Only a regular file is opened: a pipe or a device the host names would hold the program.
    if (application != nullptr && WPosixFiles::IsRegularFile(m_ExportFile.GetPath().ToUTF8()) &&
        application->OpenDocument(m_ExportFile) != nullptr)
        return true;
    SPluginManager::EndPluginState();
    return false;
}

bool SAdobePluginControllerBase::OpenProjectFromFile()
{
    // The controller exists only while the manager serves controller type 2,
    // so the host's file always opens as a document tab of its own.
    return OpenFile();
}

bool SAdobePluginControllerBase::GetFromPrefs(ExportQuality& quality, ExportFileType& fileType, SString& folder)
{
    if (SAppInfo::Get() == nullptr)
        return false;
    static constexpr SPluginHostPrefs kElements{
        &SUserPrefs::GetPremElemFileType, &SUserPrefs::SetPremElemFileType, &SUserPrefs::GetPremElemSampleRate,
        &SUserPrefs::GetPremElemFolderOption, &SUserPrefs::GetPremElemExportFolder};
    static constexpr SPluginHostPrefs kPro{&SUserPrefs::GetPremProFileType, &SUserPrefs::SetPremProFileType,
                                           &SUserPrefs::GetPremProSampleRate, &SUserPrefs::GetPremProFolderOption,
                                           &SUserPrefs::GetPremProExportFolder};
    static constexpr SPluginHostPrefs kAfterEffects{
        &SUserPrefs::GetAfterEffectsFileType, &SUserPrefs::SetAfterEffectsFileType,
        &SUserPrefs::GetAfterEffectsSampleRate, &SUserPrefs::GetAfterEffectsFolderOption,
        &SUserPrefs::GetAfterEffectsExportFolder};
    const SPluginHostPrefs* keys = nullptr;
    switch (SPluginManager::IsInstance() ? SPluginManager::Get()->GetPluginType() : kPlugInNone) {
    case kPlugInPremiereElements:
        keys = &kElements;
        break;
    case kPlugInPremierePro:
        keys = &kPro;
        break;
    case kPlugInAfterEffects:
        keys = &kAfterEffects;
        break;
    default:
        return true;
    }
    SPluginExport::ReadHostPrefs(*keys, AdobeDefaultFileType(), m_ProjectType == kPremProjNew,
                                 "Cross\\Application\\SAdobePluginControllerBase", quality, fileType, folder);
    return true;
}

int32_t SAdobePluginControllerBase::AdobeDefaultFileType()
{
    return SAppInfo::Get()->GetPlatformTag() == SString(u"WIN") ? kExportFileWAV : kExportFileAIFF;
}

bool SAdobePluginControllerBase::ExportToPlugin(bool fromTempesto)
{
    if (!SPluginManager::IsInstance())
        return false;
    SPluginExportJob job;
    job.fromTempesto = fromTempesto;
    job.newMusic = m_ProjectType == kPremProjNew;
    job.bitDepth = SPluginManager::Get()->GetPluginType() == kPlugInAfterEffects
                       ? ExportBitDepth(SUserPrefs::Get()->GetAfterEffectsBitDepth())
                       : kExportBitDepth16;
    if (!GetFromPrefs(job.quality, job.fileType, job.folder))
        return false;
    SPluginAudioInfo info;
    if (!SPluginExport::Run(job, m_ExportFile, info))
        return false;
    m_FileType = info.fileType;
    m_SamplingRate = info.samplingRate;
    m_BitDepth = info.bitDepth;
    m_Channels = info.channels;
    m_Frames = info.frames;
    const bool handedOver = SendInfoToPlugin();
    m_FileType = m_SamplingRate = m_BitDepth = m_Channels = m_Frames = 0;
    if (fromTempesto)
        if (SApplicationController* application = SApplicationController::Get())
            if (STempestoDlg* tempesto = application->GetTempesto())
                tempesto->ResetExportSettings();
    SPluginManager::EndPluginState();
    MinimizeWindows();
    // A file the host never got is no success: the caller keeps its document.
    return handedOver;
}

bool SAdobePluginControllerBase::TimelineProject()
{
    SApplicationController* application = SApplicationController::Get();
    SProjectController* active = application != nullptr ? application->GetActiveProject() : nullptr;
    return active != nullptr && active->GetProjectData() != nullptr && active->GetProjectData()->GetFirstElement();
}

bool SAdobePluginControllerBase::SendToAdobe()
{
    return ExportToPlugin(!TimelineProject());
}
