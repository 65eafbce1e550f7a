// The file operations of SFileOpsBase (see there for results and guarantees).
// Copy and Move with an owner window run through CShellFileOp; the others
// call the file system directly.
#pragma once

#include "SFileOpsBase.h"

class CShellFileOp;

class SFileOps : public SFileOpsBase {
public:
    using SFileOpsBase::SFileOpsBase;
    SFileOps(const SFileOps&) = default;
    SFileOps& operator=(const SFileOps&) = default;
    ~SFileOps() override = default;

    // Copies every listed file or folder into the destination's folder
    // (created when missing), replacing files of the same name. Stops at the
    // first failure and returns its code.
    int32_t Copy(const SFileSpec& destination, const SString& title, void* owner) override;
    // Copies every listed file into the destination's folder under its own
    // name and makes the copies writable; -1 when any copy failed.
    int32_t CopyNoUI(const SFileSpec& destination) override;
    // Copies the first listed file to the destination path; 0 for an empty list.
    int32_t CopyRenameNoUI(const SFileSpec& destination) override;
    // Copies the first listed file into its own folder under newName; -1 for a
    // name that would lead out of the folder (see SFileSpecBase::IsNameWithinFolder).
    int32_t DuplicateInPlace(const SString& newName) override;
    // With an owner and a folder destination: through the shell operation.
    // To a file destination: moves the first listed file to exactly that path.
    // Otherwise moves each listed file into the destination folder, stopping
    // at the first failure. Moved files take the permissions of their new
    // folder. 0 or -1 (the shell's code in the first case).
    int32_t Move(const SFileSpec& destination, const SString& title, void* owner) override;
    // Deletes every listed file (folders in the list are left alone); -1 when
    // any deletion failed.
    int32_t Delete(void* owner) override;
    // Deletes every listed file and folder tree; -1 when anything could not be
    // removed, protected folders included.
    int32_t DeleteIncludeDirectories(void* owner) override;

private:
    // A request that copies or moves every listed spec into folder.
    CShellFileOp ShellRequest(const SString& folder, const SString& title, void* owner) const;
    static bool AdjustFilePrivileges(const SString& sourcePath, const SString& targetPath);
    static int32_t CopyOne(const SString& from, const SString& to);
    static int32_t MoveOne(const SString& from, const SString& to, const SString& folder);
};
