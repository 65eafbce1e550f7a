#include "SFileLock.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string ReadSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::string();
    char buf[256];
    std::string text;
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 4096)
        text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

std::string NewToken()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::random_device rd;
    const uint64_t nonce = (uint64_t(rd()) << 32) | rd();
    return std::string(host) + " " + std::to_string(::getpid()) + " " + std::to_string(nonce) + "\n";
}

// Seconds between now and the file's last write.
double AgeOf(const struct stat& st)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const double nowSeconds = std::chrono::duration<double>(now).count();
    const double written = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    return std::fabs(nowSeconds - written);
}

} // namespace

SFileLock::~SFileLock()
{
    if (!m_Blocked && !m_Token.empty())
        DeleteLockFile(m_LockSpec);
    StopRefreshing();
}

void SFileLock::StartRefreshing(const std::string& path)
{
    StopRefreshing();
    m_StopRefreshing = false;
    m_Refresher = std::thread([this, path, token = m_Token, interval = m_RefreshIntervalMs] {
        std::unique_lock<std::mutex> lock(m_RefreshMutex);
        while (
            !m_RefreshWake.wait_for(lock, std::chrono::milliseconds(interval), [this] { return m_StopRefreshing; })) {
            // A lock file that no longer carries the token is someone else's.
            if (ReadSmallFile(path) != token || ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) != 0)
                break;
        }
    });
}

void SFileLock::StopRefreshing()
{
    if (!m_Refresher.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_RefreshMutex);
        m_StopRefreshing = true;
    }
    m_RefreshWake.notify_all();
    m_Refresher.join();
}

void SFileLock::SetWaitSchedule(int32_t tries, int32_t intervalMs)
{
    m_WaitTries = tries;
    m_WaitIntervalMs = intervalMs;
}

bool SFileLock::CreateLockFile(const SFileSpec& lock)
{
    m_Blocked = false;
    const std::string path = lock.GetPath().ToUTF8();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const std::string token = NewToken();
    const bool written = ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size());
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        return false;
    }
    m_Token = token;
    StartRefreshing(path);
    return true;
}

bool SFileLock::DeleteLockFile(const SFileSpec& lock)
{
    StopRefreshing();
    const std::string path = lock.GetPath().ToUTF8();
    if (!m_Token.empty() && ReadSmallFile(path) == m_Token)
        ::unlink(path.c_str());
    m_Token.clear();
    return true;
}

bool SFileLock::RemoveStaleLock(const std::string& path)
{
    // Look again just before removing, so that a lock another process has
    // taken over in the meantime (a new file) is left alone.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (AgeOf(st) <= kStaleSeconds)
        return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool SFileLock::IsFileReadWritable(const SFileSpec& file)
{
    if (file.IsFolder())
        return false;
    m_LockSpec = SFileSpec(file.GetPath() + SString(u".lck"), false);
    // A lock taken before by this object is left to age (see the header).
    StopRefreshing();
    m_Token.clear();
    const std::string path = m_LockSpec.GetPath().ToUTF8();

    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (CreateLockFile(m_LockSpec))
            return true;
        if (errno != EEXIST)
            return false;
        // Another process created it between the test and the creation.
    } else if (AgeOf(st) > kStaleSeconds && RemoveStaleLock(path) && CreateLockFile(m_LockSpec)) {
        return true;
    }

    for (int32_t i = 0; i < m_WaitTries; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_WaitIntervalMs));
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
            if (CreateLockFile(m_LockSpec))
                return true;
            if (errno != EEXIST)
                return false;
            // Another process took it first: keep waiting.
        }
    }
    m_Blocked = true;
    return false;
}
