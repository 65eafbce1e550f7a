// The library database's life: creation, upgrade of older files, merging the catalogues by their dates, and
// keeping the user's tables through every file that cannot be used as it is.
#include "CueCatalogueGenerator.h"
#include "LibraryDatabaseTestSupport.h"
#include "SLibSQLDatabase.h"
#include "SQLiteFaultVfs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace tf::test;

namespace {

// Gives each new library a user row that is not owned, and leaves a row that is already there as
// it is. SQLite drops a trigger together with its table, so a test that builds Libs anew has to
// run this again.
constexpr const char* kLibTrigger = "CREATE TRIGGER AddUserLibInfo INSERT ON Libs BEGIN INSERT OR IGNORE INTO "
                                    "UserLibInfo(LibID,IsOwned) VALUES (NEW.LibID,0); END;";

// Each test has a temporary folder of its own. Local.ovdb is the database under test, and the
// other .ovdb files in the folder and its subfolders are the catalogues that a merge can find.
class LibSQLDatabaseTest : public ::testing::Test {
protected:
    std::filesystem::path Folder() const { return m_Dir.path(); }
    std::filesystem::path Local() const { return m_Dir / "Local.ovdb"; }

    // The files of the folder besides the local file.
    std::vector<std::filesystem::path> OtherFiles() const
    {
        // The listing does not enter subfolders. After MakeMaster a size of 1 means that
        // Master.ovdb is alone beside the local file: a journal left behind or a file moved aside
        // would raise it.
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(Folder()))
            if (entry.path() != Local())
                files.push_back(entry.path());
        return files;
    }

    // A master with two cues in library 1, and the texts a merge must or must not bring.
    void MakeMaster(const char* date = "2020-06-01")
    {
        // The date is what a merge compares with the MASTER-Date recorded in the local file. Of
        // the Misc rows set below, Lic-L has to arrive there, while DefaultLocation, MinorVersion
        // and StructureNote must not.
        LibraryFile master(Folder() / "Master.ovdb", "MASTER", date);
        master.AddLib(1, "Lib One");
        master.AddCue(1, "Master One");
        master.AddCue(2, "Master Two");
        master.Link(1, 1);
        master.Link(2, 1);
        master.AddMinimumRows(1);
        master.Set("Lic-L", "master licence");
        master.Set("DefaultLocation", "99");
        master.Set("MinorVersion", "2");
        master.Set("StructureNote", "x");
    }

    SString LocalValue(const std::string& sql, const SSQLParams& params = {})
    {
        // The value is read through a connection of its own, so it shows what is committed in the
        // file, not what the database under test may hold in an open transaction.
        SSQLDatabase db;
        EXPECT_EQ(db.Open(Spec(Local())), 0);
        SString value;
        db.Execute(sql.c_str(), params, value, 0);
        return value;
    }

    ScopedTempDir m_Dir;
};

TEST_F(LibSQLDatabaseTest, NewDatabaseHasDefaultRowsAndFailsVerificationUntilMerged)
{
    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    // The flag tells the caller that the catalogue has to be merged; the tests hand it on to
    // Update.
    EXPECT_TRUE(rebuild);
    EXPECT_EQ(db.GetOpenStatus(), kLibDBOpenCreated);
    SString value;
    EXPECT_EQ(db.QueryMiscByCode(value, u"Structure"), 0);
    // Structure 11 with minor version 4 is the present layout, which the upgrade tests below
    // expect again.
    EXPECT_EQ(value, u"11");
    EXPECT_EQ(db.QueryMiscByCode(value, u"MinorVersion"), 0);
    EXPECT_EQ(value, u"4");
    EXPECT_EQ(db.QueryMiscByCode(value, u"DefaultLocation"), 0);
    EXPECT_EQ(value, u"1");
    // The row exists but is empty: the query succeeds and gives an empty text.
    EXPECT_EQ(db.QueryMiscByCode(value, u"Signature"), 0);
    EXPECT_TRUE(value.IsEmpty());

    SLocationInfo common;
    // DefaultLocation is 1, and the query by default has to follow it to the location with that
    // ID.
    ASSERT_EQ(db.QueryLocationByDefault(common), 0);
    EXPECT_EQ(common.GetID(), 1);
    EXPECT_TRUE(common.IsOnline());
    EXPECT_TRUE(common.IsWritable());
    EXPECT_FALSE(common.IsOldStyle());
    EXPECT_FALSE(common.IsTemporary());
    // Nothing to merge: the empty catalogue does not verify.
    EXPECT_FALSE(db.Update(true));
}

TEST_F(LibSQLDatabaseTest, MergeFollowsTheDateRulesAndKeepsTheUsersData)
{
    MakeMaster();
    std::filesystem::create_directories(Folder() / "sub" / "deep");
    {
        // The dates put this file after the master of 2020-06-01 and the next one before it. Both
        // lie in a subfolder, so the search for catalogues has to go below the local file's
        // folder.
        LibraryFile newer(Folder() / "sub" / "Newer.ovdb", "NEWER", "2021-01-01");
        newer.AddCue(1, "Newer One");
        newer.AddCue(3, "Newer Three");
        newer.AddLib(1, "Lib One New");
        newer.Link(3, 1);
        newer.Set("Lic-N", "newer licence");
        newer.Set("LicLink-N", "https://example.org/n");
        LibraryFile older(Folder() / "sub" / "Older.ovdb", "OLDER", "2019-01-01");
        older.AddCue(2, "Older Two");
        older.AddCue(4, "Older Four");
        older.AddLib(2, "Lib Two", "", "", 1);
        older.Link(4, 2);
        // A file named like the local one is never merged, wherever it lies.
        LibraryFile stray(Folder() / "sub" / "deep" / "LOCAL.ovdb", "STRAY", "2030-01-01");
        // The file differs from Local.ovdb only in the case of its name and has the latest date of
        // all, so cue 99 would show if it were merged.
        stray.AddCue(99, "Stray");
    }

    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    ASSERT_TRUE(db.Update(rebuild));
    // These are the user's own settings. The catalogue rows they belong to are replaced by the
    // second merge further down, which they must survive.
    ASSERT_EQ(db.SetFavorite(1, true), 0);
    ASSERT_EQ(db.SetUserNotes(1, u"keep me"), 0);
    ASSERT_EQ(db.SetLibOwned(1, true), 0);

    // Newer than the master replaces; older only adds.
    EXPECT_EQ(LocalValue("SELECT CueName FROM Cues WHERE CueID = 1"), u"Newer One");
    EXPECT_EQ(LocalValue("SELECT LibName FROM Libs WHERE LibID = 1"), u"Lib One New");
    EXPECT_EQ(LocalValue("SELECT CueName FROM Cues WHERE CueID = 2"), u"Master Two");
    // Cues 1 and 2 come from the master, 3 from the newer file and 4 from the older one.
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM Cues"), u"4");
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM UserLibInfo"), u"2");
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM Cues WHERE CueID = 99"), u"0");
    // Main files have no order number; the lower-case name is computed.
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM Files WHERE OrderNum IS NULL AND FilenameLower = 'a.kds'"), u"1");

    // Misc takes only each file's date row and its licence texts.
    SString value;
    for (const char16_t* code : {u"MASTER-Date", u"NEWER-Date", u"OLDER-Date"}) {
        EXPECT_EQ(db.QueryMiscByCode(value, code), 0);
        EXPECT_FALSE(value.IsEmpty()) << SString(code);
    }
    db.QueryMiscByCode(value, u"Lic-L");
    EXPECT_EQ(value, u"master licence");
    db.QueryMiscByCode(value, u"LicLink-N");
    EXPECT_EQ(value, u"https://example.org/n");
    // The master says 99 and 2 for these two codes. Taking them over would point the local file at
    // a location it does not have and make it claim an older layout.
    db.QueryMiscByCode(value, u"DefaultLocation");
    EXPECT_EQ(value, u"1");
    db.QueryMiscByCode(value, u"MinorVersion");
    EXPECT_EQ(value, u"4");
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM Misc WHERE Code IN ('Signature', 'StructureNote')"), u"0");

    // Nothing newer: no merge, only the check (a change made by hand stays).
    {
        // The name changed by hand serves as a marker: a merge would put the master's name back,
        // so as long as it stays, none has run.
        SSQLDatabase hand;
        ASSERT_EQ(hand.Open(Spec(Local())), 0);
        ASSERT_EQ(hand.Execute("UPDATE Cues SET CueName = 'By hand' WHERE CueID = 2", SSQLParams{}), 0);
    }
    EXPECT_TRUE(db.Update(false));
    EXPECT_EQ(LocalValue("SELECT CueName FROM Cues WHERE CueID = 2"), u"By hand");

    // A file with a later date than recorded: everything is merged anew, the user's rows stay.
    {
        // The new date is later than the one recorded for this file but still earlier than the
        // master's. Everything is merged again, and cue 2 gets the master's name, not Older Two.
        LibraryFile older(Folder() / "sub" / "Older.ovdb");
        older.Set("OLDER-Date", "2019-02-01");
    }
    EXPECT_TRUE(db.Update(false));
    EXPECT_EQ(LocalValue("SELECT CueName FROM Cues WHERE CueID = 2"), u"Master Two");
    // Replacing rows keeps the user's rows that belong to them.
    EXPECT_EQ(LocalValue("SELECT UserNotes FROM UserCueInfo WHERE CueID = 1 AND IsFavorite = 1 AND IsOwned = 1"),
              u"keep me");
    EXPECT_EQ(LocalValue("SELECT IsOwned FROM UserLibInfo WHERE LibID = 1"), u"1");
}

TEST_F(LibSQLDatabaseTest, FailedCheckMergesAgainInsteadOfDeleting)
{
    MakeMaster();
    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    ASSERT_TRUE(db.Update(true));
    ASSERT_EQ(db.SetUserNotes(2, u"notes"), 0);
    {
        // No file is newer, but a catalogue without cues fails the check. Update(false) must then
        // merge again, and the notes on cue 2 must outlast the time in which that cue was gone.
        SSQLDatabase hand;
        ASSERT_EQ(hand.Open(Spec(Local())), 0);
        ASSERT_EQ(hand.Execute("DELETE FROM Cues", SSQLParams{}), 0);
    }
    EXPECT_TRUE(db.Update(false));
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM Cues"), u"2");
    EXPECT_EQ(LocalValue("SELECT UserNotes FROM UserCueInfo WHERE CueID = 2"), u"notes");
}

TEST_F(LibSQLDatabaseTest, FileThatFailsHalfWayIsNotMergedAtAll)
{
    MakeMaster();
    {
        // The file has the latest date, so a merge is sure to try it.
        LibraryFile broken(Folder() / "Broken.ovdb", "BROKEN", "2022-01-01");
        broken.AddCue(50, "Half");
        // Its purchases cannot be copied: the cue copied before them must go too.
        broken.Run("DROP TABLE Purchase");
        // The table has lost its other columns, so copying the purchase fails, after cue 50 has
        // already been copied.
        broken.Run("CREATE TABLE Purchase(CueID INTEGER)");
        broken.Run("INSERT INTO Purchase VALUES(50)");
    }
    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    // The broken file does not spoil the merge as a whole: the master's two cues are enough for
    // the catalogue to verify.
    EXPECT_TRUE(db.Update(true));
    // Importing the file alone reports the failure. Neither its cue nor its date may remain, which
    // shows that one file is merged completely or not at all.
    EXPECT_FALSE(db.ImportDatabase(Spec(Folder() / "Broken.ovdb")));
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM Cues WHERE CueID = 50"), u"0");
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM Misc WHERE Code = 'BROKEN-Date'"), u"0");
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM Cues"), u"2");
    EXPECT_FALSE(db.ImportDatabase(Spec(Folder() / "Missing.ovdb")));
}

TEST_F(LibSQLDatabaseTest, OlderCatalogueLayoutsAreMergedWithTheirDefaults)
{
    MakeMaster();
    {
        LibraryFile old(Folder() / "Old.ovdb", "OLD", "2004-02-01");
        // The file claims structure 4, and the tables below are replaced to match: columns are
        // missing, and two tables have other names.
        old.Set("Structure", "4");
        old.Run("DROP TABLE Libs");
        // This Libs has no Hidden, ReleaseDate or LicAgreePurchase column, so the merge has to
        // supply values for them.
        old.Run("CREATE TABLE Libs(LibID INTEGER PRIMARY KEY, LibName TEXT, Description TEXT, Company TEXT, VolName "
                "TEXT, Series TEXT, IsMLM INTEGER, BlockingFilename TEXT, BlockingURL TEXT, LicAgree TEXT, LicenseFree "
                "INTEGER)");
        old.Run("INSERT INTO Libs(LibID, LibName) VALUES(8, 'Old library')");
        old.Run("DROP TABLE ContribLinks");
        // IsArranger is missing here and must be merged as 0.
        old.Run("CREATE TABLE ContribLinks(LinkCueID INTEGER, LinkContribID INTEGER, Afil TEXT, Percent FLOAT)");
        old.Run("INSERT INTO ContribLinks VALUES(8, 1, '', 50)");
        old.Run("DROP TABLE Files");
        // The layer files stand in OldFiles instead of Files, with the lower-case name left null.
        old.Run("CREATE TABLE OldFiles(CueID INTEGER, CDPath TEXT, Filename TEXT, FilenameLower TEXT, LayerName TEXT, "
                "OrderNum INTEGER, Rate INTEGER)");
        old.Run("INSERT INTO OldFiles VALUES(8, 'Disc', 'OLD.KDS', NULL, 'Bass', 2, 22)");
        old.Run("DROP TABLE Purchase");
        // Purchases stand in AppPurchase here; the merge must bring them into Purchase.
        old.Run("CREATE TABLE AppPurchase(CueID INTEGER, LibID INTEGER, Description TEXT, SKU TEXT, URL TEXT, Price "
                "FLOAT)");
        old.Run("INSERT INTO AppPurchase VALUES(NULL, 8, 'Old offer', 'OLD', '', 3)");
        old.AddCue(8, "Old cue");
    }
    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    ASSERT_TRUE(db.Update(rebuild));
    // IFNULL is needed because joining a null with || would make the whole text null.
    EXPECT_EQ(LocalValue("SELECT Hidden || ' ' || ReleaseDate || ' ' || IFNULL(LicAgreePurchase, 'null') FROM Libs "
                         "WHERE LibID = 8"),
              u"0 2004-01-01 null");
    EXPECT_EQ(LocalValue("SELECT IsArranger FROM ContribLinks WHERE LinkCueID = 8"), u"0");
    // The lower-case name is computed from OLD.KDS and the order number 2 is kept, so the two
    // joined read old.kds2.
    EXPECT_EQ(LocalValue("SELECT FilenameLower || OrderNum FROM Files WHERE CueID = 8"), u"old.kds2");
    EXPECT_EQ(LocalValue("SELECT Description FROM Purchase WHERE LibID = 8"), u"Old offer");
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM UserLibInfo WHERE LibID = 8"), u"1");
}

// Older local files: the structure and minor version a file claims, and what it lacks accordingly.
struct UpgradeCase {
    // The two numbers decide what the test takes out of a file of the present layout to turn it
    // into an older one.
    int structure;
    int minor; // -1: no minor version recorded
};

class LibSQLDatabaseUpgradeTest : public LibSQLDatabaseTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(LibSQLDatabaseUpgradeTest, UpgradeKeepsEveryUserTableAndTheTrigger)
{
    // A complete local file is written, then stripped of what its claimed version did not have.
    // The opening must put that back in place, without moving the file aside and without losing a
    // user row.
    const UpgradeCase c = GetParam();
    // A file without a recorded minor version lacks the same things as one with minor version 0.
    // The difference is the Misc row itself, which is deleted further down.
    const int minor = c.minor < 0 ? 0 : c.minor;
    {
        LibraryFile local(Local());
        // AddUserData writes the rows that ExpectUserData looks for after the upgrade; the two
        // belong together.
        AddUserData(local);
        local.AddLib(3, "Owned library");
        local.AddCue(7, "Favourite");
        if (c.structure < 11) {
            local.Run("DROP TABLE Groupings");
            local.Run("ALTER TABLE Locations DROP COLUMN Flags");
        }
        // The narrow Files has neither FilenameLower nor OrderNum. The last check of this test
        // searches by FilenameLower, so the upgrade has to supply that column.
        if (c.structure == 9) {
            local.Run("DROP TABLE Files");
            local.Run("CREATE TABLE Files(CueID INTEGER, Filename TEXT)");
        }
        if (minor == 0)
            local.Run("DROP TABLE Purchase2");
        if (minor < 3)
            local.Run("ALTER TABLE UserCueInfo DROP COLUMN CueLicAgree");
        if (minor <= 2) {
            // The older Libs, with the trigger that the older version had on it.
            local.Run("DROP TABLE Libs");
            // Dropping Libs took its trigger along, so the older trigger is made again on the
            // older table. The upgrade then meets a table and a trigger that both have to be
            // replaced without losing user rows.
            local.Run("CREATE TABLE Libs(LibID INTEGER PRIMARY KEY, LibName TEXT, VolName TEXT)");
            local.Run(kLibTrigger);
        }
        // The version numbers are set last, once the layout fits them.
        local.Set("Structure", std::to_string(c.structure));
        if (c.minor < 0)
            local.Run("DELETE FROM Misc WHERE Code = 'MinorVersion'");
        else
            local.Set("MinorVersion", std::to_string(c.minor));
    }
    MakeMaster();

    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    // An upgraded file counts as a normal opening, neither created nor recovered.
    EXPECT_EQ(db.GetOpenStatus(), kLibDBOpenOK);
    EXPECT_TRUE(rebuild);
    // The one other file is the master.
    EXPECT_TRUE(OtherFiles().size() == 1u) << "nothing may be moved aside";
    SString value;
    db.QueryMiscByCode(value, u"Structure");
    EXPECT_EQ(value, u"11");
    db.QueryMiscByCode(value, u"MinorVersion");
    EXPECT_EQ(value, u"4");
    ASSERT_TRUE(db.Update(rebuild));
    // The code goes into CueLicAgree, a column that files below minor version 3 did not have, so
    // this fails if the upgrade left it out. It is read back at the end of the test.
    ASSERT_EQ(db.SetLicenseCode(7, u"CODE"), 0);
    // The new library got its user row through the trigger.
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM UserLibInfo WHERE LibID = 1 AND IsOwned = 0"), u"1");
    db.Close();

    ExpectUserData(Local());
    // Both triggers must exist, whether the upgrade kept them or made them again.
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN ('AddUserLibInfo', "
                         "'AddUserCueInfo')"),
              u"2");
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('Groupings', "
                         "'Purchase2')"),
              u"2");
    // A Flags column added to existing rows may hold null, which counts as 0 here.
    EXPECT_EQ(LocalValue("SELECT IFNULL(Flags, 0) FROM Locations WHERE LocationID = 2"), u"0");
    EXPECT_EQ(LocalValue("SELECT CueLicAgree FROM UserCueInfo WHERE CueID = 7"), u"CODE");
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM Files WHERE FilenameLower = 'a.kds'"), u"1");
}

// The cases run from structure 9 up to 11 with each minor version before 4. The case {11, 3}
// removes nothing, so there the number alone is old; {10, 2} has an old structure but keeps
// Purchase2.
INSTANTIATE_TEST_SUITE_P(OlderFiles, LibSQLDatabaseUpgradeTest,
                         ::testing::Values(UpgradeCase{9, -1}, UpgradeCase{10, -1}, UpgradeCase{10, 2},
                                           UpgradeCase{11, 0}, UpgradeCase{11, 1}, UpgradeCase{11, 2},
                                           UpgradeCase{11, 3}));

TEST_F(LibSQLDatabaseTest, LostLibraryTriggerIsRestoredAndRowsBackFilled)
{
    {
        LibraryFile local(Local());
        // Without the trigger, library 5 gets no user row when it is added. Opening the file must
        // bring back the trigger and also the row it missed.
        local.Run("DROP TRIGGER AddUserLibInfo");
        local.AddLib(5, "Without row");
    }
    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    // No Update has run yet, so the repair belongs to the opening.
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM UserLibInfo WHERE LibID = 5"), u"1");
    EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM sqlite_master WHERE name = 'AddUserLibInfo'"), u"1");
}

// ---------------------------------------------------------------------------------------------------------
// Files that cannot be used as they are

TEST_F(LibSQLDatabaseTest, LockedFileIsWaitedForAndNeverReplaced)
{
    {
        LibraryFile local(Local());
        AddUserData(local);
    }
    // The bytes are kept to prove later that neither the refused opening nor the holder changed
    // the file.
    const std::string before = ReadBytes(Local());
    SSQLDatabase holder;
    ASSERT_EQ(holder.Open(Spec(Local())), 0);
    // The exclusive lock keeps other connections out, and the update that follows stays
    // uncommitted. The file is in good order but cannot be used for now.
    ASSERT_EQ(holder.ExecuteCallback("BEGIN EXCLUSIVE;"), 0);
    ASSERT_EQ(
        holder.Execute("UPDATE UserCueInfo SET UserNotes = 'changed by the holder' WHERE CueID = 7", SSQLParams{}), 0);
    {
        SLibSQLDatabase db;
        bool rebuild = false;
        // A lock says nothing about the state of the file, so the result must be busy, with no
        // rebuild asked for. Treating it as damage would move a good file aside.
        EXPECT_FALSE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
        EXPECT_EQ(db.GetOpenStatus(), kLibDBOpenBusy);
        EXPECT_FALSE(db.IsDatabaseOpen());
        EXPECT_FALSE(rebuild);
    }
    // The rollback takes back the holder's change, which is why the bytes can be compared with the
    // earlier ones.
    ASSERT_EQ(holder.ExecuteCallback("ROLLBACK;"), 0);
    holder.Close();
    EXPECT_EQ(ReadBytes(Local()), before);
    EXPECT_TRUE(OtherFiles().empty());

    // With the lock gone, the same file opens normally and still has the user's rows.
    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    EXPECT_EQ(db.GetOpenStatus(), kLibDBOpenOK);
    db.Close();
    ExpectUserData(Local());
}

TEST_F(LibSQLDatabaseTest, NewerFileIsOpenedReadOnly)
{
    {
        LibraryFile local(Local());
        AddUserData(local);
        local.AddCue(7, "Seven");
        // One above the structure this code writes, so the layout has to be taken as unknown.
        local.Set("Structure", "12");
    }
    MakeMaster();
    const std::string before = ReadBytes(Local());
    {
        SLibSQLDatabase db;
        bool rebuild = false;
        ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
        EXPECT_EQ(db.GetOpenStatus(), kLibDBOpenNewer);
        EXPECT_TRUE(db.IsReadOnly());
        // No rebuild is asked for although a master lies in the folder, since a merge would write
        // to the file.
        EXPECT_FALSE(rebuild);
        SLocationInfo location;
        ASSERT_EQ(db.QueryLocationByDefault(location), 0);
        // Location 2 comes from the user data: the file can still be read, and its own default
        // applies.
        EXPECT_EQ(location.GetID(), 2);
        EXPECT_EQ(db.SetFavorite(7, false), 8); // SQLite: read-only
        // The result does not matter here. Update must not write, and the comparison of the bytes
        // below shows whether it did.
        db.Update(true);
        EXPECT_FALSE(db.ImportDatabase(Spec(Folder() / "Master.ovdb")));
    }
    EXPECT_EQ(ReadBytes(Local()), before);
    ExpectUserData(Local());
}

// A damaged file is moved aside whole; what can be read of the user's tables is carried over.
enum class Damage { Header, CataloguePage, TruncatedTail };

class LibSQLDatabaseDamageTest : public LibSQLDatabaseTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(LibSQLDatabaseDamageTest, DamagedFileIsMovedAsideAndUserTablesCarried)
{
    // The layout gives the page size and the root page of Cues, which the damage to the catalogue
    // page needs.
    const LocalFileLayout layout = WriteLocalWithUserData(Local());
    const long pageSize = layout.pageSize;
    const long cuesRoot = layout.cuesRoot;
    std::string bytes = ReadBytes(Local());
    // Without its header SQLite cannot open the file at all, so nothing can be carried over. The
    // other two kinds of damage leave the pages of the user's tables readable.
    const bool userTablesReadable = GetParam() != Damage::Header;
    switch (GetParam()) {
    case Damage::Header:
        // The first 100 bytes of an SQLite file are its header.
        bytes.replace(0, 100, std::string(100, 'X'));
        break;
    case Damage::CataloguePage:
        // SQLite counts pages from 1, so page n starts at (n - 1) * pageSize: with 4096 bytes a
        // page, page 5 starts at 16384. The length stays the same and only this one page is lost.
        bytes.replace(static_cast<size_t>((cuesRoot - 1) * pageSize), static_cast<size_t>(pageSize),
                      std::string(static_cast<size_t>(pageSize), '\x5A'));
        break;
    case Damage::TruncatedTail:
        // The last quarter is cut off: of 100,000 bytes 75,000 would remain.
        bytes.resize(bytes.size() - bytes.size() / 4);
        break;
    }
    WriteBytes(Local(), bytes);

    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    EXPECT_EQ(db.GetOpenStatus(), kLibDBOpenRecovered);
    EXPECT_TRUE(rebuild);
    // The damaged file is kept, byte for byte, under a dated name that no merge takes.
    const std::filesystem::path aside(db.GetMovedAsideFile().GetPath().ToUTF8());
    ASSERT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(ReadBytes(aside), bytes);
    EXPECT_EQ(aside.extension(), ".damaged");
    EXPECT_EQ(aside.parent_path(), Folder());
    db.Close();
    // If nothing could be read, the new file has just the default location of a new database.
    if (userTablesReadable)
        ExpectUserData(Local());
    else
        EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM Locations"), u"1");
    // A second start finds a good file and moves nothing.
    SLibSQLDatabase again;
    // The file made by the recovery must itself pass as good; otherwise each start would move
    // another file aside.
    ASSERT_TRUE(again.OpenAndCheckStructure(Spec(Local()), rebuild));
    EXPECT_EQ(again.GetOpenStatus(), kLibDBOpenOK);
    EXPECT_EQ(OtherFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Damages, LibSQLDatabaseDamageTest,
                         ::testing::Values(Damage::Header, Damage::CataloguePage, Damage::TruncatedTail));

TEST_F(LibSQLDatabaseTest, UnknownOlderStructureIsMovedAsideNotDeleted)
{
    {
        LibraryFile local(Local());
        AddUserData(local);
        // The upgrade tests begin at structure 9; this one lies below it and is not upgraded in
        // place.
        local.Set("Structure", "8");
    }
    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    // The file itself is readable, so all of the user's tables can be carried into the new one.
    EXPECT_EQ(db.GetOpenStatus(), kLibDBOpenRecovered);
    EXPECT_TRUE(std::filesystem::exists(db.GetMovedAsideFile().GetPath().ToUTF8()));
    db.Close();
    ExpectUserData(Local());
}

// ---------------------------------------------------------------------------------------------------------
// Merges that fail, starts stopped half-way, volumes that take no writes and full disks

// The master of MakeMaster merged into a local file with the user's notes on cue 2.
void MergeFirstMaster(const std::filesystem::path& local)
{
    // Needs Master.ovdb beside the local file. The notes on cue 2 are the user data that the
    // callers look for after their failed or refused merges.
    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(local), rebuild));
    ASSERT_TRUE(db.Update(true));
    ASSERT_EQ(db.SetUserNotes(2, u"keep these"), 0);
}

// A newer master that cannot be merged: its purchases cannot be copied, or a page of its cues is damaged.
enum class BadMaster { PurchasesCannotBeCopied, DamagedCuesPage };

class LibSQLDatabaseBadMasterTest : public LibSQLDatabaseTest, public ::testing::WithParamInterface<BadMaster> {};

TEST_P(LibSQLDatabaseBadMasterTest, AMergeThatFailsKeepsTheCatalogueItHad)
{
    MakeMaster();
    MergeFirstMaster(Local());
    const std::filesystem::path master = Folder() / "Master.ovdb";
    // The earlier master is removed first, so that the newer one is a new database under the same
    // name.
    std::filesystem::remove(master);
    long pageSize = 0;
    long cuesRoot = 0;
    {
        LibraryFile newer(master, "MASTER", "2022-02-02");
        newer.AddLib(1, "Lib One");
        // One transaction for the whole loop saves a commit for each row.
        newer.Run("BEGIN");
        // The long names spread 400 cues over many pages. The root page of Cues then leads to all
        // the others, so overwriting it makes the table unreadable while the rest of the file can
        // still be read.
        for (long cue = 1; cue <= 400; ++cue) {
            newer.AddCue(cue, "Newer cue with a long name to fill the pages " + std::to_string(cue));
            newer.Link(cue, 1);
        }
        newer.Run("COMMIT");
        newer.AddMinimumRows(1);
        if (GetParam() == BadMaster::PurchasesCannotBeCopied) {
            // The purchase row has no columns but the cue number, so the merge fails on it after
            // the cues have been copied.
            newer.Run("DROP TABLE Purchase");
            newer.Run("CREATE TABLE Purchase(CueID INTEGER)");
            newer.Run("INSERT INTO Purchase VALUES(1)");
        }
        // Both numbers are read while the database is open; the bytes are changed after the block
        // has closed it.
        pageSize = newer.Value("PRAGMA page_size").GetLongValue();
        cuesRoot = newer.Value("SELECT rootpage FROM sqlite_master WHERE name = 'Cues'").GetLongValue();
    }
    if (GetParam() == BadMaster::DamagedCuesPage) {
        std::string bytes = ReadBytes(master);
        bytes.replace(static_cast<size_t>((cuesRoot - 1) * pageSize), static_cast<size_t>(pageSize),
                      std::string(static_cast<size_t>(pageSize), '\x5A'));
        WriteBytes(master, bytes);
    }

    // Every start tries the newer master again, fails, and opens with the catalogue it had.
    for (int start = 0; start < 2; ++start) {
        SLibSQLDatabase db;
        bool rebuild = false;
        ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
        // Update succeeds because the catalogue in use still verifies. That the newer master
        // failed is told by GetLastFailure alone.
        EXPECT_TRUE(db.Update(rebuild)) << "start " << start;
        EXPECT_NE(db.GetLastFailure(), 0);
        // Two cues, not 400: nothing of the partly copied catalogue has reached the local file.
        EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM Cues"), u"2");
        EXPECT_EQ(LocalValue("SELECT CueName FROM Cues WHERE CueID = 2"), u"Master Two");
        // The recorded date stays that of the earlier master, which is why the next start finds
        // the newer one due again.
        EXPECT_EQ(LocalValue("SELECT Data FROM Misc WHERE Code = 'MASTER-Date'"), u"2020-06-01");
        EXPECT_EQ(LocalValue("SELECT UserNotes FROM UserCueInfo WHERE CueID = 2"), u"keep these");
    }
    // Nothing of the attempt stays beside the local file.
    EXPECT_FALSE(std::filesystem::exists(Local().string() + "-merge"));
}

INSTANTIATE_TEST_SUITE_P(BadMasters, LibSQLDatabaseBadMasterTest,
                         ::testing::Values(BadMaster::PurchasesCannotBeCopied, BadMaster::DamagedCuesPage));

// A master that is there but cannot be read, beside a newer library file: the catalogue the other files
// would make without it (679 cues) never replaces the one in use (2,000 cues), at this start or a later one,
// and the database says the master is damaged so that the user can be told.
enum class MasterDamage { Empty, NotADatabase, HeaderOverwritten, TruncatedToItsFirstPage, IdentityPageOverwritten };

class LibSQLDatabaseDamagedMasterTest : public LibSQLDatabaseTest,
                                        public ::testing::WithParamInterface<MasterDamage> {};

TEST_P(LibSQLDatabaseDamagedMasterTest, ACatalogueBuiltWithoutTheMasterNeverReplacesTheOneInUse)
{
    // The count is far above the 679 cues of the other library, so it tells at once which
    // catalogue is in use.
    constexpr long kCatalogueCues = 2000;
    const std::filesystem::path master = Folder() / "Master.ovdb";
    long pageSize = 0;
    long miscRoot = 0;
    {
        LibraryFile file(master, "MASTER", "2020-06-01");
        ASSERT_TRUE(WriteCatalogue(file.DB(), GenerateCatalogue(kCatalogueCues, 8)));
        pageSize = file.Value("PRAGMA page_size").GetLongValue();
        // Misc holds the date row that identifies the file, and its root page is what the last
        // kind of damage overwrites.
        miscRoot = file.Value("SELECT rootpage FROM sqlite_master WHERE name = 'Misc'").GetLongValue();
    }
    {
        SLibSQLDatabase db;
        bool rebuild = false;
        ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
        ASSERT_TRUE(db.Update(true));
        EXPECT_FALSE(db.IsMasterDamaged());
    }
    ASSERT_EQ(LocalValue("SELECT COUNT(*) FROM Cues"), SString::FromUTF8(std::to_string(kCatalogueCues)));

    // A library's own file, newer than anything merged.
    {
        // The late date makes a merge due at both starts. Its cues run from 30001 to 30679, which
        // makes 679.
        LibraryFile library(Folder() / "Lib9.ovdb", "LIB9", "2030-01-01");
        library.AddLib(9, "Library Nine");
        library.Run("BEGIN");
        for (long cue = 30001; cue <= 30679; ++cue) {
            library.AddCue(cue, "Library nine cue " + std::to_string(cue));
            library.Link(cue, 9);
        }
        library.Run("COMMIT");
        library.AddMinimumRows(30001);
    }
    std::string bytes = ReadBytes(master);
    // Page 1 holds the header and the schema. Misc must lie elsewhere, or overwriting its page
    // would be the same case as a lost header.
    ASSERT_GT(miscRoot, 1);
    switch (GetParam()) {
    case MasterDamage::Empty:
        // SQLite opens a file of length 0 as an empty database without an error, so this damage
        // has to be noticed by what is missing.
        bytes.clear();
        break;
    case MasterDamage::NotADatabase:
        // The size stays the same, but no byte of the header or the tables is left.
        bytes = std::string(bytes.size(), 'x');
        break;
    case MasterDamage::HeaderOverwritten:
        bytes.replace(0, 100, std::string(100, '\0'));
        break;
    case MasterDamage::TruncatedToItsFirstPage:
        // The schema on the first page still names the tables, but the pages they point to are
        // gone.
        bytes.resize(static_cast<size_t>(pageSize));
        break;
    case MasterDamage::IdentityPageOverwritten:
        // The header, the schema and the cues can still be read; what is lost is the page with the
        // date row.
        bytes.replace(static_cast<size_t>((miscRoot - 1) * pageSize), static_cast<size_t>(pageSize),
                      std::string(static_cast<size_t>(pageSize), '\x5A'));
        break;
    }
    WriteBytes(master, bytes);

    // The second start shows that the first one recorded nothing that would let the smaller
    // catalogue through later.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        SLibSQLDatabase db;
        bool rebuild = false;
        ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
        // The catalogue in use is good, so Update succeeds, and the state of the master is told
        // separately.
        EXPECT_TRUE(db.Update(rebuild));
        EXPECT_TRUE(db.IsMasterDamaged());
        // Exactly 2,000 cues: the library's 679 neither replace them nor are added to them while
        // the master cannot be read.
        EXPECT_EQ(LocalValue("SELECT COUNT(*) FROM Cues"), SString::FromUTF8(std::to_string(kCatalogueCues)));
        EXPECT_EQ(LocalValue("SELECT Data FROM Misc WHERE Code = 'MASTER-Date'"), u"2020-06-01");
    }
    // The damaged file itself is left for the user (or an update) to replace.
    EXPECT_EQ(ReadBytes(master), bytes);
}

INSTANTIATE_TEST_SUITE_P(Damages, LibSQLDatabaseDamagedMasterTest,
                         ::testing::Values(MasterDamage::Empty, MasterDamage::NotADatabase,
                                           MasterDamage::HeaderOverwritten, MasterDamage::TruncatedToItsFirstPage,
                                           MasterDamage::IdentityPageOverwritten));

TEST_F(LibSQLDatabaseTest, ALibrarysOwnDatabaseNeverReplacesWhatLibrariesShare)
{
    MakeMaster();
    {
        // The plain connection adds a word and a preview SKU to the master, rows that are shared
        // between libraries.
        SSQLDatabase master;
        ASSERT_EQ(master.Open(Spec(Folder() / "Master.ovdb")), 0);
        ASSERT_EQ(master.ExecuteCallback("INSERT INTO Words VALUES(2, 'Strings', 'Instrument'); INSERT INTO PreviewSKUs "
                                         "VALUES('SKU1', 'PREVIEW1');"),
                  0);
        // A newer library database with its own cue, and the shared rows of every other library changed.
        LibraryFile library(Folder() / "Library.ovdb", "LIBRARY", "2023-01-01");
        // Library 1 and cue 1 are the library's own rows. Since this file is newer than the
        // master, its texts have to win.
        library.AddLib(1, "Lib One Renewed");
        library.AddCue(1, "Master One Renewed");
        library.Link(1, 1);
        // Word 1 clashes with a row of the master, word 3 does not, so one statement covers both
        // the refused and the added row.
        library.Run("INSERT INTO Words VALUES(1, 'Hijacked', 'Instrument'), (3, 'Brass', 'Instrument')");
        library.Run("INSERT INTO Contribs VALUES(1, 'Someone', 'Else', 'Composer')");
        library.Run("INSERT INTO PreviewSKUs VALUES('SKU1', 'ELSEWHERE')");
        library.Set("Lic-L", "replaced licence");
    }
    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    ASSERT_TRUE(db.Update(rebuild));
    // Its own rows replace the master's (it is newer); the shared ones are only added to.
    EXPECT_EQ(LocalValue("SELECT CueName FROM Cues WHERE CueID = 1"), u"Master One Renewed");
    EXPECT_EQ(LocalValue("SELECT LibName FROM Libs WHERE LibID = 1"), u"Lib One Renewed");
    // Word 1 keeps the master's text although the library is newer, while word 3, which the master
    // lacks, is added.
    EXPECT_EQ(LocalValue("SELECT Word FROM Words WHERE WordID = 1"), u"Piano");
    EXPECT_EQ(LocalValue("SELECT Word FROM Words WHERE WordID = 3"), u"Brass");
    EXPECT_EQ(LocalValue("SELECT LastName FROM Contribs WHERE ContribID = 1"), u"Lee");
    EXPECT_EQ(LocalValue("SELECT PreviewSKU FROM PreviewSKUs WHERE SKU = 'SKU1'"), u"PREVIEW1");
    EXPECT_EQ(LocalValue("SELECT Data FROM Misc WHERE Code = 'Lic-L'"), u"master licence");
    // The date is recorded although some rows were not taken, so the file does not count as newer
    // at the next start.
    EXPECT_EQ(LocalValue("SELECT Data FROM Misc WHERE Code = 'LIBRARY-Date'"), u"2023-01-01");

    // The same through an import of the file alone.
    {
        LibraryFile library(Folder() / "Library.ovdb");
        // The date is moved past the one recorded, so the file is newer than what was merged from
        // it before.
        library.Set("LIBRARY-Date", "2023-06-01");
        library.Run("UPDATE Words SET Word = 'Hijacked again' WHERE WordID = 1");
    }
    // The import has to keep to the same rule as the merge of the whole folder, and to record the
    // new date.
    EXPECT_TRUE(db.ImportDatabase(Spec(Folder() / "Library.ovdb")));
    EXPECT_EQ(LocalValue("SELECT Word FROM Words WHERE WordID = 1"), u"Piano");
    EXPECT_EQ(LocalValue("SELECT Data FROM Misc WHERE Code = 'LIBRARY-Date'"), u"2023-06-01");
}

// A structure-10 file with the user's data, and a master to merge: the start of a program that must upgrade.
void WriteStructure10(const std::filesystem::path& local)
{
    // The same parts are removed as in the upgrade case {10, -1}, and the cue order log besides.
    // The callers add the master themselves.
    LibraryFile file(local);
    AddUserData(file);
    file.AddLib(3, "Owned library");
    file.AddCue(7, "Favourite");
    file.Run("DROP TABLE Groupings");
    file.Run("ALTER TABLE Locations DROP COLUMN Flags");
    file.Run("DROP TABLE Purchase2");
    file.Run("ALTER TABLE UserCueInfo DROP COLUMN CueLicAgree");
    file.Run("DROP TABLE Libs");
    file.Run("CREATE TABLE Libs(LibID INTEGER PRIMARY KEY, LibName TEXT, VolName TEXT)");
    file.Run(kLibTrigger);
    // A file of that time has no change log of the cue order.
    SSQLStringList triggers;
    // The names are collected first and the triggers dropped afterwards, so that no schema change
    // happens while the query is still running.
    ASSERT_EQ(file.DB().Execute("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'CueOrderLog%'",
                                triggers, 0),
              0);
    // The triggers go before the tables: one that sits on another table would outlast the log and
    // fail when it next tried to write to it.
    for (const SString& trigger : triggers)
        file.Run("DROP TRIGGER " + trigger.ToUTF8());
    file.Run("DROP TABLE CueOrderLog");
    file.Run("DROP TABLE CueOrderCatalogue");
    file.Set("Structure", "10");
    file.Run("DELETE FROM Misc WHERE Code = 'MinorVersion'");
    // It had merged the master of MakeMaster.
    file.Set("MASTER-Date", "2020-06-01");
}

void RemoveJournals(const std::filesystem::path& file)
{
    // SQLite applies a journal that it finds beside a database. One left from an earlier round
    // would be played into the file just restored. Removing a file that does not exist is no
    // error.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        std::filesystem::remove(file.string() + suffix);
}

TEST_F(LibSQLDatabaseTest, AnUpgradeKilledAtAnyWriteLeavesAFileTheNextStartOpens)
{
    WriteStructure10(Local());
    MakeMaster();
    // Each round starts from these same bytes, so the number of the write is the one thing that
    // changes between rounds.
    const std::string before = ReadBytes(Local());
    int kills = 0;
    // The loop has no end of its own: it moves the kill one write further each time until a child
    // finishes the upgrade without being killed.
    for (long write = 1;; ++write) {
        ASSERT_LT(write, 5000) << "the upgrade never ran to its end";
        WriteBytes(Local(), before);
        RemoveJournals(Local());
        // A child process makes the kill real: no destructor, rollback or close runs, and its file
        // locks end with it.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The start, killed at that write.
            SQLiteFaultVfs kill(SQLiteFaultVfs::Mode::KillAtWrite, write);
            SLibSQLDatabase db;
            bool rebuild = false;
            // _exit skips the exit handlers and the output buffers that the child inherited, which
            // would otherwise run or be written twice. Status 0 stands for an upgrade that ran to
            // its end.
            _exit(db.OpenAndCheckStructure(Spec(Local()), rebuild) && db.GetOpenStatus() == kLibDBOpenOK ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // SIGKILL means that the chosen write was reached. An exit with 0 means that the upgrade
        // needs fewer writes than that. Another outcome, such as a crash or a failed opening,
        // fails the test.
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "write " << write;
        kills += killed ? 1 : 0;

        // The next start opens the file as it stands and upgrades it, losing nothing; now and then (and at
        // the end) it merges too.
        {
            SCOPED_TRACE("killed at write " + std::to_string(write));
            SQLiteFaultVfs unsynced(SQLiteFaultVfs::Mode::Counted);
            SLibSQLDatabase db;
            bool rebuild = false;
            // Whatever write the kill hit, the file must open as a normal one and not as a
            // recovered one.
            ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
            EXPECT_EQ(db.GetOpenStatus(), kLibDBOpenOK);
            // The catalogue the upgrade emptied is merged again by this start, or by the next one, since the
            // merged files' dates went with it.
            EXPECT_TRUE(rebuild || LocalValue("SELECT COUNT(*) FROM Misc WHERE Code = 'MASTER-Date'") == u"0");
            // Merging in each tenth round and in the last keeps the running time down.
            if (!killed || write % 10 == 0) {
                ASSERT_TRUE(db.Update(rebuild));
            }
            SString value;
            db.QueryMiscByCode(value, u"Structure");
            EXPECT_EQ(value, u"11");
            db.QueryMiscByCode(value, u"MinorVersion");
            EXPECT_EQ(value, u"4");
            // This writes to a column that the upgrade adds, so a half-finished layout would show
            // here as well.
            EXPECT_EQ(db.SetLicenseCode(7, u"CODE"), 0);
            db.Close();
            ExpectUserData(Local());
            EXPECT_EQ(OtherFiles().size(), 1u) << "nothing may be moved aside";
        }
        // An ASSERT that fails inside a helper leaves that helper, not this loop, so it is asked
        // for here.
        if (HasFatalFailure() || !killed)
            break;
    }
    // If the kill had no effect, the first child would finish and the loop would end at once with
    // success; the count rules that out.
    EXPECT_GT(kills, 10);
    std::printf("upgrade killed at each of its %d writes\n", kills);
}

TEST_F(LibSQLDatabaseTest, IndexesAddedAtOpeningGetStatistics)
{
    {
        LibraryFile local(Local());
        ASSERT_TRUE(WriteCatalogue(local.DB(), GenerateCatalogue(200, 4)));
        // A file of a version before the search indexes, analysed then.
        for (const char* index : {"CueTempo2", "CueIntensity", "WordLinksWordCue", "ContribLinksContribCue"})
            local.Run(std::string("DROP INDEX ") + index);
        // ANALYZE runs after the indexes are dropped, so sqlite_stat1 has no rows for these four.
        // The opening has to create them and also gather their statistics.
        local.Run("ANALYZE");
    }
    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    db.Close();
    EXPECT_EQ(LocalValue("SELECT COUNT(DISTINCT idx) FROM sqlite_stat1 WHERE idx IN ('CueTempo2', 'CueIntensity', "
                         "'WordLinksWordCue', 'ContribLinksContribCue')"),
              u"4");
}

TEST_F(LibSQLDatabaseTest, AFileOnAReadOnlyVolumeIsOpenedReadOnly)
{
    MakeMaster();
    MergeFirstMaster(Local());
    const std::string before = ReadBytes(Local());
    {
        // The volume is read-only while this object is in scope; the file was written before it.
        SQLiteFaultVfs readOnly(SQLiteFaultVfs::Mode::ReadOnlyVolume);
        SLibSQLDatabase db;
        bool rebuild = false;
        ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
        // The status differs from that of a newer file, although both are opened read-only.
        EXPECT_EQ(db.GetOpenStatus(), kLibDBOpenReadOnly);
        EXPECT_TRUE(db.IsReadOnly());
        // Nothing can be merged, but the catalogue already in the file verifies, and that is
        // enough for success.
        EXPECT_TRUE(db.Update(true));
        SCueIdList ids;
        // A query without criteria gives the two cues of the master.
        ASSERT_EQ(db.QueryCuesBy(ids, {}, kQueryNone, nullptr, nullptr, kQueryNone, nullptr, nullptr), 0);
        EXPECT_EQ(ids.size(), 2u);
        SCueInfo cue;
        ASSERT_EQ(db.QueryCueById(cue, 2), 0);
        EXPECT_EQ(cue.GetUserNotes(), u"keep these");
        // Reading works, but a change must report an error and not seem to succeed.
        EXPECT_NE(db.SetFavorite(2, true), 0);
        // The worker's plain opening reads it the same way.
        SLibSQLDatabase worker;
        // Open skips the check of the structure, so it has to find out by itself that the file
        // takes no writes.
        ASSERT_EQ(worker.Open(Spec(Local())), 0);
        EXPECT_TRUE(worker.IsReadOnly());
    }
    EXPECT_EQ(ReadBytes(Local()), before);
}

TEST_F(LibSQLDatabaseTest, AFullDiskFailsTheStartOrKeepsTheCatalogueAndSaysSo)
{
    MakeMaster();
    {
        // A first start: no file can be made, and none is left behind.
        SQLiteFaultVfs full(SQLiteFaultVfs::Mode::DiskFull);
        SLibSQLDatabase db;
        bool rebuild = false;
        EXPECT_FALSE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
        // The low byte is SQLite's primary result code; extended codes put their details in the
        // bits above it.
        EXPECT_EQ(db.GetLastFailure() & 0xff, SQLITE_FULL);
        EXPECT_FALSE(std::filesystem::exists(Local()));
    }
    // The disk has room again here, since the object that made it full ended with its block.
    MergeFirstMaster(Local());
    {
        // As it stands (a library file's opening would upgrade the older minor version MakeMaster gives it).
        SSQLDatabase master;
        ASSERT_EQ(master.Open(Spec(Folder() / "Master.ovdb")), 0);
        // The later date makes the master due, and the new name of cue 2 tells which catalogue is
        // in use.
        ASSERT_EQ(master.ExecuteCallback("UPDATE Misc SET Data = '2022-01-01' WHERE Code = 'MASTER-Date'; UPDATE Cues "
                                         "SET CueName = 'Newer Two' WHERE CueID = 2;"),
                  0);
    }
    {
        // A newer master finds no room: the catalogue stays, and the failure says why.
        SQLiteFaultVfs full(SQLiteFaultVfs::Mode::DiskFull);
        SLibSQLDatabase db;
        bool rebuild = false;
        // The local file already has the present layout, so the full disk does not keep it from
        // being opened.
        ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
        // Update succeeds with the earlier catalogue; the reason why the newer one is missing is
        // found in GetLastFailure.
        EXPECT_TRUE(db.Update(rebuild));
        EXPECT_EQ(db.GetLastFailure() & 0xff, SQLITE_FULL);
        EXPECT_EQ(LocalValue("SELECT CueName FROM Cues WHERE CueID = 2"), u"Master Two");
    }
    // With room again, the next start merges it.
    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    EXPECT_TRUE(db.Update(rebuild));
    // The failed attempt left nothing behind that hinders the merge or is still reported as a
    // failure.
    EXPECT_EQ(db.GetLastFailure(), 0);
    EXPECT_EQ(LocalValue("SELECT CueName FROM Cues WHERE CueID = 2"), u"Newer Two");
    EXPECT_EQ(LocalValue("SELECT UserNotes FROM UserCueInfo WHERE CueID = 2"), u"keep these");
}

TEST_F(LibSQLDatabaseTest, AnUpgradeWithoutRoomLeavesTheFileForALaterStart)
{
    WriteStructure10(Local());
    MakeMaster();
    const std::string before = ReadBytes(Local());
    {
        SQLiteFaultVfs full(SQLiteFaultVfs::Mode::DiskFull);
        SLibSQLDatabase db;
        bool rebuild = false;
        // Here the opening itself fails, unlike with a merge that finds no room: a file of the
        // older layout cannot be used before its upgrade.
        EXPECT_FALSE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
        EXPECT_EQ(db.GetLastFailure() & 0xff, SQLITE_FULL);
    }
    // The comparison is about the database file itself. A journal beside it is removed first, as
    // it would also count among the other files.
    RemoveJournals(Local());
    EXPECT_EQ(ReadBytes(Local()), before);
    EXPECT_EQ(OtherFiles().size(), 1u);
    // With room again, the untouched file goes through the normal upgrade and merge, and the
    // user's rows are still there.
    SLibSQLDatabase db;
    bool rebuild = false;
    ASSERT_TRUE(db.OpenAndCheckStructure(Spec(Local()), rebuild));
    ASSERT_TRUE(db.Update(rebuild));
    db.Close();
    ExpectUserData(Local());
}

} // namespace
