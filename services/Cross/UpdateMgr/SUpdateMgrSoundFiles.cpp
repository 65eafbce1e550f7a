// The update manager's sound files: cue audio placed in the sound-file folders
// under the name the library database expects (Ogg Vorbis decoded on the way),
// the library changes that follow, deferred as library actions in background
// mode, and the rebuild of the library database after a run.
#include "SUpdateMgr.h"

#include "SBackgroundUpdater.h"
#include "SBroadcast.h"
#include "SDownloadMonitor.h"
#include "SErrorCodes.h"
#include "SFileOps.h"
#include "SLibraryMgr.h"
#include "SLibraryUpdateDBRebuild.h"
#include "SLibraryUpdateOgg.h"
#include "SLogFile.h"
#include "SMessageDialogBase.h"
#include "SOggCodec.h"
#include "SSoundFileMgr.h"
#include "SVolume.h"

#include <string>

namespace {

// Yields 0 for anything but one to nine decimal digits, so callers can treat 0 as "no id": "",
// "-5", "12a" and a ten-digit number all give 0, while "0042" gives 42. The nine-digit limit keeps
// the value at 999999999 or less, which fits a 32-bit long, so std::stol cannot throw.
long UpdateMgrSoundParseId(const SString& text)
{
    const std::string digits = text.ToUTF8();
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stol(digits);
}

} // namespace

// Only Ogg Vorbis grows on the way in; other types need their own size. A 3,000,000-byte Ogg
// source at kFormat44k asks for 30,000,000 bytes. An empty source gives 0, which makes
// ProcessSoundFile skip its disk space check.
uint64_t SUpdateMgr::SoundFileSpaceNeeded(eUpdateFileType type, eFormatType format, uint64_t sourceBytes)
{
    if (type != kUpdateFileOGG)
        return sourceBytes;
    // What the decoded file takes against its Ogg Vorbis source.
    switch (format) {
    case kFormat22k:
        return sourceBytes * 5;
    case kFormat44k:
        return sourceBytes * 10;
    case kFormat48k:
        return sourceBytes * 11;
    default:
        return sourceBytes;
    }
}

// Takes ownership of the action and drops a null one. The order of calls is the order in which
// ApplyLibraryUpdates runs the actions.
void SUpdateMgr::AddLibraryUpdate(std::unique_ptr<SLibraryUpdateBase> action)
{
    if (action)
        m_LibraryUpdates.push_back(std::move(action));
}

// Places one source in each target folder, then brings the cue and the album up to date, at once
// in the foreground or through queued actions in background mode. A return from inside the loop
// undoes nothing: targets already handled keep their file or their queued move.
eUpdateResults SUpdateMgr::ProcessSoundFile(SUpdateInfo& record, const SFileSpec& source)
{
    const bool autoOwn = record.GetAutoOwnFormat() != kFormatUndefined;
    // Failed is set up front so that every early return leaves the record in that state; only the
    // end of the method turns it into success.
    record.SetUpdateStatus(kUpdateStatusFailed);
    const bool background = InBackgroundMode();
    if (background)
        SDownloadMonitor::Get()->SetPhase(SDownloadMonitor::EInstalling);
    // A missing source is a failure, not an install with nothing to do.
    if (!source.IsValid() || !source.Exists())
        return kUpdateResultFailed;
    // A source equal to m_VerifiedFile is not checked a second time; any other must pass
    // VerifyDataFile before it is measured, decoded or placed.
    if (!(source == m_VerifiedFile) && !VerifyDataFile(record, source)) {
        SLogFile::Get()->Log(SString(u"Sound file refused, its digest is missing or wrong: ") + source.GetPath());
        return kUpdateResultFailed;
    }

    SLibraryMgr* library = SLibraryMgr::Get();
    const long libraryId = UpdateMgrSoundParseId(record.GetLibID());
    SLibraryInfo album;
    const bool albumFound = libraryId != 0 && library->GetLibraryFromID(libraryId, album);
    // Does not ask for albumFound, because the background action needs only the id. The foreground
    // branch below tests albumFound itself, since it works on the loaded album.
    const bool ownAlbum = autoOwn && libraryId != 0;

    // The record's own format wins, then its auto-own format, then 44k. It must be settled here
    // because the space estimate, the choice among the cue's files and the decoder quality all
    // depend on it.
    eFormatType format = record.GetFormat();
    if (format == kFormatUndefined)
        format = record.GetAutoOwnFormat();
    if (format == kFormatUndefined)
        format = kFormat44k;
    const eUpdateFileType type = record.GetFileType();
    const uint64_t needed = SoundFileSpaceNeeded(type, format, source.Size());

    SCueInfo cue;
    const long cueId = UpdateMgrSoundParseId(record.GetCueID());
    // The cue counts only if its id parses, the library finds it and the loaded cue has a positive
    // id. Otherwise the file is still placed, but under the record's name and with no cue update.
    const bool cueCounts = cueId > 0 && library->GetCueFromID(cueId, cue) && cue.GetID() > 0;
    SString cueFileName;
    if (cueCounts) {
        SCueFileList files;
        library->GetFilesForCue(cueId, files);
        // The first file of the cue that is not a layer and has the wanted format supplies the
        // name. Without a match cueFileName stays empty and the record's file name is used in the
        // loop.
        for (const SCueFilePtr& file : files)
            if (file && !file->IsLayer() && file->GetFormatType() == format) {
                cueFileName = file->GetFileName();
                break;
            }
    }

    std::vector<SFileSpec> targets;
    if (!DetermineFileLocations(record, targets))
        return kUpdateResultFailed;
    const bool local = record.IsUpdateFileLocal();
    const eUpdateType mode = record.GetFileUpdateType();
    bool removeSource = false;
    bool movedDeferred = false;
    // Cleared for each file, so that the test after the loop reflects this call alone.
    m_bSourceDeferred = false;
    // A view of an action that m_LibraryUpdates owns. It is shared by all targets and by the cue
    // and album steps, so one sound file queues at most one SLibraryUpdateOgg. Growth of the
    // vector moves the unique_ptrs, not the action, so the pointer stays valid.
    SLibraryUpdateOgg* action = nullptr;
    for (const SFileSpec& target : targets) {
        const SFileSpec folder = target.GetSpecNoFileName();
        // Checked per target, since the folders may lie on different volumes. Free space exactly
        // equal to the need passes. Running out gives Stopped, not Failed, though the record's
        // status remains failed.
        if (needed != 0 && needed > SVolume(folder).FreeSpace()) {
            ShowMessage("UPDMGR_OUT_OF_DISK_SPACE", SVolume(folder).GetName());
            return kUpdateResultStopped;
        }
        SFileSpec destination = folder;
        const SString name = cueFileName.IsEmpty() ? record.GetFile() : cueFileName;
        // The name comes from the library or the update record and is about to become part of a
        // path, so it has to pass this test before it is appended.
        if (!IsSafeFileName(name))
            return kUpdateResultFailed;
        destination.AppendToPath(name, false);
        destination.SetFileNameExtension(SString(u"kds"));
        // An existing file is kept unless the mode is replace. Such a target skips the decoding,
        // the move and the cue and album steps below, yet still allows a source that is not local
        // to be removed.
        if (destination.Exists() && mode != kUpdateTypeReplace) {
            if (!local)
                removeSource = true;
            continue;
        }

        if (type == kUpdateFileOGG) {
            // Decoding goes to a side file next to the source, for example "abc_.kds" for a
            // destination "abc.kds", so a failed decode never touches the file in the library
            // folder. A leftover of that name is deleted first.
            SFileSpec decoded = source.GetSpecNoFileName();
            decoded.AppendToPath(
                destination.GetFileNameNoExtension() + SString(u"_.") + destination.GetFileNameExtension(), false);
            if (decoded.Exists())
                SFileOps(decoded).Delete(nullptr);
            // 48k takes the source quality, and anything other than 22k or 48k is decoded as 44k.
            const SOggCodec::eOutputQuality quality = format == kFormat22k   ? SOggCodec::kOutputQuality22k
                                                      : format == kFormat48k ? SOggCodec::kOutputQualitySource
                                                                             : SOggCodec::kOutputQuality44k;
            const short decodedResult = SOggCodec::OGG_Decompress_Helper(quality, source, decoded, nullptr);
            if (decodedResult != 0) {
                if (decoded.Exists())
                    SFileOps(decoded).Delete(nullptr);
                // A cancel by the user is not reported as an error, but the file still counts as
                // failed.
                if (decodedResult != kUserCanceledErr) {
                    const auto& strings = Strings();
                    const SString paths =
                        strings ? strings->GetString("TEXT_PURCHASE_PATHS", source.GetPath(), decoded.GetPath())
                                : source.GetPath();
                    if (m_pReporter != nullptr)
                        m_pReporter->ShowError("LIBMGR_PURCHASE_FILE_EXPANSION_ERROR", decodedResult, paths);
                    else
                        SLogFile::Get()->Log(SString(u"A purchased file could not be decoded: ") + paths);
                }
                return kUpdateResultFailed;
            }
            if (background) {
                AddFileMoveUpdate(destination, decoded, false);
                movedDeferred = true;
            } else {
                SetProgressText(Text("TXT_MOVE_FILES"));
                AnnounceModelessBox(true);
                const int32_t moved = SFileOps(decoded).Move(destination, SString(), nullptr);
                // Switched off before the result is looked at, so a failed move does not leave the
                // box announced.
                AnnounceModelessBox(false);
                if (moved != 0) {
                    // The old file and the source stay; only the decoded copy goes.
                    if (decoded.Exists())
                        SFileOps(decoded).Delete(nullptr);
                    return kUpdateResultFailed;
                }
            }
        } else if (background) {
            AddFileMoveUpdate(target, source, targets.size() > 1);
            movedDeferred = true;
        } else {
            AnnounceModelessBox(true);
            // With several targets the source is copied, because the next target needs it again; a
            // single target can simply take it.
            const int32_t placed = targets.size() > 1 ? SFileOps(source).CopyRenameNoUI(target)
                                                      : SFileOps(source).Move(target, SString(), nullptr);
            AnnounceModelessBox(false);
            if (placed != 0)
                return kUpdateResultFailed;
        }
        if (!local)
            removeSource = true;

        if (cueCounts) {
            if (background) {
                if (action == nullptr) {
                    auto made = std::make_unique<SLibraryUpdateOgg>(cueId);
                    // The raw pointer has to be taken before the move below empties made.
                    action = made.get();
                    AddLibraryUpdate(std::move(made));
                }
            } else {
                library->VerifyAndUpdateCueStatus(cue);
            }
        }
        if (ownAlbum) {
            if (background) {
                // Reuses the cue's action if one was queued above; an action made here carries the
                // album alone.
                if (action == nullptr) {
                    auto made = std::make_unique<SLibraryUpdateOgg>();
                    action = made.get();
                    AddLibraryUpdate(std::move(made));
                }
                action->SetFullAlbum(libraryId);
            } else if (albumFound) {
                album.SetOwned(true, library);
            }
        }
    }
    if (movedDeferred && !m_bSourceDeferred) {
        // The deferred moves still need the source: it goes with them, not now.
        m_bSourceDeferred = true;
        AddFileDeleteUpdate(source);
    } else if (removeSource && source.Exists() && !movedDeferred) {
        // Reached when no move was deferred. After a single foreground move the source is already
        // gone and Exists() is false; after copies, a decode or skipped targets it is removed
        // here.
        SFileOps(source).Delete(nullptr);
    }
    record.SetUpdateStatus(kUpdateStatusSuccess);
    return kUpdateResultDone;
}

// Returns false, with the queue untouched, when the background updater has no library manager.
// Otherwise it returns true even if actions failed; those stay queued in their order for a later
// call.
bool SUpdateMgr::ApplyLibraryUpdates()
{
    SLibraryMgr* manager = SBackgroundUpdater::Get()->GetLibraryMgr();
    if (manager == nullptr)
        return false;
    SBroadcast* broadcast = SBroadcast::Get();
    // The hold is taken and released only if nobody held the messages already, so a caller's own
    // hold survives this call.
    const bool pausedHere = !broadcast->GetHoldDeferredFlag();
    if (pausedHere)
        broadcast->HoldDeferredMessaages(true);
    std::vector<std::unique_ptr<SLibraryUpdateBase>> failed;
    for (std::unique_ptr<SLibraryUpdateBase>& action : m_LibraryUpdates)
        if (action && !action->ApplyUpdate(*manager))
            failed.push_back(std::move(action));
    // Replacing the list destroys the actions that succeeded: of A, B and C with only B failing,
    // just B remains.
    m_LibraryUpdates = std::move(failed);
    if (pausedHere)
        broadcast->HoldDeferredMessaages(false);
    return true;
}

// Combines the needs of all successful records into at most one rebuild and one reload. Records
// with another status are ignored, and a closed database ends the call without a report line.
bool SUpdateMgr::PerformDBRebuild(const std::vector<SUpdateInfo>& updates)
{
    SLibraryMgr* library = SLibraryMgr::Get();
    if (!library->IsDatabaseOpen())
        return true;
    bool rebuild = false;
    bool reload = false;
    for (const SUpdateInfo& record : updates) {
        if (record.GetUpdateStatus() != kUpdateStatusSuccess)
            continue;
        rebuild = rebuild || record.UpdateRequiresDBRebuild();
        reload = reload || record.GetFileLocation() == kUpdateLocationHitFiles;
    }
    if (InBackgroundMode()) {
        // One action carries both flags, so a reload without a rebuild is queued too.
        if (rebuild || reload) {
            auto action = std::make_unique<SLibraryUpdateDBRebuild>();
            action->SetRebuildDB(rebuild);
            action->SetReloadHitFiles(reload);
            AddLibraryUpdate(std::move(action));
        }
    } else {
        // The rebuild runs before the hit files are read again.
        if (rebuild)
            library->BuildWorkingLibraryFile(nullptr);
        if (reload)
            SSoundFileMgr::Get()->LoadHitFileInfo();
    }
    // The line depends on rebuild alone; in background mode it is written while the rebuild is
    // still only queued.
    ReportLine(rebuild ? kReportRebuild : kReportNoRebuild);
    return true;
}

void SUpdateMgr::AfterInstallScan()
{
    SLibraryMgr* library = SLibraryMgr::Get();
    // The change is marked before the library thread is started, not after.
    library->Changed(SLibraryMgr::kLibraryChanged, true);
    library->StartLibMgrThread();
}
