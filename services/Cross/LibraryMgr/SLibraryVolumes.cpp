#include "SLibraryVolumes.h"

#include "SVolume.h"

SString SLibraryVolumes::Trimmed(const SString& path)
{
    std::u16string_view text = path.View();
    while (text.size() > 1 && text.back() == u'/')
        text.remove_suffix(1);
    return SString(text);
}

namespace {

// The path lies at or below the root.
bool IsBelow(std::u16string_view path, std::u16string_view root)
{
    if (root == u"/")
        return !path.empty() && path.front() == u'/';
    return path.size() >= root.size() && path.substr(0, root.size()) == root &&
           (path.size() == root.size() || path[root.size()] == u'/');
}

} // namespace

std::optional<SLibraryVolume> SLibraryVolumes::VolumeOf(const SFileSpec& path) const
{
    const SString text = Trimmed(path.GetPath());
    std::optional<SLibraryVolume> best;
    size_t bestLength = 0;
    for (const SLibraryVolume& volume : GetVolumes()) {
        const SString root = Trimmed(volume.root.GetPath());
        if (IsBelow(text.View(), root.View()) && (!best || root.Length() > bestLength)) {
            best = volume;
            bestLength = root.Length();
        }
    }
    return best;
}

bool SLibraryVolumes::Relocate(SFileSpec& folder, const SString& refName) const
{
    if (refName.IsEmpty())
        return false;
    const SString text = Trimmed(folder.GetPath());
    const std::u16string_view path = text.View();
    // The rest of the path below the old mount point.
    std::u16string_view rest;
    bool found = false;
    for (size_t end = path.size(); end > 0;) {
        const size_t slash = path.rfind(u'/', end - 1);
        if (slash == std::u16string_view::npos)
            break;
        const SString name(path.substr(slash + 1, end - slash - 1));
        if (!name.IsEmpty() && SFileSpec::MatchesVolumeLabel(name, refName)) {
            rest = path.substr(end);
            found = true;
            break;
        }
        end = slash;
    }
    if (!found) {
        const std::optional<SLibraryVolume> holder = VolumeOf(folder);
        if (!holder)
            return false;
        const SString root = Trimmed(holder->root.GetPath());
        rest = path.substr(root == u"/" ? 0 : root.Length());
    }
    for (const SLibraryVolume& volume : GetVolumes()) {
        if (!SFileSpec::MatchesVolumeLabel(volume.label, refName))
            continue;
        SString candidate = Trimmed(volume.root.GetPath());
        if (candidate == u"/")
            candidate = SString();
        const SFileSpec moved(candidate + SString(rest) + SString(u"/"), true);
        if (moved.Exists() && moved.IsFolder() && !(Trimmed(moved.GetPath()) == text)) {
            folder = moved;
            return true;
        }
    }
    return false;
}

std::vector<SLibraryVolume> SMountedVolumes::GetVolumes() const
{
    std::vector<SVolume> mounted;
    SVolume::GetVolumes(mounted);
    std::vector<SLibraryVolume> volumes;
    volumes.reserve(mounted.size());
    for (const SVolume& volume : mounted)
        volumes.push_back({volume.GetRootDirectory(), volume.GetName(), volume.IsNetwork()});
    return volumes;
}
