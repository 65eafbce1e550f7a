// Lists the folder of SFolderBase on disk. Each counting or collecting call
// is one listing run: it resets the run state, walks the folder in the order
// the file system reports its entries (with recursion a sub-folder's content
// follows the sub-folder) and returns the count or the list's size. A missing
// or unreadable folder gives 0 and appends nothing.
//
// Entries whose names (or a folder's above them) are not valid UTF-8 cannot be
// named by an SFileSpec: they are counted and walked like any other, but the
// lists leave them out, and GetUnnamedCount tells how many a run met, so that
// a caller that must see every entry can tell that it did not.
#pragma once

#include "SFolderBase.h"

#include <string>

class SFolder : public SFolderBase {
public:
    SFolder() = default;
    explicit SFolder(const SFileSpec& folder) : SFolderBase(folder) {}
    SFolder(const SFolder&) = default;
    SFolder& operator=(const SFolder&) = default;
    ~SFolder() override = default;

    uint32_t CountEntries(bool recursive) const override;
    uint32_t CountFolders(bool recursive) const override;
    uint32_t CountFiles(bool recursive) const override;
    uint32_t GetEntries(std::vector<SFileSpec>& list, bool recursive) override;
    uint32_t GetFiles(std::vector<SFileSpec>& list, bool recursive) override;
    uint32_t GetFolders(std::vector<SFileSpec>& list, bool recursive) override;
    // Creates the folder path and every missing parent. False when a level
    // could not be created or a file stands in the way (errno EEXIST).
    bool CreatePathToFolder() override;
    // The entries that the last run met (folders, and files that pass the
    // filter) whose paths are not valid UTF-8, so that no list could hold them.
    uint32_t GetUnnamedCount() const { return m_UnnamedCount; }
    // The raw names of the entries directly in the folder at path (UTF-8 bytes
    // as given, names beginning with "." left out) that are not valid UTF-8.
    static std::vector<std::string> GetUnnamedNames(const std::string& path);

private:
    void Reset(bool recursive) const;
    uint32_t Collect(std::vector<SFileSpec>& list, bool recursive, bool folders, bool files);
    void IterateDir(const std::string& path) const;
    static bool IsNamed(const char* name);
    static bool RecursiveCreateDirectory(const std::string& path);

    // The state of one listing run; the counting calls are const but run too.
    mutable bool m_Recursive = false;
    mutable uint32_t m_EntryCount = 0;
    mutable uint32_t m_FileCount = 0;
    mutable uint32_t m_FolderCount = 0;
    mutable uint32_t m_UnnamedCount = 0;
    mutable std::vector<SFileSpec>* m_FolderTarget = nullptr;
    mutable std::vector<SFileSpec>* m_FileTarget = nullptr;
};
