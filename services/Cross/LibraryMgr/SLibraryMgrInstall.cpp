#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <sqlite3.h>

#include "REVOBase.h"
#include "REVODatabase.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SDatabaseLock.h"
#include "SFileOps.h"
#include "SFileSignature.h"
#include "SFileVersioner.h"
#include "SFolder.h"
#include "SLibraryMgr.h"
#include "SLibraryXMLDefs.h"
#include "SLocation.h"
#include "SLog.h"
#include "SRunModeInfo.h"
#include "SUserPrefs.h"

std::atomic<bool> SLibraryMgr::s_bInstallingHD{false};

namespace {

const char16_t* const kEnablerFolder = u"Library Enablers";
const char16_t* const kInstallFolder = u"Orvalon Files";
const char16_t* const kLibraryDriveFolder = u"Tenorfield Pro Files";

SFileSpec SubFolder(const SFileSpec& root, const char16_t* name)
{
    SFileSpec folder = root;
    folder.AppendToPath(SString(name), true);
    return folder;
}

bool ThreadMayWork()
{
    return SDatabaseLock::Get()->ThreadHasAccess();
}

// Every file below a folder, sub-folders included.
std::vector<SFileSpec> FilesBelow(const SFileSpec& folder)
{
    std::vector<SFileSpec> files;
    SFolder(folder).GetFiles(files, true);
    return files;
}

// Whether two files hold the same bytes (both readable).
bool SameContent(const SFileSpec& a, const SFileSpec& b)
{
    SFileSignature::Digest digestA{};
    SFileSignature::Digest digestB{};
    uint64_t lengthA = 0;
    uint64_t lengthB = 0;
    return SFileSignature::DigestFile(a, digestA, lengthA) && SFileSignature::DigestFile(b, digestB, lengthB) &&
           lengthA == lengthB && digestA == digestB;
}

// Copies the starter library's audio from the shipped folder into target; true when every file was copied.
bool CopyStarterAudio(const SFileSpec& folder, const SFileSpec& target)
{
    bool copied = true;
    for (const SFileSpec& file : FilesBelow(SubFolder(folder, u"Sound Files")))
        if (SLibraryMgr::IsCueAudioFile(file))
            copied = SFileOps(std::vector<SFileSpec>{file})
                             .CopyRenameNoUI(SLibraryMgr::FileInFolder(target, file.GetFileName())) == 0 &&
                     copied;
    return copied;
}

// The library's own database in a folder: its block file name with extension "OVDB" in either case.
SFileSpec LibraryDatabaseIn(const SFileSpec& folder, const SLibraryInfo& library)
{
    const SFileSpec upper = SLibraryMgr::FileInFolder(folder, library.GetBlockingFileName() + u".OVDB");
    return upper.Exists() ? upper : SLibraryMgr::FileInFolder(folder, library.GetBlockingFileName() + u".ovdb");
}

} // namespace

SLibraryMgr::eVolumeKind SLibraryMgr::ClassifyVolume(const SLibraryVolume& volume)
{
    const SFileSpec install = SubFolder(volume.root, kInstallFolder);
    if (install.Exists() && install.IsFolder())
        return kInstallationDrive;
    const SFileSpec shared = SubFolder(volume.root, kLibraryDriveFolder);
    if (shared.Exists() && shared.IsFolder())
        return kLibraryDrive;
    return kOtherVolume;
}

bool SLibraryMgr::DetectNewLibraries(bool askIfNone, const SInstallPrompts& prompts, SResult* result,
                                     const std::atomic<bool>* keepRunning)
{
    if (!ThreadMayWork())
        return false;
    const auto start = std::chrono::steady_clock::now();
    bool added = false;
    for (const SLibraryVolume& volume : m_Volumes->GetVolumes()) {
        if (keepRunning && !keepRunning->load(std::memory_order_acquire))
            return added;
        added = DetectAndAddLibrary(volume, prompts, result) || added;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    char text[64];
    std::snprintf(text, sizeof(text), "%0.2f sec to scan volumes", elapsed.count());
    SLog::Get()->Log(text);
    if (added || !askIfNone || !prompts.chooseEnablerFile)
        return added;
    const SFileSpec chosen = prompts.chooseEnablerFile();
    if (!chosen.IsValid() || !chosen.Exists())
        return false;
    return DetectAndAddLibrary(chosen, nullptr, prompts, result);
}

bool SLibraryMgr::DetectAndAddLibrary(const SLibraryVolume& volume, const SInstallPrompts& prompts, SResult* result)
{
    if (!ThreadMayWork())
        return false;
    switch (ClassifyVolume(volume)) {
    case kInstallationDrive:
        if (!IsInstallingHD())
            return InstallOrvalonHD(SubFolder(volume.root, kInstallFolder), prompts);
        return false;
    case kLibraryDrive: {
        const bool added = AddSupportFolder(SubFolder(volume.root, kLibraryDriveFolder), false, true, nullptr);
        BuildWorkingLibraryFile(nullptr);
        return added;
    }
    case kOtherVolume:
        break;
    }
    const SFileSpec enablers = SubFolder(volume.root, kEnablerFolder);
    SLibraryInfo library;
    if (enablers.Exists())
        GetLibraryFromEnablerFolder(enablers, library);
    if (!library.IsValid())
        GetLibraryFromVolumeName(volume.label, library);
    if (!library.IsValid())
        return false;
    // An instance on a worker thread leaves the message to the interface thread's next tick.
    if (IsMyChangesDisabled())
        SBroadcast::Get()->BroadcastGlobal(kMsgCDMounted, true, nullptr, nullptr);
    else
        SBroadcast::Get()->BroadcastGlobal(kMsgCDMounted, nullptr, nullptr);
    if (library.IsOwned())
        return false;
    return DetectAndAddLibrary(enablers, &library, prompts, result);
}

bool SLibraryMgr::DetectAndAddLibrary(const SFileSpec& fileOrFolder, const SLibraryInfo* given,
                                      const SInstallPrompts& prompts, SResult* result, const SRunModeInfo* runMode)
{
    if ((runMode && runMode->GetSuspendBlockingUI()) || !ThreadMayWork())
        return false;
    const SFileSpec defaultFolder = GetDefaultFolder();
    if (!defaultFolder.IsValid() || !defaultFolder.Exists()) {
        SResult::Set(result, kResultDefaultOffline, "LIBUSERDATA_DEFAULT_SUPPORT_OFFLINE");
        return false;
    }
    SLibraryInfo library;
    if (given) {
        library = *given;
    } else {
        if (fileOrFolder.IsFile())
            GetLibraryFromEnablerFile(fileOrFolder, library);
        else
            GetLibraryFromEnablerFolder(fileOrFolder, library);
        if (!library.IsValid()) {
            const std::optional<SLibraryVolume> volume = m_Volumes->VolumeOf(fileOrFolder);
            if (volume)
                GetLibraryFromVolumeName(volume->label, library);
        }
    }
    if (!library.IsValid() || library.IsOwned())
        return false;

    // The user does not own the library yet: the licence shown is the one that applies before a library is
    // bought or added (its purchase licence), never the owner's. That of a library not yet in the catalogue
    // comes from its own file; nothing of that file is merged before the user accepted it.
    const SFileSpec enablerPath = fileOrFolder.IsFile() ? fileOrFolder.GetSpecNoFileName() : fileOrFolder;
    SString licence;
    SLibraryInfo known;
    m_Database.QueryLibById(known, library.GetID());
    if (known.IsValid()) {
        GetLicenseFromCode(library.GetPurchaseLicenseCode(), licence);
    } else {
        SLibraryInfo inFile;
        m_Database.QueryLibInFile(inFile, LibraryDatabaseIn(enablerPath, library), library.GetBlockingFileName(),
                                  &licence);
    }
    if (licence.IsEmpty())
        licence = GetLicenseAgreementError();
    if (!prompts.acceptLicence || !prompts.acceptLicence(library.GetName(), licence))
        return false;

    if (!AddLibrary(library, enablerPath))
        return false;
    if (prompts.copyAudio && prompts.copyAudio(library.GetName())) {
        const short copied = CopyCues(library, prompts.askForMedia);
        if (copied != 0)
            SResult::Set(result, kResultAudioCopyFailed, "AdCp");
    }
    Changed(kLibraryChanged, true);
    return true;
}

bool SLibraryMgr::AddLibrary(SLibraryInfo& library, const SFileSpec& enablerPath)
{
    if (!library.IsValid())
        return false;
    SLibraryInfo known;
    m_Database.QueryLibById(known, library.GetID());
    if (!known.IsValid()) {
        if (m_Database.ImportLibraryDatabase(LibraryDatabaseIn(enablerPath, library), library.GetID()) != SQLITE_OK)
            return false;
    }
    // A disc known by its name alone has no enabler files to bring in.
    if (enablerPath.Exists() && !TransferEnablerFiles(library, true, &enablerPath, nullptr))
        return false;
    if (!SetLibOwned(library.GetID(), true))
        return false;
    library.SetOwnedNoDBUpdate(true);
    SynchronizeAllSupportOfType(SString(u"PWX"), kFolderEncoding, nullptr);
    SynchronizeAllSupportOfType(SString(u"OVDB"), kFolderLibraries, nullptr);
    return true;
}

bool SLibraryMgr::TransferEnablerFiles(const SLibraryInfo& library, bool copy, const SFileSpec* source,
                                       const SFileSpec* target) const
{
    SLocation* location = SLocation::Get();
    const SFileSpec libraries =
        target ? location->GetFolderNoCreate(*target, kFolderLibraries) : GetDefaultSubFolder(kFolderLibraries);
    const SFileSpec encoding =
        target ? location->GetFolderNoCreate(*target, kFolderEncoding) : GetDefaultSubFolder(kFolderEncoding);
    SFileSpec from = libraries;
    if (copy) {
        if (!source || !source->Exists())
            return false;
        from = source->IsFile() ? source->GetSpecNoFileName() : *source;
    }
    const SString name = library.GetBlockingFileName();
    if (name.IsEmpty())
        return true;
    const SFileSpec ovdb = LibraryDatabaseIn(from, library);
    if (ovdb.Exists()) {
        if (copy) {
            // Whatever lies in the libraries folder is merged at the next start: a library's database gets
            // there only when it holds that library's rows alone, known library or not.
            if (m_Database.CheckLibraryDatabase(ovdb, library.GetID()) != SQLITE_OK)
                return false;
            if (SFileOps(std::vector<SFileSpec>{ovdb}).CopyRenameNoUI(FileInFolder(libraries, ovdb.GetFileName())) != 0)
                return false;
        } else if (SFileOps(std::vector<SFileSpec>{ovdb}).Delete(nullptr) != 0) {
            return false;
        }
    }
    if (copy) {
        for (const char16_t* extension : {u".PWX", u".pwx"}) {
            const SFileSpec block = FileInFolder(from, name + extension);
            if (!block.Exists())
                continue;
            const SFileSpec installed = FileInFolder(encoding, block.GetFileName());
            if (!installed.Exists() || SFileVersioner::CompareVersions(block, installed) == SFileVersioner::kAIsNewer)
                if (SFileOps(std::vector<SFileSpec>{block}).CopyRenameNoUI(installed) != 0)
                    return false;
            break;
        }
    }
    return true;
}

bool SLibraryMgr::IsLibraryVolume(const SLibraryVolume& volume) const
{
    SLibraryInfo library;
    return m_Database.QueryLibByVolumeName(library, volume.label) == SQLITE_OK && library.IsValid();
}

bool SLibraryMgr::IsOrvalonCDLibrary(const SLibraryVolume& volume)
{
    const SFileSpec enablers = SubFolder(volume.root, kEnablerFolder);
    SLibraryInfo library;
    if (enablers.Exists())
        return GetLibraryFromEnablerFolder(enablers, library) && library.IsValid();
    return IsLibraryVolume(volume);
}

bool SLibraryMgr::InstallOrvalonHD(const SFileSpec& driveFolder, const SInstallPrompts& prompts)
{
    SLocation* location = SLocation::Get();
    const SFileSpec encoding = location->GetFolderNoCreate(driveFolder, kFolderEncoding);
    const SFileSpec libraries = location->GetFolderNoCreate(driveFolder, kFolderLibraries);
    const SFileSpec sounds = location->GetFolderNoCreate(driveFolder, kFolderSoundFiles);
    for (const SFileSpec* folder : {&encoding, &libraries, &sounds})
        if (!folder->IsValid() || !folder->Exists())
            return false;

    // The formats are named by the folder holding the drive folder; one of several is reduced to the
    // standard rate.
    const std::filesystem::path drive(SLibraryVolumes::Trimmed(driveFolder.GetPath()).ToUTF8());
    std::vector<SString> formats{SString::FromUTF8(drive.parent_path().filename().string())};
    if (formats.size() >= 2) {
        for (const char16_t* preferred : {u"48k", u"44k"}) {
            if (std::find(formats.begin(), formats.end(), SString(preferred)) != formats.end()) {
                formats = {SString(preferred)};
                break;
            }
        }
    }
    if (!prompts.chooseFormat || !prompts.chooseFormat(SString(u"LIBMGR_HD_INSTALL"), formats))
        return false;

    CopyFilesWithVersionChecking(FilesBelow(encoding), GetDefaultSubFolder(kFolderEncoding));
    // The drive's catalogues join the user's; the user's working database (with the favourites, notes,
    // locations and ownership in it) is never replaced by the drive's (CopyFilesWithVersionChecking).
    CopyFilesWithVersionChecking(FilesBelow(libraries), GetDefaultSubFolder(kFolderLibraries));
    const SFileSpec soundTarget = GetDefaultSubFolder(kFolderSoundFiles);
    bool allCopied = true;
    for (const SFileSpec& file : FilesBelow(sounds))
        allCopied =
            SFileOps(std::vector<SFileSpec>{file}).CopyRenameNoUI(FileInFolder(soundTarget, file.GetFileName())) == 0 &&
            allCopied;
    s_bInstallingHD.store(true, std::memory_order_release);
    m_Database.Update(true);
    StartLibMgrThread();
    s_bInstallingHD.store(false, std::memory_order_release);
    Changed(kLibraryChanged, true);
    return allCopied;
}

bool SLibraryMgr::MigrateUserData(long type, const SRunModeInfo* runMode, SResult* result)
{
    const char16_t* fileName = nullptr;
    const char16_t* folderPath = nullptr;
    if (type == kMigrateFromVersion3) {
        fileName = u"UserData.KXL";
        folderPath = u"/Libraries/SoundFolders/SoundFolder";
    } else if (type == kMigrateFromVersion4) {
        fileName = u"UserData4.kxl";
        folderPath = u"/Libraries/SharedFolders/SharedFolder";
    } else {
        return false;
    }
    const SFileSpec file = FileInFolder(SLocation::Get()->GetFolder(kFolderLibraries), SString(fileName));
    if (!file.Exists())
        return true;
    REVODatabase document;
    if (!document.Open(&file))
        return false;
    REVOBase access(&document, document.GetDocumentRootNode());

    std::vector<xercesc::DOMNode*> nodes;
    access.Query(SString(folderPath));
    access.GetQueryResults(nodes);
    for (xercesc::DOMNode* node : nodes) {
        SString path = access.GetValueString(node);
        path.Trim(u" \t\r\n");
        if (path.IsEmpty())
            continue;
        const SFileSpec folder(path, true);
        SLocationInfo known;
        if (m_Database.QueryLocationByPath(known, folder.GetPath()) == SQLITE_OK && known.GetID() != 0)
            continue;
        if (type == kMigrateFromVersion3) {
            AddSupportFolder(folder, true, false, result);
            continue;
        }
        const bool plain =
            access.GetAttributeString(SString(u"soundFileFolder"), node).CompareIgnoreCase(SString(u"true")) == 0;
        if (!AddSupportFolder(folder, plain, false, result))
            continue;
        if (access.GetAttributeString(SString(u"default"), node).CompareIgnoreCase(SString(u"true")) == 0) {
            SLocationInfo added;
            if (m_Database.QueryLocationByPath(added, folder.GetPath()) == SQLITE_OK && added.GetID() != 0)
                SetDefaultLocation(added);
        }
    }

    nodes.clear();
    access.Query(SString(u"/Libraries/Library"));
    access.GetQueryResults(nodes);
    for (xercesc::DOMNode* node : nodes) {
        const eFormatType status = StringToFormat(access.GetAttributeString(SString(u"status"), node));
        const long libraryId = access.GetAttributeString(SString(u"LibID"), node).GetLongValue();
        if (libraryId > 0 && status != kFormatUndefined && status != kFormatUserFile)
            SetLibOwned(libraryId, true);
    }

    nodes.clear();
    access.Query(SString(u"/Libraries/Library/Cue"));
    access.GetQueryResults(nodes);
    for (xercesc::DOMNode* node : nodes) {
        const long cueId = access.GetAttributeString(SString(u"UID"), node).GetLongValue();
        if (cueId <= 0)
            continue;
        if (access.GetAttributeString(SString(u"favorite"), node) == u"Yes")
            SetFavorite(cueId, true);
        xercesc::DOMNode* notesNode = access.FindOneOf(SString(u"UserNotes"), node);
        const SString notes = notesNode ? access.GetValueString(notesNode) : SString();
        if (notes.IsEmpty())
            continue;
        SCueInfo cue;
        if (GetCueFromID(cueId, cue) && cue.IsValid() && cue.GetUserNotes().IsEmpty())
            SetUserNotes(cueId, notes);
    }
    (void)runMode;
    return true;
}

bool SLibraryMgr::MigrateUserDataOnce(const SRunModeInfo* runMode, SResult* result)
{
    SUserPrefs* prefs = SUserPrefs::Get();
    if (prefs->GetUserDataMigrated())
        return true;
    if (!MigrateUserData(kMigrateFromVersion4, runMode, result))
        return false;
    return prefs->SetUserDataMigrated(true);
}

bool SLibraryMgr::InstallStarterLibrary(const SFileSpec& folder, SResult* result)
{
    std::vector<SLibraryInfo> owned;
    if (!IsDatabaseOpen() || GetLibrariesOwned(owned) > 0)
        return false;
    const SFileSpec enablers = SubFolder(folder, kEnablerFolder);
    SLibraryInfo library;
    if (!enablers.Exists() || !GetLibraryFromEnablerFolder(enablers, library))
        return false;
    // The library worker stops for the install and lists the sound folders anew after it, as after any install:
    // it must not write what it listed of the sound-files folder before the audio came (it would record the cues
    // at no location), and the install's own writes must not wait on the worker's, sleeping in the database's
    // busy handler on this thread.
    const bool workerWasRunning = IsLibMgrThreadRunning();
    StopLibMgrThread();
    // The program's own music under the program's own licence: there is nothing to ask.
    SInstallPrompts prompts;
    prompts.acceptLicence = [](const SString&, const SString&) { return true; };
    if (!DetectAndAddLibrary(enablers, nullptr, prompts, result)) {
        if (workerWasRunning)
            StartLibMgrThread();
        return false;
    }

    // Its audio goes into the default sound-files folder, where the cues are found by their file names.
    const bool copied = CopyStarterAudio(folder, GetDefaultSubFolder(kFolderSoundFiles));
    std::vector<SCueInfo> cues;
    GetCuesFromLibraryID(library.GetID(), cues);
    for (SCueInfo& cue : cues)
        VerifyAndUpdateCueStatus(cue);
    if (workerWasRunning)
        StartLibMgrThread();
    Changed(kLibraryChanged, true);
    return copied;
}

bool SLibraryMgr::ProvideStarterCatalogue(const SFileSpec& folder)
{
    const auto isDatabase = [](const SFileSpec& file) {
        SString extension = file.GetFileNameExtension();
        extension.MakeUpper();
        return extension == u"OVDB";
    };
    const SFileSpec libraries = SLocation::Get()->GetFolder(kFolderLibraries);
    const std::vector<SFileSpec> installed = FilesBelow(libraries);
    const bool newUser = std::none_of(installed.begin(), installed.end(), isDatabase);
    for (const SFileSpec& file : FilesBelow(SubFolder(folder, kEnablerFolder))) {
        if (!isDatabase(file))
            continue;
        // A new user gets it; a user who has the starter catalogue gets a newer one in its place, which the
        // opening of the database then merges (the user's favourites, notes and locations stay).
        const SFileSpec target = FileInFolder(libraries, file.GetFileName());
        const bool newer =
            !newUser && target.Exists() && SFileVersioner::CompareVersions(file, target) == SFileVersioner::kAIsNewer;
        if (!newUser && !newer)
            return false;
        return SFileOps(std::vector<SFileSpec>{file}).CopyRenameNoUI(target) == 0;
    }
    return false;
}

bool SLibraryMgr::InstallOrRenewStarterLibrary(const SFileSpec& folder, SResult* result)
{
    if (InstallStarterLibrary(folder, result))
        return true;
    const SFileSpec enablers = SubFolder(folder, kEnablerFolder);
    SLibraryInfo shipped;
    SLibraryInfo known;
    if (!IsDatabaseOpen() || !enablers.Exists() || !GetLibraryFromEnablerFolder(enablers, shipped) ||
        !GetLibraryFromID(shipped.GetID(), known) || !known.IsOwned())
        return false;

    // The block file: the shipped one where the installed one differs (the cues were blocked anew); the audio
    // then comes again too, as the blocks were cut from it.
    bool renewed = false;
    bool copied = true;
    const SString blockName = shipped.GetBlockingFileName() + u".pwx";
    const SFileSpec block = FileInFolder(enablers, blockName);
    const SFileSpec installedBlock = FileInFolder(GetDefaultSubFolder(kFolderEncoding), blockName);
    const bool workerWasRunning = IsLibMgrThreadRunning();
    if (block.Exists() && !SameContent(block, installedBlock)) {
        // The worker lists the sound folders anew after the copy (see InstallStarterLibrary).
        StopLibMgrThread();
        renewed = SFileOps(std::vector<SFileSpec>{block}).CopyRenameNoUI(installedBlock) == 0;
        copied = renewed;
    }

    std::vector<SCueInfo> cues;
    GetCuesFromLibraryID(shipped.GetID(), cues);
    // Where the user's copies lie: beside any cue found at a location, else the default sound-files folder.
    // (This runs at start, before any cue's blocks are read, so no block of the old file is held.)
    SFileSpec target = GetDefaultSubFolder(kFolderSoundFiles);
    for (SCueInfo& cue : cues) {
        VerifyAndUpdateCueStatus(cue);
        if (cue.HasLocation() && cue.GetPath().IsValid())
            target = cue.GetPath().GetSpecNoFileName();
    }
    if (renewed)
        copied = CopyStarterAudio(folder, target) && copied;
    // Every cue of it whose files are at hand is recorded at its location (a database from before the
    // location was recorded is mended here).
    bool located = false;
    for (SCueInfo& cue : cues) {
        cue.SetLocationRecentlyVerified(false);
        located = VerifyAndUpdateCueStatus(cue) || located;
    }
    if (workerWasRunning && !IsLibMgrThreadRunning())
        StartLibMgrThread();
    if (renewed || located)
        Changed(kLibraryChanged, true);
    if (!copied)
        SResult::Set(result, kResultAudioCopyFailed, "AdCp");
    return renewed;
}
