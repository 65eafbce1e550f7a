// SFileDecompressor: expands every entry of a ZIP archive into one destination
// folder, in archive order, with an optional progress box (not owned). The update
// manager expands downloaded update packages and block files with it.
//
// Entry names come from outside and never leave the destination: a name with a
// ".." part, a leading separator (a root), a drive ("C:") or a NUL byte fails the
// expansion, and so does an existing symbolic link on the way. "/" and "\" both
// separate folders; the folders of a name are created inside the destination (the
// destination itself must exist). Names flagged as UTF-8, or valid as UTF-8, are
// taken as UTF-8, other names as Latin-1. Encrypted entries are refused.
//
// Each file is written beside its final name and moved into place when the entry
// was read completely, its checksum matched and every write succeeded, so a failed
// or cancelled entry leaves no partial file. The total expanded size is capped
// (kDefaultMaxExpandedSize unless changed): an archive that declares or yields more
// fails. A cancel in the progress box stops the expansion between two blocks; the
// files expanded before it stay.
//
// Order: construct, SetProgressBox (optional), Open, Process, Close. One thread at
// a time (the box pumps the message loop while it updates).
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SProgressBoxBase;
class SRawFile;
struct unz_file_info64_s;

class SFileDecompressor {
public:
    static constexpr uint64_t kDefaultMaxExpandedSize = 16ULL << 30;
    static constexpr uint32_t kReadSize = 256000;
    static constexpr uint64_t kReportEvery = 4ULL << 20;

    SFileDecompressor(const SFileSpec& archive, const SFileSpec& destinationFolder);
    SFileDecompressor(const SFileDecompressor&) = delete;
    SFileDecompressor& operator=(const SFileDecompressor&) = delete;
    ~SFileDecompressor();

    // Valid arguments replace the stored archive and folder, invalid ones keep them.
    // Closes what was open, opens the archive and sums the entries' sizes. True
    // when the archive is open.
    bool Open(const SFileSpec& archive = SFileSpec(), const SFileSpec& destinationFolder = SFileSpec());
    // True when every entry was expanded; false for an archive without entries, a
    // refused or failed entry, an archive over the size cap, or a cancel.
    bool Process();
    // Always true.
    bool Close();

    // The number of entries; 0 when no archive is open.
    unsigned long GetNumFiles() const;
    // The sum of the entries' declared sizes, in bytes.
    uint64_t GetTotalSize() const { return m_TotalSize; }
    // message: shown on the progress line of the box.
    void SetProgressBox(SProgressBoxBase* box, const SString& message);
    void SetMaxExpandedSize(uint64_t bytes) { m_MaxExpandedSize = bytes; }

    // Splits an entry name (bytes as stored) into the folder and file names to
    // create below the destination, in UTF-8. False for a name that must not be
    // expanded; folder is true for a name that ends with a separator (a folder
    // entry). "." parts and empty parts are dropped.
    static bool SplitEntryName(const std::string& name, bool utf8Flag, std::vector<std::string>& parts, bool& folder);

private:
    struct ArchiveCloser {
        void operator()(void* archive) const;
    };

    bool FirstFileInArchive(SFileSpec* spec = nullptr);
    bool NextFileInArchive(SFileSpec* spec = nullptr);
    bool CurrentEntryName(SFileSpec* spec);
    // The current entry's information and its name as stored; false when it
    // cannot be read or the name is too long to be read whole (never cut).
    bool ReadCurrentEntry(unz_file_info64_s& info, std::string& name) const;
    bool ExpandCurrentFile();
    // Creates the folders of parts[0 .. count) below the destination; the path
    // reached, ending with "/".
    bool MakeFolders(const std::vector<std::string>& parts, size_t count, std::string& path) const;
    void StartProgress();
    void StopProgress();
    void UpdateProgress();
    bool Cancelled() const;

    SFileSpec m_Archive;
    SFileSpec m_Destination;
    std::unique_ptr<SRawFile> m_pOutput;
    std::unique_ptr<void, ArchiveCloser> m_pArchive;
    SProgressBoxBase* m_pProgressBox = nullptr;
    SString m_Message;
    uint64_t m_BytesWritten = 0;
    uint64_t m_TotalSize = 0;
    uint64_t m_MaxExpandedSize = kDefaultMaxExpandedSize;
};
