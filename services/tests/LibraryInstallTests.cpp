// Library detection and installation on a real library database: volumes are temporary folders in a
// made-up volume list; the user's answers are the prompts the interface would hand in.
#include "CueCatalogueGenerator.h"
#include "GuiTestSupport.h"
#include "LibraryDatabaseTestSupport.h"
#include "LibraryDialogsTestSupport.h"
#include "SBroadcast.h"
#include "SDatabaseLock.h"
#include "SLibraryDetection.h"
#include "SLibraryDlgPrompts.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLog.h"
#include "SMessageListener.h"
#include "SResult.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <optional>
#include <thread>

using namespace tf::test;
using tf::test::DialogAnswer;
namespace fs = std::filesystem;

namespace {

// Counts the mount messages that reach it. Broadcasts wait in a queue, so a test has to call
// BroadcastAllWaiting before it compares the count.
class MountListener : public SMessageListener {
public:
    int mounted = 0;

protected:
    bool OnCDMounted() override
    {
        ++mounted;
        return true;
    }
};

// Creates the parent folders first, so a test can name a file in a folder tree that does not exist
// yet.
void Touch(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    WriteBytes(path, content);
}

// The version is the only part that varies, so comparing a file's bytes with BlockFile(5) or
// BlockFile(6) tells which of two block files was kept.
std::string BlockFile(long version)
{
    return "<Blocks><Info><Version>" + std::to_string(version) + "</Version></Info></Blocks>";
}

// What the user was asked and answers.
struct User {
    // The defaults accept the licence, leave the audio on the disc and agree to the format. A test
    // may change them between two searches, because the prompts read these fields when they are
    // called.
    bool accept = true;
    bool copy = false;
    bool install = true;
    std::vector<std::string> licences;
    std::vector<std::vector<SString>> formats;
    int chooserCalls = 0;
    // Left as constructed, this stands for a file chooser that the user cancelled.
    SFileSpec chosen;

    // The callbacks capture this object by address, so the User has to outlive every search that
    // was given its prompts, including one that runs on a worker.
    SLibraryMgr::SInstallPrompts Prompts()
    {
        SLibraryMgr::SInstallPrompts prompts;
        prompts.acceptLicence = [this](const SString& name, const SString& text) {
            // Name and text go into one string, so a single comparison shows both which library
            // was asked about and which of its two licences was shown.
            licences.push_back(name.ToUTF8() + ": " + text.ToUTF8());
            return accept;
        };
        prompts.copyAudio = [this](const SString&) { return copy; };
        prompts.chooseFormat = [this](const SString&, const std::vector<SString>& list) {
            formats.push_back(list);
            return install;
        };
        prompts.chooseEnablerFile = [this]() {
            ++chooserCalls;
            return chosen;
        };
        return prompts;
    }
};

class TestMgr : public SLibraryMgr {
public:
    using SLibraryMgr::GetLibraryFromEnablerFolder;
};

class LibraryInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        // The user settings live below the test's own home folder.
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        m_Common = m_Dir / "common";
        UseDataFolders(m_Common);
        {
            // The block ends the life of this LibraryFile before the manager initialises on the
            // same database.
            LibraryFile local(Local());
            ASSERT_TRUE(WriteCatalogue(local.DB(), GenerateCatalogue(24, 3)));
            // Gives library 3 what the tests recognise it by: the volume name of its disc, the
            // base name of its enabler files (Brass.ovdb and Brass.pwx) and two licence keys. The
            // keys point to the Misc texts set below, so 'BO' leads to "Lic-BO".
            local.Run("UPDATE Libs SET VolName = 'BRASS_DISC', BlockingFilename = 'Brass', LicAgree = 'BO', "
                      "LicAgreePurchase = 'BP' WHERE LibID = 3");
            local.Set("Lic-BO", "Brass owner's licence");
            local.Set("Lic-BP", "Brass purchase licence");
            // Each test begins without ownership rows. Owned() compares with "1", so a library
            // without a row counts as not owned.
            local.Run("DELETE FROM UserLibInfo");
        }
        m_Volumes = std::make_shared<FakeVolumes>();
        m_Mgr = SLibraryMgr::Get();
        // The made-up list is in place before the manager initialises, so a search looks at the
        // folders a test added instead of the machine's real drives.
        m_Mgr->SetVolumeList(m_Volumes);
        ASSERT_TRUE(m_Mgr->Initialize());
    }
    void TearDown() override
    {
        // These managers are singletons and would carry their state into the next test. The
        // settings are purged while their object still exists, and then the objects themselves are
        // destroyed.
        SUserPrefs::Get()->Purge();
        SUserPrefs::Destroy();
        DestroyLibraryManager();
        SLog::Destroy();
    }

    fs::path Local() const { return m_Common / "Libraries" / "Local.ovdb"; }
    // Opens the database file anew for each query, so the answer shows what was committed to disk,
    // not what the manager holds in memory.
    std::string Sql(const std::string& sql) { return LibraryFile(Local()).Value(sql).ToUTF8(); }
    bool Owned(long library)
    {
        return Sql("SELECT IsOwned FROM UserLibInfo WHERE LibID = " + std::to_string(library)) == "1";
    }

    // A disc carrying the enabler folder of library 50 ("NewLib") with one cue, a block file and two licences:
    // the owner's, and the one shown before the library is added.
    fs::path MakeDisc(const char* label, const std::function<void(LibraryFile&)>& extra = {})
    {
        // The label serves three times: as the folder name, as the volume name and, below, as the
        // volume name in the library's own row. Two discs in one test therefore need different
        // labels.
        const fs::path root = m_Volumes->Add(m_Dir / label, label);
        const fs::path enablers = root / "Library Enablers";
        fs::create_directories(enablers);
        LibraryFile catalogue(enablers / "NewLib.ovdb", "NewLibSig", "2021-03-04");
        catalogue.AddLib(50, "New Library", label, "NewLib");
        catalogue.Run("UPDATE Libs SET LicAgree = 'N', LicAgreePurchase = 'P' WHERE LibID = 50");
        catalogue.Set("Lic-N", "Owner's licence text");
        catalogue.Set("Lic-P", "New licence text");
        catalogue.AddCue(5001, "Harbour Lights");
        catalogue.Link(5001, 50);
        catalogue.AddMinimumRows(5001);
        // The extra rows come last, on top of a catalogue that is accepted without them. When such
        // a disc is refused, the cause is what the caller added.
        if (extra)
            extra(catalogue);
        Touch(enablers / "NewLib.pwx", BlockFile(3));
        return root;
    }

    // Members are destroyed in reverse order, so the home and the temporary folder, declared
    // first, outlast the volume list that refers to paths below them.
    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    fs::path m_Common;
    std::shared_ptr<FakeVolumes> m_Volumes;
    // Borrowed from the singleton. After SLibraryMgr::Destroy the pointer is stale and has to be
    // fetched again with Get, as the restart in one of the tests does.
    SLibraryMgr* m_Mgr = nullptr;
};

// ---------------------------------------------------------------------------------------------------------

TEST_F(LibraryInstallTest, ADiscsLibraryIsMergedOnlyAfterItsLicenceWasAccepted)
{
    MakeDisc("NEWLIB_DISC");
    MountListener listener;
    User user;
    user.accept = false;
    SResult result;
    // The false result means that no library was added. The disc itself was still noticed, which
    // is why the listener is expected to count one mount although the licence was declined.
    EXPECT_FALSE(m_Mgr->DetectNewLibraries(false, user.Prompts(), &result));
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(listener.mounted, 1);
    ASSERT_EQ(user.licences.size(), 1u);
    EXPECT_EQ(user.licences[0], "New Library: New licence text");
    // Declined: nothing of the disc reached the catalogue or the libraries folder.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Libs WHERE LibID = 50"), "0");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Cues WHERE CueID = 5001"), "0");
    EXPECT_FALSE(fs::exists(m_Common / "Libraries" / "NewLib.ovdb"));

    user.accept = true;
    EXPECT_TRUE(m_Mgr->DetectNewLibraries(false, user.Prompts(), &result));
    // One question from the declined search and one from this search: a refusal is not remembered,
    // and the same disc is offered again.
    EXPECT_EQ(user.licences.size(), 2u);
    EXPECT_TRUE(Owned(50));
    EXPECT_EQ(Sql("SELECT CueName FROM Cues WHERE CueID = 5001"), "Harbour Lights");
    EXPECT_TRUE(fs::exists(m_Common / "Libraries" / "NewLib.ovdb"));
    EXPECT_EQ(ReadBytes(m_Common / "Encoding" / "NewLib.pwx"), BlockFile(3));
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(listener.mounted, 2);

    // Owned now: the disc is announced, nothing is asked or added.
    EXPECT_FALSE(m_Mgr->DetectNewLibraries(false, user.Prompts(), &result));
    EXPECT_EQ(user.licences.size(), 2u);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(listener.mounted, 3);
}

TEST_F(LibraryInstallTest, ADiscsDatabaseHoldingOtherLibrariesRowsIsRefused)
{
    // Each case adds one kind of row that does not belong to library 50. The user accepts the
    // licence each time, so the refusal must come from the check of the disc's content.
    struct Case {
        const char* name;
        std::function<void(LibraryFile&)> extra;
    };
    const Case cases[] = {
        {"second library row", [](LibraryFile& f) { f.AddLib(2, "Hijacked", "", "Other"); }},
        {"link to another library", [](LibraryFile& f) { f.Link(5001, 1); }},
        {"cue of another library",
         [](LibraryFile& f) {
             // Cue 3 is already in the catalogue. Linking it to library 50 makes the disc look
             // consistent in itself, yet a merge would replace the existing cue, so the check has
             // to look at the catalogue too.
             f.AddCue(3, "Replaced");
             f.Link(3, 50);
         }},
        {"unlinked cue", [](LibraryFile& f) { f.AddCue(5002, "Stray"); }},
        {"purchase row of another library",
         [](LibraryFile& f) { f.Run("INSERT INTO Purchase VALUES(5001, 2, 'x', 'SKUX', 'http://x', 1)"); }},
    };
    // The generated cue name is read before the first search, as the value that must still stand
    // after every refused disc.
    const std::string cueThree = Sql("SELECT CueName FROM Cues WHERE CueID = 3");
    int i = 0;
    for (const Case& c : cases) {
        // Emptying the list leaves one disc per pass, and the running number gives each its own
        // folder, from DISC0 to DISC4. Otherwise a later pass could meet the rows of an earlier
        // case.
        m_Volumes->list.clear();
        MakeDisc(("DISC" + std::to_string(i++)).c_str(), c.extra);
        User user;
        EXPECT_FALSE(m_Mgr->DetectNewLibraries(false, user.Prompts(), nullptr)) << c.name;
        EXPECT_EQ(user.licences.size(), 1u) << c.name;
        EXPECT_EQ(Sql("SELECT COUNT(*) FROM Libs WHERE LibID = 50"), "0") << c.name;
        EXPECT_EQ(Sql("SELECT LibName FROM Libs WHERE LibID = 2"), "Library 2") << c.name;
        EXPECT_EQ(Sql("SELECT CueName FROM Cues WHERE CueID = 3"), cueThree) << c.name;
        EXPECT_FALSE(Owned(50)) << c.name;
    }
}

// A disc of a library the catalogue knows gets the same check: its database is neither copied into the
// libraries folder nor merged at the next start when it holds anything but that library.
TEST_F(LibraryInstallTest, AKnownLibrarysDiscWithOtherLibrariesRowsIsRefused)
{
    // Taken before the disc is seen, to be compared after the restart, when a merge would have
    // replaced the name with "Hijacked".
    const std::string cueOne = Sql("SELECT CueName FROM Cues WHERE CueID = 1");
    const fs::path root = m_Volumes->Add(m_Dir / "brass", "BRASS_DISC");
    fs::create_directories(root / "Library Enablers");
    {
        LibraryFile catalogue(root / "Library Enablers" / "Brass.ovdb", "BrassSig", "2030-01-01");
        catalogue.AddLib(3, "Library 3", "BRASS_DISC", "Brass");
        catalogue.AddCue(3, "Brass cue");
        catalogue.Link(3, 3);
        // A cue of library 2, its licence text and a word all cues share.
        catalogue.AddCue(1, "Hijacked");
        catalogue.Link(1, 3);
        catalogue.Set("Lic-L", "hijacked licence");
        catalogue.Run("INSERT INTO Words VALUES(1, 'Hijacked', 'Instrument')");
    }
    User user;
    EXPECT_FALSE(m_Mgr->DetectNewLibraries(false, user.Prompts(), nullptr));
    EXPECT_FALSE(Owned(3));
    EXPECT_FALSE(fs::exists(m_Common / "Libraries" / "Brass.ovdb"));
    // A later start merges what lies in the libraries folder: nothing of the disc's.
    SLibraryMgr::Destroy();
    // Destroying the singleton and fetching it again plays the part of a program restart. The new
    // manager does not know the made-up volumes, so they are handed over again before Initialize.
    m_Mgr = SLibraryMgr::Get();
    m_Mgr->SetVolumeList(m_Volumes);
    ASSERT_TRUE(m_Mgr->Initialize());
    EXPECT_EQ(Sql("SELECT CueName FROM Cues WHERE CueID = 1"), cueOne);
    // Searches by the text and not by its key, so the licence would be found under whatever key it
    // had been stored.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Misc WHERE Data = 'hijacked licence'"), "0");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Words WHERE Word = 'Hijacked'"), "0");
}

TEST_F(LibraryInstallTest, AVolumeKnownByItsNameIsThatLibrarysDisc)
{
    // Neither folder has any enabler files, so the match can rest only on the volume name stored
    // for library 3. The second volume shows that an unknown name is passed over without a
    // question.
    m_Volumes->Add(m_Dir / "brass", "BRASS_DISC");
    m_Volumes->Add(m_Dir / "stick", "HOLIDAY_PHOTOS");
    User user;
    EXPECT_TRUE(m_Mgr->DetectNewLibraries(false, user.Prompts(), nullptr));
    ASSERT_EQ(user.licences.size(), 1u);
    // The library is not the user's yet: its purchase licence, not the owner's.
    EXPECT_EQ(user.licences[0], "Library 3: Brass purchase licence");
    EXPECT_TRUE(Owned(3));
}

TEST_F(LibraryInstallTest, NothingFoundLetsTheUserPickALibraryFile)
{
    m_Volumes->Add(m_Dir / "stick", "HOLIDAY_PHOTOS");
    User user;
    // The first argument decides whether a search that finds nothing may open the file chooser:
    // with false it stays closed, with true it is called once.
    EXPECT_FALSE(m_Mgr->DetectNewLibraries(false, user.Prompts(), nullptr));
    EXPECT_EQ(user.chooserCalls, 0);
    EXPECT_FALSE(m_Mgr->DetectNewLibraries(true, user.Prompts(), nullptr)); // cancelled
    EXPECT_EQ(user.chooserCalls, 1);

    const fs::path disc = MakeDisc("LATER");
    // Taking the volume out of the list leaves the files in place but no disc to detect, so the
    // library can be reached only through the chosen file.
    m_Volumes->list.clear();
    user.chosen = Spec(disc / "Library Enablers" / "NewLib.ovdb");
    EXPECT_TRUE(m_Mgr->DetectNewLibraries(true, user.Prompts(), nullptr));
    EXPECT_EQ(user.chooserCalls, 2);
    EXPECT_TRUE(Owned(50));
}

TEST_F(LibraryInstallTest, AddingNeedsTheDefaultLocationOnline)
{
    MakeDisc("NEWLIB_DISC");
    // Removes the default location together with the database file the manager was initialised on.
    // From here the test looks only at the result and the prompts, since a query through Sql()
    // would need that file.
    fs::remove_all(m_Common);
    User user;
    SResult result;
    EXPECT_FALSE(m_Mgr->DetectNewLibraries(false, user.Prompts(), &result));
    EXPECT_EQ(result.GetCode(), SLibraryMgr::kResultDefaultOffline);
    EXPECT_EQ(result.GetMessageKey(), u"LIBUSERDATA_DEFAULT_SUPPORT_OFFLINE");
    // The location is checked before any question is put, so the user does not accept a licence
    // for an installation that cannot happen.
    EXPECT_TRUE(user.licences.empty());
}

TEST_F(LibraryInstallTest, EnablerFilesTransferWithBlockFileVersions)
{
    const fs::path source = m_Dir / "source";
    fs::create_directories(source);
    {
        LibraryFile catalogue(source / "Brass.ovdb", "BrassSig", "2021-01-01");
        catalogue.AddLib(3, "Library 3", "BRASS_DISC", "Brass");
    }
    // The exact bytes serve as the reference for the copied database, which is compared whole and
    // not row by row.
    const std::string database = ReadBytes(source / "Brass.ovdb");
    SLibraryInfo brass;
    ASSERT_TRUE(m_Mgr->GetLibraryFromID(3, brass));
    const fs::path installed = m_Common / "Encoding" / "Brass.pwx";
    struct Case {
        long installedVersion;
        long sourceVersion;
        long expected;
    };
    // Version 5 is installed each time. A source of 4 leaves 5 in place, an equal 5 changes
    // nothing, and a source of 6 replaces it. The database file is copied in all three cases, as
    // it is not subject to this comparison.
    for (const Case& c : {Case{5, 4, 5}, Case{5, 5, 5}, Case{5, 6, 6}}) {
        Touch(installed, BlockFile(c.installedVersion));
        Touch(source / "Brass.pwx", BlockFile(c.sourceVersion));
        const SFileSpec from = Folder(source);
        EXPECT_TRUE(m_Mgr->TransferEnablerFiles(brass, true, &from, nullptr));
        EXPECT_EQ(ReadBytes(installed), BlockFile(c.expected)) << c.sourceVersion;
        EXPECT_EQ(ReadBytes(m_Common / "Libraries" / "Brass.ovdb"), database); // always copied
    }
    // Without copying, the database file goes and the block file stays.
    EXPECT_TRUE(m_Mgr->TransferEnablerFiles(brass, false, nullptr, nullptr));
    EXPECT_FALSE(fs::exists(m_Common / "Libraries" / "Brass.ovdb"));
    EXPECT_TRUE(fs::exists(installed));
    // A source folder that does not exist makes the transfer report failure.
    const SFileSpec missing = Folder(m_Dir / "missing");
    EXPECT_FALSE(m_Mgr->TransferEnablerFiles(brass, true, &missing, nullptr));
    // A database that is no library database of Brass alone is not copied.
    LibraryFile(source / "Brass.ovdb").AddLib(2, "Library 2");
    const SFileSpec from = Folder(source);
    // The database was removed from the libraries folder above, so its absence after this call and
    // the next shows that a refused file was not copied even in part.
    EXPECT_FALSE(m_Mgr->TransferEnablerFiles(brass, true, &from, nullptr));
    EXPECT_FALSE(fs::exists(m_Common / "Libraries" / "Brass.ovdb"));
    // The second refusal is of another kind: the file is no SQLite database at all, whereas the
    // one before was readable but held a second library.
    Touch(source / "Brass.ovdb", "not a database");
    EXPECT_FALSE(m_Mgr->TransferEnablerFiles(brass, true, &from, nullptr));
    EXPECT_FALSE(fs::exists(m_Common / "Libraries" / "Brass.ovdb"));
}

TEST_F(LibraryInstallTest, ALibraryDriveBecomesATemporarySharedLocation)
{
    const fs::path root = m_Volumes->Add(m_Dir / "drive", "LIBDRIVE");
    // These three subfolders below "Tenorfield Pro Files" make the volume a library drive. It is
    // used where it is, as a temporary location, so no licence is asked.
    for (const char* sub : {"Encoding", "Libraries", "Sound Files"})
        fs::create_directories(root / "Tenorfield Pro Files" / sub);
    EXPECT_EQ(SLibraryMgr::ClassifyVolume(m_Volumes->list[0]), SLibraryMgr::kLibraryDrive);
    User user;
    EXPECT_TRUE(m_Mgr->DetectNewLibraries(false, user.Prompts(), nullptr));
    SLocationInfo location;
    ASSERT_TRUE(m_Mgr->GetLocationByPath(Folder(root / "Tenorfield Pro Files").GetPath(), location));
    EXPECT_TRUE(location.IsTemporary());
    EXPECT_TRUE(user.licences.empty());
}

TEST_F(LibraryInstallTest, APreparedDriveIsInstalledAfterTheFormatIsChosen)
{
    // On this drive "48k" occurs only as the folder name, while the volume is called INSTALL. The
    // format offered to the user below therefore comes from the path.
    const fs::path root = m_Volumes->Add(m_Dir / "48k", "INSTALL");
    const fs::path data = root / "Orvalon Files";
    // The block file and the sound file lie one folder deeper than their targets. After the
    // installation both are expected directly in Encoding and Sound Files, without "sub" or
    // "Brass".
    Touch(data / "Encoding" / "sub" / "Brass.pwx", BlockFile(7));
    Touch(data / "Sound Files" / "Brass" / "Brass Fanfare.kds", "audio");
    fs::create_directories(data / "Libraries");
    EXPECT_EQ(SLibraryMgr::ClassifyVolume(m_Volumes->list[0]), SLibraryMgr::kInstallationDrive);

    User user;
    user.install = false;
    EXPECT_FALSE(m_Mgr->DetectNewLibraries(false, user.Prompts(), nullptr));
    ASSERT_EQ(user.formats.size(), 1u);
    EXPECT_EQ(user.formats[0], std::vector<SString>{SString(u"48k")});
    EXPECT_FALSE(fs::exists(m_Common / "Encoding" / "Brass.pwx"));

    // The drive also carries a working database of its own; the user's favourites, notes, locations and
    // ownership are in theirs.
    {
        LibraryFile theirs(data / "Libraries" / "Local.ovdb", "DRIVE", "2030-01-01");
        // The drive's database gets user rows of its own with a recognisable note, so any leak
        // into the user's database can be found by its text. The doubled apostrophe is SQL's way
        // to write a single one.
        AddUserData(theirs);
        theirs.Run("UPDATE UserCueInfo SET UserNotes = 'the drive''s notes'");
    }
    // SQLite treats a file with the database's name plus "-journal" as that database's rollback
    // journal, so a foreign one must not land beside Local.ovdb. Upper case and a subfolder check
    // that the exclusion depends neither on spelling nor on depth.
    Touch(data / "Libraries" / "sub" / "LOCAL.OVDB-journal", "journal");
    ASSERT_TRUE(m_Mgr->SetUserNotes(2, SString(u"mine")));
    ASSERT_TRUE(m_Mgr->SetLibOwned(1, true));

    user.install = true;
    // Clears the completion flag before the search, so that the wait below ends with the work this
    // installation starts and not with a flag left from earlier.
    SLibraryMgr::ThreadWorkCompleted(false);
    EXPECT_TRUE(m_Mgr->DetectNewLibraries(false, user.Prompts(), nullptr));
    // The installation hands the new files to the library worker; what it wrote is read once it is done.
    EXPECT_TRUE(WaitForLibrary([] { return SLibraryMgr::IsThreadWorkComplete(); }));
    // With the library worker stopped, nothing writes to the database while the following queries
    // read it.
    m_Mgr->StopLibMgrThread();
    EXPECT_EQ(Sql("SELECT UserNotes FROM UserCueInfo WHERE CueID = 2"), "mine");
    EXPECT_TRUE(Owned(1));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM UserCueInfo WHERE UserNotes = 'the drive''s notes'"), "0");
    EXPECT_FALSE(fs::exists(m_Common / "Libraries" / "LOCAL.OVDB-journal"));
    EXPECT_EQ(ReadBytes(m_Common / "Encoding" / "Brass.pwx"), BlockFile(7));
    EXPECT_EQ(ReadBytes(m_Common / "Sound Files" / "Brass Fanfare.kds"), "audio");
    EXPECT_FALSE(SLibraryMgr::IsInstallingHD());

    // A drive folder without its sound-files folder is no installation.
    fs::remove_all(data / "Sound Files");
    EXPECT_FALSE(m_Mgr->InstallOrvalonHD(Folder(data), user.Prompts()));
    // Still two: one format question was declined and one accepted. The incomplete folder is
    // turned away before a third is put.
    EXPECT_EQ(user.formats.size(), 2u);
}

TEST_F(LibraryInstallTest, OldUserDataIsMigratedOnceWithoutOverwritingNotes)
{
    const fs::path keep = m_Dir / "keep";
    const fs::path shared = m_Dir / "shared";
    for (const char* sub : {"Encoding", "Libraries", "Sound Files"})
        fs::create_directories(shared / sub);
    fs::create_directories(keep);
    ASSERT_TRUE(m_Mgr->SetUserNotes(2, SString(u"mine")));
    // The same sound folder appears twice on purpose, before and after the default one, and must
    // give a single row in Locations. Cue 1 has no notes in the catalogue yet, while cue 2 already
    // has "mine".
    const std::string xml = "<Libraries><SharedFolders>"
                            "<SharedFolder soundFileFolder=\"true\">" +
                            keep.string() +
                            "/</SharedFolder>"
                            "<SharedFolder default=\"true\">" +
                            shared.string() +
                            "/</SharedFolder>"
                            "<SharedFolder soundFileFolder=\"true\">" +
                            keep.string() +
                            "/</SharedFolder>"
                            "</SharedFolders>"
                            "<Library status=\"48k\" LibID=\"2\"><Cue UID=\"1\" favorite=\"Yes\">"
                            "<UserNotes>old notes</UserNotes></Cue>"
                            "<Cue UID=\"2\" favorite=\"No\"><UserNotes>older</UserNotes></Cue></Library>"
                            "<Library status=\"User File\" LibID=\"3\"/></Libraries>";
    Touch(m_Common / "Libraries" / "UserData4.kxl", xml);

    EXPECT_TRUE(m_Mgr->MigrateUserData(SLibraryMgr::kMigrateFromVersion3, nullptr, nullptr)); // no file
    SResult result;
    EXPECT_TRUE(m_Mgr->MigrateUserDataOnce(nullptr, &result));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Locations WHERE Path = '" + keep.string() + "/'"), "1");
    SLocationInfo location;
    ASSERT_TRUE(m_Mgr->GetLocationByPath(Folder(shared).GetPath(), location));
    EXPECT_TRUE(m_Mgr->IsDefaultLocation(location));
    // The status attribute decides ownership: library 2 with "48k" becomes the user's, library 3
    // with "User File" does not.
    EXPECT_TRUE(Owned(2));
    EXPECT_FALSE(Owned(3));
    EXPECT_EQ(Sql("SELECT IsFavorite || '|' || UserNotes FROM UserCueInfo WHERE CueID = 1"), "1|old notes");
    // In SQL, joining text with NULL gives NULL. IFNULL turns a favourite flag that was not set
    // into 0, so the result is "0|mine" and the existing note is seen to have won over "older".
    EXPECT_EQ(Sql("SELECT IFNULL(IsFavorite, 0) || '|' || UserNotes FROM UserCueInfo WHERE CueID = 2"), "0|mine");

    // Once only: later changes by the user survive another start-up.
    ASSERT_TRUE(m_Mgr->SetUserNotes(1, SString(u"")));
    ASSERT_TRUE(m_Mgr->SetFavorite(1, false));
    // Reports success although it changes nothing. Cleared notes are the telling case: the first
    // migration filled empty notes from the file, so a second run would bring "old notes" back.
    EXPECT_TRUE(m_Mgr->MigrateUserDataOnce(nullptr, &result));
    EXPECT_EQ(Sql("SELECT IsFavorite || '|' || IFNULL(UserNotes, '') FROM UserCueInfo WHERE CueID = 1"), "0|");

    // Broken XML and, below, a version number outside the known ones both report failure, unlike
    // the missing file above, which counted as success.
    Touch(m_Common / "Libraries" / "UserData.KXL", "<Libraries><unclosed>");
    EXPECT_FALSE(m_Mgr->MigrateUserDataFromTNR3(nullptr, nullptr));
    EXPECT_FALSE(m_Mgr->MigrateUserData(7, nullptr, nullptr));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The same questions asked by the library dialogs on the test display, answered with real clicks.

namespace {
class LibraryInstallOnScreen : public LibraryInstallTest {
protected:
    void SetUp() override
    {
        // The display check stands before the base set-up, so that set-up begins only once a
        // display is known to be there.
        TF_REQUIRE_DISPLAY();
        LibraryInstallTest::SetUp();
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so JUCE is
    // initialised for as long as the test can show dialogs.
    juce::ScopedJuceInitialiser_GUI m_Juce;
};
} // namespace

TEST_F(LibraryInstallOnScreen, LicenceAndCopyAreAskedByTheDialogs)
{
    MakeDisc("NEWLIB_DISC");
    const SLibraryMgr::SInstallPrompts prompts = SLibraryDlgPrompts::InstallPrompts(nullptr);
    SResult result;
    // DialogAnswer runs the call, clicks the named components in order and hands back the call's
    // result. One click is enough here, because declining the licence ends the matter before the
    // question about copying.
    EXPECT_FALSE(DialogAnswer([&] { return m_Mgr->DetectNewLibraries(false, prompts, &result); }, {"decline"},
                              "library_install_licence",
                              [] {
                                  auto* licence = dynamic_cast<juce::TextEditor*>(InDialog("licence"));
                                  // A failed ASSERT leaves only this lambda, not the test. It
                                  // still keeps the next line from using a null pointer.
                                  ASSERT_NE(licence, nullptr);
                                  EXPECT_EQ(licence->getText(), "New licence text");
                              }));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Libs WHERE LibID = 50"), "0");

    // Two dialogs follow each other: the licence first, then the question whether to copy the
    // audio.
    EXPECT_TRUE(
        DialogAnswer([&] { return m_Mgr->DetectNewLibraries(false, prompts, &result); }, {"accept", "dont_copy"}));
    EXPECT_TRUE(Owned(50));
    EXPECT_EQ(result.GetCode(), 0);
}

TEST_F(LibraryInstallOnScreen, MediaRequestCancelEndsTheCopyAndOkLooksAgain)
{
    // The path names the volume and then the folder, separated by colons. It matches
    // Music/Cue2.kds on a volume called LIBDISC.
    LibraryFile(Local()).Run("UPDATE Files SET CDPath = 'LIBDISC:Music:' WHERE CueID = 2");
    const fs::path disc = m_Dir / "mnt" / "disc";
    // The files exist, but the folder is not in the volume list yet, so the first copy cannot find
    // its medium and has to ask.
    Touch(disc / "Music" / "Cue2.kds", "media Cue2.kds");
    const SLibraryMgr::SInstallPrompts prompts = SLibraryDlgPrompts::InstallPrompts(nullptr);
    SCueInfo cue;
    ASSERT_TRUE(m_Mgr->GetCueFromID(2, cue));
    // A known starting value makes both outcomes visible: ticking the box and cancelling must
    // leave false, ticking it and pressing OK must store true.
    SUserPrefs::Get()->SetLibCopyAtMount(false);

    // Cancel gives up whatever the check box says, and the setting stays.
    std::vector<SCueInfo> cues{cue};
    // Carries the result of CopyCues out of the lambda, whose own return value is what
    // DialogAnswer gets. It holds a code: kCopyCancelled after Cancel, 0 after a completed copy.
    short copied = 0;
    DialogAnswer(
        [&] {
            copied = m_Mgr->CopyCues(cues, nullptr, prompts.askForMedia);
            return true;
        },
        {"check", "cancel"});
    EXPECT_EQ(copied, SLibraryMgr::kCopyCancelled);
    EXPECT_FALSE(SUserPrefs::Get()->GetLibCopyAtMount());
    EXPECT_FALSE(fs::exists(m_Common / "Sound Files" / "Cue2.kds"));

    // The disc goes in while the dialog shows; OK looks again, copies and keeps the box's state.
    DialogAnswer(
        [&] {
            copied = m_Mgr->CopyCues(cues, nullptr, prompts.askForMedia);
            return true;
        },
        {"check", "ok"}, nullptr, [&] { m_Volumes->Add(disc, "LIBDISC"); });
    EXPECT_EQ(copied, 0);
    EXPECT_TRUE(SUserPrefs::Get()->GetLibCopyAtMount());
    EXPECT_EQ(ReadBytes(m_Common / "Sound Files" / "Cue2.kds"), "media Cue2.kds");
}

TEST_F(LibraryInstallOnScreen, RemovingALibraryIsAskedFirst)
{
    ASSERT_TRUE(m_Mgr->SetLibOwned(2, true));
    SLibraryInfo library;
    // Read after SetLibOwned, because the information object is filled at the time of the call and
    // the dialog is given this object.
    ASSERT_TRUE(m_Mgr->GetLibraryFromID(2, library));
    ASSERT_TRUE(library.IsOwned());
    EXPECT_FALSE(DialogAnswer([&] { return SLibraryDlgPrompts::AskRemoveLibrary(*m_Mgr, library, nullptr); },
                              {"cancel"}, nullptr, [] { EXPECT_FALSE(InDialog("check")->isVisible()); }));
    EXPECT_TRUE(Owned(2));
    EXPECT_TRUE(
        DialogAnswer([&] { return SLibraryDlgPrompts::AskRemoveLibrary(*m_Mgr, library, nullptr); }, {"remove"}));
    EXPECT_FALSE(Owned(2));
}

// ---------------------------------------------------------------------------------------------------------
// The search on a worker: this test's thread is the interface thread, which runs what the worker posts.

namespace {

// Stands in for the interface's message loop. The worker adds calls from its thread, and RunUntil
// takes them out in the same order and runs them on the test's thread.
class InterfaceQueue {
public:
    SLibraryDetection::SPost Post()
    {
        // The returned function keeps a pointer to this queue. The tests declare the queue before
        // the detection, so the detection is destroyed first and cannot post to a queue that is
        // gone.
        return [this](std::function<void()> call) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Calls.push_back(std::move(call));
            m_Posted.notify_all();
        };
    }
    // Runs what was posted until done, or false after the time-out.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        // One deadline covers the whole wait. A steady flow of posted calls does not extend it.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // The predicate guards against wake-ups without a call. On a time-out the condition is
            // tested once more, since it may have become true in the meantime.
            if (!m_Posted.wait_until(lock, deadline, [&] { return !m_Calls.empty(); }))
                return done();
            std::function<void()> call = std::move(m_Calls.front());
            m_Calls.pop_front();
            // The call runs without the lock. Held, it would keep the worker from posting, and a
            // call that posts something itself would block on a mutex its own thread already owns.
            lock.unlock();
            call();
        }
        return true;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Posted;
    std::deque<std::function<void()>> m_Calls;
};

// Polls a state another thread sets; false after the time-out.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(60))
{
    // Unlike RunUntil, this runs none of the posted calls. A test can therefore watch the worker
    // reach its question while that question still lies in the queue.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST_F(LibraryInstallTest, TheSearchOnAWorkerAsksItsQuestionsOnTheInterfaceThread)
{
    MakeDisc("NEWLIB_DISC");
    struct Case {
        const char* name;
        bool accept;
        bool cancelWhileAsked;
        bool added;
    };
    // The disc's library is added by the last case only: until then every search asks.
    const Case cases[] = {{"declined", false, false, false},
                          {"cancelled while asked", true, true, false},
                          {"accepted", true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InterfaceQueue queue;
        SLibraryDetection detection(*m_Mgr, queue.Post());
        const std::thread::id interfaceThread = std::this_thread::get_id();
        std::vector<std::thread::id> askedOn;
        SLibraryMgr::SInstallPrompts prompts;
        prompts.acceptLicence = [&](const SString&, const SString&) {
            askedOn.push_back(std::this_thread::get_id());
            return c.accept;
        };
        prompts.copyAudio = [&](const SString&) {
            askedOn.push_back(std::this_thread::get_id());
            return false;
        };
        std::optional<SLibraryDetection::SOutcome> outcome;
        // The outcome is delivered through the queue like the questions, so it stays empty until
        // RunUntil runs the call that sets it.
        ASSERT_TRUE(detection.Start(prompts, [&](const SLibraryDetection::SOutcome& o) { outcome = o; }));
        EXPECT_FALSE(detection.Start(prompts, {})); // one search at a time

        // Start returned while the worker waits for the licence: the question is this thread's to ask.
        ASSERT_TRUE(WaitFor([&] { return detection.IsAsking(); }));
        // The worker is already asking, yet no prompt has run. Had it called the prompt itself,
        // its thread would be recorded here.
        EXPECT_TRUE(askedOn.empty());
        if (c.cancelWhileAsked)
            detection.Cancel();
        ASSERT_TRUE(queue.RunUntil([&] { return outcome.has_value(); }));

        EXPECT_FALSE(detection.IsRunning());
        EXPECT_TRUE(outcome->searched);
        EXPECT_EQ(outcome->added, c.added);
        EXPECT_EQ(outcome->cancelled, c.cancelWhileAsked);
        EXPECT_EQ(Owned(50), c.added);
        // Cancelled: the question was never put, its answer taken as no.
        EXPECT_EQ(askedOn.size(), c.cancelWhileAsked ? 0u : c.accept ? 2u : 1u);
        for (const std::thread::id id : askedOn)
            EXPECT_EQ(id, interfaceThread);
        // The main manager's connection sees what the worker's added, and its library worker runs again.
        EXPECT_EQ(m_Mgr->IsLibMgrThreadRunning(), c.added);
        // Checked after every outcome, because a search that kept the database lock after
        // declining or cancelling would block the next one.
        EXPECT_TRUE(SDatabaseLock::Get()->IsUnlocked());
    }
}

// Another connection of the program (the library worker's pass, an install) may be writing the catalogue when
// the search on its worker opens it: the open waits for that write as the worker's statements do, and the
// search goes on.
TEST_F(LibraryInstallTest, TheSearchOnAWorkerWaitsForAnotherConnectionsWrite)
{
    MakeDisc("NEWLIB_DISC");
    const SFileSpec file = m_Mgr->GetDatabase().GetDatabaseFile();
    // A connection of its own, opened directly with SQLite, so its lock stands against the
    // manager's and the worker's connections like that of any other writer.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.GetPath().ToUTF8().c_str(), &writer), SQLITE_OK);
    // Takes the write lock at once, not at the first change. Until the COMMIT other connections
    // cannot write and, outside WAL mode, cannot read either.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The write ends a second after the search started: far longer than a statement's own retries last.
    std::thread commit([writer] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
    });
    InterfaceQueue queue;
    SLibraryDetection detection(*m_Mgr, queue.Post());
    User user;
    // Declining keeps the test to the point: the licence question alone proves that the search got
    // past the locked database, and nothing has to be merged.
    user.accept = false;
    std::optional<SLibraryDetection::SOutcome> outcome;
    ASSERT_TRUE(detection.Start(user.Prompts(), [&](const SLibraryDetection::SOutcome& o) { outcome = o; }));
    // The result is kept until the thread has been joined. A failed ASSERT returns from the test,
    // and destroying a std::thread that is still joinable ends the program.
    const bool done = queue.RunUntil([&] { return outcome.has_value(); });
    commit.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(outcome->searched);
    ASSERT_EQ(user.licences.size(), 1u); // the disc's library was found and its licence asked
}

TEST_F(LibraryInstallTest, TheSearchOnAWorkerWaitsForNoLockTheUpdaterHolds)
{
    MakeDisc("NEWLIB_DISC");
    // The lock is held as the background update would hold it, before the search starts. Start
    // still succeeds, and the worker then gives up without waiting.
    ASSERT_TRUE(SDatabaseLock::Get()->TryAcquireLock(SDatabaseLock::EBackground_Update));
    InterfaceQueue queue;
    SLibraryDetection detection(*m_Mgr, queue.Post());
    User user;
    std::optional<SLibraryDetection::SOutcome> outcome;
    ASSERT_TRUE(detection.Start(user.Prompts(), [&](const SLibraryDetection::SOutcome& o) { outcome = o; }));
    ASSERT_TRUE(queue.RunUntil([&] { return outcome.has_value(); }));
    // This flag tells a search that did not take place from one that looked and found nothing,
    // which added alone could not show.
    EXPECT_FALSE(outcome->searched);
    EXPECT_TRUE(user.licences.empty());
    // The lock object is a singleton that outlasts the test, so the lock has to be given back.
    // That the release succeeds also shows the search left the updater's hold alone.
    EXPECT_TRUE(SDatabaseLock::Get()->ReleaseLock(SDatabaseLock::EBackground_Update));
}
