#include "SLocation.h"

#include "SAppInfo.h"
#include "SFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

SHostNames& Hosts()
{
    static SHostNames hosts{SString(u"www.orvalon.com"), SString(u"staging.orvalon.com"),
                            SString(u"testing.orvalon.com"), SString(u"backend.orvalon.com"),
                            SString(u"sales@orvalon.com")};
    return hosts;
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An XDG base folder: the variable when it holds an absolute path, else $HOME + fallback.
std::string BaseFolder(const char* variable, const char* fallback)
{
    const std::string value = Env(variable);
    if (!value.empty() && value[0] == '/')
        return value;
    const std::string home = Env("HOME");
    return home.empty() || home[0] != '/' ? std::string() : home + "/" + fallback;
}

// A folder the user set in "$XDG_CONFIG_HOME/user-dirs.dirs" (XDG_DOCUMENTS_DIR="$HOME/Documents"),
// empty when none is set there.
std::string ConfiguredUserFolder(const std::string& name)
{
    const std::string home = Env("HOME");
    const std::string config = BaseFolder("XDG_CONFIG_HOME", ".config");
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (!config.empty() && std::getline(in, line)) {
        if (line.rfind(name + "=\"", 0) != 0 || line.size() < name.size() + 3 || line.back() != '"')
            continue;
        std::string value = line.substr(name.size() + 2, line.size() - name.size() - 3);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return std::string();
}

// $HOME + name; empty without a home.
std::string HomeFolder(const char* name)
{
    const std::string home = Env("HOME");
    return home.empty() ? std::string() : home + "/" + name;
}

// A folder of "$XDG_CONFIG_HOME/user-dirs.dirs", else $HOME + fallback.
std::string UserFolder(const std::string& name, const char* fallback)
{
    const std::string configured = ConfiguredUserFolder(name);
    return configured.empty() ? HomeFolder(fallback) : configured;
}

SFileSpec FolderSpec(const std::string& utf8)
{
    return utf8.empty() ? SFileSpec() : SFileSpec(SString::FromUTF8(utf8), true);
}

SFileSpec WithSubFolder(SFileSpec folder, const char16_t* name)
{
    folder.AppendToPath(SString(name), true);
    return folder;
}

void CreateFolder(const SFileSpec& folder)
{
    // Failures are not reported: the folder is stored or returned all the same.
    SFolder(folder).CreatePathToFolder();
}

SFileSpec ApplicationFolder()
{
    SFileSpec app;
    app.SetToApplicationPath();
    return app;
}

} // namespace

std::unique_ptr<SLocation> SLocation::s_pInstance;

SLocation::SLocation() : m_Folders(kFolderCount)
{
    m_Folders[kFolderCommonData] = GetCommonFolder();
}

SLocation* SLocation::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SLocation());
    return s_pInstance.get();
}

void SLocation::Destroy()
{
    s_pInstance.reset();
}

SFileSpec SLocation::GetCommonFolder() const
{
    const std::string data = BaseFolder("XDG_DATA_HOME", ".local/share");
    if (data.empty())
        return ApplicationFolder();
    return FolderSpec(data + "/Orvalon Software Inc/");
}

SFileSpec SLocation::GetDocumentsFolder() const
{
    const std::string documents = UserFolder("XDG_DOCUMENTS_DIR", "Documents");
    if (documents.empty())
        return SFileSpec();
    return WithSubFolder(FolderSpec(documents + "/"), SAppInfo::Get()->GetCompany().c_str());
}

SFileSpec SLocation::GetDesktopFolder() const
{
    // Many desktops have no desktop folder: a home without one set or made
    // gets exports in the user's documents folder, never a "Desktop" of ours.
    std::string desktop = ConfiguredUserFolder("XDG_DESKTOP_DIR");
    if (desktop.empty()) {
        desktop = HomeFolder("Desktop");
        std::error_code ec;
        if (!desktop.empty() && !std::filesystem::is_directory(desktop, ec))
            desktop = UserFolder("XDG_DOCUMENTS_DIR", "Documents");
    }
    return desktop.empty() ? SFileSpec() : FolderSpec(desktop + "/");
}

SFileSpec SLocation::GetProgramFilesFolder() const
{
    return FolderSpec("/opt/");
}

SFileSpec SLocation::GetPreviewsFolder() const
{
    const std::string cache = BaseFolder("XDG_CACHE_HOME", ".cache");
    if (cache.empty())
        return WithSubFolder(m_Folders[kFolderCommonData], u"Previews");
    return FolderSpec(cache + "/Orvalon Software Inc/Previews/");
}

SFileSpec SLocation::DefaultFolder(eFolderLocation kind) const
{
    const SFileSpec& common = m_Folders[kFolderCommonData];
    switch (kind) {
    case kFolderApplication:
    case kFolderDocumentation:
    case kFolderReports:
        return ApplicationFolder();
    case kFolderLibraries:
        return WithSubFolder(common, u"Libraries");
    case kFolderSoundFiles:
        return WithSubFolder(common, u"Sound Files");
    case kFolderSoundFilesModified:
        return WithSubFolder(common, u"Sound Files Modified");
    case kFolderNews:
        return WithSubFolder(common, u"News");
    case kFolderDemoProjects:
        return WithSubFolder(ApplicationFolder(), u"Demo Projects");
    case kFolderEncoding:
        return WithSubFolder(common, u"Encoding");
    case kFolderPreviews:
        return GetPreviewsFolder();
    case kFolderUpdatePacks:
        return WithSubFolder(common, u"UpdatePacks");
    case kFolderProgramFiles:
        return GetProgramFilesFolder();
    case kFolderDesktop:
        return GetDesktopFolder();
    case kFolderDocuments:
        return GetDocumentsFolder();
    case kFolderHitFiles:
        return WithSubFolder(common, u"Sound Files Hits");
    default:
        return SFileSpec();
    }
}

void SLocation::InitializeFolders()
{
    static const eFolderLocation kOrder[] = {
        kFolderApplication,  kFolderSoundFiles, kFolderLibraries, kFolderDocumentation,      kFolderNews,
        kFolderDemoProjects, kFolderEncoding,   kFolderPreviews,  kFolderUpdatePacks,        kFolderProgramFiles,
        kFolderDesktop,      kFolderReports,    kFolderHitFiles,  kFolderSoundFilesModified, kFolderDocuments};
    for (eFolderLocation kind : kOrder)
        SetFolder(kind, DefaultFolder(kind));
}

void SLocation::SetFolder(eFolderLocation kind, const SFileSpec& folder)
{
    SFileSpec& entry = m_Folders.at(static_cast<size_t>(kind));
    if (folder.IsValid() && folder.IsFolder() && !folder.Exists() && kind != kFolderDemoProjects &&
        kind != kFolderDocuments)
        CreateFolder(folder);
    entry = folder;
}

void SLocation::SetToDefaultFolder(eFolderLocation kind)
{
    if (kind < 0 || kind >= kFolderCount || kind == kFolderCommonData)
        return;
    SetFolder(kind, DefaultFolder(kind));
}

SFileSpec SLocation::GetFolder(eFolderLocation kind) const
{
    SFileSpec folder = m_Folders.at(static_cast<size_t>(kind));
    if (folder.IsValid() && !folder.Exists() && (kind == kFolderDemoProjects || kind == kFolderDocuments))
        CreateFolder(folder);
    return folder;
}

SFileSpec SLocation::GetFolderNoCreate(const SFileSpec& base, eFolderLocation kind) const
{
    if (!base.IsFolder())
        return SFileSpec();
    switch (kind) {
    case kFolderLibraries:
        return WithSubFolder(base, u"Libraries");
    case kFolderSoundFiles:
        return WithSubFolder(base, u"Sound Files");
    case kFolderEncoding:
        return WithSubFolder(base, u"Encoding");
    default:
        return SFileSpec();
    }
}

SFileSpec SLocation::GetFolder(const SFileSpec& base, eFolderLocation kind) const
{
    SFileSpec folder = GetFolderNoCreate(base, kind);
    if (folder.IsValid() && !folder.Exists())
        CreateFolder(folder);
    return folder;
}

const SHostNames& SLocation::GetHostNames()
{
    return Hosts();
}

void SLocation::SetHostNames(const SHostNames& hosts)
{
    Hosts() = hosts;
}

const SString& SLocation::MainWebsite()
{
    switch (SDebugOptions::Get()->GetServerType()) {
    case kStagingServer:
        return Hosts().staging;
    case kTestingServer:
        return Hosts().testing;
    default:
        return Hosts().production;
    }
}

SString SLocation::BuildLink(const SString& path)
{
    return MainWebsite() + path;
}

SString SLocation::BuildHttpLink(const SString& path)
{
    return SString(u"http://") + MainWebsite() + path;
}

SString SLocation::BuildSecureLink(const SString& path)
{
    return SString(u"https://") + MainWebsite() + path;
}

SString SLocation::GetURL(eUrlLocation id)
{
    switch (id) {
    case kUrlMainWebsite:
        return MainWebsite();
    case kUrlProductSite:
        return BuildLink(u"/tenorfield");
    case kUrlBackendTracking:
        return BuildHttpLink(u"/backend/proc.php?page,%s&platform,%s&app,%s&version,%s&company,%s");
    case kUrlUpdateSystemPackage:
        // Over https only: the list decides what the program installs.
        return SString(u"https://") + Hosts().backendDownload + SString(u"/updatesystem5.zip");
    case kUrlSalesAddress:
        return Hosts().salesAddress;
    case kUrlSalesMail:
        return SString(u"mailto:") + GetURL(kUrlSalesAddress);
    case kUrlLocationQuery:
        return BuildHttpLink(u"/backend/proc.php?app,%s&location,%s");
    case kUrlSecureSite:
        return BuildSecureLink(SString());
    case kUrlStoreLogin:
        return BuildSecureLink(u"/store/tnr/login");
    case kUrlStoreCart:
        return BuildSecureLink(u"/store/tnr/cart");
    case kUrlStoreAdd:
    case kUrlStoreUpgradeCue:
        return BuildSecureLink(u"/store/tnr/add/?cueid=%d&libid=%d");
    case kUrlStoreRemove:
        return BuildSecureLink(u"/store/tnr/remove/?sku=%s");
    case kUrlStorePendingInstalls:
        return BuildSecureLink(u"/store/tnr/pendingInstalls");
    case kUrlStoreCompletedInstall:
        return BuildSecureLink(u"/store/tnr/completedInstall/%s");
    case kUrlStoreRegister:
        return BuildSecureLink(u"/store/tnr/register");
    case kUrlStorePassword:
        return BuildSecureLink(u"/store/tnr/password");
    case kUrlStoreMusicOwned:
        return BuildSecureLink(u"/store/tnr/musicowned");
    default:
        return SString();
    }
}
