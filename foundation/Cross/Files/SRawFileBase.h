// SRawFileBase: reader and writer of one file as blocks of bytes, text lines and
// whole texts, with the file's name, the access mode and the text settings.
//
// Access modes:
//   1 read: an existing file only.
//   2 write: a whole-file write. The bytes go to a temporary file beside the target,
//     which replaces the target in one step when the file is closed; a write that
//     failed leaves the old file as it was. The target is never truncated in place.
//   3 read and write: the file itself, created when missing, never truncated, so a
//     caller can update it in place.
//
// Binary mode treats text as UTF-16 little-endian code units; text mode as UTF-8
// (text written with "\n"; "\r\n" read back as "\n"). Every request is checked
// against the access mode; the file calls themselves are SRawFile's. One thread at
// a time.
#pragma once

#include "SDataBlock.h"
#include "SFileSpec.h"
#include "SString.h"

#include <cstdint>

enum eFilePermission : int32_t {
    kNoPermission = 0,
    kReadPermission = 1,
    kWritePermission = 2,
    kReadWritePermission = 3
};

class SRawFileBase {
public:
    SRawFileBase();
    explicit SRawFileBase(const SFileSpec& spec, eFilePermission permission = kNoPermission);
    explicit SRawFileBase(eFilePermission permission);
    SRawFileBase(const SRawFileBase& other);
    SRawFileBase& operator=(const SRawFileBase& other);
    virtual ~SRawFileBase();

    virtual bool Close() = 0;
    // Size in bytes; 0 when no file is open.
    virtual int64_t GetFileSize() = 0;
    virtual int64_t GetPos() = 0;
    // Moves to a byte offset from the start (it may pass the end).
    virtual bool SetPos(int64_t position) = 0;
    virtual bool Rewind() = 0;

    // Stores the mode (0 fails at once), the binary flag and, when valid, the spec;
    // closes any open file and opens the file. True when a file is now open.
    bool Open(eFilePermission permission, bool binary, const SFileSpec& spec = SFileSpec());
    bool Open(bool binary, const SFileSpec& spec = SFileSpec());

    // Reads up to count bytes into the block (binary mode only); with fresh set or an
    // empty block, the block gets a new buffer of count bytes. The bytes read, 0 at
    // the end, -1 on error.
    int32_t Read(SDataBlock& block, int32_t count, bool fresh);
    // Writes the block's valid bytes; the bytes written or -1.
    int32_t Write(const SDataBlock& block);
    // Writes the text and a line feed (two with the extra-newline flag); the bytes
    // handed to the file.
    int32_t Write(const SString& text);
    void SetExtraNewline(bool flag) { m_ExtraNewline = flag; }
    // One line (whole false) or the text up to a NUL (whole true) from the current
    // position, trimmed of blanks, tabs and line ends; the position moves past what
    // was read. The result is the text's length, so an empty line gives 0 too.
    int32_t Read(SString& text, bool whole);
    // The rest of the file from the current position as one text, decoded once and
    // trimmed at both ends; its length.
    int32_t ReadWholeFile(SString& text);

    const SFileSpec& GetSpec() const { return m_Spec; }
    eFilePermission GetPermission() const { return m_Permission; }
    bool IsBinary() const { return m_Binary; }

protected:
    virtual bool HasFileRef() const = 0;
    virtual void OpenFile() = 0;
    virtual int32_t ReadBlocks(SDataBlock& block, int32_t count, bool fresh) = 0;
    virtual int32_t WriteBlocks(const SDataBlock& block) = 0;
    virtual int32_t WriteString(const SString& text) = 0;

    bool CanRead() const { return m_Permission == kReadPermission || m_Permission == kReadWritePermission; }
    bool CanWrite() const { return m_Permission == kWritePermission || m_Permission == kReadWritePermission; }
    // Reads from the current position to the end, or until stop says the bytes so
    // far hold what is wanted; leaves the position after the bytes read.
    std::string ReadBytesFromHere(bool (*stop)(const std::string& bytes, bool binary));

    SFileSpec m_Spec;
    eFilePermission m_Permission = kNoPermission;
    bool m_Binary = false;
    bool m_ExtraNewline = true;
};
