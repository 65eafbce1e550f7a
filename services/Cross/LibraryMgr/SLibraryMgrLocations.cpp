// The library manager's storage locations: the list of locations and their folders, adding and removing
// locations, the start-up check of every location, the default location, and the cue status (a cue's
// recorded file, found again by name when it moved) with the removal of cues' audio.
#include <sqlite3.h>

#include "SFileOps.h"
#include "SFolder.h"
#include "SLibraryMgr.h"
#include "SResult.h"

namespace {

// Compares the paths as text once both have gone through SLibraryVolumes::Trimmed; the disk is not
// consulted. An empty path matches nothing, not even another empty one, so two unset folders never
// pass for the same place.
bool SameFolder(const SFileSpec& a, const SFileSpec& b)
{
    const SString pathA = a.GetPath();
    const SString pathB = b.GetPath();
    if (pathA.IsEmpty() || pathB.IsEmpty())
        return false;
    return SLibraryVolumes::Trimmed(pathA) == SLibraryVolumes::Trimmed(pathB);
}

// The name without its extension, in lower case.
SString LowerStem(const SString& name)
{
    std::u16string_view text = name.View();
    // Only the last dot counts, so "Take.01.kds" gives "take.01". A dot in first place does not
    // count as the start of an extension: ".kds" stays whole instead of becoming an empty stem.
    const size_t dot = text.rfind(u'.');
    if (dot != std::u16string_view::npos && dot > 0)
        text = text.substr(0, dot);
    SString stem(text);
    stem.MakeLower();
    return stem;
}

// The last name of a folder's path without its extension.
SString FolderStem(const SFileSpec& folder)
{
    const SString path = SLibraryVolumes::Trimmed(folder.GetPath());
    const std::u16string_view text = path.View();
    const size_t slash = text.rfind(u'/');
    // A path without "/" is taken as the name itself. For "/Volumes/Disk/My.Sounds" the name is
    // "My.Sounds" and the result "My"; the case of the letters is kept, unlike in LowerStem.
    std::u16string_view name = slash == std::u16string_view::npos ? text : text.substr(slash + 1);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return SString(name);
}

SFileSpec CommonFolder(eFolderLocation kind)
{
    return SLocation::Get()->GetFolder(kind);
}

} // namespace

bool SLibraryMgr::IsCueAudioFile(const SFileSpec& file)
{
    SString extension = file.GetFileNameExtension();
    // Upper case on both sides makes "kds", "Kds" and "KDS" equal.
    extension.MakeUpper();
    return extension == u"KDS";
}

SFileSpec SLibraryMgr::FileInFolder(const SFileSpec& folder, const SString& name)
{
    return SFileSpec(SLibraryVolumes::Trimmed(folder.GetPath()) + SString(u"/") + name);
}

// ---------------------------------------------------------------------------------------------------------
// The cue record's location

bool SCueInfo::SetLocationIDAndPath(long locationId, const SFileSpec& path, SLibraryMgr* manager)
{
    // The record takes the new values before the database does, and the return value speaks only
    // for the database write. After false, the object already holds the new location and path.
    m_LocationID = locationId;
    m_Path = path;
    SLibraryMgr* target = manager ? manager : SLibraryMgr::Get();
    return target->UpdateUserInfoForLocationIdAndPath(m_ID, locationId, path, true);
}

// ---------------------------------------------------------------------------------------------------------
// Locations and their folders

void SLibraryMgr::SetVolumeList(std::shared_ptr<const SLibraryVolumes> volumes)
{
    // A null list is replaced by the mounted volumes, because the methods that ask m_Volumes
    // dereference it without a test.
    m_Volumes = volumes ? std::move(volumes) : std::make_shared<SMountedVolumes>();
}

// Returns the number of entries, which is also the size of the list. A failed query gives an empty
// list and 0, never a partly filled one.
size_t SLibraryMgr::GetSupportLocations(bool onlineOnly, std::vector<SLocationInfo>& locations) const
{
    locations.clear();
    if (!m_Database.IsDatabaseOpen()) {
        // With no open database, a single common location is made up, online and writable, so
        // callers can still reach the common folders.
        SLocationInfo common;
        common.SetID(SLocationInfo::kCommonLocation);
        common.SetFolderNoCheck(CommonFolder(kFolderCommonData));
        common.SetOnline(true);
        common.SetWritable(true);
        locations.push_back(common);
        return 1;
    }
    const long result = onlineOnly ? m_Database.QueryLocationOnline(locations) : m_Database.QueryLocations(locations);
    if (result != SQLITE_OK) {
        locations.clear();
        return 0;
    }
    // The common location's folder comes from SLocation each time, whatever its database row says.
    for (SLocationInfo& location : locations)
        if (location.IsCommon())
            location.SetFolderNoCheck(CommonFolder(kFolderCommonData));
    return locations.size();
}

// Maps a location to its folder for one kind of content. An old-style location is itself the sound
// folder and has nothing else, so other kinds give an empty spec, which
// ConvertLocationsToSubFolders leaves out.
SFileSpec SLibraryMgr::GetLocationSubFolder(const SLocationInfo& location, eFolderLocation kind)
{
    if (location.IsCommon())
        return CommonFolder(kind);
    if (location.IsOldStyle())
        return kind == kFolderSoundFiles ? location.GetFolder() : SFileSpec();
    return SLocation::Get()->GetFolderNoCreate(location.GetFolder(), kind);
}

// Appends to the list without clearing it; clearing is up to the caller, as GetSupportSubFolders
// does.
void SLibraryMgr::ConvertLocationsToSubFolders(eFolderLocation kind, const std::vector<SLocationInfo>& locations,
                                               std::vector<SFileSpec>& folders) const
{
    for (const SLocationInfo& location : locations) {
        const SFileSpec folder = GetLocationSubFolder(location, kind);
        if (folder.IsValid() && !folder.GetPath().IsEmpty())
            folders.push_back(folder);
    }
}

size_t SLibraryMgr::GetSupportSubFolders(eFolderLocation kind, long filter, std::vector<SFileSpec>& folders) const
{
    folders.clear();
    std::vector<SLocationInfo> locations;
    GetSupportLocations(false, locations);
    std::vector<SLocationInfo> kept;
    for (const SLocationInfo& location : locations) {
        // Each filter bit removes a group, and one hit is enough to drop a location. A filter of 0
        // keeps all; kSkipOffline | kSkipReadOnly keeps only those both online and writable;
        // kSkipOnline | kSkipOffline keeps none.
        if (((filter & kSkipOnline) && location.IsOnline()) || ((filter & kSkipOffline) && !location.IsOnline()) ||
            ((filter & kSkipWritable) && location.IsWritable()) || ((filter & kSkipReadOnly) && !location.IsWritable()))
            continue;
        kept.push_back(location);
    }
    ConvertLocationsToSubFolders(kind, kept, folders);
    return folders.size();
}

bool SLibraryMgr::IsSharedStructurePresent(const SFileSpec& folder)
{
    if (!folder.Exists() || !folder.IsFolder())
        return false;
    // All three sub folders must exist; a folder with two of them does not count as having the
    // shared structure.
    for (const eFolderLocation kind : {kFolderEncoding, kFolderLibraries, kFolderSoundFiles}) {
        const SFileSpec sub = SLocation::Get()->GetFolderNoCreate(folder, kind);
        if (!sub.IsValid() || !sub.Exists())
            return false;
    }
    return true;
}

// A name held by the common location counts as free, since only ids above kCommonLocation qualify.
bool SLibraryMgr::IsSubNamePresent(const SString& name) const
{
    SLocationInfo location;
    return m_Database.QueryLocationByRefName(location, name) == SQLITE_OK &&
           location.GetID() > SLocationInfo::kCommonLocation;
}

// Asks for the exact path first, as the cheap case, and only then walks all locations with
// SameFolder. The walk passes over the common location, so callers that care about it compare with
// the common folder themselves, as CanAddFolder and IsSupportFolder do.
bool SLibraryMgr::GetLocationByPath(const SString& path, SLocationInfo& location) const
{
    location.SetID(SLocationInfo::kNoLocation);
    if (path.IsEmpty())
        return false;
    if (m_Database.QueryLocationByPath(location, path) == SQLITE_OK && location.IsValid())
        return true;
    // A path stored with or without its closing "/" is the same folder.
    std::vector<SLocationInfo> locations;
    if (m_Database.QueryLocations(locations) != SQLITE_OK)
        return false;
    const SFileSpec folder(path, true);
    for (const SLocationInfo& candidate : locations)
        if (candidate.GetID() > SLocationInfo::kCommonLocation && SameFolder(candidate.GetFolder(), folder)) {
            location = candidate;
            return true;
        }
    return false;
}

bool SLibraryMgr::GetLocationByID(long id, SLocationInfo& location) const
{
    location.SetID(SLocationInfo::kNoLocation);
    // Ids below 1 are turned away without a query.
    if (id < 1)
        return false;
    return m_Database.QueryLocationById(location, id) == SQLITE_OK && location.IsValid();
}

bool SLibraryMgr::IsLibraryVolumeName(const SString& volumeName) const
{
    if (volumeName.IsEmpty())
        return false;
    SLibraryInfo library;
    return m_Database.QueryLibByVolumeName(library, volumeName) == SQLITE_OK && library.GetID() != 0;
}

// Tells whether a folder may become a new location. Both kinds are refused when they are the
// matching common folder or already listed; a plain folder, which will itself hold the sounds,
// must pass two more tests.
bool SLibraryMgr::CanAddFolder(const SFileSpec& folder, bool plainFolder) const
{
    if (plainFolder ? SameFolder(folder, CommonFolder(kFolderSoundFiles))
                    : SameFolder(folder, CommonFolder(kFolderCommonData)))
        return false;
    SLocationInfo existing;
    if (GetLocationByPath(folder.GetPath(), existing))
        return false;
    if (!plainFolder)
        return true;
    // A folder that does not exist yet passes here. An existing read-only one passes only when it
    // already carries the shared structure.
    if (folder.Exists() && !folder.IsWritable() && !IsSharedStructurePresent(folder))
        return false;
    // Plain folders on a network volume are refused; a folder whose volume is unknown is let
    // through.
    const std::optional<SLibraryVolume> volume = m_Volumes->VolumeOf(folder);
    return !(volume && volume->network);
}

bool SLibraryMgr::AddSupportFolder(const SFileSpec& folder, bool temporary, SResult* result) const
{
    return AddSupportFolder(folder, false, temporary, result);
}

bool SLibraryMgr::AddSupportFolder(const SFileSpec& folder, bool plainFolder, bool temporary, SResult* result) const
{
    const std::optional<SLibraryVolume> volume = m_Volumes->VolumeOf(folder);
    // This test comes before the look-up of existing locations, so a folder on a volume labelled
    // like a library is refused even if it is already listed.
    if (volume && IsLibraryVolumeName(volume->label)) {
        SResult::Set(result, kResultLibraryVolume, "SM_CANT_BE_CDROM_PATH");
        return false;
    }
    SLocationInfo existing;
    // An already listed folder counts as success and its row stays as it is: the plainFolder and
    // temporary arguments have no effect on it.
    if (GetLocationByPath(folder.GetPath(), existing))
        return true;
    if (!CanAddFolder(folder, plainFolder)) {
        SResult::Set(result, kResultCannotAddFolder, "SM_CANT_ADD_SHARED_FOLDER");
        return false;
    }
    // The name is built from the volume's label, else from the folder's own name, else from a
    // fixed word, so it is never empty. UpdateAllLocationsStatuses later hands this name to
    // Relocate when the folder is gone.
    SString base = volume ? volume->label : SString();
    if (base.IsEmpty())
        base = FolderStem(folder);
    if (base.IsEmpty())
        base = SString(u"SubFolder");
    SString refName = base;
    // Counts up until the name is free: with "Disk" and "Disk_1" taken, the new location becomes
    // "Disk_2".
    for (int32_t counter = 1; IsSubNamePresent(refName); ++counter)
        refName = base + SString(u"_") + SString(counter);

    SLocationInfo location;
    // Trimming before adding "/" gives stored paths one common form, which helps the exact look-up
    // in GetLocationByPath.
    location.SetFolder(SFileSpec(SLibraryVolumes::Trimmed(folder.GetPath()) + SString(u"/"), true));
    location.SetOldStyle(plainFolder);
    location.SetTemporary(temporary);
    location.SetRefName(refName);
    if (m_Database.AddLocation(location) != SQLITE_OK) {
        SResult::Set(result, kResultCannotAddFolder, "SM_CANT_ADD_SHARED_FOLDER");
        return false;
    }
    return true;
}

bool SLibraryMgr::RemoveLocation(const SLocationInfo& location, SResult* result) const
{
    // The common location holds the common sound folder; neither can go.
    if (location.IsCommon() || SameFolder(location.GetFolder(), CommonFolder(kFolderSoundFiles))) {
        SResult::Set(result, kResultCommonSoundFolder, "LIBMGR_CANNOT_REMOVE_COMMON_SOUND_FOLDER");
        return false;
    }
    // The default location has to be changed before it can be removed. The result is filled only
    // for these two refusals; a failed database call returns false and leaves it untouched.
    if (IsDefaultLocation(location)) {
        SResult::Set(result, kResultDefaultLocation, "LIBMGR_CANNOT_REMOVE_TARGET_SOUND_FOLDER");
        return false;
    }
    return m_Database.RemoveLocation(location.GetID()) == SQLITE_OK;
}

bool SLibraryMgr::UpdateLocation(const SLocationInfo& location) const
{
    return m_Database.UpdateLocation(location) == SQLITE_OK;
}

bool SLibraryMgr::SetDefaultLocation(SLocationInfo& location) const
{
    // No location means the common one, and the caller's object is changed to say so.
    if (location.GetID() == SLocationInfo::kNoLocation)
        location.SetID(SLocationInfo::kCommonLocation);
    // A temporary location may be dropped by UpdateAllLocationsStatuses as soon as its folder is
    // missing, so it cannot serve as the default.
    if (location.IsTemporary())
        return false;
    return m_Database.SetDefaultLocation(location.GetID()) == SQLITE_OK;
}

bool SLibraryMgr::IsDefaultLocation(const SLocationInfo& location) const
{
    // The comparison is with the default in effect: while the stored one is offline or read-only,
    // GetDefaultLocation answers with the common location instead.
    return location.GetID() == GetDefaultLocation().GetID();
}

bool SLibraryMgr::IsDefaultFolderShared() const
{
    return !GetDefaultLocation().IsOldStyle();
}

bool SLibraryMgr::IsSharedFolder(const SFileSpec& folder) const
{
    SLocationInfo location;
    return GetLocationByPath(folder.GetPath(), location) && !location.IsOldStyle();
}

bool SLibraryMgr::IsSupportFolder(const SFileSpec& folder) const
{
    return SameFolder(folder, CommonFolder(kFolderCommonData)) || IsSharedFolder(folder);
}

bool SLibraryMgr::IsSharedFolderWritable(const SFileSpec& folder, bool useDatabase) const
{
    // Without the database the folder itself is asked. With it, the flag last recorded for the
    // location decides, and an unlisted folder counts as not writable.
    if (!useDatabase)
        return folder.IsWritable();
    SLocationInfo location;
    return GetLocationByPath(folder.GetPath(), location) && location.IsWritable();
}

bool SLibraryMgr::IsAcceptableAsSharedFolder(const SFileSpec& folder) const
{
    // A read-only folder is still acceptable when the shared structure is there, because its
    // content can be read.
    return folder.IsWritable() || IsSharedStructurePresent(folder);
}

bool SLibraryMgr::IsAcceptableAsDefaultFolder(const SFileSpec& folder, bool useDatabase) const
{
    // The common data folder is accepted before any look-up or write test; other folders must be
    // listed, permanent and writable.
    if (SameFolder(folder, CommonFolder(kFolderCommonData)))
        return true;
    SLocationInfo location;
    return GetLocationByPath(folder.GetPath(), location) && !location.IsTemporary() &&
           IsSharedFolderWritable(folder, useDatabase);
}

// Brings the recorded online and writable flags in line with the disk. The return value says only
// whether a temporary location was removed, not whether a flag changed. Entries are added to
// missing without clearing it first.
bool SLibraryMgr::UpdateAllLocationsStatuses(std::vector<SLocationInfo>* missing) const
{
    std::vector<SLocationInfo> locations;
    GetSupportLocations(false, locations);
    bool removed = false;
    for (SLocationInfo& location : locations) {
        if (location.GetID() <= SLocationInfo::kCommonLocation)
            continue;
        bool changed = false;
        SFileSpec folder = location.GetFolder();
        // A missing folder gets one chance to be found elsewhere. On success folder holds the new
        // place, and the tests below work on that.
        if (!folder.Exists() && m_Volumes->Relocate(folder, location.GetRefName())) {
            location.SetFolderNoCheck(folder);
            changed = true;
        }
        const bool found = folder.Exists();
        // A temporary location disappears with its folder, while a permanent one stays in the list
        // as offline. The temporary one is not reported as missing.
        if (!found && location.IsTemporary()) {
            if (m_Database.RemoveLocation(location.GetID()) == SQLITE_OK)
                removed = true;
            continue;
        }
        // The copy is taken before the flags change, so it still shows the online state recorded
        // until now.
        if (!found && missing)
            missing->push_back(location);
        if (location.IsOnline() != found) {
            location.SetOnline(found);
            changed = true;
        }
        // A missing folder is never writable, so going offline clears both flags.
        const bool writable = found && folder.IsWritable();
        if (location.IsWritable() != writable) {
            location.SetWritable(writable);
            changed = true;
        }
        // All changes to a location go out in one write, and an unchanged location causes none.
        if (changed)
            m_Database.UpdateLocation(location);
    }
    return removed;
}

// ---------------------------------------------------------------------------------------------------------
// Default location and folders

SLocationInfo SLibraryMgr::GetDefaultLocation() const
{
    SLocationInfo location;
    // The stored default counts only while it is valid, online and writable. If it sits on an
    // unplugged drive, the common location stands in and the stored choice is not altered, so it
    // takes effect again once the drive is recorded as online.
    if (!(m_Database.QueryLocationByDefault(location) == SQLITE_OK && location.IsValid() && location.IsOnline() &&
          location.IsWritable())) {
        // Starts from a fresh object so that nothing of the rejected default remains in the
        // fallback.
        location = SLocationInfo();
        if (m_Database.QueryLocationById(location, SLocationInfo::kCommonLocation) != SQLITE_OK)
            return SLocationInfo();
    }
    if (location.IsCommon())
        location.SetFolder(CommonFolder(kFolderCommonData));
    return location;
}

SFileSpec SLibraryMgr::GetDefaultFolder(bool* oldStyle) const
{
    if (oldStyle)
        *oldStyle = false;
    const SLocationInfo location = GetDefaultLocation();
    if (location.GetID() > SLocationInfo::kCommonLocation) {
        if (oldStyle)
            *oldStyle = location.IsOldStyle();
        return location.GetFolder();
    }
    return CommonFolder(kFolderCommonData);
}

// Picks the folder for new content of one kind. A shared default gives its own sub folder. An
// old-style default gives its folder for sound files only; for kFolderLibraries, say, the common
// folder is returned. The shared flag is true only in the first case.
SFileSpec SLibraryMgr::GetDefaultSubFolder(eFolderLocation kind, bool* shared) const
{
    if (shared)
        *shared = false;
    const SLocationInfo location = GetDefaultLocation();
    if (location.GetID() > SLocationInfo::kCommonLocation && !location.IsOldStyle()) {
        if (shared)
            *shared = true;
        return SLocation::Get()->GetFolder(location.GetFolder(), kind);
    }
    if (location.GetID() > SLocationInfo::kCommonLocation && kind == kFolderSoundFiles)
        return location.GetFolder();
    return CommonFolder(kind);
}

// ---------------------------------------------------------------------------------------------------------
// Cue status

bool SLibraryMgr::UpdateUserInfoForLocationIdAndPath(long cueId, long locationId, const SFileSpec& path, bool notify)
{
    if (m_Database.SetLocationIdAndPath(cueId, locationId, path, false) != SQLITE_OK)
        return false;
    // Observers hear of the change only after the write has succeeded. The reload of the cue's
    // object is requested even when notify is false; only the list-wide message depends on it.
    if (!IsMyChangesDisabled()) {
        RequestLoadUIObject(cueId);
        if (notify)
            Changed(kCueListsChanged, true);
    }
    return true;
}

// True means the cue was found again at a new place. False covers several cases: checked already,
// file still where recorded, or not found, so callers look at HasLocation to tell them apart.
bool SLibraryMgr::VerifyAndUpdateCueStatus(SCueInfo& cue)
{
    if (cue.GetLocationRecentlyVerified())
        return false;
    // Set before the search, so a cue that cannot be found does not cause another walk through the
    // folders while the flag stands.
    cue.SetLocationRecentlyVerified(true);
    if (cue.HasLocation()) {
        if (cue.GetPath().IsValid() && cue.GetPath().Exists())
            return false;
        // The stale place is cleared in the record and the database before the search, so a cue
        // that is not found ends up without a location.
        cue.SetLocationIDAndPath(SLocationInfo::kNoLocation, SFileSpec(), this);
    }
    return UpdateCueLocation(cue);
}

bool SLibraryMgr::UpdateCueLocation(SCueInfo& cue)
{
    SCueFileList records;
    if (!GetFilesForCue(cue.GetID(), records))
        return false;
    std::set<SString> names;
    // Stems are compared without extension or case, so a recorded "Take1.wav" matches a file
    // "TAKE1.KDS" on disk.
    for (const SCueFilePtr& record : records)
        names.insert(LowerStem(record->GetFileName()));
    if (names.empty())
        return false;
    std::vector<SLocationInfo> locations;
    GetSupportLocations(true, locations);
    // The first location with a match wins, in the order the query returned them; later ones are
    // not read.
    for (const SLocationInfo& location : locations) {
        SFolder folder(GetLocationSubFolder(location, kFolderSoundFiles));
        std::vector<SFileSpec> files;
        folder.GetFiles(files, true);
        // Points into files, so that vector must not change until the match has been used. The
        // loop does not stop at a hit: among several matches in one location, the last listed is
        // taken.
        const SFileSpec* match = nullptr;
        for (const SFileSpec& file : files)
            if (IsCueAudioFile(file) && names.count(LowerStem(file.GetFileName())))
                match = &file;
        if (match)
            return cue.SetLocationIDAndPath(location.GetID(), *match, this);
    }
    return false;
}

bool SLibraryMgr::ScopeIncludesLayers(SLibSQLDatabase::eScope scope)
{
    return scope == SLibSQLDatabase::kLayers || scope == SLibSQLDatabase::kMainAndLayers;
}

bool SLibraryMgr::ScopeIncludesMainTrack(SLibSQLDatabase::eScope scope)
{
    return scope == SLibSQLDatabase::kMainTrack || scope == SLibSQLDatabase::kMainAndLayers;
}

// Builds the paths without looking at the disk; RemoveCues tests them for existence. A cue that is
// not MLM or has no path gives 0 and an empty list.
size_t SLibraryMgr::GetLayerPaths(const SCueInfo& cue, std::vector<SFileSpec>& paths) const
{
    paths.clear();
    if (!cue.IsMLM() || !cue.GetPath().IsValid() || cue.GetPath().GetPath().IsEmpty())
        return 0;
    SCueFileList layers;
    if (!GetLayersForCue(cue.GetID(), layers))
        return 0;
    const SString extension = cue.GetPath().GetFileNameExtension();
    for (const SCueFilePtr& layer : layers) {
        // A layer lies beside the cue's file: a name from the catalogue that would lead elsewhere names none.
        if (!layer || !SFileSpec::IsNameWithinFolder(layer->GetFileName()))
            continue;
        // Starts from the cue's path to keep its folder, then swaps the name and gives it the
        // cue's extension: beside "/S/Take.kds", a layer recorded as "Take_A.wav" becomes
        // "/S/Take_A.kds".
        SFileSpec path = cue.GetPath();
        path.SetFileName(layer->GetFileName());
        path.SetFileNameExtension(extension);
        paths.push_back(path);
    }
    return paths.size();
}

// Deletes the audio the scope names and returns false only when a deletion failed. Cues that were
// declined or have no location are passed over and do not affect the result.
bool SLibraryMgr::RemoveCues(std::vector<SCueInfo>& cues, SLibSQLDatabase::eScope scope, const SConfirmCue& confirm)
{
    bool allDeleted = true;
    for (SCueInfo& cue : cues) {
        // Comes first so that a moved file is deleted at its present place and a vanished one
        // loses its location.
        VerifyAndUpdateCueStatus(cue);
        // A purchased cue needs an explicit yes: without a confirm function it is skipped, just as
        // if the answer were no.
        if (cue.IsPurchased() && !(confirm && confirm(cue)))
            continue;
        if (!cue.HasLocation())
            continue;
        std::vector<SFileSpec> doomed;
        if (ScopeIncludesMainTrack(scope) && cue.GetPath().Exists())
            doomed.push_back(cue.GetPath());
        if (ScopeIncludesLayers(scope)) {
            std::vector<SFileSpec> layers;
            GetLayerPaths(cue, layers);
            for (const SFileSpec& layer : layers)
                if (layer.Exists())
                    doomed.push_back(layer);
        }
        // Stretched copies are made from the cue's audio: they go with it.
        if (!cue.DeleteStretchedFiles())
            allDeleted = false;
        // Nothing of the chosen scope is on disk, so the recorded location stays as it is.
        if (doomed.empty())
            continue;
        // After a failed deletion the location is kept, because the main file may still be there.
        if (SFileOps(doomed).Delete(nullptr) != 0) {
            allDeleted = false;
            continue;
        }
        // A cue keeps its location while its main file stays.
        if (ScopeIncludesMainTrack(scope) && UpdateUserInfoForLocationIdAndPath(cue.GetID(), SLocationInfo::kNoLocation,
                                                                                SFileSpec(), cue.IsPurchased())) {
            // The caller's object follows only once the database has accepted the change, so the
            // two agree. With a scope of layers alone, neither is touched.
            cue.SetLocationID(SLocationInfo::kNoLocation);
            cue.SetPath(SFileSpec());
            cue.SetOnline(false);
        }
    }
    return allDeleted;
}

bool SLibraryMgr::RemoveCues(const SLibraryInfo& library, SLibSQLDatabase::eScope scope, const SConfirmCue& confirm)
{
    if (!library.IsValid())
        return false;
    // The cues are loaded into a local list, so the new state reaches the caller through the
    // database, not through objects it already holds.
    std::vector<SCueInfo> cues;
    if (!GetCuesFromLibraryID(library.GetID(), cues))
        return false;
    return RemoveCues(cues, scope, confirm);
}

bool SLibraryMgr::RemoveLibrary(SLibraryInfo& library)
{
    if (!library.IsValid() || !library.IsOwned())
        return false;
    // The database goes first, then the object, then the message, so observers that react find the
    // new state. Only ownership changes here; the cues' audio is removed by RemoveCues.
    if (!SetLibOwned(library.GetID(), false))
        return false;
    library.SetOwnedNoDBUpdate(false);
    Changed(kLibraryChanged, true);
    return true;
}
