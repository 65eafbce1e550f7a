// The update manager's runs: the entry points that start an install (start-up,
// the user's check, the weekly check, a file handed over, a purchase), the
// display of purchases waiting, the background loop, and the steps that end a
// run (notices, restart, check dates).
//
// The local update store keeps its records from run to run: a run adds its
// records to what is there, so the Failed records, the deferred moves and the
// purchase's item record of an earlier run are tried again at the next start.
// The store goes only when a run ended with nothing left to do (the dialog's
// clean-up). The pending purchases are shown from a list of their own.
#include "SUpdateMgr.h"

#include "SAccountMgr.h"
#include "SBackgroundUpdater.h"
#include "SBroadcast.h"
#include "SDateTime.h"
#include "SDownloadMonitor.h"
#include "SFileOps.h"
#include "SHTMLDlg.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLogFile.h"
#include "SMessageDialogBase.h"
#include "SOggCodec.h"
#include "SPurchaseItemInfo.h"
#include "SQuickTime.h"
#include "SUpdateDlg.h"
#include "SUserPrefs.h"

#include <xercesc/dom/DOMNode.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace {

std::string UpdateMgrRunsLower(const SString& text)
{
    std::string lower = text.ToUTF8();
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Takes the install lock for a scope.
class UpdateMgrRunsLock {
public:
    explicit UpdateMgrRunsLock(bool& lock) : m_Lock(lock) { m_Lock = true; }
    ~UpdateMgrRunsLock() { m_Lock = false; }
    UpdateMgrRunsLock(const UpdateMgrRunsLock&) = delete;
    UpdateMgrRunsLock& operator=(const UpdateMgrRunsLock&) = delete;

private:
    bool& m_Lock;
};

} // namespace

void SUpdateMgr::EndRunMode()
{
    if (!s_bInstallLock)
        m_Mode = kUpdateModeForeground;
    ResetUpdateStrings();
}

bool SUpdateMgr::AskUser(const char* key, const SString& a, const SString& b) const
{
    if (m_pReporter == nullptr) {
        SLogFile::Get()->Log(SString(u"Not asked (no message reporter): ") + SString(key) + SString(u" ") + a);
        return false;
    }
    return m_pReporter->ShowMessage(key, kErrTypeQuestion, a, b);
}

SString SUpdateMgr::FileSigner(const SFileSpec& file)
{
    if (!file.IsValid() || !SFileSignature::VerifyFile(file))
        return SString();
    // One key signs what the program installs: the maker's release key, named with
    // the start of its fingerprint so that a replaced key shows.
    const SFileSignature::Key key = SFileSignature::GetPublicKey();
    SFileSignature::Hasher hasher;
    hasher.Update(key.data(), key.size());
    const SFileSignature::Digest fingerprint = hasher.Final();
    return SString(u"Orvalon Software (release key ") +
           SString::FromUTF8(SFileSignature::ToHex(fingerprint.data(), 8)) + SString(u")");
}

// ---- Start-up --------------------------------------------------------------------------

bool SUpdateMgr::StartupUpdateCheck(bool startImmediately, juce::Component* parent)
{
    m_Mode = kUpdateModeStartup;
    InitUpdateStrings(Text("TITLE_UPDATE_STARTUP"), Text("TEXT_UPDATE_STARTUP"));
    const bool result = ProcessPendingUpdates(startImmediately, parent);
    if (m_UpdatesProcessed > 0)
        SLibraryMgr::Get()->StartLibMgrThread();
    EndRunMode();
    return result;
}

bool SUpdateMgr::ProcessPendingUpdates(bool startImmediately, juce::Component* parent)
{
    m_UpdatesProcessed = 0;
    CheckForPendingLocalFiles();
    std::vector<SUpdateInfo> updates;
    if (GetUpdates(updates, true) && GetUpdatesToProcess(updates) != 0) {
        // A pack not opened yet (one left in the update-packs folder) is installed
        // only once the user asks.
        for (const SUpdateInfo& record : updates)
            if (record.GetUpdateStatus() == kUpdateStatusReady && record.GetFileType() == kUpdateFileOVUP)
                startImmediately = false;
        if (InStartupMode())
            RebuildItemInfo();
        RunUpdateLoop(startImmediately, parent);
        if (InStartupMode())
            SAccountMgr::Get()->ClearPendingInstalls();
    } else {
        if (IsLocalStoreOpen()) {
            DeleteArchiveWorkItems();
            DeleteMasterUpdatesFile();
        }
        Close();
    }
    return true;
}

bool SUpdateMgr::RunUpdateLoop(bool startImmediately, juce::Component* parent)
{
    if (InBackgroundMode())
        return RunBackgroundUpdateLoop();
    SUpdateDlg dialog(parent);
    dialog.SetCheckInternet(false);
    dialog.SetStartImmediately(startImmediately);
    dialog.SetDialogTitle(m_DialogTitle);
    dialog.SetDialogInfoText(m_DialogText);
    const bool result = dialog.Show(parent);
    return result;
}

// ---- The user's and the weekly check -----------------------------------------------------

bool SUpdateMgr::PerformUpdate(juce::Component* parent)
{
    return RunServerCheck(parent, false);
}

bool SUpdateMgr::PerformStartupUpdate()
{
    return RunServerCheck(nullptr, true);
}

bool SUpdateMgr::RunServerCheck(juce::Component* parent, bool startImmediately)
{
    SUpdateDlg dialog(parent);
    dialog.SetCheckInternet(true);
    dialog.SetStartImmediately(startImmediately);
    const bool result = dialog.Show(parent);
    // A check that could not reach the list leaves the dates, so the next start checks again.
    if (!dialog.FailedToConnect())
        SetUpdateTimes();
    Close();
    DeleteDatabase();
    return result;
}

bool SUpdateMgr::PerformUpdateIfRequired(juce::Component* parent)
{
    SUserPrefs* prefs = SUserPrefs::Get();
    if (!prefs->GetAutoUpdate())
        return false;
    const SDateTime next(prefs->GetNextUpdateTime());
    SDateTime now;
    now.SetCurrentDateTime();
    if (next.IsValid() && next >= now)
        return false;
    std::vector<SUpdateInfo> updates;
    const bool listed = GetUpdates(updates, false);
    // Only a list that was fetched and verified counts as a check.
    const bool fetched = GetStoreFile().IsValid();
    bool result = false;
    if (listed && !updates.empty()) {
        Close();
        result = PerformUpdate(parent);
    } else {
        result = listed;
        if (fetched)
            SetUpdateTimes();
    }
    Close();
    DeleteDatabase();
    return result;
}

void SUpdateMgr::SetUpdateTimes()
{
    SDateTime now;
    now.SetCurrentDateTime();
    SDateTime next(now);
    next.AddWeek();
    SUserPrefs::Get()->SetNextUpdateTime(next.GetDateTimeNative());
    SUserPrefs::Get()->SetLastUpdateTime(now.GetDateTimeNative());
}

// ---- Files the user hands over --------------------------------------------------------------

bool SUpdateMgr::InstallFile(const SFileSpec& file, long /*handling*/, juce::Component* parent)
{
    const SString extension = file.GetFileNameExtension();
    const std::string kind = UpdateMgrRunsLower(extension);
    if (kind != "ovup" && kind != "ovdl") {
        if (extension.IsEmpty())
            std::printf("No filetype information for '%s'\n", file.GetFileName().ToUTF8().c_str());
        else
            std::printf("Unrecognized filetype '%s'\n", extension.ToUTF8().c_str());
        std::fflush(stdout);
        return false;
    }
    if (!file.Exists()) {
        std::printf("File not found '%s'\n", file.GetPath().ToUTF8().c_str());
        std::fflush(stdout);
        return false;
    }
    if (s_bInstallLock)
        return false;
    // Whoever handed the file over, the user decides, knowing who signed it; a
    // file without a valid signature is refused before anything is written.
    const SString signer = FileSigner(file);
    if (signer.IsEmpty()) {
        ShowMessage("UPDMGR_UNSIGNED_PACKAGE", file.GetFileName());
        return false;
    }
    if (!AskUser("UPDMGR_CONFIRM_INSTALL", file.GetFileName(), signer))
        return false;
    if (s_bInstallLock)
        return false;
    m_Mode = kUpdateModeForeground;
    InitUpdateStrings(Text("TITLE_UPDATE_LOCAL"), Text("TEXT_UPDATE_LOCAL"));
    const bool result = OpenUpdatePackFile(file, kind == "ovdl", parent);
    EndRunMode();
    return result;
}

bool SUpdateMgr::OpenUpdatePackFile(const SFileSpec& file, bool startImmediately, juce::Component* parent)
{
    if (s_bInstallLock)
        return false;
    UpdateMgrRunsLock lock(s_bInstallLock);
    m_UpdatesProcessed = 0;
    m_bUpdateFailed = false;
    if (InBackgroundMode())
        SDownloadMonitor::Get()->SetPackName(file.GetFileNameNoExtension());
    // The file joins what the store holds; a file it names already is tried again.
    Close();
    if (!StoreNamesFile(file))
        PrepareUpdate(file, false, 0);
    const bool result = RunUpdateLoop(startImmediately, parent);
    if (result)
        AfterInstallScan();
    return result;
}

bool SUpdateMgr::InstallFromURL(const SString& link, bool build, juce::Component* parent)
{
    if (s_bInstallLock)
        return false;
    m_Mode = kUpdateModeDownload;
    InitUpdateStrings(Text("TITLE_UPDATE_PURCHASE"), Text("TEXT_UPDATE_PURCHASE"));
    const bool result = OpenUpdateURL(link, build, parent);
    EndRunMode();
    return result;
}

bool SUpdateMgr::OpenUpdateURL(const SString& link, bool build, juce::Component* parent)
{
    if (s_bInstallLock)
        return false;
    UpdateMgrRunsLock lock(s_bInstallLock);
    m_UpdatesProcessed = 0;
    m_bUpdateFailed = false;
    Close();
    PrepareDownloadUpdate(link, build);
    SPurchaseItemInfo item;
    if (SAccountMgr::Get()->GetItemInfo(item))
        AddDownloadInfo(item);
    return RunUpdateLoop(true, parent);
}

// ---- Purchases waiting -----------------------------------------------------------------------

EUpdateChoice SUpdateMgr::DisplayPendingList(const std::vector<SPurchaseItemInfo>& items, juce::Component* parent)
{
    if (s_bInstallLock || InBackgroundMode())
        return EChoiceLater;
    UpdateMgrRunsLock lock(s_bInstallLock);
    Close();
    m_bPendingListStore = true;
    const SFileSpec list = GetMasterUpdatesFile();
    if (list.Exists())
        SFileOps(list).Delete(nullptr);
    for (const SPurchaseItemInfo& item : items)
        PrepareDisplayUpdate(item);

    SUpdateDlg dialog(parent);
    dialog.SetDisplayOnly(true);
    dialog.SetCheckInternet(false);
    dialog.SetDialogTitle(Text("TITLE_PENDING_DOWNLOAD"));
    dialog.SetDialogInfoText(Text("TEXT_PENDING_DOWNLOAD"));
    dialog.Show(parent);
    const EUpdateChoice choice = dialog.GetUserChoice();

    Close();
    if (list.Exists())
        SFileOps(list).Delete(nullptr);
    m_bPendingListStore = false;
    SetDefaultUpdateFile();
    return choice;
}

void SUpdateMgr::DisplayCallback(EUpdateChoice choice)
{
    // The store's record of the pending installs is the account's; here the
    // program forgets them.
    if (choice == EChoiceRemoveAll)
        SAccountMgr::Get()->ClearPendingInstalls();
}

// ---- The background loop -------------------------------------------------------------------

bool SUpdateMgr::RunBackgroundUpdateLoop()
{
    SDownloadMonitor* monitor = SDownloadMonitor::Get();
    SProgressBoxBase* previousOgg = SOggCodec::GetProgressBox();
    SProgressBoxBase* previousMovie = SQuickTime::GetRegisteredProgressBox();
    SProgressBoxBase* previousOwn = m_pProgressBox;
    m_pProgressBox = monitor;
    SOggCodec::SetProgressBox(monitor);
    SQuickTime::RegisterProgressBox(monitor);
    monitor->InitializeValues();
    monitor->SetCanCancel(true);
    monitor->SetCanResume(false);
    m_LibraryUpdates.clear();

    const auto cancelRequested = [this] {
        return InBackgroundMode() && SBackgroundUpdater::IsInstance() && SBackgroundUpdater::Get()->CancelRequested();
    };
    bool success = true;
    bool canceled = false;
    std::vector<SUpdateInfo> updates;
    for (;;) {
        bool installed = false;
        if (!GetUpdates(updates, true))
            updates.clear();
        monitor->SetTotalUpdateValue(static_cast<long>(updates.size()));
        monitor->SetCurrentUpdateValue(0);
        if (updates.empty())
            break;
        bool stop = false;
        long count = 0;
        for (SUpdateInfo& record : updates) {
            ++count;
            canceled = canceled || cancelRequested();
            eUpdateResults result = kUpdateResultDone;
            if (!canceled && record.GetUpdateStatus() == kUpdateStatusReady) {
                result = ProcessUpdate(record);
                if (record.GetUpdateStatus() == kUpdateStatusSuccess)
                    installed = true;
            }
            monitor->SetCurrentUpdateValue(count);
            if (record.GetUpdateStatus() != kUpdateStatusSuccess)
                success = false;
            if (result == kUpdateResultStopped || canceled) {
                success = false;
                stop = true;
                break;
            }
        }
        if (stop || !installed)
            break;
    }
    monitor->SetPhase(SDownloadMonitor::EFinished);
    monitor->SetCanCancel(false);
    if (!canceled) {
        PerformDBRebuild(updates);
        if (!success)
            ShowMessage("ERR_UPDATE_FAIL", SString());
        ShowRestart(updates);
    }
    if (success) {
        DeleteArchiveWorkItems();
        Close();
        const SFileSpec store = GetMasterUpdatesFile();
        if (store.Exists())
            SFileOps(store).Delete(nullptr);
    }
    Close();
    m_pProgressBox = previousOwn;
    SOggCodec::SetProgressBox(previousOgg);
    SQuickTime::RegisterProgressBox(previousMovie);
    return success;
}

bool SUpdateMgr::RestartBackgroundUpdates()
{
    if (!s_bInstallLock) {
        m_Mode = kUpdateModeBackground;
        SetStoreFile(GetMasterUpdatesFile());
    }
    const SFileSpec store = GetMasterUpdatesFile();
    if (store.Exists()) {
        std::vector<SUpdateInfo> updates;
        const bool read = GetUpdates(updates, true);
        const bool remaining = read && std::any_of(updates.begin(), updates.end(), [](const SUpdateInfo& record) {
                                   return record.GetUpdateStatus() != kUpdateStatusSuccess;
                               });
        if (remaining) {
            xercesc::DOMNode* root = FindOneOf(SString(u"/Updates"));
            const SString pack = root != nullptr ? GetAttributeString(SString(u"packname"), root) : SString();
            Close();
            if (SBackgroundUpdater::Get()->BackgroundProcessUpdates(pack) && InBackgroundMode())
                return true;
        } else {
            if (IsLocalStoreOpen()) {
                DeleteArchiveWorkItems();
                DeleteMasterUpdatesFile();
            }
            Close();
        }
    }
    if (!s_bInstallLock) {
        m_Mode = kUpdateModeForeground;
        SetStoreFile(GetMasterUpdatesFile());
    }
    return false;
}

// ---- The end of a run --------------------------------------------------------------------------

bool SUpdateMgr::ShowFile(const std::vector<SUpdateInfo>& updates, juce::Component* parent)
{
    m_PendingSequence = SFileSpec();
    for (const SUpdateInfo& record : updates) {
        if (record.GetUpdateStatus() != kUpdateStatusSuccess || !record.UpdateRequiresDisplay())
            continue;
        std::vector<SFileSpec> targets;
        if (!DetermineFileLocations(record, targets) || targets.empty())
            continue;
        const SFileSpec file = targets.front();
        if (!file.Exists())
            continue;
        if (UpdateMgrRunsLower(file.GetFileNameExtension()) == "seq") {
            m_PendingSequence = file;
            continue;
        }
        if (!file.IsValid())
            continue;
        ReportLine(kReportDisplayFile, record);
        SHTMLDlg notice(parent, file);
        // A notice is gone only once the user saw it.
        if (notice.Show(parent))
            SFileOps(file).Delete(nullptr);
        else
            SLogFile::Get()->Log(SString(u"An update notice could not be shown and was kept: ") + file.GetPath());
    }
    return true;
}

bool SUpdateMgr::ShowRestart(const std::vector<SUpdateInfo>& updates)
{
    const bool wanted = std::any_of(updates.begin(), updates.end(), [](const SUpdateInfo& record) {
        return record.GetUpdateStatus() == kUpdateStatusSuccess && record.UpdateRequiresRestart();
    });
    if (wanted)
        ShowMessage("UPDMGR_RESTART_RECOMMENDED", SString());
    return true;
}
