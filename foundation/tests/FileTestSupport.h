// Helpers of the file-operation tests: specs from paths, and mounts that
// give real failures even to root (who ignores read-only permissions).
#pragma once

#include "FileSpecSupport.h"
#include "TestSupport.h"

#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace tf::test {

// A tmpfs, or a read-only bind of an existing folder, mounted for the life
// of the object; ok() is false where the process may not mount.
class ScopedMount {
public:
    explicit ScopedMount(const std::filesystem::path& target) : m_Target(target)
    {
        m_Ok = ::mount("tf-test", target.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ScopedMount(const std::filesystem::path& source, const std::filesystem::path& target) : m_Target(target)
    {
        m_Ok = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (m_Ok && ::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            ::umount2(target.c_str(), MNT_DETACH);
            m_Ok = false;
        }
    }
    ~ScopedMount()
    {
        if (m_Ok)
            ::umount2(m_Target.c_str(), MNT_DETACH);
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    bool ok() const { return m_Ok; }

private:
    std::filesystem::path m_Target;
    bool m_Ok = false;
};

} // namespace tf::test
