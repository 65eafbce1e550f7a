// SCueInfo: the cue's audio files, its layers and its stretched copies.
#include "SCueInfo.h"

#include "KIRU_New.h"
#include "SBlockingMgr.h"
#include "SCueFile.h"
#include "SFolder.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SPurchaseInfo.h"
#include "SResult.h"
#include "SRunModeInfo.h"
#include "SSoundStretch.h"
#include "SStretchSettings.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Entries a deletion may walk through.
constexpr int32_t kCueFolderBudget = 150;
constexpr int32_t kSettingFolderBudget = 15;
constexpr int32_t kAllFoldersBudget = 999;

// Reasons left in an SResult.
constexpr int32_t kReasonCopyFailed = 17;
// GetCueFilePath also leaves this reason for settings outside the allowable range, before it
// touches any file.
constexpr int32_t kReasonStretchFailed = 18;

// Gives an invalid spec when there is no location object, so callers check the result with
// IsUsableFolder before they build on it.
SFileSpec ModifiedFolder()
{
    SLocation* location = SLocation::Get();
    return location ? location->GetFolder(kFolderSoundFilesModified) : SFileSpec();
}

bool IsUsableFolder(const SFileSpec& folder)
{
    return folder.IsValid() && !folder.GetPath().IsEmpty();
}

// A spec that names a file: a path with a file name.
bool HasFile(const SFileSpec& file)
{
    return file.IsValid() && !file.GetPath().IsEmpty() && !file.GetFileName().IsEmpty();
}

// A file on disk, not a folder or anything else of that name.
bool IsRegularFile(const SFileSpec& file)
{
    // The error code overload does not throw: a missing or unreadable file simply gives false.
    std::error_code ec;
    return std::filesystem::is_regular_file(file.GetPath().ToUTF8(), ec);
}

std::filesystem::path NormalFolder(const std::filesystem::path& path)
{
    // lexically_normal keeps a trailing separator, so "a/b/" has an empty filename; taking the
    // parent turns it into "a/b". Without this, equal folders would compare as different and the
    // last folder name would read as empty.
    std::filesystem::path normal = path.lexically_normal();
    return normal.filename().empty() ? normal.parent_path() : normal;
}

// A real folder (not a link to one) at exactly parent/name.
bool IsOwnFolder(const SFileSpec& folder, const SFileSpec& parent, const SString& name)
{
    if (!IsUsableFolder(folder) || !IsUsableFolder(parent) || name.IsEmpty())
        return false;
    const std::filesystem::path path = NormalFolder(folder.GetPath().ToUTF8());
    const std::filesystem::path expected =
        NormalFolder(std::filesystem::path(parent.GetPath().ToUTF8()) / name.ToUTF8());
    // is_directory follows links, so the separate is_symlink test is what refuses a link that
    // points to a folder. The comparison before it is purely textual, on normalized paths.
    std::error_code ec;
    return path == expected && !std::filesystem::is_symlink(path, ec) && std::filesystem::is_directory(path, ec);
}

bool DeleteTree(const SFileSpec& folder, int32_t budget, bool deleteItself)
{
    return SFolderBase::DeleteAllRecursive(folder, budget, deleteItself, nullptr) == 0;
}

} // namespace

SString SCueInfo::GetStretchFolderName(const SStretchSettings& settings)
{
    // A tempo ratio of 1.1 with a pitch change of -2 gives "1100[-2]"; without a pitch change the
    // bracket is left out. ParseStretchFolderName reads this form back, so the two must change
    // together, or copies already on disk are no longer recognised.
    SString name(static_cast<int32_t>(SStretchSettings::RatioToThousandths(settings.GetTempoChange())));
    if (settings.GetPitchChange() != 0)
        name += SString::Formatted(u"[%d]", settings.GetPitchChange());
    return name;
}

SString SCueInfo::GetCueStretchFolderName(long libraryId, long cueId)
{
    return SString::Formatted(u"%ld_%ld", libraryId, cueId);
}

bool SCueInfo::ParseStretchFolderName(const SString& name, SStretchSettings& settings)
{
    const std::string text = name.ToUTF8();
    // For "1100[-2]" the bracket is at 4, the ratio text is "1100" and the pitch text below
    // becomes "-2]". Without a bracket, substr takes the whole name as the ratio.
    const size_t bracket = text.find('[');
    const std::string ratio = text.substr(0, bracket);
    char* end = nullptr;
    // Six characters at most keep the number far inside the range of long, so strtol cannot
    // overflow.
    if (ratio.empty() || ratio.size() > 6)
        return false;
    const long thousandths = std::strtol(ratio.c_str(), &end, 10);
    if (*end != '\0')
        return false;
    SStretchSettings read;
    read.SetLongTempoChange(int32_t(thousandths));
    if (bracket != std::string::npos) {
        // This text still includes the closing bracket, so the shortest valid form has two
        // characters, such as "2]", and strtol has to stop at a bracket.
        const std::string pitch = text.substr(bracket + 1);
        if (pitch.size() < 2 || pitch.back() != ']' || pitch.size() > 5)
            return false;
        const long shift = std::strtol(pitch.c_str(), &end, 10);
        if (*end != ']')
            return false;
        read.SetPitchChange(int32_t(shift));
    }
    if (!read.IsAllowable() || !read.IsStretchedOrPitched())
        return false;
    // Assigned only after every check has passed, so the caller's settings stay untouched when the
    // name is refused.
    settings = read;
    return true;
}

bool SCueInfo::GetPathToThisCueStretchFolder(SFileSpec& folder) const
{
    // Cleared first so that no failure leaves an old path in the caller's spec. Library id 0 is
    // accepted; only negative ids are refused.
    folder = SFileSpec();
    if (!IsValid() || m_LibraryID < 0)
        return false;
    const SFileSpec modified = ModifiedFolder();
    if (!IsUsableFolder(modified))
        return false;
    folder = modified;
    folder.AppendToPath(GetCueStretchFolderName(m_LibraryID, m_ID), true);
    return true;
}

bool SCueInfo::GetPathToSpecificStretchFolder(SFileSpec& folder, const SStretchSettings& settings) const
{
    if (!GetPathToThisCueStretchFolder(folder))
        return false;
    folder.AppendToPath(GetStretchFolderName(settings), true);
    return true;
}

SFileSpec SCueInfo::GetStretchedPath(const SFileSpec& file, const SStretchSettings& settings) const
{
    // Unchanged settings give the file itself, which lets callers use one call for originals and
    // copies alike. A stretched copy keeps the original's file name; only the setting folder above
    // it tells the versions apart.
    if (!settings.IsStretchedOrPitched())
        return file;
    SFileSpec folder;
    if (!GetPathToSpecificStretchFolder(folder, settings))
        return SFileSpec();
    SFileSpec stretched = folder;
    stretched.AppendToPath(file.GetFileName(), false);
    return stretched;
}

void SCueInfo::GetStretchedSettings(std::vector<SStretchSettings>& settings) const
{
    settings.clear();
    SFileSpec folder;
    if (!GetPathToThisCueStretchFolder(folder) || !folder.Exists())
        return;
    std::vector<SFileSpec> folders;
    SFolder(folder).GetFolders(folders, false);
    for (const SFileSpec& sub : folders) {
        SStretchSettings read;
        // The spec of a folder may end in a separator, so the path is normalized before its last
        // part is taken as the name.
        const SString name = SString::FromUTF8(NormalFolder(sub.GetPath().ToUTF8()).filename().string());
        if (ParseStretchFolderName(name, read))
            settings.push_back(read);
    }
}

bool SCueInfo::DeleteStretchedFiles() const
{
    SFileSpec folder;
    if (!GetPathToThisCueStretchFolder(folder))
        return false;
    // Nothing on disk counts as deleted. This test has to come before IsOwnFolder, which is false
    // for a folder that does not exist.
    if (!folder.Exists())
        return true;
    if (!IsOwnFolder(folder, ModifiedFolder(), GetCueStretchFolderName(m_LibraryID, m_ID)))
        return false;
    return DeleteTree(folder, kCueFolderBudget, true);
}

bool SCueInfo::DeleteStretchedFiles(const SStretchSettings& settings) const
{
    SFileSpec cueFolder, folder;
    if (!settings.IsStretchedOrPitched() || !GetPathToThisCueStretchFolder(cueFolder) ||
        !GetPathToSpecificStretchFolder(folder, settings))
        return false;
    if (!folder.Exists())
        return true;
    // Both levels are checked because IsOwnFolder tests only the last part of a path for a link.
    // With the setting folder checked alone, a linked cue folder would lead the deletion to
    // another place.
    if (!IsOwnFolder(cueFolder, ModifiedFolder(), GetCueStretchFolderName(m_LibraryID, m_ID)) ||
        !IsOwnFolder(folder, cueFolder, GetStretchFolderName(settings)))
        return false;
    return DeleteTree(folder, kSettingFolderBudget, true);
}

bool SCueInfo::DeleteALLStretchedFiles()
{
    const SFileSpec modified = ModifiedFolder();
    if (!IsUsableFolder(modified) || !modified.Exists())
        return false;
    // The false keeps the folder of modified sound files itself and removes only what it contains.
    return DeleteTree(modified, kAllFoldersBudget, false);
}

SFileSpec SCueInfo::GetLayerPathFromCueFile(const SCueFile& layer, const SStretchSettings& settings) const
{
    // A layer lies beside the cue's file: a name from the catalogue that would lead elsewhere names none.
    if (!HasFile(m_Path) || !m_MLM || !SFileSpec::IsNameWithinFolder(layer.GetFileName()))
        return SFileSpec();
    // Folder and extension come from the cue's own file and only the name from the layer record:
    // beside "Lib/main.aif", a layer recorded as "drums.wav" becomes "Lib/drums.aif".
    SFileSpec path = m_Path;
    path.SetFileName(layer.GetFileName());
    path.SetFileNameExtension(m_Path.GetFileNameExtension());
    return GetStretchedPath(path, settings);
}

void SCueInfo::GetLayerPaths(std::vector<SFileSpec>& paths, const SStretchSettings& settings) const
{
    paths.clear();
    SLibraryMgr* manager = SLibraryMgr::Get();
    SCueFileList layers;
    if (!manager || !manager->GetLayersForCue(m_ID, layers))
        return;
    // A layer whose path cannot be formed still adds an invalid spec instead of being skipped, and
    // AreAllLayersLocal relies on that to count it as missing.
    for (const SCueFilePtr& layer : layers)
        if (layer)
            paths.push_back(GetLayerPathFromCueFile(*layer, settings));
}

bool SCueInfo::AreAllLayersLocal(const SStretchSettings& settings) const
{
    // An empty list passes, which is how a cue without layers counts as complete.
    std::vector<SFileSpec> paths;
    GetLayerPaths(paths, settings);
    for (const SFileSpec& path : paths)
        if (!path.IsValid() || !path.Exists())
            return false;
    return true;
}

bool SCueInfo::GetCueFilePath(SFileSpec& out, bool prepare, const SStretchSettings& settings,
                              const SRunModeInfo* runMode, SResult* result)
{
    // This refusal leaves no reason in result, unlike the failures further down.
    if (!IsValid() || !m_Owned)
        return false;
    // Settings from outside (project files) stay within what the stretch dialog offers.
    if (settings.IsStretchedOrPitched() && !settings.IsAllowable()) {
        SResult::Set(result, kReasonStretchFailed);
        return false;
    }
    // A cue without a file has no stretched copy either: its stretched path would name the folder.
    SFileSpec stretched = HasFile(m_Path) ? GetStretchedPath(m_Path, settings) : SFileSpec();
    // The main file and all layers must exist for these very settings; then the path is returned
    // without copying or stretching, whatever prepare says.
    if (HasFile(stretched) && IsRegularFile(stretched) && AreAllLayersLocal(settings)) {
        out = stretched;
        return true;
    }
    if (!prepare)
        return false;
    const bool changed = settings.IsStretchedOrPitched();
    const SStretchSettings unchanged;
    // Unchanged settings get this far only because a file was missing, so the copy always runs for
    // them. Changed settings need it only when an original layer is absent, since stretching reads
    // the originals.
    if (!changed || !AreAllLayersLocal(unchanged)) {
        SLibraryMgr* manager = SLibraryMgr::Get();
        // Without a library manager the -1 takes the same path as a failed copy.
        const short copied = manager ? manager->CopyCue(*this, runMode) : short(-1);
        if (copied != 0) {
            SResult::Set(result, kReasonCopyFailed);
            return false;
        }
        // The copy moved the cue: its stretched path follows its new file name.
        stretched = GetStretchedPath(m_Path, settings);
    }
    if (!HasFile(m_Path))
        return false;
    out = m_Path;
    if (!changed)
        return true;

    // One stretch object serves the main file and every layer, so all of them get the same pitch
    // and tempo and stay in step with each other.
    SSoundStretch stretch;
    stretch.SetPitchChange(settings.GetPitchChange());
    stretch.SetTempoChange(settings.GetTempoChange());
    const auto makeCopy = [&stretch](const SFileSpec& source, const SFileSpec& destination) {
        if (!destination.IsValid() || destination.GetPath().IsEmpty())
            return false;
        // An existing copy is kept, so a cue with some layers already stretched has only the
        // missing ones made.
        if (destination.Exists())
            return true;
        SFolder(destination.GetSpecNoFileName()).CreatePathToFolder();
        stretch.SetInputFile(source);
        stretch.SetOutputFile(destination);
        return stretch.Stretch(nullptr);
    };
    // At this point out still names the original file, which is the source of the stretch; it is
    // switched to the copy only after this succeeds.
    if (!makeCopy(out, stretched)) {
        SResult::Set(result, kReasonStretchFailed);
        return false;
    }
    out = stretched;
    if (m_MLM) {
        SLibraryMgr* manager = SLibraryMgr::Get();
        SCueFileList layers;
        if (manager)
            manager->GetLayersForCue(m_ID, layers);
        for (const SCueFilePtr& layer : layers) {
            if (!layer)
                continue;
            // The source is the layer's unstretched path and the destination its path under the
            // settings. One failing layer fails the whole call, although copies made before it
            // stay on disk and are reused next time.
            if (!makeCopy(GetLayerPathFromCueFile(*layer, unchanged), GetLayerPathFromCueFile(*layer, settings))) {
                SResult::Set(result, kReasonStretchFailed);
                return false;
            }
        }
    }
    return true;
}

bool SCueInfo::IsFullyInstalled() const
{
    // Default settings change nothing, so the layers are looked for as originals beside the cue's
    // file.
    return IsValid() && m_Online && AreAllLayersLocal(SStretchSettings());
}

bool SCueInfo::IsAnyCDFileOnline() const
{
    SLibraryMgr* manager = SLibraryMgr::Get();
    SCueFileList files;
    if (!manager || !manager->GetFilesForCue(m_ID, files))
        return false;
    // One reachable file is enough: the loop ends at the first path that exists on the library's
    // media.
    for (const SCueFilePtr& file : files) {
        if (!file)
            continue;
        const SFileSpec path = manager->GetMediaPath(*file);
        if (path.IsValid() && !path.GetPath().IsEmpty() && path.Exists())
            return true;
    }
    return false;
}

bool SCueInfo::IsPurchasable() const
{
    // Tested first so that a purchased cue needs no query for offers.
    if (m_Purchased)
        return false;
    SLibraryMgr* manager = SLibraryMgr::Get();
    std::vector<SPurchaseInfo> offers;
    return manager && manager->GetAllPurchaseOptions(*this, offers) > 0;
}

STime SCueInfo::GetOriginalLength(int32_t& startBlock)
{
    const SCueBlockingInfo* blocking = SBlockingMgr::Get()->LoadBlockingFile(*this);
    // The -1 second result marks blocking that did not load, so callers must test for it before
    // using the length or startBlock.
    if (!blocking)
        return STime(-1.0);
    return KIRU_New::s_GetOriginalLength(blocking, startBlock);
}

SFileSpec SCueInfo::GetPreviewLocal() const
{
    SLocation* location = SLocation::Get();
    if (!location)
        return SFileSpec();
    // The last part of the address; a name that could leave the folder gives none.
    SString name = m_PreviewURL;
    const std::string url = name.ToUTF8();
    // Both kinds of slash end a folder part, since a backslash is a separator on Windows.
    // "previews/12/a.mp3" gives "a.mp3", and an address that ends in a slash leaves an empty name,
    // which is refused below.
    const size_t slash = url.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? url : url.substr(slash + 1);
    if (last.empty() || last == "." || last == "..")
        return SFileSpec();
    SFileSpec preview = location->GetFolder(kFolderPreviews);
    preview.AppendToPath(SString::FromUTF8(last), false);
    return preview;
}
