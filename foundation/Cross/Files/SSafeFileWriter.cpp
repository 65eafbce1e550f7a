#include "SSafeFileWriter.h"

#include "WPosixFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kRandomChars = 8;
constexpr char kSuffix[] = ".tmp";
constexpr size_t kSuffixLength = sizeof kSuffix - 1;
// "." + name + "." + random + suffix within one file name of 255 bytes.
constexpr size_t kMaxNameBytes = 255 - 2 - kRandomChars - kSuffixLength;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What comes before the random part of a temporary's name.
std::string TemporaryStem(const std::string& targetName)
{
    return "." + targetName.substr(0, kMaxNameBytes) + ".";
}

bool IsAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string RandomChars()
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string out;
    for (size_t i = 0; i < kRandomChars; ++i)
        out.push_back(kChars[generator() % (sizeof kChars - 1)]);
    return out;
}

bool LockExclusive(int fd, bool wait)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// The folder is flushed so that the rename survives a crash; a file system
// that cannot flush folders (EINVAL) has nothing more to do.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

SSafeFileWriter::~SSafeFileWriter()
{
    Abandon();
}

bool SSafeFileWriter::IsTemporaryName(const std::string& name, const std::string& target)
{
    const std::string stem = TemporaryStem(target);
    if (name.size() != stem.size() + kRandomChars + kSuffixLength || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - kSuffixLength, kSuffixLength, kSuffix) != 0)
        return false;
    for (size_t i = stem.size(); i < stem.size() + kRandomChars; ++i)
        if (!IsAlnum(name[i]))
            return false;
    return true;
}

namespace {

// The name of the file whose save a temporary of that name belongs to (as far
// as the temporary's name keeps it); empty when the name is none of a
// temporary's.
std::string TargetOfTemporary(const std::string& name)
{
    if (name.size() < 2 + 1 + kRandomChars + kSuffixLength || name[0] != '.')
        return {};
    const std::string target = name.substr(1, name.size() - 2 - kRandomChars - kSuffixLength);
    return SSafeFileWriter::IsTemporaryName(name, target) ? target : std::string();
}

// Removes the temporaries in folder that belong(name) accepts and no running
// save holds; how many.
template <typename Belongs> int RemoveStaleIn(const std::string& folder, const Belongs& belongs)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!belongs(std::string(entry->d_name)))
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        // A temporary that can be locked has no save running: its writer died.
        // The lock is held while removing it, so a save starting now cannot
        // take it for its own (Begin checks that its file is still linked).
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && LockExclusive(fd, false) &&
            ::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace

int SSafeFileWriter::RemoveStaleTemporaries(const std::string& path)
{
    const std::string target = NameOf(path);
    return RemoveStaleIn(FolderOf(path), [&target](const std::string& name) { return IsTemporaryName(name, target); });
}

int SSafeFileWriter::RemoveStaleTemporariesIn(const std::string& folder, bool (*ours)(const std::string& target))
{
    return RemoveStaleIn(folder, [ours](const std::string& name) {
        const std::string target = TargetOfTemporary(name);
        return !target.empty() && ours(target);
    });
}

int SSafeFileWriter::Begin(const std::string& path, const Options& options)
{
    Abandon();
    if (path.empty() || path.back() == '/')
        return EINVAL;
    std::string target = path;
    struct stat link {};
    if (options.followLink && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // A link to nothing is replaced itself.
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return EISDIR;

    RemoveStaleTemporaries(target);

    const std::string folder = FolderOf(target);
    const std::string stem = (folder == "/" ? std::string() : folder) + "/" + TemporaryStem(NameOf(target));
    // Explicit or inherited permissions are set before any byte is written; a
    // new file gets what the umask gives.
    const bool setMode = options.mode >= 0 || exists;
    const mode_t mode = options.mode >= 0 ? static_cast<mode_t>(options.mode) & 07777 : old.st_mode & 07777;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && m_Fd < 0; ++attempt) {
        const std::string temp = stem + RandomChars() + kSuffix;
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, setMode ? 0600 : 0666);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST)
                continue;
            return error;
        }
        // Between open and lock a cleaner may have taken the new file for a
        // dead one and removed it: then start over with another name.
        struct stat mine {};
        struct stat named {};
        if (!LockExclusive(fd, true) || ::fstat(fd, &mine) != 0 || ::lstat(temp.c_str(), &named) != 0 ||
            mine.st_ino != named.st_ino || mine.st_dev != named.st_dev) {
            ::close(fd);
            error = EEXIST;
            continue;
        }
        if (setMode && ::fchmod(fd, mode) != 0) {
            error = errno;
            ::unlink(temp.c_str());
            ::close(fd);
            return error;
        }
        m_Fd = fd;
        m_Temp = temp;
    }
    if (m_Fd < 0)
        return error;
    m_Target = target;
    m_Failed = false;
    return 0;
}

int SSafeFileWriter::Write(const void* data, size_t size)
{
    if (m_Fd < 0)
        return EBADF;
    const int error = WPosixFiles::WriteAll(m_Fd, data, size);
    if (error != 0)
        m_Failed = true;
    return error;
}

int SSafeFileWriter::Commit()
{
    if (m_Fd < 0)
        return EBADF;
    int error = m_Failed ? EIO : 0;
    if (!error && ::fsync(m_Fd) != 0)
        error = errno;
    // Renamed while the lock is still held, so that no cleaner can take the
    // finished temporary for a dead one.
    if (!error && ::rename(m_Temp.c_str(), m_Target.c_str()) != 0)
        error = errno;
    if (error) {
        Abandon();
        return error;
    }
    Close();
    SyncFolder(FolderOf(m_Target));
    m_Temp.clear();
    return 0;
}

void SSafeFileWriter::Abandon()
{
    if (m_Fd >= 0)
        ::unlink(m_Temp.c_str());
    Close();
    m_Temp.clear();
}

void SSafeFileWriter::Close()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
    m_Failed = false;
}

int SSafeFileWriter::WriteWhole(const std::string& path, const void* data, size_t size, const Options& options)
{
    SSafeFileWriter writer;
    if (const int error = writer.Begin(path, options))
        return error;
    if (const int error = writer.Write(data, size))
        return error; // the destructor removes the temporary
    return writer.Commit();
}
