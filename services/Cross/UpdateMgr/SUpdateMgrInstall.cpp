// The update manager's installing of single records: instructions, data files
// placed at their targets, and the deferred moves of background installs.
#include "SUpdateMgr.h"

#include "SAccountMgr.h"
#include "SBroadcast.h"
#include "SDatabaseLock.h"
#include "SDownloadMonitor.h"
#include "SFileDecrypt.h"
#include "SFileDownloader.h"
#include "SFileOps.h"
#include "SFolder.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLogFile.h"
#include "SProgressBoxBase.h"
#include "SPurchaseBrowser.h"
#include "SPurchaseItemInfo.h"
#include "SStringPak.h"
#include "SUserPrefs.h"

#include <xercesc/dom/DOMElement.hpp>

#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path UpdateMgrInstallPath(const SFileSpec& spec)
{
    return std::filesystem::path(spec.GetPath().ToUTF8());
}

} // namespace

// ---- Small helpers -----------------------------------------------------------------------

SString SUpdateMgr::Text(const char* key, const SString& argument) const
{
    // Without a string pack the key itself is shown and the argument is dropped, so callers need
    // no check of their own.
    const auto& strings = Strings();
    return strings ? strings->GetString(key, argument) : SString(key);
}

void SUpdateMgr::SetProgressText(const SString& text) const
{
    if (m_pProgressBox != nullptr)
        m_pProgressBox->SetProgressMessage(text);
}

// Does nothing while the store is closed, so the install steps can call it after each change of
// status without asking first.
void SUpdateMgr::SaveStore()
{
    if (IsDatabaseOpen())
        Save(nullptr, true);
}

// The flag travels in the pointer value itself, 1 for shown and 0 for gone, so a receiver must not
// dereference it. Each call with true needs a matching call with false on every way out.
void SUpdateMgr::AnnounceModelessBox(bool shown)
{
    SBroadcast::Get()->BroadcastGlobal(kMsgDisplayingModelessBox, reinterpret_cast<void*>(shown ? 1 : 0), nullptr);
}

bool SUpdateMgr::VerifyDataFile(const SUpdateInfo& record, const SFileSpec& file)
{
    // A record without a digest is a refusal, not a pass. The file is hashed only once a digest is
    // named and the file exists.
    return !record.GetUpdateFileSHA256().IsEmpty() && file.Exists() && CheckUpdateFileDigest(record, file);
}

// Raises the stored version and does not lower it. With a current version of 120, a successful
// record of version 118 changes nothing, while one of 125 is written to the preferences. Version 0
// is skipped, and so is a record that did not succeed.
void SUpdateMgr::UpdateVersionNumber(const SUpdateInfo& record)
{
    const long version = record.GetVersion();
    if (record.GetUpdateStatus() == kUpdateStatusSuccess && version != 0 && version > m_CurrentUpdateVersion) {
        m_CurrentUpdateVersion = version;
        SUserPrefs::Get()->SetUpdateVersion(static_cast<int32_t>(version));
    }
}

// ---- One record ------------------------------------------------------------------------------

eUpdateResults SUpdateMgr::ProcessUpdate(SUpdateInfo& record)
{
    // What the record adds to the store belongs to its purchase (or to none).
    const SString outerItem = m_ItemLink;
    m_ItemLink = record.GetItemLink();
    const eUpdateResults result = InstallRecord(record);
    m_ItemLink = outerItem;
    // The record's status is tested here, not the returned result. The count must be saved again
    // because InstallRecord made its own save before the count went up. ItemRecordsSucceeded later
    // compares it with kMaxUpdateTries.
    if (record.GetUpdateStatus() == kUpdateStatusFailed) {
        record.SetFailures(record.GetFailures() + 1);
        SaveStore();
    }
    return result;
}

// Installs one record in three stages: instructions and records without a file are settled at
// once, then the data file is located or downloaded, then a handler is picked by file type, move
// mode or wildcard name. The handlers set the record's status, and the store is saved after them.
eUpdateResults SUpdateMgr::InstallRecord(SUpdateInfo& record)
{
    ++m_UpdatesProcessed;
    const eUpdateFileType type = record.GetFileType();
    if (record.HasInstruction()) {
        const eUpdateResults result = ProcessInstruction(record);
        SaveStore();
        return result;
    }
    if (!record.HasFileUpdate()) {
        record.SetUpdateStatus(kUpdateStatusSuccess);
        SaveStore();
        return kUpdateResultDone;
    }

    const bool local = record.IsUpdateFileLocal();
    const bool package = type == kUpdateFileOVUP || type == kUpdateFileOVDL;
    const bool moves = record.GetFileUpdateType() == kUpdateTypeMove;
    const SString name = record.GetUpdateFile().GetFileName();
    // Ends the install at the points before a handler runs. An empty reason writes no log line
    // here; it is used for a failed download, where DownloadFile does the logging.
    const auto fail = [&](const SString& why) {
        if (!why.IsEmpty())
            SLogFile::Get()->Log(SString(u"Update not installed: ") + why + SString(u": ") + record.GetMessageTitle());
        record.SetUpdateStatus(kUpdateStatusFailed);
        SaveStore();
        return kUpdateResultFailed;
    };

    SFileSpec dataFile;
    // Both members describe the record in hand only. They are cleared before the work starts, so
    // that nothing from the previous record can vouch for this file or keep it from being deleted.
    m_VerifiedFile = SFileSpec();
    m_bSourceDeferred = false;
    if (local) {
        dataFile = record.GetLocalPath();
        // The name is joined to the folder only if it is a plain one, so that it cannot lead out
        // of the folder.
        if (dataFile.IsValid() && IsSafeFileName(name))
            dataFile.AppendToPath(name, false);
        else
            dataFile = SFileSpec();
    } else if (!moves) {
        if (!IsSafeFileName(name))
            return fail(SString(u"the data file's name is not a plain name"));
        dataFile = SLocation::Get()->GetFolder(kFolderCommonData);
        dataFile.AppendToPath(name, false);
        // A data file is installed only when it is proven: by the digest its verified
        // list names, or (packages) by a signature beside its address.
        const SString wanted = record.GetUpdateFileSHA256();
        if (wanted.IsEmpty() && !package)
            return fail(SString(u"the record names no digest for its data file"));
        SetProgressText(Text("TEXT_DOWNLOADING_UPDATE", record.GetMessageTitle()));
        // With a digest in the list, no signature is asked for and the two digests are compared
        // below. Without one, which only a package gets this far with, the signature is required
        // and the comparison is skipped. A file is therefore held to one proof or the other.
        SFileSignature::Digest digest{};
        if (!DownloadFile(record.GetUpdateFile(), dataFile, record.IsUpdateFileEncrypted(), wanted.IsEmpty(), &digest,
                          package ? SFileDownloader::kMaxPackageBytes : SFileDownloader::kMaxDataFileBytes))
            return fail(SString());
        const auto expected = SFileSignature::DigestFromHex(wanted);
        // A digest text that cannot be parsed counts as a mismatch. The file is deleted so that
        // refused content does not stay in the common data folder.
        if (!wanted.IsEmpty() && (!expected || *expected != digest)) {
            SFileOps(dataFile).Delete(nullptr);
            return fail(SString(u"the downloaded file is not the one the list names"));
        }
        // Set only after the checks above have passed; ProcessFile takes a match with this path as
        // proof and does not verify the download a second time.
        m_VerifiedFile = dataFile;
    }

    SetProgressText(Text("TEXT_PROCESSING_UPDATE", record.GetMessageTitle()));
    eUpdateResults result;
    // The order of the tests matters: packages and sounds are recognised by type before the move
    // mode and the wildcard name are looked at.
    if (type == kUpdateFileOVDL)
        result = ProcessOVDLFile(record, dataFile);
    else if (type == kUpdateFileOVUP)
        result = ProcessOVUPFile(record, dataFile);
    else if (type == kUpdateFileOGG || type == kUpdateFileWAV)
        result = ProcessSoundFile(record, dataFile);
    else if (moves)
        result = ProcessFileMoves(record);
    else if (dataFile.GetFileNameNoExtension() == u"*")
        result = ProcessWildcard(record, dataFile);
    else
        result = ProcessFile(record, dataFile);
    m_VerifiedFile = SFileSpec();
    SaveStore();

    // The installed data file goes, unless moves deferred to later still need it.
    if (!package && result == kUpdateResultDone && local && !m_bSourceDeferred && dataFile.IsValid() &&
        dataFile.Exists())
        SFileOps(dataFile).Delete(nullptr);
    m_bSourceDeferred = false;
    // Runs after the handler because it reads the status the handler has set.
    UpdateVersionNumber(record);
    return result;
}

// Runs ProcessFile for each matching file of the record's local folder. With "*.txt", a.txt is
// taken and b.dat is passed over; with a bare "*", everything but the plain list is taken. A
// failing file does not stop the others.
eUpdateResults SUpdateMgr::ProcessWildcard(SUpdateInfo& record, const SFileSpec& dataFile)
{
    const SFileSpec folder = record.GetLocalPath();
    if (!folder.IsValid())
        return kUpdateResultFailed;
    std::vector<SFileSpec> files;
    SFolder(folder).GetFiles(files, false);
    if (m_pProgressBox != nullptr) {
        m_pProgressBox->SetMaximumValue(static_cast<long>(files.size()));
        m_pProgressBox->SetTitle(Text("TEXT_INSTALLING"));
    }
    const SString extension = dataFile.GetFileNameExtension();
    eUpdateResults result = kUpdateResultDone;
    for (const SFileSpec& file : files) {
        // Stepped before the filters, since the maximum counts the skipped files too.
        if (m_pProgressBox != nullptr)
            m_pProgressBox->StepCurrentValue();
        // The update list may lie in the same folder as its data files and is not one of them.
        if (file.GetFileName() == SString(kPlainListName))
            continue;
        if (!extension.IsEmpty() && file.GetFileNameExtension() != extension)
            continue;
        // Each file must still be the one the record names; each is placed under its own name.
        result = std::max(result, ProcessFile(record, file));
    }
    // The record succeeded only when every file of it did.
    record.SetUpdateStatus(result == kUpdateResultDone ? kUpdateStatusSuccess : kUpdateStatusFailed);
    return result;
}

// ---- Data files --------------------------------------------------------------------------------

eUpdateResults SUpdateMgr::ProcessFile(SUpdateInfo& record, const SFileSpec& dataFile)
{
    // Set to failed at the start so that each early return leaves the right status; only the end
    // of the method turns it into success.
    record.SetUpdateStatus(kUpdateStatusFailed);
    if (InBackgroundMode())
        SDownloadMonitor::Get()->SetPhase(SDownloadMonitor::EInstalling);
    if (!(dataFile == m_VerifiedFile) && !VerifyDataFile(record, dataFile)) {
        SLogFile::Get()->Log(SString(u"Update file refused, its digest is missing or wrong: ") + dataFile.GetPath());
        return kUpdateResultFailed;
    }

    // Only local files are deciphered here, as the downloader has already done it for downloads.
    // This comes after the digest check, which therefore covers the file in its enciphered form.
    // The plain text is then moved to the data file's own path, so the steps below need not know
    // the difference.
    if (record.IsUpdateFileEncrypted() && record.IsUpdateFileLocal()) {
        SFileSpec plain = dataFile;
        plain.SetFileNameExtension(SString(u"Rtmp"));
        SFileDecrypt decrypt(dataFile, plain);
        decrypt.SetShowProgress(m_pProgressBox);
        const bool deciphered = decrypt.Open() && decrypt.Decrypt();
        // Closed before the files are deleted or moved, on success and on failure alike.
        decrypt.Close();
        if (!deciphered) {
            if (plain.Exists())
                SFileOps(plain).Delete(nullptr);
            return kUpdateResultFailed;
        }
        SFileOps(dataFile).Delete(nullptr);
        SetProgressText(Text("TXT_MOVE_FILES"));
        AnnounceModelessBox(true);
        const int32_t moved = SFileOps(plain).Move(dataFile, SString(), nullptr);
        AnnounceModelessBox(false);
        if (moved != 0)
            return kUpdateResultFailed;
    }

    std::vector<SFileSpec> targets;
    if (!DetermineFileLocations(record, targets))
        return kUpdateResultFailed;
    // A record for every file of its folder ("*.ext") places each file under its own name.
    const SString named = record.GetFile();
    // The part before the last dot is compared: "*.txt" has its dot at 1 and gives "*", while
    // "a.b.txt" gives "a.b". Without a dot rfind returns npos, and substr then yields the whole
    // name, so a bare "*" matches too.
    const size_t dot = named.View().rfind(u'.');
    if (named.View().substr(0, dot) == u"*")
        for (SFileSpec& target : targets) {
            SFileSpec own = target.GetSpecNoFileName();
            own.AppendToPath(dataFile.GetFileName(), false);
            target = own;
        }
    const eUpdateFileType type = record.GetFileType();
    const eUpdateType mode = record.GetFileUpdateType();
    bool merged = false;
    std::vector<SFileSpec> placing;
    for (const SFileSpec& target : targets) {
        // Replace and update touch only what is already installed, so a missing target is skipped.
        // Databases are exempt, since they may have to be merged even where no file stands yet. If
        // every target is skipped, the record still ends as a success.
        if ((mode == kUpdateTypeReplace || mode == kUpdateTypeUpdate) && !target.Exists() && type != kUpdateFileOVDB)
            continue;
        // Imported once, however many targets there are, and before PlaceFile, which may move the
        // data file away.
        if (!merged && record.UpdateRequiresDBMerge() && type == kUpdateFileOVDB) {
            SLibraryMgr::Get()->ImportDatabase(dataFile);
            merged = true;
        }
        if (record.IsUpdateFileCompressed()) {
            // The archive is kept, because the next target may need it again; the end of this
            // method deletes it.
            const eUpdateResults expanded = ExpandIntoFolder(dataFile, target);
            if (expanded != kUpdateResultDone)
                return expanded;
            continue;
        }
        // Targets are gathered first, because PlaceFile must know their number to choose between
        // moving and copying.
        placing.push_back(target);
    }
    if (!placing.empty()) {
        const eUpdateResults placed = PlaceFile(dataFile, placing);
        if (placed != kUpdateResultDone)
            return placed;
    }
    record.SetUpdateStatus(kUpdateStatusSuccess);
    // After a move the file is already gone; after copies or an expansion it is still there and is
    // removed now.
    if (dataFile.Exists())
        SFileOps(dataFile).Delete(nullptr);
    return kUpdateResultDone;
}

// With one target the data file itself is moved. With two or more, each gets a copy and the source
// remains, because a move to the first would leave nothing for the second. The first error ends
// the loop.
eUpdateResults SUpdateMgr::PlaceFile(const SFileSpec& dataFile, const std::vector<SFileSpec>& targets)
{
    // The file operations write beside the target and rename over it, so a
    // placement that fails leaves the old file as it was.
    const bool move = targets.size() == 1;
    SetProgressText(Text(move ? "TXT_MOVE_FILES" : "TXT_COPY_FILES"));
    AnnounceModelessBox(true);
    int32_t result = 0;
    for (const SFileSpec& target : targets) {
        result = move ? SFileOps(dataFile).Move(target, SString(), nullptr) : SFileOps(dataFile).CopyRenameNoUI(target);
        if (result != 0)
            break;
    }
    // The loop is left by break, not by return, so that this call is reached after a failure as
    // well.
    AnnounceModelessBox(false);
    return result == 0 ? kUpdateResultDone : kUpdateResultFailed;
}

// Expands the archive into a work folder beside the target and moves the entries over only when
// that is complete. For a target "data/kit.bin" the work folder is "data/.expanding-kit.bin". The
// archive must hold an entry with the target's own name, or the expansion counts as failed.
eUpdateResults SUpdateMgr::ExpandIntoFolder(const SFileSpec& archive, const SFileSpec& target)
{
    const SFileSpec folder = target.GetSpecNoFileName();
    SFileSpec work = folder;
    work.AppendToPath(SString(u".expanding-") + target.GetFileName(), true);
    const auto removeWork = [&] {
        if (work.Exists())
            SFileOps(std::vector<SFileSpec>{work}).DeleteIncludeDirectories(nullptr);
    };
    // A work folder left by an interrupted run would mix its old files with the new ones, so it is
    // removed first.
    removeWork();
    eUpdateResults result = DecompressFile(archive, work, false);
    SFileSpec expanded = work;
    expanded.AppendToPath(target.GetFileName(), false);
    if (result == kUpdateResultDone && !expanded.Exists())
        result = kUpdateResultFailed;
    if (result == kUpdateResultDone) {
        // Whatever the archive holds goes beside the target, each entry renamed over
        // its old self only now that the whole archive has expanded.
        std::error_code error;
        // The error code is filled when the folder is opened. If that fails, the iterator equals
        // the end and the loop runs zero times, which would look like success without the test
        // after the loop.
        for (const auto& entry : std::filesystem::directory_iterator(UpdateMgrInstallPath(work), error)) {
            const std::filesystem::path destination = UpdateMgrInstallPath(folder) / entry.path().filename();
            // A folder is not merged into or renamed over an existing entry; the install fails
            // instead.
            if (entry.is_directory() && std::filesystem::exists(destination)) {
                result = kUpdateResultFailed;
                break;
            }
            const SFileSpec from(SString::FromUTF8(entry.path().string()));
            const SFileSpec to(SString::FromUTF8(destination.string()));
            if (SFileOps(from).Move(to, SString(), nullptr) != 0) {
                result = kUpdateResultFailed;
                break;
            }
        }
        if (error)
            result = kUpdateResultFailed;
    }
    removeWork();
    return result;
}

// ---- Instructions ------------------------------------------------------------------------------

eUpdateResults SUpdateMgr::ProcessInstruction(SUpdateInfo& record)
{
    const SString instruction = record.GetInstruction();
    const SString source = record.GetValueString(SString(u"Source"));
    bool ok = false;
    if (instruction == u"Build") {
        // The store's answer (the package's address) goes to the item being built,
        // which need not be the one the account is installing now.
        SAccountMgr* account = SAccountMgr::Get();
        // A record with an item link selects its own item for the build. The value kept in current
        // is put back after the build, whatever its outcome, so the account's running download is
        // not disturbed.
        const SString itemLink = record.GetItemLink();
        const unsigned long current =
            itemLink.IsEmpty() ? account->GetCurrentDownloadIndex() : account->SelectItem(StoredItem(itemLink));
        SPurchaseBrowser browser;
        const SOnlineResult built = browser.PrepareDownload(source, m_pProgressBox);
        if (built.GetCode() == SPurchaseBrowserBase::kResultBuilt) {
            SString link;
            // A build that reports success but leaves no address still counts as failed.
            if (account->GetCurrentDownload(link) && !link.IsEmpty()) {
                PrepareDownloadUpdate(link, false);
                ok = true;
            }
        } else if (built.GetCode() == SPurchaseBrowserBase::kResultBuildFailed) {
            const SString error = browser.GetErrorString();
            SetErrorString(error.IsEmpty() ? Text("ERROR_BUILD_FAILED") : error, false);
        }
        account->SetCurrentDownload(current);
    } else if (instruction == u"Download") {
        // Cleared here as well as in DownloadFile, because a refused name skips the download, and
        // the choice of error text below reads this flag.
        m_bDownloadUnsigned = false;
        const SString name = SFileSpec(source).GetFileName();
        SFileSpec destination = SLocation::Get()->GetFolder(kFolderUpdatePacks);
        // The package keeps the address's file name, which must be a plain one.
        if (IsSafeFileName(name) && destination.IsValid()) {
            destination.AppendToPath(name, false);
            if (m_pProgressBox != nullptr)
                m_pProgressBox->SetProgressMessage(record.GetTaskText());
            SFileSignature::Digest digest{};
            // The package must carry a signature at its address.
            if (DownloadFile(SFileSpec(source), destination, false, true, &digest, SFileDownloader::kMaxPackageBytes)) {
                SPackageFile file;
                file.file = destination;
                // The digest of the signed download goes along with the package, which ties the
                // prepared update to the very bytes that were received.
                file.sha256 = SString::FromUTF8(SFileSignature::ToHex(digest));
                PrepareUpdate(file, true);
                ok = true;
            }
        } else {
            SLogFile::Get()->Log(SString(u"A download whose name is not a plain file name was refused: ") + source);
        }
        if (!ok)
            SetErrorString(Text(m_bDownloadUnsigned ? "ERROR_PACKAGE_UNSIGNED" : "ERROR_DOWNLOAD_FAILED", name), false);
    } else if (instruction == u"notify" && !record.GetItemLink().IsEmpty()) {
        // A purchase's install is told for its own item, once all of the item is in place.
        if (ItemRecordsSucceeded(record.GetItemLink())) {
            SPurchaseItemInfo item;
            item.m_itemUrl = record.GetItemLink();
            SetProgressText(Text("TEXT_CONTACT_SERVER"));
            SPurchaseBrowser browser;
            browser.RemoveFromPendingList(item.GetRemovalCode(), SString(SPurchaseBrowserBase::kPendingComplete));
            ok = true;
        }
    } else if (instruction == u"notify" && !m_bUpdateFailed) {
        SPurchaseItemInfo item;
        if (SAccountMgr::Get()->GetItemInfo(item)) {
            SetProgressText(Text("TEXT_CONTACT_SERVER"));
            SPurchaseBrowser browser;
            browser.RemoveFromPendingList(item.GetRemovalCode(), SString(SPurchaseBrowserBase::kPendingComplete));
            ok = true;
        }
    }
    record.SetUpdateStatus(ok ? kUpdateStatusSuccess : kUpdateStatusFailed);
    return ok ? kUpdateResultDone : kUpdateResultFailed;
}

// Reads the statuses back from the store, so it depends on the saves made after each record. The
// notify record itself is left out, since it cannot have succeeded yet and would block its own
// item. No matching records gives true.
bool SUpdateMgr::ItemRecordsSucceeded(const SString& itemLink)
{
    std::vector<SUpdateInfo> records;
    ReadXMLUpdates(records);
    for (const SUpdateInfo& record : records) {
        if (record.GetItemLink() != itemLink || record.GetInstruction() == u"notify")
            continue;
        const eUpdateStatus status = record.GetUpdateStatus();
        // Discarded has two meanings, told apart by the failure count: below kMaxUpdateTries the
        // record was not needed, while at or above it the tries ran out and the item is
        // incomplete.
        const bool notNeeded = status == kUpdateStatusDiscarded && record.GetFailures() < kMaxUpdateTries;
        if (status != kUpdateStatusSuccess && !notNeeded)
            return false;
    }
    return true;
}

// ---- Deferred moves --------------------------------------------------------------------------------

std::vector<SFileSpec> SUpdateMgr::ProgramFolders()
{
    SLocation* location = SLocation::Get();
    std::vector<SFileSpec> folders;
    for (const eFolderLocation kind :
         {kFolderApplication, kFolderSoundFilesModified, kFolderDocumentation, kFolderNews, kFolderDemoProjects,
          kFolderPreviews, kFolderUpdatePacks, kFolderCommonData, kFolderHitFiles})
        folders.push_back(location->GetFolder(kind));
    SLibraryMgr* library = SLibraryMgr::Get();
    for (const eFolderLocation kind : {kFolderLibraries, kFolderSoundFiles, kFolderEncoding}) {
        std::vector<SFileSpec> support;
        library->GetSupportSubFolders(kind, 0, support);
        folders.insert(folders.end(), support.begin(), support.end());
        folders.push_back(library->GetDefaultSubFolder(kind));
    }
    return folders;
}

bool SUpdateMgr::LiesInProgramFolders(const SFileSpec& path, const std::vector<SFileSpec>& folders)
{
    // A path must lie under one of the folders without that folder also lying under the path. For
    // a folder "/app", "/app/x" passes, but "/app" itself does not, so a whole program folder
    // cannot be moved or removed.
    for (const SFileSpec& folder : folders)
        if (folder.IsValid() && LiesUnder(path, folder) && !LiesUnder(folder, path))
            return true;
    return false;
}

// Works through the deferred record in a fixed order: moves, then library updates, then removals.
// Each stage needs the one before it, so nothing is removed while a move is outstanding. The
// database lock is held throughout, and there is no early return between taking and releasing it.
eUpdateResults SUpdateMgr::ProcessFileMoves(SUpdateInfo& record)
{
    SDatabaseLock* lock = SDatabaseLock::Get();
    lock->AcquireLock(SDatabaseLock::EBackground_Update);
    bool failed = false;
    record.Query(SString(u"Move"));
    std::vector<xercesc::DOMNode*> moves;
    record.GetQueryResults(moves);
    // The program's folders are read from the library database once for all the moves, and once again for
    // the removals (after the library updates were applied).
    const std::vector<SFileSpec> folders = moves.empty() ? std::vector<SFileSpec>() : ProgramFolders();
    for (xercesc::DOMNode* move : moves) {
        const SString destination = record.GetValueString(move);
        // An empty value marks a move that is already done. If the second of three moves fails,
        // the first and third are blanked, and another try handles only the second.
        if (destination.IsEmpty())
            continue;
        const SFileSpec source(record.GetAttributeString(SString(u"Source"), move));
        const bool copy = SUpdateInfo::StringToBoolean(record.GetAttributeString(SString(u"copy"), move));
        const SFileSpec target(destination);
        // A move only ever takes a file of the program's folders to another place in them.
        if (!LiesInProgramFolders(source, folders) || !LiesInProgramFolders(target, folders)) {
            SLogFile::Get()->Log(SString(u"A deferred move outside the program's folders was refused: ") +
                                 source.GetPath() + SString(u" to ") + target.GetPath());
            failed = true;
            // The remaining moves are still tried, but the failure keeps the library updates and
            // removals from running.
            continue;
        }
        const int32_t result =
            copy ? SFileOps(source).CopyRenameNoUI(target) : SFileOps(source).Move(target, SString(), nullptr);
        if (result == 0)
            record.SetValueString(SString(), move);
        else
            failed = true;
    }
    bool applied = false;
    if (!failed) {
        applied = ApplyLibraryUpdates();
        if (applied) {
            record.Query(SString(u"Remove"));
            std::vector<xercesc::DOMNode*> removals;
            record.GetQueryResults(removals);
            const std::vector<SFileSpec> allowed = removals.empty() ? std::vector<SFileSpec>() : ProgramFolders();
            for (xercesc::DOMNode* removal : removals) {
                const SString path = record.GetValueString(removal);
                if (path.IsEmpty())
                    continue;
                const SFileSpec file(path);
                if (!LiesInProgramFolders(file, allowed)) {
                    SLogFile::Get()->Log(SString(u"A deferred removal outside the program's folders was refused: ") +
                                         path);
                    // A refused or unsuccessful removal keeps its value and does not change the
                    // record's result, which rests on the moves and the library updates.
                    continue;
                }
                // A file that is already missing counts as removed.
                if (!file.Exists() || SFileOps(file).Delete(nullptr) == 0)
                    record.SetValueString(SString(), removal);
            }
        }
    }
    lock->ReleaseLock(SDatabaseLock::EBackground_Update);
    const bool ok = !failed && applied;
    record.SetUpdateStatus(ok ? kUpdateStatusSuccess : kUpdateStatusFailed);
    return ok ? kUpdateResultDone : kUpdateResultFailed;
}

// Finds the one record that gathers the deferred moves and removals, or creates it as ready on
// first use. The file only supplies the folder written into a new record; an existing one is
// returned unchanged. Null means that the store has no root node.
xercesc::DOMNode* SUpdateMgr::GetFileUpdatesNode(const SFileSpec& file)
{
    if (xercesc::DOMNode* existing = FindOneOf(SString(u"/Updates/Update[@name=\"MoveFiles\"]")))
        return existing;
    xercesc::DOMNode* root = GetDocumentRootNode();
    if (root == nullptr)
        return nullptr;
    xercesc::DOMNode* update = CreateNode(SString(u"Update"), root);
    CreateAttribute(SString(u"name"), SString(u"MoveFiles"), update);
    CreateAttribute(SString(u"status"), SUpdateInfo::UpdateStatusToString(kUpdateStatusReady), update);
    const SString folder = file.GetPathNoFileName();
    xercesc::DOMNode* source = CreateNodeWithValue(SString(u"Source"), folder, update);
    CreateAttribute(SString(u"local"), SUpdateInfo::BooleanToString(true), source);
    xercesc::DOMNode* fileNode = CreateNodeWithValue(SString(u"File"), folder, update);
    CreateAttribute(SString(u"location"), SUpdateInfo::LocationToString(kUpdateLocationSoundFiles), fileNode);
    // Records of the move type are sent by InstallRecord to ProcessFileMoves, which reads the Move
    // and Remove children added below.
    CreateAttribute(SString(u"mode"), SString(u"Move"), fileNode);
    AppendMessage(update, Text("UPDMGR_MOVE_NODE_TEXT"), Text("UPDMGR_MOVE_NODE_TITLE"));
    return update;
}

void SUpdateMgr::AddFileMoveUpdate(const SFileSpec& destination, const SFileSpec& source, bool copy)
{
    xercesc::DOMNode* update = GetFileUpdatesNode(destination);
    if (update == nullptr)
        return;
    // The destination is the node's value and the source an attribute, because ProcessFileMoves
    // blanks the value to mark the move as done. The copy attribute is written only for a copy, so
    // a plain move has none.
    xercesc::DOMNode* move = CreateNodeWithValue(SString(u"Move"), destination.GetPath(), update);
    CreateAttribute(SString(u"Source"), source.GetPath(), move);
    if (copy)
        CreateAttribute(SString(u"copy"), SUpdateInfo::BooleanToString(true), move);
}

void SUpdateMgr::AddFileDeleteUpdate(const SFileSpec& file)
{
    // The path is the node's value, which is blanked once the file is gone. Without a record to
    // hold it, the request is dropped.
    if (xercesc::DOMNode* update = GetFileUpdatesNode(file))
        CreateNodeWithValue(SString(u"Remove"), file.GetPath(), update);
}
