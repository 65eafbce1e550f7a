#include "SRawFile.h"

#include "SSafeFileWriter.h"
#include "WPosixFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct SRawFile::Handle {
    int fd = -1;
    // Whole-file writes: the save that replaces the target on close.
    SSafeFileWriter save;
    // Holds the shared lock on an existing target while it is being replaced.
    int guardFd = -1;
    bool failed = false;
    // The system error of the failed close or commit; 0 when none.
    int error = 0;

    ~Handle() { Finish(); }

    // Closes the file; completes or abandons a whole-file write. True on success.
    bool Finish()
    {
        bool ok = fd >= 0;
        if (save.IsOpen()) {
            if (failed)
                save.Abandon();
            const int committed = failed ? 0 : save.Commit();
            ok = !failed && committed == 0;
            error = committed;
        } else if (fd >= 0) {
            ok = ::close(fd) == 0;
            error = ok ? 0 : errno;
        }
        if (guardFd >= 0)
            ::close(guardFd);
        fd = guardFd = -1;
        return ok;
    }
};

namespace {

// A shared lock fails only while someone holds the file in exclusive use.
bool LockShared(int fd)
{
    return ::flock(fd, LOCK_SH | LOCK_NB) == 0;
}

bool IsDirectory(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

SRawFile::SRawFile() = default;

SRawFile::SRawFile(const SFileSpec& spec, eFilePermission permission) : SRawFileBase(spec, permission) {}

SRawFile::SRawFile(eFilePermission permission) : SRawFileBase(permission) {}

SRawFile::SRawFile(const SRawFile& other) = default;

SRawFile& SRawFile::operator=(const SRawFile& other)
{
    if (this != &other) {
        Close();
        SRawFileBase::operator=(other);
        m_pHandle = other.m_pHandle;
    }
    return *this;
}

SRawFile::~SRawFile()
{
    Close();
}

bool SRawFile::HasFileRef() const
{
    return m_pHandle && m_pHandle->fd >= 0;
}

int SRawFile::GetDescriptor() const
{
    return HasFileRef() ? m_pHandle->fd : -1;
}

bool SRawFile::Close()
{
    if (!HasFileRef()) {
        m_pHandle.reset();
        return false;
    }
    auto handle = std::move(m_pHandle);
    // A copy still uses the file: it is closed when that copy lets go.
    if (handle.use_count() > 1)
        return true;
    if (handle->Finish())
        return true;
    if (handle->error != 0)
        m_LastErrno = handle->error;
    return false;
}

bool SRawFile::Discard()
{
    if (HasFileRef() && m_pHandle->save.IsOpen()) {
        // Every copy shares the handle: the write is abandoned whoever closes last.
        m_pHandle->failed = true;
        Close();
        return false;
    }
    return Close();
}

void SRawFile::OpenFile()
{
    m_pHandle.reset();
    m_LastErrno = 0;
    if (!m_Spec.IsValid() || m_Spec.IsRemote())
        return;
    const std::string path = m_Spec.GetPath().ToUTF8();
    auto handle = std::make_shared<Handle>();

    if (m_Permission == kReadPermission || m_Permission == kReadWritePermission) {
        if (m_Permission == kReadPermission && !m_Spec.Exists())
            return;
        const int flags = m_Permission == kReadPermission ? O_RDONLY : (O_RDWR | O_CREAT);
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
        if (fd < 0) {
            m_LastErrno = errno;
            return;
        }
        if (IsDirectory(fd) || !LockShared(fd)) {
            ::close(fd);
            return;
        }
        handle->fd = fd;
    } else if (m_Permission == kWritePermission) {
        // Replace what a link points at, not the link.
        std::string target = path;
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
        struct stat old {};
        if (::stat(target.c_str(), &old) == 0) {
            if (S_ISDIR(old.st_mode))
                return;
            // A read-only volume answers EROFS, a file the user may not write EACCES.
            if (::access(target.c_str(), W_OK) != 0 || (old.st_mode & S_IWUSR) == 0) {
                m_LastErrno = errno == EROFS ? EROFS : EACCES;
                return;
            }
            handle->guardFd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (handle->guardFd < 0 || !LockShared(handle->guardFd))
                return;
        }
        const int begun = handle->save.Begin(target);
        if (begun != 0) {
            m_LastErrno = begun;
            return;
        }
        handle->fd = handle->save.Descriptor();
    } else {
        return;
    }
    m_pHandle = std::move(handle);
}

int64_t SRawFile::GetPos()
{
    if (!HasFileRef())
        return 0;
    const off_t pos = ::lseek(m_pHandle->fd, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<int64_t>(pos);
}

bool SRawFile::SetPos(int64_t position)
{
    if (!HasFileRef() || position < 0)
        return false;
    return ::lseek(m_pHandle->fd, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

bool SRawFile::Rewind()
{
    return HasFileRef() && ::lseek(m_pHandle->fd, 0, SEEK_SET) == 0;
}

int64_t SRawFile::GetFileSize()
{
    struct stat info {};
    if (!HasFileRef() || ::fstat(m_pHandle->fd, &info) != 0)
        return 0;
    return static_cast<int64_t>(info.st_size);
}

int32_t SRawFile::ReadBlocks(SDataBlock& block, int32_t count, bool fresh)
{
    if (!HasFileRef() || count <= 0)
        return 0;
    uint8_t* buffer = nullptr;
    size_t capacity = 0;
    std::vector<uint8_t> scratch;
    if (fresh || block.IsEmpty()) {
        buffer = block.GetPtr(static_cast<uint32_t>(count));
        capacity = static_cast<size_t>(count);
    } else {
        capacity = std::min<size_t>(static_cast<size_t>(count), block.GetAllocatedSize());
        scratch.resize(capacity);
        buffer = scratch.data();
    }
    size_t done = 0;
    while (done < capacity) {
        const ssize_t got = ::read(m_pHandle->fd, buffer + done, capacity - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            block.SetValidDataSize(0);
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    if (!scratch.empty() && done > 0)
        block.CopyData(scratch.data(), 0, static_cast<uint32_t>(done));
    block.SetValidDataSize(static_cast<uint32_t>(done));
    return static_cast<int32_t>(done);
}

int32_t SRawFile::WriteAll(const void* data, size_t size)
{
    const int error = WPosixFiles::WriteAll(m_pHandle->fd, data, size);
    if (error != 0) {
        m_pHandle->failed = true;
        m_LastErrno = error;
        return -1;
    }
    return static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
}

int32_t SRawFile::WriteBlocks(const SDataBlock& block)
{
    if (!HasFileRef())
        return -1;
    return WriteAll(block.GetPtr(), block.GetSize());
}

int32_t SRawFile::WriteString(const SString& text)
{
    if (!HasFileRef())
        return -1;
    std::string bytes;
    const int lineEnds = m_ExtraNewline ? 2 : 1;
    if (m_Binary) {
        for (char16_t unit : text.View()) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        for (int i = 0; i < lineEnds; ++i)
            bytes.append("\n\0", 2);
    } else {
        bytes = text.ToUTF8();
        bytes.append(static_cast<size_t>(lineEnds), '\n');
    }
    return WriteAll(bytes.data(), bytes.size());
}
