// The update manager's runs: the entry points that start an install (start-up,
// the user's check, the weekly check, a file handed over, a purchase), the
// display of purchases waiting, the background loop, and the steps that end a
// run (notices, restart, check dates).
//
// The local update store keeps its records from run to run: a run adds its
// records to what is there, so the Failed records, the deferred moves and the
// purchase's item record of an earlier run are tried again at the next start (a
// record that failed kMaxUpdateTries times is given up). A purchase's records carry
// the item's link, so that each purchase is judged, and told, on its own: a
// purchase's run works on its own records alone.
// The store goes only when a run ended with nothing left to do (the dialog's
// clean-up). The pending purchases are shown from a list of their own.
//
// The weekly check fetches its list on a worker (SUpdateCheckWorker, below) and
// takes the outcome on the message thread.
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

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <xercesc/dom/DOMNode.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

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

// Runs the automatic check's fetch on a thread of its own and hands the list to
// the message thread, where a timer looks every kPollMs whether the fetch has
// ended and the owner is free to take it; the owner gets it from a message of
// its own, outside the timer's callback, since it may run a modal loop. Made,
// started, cancelled and destroyed on the message thread; Cancel (and the
// destructor) return once the thread has ended, which the transfer's poll of the
// network keeps short.
class SUpdateCheckWorker : private juce::Thread, private juce::Timer, private juce::AsyncUpdater {
public:
    using Fetch = std::function<SFileSpec()>;
    using Busy = std::function<bool()>;
    using Done = std::function<void(const SFileSpec&)>;

    static constexpr int kPollMs = 100;

    SUpdateCheckWorker(Fetch fetch, Busy busy, Done done)
        : juce::Thread("Update check"), m_Fetch(std::move(fetch)), m_Busy(std::move(busy)), m_Done(std::move(done))
    {
    }
    ~SUpdateCheckWorker() override { Cancel(); }
    SUpdateCheckWorker(const SUpdateCheckWorker&) = delete;
    SUpdateCheckWorker& operator=(const SUpdateCheckWorker&) = delete;

    bool Start()
    {
        m_bPending = startThread();
        if (m_bPending)
            startTimer(kPollMs);
        return m_bPending;
    }
    // Fetching, or the outcome not taken yet.
    bool IsPending() const { return m_bPending; }
    void Cancel()
    {
        stopTimer();
        cancelPendingUpdate();
        m_bPending = false;
        stopThread(-1);
    }

private:
    void run() override
    {
        m_List = m_Fetch();
        m_bFetched = true;
    }
    void timerCallback() override
    {
        if (!m_bFetched || m_Busy())
            return;
        stopTimer();
        triggerAsyncUpdate();
    }
    void handleAsyncUpdate() override
    {
        if (!m_bPending)
            return;
        if (m_Busy()) {
            startTimer(kPollMs);
            return;
        }
        stopThread(-1);
        m_bPending = false;
        // The owner may start a run (and a modal loop) from here.
        m_Done(m_List);
    }

    Fetch m_Fetch;
    Busy m_Busy;
    Done m_Done;
    // Written by the thread before m_bFetched is set; read after.
    SFileSpec m_List;
    std::atomic<bool> m_bFetched{false};
    bool m_bPending = false;
};

// Made here, beside the worker's definition, which the member's clean-up needs.
SUpdateMgr::SUpdateMgr() : m_CurrentUpdateVersion(SUserPrefs::Get()->GetUpdateVersion()) {}

SUpdateMgr::~SUpdateMgr()
{
    m_pAutomaticCheck.reset();
}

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
    // This check takes the automatic one's place.
    CancelAutomaticCheck();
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

bool SUpdateMgr::PerformUpdateIfRequired(juce::Component* /*parent*/)
{
    SUserPrefs* prefs = SUserPrefs::Get();
    if (!prefs->GetAutoUpdate())
        return false;
    const SDateTime next(prefs->GetNextUpdateTime());
    SDateTime now;
    now.SetCurrentDateTime();
    if (next.IsValid() && next >= now)
        return false;
    if (IsAutomaticCheckRunning())
        return false;

    // The worker fetches with an update manager of its own: no reporter (its
    // failures go to the log), no progress box, and what it reads of the
    // program's settings taken here.
    std::shared_ptr<SUpdateMgr> fetcher(new SUpdateMgr());
    fetcher->Strings();
    const SFileSpec common = SLocation::Get()->GetFolder(kFolderCommonData);
    const SFileSpec url(GetUpdateSystemURL());
    SLogFile::Get()->Log(SString(u"Automatic update check: ") + url.GetURL());
    m_pAutomaticCheck.reset();
    m_pAutomaticCheck = std::make_unique<SUpdateCheckWorker>(
        [fetcher, common, url] { return fetcher->FetchUpdateList(common, url); }, [this] { return IsRunUnderWay(); },
        // The outcome can arrive after the caller's window has gone, so the
        // run it starts opens without a parent.
        [this](const SFileSpec& list) { FinishAutomaticCheck(list, nullptr); });
    return m_pAutomaticCheck->Start();
}

bool SUpdateMgr::IsAutomaticCheckRunning() const
{
    return m_pAutomaticCheck && m_pAutomaticCheck->IsPending();
}

void SUpdateMgr::CancelAutomaticCheck()
{
    if (m_pAutomaticCheck)
        m_pAutomaticCheck->Cancel();
}

bool SUpdateMgr::IsRunUnderWay() const
{
    if (s_bInstallLock || IsDatabaseOpen() || m_pProgressBox != nullptr)
        return true;
    // A window the interface holds open modally is waited out as well.
    return m_pReporter != nullptr && m_pReporter->IsModalWindowOpen();
}

void SUpdateMgr::FinishAutomaticCheck(const SFileSpec& list, juce::Component* parent)
{
    // Only a list that was fetched and verified counts as a check.
    if (!list.IsValid()) {
        SLogFile::Get()->Log(SString(u"Automatic update check: no list was fetched"));
        return;
    }
    std::vector<SUpdateInfo> updates;
    const bool listed = GetUpdatesFrom(updates, list, false);
    Close();
    if (listed && !updates.empty()) {
        // The run fetches the list again, with the dialog's progress and Cancel.
        DeleteDatabase();
        PerformUpdate(parent);
        return;
    }
    SetUpdateTimes();
    DeleteDatabase();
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
    // The purchase's records carry its link: its outcome is its own, whatever
    // records of other purchases the store still holds.
    m_ItemLink = link;
    PrepareDownloadUpdate(link, build);
    m_ItemLink = SString();
    SPurchaseItemInfo item;
    if (SAccountMgr::Get()->GetItemInfo(item))
        AddDownloadInfo(item);
    // The run is this purchase's alone: what the store holds of other purchases (a
    // failed item of the same checkout among them) waits for the next start, so
    // that each item is tried once a run and its failure told in its own run.
    m_RunItemLink = link;
    const bool result = RunUpdateLoop(true, parent);
    m_RunItemLink = SString();
    return result;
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
    // The store keeps the pending installs until each is reported; removing them all
    // reports every one as removed (the account empties its list afterwards).
    if (choice == EChoiceRemoveAll)
        SAccountMgr::Get()->RemovePendingInstalls(m_pProgressBox);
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
