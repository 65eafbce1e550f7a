#include "SDebugOptions.h"
#include "SHttpTransfer.h"
#include "SLocation.h"
#include "SLogFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fs = std::filesystem;
using tf::test::ScopedHome;
using tf::test::WriteFileBytes;

namespace {

class LocationTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        SLocation::Destroy();
        SDebugOptions::Destroy();
        SLogFile::Destroy();
    }
    fs::path Common() const { return m_Home.path() / ".local/share/Orvalon Software Inc"; }
    std::string PathOf(eFolderLocation kind) const { return SLocation::Get()->GetFolder(kind).GetPath().ToUTF8(); }
    // Reads a fresh options file with these contents.
    SDebugOptions* ReadOptions(const std::string& contents)
    {
        Reset();
        fs::create_directories(Common());
        WriteFileBytes(Common() / "debugoptions.txt", contents);
        SDebugOptions* options = SDebugOptions::Get();
        EXPECT_TRUE(options->Initialize());
        return options;
    }

    ScopedHome m_Home;
};

std::string Slash(const fs::path& p)
{
    return p.string() + "/";
}

} // namespace

TEST_F(LocationTest, FolderKindsGetTheirDefaultsAndAreCreatedAsTheRulesSay)
{
    SLocation* location = SLocation::Get();
    EXPECT_EQ(PathOf(kFolderCommonData), Slash(Common()));
    EXPECT_FALSE(location->GetFolder(kFolderLibraries).IsValid()) << "nothing before InitializeFolders";
    EXPECT_FALSE(fs::exists(Common()));

    fs::create_directories(m_Home.path() / ".config");
    WriteFileBytes(m_Home.path() / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/My Desk\"\n");
    location->InitializeFolders();
    SFileSpec app;
    app.SetToApplicationPath();
    const std::string appPath = app.GetPath().ToUTF8();
    const struct {
        eFolderLocation kind;
        std::string path;
        bool createdAtOnce;
    } kCases[] = {
        {kFolderApplication, appPath, true},
        {kFolderLibraries, Slash(Common() / "Libraries"), true},
        {kFolderSoundFiles, Slash(Common() / "Sound Files"), true},
        {kFolderSoundFilesModified, Slash(Common() / "Sound Files Modified"), true},
        {kFolderDocumentation, appPath, true},
        {kFolderNews, Slash(Common() / "News"), true},
        {kFolderDemoProjects, appPath + "Demo Projects/", false},
        {kFolderEncoding, Slash(Common() / "Encoding"), true},
        {kFolderPreviews, Slash(m_Home.path() / ".cache/Orvalon Software Inc/Previews"), true},
        {kFolderUpdatePacks, Slash(Common() / "UpdatePacks"), true},
        {kFolderProgramFiles, "/opt/", true},
        {kFolderDesktop, Slash(m_Home.path() / "My Desk"), true},
        {kFolderReports, appPath, true},
        {kFolderDocuments, Slash(m_Home.path() / "Documents/Orvalon"), false},
        {kFolderHitFiles, Slash(Common() / "Sound Files Hits"), true},
    };
    const bool demoExisted = fs::exists(appPath + "Demo Projects");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        if (c.kind != kFolderDemoProjects || !demoExisted) {
            EXPECT_EQ(fs::exists(c.path), c.createdAtOnce);
        }
        EXPECT_EQ(PathOf(c.kind), c.path);
    }
    EXPECT_TRUE(fs::is_directory(m_Home.path() / "Documents/Orvalon")) << "created when asked for";
    if (!demoExisted)
        fs::remove(appPath + "Demo Projects");

    EXPECT_THROW(location->GetFolder(static_cast<eFolderLocation>(16)), std::out_of_range);
}

// A home without a desktop folder gets exports in the user's documents folder; the program makes no "Desktop".
TEST_F(LocationTest, TheExportFolderIsTheDesktopWhereThereIsOneElseTheDocuments)
{
    const struct {
        const char* userDirs; // the contents of user-dirs.dirs, none when null
        bool desktopMade;     // ~/Desktop is there before the start
        const char* expected; // below the home
    } kCases[] = {
        {nullptr, false, "Documents"},
        {nullptr, true, "Desktop"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", false, "Docs"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desk\"\n", false, "Desk"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        Reset();
        fs::remove_all(m_Home.path() / ".config");
        for (const char* made : {"Desktop", "Documents", "Docs", "Desk"})
            fs::remove_all(m_Home.path() / made);
        if (c.userDirs != nullptr) {
            fs::create_directories(m_Home.path() / ".config");
            WriteFileBytes(m_Home.path() / ".config/user-dirs.dirs", c.userDirs);
        }
        if (c.desktopMade)
            fs::create_directories(m_Home.path() / "Desktop");
        SLocation::Get()->InitializeFolders();
        EXPECT_EQ(PathOf(kFolderDesktop), Slash(m_Home.path() / c.expected));
        EXPECT_TRUE(fs::is_directory(m_Home.path() / c.expected));
        EXPECT_EQ(fs::exists(m_Home.path() / "Desktop"), c.desktopMade) << "a desktop folder of the program's own";
    }
}

TEST_F(LocationTest, SubFoldersOfABaseFolder)
{
    SLocation* location = SLocation::Get();
    const SFileSpec base(SString::FromUTF8(Slash(m_Home.path() / "Lib")), true);
    EXPECT_FALSE(location->GetFolder(base, kFolderNews).IsValid());
    const SFileSpec encoding = location->GetFolder(base, kFolderEncoding);
    EXPECT_EQ(encoding.GetPath().ToUTF8(), Slash(m_Home.path() / "Lib/Encoding"));
    EXPECT_TRUE(fs::is_directory(m_Home.path() / "Lib/Encoding"));
    const SFileSpec file(SString::FromUTF8((m_Home.path() / "file.txt").string()));
    EXPECT_FALSE(location->GetFolder(file, kFolderLibraries).IsValid());
}

TEST_F(LocationTest, AddressesFollowTheServerChoice)
{
    const SHostNames& hosts = SLocation::GetHostNames();
    const SString prod = hosts.production;
    EXPECT_EQ(SLocation::GetURL(kUrlSecureSite), SString(u"https://") + prod);
    EXPECT_EQ(SLocation::GetURL(kUrlStoreUpgradeCue), SLocation::GetURL(kUrlStoreAdd));
    EXPECT_EQ(SLocation::GetURL(kUrlStoreAdd),
              SString(u"https://") + prod + SString(u"/store/tnr/add/?cueid=%d&libid=%d"));
    EXPECT_EQ(SLocation::GetURL(kUrlProductSite), prod + SString(u"/tenorfield"));
    EXPECT_EQ(SLocation::GetURL(kUrlSalesMail), SString(u"mailto:") + hosts.salesAddress);
    EXPECT_EQ(SLocation::GetURL(kUrlUpdateSystemPackage),
              SString(u"https://") + hosts.backendDownload + SString(u"/updatesystem5.zip"));
    EXPECT_TRUE(SLocation::GetURL(static_cast<eUrlLocation>(23)).IsEmpty());

    ReadOptions("server=staging\n");
    EXPECT_EQ(SLocation::MainWebsite(), hosts.staging);
    for (eUrlLocation id :
         {kUrlLocationQuery, kUrlSecureSite, kUrlStoreLogin, kUrlStoreCart, kUrlStoreRemove, kUrlStorePendingInstalls,
          kUrlStoreCompletedInstall, kUrlStorePassword, kUrlStoreMusicOwned}) {
        const SString url = SLocation::GetURL(id);
        EXPECT_TRUE(url.IsFound(hosts.staging)) << url;
        EXPECT_FALSE(url.IsFound(prod)) << url;
    }
    ReadOptions("server=testing\n");
    EXPECT_EQ(SLocation::GetURL(kUrlStoreLogin), SString(u"https://") + hosts.testing + SString(u"/store/tnr/login"));
}

TEST_F(LocationTest, DebugOptionsFileLines)
{
    const std::string longLine = "logging=true" + std::string(1011, ' ') + std::string(477, 'x');
    const struct {
        std::string contents;
        bool logging;
        EServerType server;
    } kCases[] = {
        {"  Logging =  TRUE \n", true, kProductionServer},
        {"logging=on\nlogging=off\n", false, kProductionServer},
        {"server=Staging\n", false, kProductionServer},
        {"server=staging\r\n\r\n", false, kStagingServer},
        {"#server=testing\n", false, kProductionServer},
        {"server=testing\nserver\nserver=\n=staging\n", false, kTestingServer},
        {"server=production\rlogging=true\rserver=testing", true, kTestingServer},
        {longLine + "\nserver=staging\n", true, kStagingServer},
        {"server=prod\nother=1\n", false, kProductionServer},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.contents.substr(0, 60));
        const SDebugOptions* options = ReadOptions(c.contents);
        EXPECT_EQ(options->IsLogging(), c.logging);
        EXPECT_EQ(SLogFile::Get()->IsEnabled(), c.logging) << "the debug log file follows the switch";
        EXPECT_EQ(options->GetServerType(), c.server);
    }
}

TEST_F(LocationTest, DebugOptionsAreReadOnce)
{
    SDebugOptions* missing = SDebugOptions::Get();
    EXPECT_FALSE(missing->Initialize()) << "no file";
    EXPECT_TRUE(missing->IsInitialized());
    EXPECT_TRUE(missing->IsProductionServer());

    SDebugOptions* options = ReadOptions("server=staging\n");
    WriteFileBytes(Common() / "debugoptions.txt", "server=testing\n");
    EXPECT_FALSE(options->Initialize());
    EXPECT_TRUE(options->IsStagingServer());
}

TEST_F(LocationTest, ATestingSetUpPointsTheAddressesAndHttpsAtItsServerOnly)
{
    const SHostNames before = SLocation::GetHostNames();
    const std::string keys = "testing_host = 127.0.0.1:4443\ntesting_ca = /srv/peer.pem\n";
    // Without server = testing the keys change nothing.
    ReadOptions("server=production\n" + keys);
    EXPECT_EQ(SLocation::GetURL(kUrlUpdateSystemPackage),
              SString(u"https://") + before.backendDownload + SString(u"/updatesystem5.zip"));
    EXPECT_TRUE(SHttpTransfer::GetCertificateAuthorityFile().IsEmpty());

    ReadOptions(keys + "server=testing\n");
    EXPECT_EQ(SLocation::GetURL(kUrlUpdateSystemPackage), SString(u"https://127.0.0.1:4443/updatesystem5.zip"));
    EXPECT_EQ(SLocation::GetURL(kUrlStoreLogin), SString(u"https://127.0.0.1:4443/store/tnr/login"));
    EXPECT_EQ(SHttpTransfer::GetCertificateAuthorityFile(), SString(u"/srv/peer.pem"));
    SLocation::SetHostNames(before);
    SHttpTransfer::SetCertificateAuthorityFile(SString());
}
