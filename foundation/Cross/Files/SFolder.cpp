#include "SFolder.h"

#include <cerrno>
#include <cstring>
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
    m_EntryCount = m_FileCount = m_FolderCount = m_UnnamedCount = 0;
    m_FolderTarget = m_FileTarget = nullptr;
}

bool SFolder::IsNamed(const char* name)
{
    return !SString::FromUTF8(name).IsEmpty();
}

std::vector<std::string> SFolder::GetUnnamedNames(const std::string& folderPath)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folderPath.c_str()));
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get()))
        if (entry->d_name[0] != '.' && !IsNamed(entry->d_name))
            names.emplace_back(entry->d_name);
    return names;
}

void SFolder::IterateDir(const std::string& folderPath) const
{
    if (folderPath.empty())
        return;
    std::string narrow = folderPath;
    if (narrow.back() != '/')
        narrow += '/';
    std::unique_ptr<DIR, DirCloser> dir(::opendir(narrow.c_str()));
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string entryPath = narrow + entry->d_name;
        // A name that is no valid UTF-8 (here or in a folder above) cannot be
        // named by an SString: it is counted and walked, but not listed.
        const SString path = SString::FromUTF8(entryPath);
        const bool named = !path.IsEmpty();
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
            if (m_FolderTarget && named)
                m_FolderTarget->emplace_back(path, true);
            ++m_FolderCount;
            if (!named)
                ++m_UnnamedCount;
            if (m_Recursive && !isLink)
                IterateDir(entryPath);
        } else if (named) {
            SFileSpec file(path, false);
            if (m_Filter.IsEmpty() || file.GetFileNameExtension().CompareIgnoreCase(m_Filter) == 0) {
                if (m_FileTarget)
                    m_FileTarget->push_back(file);
                ++m_FileCount;
            }
        } else {
            const char* dot = std::strrchr(entry->d_name, '.');
            if (m_Filter.IsEmpty() || (dot && SString::FromUTF8(dot + 1).CompareIgnoreCase(m_Filter) == 0)) {
                ++m_FileCount;
                ++m_UnnamedCount;
            }
        }
        ++m_EntryCount;
    }
}

uint32_t SFolder::CountEntries(bool recursive) const
{
    Reset(recursive);
    IterateDir(m_Spec.GetPathNoFileName().ToUTF8());
    return m_EntryCount;
}

uint32_t SFolder::CountFolders(bool recursive) const
{
    Reset(recursive);
    IterateDir(m_Spec.GetPathNoFileName().ToUTF8());
    return m_FolderCount;
}

uint32_t SFolder::CountFiles(bool recursive) const
{
    Reset(recursive);
    IterateDir(m_Spec.GetPathNoFileName().ToUTF8());
    return m_FileCount;
}

uint32_t SFolder::Collect(std::vector<SFileSpec>& list, bool recursive, bool folders, bool files)
{
    Reset(recursive);
    m_FolderTarget = folders ? &list : nullptr;
    m_FileTarget = files ? &list : nullptr;
    IterateDir(m_Spec.GetPathNoFileName().ToUTF8());
    m_FolderTarget = m_FileTarget = nullptr;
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
