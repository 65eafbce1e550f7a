#include "SFolderBase.h"

#include "SFileOps.h"
#include "SFolder.h"
#include "WPosixFiles.h"

namespace {

bool Pick(std::vector<SFileSpec>& list, SFileSpec& spec, uint32_t index)
{
    if (index >= list.size()) {
        spec = SFileSpec();
        return false;
    }
    spec = list[index];
    return true;
}

} // namespace

bool SFolderBase::GetEntry(SFileSpec& spec, uint32_t index)
{
    std::vector<SFileSpec> list;
    GetEntries(list, false);
    return Pick(list, spec, index);
}

bool SFolderBase::GetFile(SFileSpec& spec, uint32_t index)
{
    std::vector<SFileSpec> list;
    GetFiles(list, false);
    return Pick(list, spec, index);
}

bool SFolderBase::GetFolder(SFileSpec& spec, uint32_t index)
{
    std::vector<SFileSpec> list;
    GetFolders(list, false);
    return Pick(list, spec, index);
}

SFileSpec SFolderBase::Contains(const SString& name, bool recursive)
{
    std::vector<SFileSpec> list;
    GetFiles(list, recursive);
    for (const SFileSpec& spec : list)
        if (spec.GetFileName().CompareIgnoreCase(name) == 0)
            return spec;
    return SFileSpec();
}

bool SFolderBase::Contains(const SFileSpec& spec, bool recursive)
{
    std::vector<SFileSpec> list;
    GetEntries(list, recursive);
    for (const SFileSpec& entry : list)
        if (entry == spec)
            return true;
    return false;
}

int32_t SFolderBase::DeleteAllRecursive(const SFileSpec& folder, int32_t& budget, bool deleteItself, void* owner)
{
    const std::string path = folder.GetPath().ToUTF8();
    if (folder.IsFile() || !folder.Exists() || !WPosixFiles::IsRealFolder(path))
        return kParamErr;
    if (WPosixFiles::IsProtectedFolder(path))
        return kRefusedErr;

    bool failed = false;
    SFolder listing(folder);
    std::vector<SFileSpec> folders;
    listing.GetFolders(folders, false);
    budget -= static_cast<int32_t>(folders.size());
    if (budget <= 0)
        return kRefusedErr;
    for (const SFileSpec& sub : folders) {
        // A link to a folder is removed as a link; what it points to stays.
        const std::string subPath = sub.GetPath().ToUTF8();
        if (!WPosixFiles::IsRealFolder(subPath))
            failed |= WPosixFiles::RemoveFile(subPath) != 0;
        else if (DeleteAllRecursive(sub, budget, true, owner) != 0)
            failed = true;
        if (budget <= 0)
            return kRefusedErr;
    }

    std::vector<SFileSpec> files;
    SFolder(folder).GetFiles(files, false);
    budget -= static_cast<int32_t>(files.size());
    if (budget <= 0)
        return kRefusedErr;
    failed |= SFileOps(files).Delete(owner) != 0;

    // What no SFileSpec can name goes by its raw name, whole trees included.
    for (const std::string& name : SFolder::GetUnnamedNames(path)) {
        if (--budget <= 0)
            return -1;
        const std::string entry = (path.back() == '/' ? path : path + "/") + name;
        failed |=
            (WPosixFiles::IsRealFolder(entry) ? WPosixFiles::RemoveTree(entry) : WPosixFiles::RemoveFile(entry)) != 0;
    }

    if (deleteItself && !failed)
        failed |= SFileOps(std::vector<SFileSpec>{folder}).DeleteIncludeDirectories(owner) != 0;
    return failed ? kRefusedErr : kNoErr;
}
