#include "SPrivateTempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string TemporaryFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error || folder.empty() ? std::string("/tmp") : folder.string();
}

} // namespace

SPrivateTempFolder::SPrivateTempFolder(const std::string& prefix) : SPrivateTempFolder(prefix, TemporaryFolder()) {}

SPrivateTempFolder::SPrivateTempFolder(const std::string& prefix, const std::string& parent)
{
    if (parent.empty() || prefix.find('/') != std::string::npos)
        return;
    std::string pattern = parent;
    if (pattern.back() != '/')
        pattern += '/';
    pattern += prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return;
    m_Path = pattern;
    // Held as long as the folder is in use: RemoveStale leaves it alone.
    m_LockFd = ::open(m_Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_LockFd >= 0)
        ::flock(m_LockFd, LOCK_EX | LOCK_NB);
}

SPrivateTempFolder::~SPrivateTempFolder()
{
    if (!m_Path.empty() && !m_bKeep) {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    if (m_LockFd >= 0)
        ::close(m_LockFd);
}

int SPrivateTempFolder::RemoveStale(const std::string& prefix)
{
    return RemoveStale(prefix, TemporaryFolder());
}

int SPrivateTempFolder::RemoveStale(const std::string& prefix, const std::string& parent)
{
    if (prefix.empty() || prefix.find('/') != std::string::npos || parent.empty())
        return 0;
    const std::string start = prefix + "-";
    int removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0)
            continue;
        // Only a real folder of this user, opened without following a link.
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            if (std::filesystem::remove_all(it->path(), ignored) > 0 && !ignored)
                ++removed;
        }
        ::close(fd);
    }
    return removed;
}

std::string SPrivateTempFolder::MakeFile(const std::string& stem, const std::string& suffix) const
{
    if (m_Path.empty() || stem.find('/') != std::string::npos || suffix.find('/') != std::string::npos)
        return {};
    std::string pattern = m_Path + "/" + stem + "XXXXXX" + suffix;
    const int fd = ::mkstemps(pattern.data(), int(suffix.size()));
    if (fd < 0)
        return {};
    ::close(fd);
    return pattern;
}

std::string SPrivateTempFolder::MakeFolder(const std::string& name) const
{
    if (m_Path.empty() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return {};
    const std::string path = m_Path + "/" + name;
    return ::mkdir(path.c_str(), 0700) == 0 ? path : std::string();
}
