// The library worker and the synchronisation of shared storage locations.
//
// The worker is one background thread at idle priority with its own manager instance (worker mode: no
// changes, no display records) and its own connection to the library database. It brings the block files of
// every shared location into the local encoding folder when theirs are newer, then re-finds the audio files
// of the cues in every online location, and raises the completion flag that the user-interface thread's
// periodic action turns into one reload. The path pass of a location first lists it completely and only
// then writes the paths it found in one transaction; a worker asked to stop half-way writes nothing.
#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "SDatabaseLock.h"
#include "SFileOps.h"
#include "SFileSpecFilter.h"
#include "SFileVersioner.h"
#include "SFolder.h"
#include "SLibraryMgr.h"
#include "SResult.h"

namespace {

std::mutex s_HookMutex;
SLibraryMgr::SWorkerFileHook s_WorkerFileHook;
std::mutex s_ResultMutex;
SResult s_WorkerResult;

void CallWorkerFileHook(const SFileSpec& file)
{
    std::lock_guard<std::mutex> lock(s_HookMutex);
    if (s_WorkerFileHook)
        s_WorkerFileHook(file);
}

bool IsLocalDatabaseName(const SFileSpec& file)
{
    SString stem = file.GetFileNameNoExtension();
    stem.MakeLower();
    return stem == u"local";
}

// Copies each file into the folder under its own name (each replaces its target in one step); the number
// copied.
size_t CopyInto(const std::vector<SFileSpec>& files, const SFileSpec& folder)
{
    size_t copied = 0;
    for (const SFileSpec& file : files)
        if (SFileOps(std::vector<SFileSpec>{file})
                .CopyRenameNoUI(SLibraryMgr::FileInFolder(folder, file.GetFileName())) == 0)
            ++copied;
    return copied;
}

} // namespace

SResult SLibraryMgr::GetWorkerResult()
{
    std::lock_guard<std::mutex> lock(s_ResultMutex);
    return s_WorkerResult;
}

void SLibraryMgr::SetWorkerFileHook(SWorkerFileHook hook)
{
    std::lock_guard<std::mutex> lock(s_HookMutex);
    s_WorkerFileHook = std::move(hook);
}

// ---------------------------------------------------------------------------------------------------------
// Synchronisation of shared locations

size_t SLibraryMgr::GetSharedLocations(bool onlineOnly, std::vector<SLocationInfo>& locations) const
{
    locations.clear();
    const long result = onlineOnly ? m_Database.QueryLocationByOldStyleOnline(locations, false)
                                   : m_Database.QueryLocationByOldStyle(locations, false);
    if (result != SQLITE_OK) {
        locations.clear();
        return 0;
    }
    std::erase_if(locations, [](const SLocationInfo& location) { return location.IsCommon(); });
    return locations.size();
}

SLibraryMgr::eSyncResult SLibraryMgr::SynchronizeAllSupportOfType(const SString& type, eFolderLocation kind,
                                                                  SResult* result) const
{
    std::vector<SLocationInfo> locations;
    GetSharedLocations(true, locations);
    eSyncResult last = kSyncNothingCopied;
    for (const SLocationInfo& location : locations) {
        if (!location.GetFolder().Exists())
            continue;
        last = SynchronizeSharedWithLocal(location, kind, type, result);
        if (last == kSyncFailed)
            return kSyncFailed;
    }
    return last;
}

SLibraryMgr::eSyncResult SLibraryMgr::SynchronizeSharedWithLocal(const SLocationInfo& location, eFolderLocation kind,
                                                                 const SString& type, SResult* result) const
{
    if (!location.GetFolder().Exists())
        return kSyncNothingCopied;
    if (location.IsOldStyle())
        return kSyncFailed;
    const SFileSpec shared = SLocation::Get()->GetFolderNoCreate(location.GetFolder(), kind);
    if (!shared.IsValid() || !shared.Exists()) {
        SResult::Set(result, kResultMissingSubFolder, "SEfm");
        return kSyncFailed;
    }
    const SFileSpec local = SLocation::Get()->GetFolder(kind);
    if (!local.IsValid() || !local.Exists()) {
        SResult::Set(result, kResultMissingSubFolder, "SEfn");
        return kSyncFailed;
    }
    std::vector<SFileSpec> localFiles;
    std::vector<SFileSpec> sharedFiles;
    SFolder(local).GetFiles(localFiles, false);
    SFolder(shared).GetFiles(sharedFiles, false);
    if (!type.IsEmpty()) {
        SFileSpecExtensionFilter filter({type});
        filter.Filter(localFiles);
        filter.Filter(sharedFiles);
    }
    std::set<SString> names;
    for (const std::vector<SFileSpec>* list : {&localFiles, &sharedFiles})
        for (const SFileSpec& file : *list)
            if (!IsLocalDatabaseName(file))
                names.insert(file.GetFileName());
    if (names.empty())
        return kSyncNothingCopied;
    return SynchronizeFilesWithinFolders(names, local, shared, !location.IsTemporary()) > 0 ? kSyncCopied
                                                                                            : kSyncNothingCopied;
}

size_t SLibraryMgr::SynchronizeFilesWithinFolders(const std::set<SString>& names, const SFileSpec& local,
                                                  const SFileSpec& shared, bool copyBack) const
{
    std::vector<SFileSpec> toLocal;
    std::vector<SFileSpec> toShared;
    for (const SString& name : names) {
        const SFileSpec localFile = SLibraryMgr::FileInFolder(local, name);
        const SFileSpec sharedFile = SLibraryMgr::FileInFolder(shared, name);
        switch (SFileVersioner::CompareVersions(sharedFile, localFile)) {
        case SFileVersioner::kAIsNewer:
            toLocal.push_back(sharedFile);
            break;
        case SFileVersioner::kBIsNewer:
            toShared.push_back(localFile);
            break;
        default:
            break;
        }
    }
    const size_t copied = CopyInto(toLocal, local);
    if (copyBack && !toShared.empty() && shared.IsWritable())
        CopyInto(toShared, shared);
    return copied;
}

bool SLibraryMgr::BuildWorkingLibraryFile(SResult* result)
{
    SynchronizeAllSupportOfType(SString(u"OVDB"), kFolderLibraries, result);
    m_Database.Update(false);
    if (SDatabaseLock::Get()->HasAccess(SDatabaseLock::EMedia_Inserted))
        StartLibMgrThread();
    return true;
}

bool SLibraryMgr::UpdateLocationsAndStartWorker(std::vector<SLocationInfo>* missing)
{
    const bool removed = UpdateAllLocationsStatuses(missing);
    if (removed) {
        BuildWorkingLibraryFile(nullptr);
        CreateUILibrary();
    } else {
        CreateUILibrary();
        StartLibMgrThread();
    }
    return removed;
}

// ---------------------------------------------------------------------------------------------------------
// The path pass

bool SLibraryMgr::UpdatePathsForAllCues(const std::atomic<bool>& keepRunning)
{
    std::vector<SLocationInfo> locations;
    GetSupportLocations(true, locations);
    for (auto it = locations.rbegin(); it != locations.rend(); ++it) {
        if (!keepRunning.load(std::memory_order_acquire))
            break;
        UpdateUserInfoForFilesInLocation(*it, keepRunning);
    }
    m_Database.SetLibsOwnedBasedOnCuesOwned();
    return true;
}

bool SLibraryMgr::UpdateUserInfoForFilesInLocation(const SLocationInfo& location, const std::atomic<bool>& keepRunning)
{
    const SFileSpec folder = GetLocationSubFolder(location, kFolderSoundFiles);
    // A folder that is not there (a drive gone since the last check) is no reason to forget every path.
    if (!folder.IsValid() || folder.GetPath().IsEmpty() || !folder.Exists())
        return false;
    std::vector<SFileSpec> files;
    SFolder(folder).GetFiles(files, true);

    // The whole listing first; the database changes only after it is complete.
    std::vector<std::pair<long, SFileSpec>> found;
    for (const SFileSpec& file : files) {
        CallWorkerFileHook(file);
        if (!keepRunning.load(std::memory_order_acquire))
            return false;
        if (!IsCueAudioFile(file))
            continue;
        long cueId = 0;
        // Catalogues name the files with their extension; older ones without. A failed lookup ends the pass
        // of this location without a change (its paths would be cleared for files that are there).
        long result = m_Database.QueryCueIdByFileName(cueId, file.GetFileName());
        if (result == SQLITE_OK && cueId <= 0)
            result = m_Database.QueryCueIdByFileName(cueId, file.GetFileNameNoExtension());
        if (result != SQLITE_OK)
            return false;
        if (cueId > 0)
            found.emplace_back(cueId, file);
    }

    if (m_Database.BeginTransaction() != SQLITE_OK)
        return !found.empty();
    bool ok = m_Database.ClearUserInfoPathForLocation(location.GetID()) == SQLITE_OK;
    for (const auto& [cueId, file] : found)
        ok = ok && m_Database.SetLocationIdAndPath(cueId, location.GetID(), file, false) == SQLITE_OK;
    if (ok)
        ok = m_Database.EndTransaction() == SQLITE_OK;
    if (!ok)
        m_Database.RollbackTransaction();
    if (ok && !IsMyChangesDisabled())
        for (const auto& entry : found)
            RequestLoadUIObject(entry.first);
    return !found.empty();
}

// ---------------------------------------------------------------------------------------------------------
// The worker thread

void SLibraryMgr::RunWorker(const std::atomic<bool>& keepRunning)
{
    // Idle priority: the worker must never compete with the interface or the audio threads.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
    SLibraryMgr worker(true);
    if (!worker.OpenDatabase(true))
        return;
    SResult result;
    worker.SynchronizeAllSupportOfType(SString(u"PWX"), kFolderEncoding, &result);
    {
        std::lock_guard<std::mutex> lock(s_ResultMutex);
        s_WorkerResult = result;
    }
    // A database this version may not change (a newer version's file, a read-only volume) is left as it is.
    if (!worker.m_Database.IsReadOnly())
        worker.UpdatePathsForAllCues(keepRunning);
    if (keepRunning.load(std::memory_order_acquire))
        ThreadWorkCompleted(true);
}

void SLibraryMgr::StartLibMgrThread()
{
    if (IsMyChangesDisabled() || !SDatabaseLock::Get()->HasAccess(SDatabaseLock::EMedia_Inserted))
        return;
    StopLibMgrThread();
    m_KeepRunning.store(true, std::memory_order_release);
    m_Worker = std::thread([this] { RunWorker(m_KeepRunning); });
}

void SLibraryMgr::StopLibMgrThread()
{
    if (!m_Worker.joinable())
        return;
    m_KeepRunning.store(false, std::memory_order_release);
    m_Worker.join();
}

void SLibraryMgr::PrepareForDatabaseLock()
{
    if (s_pInstance)
        s_pInstance->StopLibMgrThread();
}
