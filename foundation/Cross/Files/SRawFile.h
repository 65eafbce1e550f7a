// SRawFile: the file calls under SRawFileBase, on a POSIX file descriptor.
//
// Opening takes a shared advisory lock (flock) on the file, so that a file held in
// exclusive use by an SFileSpec cannot be opened, and a file open here cannot be
// taken into exclusive use. A whole-file write (access mode 2) is a save through
// SSafeFileWriter: the bytes go to a temporary file beside the target that Close
// renames over the target after flushing it to disk; when any write failed, Close
// removes the temporary file, leaves the target untouched and returns false. Discard abandons such a
// write on purpose (a cancelled or failed operation).
//
// Copies of an open SRawFile share its open file: it is closed (and a whole-file
// write completed) when the last of them closes it. Subclasses add formats on top
// (chunk files). One thread at a time.
#pragma once

#include "SRawFileBase.h"

#include <memory>

class SRawFile : public SRawFileBase {
public:
    SRawFile();
    explicit SRawFile(const SFileSpec& spec, eFilePermission permission = kNoPermission);
    explicit SRawFile(eFilePermission permission);
    SRawFile(const SRawFile& other);
    SRawFile& operator=(const SRawFile& other);
    ~SRawFile() override;

    bool Close() override;
    // Abandons a whole-file write: the temporary file is removed and the target
    // stays as it was. In the other modes the same as Close. Always false for a
    // whole-file write, so that a caller can return its result as a failure.
    bool Discard();
    int64_t GetFileSize() override;
    // The system error (errno) of the last open, write, close or commit that
    // failed since the file was last opened; 0 when none did.
    int GetLastErrno() const { return m_LastErrno; }
    int64_t GetPos() override;
    bool SetPos(int64_t position) override;
    bool Rewind() override;

protected:
    bool HasFileRef() const override;
    void OpenFile() override;
    int32_t ReadBlocks(SDataBlock& block, int32_t count, bool fresh) override;
    int32_t WriteBlocks(const SDataBlock& block) override;
    int32_t WriteString(const SString& text) override;
    // The descriptor of the open file, -1 when none is open.
    int GetDescriptor() const;

private:
    struct Handle;
    int32_t WriteAll(const void* data, size_t size);

    std::shared_ptr<Handle> m_pHandle;
    int m_LastErrno = 0;
};
