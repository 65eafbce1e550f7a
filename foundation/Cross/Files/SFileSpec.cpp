#include "SFileSpec.h"

#include "SVolume.h"
#include "WMountTable.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr char16_t kSep = u'/';

bool StartsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i], b = prefix[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a + 32);
        if (b >= u'A' && b <= u'Z')
            b = static_cast<char16_t>(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

bool EndsWithSep(std::u16string_view text)
{
    return !text.empty() && (text.back() == u'/' || text.back() == u'\\');
}

struct ApplicationPaths {
    SString executable;
    SString folder;
};

// The running program's executable and its folder, found once per process.
const ApplicationPaths& GetApplicationPaths()
{
    static const ApplicationPaths paths = [] {
        ApplicationPaths result;
        WPathUtilities exe(WPathUtilities::kExecutable);
        result.executable = exe.GetPath(0, 0);
        result.folder = exe.GetLocation();
        return result;
    }();
    return paths;
}

int OpenForLock(const SString& path)
{
    return ::open(path.ToUTF8().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

SFileSpec::SFileSpec() : m_pParts(std::make_unique<WPathUtilities>()) {}

SFileSpec::SFileSpec(const SString& text, bool folder)
    : SFileSpecBase(text, folder), m_pParts(std::make_unique<WPathUtilities>())
{
    Classify(text, folder, true);
}

SFileSpec::SFileSpec(const SFileSpec& other)
    : SFileSpecBase(other), m_pParts(std::make_unique<WPathUtilities>(*other.m_pParts)), m_URL(other.m_URL)
{
}

SFileSpec::~SFileSpec()
{
    ReleaseExclusiveUse();
}

SFileSpec& SFileSpec::operator=(const SFileSpec& other)
{
    if (this != &other) {
        Reset();
        *m_pParts = *other.m_pParts;
        m_URL = other.m_URL;
    }
    return *this;
}

bool SFileSpec::operator==(const SFileSpec& other) const
{
    if (IsURL() || other.IsURL())
        return IsURL() && other.IsURL() && m_URL == other.m_URL;
    return GetPath() == other.GetPath();
}

void SFileSpec::Classify(const SString& text, bool folder, bool construction)
{
    const std::u16string_view t = text.View();
    if (t.size() > 7 && (StartsWithIgnoreCase(t, u"http://") || StartsWithIgnoreCase(t, u"https://"))) {
        m_URL = text;
        return;
    }
    const bool hasColon = t.find(u':') != std::u16string_view::npos;
    const bool hasSep = t.find_first_of(u"/\\") != std::u16string_view::npos;
    if (!hasColon && !hasSep) {
        if (!folder) {
            m_pParts->SetPath(text, 0, 0);
            return;
        }
        const SString root = ConvertVolumeNameToDrive(text);
        if (!root.IsEmpty())
            m_pParts->SetPath(root, 1, 0);
        return;
    }
    if (hasColon && !hasSep) {
        m_pParts->SetPath(ConvertMacPathToLocalPath(text), folder ? 1 : 0, 0);
        if (construction && m_pParts->IsFilePath() && m_pParts->GetExtName().IsEmpty())
            m_pParts->SetFileName(m_pParts->GetFileTitle() + SString(u".") + SString(kDefaultColonExtension));
        return;
    }
    if (t.front() == u'.') {
        SetToApplicationPath();
        AppendToPath(text, folder);
        return;
    }
    m_pParts->SetPath(text, folder ? 1 : 0, 0);
}

bool SFileSpec::CheckDriveForVolume(const SString& root, const SString& name)
{
    return MatchesVolumeLabel(SVolume(SFileSpec(root, true)).GetName(), name);
}

bool SFileSpec::MatchesVolumeLabel(const SString& volumeLabel, const SString& name)
{
    constexpr const char16_t* kWhite = u" \t\r\n";
    SString label = volumeLabel;
    SString shortCut = name.Left(11);
    SString longCut = name.Left(16);
    label.Trim(kWhite);
    shortCut.Trim(kWhite);
    longCut.Trim(kWhite);
    if (shortCut.IsEmpty() || label.IsEmpty())
        return false;
    label.MakeUpper();
    shortCut.MakeUpper();
    longCut.MakeUpper();
    if (label.Length() > 11)
        return longCut.View().substr(0, label.Length()) == label.View();
    return label.View().substr(0, shortCut.Length()) == shortCut.View();
}

SString SFileSpec::ConvertVolumeNameToDrive(const SString& name, size_t first, size_t* foundIndex)
{
    if (name.IsEmpty())
        return SString();
    const auto volumes = WMountTable::ReadVolumes();
    for (size_t i = first; i < volumes.size(); ++i) {
        const SString root = SString::FromUTF8(volumes[i].mountPoint);
        if (CheckDriveForVolume(root, name)) {
            if (foundIndex)
                *foundIndex = i;
            return root;
        }
    }
    return SString();
}

SString SFileSpec::ConvertMacPathToLocalPath(const SString& text)
{
    const std::u16string& t = text.Str();
    const size_t colon = t.find(u':');
    std::u16string rest = t.substr(colon + 1);
    std::replace(rest.begin(), rest.end(), u':', kSep);
    const SString root = ConvertVolumeNameToDrive(SString(std::u16string_view(t).substr(0, colon)));
    return root.IsEmpty() ? SString(std::move(rest)) : root + SString(std::move(rest));
}

void SFileSpec::Reset()
{
    ReleaseExclusiveUse();
    m_pParts->Reset();
    m_URL.Clear();
}

SString SFileSpec::GetPath() const
{
    return m_pParts->GetPath(0, 0);
}

int32_t SFileSpec::SetPath(const SString& text, bool folder)
{
    Reset();
    Classify(text, folder, false);
    return 0;
}

SString SFileSpec::GetURL() const
{
    if (IsURL())
        return m_URL;
    const SString path = GetPath();
    const bool absolute = !path.IsEmpty() && path.View()[0] == kSep;
    return SString(absolute ? u"file://" : u"file:///") + path;
}

SString SFileSpec::GetURLNoFileName() const
{
    return IsURL() ? m_URL : SString();
}

SString SFileSpec::GetNetLocation() const
{
    return GetURLNoFileName();
}

SString SFileSpec::GetFileName() const
{
    if (!IsValid())
        return SString();
    if (IsURL()) {
        int32_t cut = m_URL.ReverseFind(u'\\');
        if (cut < 0)
            cut = m_URL.ReverseFind(u'/');
        return cut < 0 ? SString() : m_URL.Middle(static_cast<uint32_t>(cut) + 1, 0);
    }
    return m_pParts->IsFilePath() ? m_pParts->GetFileName() : SString();
}

SString SFileSpec::GetFileNameNoExtension() const
{
    if (!IsValid())
        return SString();
    if (IsURL()) {
        const SString name = GetFileName();
        const int32_t dot = name.ReverseFind(u'.');
        return dot < 0 ? name : name.Left(static_cast<uint32_t>(dot));
    }
    return m_pParts->IsFilePath() ? m_pParts->GetFileTitle() : SString();
}

SString SFileSpec::GetFileNameExtension() const
{
    if (!IsValid() || IsURL() || !m_pParts->IsFilePath())
        return SString();
    return m_pParts->GetExtName();
}

SString SFileSpec::GetPathNoFileName() const
{
    return IsValid() ? m_pParts->GetLocation() : SString();
}

SFileSpec SFileSpec::GetSpecNoFileName() const
{
    return SFileSpec(GetPathNoFileName(), true);
}

SString SFileSpec::GetParentName() const
{
    if (!IsValid())
        return SString();
    const int32_t count = m_pParts->GetDirCount();
    return count > 0 ? m_pParts->GetDir(count - 1) : m_pParts->GetDir(-1);
}

SString SFileSpec::GetGrandparentPath() const
{
    if (!IsValid())
        return SString();
    const SString location = WPathUtilities::RemoveBackSlash(m_pParts->GetLocation().c_str());
    const int32_t cut = location.ReverseFind(kSep);
    return cut < 0 ? location : location.Left(static_cast<uint32_t>(cut));
}

SString SFileSpec::GetVolumeName() const
{
    return IsValid() ? GetDriveLabel(1) : SString();
}

SString SFileSpec::GetDriveLabel(int serverFlag) const
{
    return m_pParts->GetDriveLabel(serverFlag);
}

SString SFileSpec::GetDrivePath() const
{
    return m_pParts->GetDrivePath();
}

int32_t SFileSpec::SetFileName(const SString& name)
{
    if (!IsValid())
        return 0;
    ReleaseExclusiveUse();
    m_pParts->SetFileName(name);
    return 0;
}

int32_t SFileSpec::SetFileNameExtension(const SString& extension)
{
    if (!IsValid() || m_pParts->IsFolderPath())
        return -1;
    ReleaseExclusiveUse();
    m_pParts->SetFileExtension(extension);
    return 0;
}

int32_t SFileSpec::SetPathAndFileName(const SString& folder, const SString& name)
{
    ReleaseExclusiveUse();
    m_pParts->SetPath(folder, 1, 0);
    m_pParts->SetFileName(name);
    return 0;
}

int32_t SFileSpec::AppendToPath(const SString& part, bool folder)
{
    if (!IsValid())
        return 0;
    ReleaseExclusiveUse();
    std::u16string text = m_pParts->GetLocation().Str();
    if (!text.empty() && !EndsWithSep(text))
        text.push_back(kSep);
    text += part.Str();
    if (m_pParts->IsFilePath()) {
        if (!text.empty() && !EndsWithSep(text))
            text.push_back(kSep);
        text += m_pParts->GetFileName().Str();
    }
    m_pParts->SetPath(SString(std::move(text)), folder ? 1 : 0, 0);
    return 0;
}

int32_t SFileSpec::SetToApplicationPath()
{
    ReleaseExclusiveUse();
    m_pParts->SetPath(GetApplicationPaths().folder, 1, 0);
    return 0;
}

int32_t SFileSpec::SetToApplicationLocation()
{
    ReleaseExclusiveUse();
    m_pParts->SetPath(GetApplicationPaths().executable, 0, 0);
    return 0;
}

int32_t SFileSpec::SetToTempFile(const SString& name)
{
    ReleaseExclusiveUse();
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    if (error || folder.empty())
        folder = "/tmp";
    if (folder.back() != '/')
        folder.push_back('/');
    m_pParts->SetPath(SString::FromUTF8(folder) + name, 0, 0);
    return 0;
}

bool SFileSpec::IsValid() const
{
    return !m_URL.IsEmpty() || !GetPath().IsEmpty();
}

bool SFileSpec::IsRemote() const
{
    return !m_URL.IsEmpty();
}

bool SFileSpec::Exists() const
{
    return IsValid() && (IsURL() || m_pParts->Exists());
}

bool SFileSpec::IsFile() const
{
    return IsValid() && (IsURL() || m_pParts->IsFilePath());
}

bool SFileSpec::IsFolder() const
{
    return IsValid() && !IsURL() && m_pParts->IsFolderPath();
}

bool SFileSpec::IsLocal() const
{
    return IsValid() && !IsURL() && m_pParts->Exists();
}

bool SFileSpec::IsLocked() const
{
    return IsValid() && !IsURL() && m_pParts->IsFileReadOnly();
}

bool SFileSpec::IsWritable() const
{
    if (IsFolder())
        return SFileSpecBase::IsWritable();
    uint64_t size = 0;
    return IsValid() && !IsURL() && m_pParts->GetFileSize(size) && !m_pParts->IsFileReadOnly();
}

uint64_t SFileSpec::Size() const
{
    uint64_t size = 0;
    if (IsValid() && !IsURL() && m_pParts->IsFilePath())
        m_pParts->GetFileSize(size);
    return size;
}

void SFileSpec::MakeUnique()
{
    if (IsURL() || IsFolder() || !Exists())
        return;
    const SString base = GetFileNameNoExtension().TrimUniqueSuffix();
    const SString extension = GetFileNameExtension();
    for (uint64_t n = 2;; ++n) {
        SString name = base + SString(u" (") + SString(n) + SString(u")");
        if (!extension.IsEmpty())
            name += SString(u".") + extension;
        SetFileName(name);
        if (!Exists())
            break;
    }
}

bool SFileSpec::SetExclusiveUse() const
{
    if (!Exists())
        return true;
    ReleaseExclusiveUse();
    const int fd = OpenForLock(GetPath());
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_ExclusiveFd = fd;
    return true;
}

void SFileSpec::ReleaseExclusiveUse() const
{
    if (m_ExclusiveFd >= 0) {
        ::close(m_ExclusiveFd);
        m_ExclusiveFd = -1;
    }
}

bool SFileSpec::IsExclusiveUse() const
{
    if (!Exists())
        return false;
    const int fd = OpenForLock(GetPath());
    if (fd < 0)
        return true;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

void SFileSpec::ReadFromString(const SString& text)
{
    SetPath(text, false);
}

SString SFileSpec::WriteToString() const
{
    return GetPath();
}

void SFileSpec::ShowLocation() const
{
    if (IsURL() || !m_pParts->Exists())
        return;
    // File browsers cannot be told to select a file portably: open its folder. The
    // path goes to xdg-open as one argument, never through a shell.
    const std::string folder = (m_pParts->IsFilePath() ? m_pParts->GetLocation() : GetPath()).ToUTF8();
    const std::string target = folder.empty() ? std::string(".") : folder;
    std::thread([target] {
        char program[] = "xdg-open";
        char* argv[] = {program, const_cast<char*>(target.c_str()), nullptr};
        pid_t pid = 0;
        if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }).detach();
}

int32_t SFileSpec::Rename(const SString& newName)
{
    // Names are case-sensitive here: only the very same name is nothing to do.
    if (GetFileName() == newName)
        return kNoErr;
    if (IsURL() || !IsNameWithinFolder(newName))
        return kRefusedErr;
    if (!Exists() || !IsFile())
        return kFileNotFoundErr;
    SFileSpec target(GetPath(), false);
    target.SetFileName(newName);
    ReleaseExclusiveUse();
    // rename() replaces a file of the new name in one step: the old target stays
    // whole until the move succeeds.
    if (::rename(GetPath().ToUTF8().c_str(), target.GetPath().ToUTF8().c_str()) != 0)
        return kRefusedErr;
    SetPath(target.GetPath(), false);
    return kNoErr;
}

SDateTime SFileSpec::GetTimeStamp() const
{
    SDateTime stamp;
    struct stat info {};
    if (IsURL() || GetPath().IsEmpty() || ::stat(GetPath().ToUTF8().c_str(), &info) != 0)
        return stamp;
    struct tm local {};
    if (!::localtime_r(&info.st_mtime, &local))
        return stamp;
    stamp.SetDateTime(static_cast<int16_t>(local.tm_year + 1900), static_cast<int16_t>(local.tm_mon + 1),
                      static_cast<int16_t>(local.tm_mday), static_cast<int16_t>(local.tm_hour),
                      static_cast<int16_t>(local.tm_min), static_cast<int16_t>(local.tm_sec));
    return stamp;
}

bool SFileSpec::ReplaceDriveLetter(const SString& volume, bool check)
{
    if (!m_pParts->IsLocalPath())
        return false;
    const std::string path = GetPath().ToUTF8();
    const auto mount = WMountTable::MountFor(path);
    if (!mount)
        return false;
    const SString rest = SString::FromUTF8(path.substr(std::min(path.size(), mount->mountPoint.size())));
    size_t from = 0;
    for (;;) {
        size_t found = 0;
        const SString root = ConvertVolumeNameToDrive(volume, from, &found);
        if (root.IsEmpty())
            return false;
        const SString candidate = root + rest;
        if (!check) {
            SetPath(candidate, false);
            return true;
        }
        SFileSpec spec(candidate, false);
        if (spec.IsValid() && spec.Exists()) {
            *this = spec;
            return true;
        }
        from = found + 1;
    }
}
