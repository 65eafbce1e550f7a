#include "SAdobePluginControllerBase.h"

#include "SApplicationController.h"
#include "SPluginManager.h"
#include "SSoundFileMgr.h"
#include "STempestoDlg.h"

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
    if (application != nullptr && application->OpenDocument(m_ExportFile) != nullptr)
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
