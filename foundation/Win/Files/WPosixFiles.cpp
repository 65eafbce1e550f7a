/*
 * Carries out file operations on native path strings: questions give a bool, and the operations
 * that copy, move, remove or create give 0 or an errno value. Move tries a rename and falls back
 * on CopyAny plus removal between file systems. RemoveTree asks IsProtectedFolder first, then
 * EmptyFolderAt clears the tree through open folder descriptors, and the folder itself goes last.
 * Copying stops at the first error, while removal goes on and reports the first one.
 */
#include "WPosixFiles.h"

#include "SSafeFileWriter.h"
#include "WMountTable.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// lstat on "link/" would look at the folder behind the link instead of the link, so the slash has
// to go first. "/" itself stays.
std::string WithoutTrailingSlash(std::string p)
{
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// Works on the text alone: "/a/b/" gives "/a", "/a" gives "/" and "a" gives ".".
std::string ParentFolderOf(const std::string& path)
{
    const std::string p = WithoutTrailingSlash(path);
    const auto slash = p.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return p.substr(0, slash);
}

// Empty means that the path could not be resolved, for instance because it does not exist; callers
// must check for it.
std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf))
        return buf;
    return std::string();
}

// Every mount point, without its trailing "/" (except for "/" itself).
std::set<std::string> MountPoints()
{
    std::set<std::string> points;
    for (const WMountEntry& entry : WMountTable::ReadAll())
        points.insert(WithoutTrailingSlash(entry.mountPoint));
    return points;
}

// Both sources are used because HOME can be unset or point elsewhere. An entry is empty when its
// folder cannot be resolved.
std::vector<std::string> HomeFolders()
{
    std::vector<std::string> homes;
    if (const char* env = std::getenv("HOME"))
        if (*env)
            homes.push_back(RealPath(env));
    if (const passwd* pw = ::getpwuid(::getuid()))
        if (pw->pw_dir && *pw->pw_dir)
            homes.push_back(RealPath(pw->pw_dir));
    return homes;
}

// The names in an open folder stream, without "." and ".."; closes the stream.
std::vector<std::string> ReadNames(DIR* dir)
{
    // All names are collected before the caller acts on them, so removing entries does not disturb
    // a running readdir.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Owns one file descriptor and closes it at the end of the scope; -1 means none. Copying is off
// because two owners would close the same number twice. A "return errno" reads its value before
// the destructor runs, so the close cannot change it.
class Fd {
public:
    explicit Fd(int fd = -1) : m_Fd(fd) {}
    ~Fd()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_Fd; }
    int release()
    {
        const int fd = m_Fd;
        m_Fd = -1;
        return fd;
    }

private:
    int m_Fd;
};

// Removes everything inside the open folder dirFd (whose path is path), then
// nothing else; the caller removes the folder itself.
int EmptyFolderAt(int dirFd, const std::string& path, dev_t device, const std::set<std::string>& mounts)
{
    struct stat self {};
    // Listing a folder and removing entries needs all three owner rights, so 0555 becomes 0755. A
    // failure is not reported here; it shows when the entries cannot be removed.
    if (::fstat(dirFd, &self) == 0 && (self.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(dirFd, (self.st_mode & 07777) | S_IRWXU);
    // ReadNames closes the descriptor that it reads from, while dirFd is still needed for the
    // calls below, hence the duplicate.
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return errno;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        const int e = errno;
        ::close(listFd);
        return e;
    }
    const std::vector<std::string> names = ReadNames(dir);

    int firstError = 0;
    // Keeps the first error and lets the loop go on, so that as much as possible is removed.
    const auto note = [&](int e) {
        if (e && !firstError)
            firstError = e;
    };
    for (const std::string& name : names) {
        struct stat st {};
        // A link to a folder shows up as a link here and is unlinked below, while its target
        // stays. An entry that has vanished meanwhile counts as removed.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            note(errno == ENOENT ? 0 : errno);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT)
                note(errno);
            continue;
        }
        const std::string childPath = path + "/" + name;
        // The device number alone misses a bind mount from the same file system, so the mount list
        // is checked too. That works only because path is already resolved, as the mount points
        // are compared as text.
        if (st.st_dev != device || mounts.count(childPath)) {
            note(EBUSY); // another file system mounted inside the tree stays
            continue;
        }
        // If the entry has been replaced by a link since fstatat, O_NOFOLLOW makes the open fail,
        // so the recursion does not follow it out of the tree.
        Fd child(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.get() < 0) {
            note(errno);
            continue;
        }
        note(EmptyFolderAt(child.get(), childPath, device, mounts));
        // Tried even after an error inside; the failure that follows does not replace the earlier
        // cause.
        if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            note(errno);
    }
    return firstError;
}

} // namespace

bool WPosixFiles::Exists(const std::string& path)
{
    struct stat st {};
    // The link itself counts, so one with a missing target still exists.
    return ::lstat(WithoutTrailingSlash(path).c_str(), &st) == 0;
}

bool WPosixFiles::IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WPosixFiles::IsRealFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(WithoutTrailingSlash(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WPosixFiles::IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int WPosixFiles::WriteAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so the rest is offered again from where it stopped;
    // an interrupted call is repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO; // no progress: never spin on it
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

int WPosixFiles::CopyFile(const std::string& from, const std::string& to)
{
    // Opened without waiting (a pipe would wait for a writer), then refused when not a regular file.
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (in.get() < 0)
        return errno;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    // Waiting was switched off only for the open; now that the file is known to be regular, reads
    // go back to the normal mode.
    const int flags = ::fcntl(in.get(), F_GETFL);
    if (flags < 0 || ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;

    // The copy replaces the target itself, not what a link there points at.
    SSafeFileWriter::Options options;
    options.mode = static_cast<int>(st.st_mode & 07777);
    options.followLink = false;
    SSafeFileWriter out;
    if (const int error = out.Begin(to, options))
        return error;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno; // out removes its temporary
        }
        if (n == 0)
            break;
        if (const int error = out.Write(buffer.data(), static_cast<size_t>(n)))
            return error;
    }
    // Reached only after read has reported the end of the file, so a copy cut short by an error is
    // not committed.
    return out.Commit();
}

int WPosixFiles::CopyAny(const std::string& from, const std::string& to)
{
    struct stat st {};
    if (::lstat(WithoutTrailingSlash(from).c_str(), &st) != 0)
        return errno;
    if (S_ISLNK(st.st_mode)) {
        // readlink adds no closing zero, so one element more than it may fill is kept for it.
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t n = ::readlink(from.c_str(), target.data(), PATH_MAX);
        if (n < 0)
            return errno;
        target[static_cast<size_t>(n)] = '\0';
        ::unlink(to.c_str());
        // symlink fails on a name that is taken, which is why the old entry goes first. The link
        // text is copied unchanged, so a relative link is resolved from its new place.
        return ::symlink(target.data(), to.c_str()) == 0 ? 0 : errno;
    }
    if (!S_ISDIR(st.st_mode))
        return CopyFile(from, to);

    const std::string source = WithoutTrailingSlash(from);
    const std::string target = WithoutTrailingSlash(to);
    // The added "/" matters: copying "/a" to "/a/b" is refused, while "/ab" is a different folder
    // and allowed.
    if (target == source || target.rfind(source + "/", 0) == 0)
        return EINVAL; // a folder cannot be copied into itself
    // An existing target folder is merged into. The owner rights are added because the copy of a
    // read-only folder could not be filled otherwise.
    if (::mkdir(target.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0 && errno != EEXIST)
        return errno;
    DIR* dir = ::opendir(source.c_str());
    if (!dir)
        return errno;
    const std::vector<std::string> names = ReadNames(dir);
    for (const std::string& name : names)
        if (const int e = CopyAny(source + "/" + name, target + "/" + name))
            return e;
    return 0;
}

int WPosixFiles::Move(const std::string& from, const std::string& to)
{
    const std::string source = WithoutTrailingSlash(from);
    const std::string target = WithoutTrailingSlash(to);
    if (::rename(source.c_str(), target.c_str()) == 0)
        return 0;
    // Only a move between file systems goes on to copy; any other error is final.
    if (errno != EXDEV)
        return errno;
    // The source is removed only after a complete copy. A failed one leaves the source whole and
    // may leave part of the target.
    if (const int e = CopyAny(source, target))
        return e;
    // A link to a folder must go to RemoveFile, which takes away just the link.
    return IsRealFolder(source) ? RemoveTree(source) : RemoveFile(source);
}

int WPosixFiles::RemoveFile(const std::string& path)
{
    return ::unlink(WithoutTrailingSlash(path).c_str()) == 0 ? 0 : errno;
}

bool WPosixFiles::IsProtectedFolder(const std::string& path)
{
    const std::string real = RealPath(WithoutTrailingSlash(path));
    // Whatever cannot be resolved or examined counts as protected, so doubt prevents removal.
    if (real.empty() || real == "/")
        return true;
    // Covers the home folder and those above it: with home "/home/user", "/home" is protected, but
    // "/home/user/Music" is not.
    for (const std::string& home : HomeFolders())
        if (!home.empty() && (home == real || home.rfind(real + "/", 0) == 0))
            return true;
    struct stat self {
    }, parent{};
    if (::stat(real.c_str(), &self) != 0 || ::stat(ParentFolderOf(real).c_str(), &parent) != 0)
        return true;
    // A device number unlike the parent's marks the root of a mounted file system. Mounts that
    // share the device are caught by the list below.
    if (self.st_dev != parent.st_dev || self.st_ino == parent.st_ino)
        return true;
    return MountPoints().count(real) > 0;
}

int WPosixFiles::RemoveTree(const std::string& path)
{
    const std::string p = WithoutTrailingSlash(path);
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return RemoveFile(p);
    if (IsProtectedFolder(p))
        return EPERM;
    // The resolved path is used from here on, because EmptyFolderAt compares child paths with the
    // mount points.
    const std::string real = RealPath(p);
    Fd dir(::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0)
        return errno;
    const int error = EmptyFolderAt(dir.get(), real, st.st_dev, MountPoints());
    // When something inside could not be removed, rmdir fails as well; the earlier error is
    // returned since it names the cause.
    if (::rmdir(real.c_str()) != 0)
        return error ? error : errno;
    return error;
}

int WPosixFiles::CreateFolders(const std::string& path)
{
    const std::string p = WithoutTrailingSlash(path);
    if (p.empty())
        return ENOENT;
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : EEXIST;
    const std::string parent = ParentFolderOf(p);
    int error = 0;
    // Climbs until a folder exists: for "/a/b/c" with only "/a" present, "b" is made by the inner
    // call and "c" here.
    if (parent != p && parent != "." && parent != "/")
        error = CreateFolders(parent);
    // EEXIST is accepted because another process may have made the folder since the stat above.
    if (::mkdir(p.c_str(), 0777) != 0 && errno != EEXIST)
        return errno;
    return error;
}

int WPosixFiles::MakeOwnerWritable(const std::string& path)
{
    struct stat st {};
    const std::string p = WithoutTrailingSlash(path);
    if (::lstat(p.c_str(), &st) != 0)
        return errno;
    // Links are left alone, since chmod would change the file they point at.
    if (S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR))
        return 0;
    return ::chmod(p.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0 ? 0 : errno;
}

bool WPosixFiles::CopyPermissions(const std::string& source, const std::string& target)
{
    struct stat from {
    }, to{};
    const std::string s = WithoutTrailingSlash(source), t = WithoutTrailingSlash(target);
    if (::stat(s.c_str(), &from) != 0 || ::lstat(t.c_str(), &to) != 0 || S_ISLNK(to.st_mode))
        return false;
    mode_t mode = from.st_mode & (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    // For a folder the execute bits mean access and come from the source. A file keeps its own, so
    // source 0755 and target file 0600 give 0644 and a data file does not become executable.
    if (S_ISDIR(to.st_mode))
        mode |= from.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH);
    else
        mode |= to.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH);
    return ::chmod(t.c_str(), mode) == 0;
}
