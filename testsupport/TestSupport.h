// Helpers shared by the test executables of every deliverable.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace tf::test {

// How long a test waits for what it expects (a window, a dialog's script, a
// worker's answer) before it fails. It bounds a hang; it never times the
// product: a passing test is done with each wait long before, also on a loaded
// two-core machine that busy loops share. Well under CTest's time-out of a
// suite (900 s), so that a test that hangs fails in minutes with its own
// message. Shorter limits belong only to waits that give something a moment
// to happen that must not.
inline constexpr int kHangLimitMs = 120000;
// A test still running after this long is taken for hung: its program prints
// the stacks of its threads and ends (testsupport/TestProgramWatch.cpp), long before
// CTest's time-out would end it without them.
inline constexpr int kTestHangLimitMs = 300000;

// A fresh folder under the system's temporary folder, removed with its contents
// when the object goes away.
class ScopedTempDir {
public:
    ScopedTempDir()
    {
        std::random_device rd;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto candidate = base / ("tf-test-" + std::to_string(rd()) + "-" + std::to_string(attempt));
            if (std::filesystem::create_directory(candidate)) {
                m_Path = candidate;
                return;
            }
        }
        throw std::runtime_error("cannot create a temporary folder");
    }
    ~ScopedTempDir()
    {
        std::error_code ec;
        // Make read-only leftovers of failure tests removable.
        for (auto it = std::filesystem::recursive_directory_iterator(m_Path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::permissions(m_Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_Path, ec);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& path() const { return m_Path; }
    // The folder as a string ending with "/".
    std::string str() const { return m_Path.string() + "/"; }
    std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }

private:
    std::filesystem::path m_Path;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_Name(name)
    {
        if (const char* old = std::getenv(name))
            m_Old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_Old)
            ::setenv(m_Name.c_str(), m_Old->c_str(), 1);
        else
            ::unsetenv(m_Name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_Name;
    std::optional<std::string> m_Old;
};

// Points HOME and the XDG folders at a temporary folder for one test.
class ScopedHome {
public:
    ScopedHome()
        : m_Home("HOME", m_Dir.path().string()), m_Config("XDG_CONFIG_HOME", (m_Dir.path() / ".config").string()),
          m_Data("XDG_DATA_HOME", (m_Dir.path() / ".local/share").string()),
          m_Cache("XDG_CACHE_HOME", (m_Dir.path() / ".cache").string())
    {
    }
    const std::filesystem::path& path() const { return m_Dir.path(); }

private:
    ScopedTempDir m_Dir;
    ScopedEnv m_Home, m_Config, m_Data, m_Cache;
};

inline void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace tf::test
