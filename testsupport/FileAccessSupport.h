// Stand-ins of the tests for the file system refusing writes: a disk that
// fills up, a folder that may not be written.
#pragma once

#include <csignal>

#include <linux/capability.h>
#include <sys/resource.h>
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

} // namespace tf::test
