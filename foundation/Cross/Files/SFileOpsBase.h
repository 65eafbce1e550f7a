// One operation on a list of files: copy, move, delete, duplicate, copy to a
// new name. SFileOpsBase holds the list and chooses between moving and
// copying by file system (VantrelMove); SFileOps gives the operations their
// bodies.
//
// Results: 0 success, -1 a failed direct operation, -50 a bad argument; the
// operations that go through CShellFileOp pass its code on (an errno value).
// Every operation reports a failure of any single item; copies and moves
// replace an existing target atomically, so a failed item leaves the old
// target as it was. Owner windows are accepted for the callers' sake; nothing
// here shows a dialog. One thread at a time.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <cstdint>
#include <vector>

class SFileOpsBase {
public:
    SFileOpsBase() = default;
    explicit SFileOpsBase(const std::vector<SFileSpec>& list);
    // A file spec gives a list of that file; a folder spec the folder's files
    // (not its sub-folders, not the folder); an invalid spec an empty list.
    explicit SFileOpsBase(const SFileSpec& spec);
    SFileOpsBase(const SFileOpsBase&) = default;
    SFileOpsBase& operator=(const SFileOpsBase&) = default;
    virtual ~SFileOpsBase() = default;

    virtual int32_t Set(const std::vector<SFileSpec>& list);
    virtual int32_t Set(const SFileSpec& spec);
    virtual int32_t Copy(const SFileSpec& destination, const SString& title, void* owner) = 0;
    virtual int32_t CopyNoUI(const SFileSpec& destination) = 0;
    virtual int32_t CopyRenameNoUI(const SFileSpec& destination) = 0;
    virtual int32_t DuplicateInPlace(const SString& newName) = 0;
    virtual int32_t Move(const SFileSpec& destination, const SString& title, void* owner) = 0;
    virtual int32_t Delete(void* owner) = 0;
    virtual int32_t DeleteIncludeDirectories(void* owner) = 0;

    // Moves within one file system; across file systems copies, then deletes
    // the sources when the copy succeeded. An empty list does nothing (0).
    int32_t VantrelMove(const SFileSpec& destination, const SString& title, void* owner);

    const std::vector<SFileSpec>& GetList() const { return m_List; }

protected:
    std::vector<SFileSpec> m_List;
};
