/*
 * Decides which file is the local update store, opens, saves and deletes it, and keeps the texts
 * and cancel state of a run. The mode and the pending-list flag together give the file's name.
 * StartUpdateFile reports through a flag whether it opened the store, and the caller passes that
 * flag on to EndUpdateFile, which saves and closes only then. Clean-up reads the records while the
 * document is still open, since they name the work items to delete, and removes the store file
 * afterwards.
 */
#include "SUpdateMgr.h"

#include "SAppInfo.h"
#include "SBackgroundUpdater.h"
#include "SDateTime.h"
#include "SFileOps.h"
#include "SLocation.h"
#include "SLogFile.h"
#include "SMessageDialogBase.h"
#include "SProgressBoxBase.h"
#include "SStringPak.h"
#include "SText.h"
#include "SUserPrefs.h"

#include <xercesc/dom/DOMElement.hpp>

SUpdateMgr* SUpdateMgr::s_pInstance = nullptr;
bool SUpdateMgr::s_bInstallLock = false;

SUpdateMgr* SUpdateMgr::Get()
{
    if (!s_pInstance)
        s_pInstance = new SUpdateMgr();
    return s_pInstance;
}

void SUpdateMgr::Destroy()
{
    delete s_pInstance;
    // Cleared so that a later Get makes a new manager rather than returning the deleted one.
    s_pInstance = nullptr;
}

const std::unique_ptr<SStringPak>& SUpdateMgr::Strings() const
{
    // Nothing is cached while SText::Get gives null, so a later call tries again.
    if (!m_pStrings) {
        if (SText* text = SText::Get())
            m_pStrings = text->GetStringPak("Cross\\UpdateMgr\\SUpdateMgr");
    }
    return m_pStrings;
}

// ---- Whom this installation is ------------------------------------------------------

SString SUpdateMgr::GetLanguageCode() const
{
    return SUpdateInfo::CurrentLanguageCode();
}

eUpdatePlatform SUpdateMgr::GetPlatform() const
{
    return SUpdateInfo::StringToUpdatePlatform(SAppInfo::Get()->GetPlatformTag());
}

eUpdateProduct SUpdateMgr::GetProduct() const
{
    return SUpdateInfo::StringToUpdateProduct(SAppInfo::Get()->GetTag());
}

double SUpdateMgr::ApplicationVersion()
{
    return SAppInfo::Get()->GetVersion();
}

// ---- The local update store -----------------------------------------------------------

SFileSpec SUpdateMgr::GetMasterUpdatesFile() const
{
    SFileSpec file = SLocation::Get()->GetFolder(kFolderUpdatePacks);
    if (!file.IsValid())
        return SFileSpec();
    const char16_t* name = InBackgroundMode() ? kBackgroundUpdatesName : kMasterUpdatesName;
    // The pending list takes precedence over the mode: with the flag set, even background mode
    // yields "Pending Downloads.kxml".
    if (m_bPendingListStore)
        name = kPendingListName;
    file.AppendToPath(SString(name), false);
    return file;
}

void SUpdateMgr::SetDefaultUpdateFile()
{
    SetStoreFile(GetMasterUpdatesFile());
}

bool SUpdateMgr::EnterBackgroundMode()
{
    if (!s_bInstallLock) {
        m_Mode = kUpdateModeBackground;
        SetDefaultUpdateFile();
    }
    // Reports the mode, not whether this call changed it: under the lock it is still true if
    // background mode was already on.
    return InBackgroundMode();
}

bool SUpdateMgr::ExitBackgroundMode()
{
    if (!s_bInstallLock) {
        m_Mode = kUpdateModeForeground;
        SetDefaultUpdateFile();
    }
    return InForegroundMode();
}

xercesc::DOMNode* SUpdateMgr::StartUpdateFile(bool& opened)
{
    opened = false;
    SetDefaultUpdateFile();
    const SFileSpec store = GetStoreFile();
    // A store that is already open stays as it is and opened remains false, so a nested Start/End
    // pair neither saves nor closes the outer caller's document.
    if (store.IsValid() && !IsLocalStoreOpen()) {
        Open(&store);
        SetLocalStoreOpen(true);
        opened = true;
    }
    if (xercesc::DOMNode* updates = FindOneOf(SString(u"/Updates")))
        return updates;
    return CreateNode(SString(u"Updates"), GetDocumentRootNode());
}

void SUpdateMgr::EndUpdateFile(bool opened)
{
    if (!opened)
        return;
    Save(nullptr, true);
    Close();
}

void SUpdateMgr::DeleteMasterUpdatesFile()
{
    Close();
    const SFileSpec store = GetMasterUpdatesFile();
    if (store.Exists())
        SFileOps(store).Delete(nullptr);
}

void SUpdateMgr::DeleteArchiveWorkItems()
{
    // Needs the store still open, so it must run before DeleteMasterUpdatesFile, which closes it.
    std::vector<SUpdateInfo> records;
    ReadXMLUpdates(records);
    DeleteWorkItemsOf(records);
}

void SUpdateMgr::DeleteWorkItemsOf(const std::vector<SUpdateInfo>& records)
{
    const SFileSpec packs = SLocation::Get()->GetFolder(kFolderUpdatePacks);
    std::vector<SFileSpec> doomed;
    // LiesUnder also holds for the folder itself, hence the second, reversed test: for the
    // update-packs folder both are true and it is kept. Without a valid packs folder nothing is
    // deleted.
    const auto consider = [&](const SFileSpec& item) {
        if (!item.IsValid() || !item.Exists())
            return;
        // Lists name these paths: only what lies inside the update-packs folder (and
        // is not the folder itself) is the system's own work to delete.
        if (packs.IsValid() && LiesUnder(item, packs) && !LiesUnder(packs, item))
            doomed.push_back(item);
        else
            SLogFile::Get()->Log(SString(u"Update clean-up left alone a path outside the update packs: ") +
                                 item.GetPath());
    };
    for (const SUpdateInfo& record : records) {
        consider(record.GetCleanupPath());
        consider(record.GetCleanupFile());
    }
    if (!doomed.empty())
        SFileOps(doomed).DeleteIncludeDirectories(nullptr);
}

void SUpdateMgr::CleanupUpdates(bool all)
{
    // DropRunItemRecords is tried only with all set; when it returns true the store file stays,
    // with the other work's records in it.
    if (all && !DropRunItemRecords()) {
        DeleteArchiveWorkItems();
        DeleteMasterUpdatesFile();
    }
    Close();
}

bool SUpdateMgr::DropRunItemRecords()
{
    // The link must not be empty, or it would match the records that belong to no purchase.
    if (m_RunItemLink.IsEmpty() || !IsDatabaseOpen() || !IsLocalStoreOpen())
        return false;
    std::vector<SUpdateInfo> records;
    ReadXMLUpdates(records);
    std::vector<SUpdateInfo> own;
    for (const SUpdateInfo& record : records)
        if (record.GetItemLink() == m_RunItemLink)
            own.push_back(record);
    // With 3 records of which 3 are the purchase's own, or with none at all, the caller may delete
    // the whole store; with 1 of 3, only that one goes.
    if (own.size() == records.size())
        return false;
    // Must precede the deletion of the records, whose elements hold the clean-up paths.
    DeleteWorkItemsOf(own);
    for (SUpdateInfo& record : own)
        record.Delete();
    Query(SString(u"/Updates/ItemInfo/notify"));
    std::vector<xercesc::DOMNode*> entries;
    GetQueryResults(entries);
    for (xercesc::DOMNode* entry : entries)
        if (GetValueString(entry) == m_RunItemLink)
            Delete(entry);
    // Saved here because CleanupUpdates closes the document next.
    SaveStore();
    return true;
}

// ---- Texts of a run -------------------------------------------------------------------

void SUpdateMgr::InitUpdateStrings(const SString& title, const SString& text)
{
    m_DialogTitle = title;
    m_DialogText = text;
    // An error left from an earlier run would otherwise block the first one of this run in
    // SetErrorString.
    m_ErrorText.Clear();
}

void SUpdateMgr::ResetUpdateStrings()
{
    m_DialogTitle.Clear();
    m_DialogText.Clear();
    m_ErrorText.Clear();
}

void SUpdateMgr::SetErrorString(const SString& text, bool overwrite)
{
    if (m_ErrorText.IsEmpty() || overwrite)
        m_ErrorText = text;
}

SString SUpdateMgr::GetLastUpdateDate() const
{
    const SDateTime last(SUserPrefs::Get()->GetLastUpdateTime());
    if (last.IsValid())
        return last.GetDateString();
    const auto& strings = Strings();
    return strings ? strings->GetString("TEXT_UNKNOWN_DATE") : SString(u"TEXT_UNKNOWN_DATE");
}

SString SUpdateMgr::GetLastUpdateDateTime() const
{
    const SDateTime last(SUserPrefs::Get()->GetLastUpdateTime());
    if (last.IsValid())
        return last.GetDateTimeString();
    const auto& strings = Strings();
    return strings ? strings->GetString("TEXT_UNKNOWN_DATE") : SString(u"TEXT_UNKNOWN_DATE");
}

bool SUpdateMgr::NeedToCancel() const
{
    // In background mode the download window's cancel reaches the run through the
    // background updater.
    if (InBackgroundMode() && SBackgroundUpdater::IsInstance() && SBackgroundUpdater::Get()->CancelRequested())
        return true;
    // Without a progress box there is nothing to cancel here, and the answer is false.
    return m_pProgressBox != nullptr && m_pProgressBox->UserHasCanceled();
}

void SUpdateMgr::ShowMessage(const char* key, const SString& argument) const
{
    if (m_pReporter != nullptr)
        m_pReporter->ShowMessage(key, kErrTypeReport, argument);
    else
        SLogFile::Get()->Log(SString(u"Not shown (no message reporter): ") + SString(key) + SString(u" ") + argument);
}
