/*
 * Expands a ZIP archive through minizip, whose handle carries a cursor on the current entry. Open
 * sums the declared sizes, and Process then moves the cursor from entry to entry and has
 * ExpandCurrentFile check the name, make the folders and copy the data at that position. The size
 * cap is applied twice: to the declared total before anything is written, and to the bytes really
 * produced while they are copied. m_BytesWritten runs across all entries of one Process call and
 * feeds both the cap and the progress percentage.
 */
#include "SFileDecompressor.h"

#include "SProgressBoxBase.h"
#include "SRawFile.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// General-purpose flag bits of an entry.
constexpr uLong kFlagEncrypted = 0x0001;
constexpr uLong kFlagUTF8 = 0x0800;
// The longest name read; longer names are refused rather than cut.
constexpr size_t kMaxNameLength = 4096;

bool IsDriveName(const std::string& part)
{
    // The size test must come first, since part[1] is read next. Only the start is matched, so
    // "C:" and "C:notes.txt" both count as drives.
    return part.size() >= 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

} // namespace

void SFileDecompressor::ArchiveCloser::operator()(void* archive) const
{
    // minizip wants an open entry closed before its archive. With no entry open this call merely
    // returns an error, which is ignored.
    unzCloseCurrentFile(archive);
    unzClose(archive);
}

SFileDecompressor::SFileDecompressor(const SFileSpec& archive, const SFileSpec& destinationFolder)
    : m_Archive(archive), m_Destination(destinationFolder)
{
}

SFileDecompressor::~SFileDecompressor()
{
    Close();
}

bool SFileDecompressor::Open(const SFileSpec& archive, const SFileSpec& destinationFolder)
{
    // The stored specs change before the archive is opened, so they stay changed even when Open
    // then fails.
    if (archive.IsValid())
        m_Archive = archive;
    if (destinationFolder.IsValid())
        m_Destination = destinationFolder;
    Close();
    // Reset before the checks below, so that a failed Open reports a total of 0 and not that of
    // the archive before.
    m_TotalSize = 0;
    if (!m_Archive.IsValid() || m_Archive.IsRemote())
        return false;
    const std::string path = m_Archive.GetPath().ToUTF8();
    m_pArchive.reset(unzOpen64(path.c_str()));
    if (!m_pArchive)
        return false;
    // An entry whose information cannot be read adds nothing to the total and does not fail Open.
    for (bool more = unzGoToFirstFile(m_pArchive.get()) == UNZ_OK; more;
         more = unzGoToNextFile(m_pArchive.get()) == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_pArchive.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK)
            m_TotalSize += info.uncompressed_size;
    }
    unzGoToFirstFile(m_pArchive.get());
    return true;
}

bool SFileDecompressor::Close()
{
    // m_pOutput is set only from its creation in ExpandCurrentFile until that method returns, so a
    // file found here is unfinished and is discarded.
    if (m_pOutput) {
        m_pOutput->Discard();
        m_pOutput.reset();
    }
    m_pArchive.reset();
    return true;
}

unsigned long SFileDecompressor::GetNumFiles() const
{
    // The count comes from the archive's own record, so folder entries are included and the cursor
    // does not move.
    unz_global_info64 info{};
    if (!m_pArchive || unzGetGlobalInfo64(m_pArchive.get(), &info) != UNZ_OK)
        return 0;
    return static_cast<unsigned long>(info.number_entry);
}

void SFileDecompressor::SetProgressBox(SProgressBoxBase* box, const SString& message)
{
    // The box is kept as a bare pointer and must outlive its use by Process; null turns progress
    // and cancelling off.
    m_pProgressBox = box;
    m_Message = message;
}

bool SFileDecompressor::Process()
{
    m_BytesWritten = 0;
    // Begun before the checks, so that both ways out of Process can end with StopProgress.
    StartProgress();
    // FirstFileInArchive also places the cursor for the loop below. A declared total exactly equal
    // to the cap passes.
    if (!m_pArchive || !FirstFileInArchive() || m_TotalSize > m_MaxExpandedSize) {
        StopProgress();
        return false;
    }
    // The first failed entry or a cancel ends the expansion; what was expanded
    // before it stays.
    bool ok = true;
    do {
        ok = ExpandCurrentFile();
        UpdateProgress();
        // Asked again after the progress update, so a cancel made during the last entry still
        // turns the result to false.
        if (Cancelled())
            ok = false;
    } while (ok && NextFileInArchive());
    StopProgress();
    return ok;
}

bool SFileDecompressor::FirstFileInArchive(SFileSpec* spec)
{
    return m_pArchive && unzGoToFirstFile(m_pArchive.get()) == UNZ_OK && CurrentEntryName(spec);
}

bool SFileDecompressor::NextFileInArchive(SFileSpec* spec)
{
    return m_pArchive && unzGoToNextFile(m_pArchive.get()) == UNZ_OK && CurrentEntryName(spec);
}

bool SFileDecompressor::ReadCurrentEntry(unz_file_info64_s& info, std::string& name) const
{
    // The extra byte leaves room for a terminator after a name of the full 4096 bytes.
    // size_filename gives the stored length even when the buffer is shorter, so a name of 4097
    // bytes is noticed and refused.
    name.assign(kMaxNameLength + 1, '\0');
    info = unz_file_info64{};
    if (unzGetCurrentFileInfo64(m_pArchive.get(), &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                nullptr, 0) != UNZ_OK ||
        info.size_filename > kMaxNameLength)
        return false;
    // Cutting to the stored length, not at the first NUL, keeps embedded NUL bytes visible to
    // SplitEntryName, which refuses them.
    name.resize(info.size_filename);
    return true;
}

bool SFileDecompressor::CurrentEntryName(SFileSpec* spec)
{
    if (!spec)
        return true;
    std::string name;
    unz_file_info64 info{};
    if (!ReadCurrentEntry(info, name))
        return false;
    const SString text = SString::FromUTF8(name);
    // The path is the stored name, neither split nor checked nor joined to the destination.
    spec->SetPath(text.IsEmpty() ? SString::FromLatin1(name) : text);
    return true;
}

bool SFileDecompressor::SplitEntryName(const std::string& name, bool utf8Flag, std::vector<std::string>& parts,
                                       bool& folder)
{
    parts.clear();
    folder = false;
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    // Converted before splitting. An unflagged name that is not UTF-8 falls back to Latin-1, while
    // a flagged one is refused.
    std::string text = name;
    if (!utf8Flag && SString::FromUTF8(name).IsEmpty())
        text = SString::FromLatin1(name).ToUTF8();
    else if (utf8Flag && SString::FromUTF8(name).IsEmpty())
        return false;
    if (text.front() == '/' || text.front() == '\\')
        return false;
    folder = text.back() == '/' || text.back() == '\\';
    size_t start = 0;
    // The bound is inclusive so that the text after the last separator gets its pass. "a/./b.txt"
    // gives "a" and "b.txt"; "a/" gives "a" and then an empty part, which is dropped.
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (part == "..")
            return false;
        // Tested until a part has been kept, so "./C:/x" is refused as well, while "a/C:" passes.
        if (parts.empty() && IsDriveName(part))
            return false;
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    // "./" is accepted as the destination itself, with no parts; "." alone is refused.
    return !parts.empty() || folder;
}

bool SFileDecompressor::MakeFolders(const std::vector<std::string>& parts, size_t count, std::string& path) const
{
    path = m_Destination.GetPath().ToUTF8();
    if (path.empty())
        return false;
    if (path.back() != '/')
        path.push_back('/');
    for (size_t i = 0; i < count; ++i) {
        path += parts[i];
        struct stat info {};
        // lstat does not follow links, so a link to a folder shows up as a link and fails the
        // folder test below.
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT || ::mkdir(path.c_str(), 0777) != 0)
                return false;
        } else if (!S_ISDIR(info.st_mode)) {
            // A file in the way, or a link that could lead out of the destination.
            return false;
        }
        path.push_back('/');
    }
    return true;
}

bool SFileDecompressor::ExpandCurrentFile()
{
    std::string name;
    unz_file_info64 info{};
    if (!ReadCurrentEntry(info, name) || (info.flag & kFlagEncrypted) != 0)
        return false;

    std::vector<std::string> parts;
    bool folderEntry = false;
    if (!SplitEntryName(name, (info.flag & kFlagUTF8) != 0, parts, folderEntry))
        return false;
    std::string path;
    // The last part of a file entry is its name and not a folder. The subtraction cannot wrap,
    // because SplitEntryName accepts an empty list only for folder entries.
    if (!MakeFolders(parts, folderEntry ? parts.size() : parts.size() - 1, path))
        return false;
    if (folderEntry)
        return true;
    path += parts.back();

    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return false;
        // The new file replaces a link, never what the link points at.
        if (S_ISLNK(existing.st_mode) && ::unlink(path.c_str()) != 0)
            return false;
    }
    m_pOutput = std::make_unique<SRawFile>();
    if (!m_pOutput->Open(kWritePermission, true, SFileSpec(SString::FromUTF8(path)))) {
        m_pOutput.reset();
        return false;
    }
    if (unzOpenCurrentFile(m_pArchive.get()) != UNZ_OK) {
        m_pOutput->Discard();
        m_pOutput.reset();
        return false;
    }

    SDataBlock buffer(kReadSize, 0);
    uint64_t entryBytes = 0;
    uint64_t sinceReport = 0;
    bool ok = true;
    for (;;) {
        const int got = unzReadCurrentFile(m_pArchive.get(), buffer.GetPtr(kReadSize), kReadSize);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        entryBytes += static_cast<uint64_t>(got);
        // Checked before the write, so a block that passes a limit is not written. With a cap of
        // 1000000 and 900000 bytes written, a block of 256000 stops the copy at 900000.
        if (entryBytes > info.uncompressed_size || m_BytesWritten + static_cast<uint64_t>(got) > m_MaxExpandedSize) {
            ok = false;
            break;
        }
        buffer.SetValidDataSize(static_cast<uint32_t>(got));
        if (m_pOutput->Write(buffer) != got) {
            ok = false;
            break;
        }
        m_BytesWritten += static_cast<uint64_t>(got);
        sinceReport += static_cast<uint64_t>(got);
        // With full blocks of 256000 bytes, the 4194304-byte mark is passed at the 17th block,
        // after 4352000 bytes.
        if (sinceReport >= kReportEvery) {
            sinceReport = 0;
            UpdateProgress();
        }
        if (Cancelled()) {
            ok = false;
            break;
        }
    }
    // Closing the entry checks its checksum once it was read to the end.
    ok = unzCloseCurrentFile(m_pArchive.get()) == UNZ_OK && ok;
    ok = ok ? m_pOutput->Close() : m_pOutput->Discard();
    m_pOutput.reset();
    return ok;
}

void SFileDecompressor::StartProgress()
{
    if (!m_pProgressBox)
        return;
    m_pProgressBox->Begin();
    m_pProgressBox->SetProgressMessage(m_Message);
    // The scale is a percentage, so archive sizes never have to fit the box's long value.
    m_pProgressBox->SetMaximumValue(100);
}

void SFileDecompressor::StopProgress()
{
    if (m_pProgressBox)
        m_pProgressBox->Finish();
}

void SFileDecompressor::UpdateProgress()
{
    if (!m_pProgressBox)
        return;
    // 50 of 200 bytes give 25. A total of 0 must not be divided by, and the upper bound holds if
    // the entries yield more than the total summed in Open.
    const uint64_t percent = m_TotalSize == 0 ? 0 : std::min<uint64_t>(m_BytesWritten * 100 / m_TotalSize, 100);
    m_pProgressBox->SetCurrentValue(static_cast<long>(percent));
}

bool SFileDecompressor::Cancelled() const
{
    return m_pProgressBox && m_pProgressBox->UserHasCanceled();
}
