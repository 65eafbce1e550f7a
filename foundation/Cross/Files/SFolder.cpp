#include "SFolder.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

} // namespace

void SFolder::Reset(bool recursive) const
{
    m_Recursive = recursive;
    m_EntryCount = m_FileCount = m_FolderCount = 0;
    m_FolderTarget = m_FileTarget = nullptr;
}

void SFolder::IterateDir(const SString& folderPath) const
{
    if (folderPath.IsEmpty())
        return;
    SString path(folderPath);
    if (path.GetCharAtIndex(path.Length() - 1) != u'/')
        path += u"/";
    const std::string narrow = path.ToUTF8();
    std::unique_ptr<DIR, DirCloser> dir(::opendir(narrow.c_str()));
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.')
            continue;
        const SString name = SString::FromUTF8(entry->d_name);
        if (name.IsEmpty())
            continue;
        const std::string entryPath = narrow + entry->d_name;
        struct stat st {};
        bool isFolder = entry->d_type == DT_DIR;
        bool isLink = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN || isLink) {
            struct stat lst {};
            if (::lstat(entryPath.c_str(), &lst) != 0)
                continue;
            isLink = S_ISLNK(lst.st_mode);
            isFolder = S_ISDIR(lst.st_mode) || (isLink && ::stat(entryPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        }
        if (isFolder) {
            const SString sub = path + name;
            if (m_FolderTarget)
                m_FolderTarget->emplace_back(sub, true);
            ++m_FolderCount;
            if (m_Recursive && !isLink)
                IterateDir(sub);
        } else {
            SFileSpec file(path + name, false);
            if (m_Filter.IsEmpty() || file.GetFileNameExtension().CompareIgnoreCase(m_Filter) == 0) {
                if (m_FileTarget)
                    m_FileTarget->push_back(file);
                ++m_FileCount;
            }
        }
        ++m_EntryCount;
    }
}

uint32_t SFolder::CountEntries(bool recursive) const
{
    Reset(recursive);
    IterateDir(m_Spec.GetPathNoFileName());
    return m_EntryCount;
}

uint32_t SFolder::CountFolders(bool recursive) const
{
    Reset(recursive);
    IterateDir(m_Spec.GetPathNoFileName());
    return m_FolderCount;
}

uint32_t SFolder::CountFiles(bool recursive) const
{
    Reset(recursive);
    IterateDir(m_Spec.GetPathNoFileName());
    return m_FileCount;
}

uint32_t SFolder::Collect(std::vector<SFileSpec>& list, bool recursive, bool folders, bool files)
{
    Reset(recursive);
    m_FolderTarget = folders ? &list : nullptr;
    m_FileTarget = files ? &list : nullptr;
    IterateDir(m_Spec.GetPathNoFileName());
    Reset(false);
    return static_cast<uint32_t>(list.size());
}

uint32_t SFolder::GetEntries(std::vector<SFileSpec>& list, bool recursive)
{
    return Collect(list, recursive, true, true);
}

uint32_t SFolder::GetFiles(std::vector<SFileSpec>& list, bool recursive)
{
    return Collect(list, recursive, false, true);
}

uint32_t SFolder::GetFolders(std::vector<SFileSpec>& list, bool recursive)
{
    return Collect(list, recursive, true, false);
}

bool SFolder::RecursiveCreateDirectory(const std::string& folderPath)
{
    std::string path = folderPath;
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = EEXIST;
        return false;
    }
    bool parentOk = true;
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        parentOk = RecursiveCreateDirectory(path.substr(0, slash));
    const int savedErrno = errno;
    const bool made = ::mkdir(path.c_str(), 0777) == 0;
    if (!parentOk)
        errno = savedErrno; // the reason of the level that failed first
    return parentOk && made;
}

bool SFolder::CreatePathToFolder()
{
    const std::string path = m_Spec.GetPathNoFileName().ToUTF8();
    if (path.empty())
        return false;
    return RecursiveCreateDirectory(path);
}
