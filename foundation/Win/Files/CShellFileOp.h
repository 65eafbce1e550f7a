// One shell file operation request: double-zero-terminated lists of source and
// destination paths, an operation code, flags, an owner window and a progress
// title. On this platform the operation runs directly on the file system (no
// dialogs, so nothing is ever cancelled and the aborted flag stays false).
//
// Results: 0 for success, otherwise the errno value of the first failure; a
// failure part-way leaves what was already copied or moved where it is.
// Copies replace existing targets atomically; deletions never follow links
// and refuse protected folders (see WPosixFiles). One thread at a time.
#pragma once

#include "SString.h"

#include <cstdint>
#include <vector>

class CShellFileOp {
public:
    // Operation codes and flags of the shell request.
    enum : uint32_t { kMove = 1, kCopy = 2, kDelete = 3, kRename = 4 };
    static constexpr uint16_t kNoConfirmation = 0x0010;   // overwrite without asking
    static constexpr uint16_t kNoConfirmMakeDir = 0x0200; // create missing folders
    enum : int32_t { kSourceList = 0, kDestinationList = 1 };

    CShellFileOp() = default;
    // Stores the request; with an operation code of 1 to 4 it runs at once.
    CShellFileOp(void* owner, uint32_t operation, const SString& source, const SString& destination, uint16_t flags,
                 const SString& title);
    CShellFileOp(const CShellFileOp&) = default;
    CShellFileOp& operator=(const CShellFileOp&) = default;
    virtual ~CShellFileOp() = default;

    // which: 0 the source list, otherwise the destination list.
    void AddFile(int32_t which, const SString& path);
    void ClearFiles(int32_t which);
    void SetMaxCount(int32_t which, int32_t count);
    // The list as the shell takes it: each path with its zero, then one more zero.
    const char16_t* GetFileList(int32_t which) const;
    int32_t GetListLength(int32_t which) const { return which == kSourceList ? m_SourceLength : m_DestLength; }

    void SetFlags(uint16_t flags) { m_Flags = flags; }
    uint16_t GetFlags() const { return m_Flags; }
    void SetParent(void* owner) { m_Owner = owner; }
    // An empty text removes the title.
    void SetTitle(const SString& title);
    const SString& GetTitle() const { return m_Title; }

    int32_t CopyFiles();
    int32_t MoveFiles();
    int32_t DeleteFiles();
    int32_t RenameFiles();
    bool AnyOperationsAborted() const { return m_Aborted; }

private:
    std::vector<char16_t>& List(int32_t which) { return which == kSourceList ? m_Source : m_Dest; }
    void GrabMem(int32_t which, size_t capacity);
    static std::vector<SString> Paths(const std::vector<char16_t>& list);
    int32_t Run(uint32_t operation);

    void* m_Owner = nullptr;
    uint32_t m_Operation = 0;
    uint16_t m_Flags = 0;
    bool m_Aborted = false;
    int32_t m_SourceLength = 0; // code units used, each name with its zero
    int32_t m_DestLength = 0;
    std::vector<char16_t> m_Source{0, 0};
    std::vector<char16_t> m_Dest{0, 0};
    SString m_Title;
};
