// The update manager's selection: which records of a list apply to this
// installation and are still needed, and where their files go.
#include "SUpdateMgr.h"

#include "SFileOps.h"
#include "SFileVersioner.h"
#include "SFolder.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLogFile.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Splits a sub-folder text into its parts ("/" and "\" both separate); "." and
// empty parts are dropped.
std::vector<SString> UpdateMgrSubFolderParts(const SString& subFolder)
{
    // Gives the names between the separators in order: "a//./b\c" becomes "a", "b", "c". ".."
    // comes back as a part like the others, which lets IsSafeSubFolder see it and refuse the text.
    std::vector<SString> parts;
    std::u16string part;
    for (const char16_t c : subFolder.View()) {
        if (c == u'/' || c == u'\\') {
            if (!part.empty() && part != u".")
                parts.emplace_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last name has no separator after it, so the loop leaves it in part; without this step
    // "a/b" would lose "b".
    if (!part.empty() && part != u".")
        parts.emplace_back(part);
    return parts;
}

std::filesystem::path UpdateMgrNativePath(const SFileSpec& spec)
{
    return std::filesystem::path(spec.GetPath().ToUTF8());
}

// The modes for which a location means every support folder of its kind.
bool UpdateMgrAllSupportFolders(eUpdateType mode, bool withAdd)
{
    return mode == kUpdateTypeReplace || mode == kUpdateTypeUpdate || (withAdd && mode == kUpdateTypeAdd);
}

} // namespace

// ---- Names from lists -------------------------------------------------------------------

bool SUpdateMgr::IsSafeFileName(const SString& name)
{
    // A plain name of the folder's own; ":" would be a drive on the systems lists
    // are also written for.
    return SFileSpecBase::IsNameWithinFolder(name) && name.View().find(u':') == std::u16string_view::npos;
}

// Judges the text alone, without touching the disk. An empty text passes and means the base folder
// itself. Links inside an existing folder cannot show here; DetermineFileLocations catches those
// with LiesUnder once the whole path is built.
bool SUpdateMgr::IsSafeSubFolder(const SString& subFolder)
{
    const std::u16string_view text = subFolder.View();
    if (text.empty())
        return true;
    // A leading separator would make the path absolute, a colon could name a drive, and a NUL
    // could end the path early for a system call that takes C strings.
    if (text.front() == u'/' || text.front() == u'\\' || text.find(u':') != std::u16string_view::npos ||
        text.find(u'\0') != std::u16string_view::npos)
        return false;
    for (const SString& part : UpdateMgrSubFolderParts(subFolder))
        if (part == u"..")
            return false;
    return true;
}

// Both paths are resolved first, so that links and ".." are gone before the comparison; the weak
// form also accepts a path whose last parts do not exist yet, as a new target's often do not.
// Equal paths count as under. An invalid, remote or unresolvable path gives false, so a caller
// that writes or deletes on a true answer does nothing when in doubt.
bool SUpdateMgr::LiesUnder(const SFileSpec& path, const SFileSpec& base)
{
    if (!path.IsValid() || !base.IsValid() || path.IsRemote() || base.IsRemote())
        return false;
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(UpdateMgrNativePath(path), error);
    if (error)
        return false;
    const std::filesystem::path root = std::filesystem::weakly_canonical(UpdateMgrNativePath(base), error);
    if (error)
        return false;
    // Component by component, so "/a/bc" never counts as under "/a/b"; a trailing
    // separator of the base gives an empty last component.
    auto r = resolved.begin();
    for (auto b = root.begin(); b != root.end(); ++b) {
        if (b->empty())
            continue;
        // The end test comes first because the path can be shorter than the base: "/a" against
        // "/a/b" runs out at "b" and must not be dereferenced there.
        if (r == resolved.end() || *r != *b)
            return false;
        ++r;
    }
    return true;
}

// ---- Reading and selecting ----------------------------------------------------------------

long SUpdateMgr::ReadXMLUpdates(std::vector<SUpdateInfo>& updates)
{
    updates.clear();
    if (!IsDatabaseOpen())
        return 0;
    Query(SString(u"/Updates/Update"));
    std::vector<xercesc::DOMNode*> nodes;
    GetQueryResults(nodes);
    updates.reserve(nodes.size());
    // Each record is built on its node of the open list, so the list has to stay open while the
    // records are in use.
    for (xercesc::DOMNode* node : nodes)
        updates.emplace_back(this, node, GetAlternateDatabase());
    return static_cast<long>(updates.size());
}

bool SUpdateMgr::GetUpdates(std::vector<SUpdateInfo>& updates, bool local)
{
    updates.clear();
    // The server's list is fetched once for a run: its later passes read the list
    // already open, with the statuses the run gave its records.
    if (!local && IsDatabaseOpen() && !IsLocalStoreOpen())
        return GetUpdatesFrom(updates, GetStoreFile(), false);
    // Only the chosen side of the conditional is evaluated, so reading the local store starts no
    // download.
    return GetUpdatesFrom(updates, local ? GetMasterUpdatesFile() : DownloadUpdateFile(), local);
}

// True means that the list held records for this run, not that some are left: the selection can
// drop them all, so callers test updates for empty as well. The steps keep a fixed order: open,
// narrow to the purchase, reset failed records, select, and clean up if nothing is left.
bool SUpdateMgr::GetUpdatesFrom(std::vector<SUpdateInfo>& updates, const SFileSpec& list, bool local)
{
    updates.clear();
    SetStoreFile(list);
    // Cleared before anything can go wrong with a fetched list: the clean-up below deletes the
    // master updates file when this flag is set, and an invalid list must not cost the local store
    // its records.
    if (!local)
        SetLocalStoreOpen(false);
    bool result = false;
    bool othersKept = false;
    const SFileSpec store = GetStoreFile();
    if (store.IsValid()) {
        // Tells a run's first pass from its later ones. Failed records are reset only on a fresh
        // opening; on later passes they stay Failed, and DetermineRequiredUpdates keeps them
        // without making them ready again. Without this a failing record would be tried over and
        // over within one run.
        bool openedHere = false;
        if (local ? !IsLocalStoreOpen() : !IsDatabaseOpen())
            openedHere = Open(&store);
        SetLocalStoreOpen(local);
        if (ReadXMLUpdates(updates) > 0) {
            // A purchase's run sees its own records only; the others stay as they are.
            if (local && !m_RunItemLink.IsEmpty()) {
                const auto others = std::remove_if(updates.begin(), updates.end(), [this](const SUpdateInfo& record) {
                    return record.GetItemLink() != m_RunItemLink;
                });
                // Noted before the erase, while the tail still shows that other purchases have
                // records. It keeps the clean-up below from deleting the store when only this
                // purchase has nothing left.
                othersKept = others != updates.end();
                updates.erase(others, updates.end());
            }
            ReportMasterFileVersion(store);
            if (openedHere) {
                // Work that failed in an earlier run is tried again, a few times; a
                // record given up stays so (and is told once).
                bool givenUp = false;
                // The call stands left of the "||" on purpose: the other way round, the first
                // record given up would short-circuit the calls for the failed records after it.
                for (SUpdateInfo& record : updates)
                    if (record.GetUpdateStatus() == kUpdateStatusFailed)
                        givenUp = !RetryOrGiveUp(record, local) || givenUp;
                // Without saving, the next start would read the record as Failed again and repeat
                // the message. A fetched list does not get here, as RetryOrGiveUp gives up records
                // of the local store only.
                if (givenUp)
                    SaveStore();
            }
            // Selection is repeated on each pass, since an install in the pass before can have
            // changed what the target folders hold.
            DetermineRequiredUpdates(updates);
            result = true;
        }
    }
    if (updates.empty()) {
        // A local store with nothing left to do goes.
        if (IsLocalStoreOpen() && !othersKept) {
            DeleteArchiveWorkItems();
            DeleteMasterUpdatesFile();
        }
        Close();
    }
    return result;
}

// Returns true when the record goes back to the selection with a clean status, false when it is
// given up. A record with one failure fewer than kMaxUpdateTries still gets another try; at
// kMaxUpdateTries it is discarded and the user is told.
bool SUpdateMgr::RetryOrGiveUp(SUpdateInfo& record, bool local)
{
    if (!local || record.GetFailures() < kMaxUpdateTries) {
        record.SetUpdateStatus(kUpdateStatusNone);
        return true;
    }
    SLogFile::Get()->Log(SString(u"An update that failed ") + SString::FromUTF8(std::to_string(record.GetFailures())) +
                         SString(u" times is not tried again: ") + record.GetMessageTitle());
    record.SetUpdateStatus(kUpdateStatusDiscarded);
    ShowMessage("UPDMGR_UPDATE_GIVEN_UP", record.GetMessageTitle());
    return false;
}

// Works in two stages: whether the record is meant for this installation, then whether its work is
// still to be done. What passes both becomes Ready, the status the background loop installs.
// Finished and failed records stay in the list untouched, because the loop's verdict and the
// notices at the end of a run read their statuses.
void SUpdateMgr::DetermineRequiredUpdates(std::vector<SUpdateInfo>& updates)
{
    ReportLine(kReportSelectionBegins);
    const double version = ApplicationVersion();
    std::vector<SUpdateInfo> kept;
    kept.reserve(updates.size());
    for (SUpdateInfo& record : updates) {
        const eUpdateStatus status = record.GetUpdateStatus();
        // A record that failed in this run waits for the next run.
        if (status == kUpdateStatusSuccess || status == kUpdateStatusFailed) {
            kept.push_back(record);
            continue;
        }
        if (status == kUpdateStatusDiscarded)
            continue;
        ReportName(record);

        bool applies = true;
        // Marks the record without leaving the checks, so the report names each reason that rules
        // it out, not just the first.
        const auto fails = [&](eReportLineType code) {
            ReportLine(code, record);
            applies = false;
        };
        // Version 0 means the record carries no version and is not held back by it. With a current
        // update version of 12, a record of version 12 is refused and one of 13 goes on.
        if (record.GetVersion() != 0 && record.GetVersion() <= m_CurrentUpdateVersion)
            fails(kReportVersion);
        if (record.GetTargetPlatform() != kUpdatePlatformAny && record.GetTargetPlatform() != GetPlatform())
            fails(kReportPlatform);
        if (record.GetTargetProduct() != kUpdateProductAny && record.GetTargetProduct() != GetProduct())
            fails(kReportProduct);
        const SString tag = record.GetTargetProductTag();
        if (!tag.IsEmpty() && tag != m_ProductTag)
            fails(kReportProductTag);
        const SString language = record.GetTargetLanguage();
        if (!language.IsEmpty() && language != GetLanguageCode())
            fails(kReportLanguage);
        // Both bounds are exclusive: with bounds 2.0 and 3.0, version 2.5 passes while 2.0 and 3.0
        // themselves are refused.
        if (!(record.GetTargetProductVersionGT() < version && version < record.GetTargetProductVersionLT()))
            fails(kReportProduct);

        bool needed = false;
        if (applies) {
            const bool hasFile = record.HasFileUpdate();
            const eUpdateType mode = record.GetFileUpdateType();
            // The first branch that fits decides. A record with both a message and a file is
            // therefore judged by its file, unless it has an instruction too.
            if (record.HasMessageUpdate() && !hasFile) {
                needed = true;
            } else if (record.HasInstruction()) {
                needed = true;
            } else if (!hasFile) {
                needed = false;
            } else if (mode == kUpdateTypeMove) {
                // Moves name their own paths, which ProcessFileMoves keeps inside the
                // program's folders; the deferred moves' "File" is a folder path.
                needed = true;
            } else if (!IsSafeFileName(record.GetFile()) || !IsSafeSubFolder(record.GetSubFolder())) {
                SLogFile::Get()->Log(SString(u"Update record refused, its file would lie outside its folder: ") +
                                     record.GetFile());
                needed = false;
            } else if (mode == kUpdateTypeInstall) {
                needed = true;
            } else {
                // One target in need is enough, as a record can go to several support folders. A
                // location without a folder gives success with no targets, and the record is then
                // rejected as not needed.
                std::vector<SFileSpec> targets;
                if (DetermineFileLocations(record, targets)) {
                    for (const SFileSpec& target : targets)
                        if (target.IsValid() && IsTargetNeeded(record, target))
                            needed = true;
                } else {
                    SLogFile::Get()->Log(SString(u"Update record refused, its file would lie outside its folder: ") +
                                         record.GetFile());
                }
            }
        }

        if (needed) {
            record.SetUpdateStatus(kUpdateStatusReady);
            ReportLine(kReportAccepted, record);
            kept.push_back(record);
            continue;
        }
        ReportLine(kReportRejected, record);
        // Marked before it drops out of the list, so that a later pass over the same open list
        // skips it at the top of the loop.
        record.SetUpdateStatus(kUpdateStatusDiscarded);
        if (record.IsUpdateFileLocal()) {
            // The data file a pack brought along is no longer wanted; only files inside
            // the update packs are the system's to delete.
            SFileSpec data = record.GetLocalPath();
            const SString name = record.GetFile();
            const SFileSpec packs = SLocation::Get()->GetFolder(kFolderUpdatePacks);
            // Records refused for an unsafe name come through here too, so the name is tested
            // again before it is joined to a path that may be deleted.
            if (data.IsValid() && IsSafeFileName(name)) {
                data.AppendToPath(name, false);
                if (data.Exists() && packs.IsValid() && LiesUnder(data, packs))
                    SFileOps(data).Delete(nullptr);
            }
        }
    }
    updates = std::move(kept);
}

// Answers for one target; the mode decides what its presence or absence means. The report lines
// for older and current files are written here, so a call has that side effect.
bool SUpdateMgr::IsTargetNeeded(const SUpdateInfo& record, const SFileSpec& target)
{
    const eUpdateType mode = record.GetFileUpdateType();
    const bool exists = target.Exists();
    // A missing file settles the matter for these two modes, whatever its type or version. Update
    // is left out, since it renews what is there.
    if ((mode == kUpdateTypeReplace || mode == kUpdateTypeAdd) && !exists)
        return true;
    if (mode == kUpdateTypeAdd || mode == kUpdateTypeUpdate ||
        (mode == kUpdateTypeReplace && record.GetVersion() != 0)) {
        const eUpdateFileType type = record.GetFileType();
        if (type == kUpdateFileOVDB) {
            // Only an Update can arrive here without the file, Replace and Add having returned
            // above. For this type a missing file is brought in even so.
            if (!exists)
                return true;
            const SDateTime date = SFileVersioner::GetOVDBFileDate(target);
            // A file whose date cannot be read counts as old and is renewed. Equal dates do not,
            // which keeps an installed file from being installed again.
            return !date.IsValid() || date < record.GetDate();
        }
        if (!exists)
            return false;
        if (type == kUpdateFileXML || type == kUpdateFileBIN) {
            const long have = type == kUpdateFileXML ? SFileVersioner::GetXMLVersion(target) : 0;
            const long brings = record.GetUpdateFileVersion();
            // Versions are compared only when both sides have one: 3 against 4 is needed, 4
            // against 4 is not. With a 0 on either side the code falls through and takes the file
            // as older.
            if (have != 0 && brings != 0) {
                const bool older = have < brings;
                ReportLine(older ? kReportFileOlder : kReportFileCurrent, record);
                return older;
            }
        }
        ReportLine(kReportFileOlder, record);
        return true;
    }
    return mode == kUpdateTypeRemove && exists;
}

// Fills in the folders a location stands for, without sub-folder or file name. There can be none,
// one or several, and DetermineFileLocations skips the invalid ones.
void SUpdateMgr::GetBaseFolders(const SUpdateInfo& record, std::vector<SFileSpec>& bases) const
{
    bases.clear();
    SLocation* location = SLocation::Get();
    const eUpdateType mode = record.GetFileUpdateType();
    // Either the default folder of the kind alone, or its support folders without the offline and
    // read-only ones, where a file could not be written.
    const auto supportOrDefault = [&](eFolderLocation kind, bool all) {
        SLibraryMgr* library = SLibraryMgr::Get();
        if (all)
            library->GetSupportSubFolders(kind, SLibraryMgr::kSkipOffline | SLibraryMgr::kSkipReadOnly, bases);
        else
            bases.push_back(library->GetDefaultSubFolder(kind));
    };
    switch (record.GetFileLocation()) {
    // The file itself shows the place: the folder in which the application folder's search finds
    // it becomes the base. If it is not found there is no base, and so no target.
    case kUpdateLocationFind: {
        SFolder application(location->GetFolder(kFolderApplication));
        const SFileSpec found = application.Contains(record.GetFile(), true);
        if (found.IsValid())
            bases.push_back(found.GetSpecNoFileName());
        break;
    }
    case kUpdateLocationInstallDir:
        bases.push_back(location->GetFolder(kFolderApplication));
        break;
    case kUpdateLocationLibraries:
        supportOrDefault(kFolderLibraries, UpdateMgrAllSupportFolders(mode, true));
        break;
    // Differs from the libraries in one mode: an Add goes to the default sound folder only, while
    // Replace and Update still cover the support folders.
    case kUpdateLocationSoundFiles:
        supportOrDefault(kFolderSoundFiles, UpdateMgrAllSupportFolders(mode, false));
        break;
    case kUpdateLocationDocumentation:
        bases.push_back(location->GetFolder(kFolderDocumentation));
        break;
    case kUpdateLocationNews:
        bases.push_back(location->GetFolder(kFolderNews));
        break;
    case kUpdateLocationProjects:
        bases.push_back(location->GetFolder(kFolderDemoProjects));
        break;
    case kUpdateLocationBlocking:
        supportOrDefault(kFolderEncoding, UpdateMgrAllSupportFolders(mode, true));
        break;
    case kUpdateLocationUpdatePackages:
        bases.push_back(location->GetFolder(kFolderUpdatePacks));
        break;
    case kUpdateLocationHitFiles:
        bases.push_back(location->GetFolder(kFolderHitFiles));
        break;
    case kUpdateLocationPreviews:
        bases.push_back(location->GetFolder(kFolderPreviews));
        break;
    case kUpdateLocationExporters:
    case kUpdateLocationNone:
    default:
        // No folder: a name alone would be taken relative to the working folder.
        break;
    }
}

// Builds one target per base folder: base, sub-folder parts, file name. False means the record is
// refused because a path would leave its base; true with no targets means only that there is no
// folder for it, so callers have to look at both. Missing sub-folders are created on the way, even
// when the selection is just asking.
bool SUpdateMgr::DetermineFileLocations(const SUpdateInfo& record, std::vector<SFileSpec>& targets)
{
    targets.clear();
    const SString file = record.GetFile();
    const SString subFolder = record.GetSubFolder();
    if (!IsSafeFileName(file) || !IsSafeSubFolder(subFolder))
        return false;
    const std::vector<SString> parts = UpdateMgrSubFolderParts(subFolder);
    std::vector<SFileSpec> bases;
    GetBaseFolders(record, bases);
    for (const SFileSpec& base : bases) {
        if (!base.IsValid())
            continue;
        SFileSpec folder = base;
        for (const SString& part : parts)
            folder.AppendToPath(part, true);
        SFileSpec target = folder;
        target.AppendToPath(file, false);
        // A link on the way could still lead elsewhere.
        if (!LiesUnder(target, base)) {
            // One bad path refuses the whole record, so the targets already gathered are dropped
            // too and a caller cannot use half a list.
            targets.clear();
            return false;
        }
        // Has to come after the LiesUnder test, or a link on the way could have folders created
        // outside the base.
        if (!parts.empty() && !folder.Exists())
            SFolder(folder).CreatePathToFolder();
        targets.push_back(target);
    }
    return true;
}

// Failed records count as well as ready ones. ProcessPendingUpdates cleans up the local store when
// the result is 0, so a failed record left out here would lose its next try.
long SUpdateMgr::GetUpdatesToProcess(const std::vector<SUpdateInfo>& updates) const
{
    long count = 0;
    for (const SUpdateInfo& record : updates)
        if (record.GetUpdateStatus() != kUpdateStatusSuccess)
            ++count;
    return count;
}

// Reads the store through an object of its own, leaving the list the manager may have open, and
// its query, alone. A store that is missing or does not open gives false.
bool SUpdateMgr::FileInUpdates(const SFileSpec& file)
{
    const SFileSpec storeFile = GetMasterUpdatesFile();
    if (!storeFile.Exists())
        return false;
    REVOCryptoBase store;
    if (!store.Open(&storeFile))
        return false;
    store.Query(SString(u"/Updates/Update/File"));
    std::vector<xercesc::DOMNode*> nodes;
    store.GetQueryResults(nodes);
    // Folder and extension are left out of the comparison, so "pack.ovup" matches a record that
    // names "pack.ovdl".
    const SString wanted = file.GetFileNameNoExtension();
    for (xercesc::DOMNode* node : nodes) {
        const SFileSpec named(store.GetValueString(node));
        if (named.GetFileNameNoExtension() == wanted)
            return true;
    }
    return false;
}

// A record without a digest passes, so true does not by itself mean that the file was compared.
// Once a digest is given, malformed hex text or a file that cannot be read fails just as a
// mismatch does.
bool SUpdateMgr::CheckUpdateFileDigest(const SUpdateInfo& record, const SFileSpec& file)
{
    const SString text = record.GetUpdateFileSHA256();
    if (text.IsEmpty())
        return true;
    const std::optional<SFileSignature::Digest> wanted = SFileSignature::DigestFromHex(text);
    SFileSignature::Digest digest{};
    uint64_t length = 0;
    // The order matters: wanted is tested before it is dereferenced, and digest holds the file's
    // value only after DigestFile has succeeded.
    return wanted && SFileSignature::DigestFile(file, digest, length) && digest == *wanted;
}
