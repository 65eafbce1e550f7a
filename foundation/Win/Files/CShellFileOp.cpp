/*
 * Keeps source and destination paths as UTF-16 lists and runs a copy, move, delete or rename over
 * them. AddFile appends at the used length, not at the end of the vector, so spare room stays zero
 * behind the last name. Run does the work for the constructor and the four public operations: it
 * splits both lists with Paths, then hands UTF-8 paths to WPosixFiles and returns its error codes.
 */
#include "CShellFileOp.h"

#include "WPosixFiles.h"

#include <cerrno>

namespace {

// Trailing slashes are dropped first, so "/a/b/" gives "b" and not an empty name; "/" itself gives
// an empty name.
std::string LastPathPart(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string Folder(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

CShellFileOp::CShellFileOp(void* owner, uint32_t operation, const SString& source, const SString& destination,
                           uint16_t flags, const SString& title)
    : m_Owner(owner), m_Flags(flags)
{
    // An empty text is not added, because its lone zero would end the list for Paths.
    if (!source.IsEmpty())
        AddFile(kSourceList, source);
    if (!destination.IsEmpty())
        AddFile(kDestinationList, destination);
    SetTitle(title);
    if (operation >= kMove && operation <= kRename)
        Run(operation);
}

void CShellFileOp::GrabMem(int32_t which, size_t capacity)
{
    std::vector<char16_t>& list = List(which);
    if (list.size() < capacity)
        list.resize(capacity, 0);
}

void CShellFileOp::AddFile(int32_t which, const SString& path)
{
    int32_t& length = which == kSourceList ? m_SourceLength : m_DestLength;
    // Room for the used part, the text, its zero and the closing zero. Adding "ab" to an empty
    // list needs 4 units and leaves the length at 3; the next name then starts at index 3, over
    // the old closing zero.
    const size_t needed = size_t(length) + 1 + path.Length() + 1;
    GrabMem(which, needed);
    std::vector<char16_t>& list = List(which);
    const std::u16string& text = path.Str();
    std::copy(text.begin(), text.end(), list.begin() + length);
    length += static_cast<int32_t>(text.size()) + 1;
    list[size_t(length) - 1] = 0;
    list[size_t(length)] = 0;
}

void CShellFileOp::ClearFiles(int32_t which)
{
    // Two zeros stay behind so that GetFileList still returns a properly ended, empty list.
    List(which).assign(2, 0);
    (which == kSourceList ? m_SourceLength : m_DestLength) = 0;
}

void CShellFileOp::SetMaxCount(int32_t which, int32_t count)
{
    if (count > 0)
        GrabMem(which, size_t(count) + 1);
}

// The pointer leads into the vector, so a later AddFile or SetMaxCount that grows the list can
// leave it dangling.
const char16_t* CShellFileOp::GetFileList(int32_t which) const
{
    return which == kSourceList ? m_Source.data() : m_Dest.data();
}

void CShellFileOp::SetTitle(const SString& title)
{
    m_Title = title;
}

std::vector<SString> CShellFileOp::Paths(const std::vector<char16_t>& list)
{
    std::vector<SString> paths;
    size_t i = 0;
    // An empty name ends the list, which also keeps the spare zeros out: "ab", 0, "c", 0, 0 gives
    // "ab" and "c".
    while (i < list.size() && list[i] != 0) {
        size_t end = i;
        while (end < list.size() && list[end] != 0)
            ++end;
        paths.emplace_back(std::u16string_view(list.data() + i, end - i));
        i = end + 1;
    }
    return paths;
}

int32_t CShellFileOp::Run(uint32_t operation)
{
    m_Operation = operation;
    m_Aborted = false;
    const std::vector<SString> sources = Paths(m_Source);
    const std::vector<SString> targets = Paths(m_Dest);
    if (sources.empty())
        return EINVAL;

    if (operation == kDelete) {
        int32_t first = 0;
        // Deleting goes on after a failure and reports the first one; a path that is already gone
        // does not count as a failure.
        for (const SString& s : sources) {
            const int e = WPosixFiles::RemoveTree(s.ToUTF8());
            if (e && e != ENOENT && !first)
                first = e;
        }
        return first;
    }
    if (targets.empty())
        return EINVAL;

    // One destination is a folder that receives every source; as many
    // destinations as sources pair them up (rename, or copy/move to new names).
    const bool paired = operation == kRename || (targets.size() == sources.size() && targets.size() > 1);
    // Unlike deleting, this loop stops at the first error, so later sources are left untouched.
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string from = sources[i].ToUTF8();
        std::string to;
        if (paired) {
            to = targets[i].ToUTF8();
        } else {
            const std::string folder = targets[0].ToUTF8();
            // A missing folder is created only with kNoConfirmMakeDir set, and once made it passes
            // this check for the remaining sources.
            if (!WPosixFiles::IsFolder(folder)) {
                if (!(m_Flags & kNoConfirmMakeDir))
                    return ENOENT;
                if (const int e = WPosixFiles::CreateFolders(folder))
                    return e;
            }
            to = Folder(folder) + LastPathPart(from);
        }
        int e = 0;
        if (operation == kCopy)
            e = WPosixFiles::CopyAny(from, to);
        else
            e = WPosixFiles::Move(from, to);
        if (e)
            return e;
    }
    return 0;
}

int32_t CShellFileOp::CopyFiles()
{
    return Run(kCopy);
}

int32_t CShellFileOp::MoveFiles()
{
    return Run(kMove);
}

int32_t CShellFileOp::DeleteFiles()
{
    return Run(kDelete);
}

int32_t CShellFileOp::RenameFiles()
{
    return Run(kRename);
}
