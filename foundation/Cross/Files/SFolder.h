// Lists the folder of SFolderBase on disk. Each counting or collecting call
// is one listing run: it resets the run state, walks the folder in the order
// the file system reports its entries (with recursion a sub-folder's content
// follows the sub-folder) and returns the count or the list's size. A missing
// or unreadable folder gives 0 and appends nothing.
#pragma once

#include "SFolderBase.h"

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

private:
    void Reset(bool recursive) const;
    uint32_t Collect(std::vector<SFileSpec>& list, bool recursive, bool folders, bool files);
    void IterateDir(const SString& path) const;
    static bool RecursiveCreateDirectory(const std::string& path);

    // The state of one listing run; the counting calls are const but run too.
    mutable bool m_Recursive = false;
    mutable uint32_t m_EntryCount = 0;
    mutable uint32_t m_FileCount = 0;
    mutable uint32_t m_FolderCount = 0;
    mutable std::vector<SFileSpec>* m_FolderTarget = nullptr;
    mutable std::vector<SFileSpec>* m_FileTarget = nullptr;
};
