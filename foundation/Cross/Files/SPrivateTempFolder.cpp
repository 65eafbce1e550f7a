#include "SPrivateTempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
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
    if (::mkdtemp(pattern.data()))
        m_Path = pattern;
}

SPrivateTempFolder::~SPrivateTempFolder()
{
    if (m_Path.empty() || m_bKeep)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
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
