/*
 * Finds or makes a private folder for the current user and returns its path ready for a file name
 * to be appended. Path tries the session's runtime folder first and falls back to /tmp; both go
 * through the same checks in MakePrivateFolder.
 */
#include "WRuntimeFolder.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

std::string WRuntimeFolder::MakePrivateFolder(const std::string& parent, const std::string& name)
{
    if (parent.empty() || parent.front() != '/' || name.empty() || name.find('/') != std::string::npos) {
        errno = EINVAL;
        return {};
    }
    std::string folder = parent;
    if (folder.back() != '/')
        folder += '/';
    folder += name;
    // Only the last level is made, so parent must exist. A folder that is already there goes
    // through the same checks as a new one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // Checked through a descriptor of the folder itself, so a link put in its
    // place between the check and the use is never followed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    if (ok && info.st_uid != ::geteuid()) {
        errno = EPERM;
        ok = false;
    }
    // Mode 0755 leaves 055 under the mask and is reset to 0700; 0700 leaves 0 and is not touched.
    if (ok && (info.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok ? folder + "/" : std::string();
}

std::string WRuntimeFolder::Path()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        std::string folder = MakePrivateFolder(runtime, "tenorfield");
        if (!folder.empty())
            return folder;
    }
    return MakePrivateFolder("/tmp", "tenorfield-" + std::to_string(::geteuid()));
}

size_t WRuntimeFolder::MaxSocketPathLength()
{
    return sizeof(sockaddr_un::sun_path) - 1;
}
