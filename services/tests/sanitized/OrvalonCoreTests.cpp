// The services' start-up and shutdown, the frame rate setting and the driver
// blacklist, each with a home folder of its own and a generated library.
#include "BroadcastTestSupport.h"
#include "CueCatalogueGenerator.h"
#include "LibraryDatabaseTestSupport.h"
#include "MovieTestSupport.h"
#include "REVODatabase.h"
#include "SAccountMgr.h"
#include "SAppDefaults.h"
#include "SAppPrefs.h"
#include "SAtomParams.h"
#include "SBlacklistDriver.h"
#include "SDebugOptions.h"
#include "SFileChooser.h"
#include "SJuceSoundEngine.h"
#include "SLog.h"
#include "SLogFile.h"
#include "SLookAndFeel.h"
#include "SMediaController.h"
#include "SMovieEdit.h"
#include "SMovieFile.h"
#include "SOrvalonCore.h"
#include "SProjectData.h"
#include "SQLiteFaultVfs.h"
#include "SQTExportComponent.h"
#include "SQuickTime.h"
#include "SResult.h"
#include "SRunModeInfo.h"
#include "SSeqTrack.h"
#include "SSoundDesc.h"
#include "SSoundFileMgr.h"
#include "STimeParser.h"
#include "SUserPrefs.h"
#include "TestSupport.h"
#include "WStoreCookieJar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kSettingsKey = u"SOFTWARE\\Orvalon Software\\Tenorfield6.1";

// The shutdown flag stays set for the rest of a process: whatever shuts the services down runs in a child
// process of its own, which passes when none of its expectations failed (and, under the sanitizers, when
// it leaks nothing at its exit). The child's failures are written where the parent shows them.
template <typename Body> void ExpectPassesInChildProcess(Body body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray results;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
                body();
            }
            int failures = 0;
            for (int i = 0; i < results.size(); ++i) {
                const ::testing::TestPartResult& result = results.GetTestPartResult(i);
                if (result.failed()) {
                    ++failures;
                    std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                                 result.line_number(), result.summary());
                }
            }
            std::exit(failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

class OrvalonCoreTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's settings key, so that the settings land in the test's home.
        SAppPrefs::Get()->SetPath(SString(kSettingsKey));
        SUserPrefs::Get()->SetPath(SString(kSettingsKey));
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        fs::create_directories(CommonData());
        std::ofstream(CommonData() / "debugoptions.txt") << "# the tests' log\nlogging = true\n";
    }
    // What the program destroys after the services' shutdown, in its order.
    void TearDown() override
    {
        SLibraryMgr::Destroy();
        SSoundFileMgr::Destroy();
        SMediaMgr::Destroy();
        SJuceSoundEngine::Destroy();
        SUserPrefs::Destroy();
        SAppPrefs::Destroy();
        SAppDefaults::Destroy();
        SLocation::Destroy();
        SOrvalonCore::Destroy();
        SBroadcast::Destroy();
        SText::Destroy();
        SLogFile::DestroyBridge();
        SLog::Destroy();
        SDebugOptions::Destroy();
        SLogFile::Destroy();
    }

    fs::path CommonData() const { return m_Home.path() / ".local/share/Orvalon Software Inc"; }
    fs::path Libraries() const { return CommonData() / "Libraries"; }
    fs::path LocalDatabase() const { return Libraries() / "Local.ovdb"; }
    // The generated catalogue as the user's library database, with a driver that crashed on an earlier run.
    void WriteLibrary(bool withCrashedDriver = false)
    {
        fs::create_directories(Libraries());
        fs::remove(LocalDatabase());
        LibraryFile local(LocalDatabase());
        ASSERT_TRUE(WriteCatalogue(local.DB(), m_Catalogue));
        if (withCrashedDriver) {
            local.Run("CREATE TABLE IF NOT EXISTS BlacklistDrivers(Name TEXT UNIQUE)");
            local.Run("INSERT INTO BlacklistDrivers(Name) VALUES('Crashed Driver')");
        }
    }
    long CueRows() const
    {
        SSQLDatabase db;
        if (db.Open(Spec(LocalDatabase())) != 0)
            return -1;
        return static_cast<long>(db.QueryRowCount("SELECT COUNT(*) FROM Cues", {}));
    }
    // The log queue's messages handed to the log file, then the file's text.
    std::string LogFileText() const
    {
        for (int i = 0; i < 100; ++i)
            SLog::Get()->DoPeriodicAction();
        return ReadFileBytes(CommonData() / "logfile.txt");
    }
    static bool BlacklistFlag() { return SAppPrefs::Get()->GetBlacklistedDriver(); }

    ScopedHome m_Home;
    GeneratedCatalogue m_Catalogue = GenerateCatalogue(40, 3);
};

using OrvalonCoreTest = OrvalonCoreTestBase;

// ---------------------------------------------------------------------------------------------------------
// Start-up steps

TEST_F(OrvalonCoreTest, EarlyStartUpBringsUpFoldersLogOptionsAndDefaultsWithOrWithoutTheMovieEngine)
{
    struct Case {
        bool movieEngine;
        long answer;
        int32_t code;
    };
    for (const Case c :
         {Case{false, SOrvalonCore::kMovieEngineNotStarted, SOrvalonCore::kResultNoMovieEngine}, Case{true, 0, 0}}) {
        SCOPED_TRACE(c.movieEngine);
        SResult result;
        EXPECT_EQ(SOrvalonCore::Get()->InitializeStartup(c.movieEngine, nullptr, &result), c.answer);
        EXPECT_EQ(result.GetCode(), c.code);
        EXPECT_EQ(SQuickTime::IsQuickTimeAvailable(), c.movieEngine);
        // Folders from the home, the log file there, switched on by the debug options, fed by the log queue.
        EXPECT_EQ(SLocation::Get()->GetFolder(kFolderLibraries).GetPath().ToUTF8(), Libraries().string() + "/");
        EXPECT_TRUE(SDebugOptions::Get()->IsInitialized());
        const std::string line = "start-up line " + std::to_string(c.movieEngine);
        SLog::Get()->Log(line.c_str());
        EXPECT_NE(LogFileText().find(line), std::string::npos);
        // The application defaults were opened: their first start filled the machine-wide settings.
        EXPECT_EQ(SAppPrefs::Get()->GetAffiliate(), u"Orvalon");
        SQuickTime::Terminate_QuickTime();
    }
}

// The program starts the services with the movie engine: a version-3 project
// kept in a movie opens, and an export converted through the movie engine
// asks in the application's box where and in which type, then converts.
TEST_F(OrvalonCoreTest, TheProgramsStartUpOpensProjectsInMoviesAndConvertsExports)
{
    ScopedTempDir files;
    const fs::path movie = files.path() / "old project.mov";
    ASSERT_TRUE(movietest::MakeTone(movie, 440.0, 0.5, {"-c:a", "pcm_s16le", "-f", "mov"}));
    SUserData project;
    project.AddItem(MakeFourCharCode("sVer"), {0, 0, 0, 3});
    SAtomParams settings;
    ASSERT_EQ(settings.NewContainer(), 0);
    project.AddItem(MakeFourCharCode("sDoc"), settings.Container()->Flatten());
    ASSERT_EQ(SMovieFile::WriteUserData(Spec(movie), project), 0);
    ASSERT_TRUE(REVODatabase::InitializeXMLFramework());

    // Without the movie engine (the start-up the program made before) the project is not read.
    ASSERT_FALSE(SQuickTime::IsQuickTimeAvailable());
    SProjectData before;
    eProjectSaveType saveType = kSaveTypeNone;
    EXPECT_EQ(before.Open(Spec(movie), SBitFlags(), saveType), SProjectData::kProjectNoEmbedded);

    SResult result;
    ASSERT_EQ(SOrvalonCore::Get()->InitializeStartup(true, nullptr, &result), 0);
    EXPECT_EQ(result.GetCode(), 0);
    SProjectData opened;
    EXPECT_EQ(opened.Open(Spec(movie), SBitFlags(), saveType), 0);

    // The conversion of the export controller: type 0 in the application's box, which takes the
    // type from the name the user gives.
    std::vector<std::string> asked;
    SFileChooser::SetResponder([&](const SFileChooserRequest& request) {
        asked.push_back(request.title.toStdString());
        return juce::Array<juce::File>{juce::File(files.path().string()).getChildFile("converted.aif")};
    });
    SMovieEdit sound;
    ASSERT_EQ(sound.Open(Spec(movie), true), 0);
    SFileSpec target = Spec(files.path() / "take");
    {
        const StUseQTExportBoxGuard applicationBox(false);
        EXPECT_EQ(sound.Export(target, true, 0, nullptr), 0);
    }
    EXPECT_EQ(asked, std::vector<std::string>{"Save AVI Export As"});
    EXPECT_EQ(target.GetFileName().ToUTF8(), "converted.aif");
    const std::vector<movietest::ProbedStream> streams =
        movietest::Probe(files.path() / "converted.aif", files.path() / "probe.txt");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].type, "audio");

    SFileChooser::SetResponder(nullptr);
    SQuickTime::Terminate_QuickTime();
    SMovieEdit::SetNonQTExportBox(nullptr);
    SQTExportComponent::SetUserBox(nullptr);
    REVODatabase::TerminateXMLFramework();
}

TEST_F(OrvalonCoreTest, FirstRunCarriesTheOlderUserDataFileOverOnce)
{
    const std::string older = "<?xml version=\"1.0\"?><Libraries><Library LibID=\"2\" status=\"HD\"/></Libraries>";
    const std::string newer = "<?xml version=\"1.0\"?><Libraries/>";
    struct Case {
        const char* what;
        bool oldFile, newFile;
        std::string expectNew; // empty: no file
    };
    const Case cases[] = {
        {"only the older file", true, false, older},
        {"both files", true, true, newer},
        {"neither", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteLibrary();
        fs::remove(Libraries() / "UserData4.kxl");
        fs::remove(Libraries() / "UserData.KXL");
        if (c.oldFile)
            WriteFileBytes(Libraries() / "UserData.KXL", older);
        if (c.newFile)
            WriteFileBytes(Libraries() / "UserData4.kxl", newer);
        SOrvalonCore::Get()->InitializeStartup(false, nullptr, nullptr);
        SResult result;
        ASSERT_TRUE(SOrvalonCore::Get()->InitializeFull(nullptr, &result));
        EXPECT_EQ(result.GetCode(), 0);
        EXPECT_EQ(fs::exists(Libraries() / "UserData4.kxl"), !c.expectNew.empty());
        if (!c.expectNew.empty()) {
            EXPECT_EQ(ReadFileBytes(Libraries() / "UserData4.kxl"), c.expectNew);
        }
        if (c.oldFile) {
            EXPECT_EQ(ReadFileBytes(Libraries() / "UserData.KXL"), older);
        }
        SLibraryMgr::Destroy();
        SOrvalonCore::Destroy();
        SUserPrefs::Get()->SetUserDataMigrated(false);
    }
}

TEST_F(OrvalonCoreTest, ALibraryDatabaseThatCannotBeOpenedStopsTheStartWithCodeSixAndIsNotDeleted)
{
    // A folder in place of the database file: it can be neither opened nor created.
    fs::create_directories(LocalDatabase());
    WriteFileBytes(LocalDatabase() / "keep.txt", "user file");
    for (const bool suspendBlockingUI : {false, true}) {
        SCOPED_TRACE(suspendBlockingUI);
        SRunModeInfo runMode;
        runMode.SetSuspendBlockingUI(suspendBlockingUI);
        SOrvalonCore::Get()->InitializeStartup(false, &runMode, nullptr);
        SResult result;
        EXPECT_FALSE(SOrvalonCore::Get()->InitializeFull(&runMode, &result));
        EXPECT_EQ(result.GetCode(), SOrvalonCore::kResultNoLibraryDatabase);
        // The interface shows the message unless blocking dialogs are suspended.
        EXPECT_EQ(result.GetMessageKey(),
                  suspendBlockingUI ? SString() : SString(u"LIBMGR_CANNOT_OPEN_LIBRARY_DATABASE"));
        EXPECT_FALSE(SOrvalonCore::IsLibraryDatabaseOpen());
        EXPECT_NE(LogFileText().find("Failed to initialize Library Database. Abort."), std::string::npos);
        EXPECT_EQ(ReadFileBytes(LocalDatabase() / "keep.txt"), "user file");
        SLibraryMgr::Destroy();
        SOrvalonCore::Destroy();
    }
}

// What keeps the library database from being written at start gets a message of its own: a full disk that
// leaves no database stops the start; one that keeps a newer catalogue out, or a read-only volume, lets the
// program go on with the library as it was.
TEST_F(OrvalonCoreTest, AFullDiskOrAReadOnlyVolumeAtStartIsToldClearly)
{
    struct Case {
        const char* what;
        SQLiteFaultVfs::Mode mode;
        bool library;
        bool opens;
        int32_t code;
        const char16_t* key;
    };
    const Case cases[] = {
        {"full disk, no database yet", SQLiteFaultVfs::Mode::DiskFull, false, false,
         SOrvalonCore::kResultNoLibraryDatabase, u"LIBMGR_DISK_FULL"},
        {"full disk, a newer master", SQLiteFaultVfs::Mode::DiskFull, true, true,
         SOrvalonCore::kResultLibraryNotUpdated, u"LIBMGR_LIBRARY_NOT_UPDATED_DISK_FULL"},
        {"read-only volume", SQLiteFaultVfs::Mode::ReadOnlyVolume, true, true, SOrvalonCore::kResultLibraryReadOnly,
         u"LIBMGR_LIBRARY_READ_ONLY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Libraries());
        if (c.library) {
            WriteLibrary();
            LibraryFile master(Libraries() / "Master.ovdb", "MASTER", "2030-01-01");
            master.AddLib(1, "Master library");
            master.AddCue(1, "Master cue");
            master.Link(1, 1);
            master.AddMinimumRows(1);
        }
        const long cues = c.library ? CueRows() : -1;
        SOrvalonCore::Get()->InitializeStartup(false, nullptr, nullptr);
        SResult result;
        {
            SQLiteFaultVfs fault(c.mode);
            EXPECT_EQ(SOrvalonCore::Get()->InitializeFull(nullptr, &result), c.opens);
        }
        EXPECT_EQ(result.GetCode(), c.code);
        EXPECT_EQ(result.GetMessageKey(), SString(c.key));
        EXPECT_EQ(CueRows(), cues);
        SLibraryMgr::Destroy();
        SOrvalonCore::Destroy();
    }
}

// A master in the library folder that cannot be read, beside a newer library file: the program goes on with
// the catalogue it had, and the user is told why the library was not brought up to date.
TEST_F(OrvalonCoreTest, ADamagedMasterKeepsTheCatalogueAndIsTold)
{
    WriteLibrary();
    {
        LibraryFile library(Libraries() / "Lib9.ovdb", "LIB9", "2030-01-01");
        library.AddLib(9, "Library Nine");
        library.AddCue(9001, "Library nine cue");
        library.Link(9001, 9);
        library.AddMinimumRows(9001);
    }
    WriteFileBytes(Libraries() / "Master.ovdb", std::string(8192, 'x'));
    const long cues = CueRows();
    ASSERT_GT(cues, 1);
    for (const bool suspendBlockingUI : {false, true}) {
        SCOPED_TRACE(suspendBlockingUI);
        SRunModeInfo runMode;
        runMode.SetSuspendBlockingUI(suspendBlockingUI);
        SOrvalonCore::Get()->InitializeStartup(false, &runMode, nullptr);
        SResult result;
        EXPECT_TRUE(SOrvalonCore::Get()->InitializeFull(&runMode, &result));
        EXPECT_EQ(result.GetCode(), SOrvalonCore::kResultLibraryMasterDamaged);
        EXPECT_EQ(result.GetMessageKey(), suspendBlockingUI ? SString() : SString(u"LIBMGR_LIBRARY_MASTER_DAMAGED"));
        EXPECT_EQ(CueRows(), cues);
        SLibraryMgr::Destroy();
        SOrvalonCore::Destroy();
    }
}

TEST_F(OrvalonCoreTest, FrameRateChangesAreStoredAndAnnouncedOnce)
{
    std::vector<std::string> log;
    RecordingListener listener("", log);
    SUserPrefs::Get()->SetFrameRate(30);
    STimeParser::SetActualFrameRate(30);
    struct Case {
        long fps;
        int32_t stored;
        size_t messages; // message 13 after the next tick
    };
    for (const Case c : {Case{30, 30, 0}, Case{25, 25, 1}, Case{25, 25, 0}, Case{24, 24, 1}}) {
        SCOPED_TRACE(c.fps);
        log.clear();
        SOrvalonCore::Get()->SetAppFrameRate(c.fps);
        SOrvalonCore::Get()->SetAppFrameRate(c.fps);
        // Queued: nothing before the tick.
        EXPECT_TRUE(log.empty());
        SBroadcast::Get()->BroadcastAllWaiting();
        EXPECT_EQ(std::count(log.begin(), log.end(), "13"), long(c.messages));
        EXPECT_EQ(SUserPrefs::Get()->GetFrameRate(), c.stored);
        EXPECT_EQ(STimeParser::GetActualFrameRate(), c.stored);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Driver blacklist

TEST_F(OrvalonCoreTest, AProbeThatReturnsLeavesTheTableAndTheCrashFlagAsTheyWere)
{
    struct Case {
        const char* what;
        bool earlierCrash; // a driver listed by a crash on an earlier run
        bool flag;         // the crash not reported yet
    };
    const Case cases[] = {
        {"no crash ever", false, false},
        {"a crash not reported yet", true, true},
        {"a crash reported already", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteLibrary(c.earlierCrash);
        SAppPrefs::Get()->SetBlacklistedDriver(c.flag);
        SOrvalonCore::Get()->InitializeStartup(false, nullptr, nullptr);
        ASSERT_TRUE(SOrvalonCore::Get()->InitializeFull(nullptr, nullptr));
        SBlacklistDriver blacklist;

        // During the probe: listed and marked, as a crash would leave them; the name is listed once.
        EXPECT_FALSE(blacklist.DriverExists("ALSA hw:0"));
        EXPECT_TRUE(blacklist.AddDriver("ALSA hw:0"));
        EXPECT_TRUE(blacklist.DriverExists("ALSA hw:0"));
        EXPECT_TRUE(BlacklistFlag());
        EXPECT_FALSE(blacklist.AddDriver("ALSA hw:0"));
        // After it returned: the name is gone and the flag is what it was.
        EXPECT_TRUE(blacklist.RemoveDriver("ALSA hw:0"));
        EXPECT_FALSE(blacklist.DriverExists("ALSA hw:0"));
        EXPECT_EQ(BlacklistFlag(), c.flag);
        std::vector<SString> names;
        EXPECT_EQ(SLibraryMgr::Get()->QueryBlacklistDrivers(names), c.earlierCrash);
        EXPECT_EQ(names, c.earlierCrash ? std::vector<SString>{SString(u"Crashed Driver")} : std::vector<SString>{});
        // A name the blacklist did not add leaves the flag alone.
        SAppPrefs::Get()->SetBlacklistedDriver(true);
        EXPECT_TRUE(blacklist.RemoveDriver("never probed"));
        EXPECT_TRUE(BlacklistFlag());

        SLibraryMgr::Destroy();
        SOrvalonCore::Destroy();
    }
}

TEST_F(OrvalonCoreTest, WithoutALibraryDatabaseTheBlacklistKeepsNothing)
{
    SAppPrefs::Get()->SetBlacklistedDriver(false);
    SBlacklistDriver blacklist;
    EXPECT_FALSE(blacklist.AddDriver("ALSA hw:0"));
    EXPECT_FALSE(blacklist.DriverExists("ALSA hw:0"));
    EXPECT_FALSE(blacklist.RemoveDriver("ALSA hw:0"));
    EXPECT_FALSE(BlacklistFlag());
}

// ---------------------------------------------------------------------------------------------------------
// The whole start-up and shutdown, as the program runs it (JUCE's desktop needs the display).

using OrvalonCoreOnScreen = OrvalonCoreTestBase;

TEST_F(OrvalonCoreOnScreen, StartsAndStopsTheServicesWithAGeneratedLibrary)
{
    const char* server = std::getenv("TF_JACK_SERVER");
    std::optional<ScopedEnv> jackServer;
    if (server != nullptr && *server != 0)
        jackServer.emplace("JACK_DEFAULT_SERVER", server);
    ExpectPassesInChildProcess([this] {
        WriteLibrary(true);
        SAppPrefs::Get()->SetBlacklistedDriver(false);
        SOrvalonCore* core = SOrvalonCore::Get();
        SResult result;
        EXPECT_EQ(core->InitializeStartup(false, nullptr, &result), SOrvalonCore::kMovieEngineNotStarted);
        core->InitializeJuce();
        EXPECT_NE(dynamic_cast<SLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
        ASSERT_TRUE(core->InitializeFull(nullptr, &result));
        EXPECT_TRUE(SOrvalonCore::IsLibraryDatabaseOpen());
        core->UpdatePathsAndCreateUILibrary(nullptr, &result);
        SLibraryMgr* library = SLibraryMgr::Get();
        ASSERT_NE(library->GetUILibrary(), nullptr);
        EXPECT_TRUE(library->IsLibMgrThreadRunning());
        SCueInfo cue;
        EXPECT_TRUE(library->GetCueFromID(m_Catalogue.cues.front().id, cue));

        // A document's engine probes the drivers through the blacklist. Each probe returned, so only the
        // earlier crash (reported already) stays listed, and nothing is marked.
        {
            SSeqTrack root(SSeqTrackBase::kUsageGroup, nullptr);
            SJuceSoundEngine engine(&root);
            SMediaMgr::Get()->AddSubController(&engine);
            if (std::getenv("TF_JACK_SERVER") != nullptr) {
                EXPECT_FALSE(engine.deviceManager().devices().empty());
            }
            std::vector<SString> names;
            EXPECT_TRUE(library->QueryBlacklistDrivers(names));
            EXPECT_EQ(names, std::vector<SString>{SString(u"Crashed Driver")});
            EXPECT_FALSE(BlacklistFlag());
        }
        core->SetAppFrameRate(25);
        SBroadcast::Get()->BroadcastAllWaiting();

        core->Shutdown();
        EXPECT_TRUE(SOrvalonCore::DestructionInProgress());
        EXPECT_FALSE(SOrvalonCore::IsLibraryDatabaseOpen());
        EXPECT_FALSE(SQuickTime::IsQuickTimeAvailable());
        SOrvalonCore::Destroy();
        TearDown();
        // The database and the user's data in it are still there.
        EXPECT_EQ(CueRows(), long(m_Catalogue.cues.size()));
        SSQLDatabase db;
        ASSERT_EQ(db.Open(Spec(LocalDatabase())), 0);
        EXPECT_EQ(db.QueryRowCount("SELECT COUNT(*) FROM BlacklistDrivers WHERE Name = 'Crashed Driver'", {}), 1u);
        SUserPrefs::Get()->SetPath(SString(kSettingsKey));
        EXPECT_EQ(SUserPrefs::Get()->GetFrameRate(), 25);
        SUserPrefs::Destroy();
    });
}

// The store's login cookie does not outlive a run unless the user keeps the password, and the library
// marks the cues of the store cart.
TEST_F(OrvalonCoreTest, TheStoreCookieAndCartJoinTheStartAndShutdown)
{
    ExpectPassesInChildProcess([this] {
        WriteLibrary();
        const fs::path jar = CommonData() / "Store Cookies.txt";
        const std::string host = SLocation::GetHostNames().production.ToUTF8();
        const auto putCookie = [&] {
            WriteFileBytes(jar, "# Netscape HTTP Cookie File\n" + host + "\tFALSE\t/\tTRUE\t0\tPHPSESSID\tabc\n" +
                                    "other.example\tFALSE\t/\tFALSE\t0\tkeep\t1\n");
            WStoreCookieJar::Destroy();
        };
        const auto hasSession = [&] { return ReadFileBytes(jar).find("PHPSESSID") != std::string::npos; };

        // Remembered: the cookie stays at the start.
        SUserPrefs::Get()->SetOnlineRememberPassword(true);
        putCookie();
        SOrvalonCore::Get()->InitializeStartup(false, nullptr, nullptr);
        EXPECT_TRUE(hasSession());
        SOrvalonCore::Destroy();

        // Not remembered: it goes, and only it.
        SUserPrefs::Get()->SetOnlineRememberPassword(false);
        putCookie();
        SOrvalonCore* core = SOrvalonCore::Get();
        core->InitializeStartup(false, nullptr, nullptr);
        EXPECT_FALSE(hasSession());
        EXPECT_NE(ReadFileBytes(jar).find("\tkeep\t"), std::string::npos);
        ASSERT_TRUE(core->InitializeFull(nullptr, nullptr));

        // The cart's cues are marked in the library's display records.
        const long inCart = m_Catalogue.cues[0].id;
        const long other = m_Catalogue.cues[1].id;
        SLibraryMgr* library = SLibraryMgr::Get();
        library->CreateUILibrary();
        SAccountMgr::Get()->SaveCartContents(
            ("[{\"product\":{\"type\":\"single\",\"name\":\"x\",\"cueid\":" + std::to_string(inCart) + "}}]").c_str());
        library->RequestLoadUIObjects();
        SBroadcast::Get()->BroadcastAllWaiting();
        ASSERT_NE(library->GetUILibrary()->GetCue(inCart), nullptr);
        EXPECT_TRUE(library->GetUILibrary()->GetCue(inCart)->IsInCart());
        EXPECT_FALSE(library->GetUILibrary()->GetCue(other)->IsInCart());

        // Logged in without a kept password: the shutdown drops the store's cookie.
        putCookie();
        SAccountMgr::Get()->UpdateServerLogin(u"ann@example.com", u"Ann");
        core->Shutdown();
        EXPECT_FALSE(hasSession());
        SOrvalonCore::Destroy();
        SAccountMgr::Destroy();
        TearDown();
    });
}

} // namespace
