// Copying cues' audio from their media into the default sound-files folder, and copying support files only
// when they are newer than the copies they would replace.
//
// A cue copy writes every file under a temporary name first and renames the whole set into place once all
// copies succeeded, so a failure half-way leaves the folder as it was: only the files this copy made are
// removed, earlier copies stay.
#include <sqlite3.h>

#include <cstdio>

#include "SAppInfo.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SFileOps.h"
#include "SFileVersioner.h"
#include "SLibraryMgr.h"
#include "SRunModeInfo.h"
#include "WPosixFiles.h"

namespace {

bool RemoveFile(const SFileSpec& file)
{
    return WPosixFiles::RemoveFile(file.GetPath().ToUTF8()) == 0;
}

// The temporary copy lies beside its target, so the move is one rename.
bool RenameFile(const SFileSpec& from, const SFileSpec& to)
{
    return WPosixFiles::Move(from.GetPath().ToUTF8(), to.GetPath().ToUTF8()) == 0;
}

} // namespace

bool SLibraryMgr::IsWorkingDatabaseFile(const SFileSpec& file)
{
    SString name = file.GetFileName();
    name.MakeLower();
    return name == u"local.ovdb" || name.View().starts_with(u"local.ovdb-");
}

SFileSpec SLibraryMgr::GetMediaPath(const SCueFile& record) const
{
    const SString& cdPath = record.GetCDPath();
    const std::u16string_view text = cdPath.View();
    const size_t colon = text.find(u':');
    SString path;
    if (colon == std::u16string_view::npos) {
        if (text.empty() || text.front() != u'/')
            return SFileSpec();
        path = cdPath;
    } else {
        const SString volumeName(text.substr(0, colon));
        SString root;
        for (const SLibraryVolume& volume : m_Volumes->GetVolumes())
            if (SFileSpec::MatchesVolumeLabel(volume.label, volumeName)) {
                root = SLibraryVolumes::Trimmed(volume.root.GetPath());
                break;
            }
        if (root.IsEmpty())
            return SFileSpec();
        if (root == u"/")
            root = SString();
        std::u16string rest(text.substr(colon + 1));
        for (char16_t& unit : rest)
            if (unit == u':')
                unit = u'/';
        path = root + SString(u"/") + SString(std::u16string_view(rest));
    }
    // The record's file name is a name within the disc path's folder, never a way out of it.
    const std::u16string_view full = path.View();
    const bool folder = full.empty() || full.back() == u'/' || SFileSpec(path).IsFolder();
    if (!folder)
        return SFileSpec(path);
    if (!SFileSpec::IsNameWithinFolder(record.GetFileName()))
        return SFileSpec();
    return SLibraryMgr::FileInFolder(SFileSpec(path, true), record.GetFileName());
}

size_t SLibraryMgr::CopyFilesWithVersionChecking(const std::vector<SFileSpec>& files,
                                                 const SFileSpec& destination) const
{
    size_t copied = 0;
    for (const SFileSpec& file : files) {
        // The user's working database is the library's own: no copy ever replaces it.
        if (IsWorkingDatabaseFile(file))
            continue;
        const SFileSpec target = SLibraryMgr::FileInFolder(destination, file.GetFileName());
        if (target.Exists() && SFileVersioner::CompareVersions(file, target) != SFileVersioner::kAIsNewer)
            continue;
        // The file system's copy replaces the target in one step: a failed copy leaves the old file whole.
        if (SFileOps(std::vector<SFileSpec>{file}).CopyRenameNoUI(target) == 0)
            ++copied;
    }
    return copied;
}

short SLibraryMgr::CopyCues(std::vector<SCueInfo>& cues, const SRunModeInfo* runMode, const SMediaRequest& askForMedia)
{
    std::vector<SFileSpec> sources;
    for (SCueInfo& cue : cues) {
        VerifyAndUpdateCueStatus(cue);
        if (cue.HasLocation() && cue.GetPath().Exists()) {
            std::vector<SFileSpec> layers;
            GetLayerPaths(cue, layers);
            bool allLocal = true;
            for (const SFileSpec& layer : layers)
                allLocal = allLocal && layer.Exists();
            if (allLocal)
                continue;
        }
        if (runMode && runMode->GetSuspendBlockingUI())
            return kCopyCancelled;
        // The first record (highest rate class first) whose file is on mounted media.
        SFileSpec source;
        for (;;) {
            SCueFileList records;
            GetFilesForCue(cue.GetID(), records);
            for (const SCueFilePtr& record : records) {
                const SFileSpec path = GetMediaPath(*record);
                if (path.IsValid() && path.Exists() && path.IsFile()) {
                    source = path;
                    break;
                }
            }
            if (source.IsValid() && !source.GetPath().IsEmpty())
                break;
            if (!askForMedia || !askForMedia(cue))
                return kCopyCancelled;
        }
        if (cue.IsMLM()) {
            SCueFileList layers;
            GetLayersForCue(cue.GetID(), layers);
            for (const SCueFilePtr& layer : layers) {
                if (!layer || !SFileSpec::IsNameWithinFolder(layer->GetFileName()))
                    continue;
                SFileSpec path = SLibraryMgr::FileInFolder(source.GetSpecNoFileName(), layer->GetFileName());
                path.SetFileNameExtension(source.GetFileNameExtension());
                sources.push_back(path);
            }
        }
        sources.push_back(source);
    }
    if (sources.empty())
        return 0;

    const SFileSpec folder = GetDefaultSubFolder(kFolderSoundFiles);
    struct Planned {
        SFileSpec source, temporary, target;
        bool existed = false;
    };
    std::vector<Planned> plan;
    for (const SFileSpec& source : sources) {
        SString name = source.GetFileName();
        if (source.GetFileNameExtension().IsEmpty())
            name += SString(u".kds");
        const SFileSpec target = SLibraryMgr::FileInFolder(folder, name);
        bool duplicate = false;
        for (const Planned& planned : plan)
            duplicate = duplicate || planned.target == target;
        if (!duplicate)
            plan.push_back({source, SLibraryMgr::FileInFolder(folder, SString(u".") + name + SString(u".part")), target,
                            target.Exists()});
    }

    SBroadcast* broadcast = SBroadcast::Get();
    broadcast->BroadcastGlobal(kMsgDisplayingModelessBox, reinterpret_cast<void*>(1), nullptr);
    short result = 0;
    size_t copied = 0;
    for (; copied < plan.size(); ++copied) {
        const Planned& step = plan[copied];
        const int32_t code = SFileOps(std::vector<SFileSpec>{step.source}).CopyRenameNoUI(step.temporary);
        if (code != 0) {
            result = static_cast<short>(code);
            RemoveFile(step.temporary);
            break;
        }
    }
    size_t renamed = 0;
    if (result == 0) {
        for (; renamed < plan.size(); ++renamed)
            if (!RenameFile(plan[renamed].temporary, plan[renamed].target)) {
                result = -1;
                break;
            }
    }
    if (result != 0) {
        // Only what this copy made goes: its temporary files and the targets that were not there before.
        for (size_t i = 0; i < copied && i < plan.size(); ++i)
            if (i >= renamed)
                RemoveFile(plan[i].temporary);
        for (size_t i = 0; i < renamed; ++i)
            if (!plan[i].existed)
                RemoveFile(plan[i].target);
    }
    broadcast->BroadcastGlobal(kMsgDisplayingModelessBox, nullptr, nullptr);
    if (result != 0)
        return result;
    for (SCueInfo& cue : cues)
        UpdateCueLocation(cue);
    return 0;
}

short SLibraryMgr::CopyCue(SCueInfo& cue, const SRunModeInfo* runMode, const SMediaRequest& askForMedia)
{
    if (cue.GetID() < 1)
        return 0;
    std::vector<SCueInfo> one{cue};
    const short result = CopyCues(one, runMode, askForMedia);
    if (result == 0)
        cue = one.front();
    return result;
}

short SLibraryMgr::CopyCues(const SLibraryInfo& library, const SMediaRequest& askForMedia)
{
    if (!library.IsValid() || SAppInfo::Get()->GetRunModeInfo().GetSuspendBlockingUI())
        return kCopyCancelled;
    std::vector<SCueInfo> cues;
    if (!GetCuesFromLibraryID(library.GetID(), cues))
        return kCopyCancelled;
    return CopyCues(cues, nullptr, askForMedia);
}
