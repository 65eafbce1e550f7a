/*
 * Checks which update records SUpdateMgr takes from its local store and what becomes of the
 * others. A test first puts files in place, then writes records with WriteStore, then lets
 * GetUpdates judge them against the disk, so that order matters. The outcome is read in three
 * places: the records handed back, the statuses in the manager's open document, and the files left
 * on disk. The manager is reached through a singleton, so its product tag and open store belong to
 * no single test object.
 */
#include "REVOCryptoBase.h"
#include "SAppInfo.h"
#include "SUpdateMgr.h"
#include "UpdateTestSupport.h"
#include "WFileVersion.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <charconv>
#include <map>
#include <set>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

class UpdateSelectionTest : public ::testing::Test {
protected:
    // Records whose File gives no location are judged against this folder, so files placed here
    // decide whether such a record is needed.
    fs::path News() const { return m_Home.FolderPath(kFolderNews); }
    fs::path Packs() const { return m_Home.FolderPath(kFolderUpdatePacks); }
    // GetUpdates is given no path, so this must be the very file the manager opens outside
    // background mode; under another name the records would not be found.
    fs::path Store() const { return Packs() / "Master Updates.kxml"; }

    // Writes the records as the local update store (enciphered, as the manager keeps it).
    void WriteStore(const std::vector<std::string>& records) const
    {
        const std::string text = UpdateList(records);
        REVOCryptoBase store;
        // The text is passed as pointer and length, so the string it points into has to be a named
        // local that lives through the call.
        ASSERT_TRUE(
            store.ImportXMLString(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())));
        const SFileSpec spec(SString::FromUTF8(Store().string()));
        // The kxml ending is what makes Save encipher the file. A failed ASSERT leaves this helper
        // only, and the calling test carries on.
        ASSERT_TRUE(store.Save(&spec, false));
    }

    // Selects from the local store: record name -> status of each record handed back.
    std::map<std::string, eUpdateStatus> Select(bool* result = nullptr)
    {
        std::vector<SUpdateInfo> updates;
        const bool selected = SUpdateMgr::Get()->GetUpdates(updates, true);
        if (result)
            *result = selected;
        // Keyed by name, so two records with the same name would merge into one entry. Records
        // within a test therefore need distinct names, above all where the size of the map is
        // compared with a count.
        std::map<std::string, eUpdateStatus> statuses;
        for (const SUpdateInfo& record : updates)
            statuses[record.GetAttributeString(SString(u"name")).ToUTF8()] = record.GetUpdateStatus();
        return statuses;
    }

    // A number as the list writes it, read back as exactly the same value.
    static std::string Number(double value)
    {
        char text[64];
        // Without a precision, to_chars writes the shortest digits that read back as the same
        // double, so 2.5 becomes 2.5. The bound tests rely on this, because a rounded text could
        // land just above or below the version. No terminator is written, hence the string built
        // from the end pointer.
        const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
        return std::string(text, end);
    }

    // A library database file whose catalogue records the date.
    static void WriteLibraryDatabase(const fs::path& file, const char* date)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
        // The date takes two rows to find: the Signature row holds LIB7, and that value is the
        // first part of the code LIB7-Date, whose row holds the date.
        const std::string sql = std::string("CREATE TABLE Misc(Code TEXT, Data TEXT);"
                                            "INSERT INTO Misc VALUES('Signature', 'LIB7');"
                                            "INSERT INTO Misc VALUES('LIB7-Date', '") +
                                date + "');";
        // EXPECT instead of ASSERT, so that a failing statement still reaches the close below.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    static std::string XmlWithVersion(int version)
    {
        return "<Doc><Version>" + std::to_string(version) + "</Version></Doc>";
    }

    // GoogleTest builds a new fixture object for each test, so each one gets its own home.
    UpdateTestHome m_Home;
};

// Each row: a record (named after the case) and whether this installation takes it.
TEST_F(UpdateSelectionTest, RecordsAreChosenByWhomTheyAreForAndWhetherTheirFilesAreNeeded)
{
    const double version = SAppInfo::Get()->GetVersion();
    // Both bounds are exclusive. A record whose product_gt or product_lt equals the running
    // version is refused, while 0.01 on the proper side is enough to be taken.
    const std::string below = Number(version - 0.01);
    const std::string at = Number(version);
    const std::string above = Number(version + 0.01);
    // Has to be set before the selection: it is what lets the edu record through and keeps the pro
    // record out.
    SUpdateMgr::Get()->SetProductTag(SString(u"edu"));

    // Files already in place.
    WriteFileBytes(News() / "present.txt", "x");
    // The records compare these with a NewVersion of 5: version 3 is older and gets the update,
    // version 5 is already there and does not.
    WriteFileBytes(News() / "old.xml", XmlWithVersion(3));
    WriteFileBytes(News() / "current.xml", XmlWithVersion(5));
    WriteFileBytes(News() / "plain.bin", "x");
    // A database whose date cannot be read counts as needing its update.
    WriteFileBytes(News() / "unreadable.ovdb", "not a database");
    // The two dates lie on either side of the 2020-06-01 that the records carry, so the May 2020
    // file is updated and the 2021 file is left alone.
    WriteLibraryDatabase(News() / "older.ovdb", "2020-05-01");
    WriteLibraryDatabase(News() / "newer.ovdb", "2021-05-01");

    struct Case {
        const char* name;
        // Pasted into the Update start tag right after the name, before that tag is closed. Text
        // with attributes comes first, and an empty body gives a record with no children.
        std::string body; // attributes, then children
        bool taken;
    };
    // Begins with the bracket that closes the tag before it and leaves off its own last bracket.
    // Pieces can thus be chained, as when a NewVersion follows a File, and the loop below supplies
    // the final bracket.
    const auto file = [](const char* mode, const char* name, const char* type = "XML") {
        return std::string("><File mode=\"") + mode + "\" type=\"" + type + "\">" + name + "</File";
    };
    // The first group pairs each condition with an Add of a missing file, which is needed, so the
    // condition alone decides. In the second group the mode and type matter: an absent XML file is
    // not updated but an absent database is, and Add takes a binary that is already present. A
    // date in a locale's form gets the record refused, even though 2022 is later than the file's
    // 2020. Where a message comes with a file, the file's verdict counts.
    const std::vector<Case> cases = {
        // Whom a record is for.
        {"no conditions", file("Add", "missing-a.txt"), true},
        {"version not above", R"(version="1")" + file("Add", "missing-b.txt"), false},
        {"version above", R"(version="2")" + file("Add", "missing-c.txt"), true},
        {"other platform", R"(platform="MAC")" + file("Add", "missing-d.txt"), false},
        {"this platform", R"(platform="WIN")" + file("Add", "missing-e.txt"), true},
        {"other product", R"(product="BV")" + file("Add", "missing-f.txt"), false},
        {"this product", R"(product="TNR")" + file("Add", "missing-g.txt"), true},
        {"this tag", "><producttag>edu</producttag" + file("Add", "missing-h.txt"), true},
        {"other tag", "><producttag>pro</producttag" + file("Add", "missing-i.txt"), false},
        {"other language", R"(lang="de")" + file("Add", "missing-j.txt"), false},
        {"this language", R"(lang="en")" + file("Add", "missing-k.txt"), true},
        {"lower bound at the version", "product_gt=\"" + at + "\"" + file("Add", "missing-l.txt"), false},
        {"lower bound below", "product_gt=\"" + below + "\"" + file("Add", "missing-m.txt"), true},
        {"upper bound at the version", "product_lt=\"" + at + "\"" + file("Add", "missing-n.txt"), false},
        {"upper bound above", "product_lt=\"" + above + "\"" + file("Add", "missing-o.txt"), true},
        {"upper bound zero", R"(product_lt="0")" + file("Add", "missing-p.txt"), true},
        // Whether its file is needed, by mode.
        {"replace missing", file("Replace", "missing-q.txt"), true},
        {"replace present", file("Replace", "present.txt"), false},
        {"replace present older, versioned",
         R"(version="2")" + file("Replace", "old.xml") + "><NewVersion>5</NewVersion", true},
        {"add present binary", file("Add", "plain.bin", "BIN"), true},
        {"update missing", file("Update", "missing-r.xml"), false},
        {"update missing database", file("Update", "missing-s.ovdb", "OVDB"), true},
        {"update older xml", file("Update", "old.xml") + "><NewVersion>5</NewVersion", true},
        {"update current xml", file("Update", "current.xml") + "><NewVersion>5</NewVersion", false},
        {"update xml without new version", file("Update", "current.xml"), true},
        {"update unreadable database", file("Update", "unreadable.ovdb", "OVDB"), true},
        {"update older database", R"(date="2020-06-01")" + file("Update", "older.ovdb", "OVDB"), true},
        {"update newer database", R"(date="2020-06-01")" + file("Update", "newer.ovdb", "OVDB"), false},
        {"update database, date in a locale's form", R"(date="06/01/2022")" + file("Update", "older.ovdb", "OVDB"),
         false},
        {"remove present", file("Remove", "present.txt"), true},
        {"remove missing", file("Remove", "missing-t.txt"), false},
        {"install", file("Install", "present.txt"), true},
        {"move", file("Move", "present.txt"), true},
        // Records without a file.
        {"message only", R"(><Message lang="en">Hello</Message)", true},
        {"message and a file not needed", R"(><Message lang="en">Hi</Message)" + file("Replace", "present.txt"), false},
        {"instruction", "><instruction>Download</instruction", true},
        {"nothing", "", false},
    };
    std::vector<std::string> records;
    for (const Case& c : cases)
        records.push_back(std::string("<Update name=\"") + c.name + "\" " + c.body + "></Update>");
    WriteStore(records);

    bool result = false;
    const std::map<std::string, eUpdateStatus> chosen = Select(&result);
    EXPECT_TRUE(result);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto it = chosen.find(c.name);
        // Compares both ways, so a record wrongly taken fails just as one wrongly left out does.
        EXPECT_EQ(it != chosen.end(), c.taken);
        if (it != chosen.end()) {
            EXPECT_EQ(it->second, kUpdateStatusReady);
        }
    }
    // The decisions are in the store's document: the rejected ones stay there, Discarded.
    SUpdateMgr* manager = SUpdateMgr::Get();
    EXPECT_EQ(manager->GetCountOf(SString(u"/Updates/Update")), cases.size());
    // With the table as it stands, 37 records are stored and 22 are taken, which leaves 15
    // Discarded. The sum holds because the case names are distinct.
    EXPECT_EQ(manager->GetCountOf(SString(u"/Updates/Update[@status='Discarded']")), cases.size() - chosen.size());
    // The count comes from the list passed in, not from the store: an empty list gives 0 although
    // the document holds Ready records.
    EXPECT_EQ(manager->GetUpdatesToProcess(std::vector<SUpdateInfo>()), 0);
    // Nothing was created for a record that was only judged.
    EXPECT_FALSE(fs::exists(News() / "missing-a.txt"));
}

TEST_F(UpdateSelectionTest, OpeningTheStoreRetriesFailedWorkKeepsSuccessAndDropsDiscarded)
{
    // The four records ask for the same missing file in the same mode, so their starting status is
    // the only thing that can set them apart.
    WriteStore({
        R"(<Update name="failed" status="Failed"><File mode="Add">missing.txt</File></Update>)",
        R"(<Update name="done" status="Success"><File mode="Add">missing.txt</File></Update>)",
        R"(<Update name="dropped" status="Discarded"><File mode="Add">missing.txt</File></Update>)",
        R"(<Update name="ready" status="Ready"><File mode="Add">missing.txt</File></Update>)",
    });
    std::vector<SUpdateInfo> updates;
    SUpdateMgr* manager = SUpdateMgr::Get();
    ASSERT_TRUE(manager->GetUpdates(updates, true));
    std::map<std::string, eUpdateStatus> statuses;
    for (const SUpdateInfo& record : updates)
        statuses[record.GetAttributeString(SString(u"name")).ToUTF8()] = record.GetUpdateStatus();
    EXPECT_EQ(statuses,
              (std::map<std::string, eUpdateStatus>{
                  {"failed", kUpdateStatusReady}, {"done", kUpdateStatusSuccess}, {"ready", kUpdateStatusReady}}));
    // Three records came back but two count: the one that already succeeded is kept and not
    // processed again.
    EXPECT_EQ(manager->GetUpdatesToProcess(updates), 2);
    // The match ignores the folder and the extension but not the case. The records name
    // missing.txt, so missing.bin elsewhere matches and Missing.txt does not.
    EXPECT_TRUE(manager->FileInUpdates(SFileSpec(SString(u"/elsewhere/missing.bin"))));
    EXPECT_FALSE(manager->FileInUpdates(SFileSpec(SString(u"/elsewhere/Missing.txt"))));

    // The statuses are in the store's document, the discarded record included.
    EXPECT_EQ(manager->GetCountOf(SString(u"/Updates/Update[@name='failed' and @status='Ready']")), 1u);
    // GetUpdates leaves this record out of its result, yet the document still holds it.
    EXPECT_EQ(manager->GetCountOf(SString(u"/Updates/Update[@name='dropped' and @status='Discarded']")), 1u);
    manager->Close();
}

TEST_F(UpdateSelectionTest, AStoreWithNothingLeftToDoIsRemovedWithItsWorkItems)
{
    const fs::path work = Packs() / "Pack work";
    WriteFileBytes(Packs() / "pack.ovup", "pack");
    fs::create_directories(work);
    WriteFileBytes(work / "data.bin", "x");
    // A sibling of the program's folders inside the test home; its file shows whether the clean-up
    // reached too far.
    const fs::path outside = m_Home.path() / "Keep";
    fs::create_directories(outside);
    WriteFileBytes(outside / "precious.txt", "mine");
    WriteFileBytes(News() / "present.txt", "x");
    // None of these records can be chosen: their files are already present, already absent, have
    // no known location, or are not given at all. The whole store is thus discarded, which sets
    // off the clean-up being tested.
    WriteStore({
        "<Update name=\"current\"><File mode=\"Replace\">present.txt</File><CleanupPath>" + work.string() +
            "/</CleanupPath><CleanupFile>" + (Packs() / "pack.ovup").string() + "</CleanupFile></Update>",
        // Paths outside the update packs are never the clean-up's, nor is the folder itself.
        "<Update name=\"hostile\"><File mode=\"Replace\">present.txt</File><CleanupPath>" + outside.string() +
            "/</CleanupPath><CleanupFile>" + (outside / "precious.txt").string() + "</CleanupFile></Update>",
        "<Update name=\"the packs\"><CleanupPath>" + Packs().string() + "/</CleanupPath></Update>",
        // A discarded record's local data file goes only when it lies in the packs.
        "<Update name=\"local inside\"><File mode=\"Remove\">data.bin</File><Source local=\"True\">"
        "data.bin</Source><LocalPath>" +
            work.string() + "/</LocalPath></Update>",
        "<Update name=\"local outside\"><File mode=\"Replace\" location=\"Bogus\">precious.txt</File>"
        "<Source local=\"True\">precious.txt</Source><LocalPath>" +
            outside.string() + "/</LocalPath></Update>",
    });
    bool result = false;
    EXPECT_TRUE(Select(&result).empty());
    // True although nothing was selected, since the store was there to be read. The second Select
    // below returns false because the file is gone by then.
    EXPECT_TRUE(result);
    EXPECT_FALSE(fs::exists(Store()));
    EXPECT_FALSE(fs::exists(work));
    EXPECT_FALSE(fs::exists(Packs() / "pack.ovup"));
    // The third record names the packs folder itself as its clean-up path, yet the folder stays.
    EXPECT_TRUE(fs::exists(Packs()));
    // Comparing the content also catches a file that was emptied or rewritten, which a check for
    // existence would miss.
    EXPECT_EQ(ReadFileBytes(outside / "precious.txt"), "mine");
    EXPECT_FALSE(SUpdateMgr::Get()->IsDatabaseOpen());

    // An empty or missing store selects nothing.
    EXPECT_TRUE(Select(&result).empty());
    EXPECT_FALSE(result);
}

TEST_F(UpdateSelectionTest, TargetsLieUnderTheirFoldersOrTheRecordIsDiscarded)
{
    const fs::path outside = m_Home.path() / "Outside";
    fs::create_directories(outside);
    // The link lies in the News folder but leads out of it, so a check of the path's text alone
    // would accept the subfolder named escape.
    fs::create_directory_symlink(outside, News() / "escape");
    // Backslashes and drive letters are refused too, though on a POSIX system they are ordinary
    // characters in a file name.
    WriteStore({
        R"(<Update name="below"><File mode="Add" SubFolder="Deep/er">new.txt</File></Update>)",
        R"(<Update name="dot parts"><File mode="Add" SubFolder="./Deep/./er/">new2.txt</File></Update>)",
        R"(<Update name="dot dot file"><File mode="Add">../x</File></Update>)",
        R"(<Update name="absolute file"><File mode="Add">/etc/x</File></Update>)",
        R"(<Update name="backslash file"><File mode="Add">..\x</File></Update>)",
        R"(<Update name="absolute folder"><File mode="Add" SubFolder="/etc">x</File></Update>)",
        R"(<Update name="dot dot folder"><File mode="Add" SubFolder="a/../../b">x</File></Update>)",
        R"(<Update name="windows folder"><File mode="Add" SubFolder="C:\Windows">x</File></Update>)",
        R"(<Update name="through a link"><File mode="Add" SubFolder="escape">x</File></Update>)",
        R"(<Update name="install dot dot"><File mode="Install">../../x</File></Update>)",
        R"(<Update name="no folder"><File mode="Add" location="Exporters">x</File></Update>)",
    });
    // Single dots are harmless and drop out, so the second record resolves to the same Deep/er
    // folder as the first.
    EXPECT_EQ(Select(),
              (std::map<std::string, eUpdateStatus>{{"below", kUpdateStatusReady}, {"dot parts", kUpdateStatusReady}}));
    // Judging an accepted record creates its subfolder, though not the file.
    EXPECT_TRUE(fs::is_directory(News() / "Deep" / "er"));
    EXPECT_TRUE(fs::is_empty(outside));

    std::vector<SFileSpec> targets;
    SUpdateMgr* manager = SUpdateMgr::Get();
    // Works on the document that Select left open in the manager. Query must come before GetAt,
    // which indexes its result; 0 is the first record, the one named below.
    manager->Query(SString(u"/Updates/Update"));
    const SUpdateInfo below(manager, manager->GetAt(0));
    ASSERT_TRUE(manager->DetermineFileLocations(below, targets));
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].GetPath().ToUTF8(), (News() / "Deep" / "er" / "new.txt").string());
    manager->Close();
}

} // namespace
