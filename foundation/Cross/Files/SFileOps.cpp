#include "SFileOps.h"

#include "CShellFileOp.h"
#include "WPosixFiles.h"

#include <cerrno>

bool SFileOps::AdjustFilePrivileges(const SString& sourcePath, const SString& targetPath)
{
    return WPosixFiles::CopyPermissions(sourcePath.ToUTF8(), targetPath.ToUTF8());
}

int32_t SFileOps::CopyOne(const SString& from, const SString& to)
{
    const std::string target = to.ToUTF8();
    if (WPosixFiles::CopyFile(from.ToUTF8(), target) != 0)
        return -1;
    WPosixFiles::MakeOwnerWritable(target);
    return 0;
}

int32_t SFileOps::MoveOne(const SString& from, const SString& to, const SString& folder)
{
    if (WPosixFiles::Move(from.ToUTF8(), to.ToUTF8()) != 0)
        return -1;
    AdjustFilePrivileges(folder, to);
    return 0;
}

CShellFileOp SFileOps::ShellRequest(const SString& folder, const SString& title, void* owner) const
{
    // Overwrite without asking and create missing folders, as every caller wants.
    CShellFileOp op(owner, 0, SString(), SString(), CShellFileOp::kNoConfirmation | CShellFileOp::kNoConfirmMakeDir,
                    title);
    op.AddFile(CShellFileOp::kDestinationList, folder);
    for (const SFileSpec& spec : m_List)
        op.AddFile(CShellFileOp::kSourceList, spec.GetPath());
    return op;
}

int32_t SFileOps::Copy(const SFileSpec& destination, const SString& title, void* owner)
{
    if (m_List.empty())
        return 0;
    CShellFileOp op = ShellRequest(destination.GetPathNoFileName(), title, owner);
    return op.CopyFiles();
}

int32_t SFileOps::CopyNoUI(const SFileSpec& destination)
{
    int32_t result = 0;
    for (const SFileSpec& spec : m_List) {
        SFileSpec target(destination);
        target.SetFileName(spec.GetFileName());
        if (CopyOne(spec.GetPath(), target.GetPath()) != 0)
            result = -1;
    }
    return result;
}

int32_t SFileOps::CopyRenameNoUI(const SFileSpec& destination)
{
    if (m_List.empty())
        return 0;
    return CopyOne(m_List.front().GetPath(), destination.GetPath());
}

int32_t SFileOps::DuplicateInPlace(const SString& newName)
{
    if (m_List.empty())
        return 0;
    if (!SFileSpec::IsNameWithinFolder(newName))
        return -1;
    const SFileSpec& source = m_List.front();
    return CopyOne(source.GetPath(), source.GetPathNoFileName() + newName);
}

int32_t SFileOps::Move(const SFileSpec& destination, const SString& title, void* owner)
{
    if (owner && !destination.IsFile()) {
        if (m_List.empty())
            return 0;
        CShellFileOp op = ShellRequest(destination.GetPath(), title, owner);
        return op.MoveFiles();
    }
    if (destination.IsFile()) {
        if (m_List.empty())
            return -1;
        return MoveOne(m_List.front().GetPath(), destination.GetPath(), destination.GetPathNoFileName());
    }
    const SString folder = destination.GetPathNoFileName();
    for (const SFileSpec& spec : m_List) {
        SFileSpec target(destination);
        target.SetFileName(spec.GetFileName());
        if (MoveOne(spec.GetPath(), target.GetPath(), folder) != 0)
            return -1;
    }
    return 0;
}

int32_t SFileOps::Delete(void*)
{
    int32_t result = 0;
    for (const SFileSpec& spec : m_List) {
        if (!spec.IsFile())
            continue;
        const std::string path = spec.GetPath().ToUTF8();
        if (!WPosixFiles::Exists(path))
            continue;
        if (WPosixFiles::RemoveFile(path) != 0)
            result = -1;
    }
    return result;
}

int32_t SFileOps::DeleteIncludeDirectories(void*)
{
    int32_t result = 0;
    for (const SFileSpec& spec : m_List) {
        const std::string path = spec.GetPath().ToUTF8();
        if (path.empty() || !WPosixFiles::Exists(path))
            continue;
        const int e = WPosixFiles::IsRealFolder(path) ? WPosixFiles::RemoveTree(path) : WPosixFiles::RemoveFile(path);
        if (e != 0 && e != ENOENT)
            result = -1;
    }
    return result;
}
