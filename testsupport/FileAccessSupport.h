// Stand-ins of the tests for the file system refusing writes: a disk that
// fills up, a folder that may not be written; and a named pipe where a file
// is expected.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tf::test {

// While it lives, writes that would make a file of the process larger than
// `bytes` fail (EFBIG) as on a disk that is full; the signal such a write
// raises is ignored. The limit is the process's: other threads see it too.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) : m_Previous(std::signal(SIGXFSZ, SIG_IGN))
    {
        if (::getrlimit(RLIMIT_FSIZE, &m_Saved) != 0)
            return;
        rlimit limit = m_Saved;
        limit.rlim_cur = bytes;
        m_Set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        if (m_Set)
            ::setrlimit(RLIMIT_FSIZE, &m_Saved);
        std::signal(SIGXFSZ, m_Previous);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    bool IsSet() const { return m_Set; }

private:
    void (*m_Previous)(int);
    rlimit m_Saved{};
    bool m_Set = false;
};

// Makes the calling thread obey file permissions while it lives, also when
// the tests run as root (CI does): root's capability to override them is
// taken out of the thread's effective set and put back afterwards. Linux
// capabilities are per thread, so other threads keep theirs; threads the
// calling thread starts meanwhile inherit the reduced set.
class ScopedFilePermissionsApply {
public:
    ScopedFilePermissionsApply()
    {
        if (::geteuid() != 0 || ::syscall(SYS_capget, &m_Header, m_Saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_Saved[0], m_Saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_Changed = ::syscall(SYS_capset, &m_Header, reduced) == 0;
    }
    ~ScopedFilePermissionsApply()
    {
        if (m_Changed)
            ::syscall(SYS_capset, &m_Header, m_Saved);
    }
    ScopedFilePermissionsApply(const ScopedFilePermissionsApply&) = delete;
    ScopedFilePermissionsApply& operator=(const ScopedFilePermissionsApply&) = delete;

    // Whether permissions now apply to this thread (not root, or root's
    // overrides taken out).
    bool Applies() const { return ::geteuid() != 0 || m_Changed; }

private:
    __user_cap_header_struct m_Header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_Saved[2]{};
    bool m_Changed = false;
};

// A named pipe at path where the code under test expects a file. Code that
// opens it and waits for a writer would wait for good: after timeoutMs a
// writer opens and closes it (again every 100 ms while it lives), which lets
// such a reader go, and Released() then tells that this had to happen.
class ScopedFifo {
public:
    explicit ScopedFifo(const std::filesystem::path& path, int timeoutMs = 20000) : m_Path(path)
    {
        m_Made = ::mkfifo(path.c_str(), 0600) == 0;
        if (m_Made)
            m_Guard = std::thread([this, timeoutMs] { Guard(timeoutMs); });
    }
    ~ScopedFifo()
    {
        {
            std::lock_guard lock(m_Lock);
            m_Done = true;
        }
        m_Changed.notify_all();
        if (m_Guard.joinable())
            m_Guard.join();
    }
    ScopedFifo(const ScopedFifo&) = delete;
    ScopedFifo& operator=(const ScopedFifo&) = delete;

    bool Made() const { return m_Made; }
    bool Released() const { return m_Released.load(); }

private:
    void Guard(int timeoutMs)
    {
        std::unique_lock lock(m_Lock);
        auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_Done) {
            if (m_Changed.wait_until(lock, next) != std::cv_status::timeout)
                continue;
            // Succeeds only while a reader has it open (or waits to).
            const int fd = ::open(m_Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_Released = true;
                ::close(fd);
            }
            next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        }
    }

    std::filesystem::path m_Path;
    bool m_Made = false;
    std::atomic<bool> m_Released{false};
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Done = false;
    std::thread m_Guard;
};

} // namespace tf::test
