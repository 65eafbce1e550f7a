#include <gtest/gtest.h>

#include <string>

#include <sqlite3.h>

#include "SQLTrace.h"
#include "SSQLDatabase.h"
#include "SSQLTable.h"
#include "TestSupport.h"

namespace {

// A table as the library defines them: favourites with two default rows.
class FavouritesTable : public SSQLTable {
public:
    explicit FavouritesTable(const SSQLDatabase& db) : SSQLTable(db)
    {
        SetTableName(u"Favourites");
        SetColumns(u"ID,Name,Note");
    }
    SString GetCreateString() const override
    {
        return u"CREATE TABLE Favourites (ID INTEGER PRIMARY KEY, Name TEXT, Note TEXT)";
    }
    SString GetCreateIndexString() const override { return m_Index; }
    long CreateDefaultEntries() const override
    {
        if (m_FailDefaults)
            return GetDatabase().ExecuteCallback("INSERT INTO NoSuchTable VALUES (1)");
        return GetDatabase().ExecuteCallback("INSERT OR IGNORE INTO Favourites VALUES (1, 'Default A', NULL);"
                                             "INSERT OR IGNORE INTO Favourites VALUES (2, 'Default B', NULL);");
    }
    using SSQLTable::CopyTableBase;
    using SSQLTable::CreateTableBase;

    SString m_Index = u"CREATE INDEX FavouritesName ON Favourites(Name)";
    bool m_FailDefaults = false;
};

class SSQLTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_DB.Create(Path("library.db"), false), SQLITE_OK);
        ASSERT_EQ(m_Table.CreateTable(), SQLITE_OK);
    }

    SFileSpec Path(const char* name) const { return SFileSpec(SString::FromUTF8((m_Dir / name).string())); }
    unsigned long Count() const { return m_DB.TableRowCount(u"Favourites"); }
    SString NameOf(int id) const
    {
        SString name;
        m_DB.Execute("SELECT Name FROM Favourites WHERE ID = ?", {id}, name, 0);
        return name;
    }
    void AddUserRows() const
    {
        ASSERT_EQ(m_DB.Execute("INSERT INTO Favourites VALUES (?, ?, ?)", {10, u"Mine", u"keep me"}), SQLITE_OK);
        ASSERT_EQ(m_DB.Execute("INSERT INTO Favourites VALUES (?, ?, ?)", {11, u"Also mine", nullptr}), SQLITE_OK);
    }

    tf::test::ScopedTempDir m_Dir;
    SSQLDatabase m_DB;
    FavouritesTable m_Table{m_DB};
};

TEST_F(SSQLTableTest, CreatesAndVerifies)
{
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(m_DB.QueryRowCount(u"SELECT COUNT(*) FROM sqlite_master WHERE name = 'FavouritesName'"), 1u);

    m_Table.SetMinumumRows(3);
    EXPECT_FALSE(m_Table.VerifyTable());
    m_Table.SetMinumumRows(2);
    EXPECT_TRUE(m_Table.VerifyTable());
    {
        m_Table.SetMinumumRows(0);
        SQLTrace trace(m_DB);
        EXPECT_TRUE(m_Table.VerifyTable());
        EXPECT_EQ(trace.Statements(), std::vector<std::string>{"SELECT ID,Name,Note FROM Favourites LIMIT 1"});
    }
    m_Table.SetColumns(u"ID,Name,Rating");
    EXPECT_FALSE(m_Table.VerifyTable()) << "a missing column";
    m_Table.SetColumns(u"ID FROM Favourites; DROP TABLE Favourites; SELECT ID");
    EXPECT_FALSE(m_Table.VerifyTable());
    EXPECT_TRUE(m_Table.TableExists());

    // Without an index text exactly one CREATE runs before the default rows.
    FavouritesTable plain(m_DB);
    plain.SetTableName(u"Plain");
    plain.m_Index = SString();
    SQLTrace trace(m_DB);
    EXPECT_EQ(plain.CreateTableBase(u"CREATE TABLE Plain (ID INTEGER PRIMARY KEY, Name TEXT, Note TEXT)", SString()),
              SQLITE_OK);
    EXPECT_EQ(trace.CountStarting("CREATE"), 1u);
}

TEST_F(SSQLTableTest, EveryStepOfACreateIsReportedAndUndone)
{
    AddUserRows();
    // The table exists already: the failure is reported and no default row is added twice.
    EXPECT_EQ(m_Table.CreateTable(), SQLITE_ERROR);
    EXPECT_EQ(Count(), 4u);

    // A failing index or default step leaves no half-made table behind.
    FavouritesTable broken(m_DB);
    broken.SetTableName(u"Broken");
    broken.m_Index = u"CREATE INDEX BrokenName ON Broken(NoSuchColumn)";
    EXPECT_EQ(broken.CreateTableBase(u"CREATE TABLE Broken (ID INTEGER)", broken.m_Index), SQLITE_ERROR);
    EXPECT_FALSE(broken.TableExists());
    broken.m_Index = SString();
    broken.m_FailDefaults = true;
    EXPECT_EQ(broken.CreateTableBase(u"CREATE TABLE Broken (ID INTEGER)", SString()), SQLITE_ERROR);
    EXPECT_FALSE(broken.TableExists());
}

TEST_F(SSQLTableTest, EmptiesAndRecreatesWithoutLosingDataOnFailure)
{
    AddUserRows();
    m_Table.m_FailDefaults = true;
    EXPECT_EQ(m_Table.DeleteDataFromTable(), SQLITE_ERROR);
    EXPECT_EQ(Count(), 4u) << "the user's rows survive a failed refill";
    EXPECT_EQ(m_Table.DropAndCreateTable(), SQLITE_ERROR);
    EXPECT_EQ(NameOf(10), u"Mine") << "the old table stays when the new one cannot be made";

    m_Table.m_FailDefaults = false;
    EXPECT_EQ(m_Table.DeleteDataFromTable(), SQLITE_OK);
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(NameOf(1), u"Default A");

    AddUserRows();
    EXPECT_EQ(m_Table.DropAndCreateTable(), SQLITE_OK);
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(m_Table.DropTable(), SQLITE_OK);
    EXPECT_FALSE(m_Table.TableExists());
    EXPECT_NE(m_Table.DropTable(), SQLITE_OK);
    EXPECT_EQ(m_Table.DropAndCreateTable(), SQLITE_OK) << "a missing table is simply created";
    EXPECT_EQ(Count(), 2u);

    FavouritesTable bad(m_DB);
    bad.SetTableName(u"Favourites; DROP TABLE Favourites");
    EXPECT_EQ(bad.DropTable(), SQLITE_MISUSE);
    EXPECT_EQ(bad.DeleteDataFromTable(), SQLITE_MISUSE);
    EXPECT_TRUE(m_Table.TableExists());
}

class SSQLTableCopyTest : public SSQLTableTest {
protected:
    void SetUp() override
    {
        SSQLTableTest::SetUp();
        AddUserRows();
        // The older library: row 10 changed, row 12 new; a name outside Latin-1.
        SSQLDatabase old;
        ASSERT_EQ(old.Create(Path("old.db"), false), SQLITE_OK);
        ASSERT_EQ(old.ExecuteCallback("CREATE TABLE Favourites (ID INTEGER PRIMARY KEY, Name TEXT, Note TEXT)"),
                  SQLITE_OK);
        ASSERT_EQ(old.Execute("INSERT INTO Favourites VALUES (?, ?, ?)", {10, u"Old mine", u"older"}), SQLITE_OK);
        ASSERT_EQ(old.Execute("INSERT INTO Favourites VALUES (?, ?, ?)", {12, u"\u591C\u306E\u8857", u"n"}), SQLITE_OK);
        ASSERT_EQ(old.Execute("INSERT INTO Favourites VALUES (?, ?, ?)", {13, u"Caf\u00E9", u"c"}), SQLITE_OK);
        old.Close();
        ASSERT_EQ(m_DB.Execute("ATTACH DATABASE ? AS OTHER", {Path("old.db").GetPath()}), SQLITE_OK);
    }
};

TEST_F(SSQLTableCopyTest, IgnoreKeepsAndReplaceOverwrites)
{
    {
        SQLTrace trace(m_DB);
        EXPECT_EQ(m_Table.CopyTable(0, kTablePriorityIgnore), SQLITE_OK);
        EXPECT_EQ(trace.Statements(),
                  std::vector<std::string>{"INSERT OR IGNORE INTO 'Favourites'(ID,Name,Note) SELECT ID,Name,Note FROM "
                                           "OTHER.Favourites ;"});
    }
    EXPECT_EQ(NameOf(10), u"Mine");
    EXPECT_EQ(NameOf(12), u"\u591C\u306E\u8857");
    EXPECT_EQ(Count(), 6u);

    {
        SQLTrace trace(m_DB);
        EXPECT_EQ(m_Table.CopyTable(0, kTablePriorityReplace), SQLITE_OK);
        EXPECT_EQ(trace.CountStarting("INSERT OR REPLACE INTO 'Favourites'(ID,Name,Note) SELECT"), 1u);
    }
    EXPECT_EQ(NameOf(10), u"Old mine");
    EXPECT_EQ(Count(), 6u);

    // Without a clause a conflict fails the whole statement: nothing is copied.
    ASSERT_EQ(m_DB.Execute("DELETE FROM Favourites WHERE ID IN (12, 13)", SSQLParams{}), SQLITE_OK);
    SQLTrace trace(m_DB);
    EXPECT_EQ(m_Table.CopyTable(0, kTablePriorityNone), SQLITE_CONSTRAINT);
    EXPECT_EQ(trace.CountStarting("INSERT  INTO 'Favourites'"), 1u);
    EXPECT_EQ(Count(), 4u);
}

TEST_F(SSQLTableCopyTest, ConditionsAreNeverDropped)
{
    // A condition holding text outside Latin-1, as a literal and as a bound value.
    EXPECT_EQ(m_Table.CopyTableBase(u"ID,Name,Note", u"ID,Name,Note", kTablePriorityIgnore,
                                    u"WHERE Name = '\u591C\u306E\u8857'", SString()),
              SQLITE_OK);
    EXPECT_EQ(Count(), 5u);
    EXPECT_EQ(m_Table.CopyTableBase(u"ID,Name,Note", u"ID,Name,Note", kTablePriorityIgnore, u"WHERE Name = ?",
                                    u"Favourites", {u"Caf\u00E9"}),
              SQLITE_OK);
    EXPECT_EQ(Count(), 6u);
    EXPECT_EQ(NameOf(10), u"Mine");

    // A condition that cannot be used ends the copy; it never copies everything instead.
    ASSERT_EQ(m_DB.Execute("DELETE FROM Favourites WHERE ID > 11", SSQLParams{}), SQLITE_OK);
    const struct {
        const char16_t* tail;
        SSQLParams params;
        long expected;
    } cases[] = {
        {u"WHERE Name = ?", {}, SQLITE_MISUSE},
        {u"WHERE Name = ?", {u"a", u"b"}, SQLITE_MISUSE},
        {u"WHERE ID = 12; DELETE FROM Favourites", {}, SQLITE_MISUSE},
        {u"WHERE NoSuchColumn = 1", {}, SQLITE_ERROR},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            m_Table.CopyTableBase(u"ID,Name,Note", u"ID,Name,Note", kTablePriorityReplace, c.tail, SString(), c.params),
            c.expected)
            << SString(c.tail);
        EXPECT_EQ(Count(), 4u) << SString(c.tail);
        EXPECT_EQ(NameOf(10), u"Mine");
    }

    // Names and column lists are checked before anything runs.
    EXPECT_EQ(m_Table.CopyTableBase(u"ID,Name,Note", u"ID,Name,Note", kTablePriorityReplace, SString(),
                                    u"Favourites WHERE 1"),
              SQLITE_MISUSE);
    EXPECT_EQ(
        m_Table.CopyTableBase(u"ID,(SELECT 1),Note", u"ID,Name,Note", kTablePriorityReplace, SString(), SString()),
        SQLITE_MISUSE);
    for (const char16_t* select : {u"ID,'a'' OR 1',Note", u"ID,lower(Name) || 'x',Note", u"ID,lower(Name;),Note",
                                   u"ID,upper(Name),Note", u"ID,'',Note,"})
        EXPECT_EQ(m_Table.CopyTableBase(select, u"ID,Name,Note", kTablePriorityReplace, SString(), SString()),
                  SQLITE_MISUSE)
            << SString(select);
    EXPECT_EQ(Count(), 4u);
}

TEST_F(SSQLTableCopyTest, SelectListTakesConstantsAndLowerOfAName)
{
    // Older layouts are copied with constants in place of missing columns and derived columns.
    EXPECT_EQ(m_Table.CopyTableBase(u"ID,lower(Name),'2004-01-01'", u"ID,Name,Note", kTablePriorityReplace, SString(),
                                    SString()),
              SQLITE_OK);
    SString note;
    ASSERT_EQ(m_DB.Execute("SELECT Note FROM Favourites WHERE ID = 10", note, 0), SQLITE_OK);
    EXPECT_EQ(note, u"2004-01-01");
}

} // namespace
