#include "SAppInfo.h"

#include <filesystem>

std::unique_ptr<SAppInfo> SAppInfo::s_pInstance;

namespace {
SString RunningProgram()
{
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? SString() : SString::FromUTF8(path.string());
}
} // namespace

SAppInfo::SAppInfo(const SString& programPath)
{
    m_Version.Open(programPath);
}

SAppInfo* SAppInfo::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SAppInfo(RunningProgram()));
    return s_pInstance.get();
}

void SAppInfo::Destroy()
{
    s_pInstance.reset();
}

SString SAppInfo::GetVersionString() const
{
    WFixedFileInfo info;
    if (!m_Version.GetFixedInfo(info))
        return SString();
    return SString::Formatted(u"%u.%u.%u.%u", info.productVersionMS >> 16, info.productVersionMS & 0xFFFF,
                              info.productVersionLS >> 16, info.productVersionLS & 0xFFFF);
}

SString SAppInfo::GetShortVersionString() const
{
    WFixedFileInfo info;
    if (!m_Version.GetFixedInfo(info))
        return SString();
    return SString::Formatted(u"%u.%u", info.productVersionMS >> 16, info.productVersionMS & 0xFFFF);
}
