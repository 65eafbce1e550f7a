#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <sqlite3.h>

#include "SQLTrace.h"
#include "SSQLDatabase.h"
#include "TestSupport.h"

namespace {

// A name with quotes and characters outside Latin-1 and the BMP, as a user's note might hold.
const char* const kAwkwardText =
    "O'Brien \"the\" Caf\xC3\xA9 \xE5\xA4\x9C\xE3\x81\xAE\xE8\xA1\x97 \xF0\x9F\x8E\xB5 '); "
    "DROP TABLE Notes; --";

class SSQLDatabaseTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_DB.Create(Path("library.db"), false), SQLITE_OK);
        ASSERT_EQ(m_DB.ExecuteCallback("CREATE TABLE Notes (ID INTEGER PRIMARY KEY, Name TEXT UNIQUE, Note TEXT);"
                                       "INSERT INTO Notes VALUES (1, 'alpha', 'first');"
                                       "INSERT INTO Notes VALUES (2, 'beta', NULL);"),
                  SQLITE_OK);
    }

    SFileSpec Path(const char* name) const { return SFileSpec(SString::FromUTF8((m_Dir / name).string())); }
    unsigned long Count(const char* table = "Notes") const { return m_DB.TableRowCount(SString(table)); }

    tf::test::ScopedTempDir m_Dir;
    SSQLDatabase m_DB;
};

TEST_F(SSQLDatabaseTest, OpensCreatesAndVerifiesFiles)
{
    EXPECT_TRUE(m_DB.IsDatabaseOpen());
    EXPECT_EQ(m_DB.GetDatabaseFile(), Path("library.db"));

    SSQLDatabase other;
    EXPECT_EQ(other.Open(Path("missing.db")), SQLITE_ERROR);
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "missing.db"));
    EXPECT_EQ(other.Create(Path("library.db"), false), SQLITE_ERROR);
    EXPECT_EQ(other.Open(SFileSpec(u"https://example.com/library.db")), SQLITE_ERROR);
    EXPECT_EQ(other.Create(SFileSpec(), false), SQLITE_ERROR) << "an empty path is no file";
    EXPECT_FALSE(other.IsDatabaseOpen());

    // An existing file opens with its contents.
    ASSERT_EQ(other.Open(Path("library.db")), SQLITE_OK);
    SString name;
    EXPECT_EQ(other.Execute("SELECT Name FROM Notes WHERE ID = 2", name, 0), SQLITE_OK);
    EXPECT_EQ(name, u"beta");
    other.Close();
    EXPECT_FALSE(other.IsDatabaseOpen());
    EXPECT_FALSE(other.GetDatabaseFile().IsValid());

    // A file that is not a database fails the check and leaves the object closed.
    tf::test::WriteFileBytes(m_Dir / "junk.db", std::string(4096, 'x'));
    EXPECT_EQ(other.Open(Path("junk.db")), SQLITE_NOTADB);
    EXPECT_FALSE(other.IsDatabaseOpen());
    EXPECT_FALSE(other.GetDatabaseFile().IsValid());

    // Replacing removes the old file and a journal left beside it.
    m_DB.Close();
    tf::test::WriteFileBytes(m_Dir / "library.db-journal", std::string(512, 'j'));
    ASSERT_EQ(other.Create(Path("library.db"), true), SQLITE_OK);
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "library.db-journal"));
    EXPECT_EQ(other.TableRowCount(u"Notes"), 0u);
    EXPECT_EQ(other.ExecuteCallback("CREATE TABLE Notes (ID INTEGER)"), SQLITE_OK);
}

TEST_F(SSQLDatabaseTest, ClosedDatabaseAnswersOneAndTouchesNothing)
{
    SSQLDatabase closed;
    SSQLRowList rows(1);
    SSQLStringList list{u"kept"};
    SString value(u"kept");
    char buffer[8] = "kept";
    EXPECT_EQ(closed.ExecuteCallback("SELECT 1"), SQLITE_ERROR);
    EXPECT_EQ(closed.Execute("SELECT 1", rows), SQLITE_ERROR);
    EXPECT_EQ(closed.Execute("SELECT 1", list, 0), SQLITE_ERROR);
    EXPECT_EQ(closed.Execute("SELECT 1", value, 0), SQLITE_ERROR);
    EXPECT_EQ(closed.Execute("SELECT 1", buffer, sizeof buffer, 0), SQLITE_ERROR);
    EXPECT_EQ(closed.Execute("SELECT ?", {1}, list, 0), SQLITE_ERROR);
    EXPECT_EQ(closed.SetBusyTimeout(100), SQLITE_ERROR);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(list, SSQLStringList{u"kept"});
    EXPECT_EQ(value, u"kept");
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(closed.GetAffectedRowCount(), 0);
    EXPECT_EQ(closed.TableRowCount(u"Notes"), 0u);
}

TEST_F(SSQLDatabaseTest, StatementShapes)
{
    // Rows: appended to what the list holds; "table." prefixes removed, the later of two equal names wins.
    SSQLRowList rows(1);
    ASSERT_EQ(m_DB.Execute("SELECT n.Name, n.Note, 'x' AS \"a.Tag\", 'y' AS \"b.Tag\" FROM Notes n ORDER BY ID", rows),
              SQLITE_OK);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].at(u"Name"), u"alpha");
    EXPECT_EQ(rows[1].at(u"Note"), u"first");
    EXPECT_EQ(rows[2].at(u"Note"), u"") << "NULL reads as empty";
    EXPECT_EQ(rows[1].size(), 3u);
    EXPECT_EQ(rows[1].at(u"Tag"), u"y");

    // One column of every row; a column past the end gives nothing.
    SSQLStringList list{u"old"};
    EXPECT_EQ(m_DB.Execute(u"SELECT Name FROM Notes ORDER BY ID", list, 0), SQLITE_OK);
    EXPECT_EQ(list, (SSQLStringList{u"alpha", u"beta"}));
    EXPECT_EQ(m_DB.Execute("SELECT Name FROM Notes", list, 3), SQLITE_OK);
    EXPECT_TRUE(list.empty());

    // One value: unchanged without a row, for NULL and for a column past the end.
    SString value(u"before");
    EXPECT_EQ(m_DB.Execute("SELECT Name FROM Notes WHERE ID = 99", value, 0), SQLITE_OK);
    EXPECT_EQ(m_DB.Execute("SELECT Note FROM Notes WHERE ID = 2", value, 0), SQLITE_OK);
    EXPECT_EQ(m_DB.Execute("SELECT Name FROM Notes WHERE ID = 1", value, 1), SQLITE_OK);
    EXPECT_EQ(value, u"before");
    EXPECT_EQ(m_DB.Execute("SELECT Name FROM Notes ORDER BY ID DESC", value, 0), SQLITE_OK);
    EXPECT_EQ(value, u"beta");

    // Buffer: cut to fit, always terminated; NULL gives "".
    char buffer[4] = "zzz";
    EXPECT_EQ(m_DB.Execute("SELECT Note FROM Notes WHERE ID = 1", buffer, sizeof buffer, 0), SQLITE_OK);
    EXPECT_STREQ(buffer, "fir");
    EXPECT_EQ(m_DB.Execute("SELECT Note FROM Notes WHERE ID = 2", buffer, sizeof buffer, 0), SQLITE_OK);
    EXPECT_STREQ(buffer, "");

    // Callback: every statement of a script, rows with their column names.
    struct Seen {
        std::string names;
        int rows = 0;
    } seen;
    auto callback = [](void* context, int count, char** texts, char** names) {
        auto* s = static_cast<Seen*>(context);
        s->rows++;
        for (int i = 0; i < count; ++i)
            s->names += std::string(names[i]) + "=" + (texts[i] ? texts[i] : "NULL") + ";";
        return 0;
    };
    EXPECT_EQ(m_DB.ExecuteCallback("UPDATE Notes SET Note = 'n' WHERE ID = 2; SELECT ID, Note FROM Notes WHERE ID = 2",
                                   callback, &seen),
              SQLITE_OK);
    EXPECT_EQ(seen.rows, 1);
    EXPECT_EQ(seen.names, "ID=2;Note=n;");
    auto stop = [](void*, int, char**, char**) { return 1; };
    EXPECT_EQ(m_DB.ExecuteCallback("SELECT ID FROM Notes", stop, nullptr), SQLITE_ABORT);
    EXPECT_EQ(m_DB.GetCallback(), nullptr);
}

TEST_F(SSQLDatabaseTest, BoundValuesCarryAnyTextUnchanged)
{
    ASSERT_EQ(m_DB.Execute("INSERT INTO Notes (ID, Name, Note) VALUES (?, ?, ?)",
                           {3, SString::FromUTF8(kAwkwardText), SSQLValue(kAwkwardText)}),
              SQLITE_OK);
    EXPECT_EQ(m_DB.GetAffectedRowCount(), 1);
    EXPECT_EQ(Count(), 3u) << "the quotes in the value did not end the statement";

    SString value;
    ASSERT_EQ(m_DB.Execute("SELECT Note FROM Notes WHERE Name = ?", {SString::FromUTF8(kAwkwardText)}, value, 0),
              SQLITE_OK);
    EXPECT_EQ(value.ToUTF8(), kAwkwardText);
    EXPECT_EQ(m_DB.QueryRowCount("SELECT COUNT(*) FROM Notes WHERE Name LIKE ?", {u"%\u591C%"}), 1u);

    // Other kinds of value.
    const unsigned char bytes[] = {0, 1, 0xFF};
    ASSERT_EQ(m_DB.Execute("CREATE TABLE Kinds (I INTEGER, R REAL, B BLOB, N TEXT)", SSQLParams{}), SQLITE_OK);
    ASSERT_EQ(m_DB.Execute("INSERT INTO Kinds VALUES (?, ?, ?, ?)",
                           {int64_t(1) << 40, 2.5, SSQLValue::Blob(bytes, sizeof bytes), nullptr}),
              SQLITE_OK);
    SSQLRowList rows;
    ASSERT_EQ(m_DB.Execute("SELECT I, R, length(B) AS L, typeof(N) AS T FROM Kinds", SSQLParams{}, rows), SQLITE_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(u"I"), u"1099511627776");
    EXPECT_EQ(rows[0].at(u"R"), u"2.5");
    EXPECT_EQ(rows[0].at(u"L"), u"3");
    EXPECT_EQ(rows[0].at(u"T"), u"null");

    // Text stored as 8-bit bytes by another writer reads as Latin-1, not as nothing.
    SString stored;
    ASSERT_EQ(m_DB.Execute("SELECT CAST(X'436166E9' AS TEXT)", stored, 0), SQLITE_OK);
    EXPECT_EQ(stored, u"Caf\u00E9");
}

TEST_F(SSQLDatabaseTest, RefusesWhatBoundFormsCannotCarry)
{
    // A second statement is refused before anything runs.
    EXPECT_EQ(m_DB.Execute("DELETE FROM Notes WHERE ID = ?; DELETE FROM Notes", {1}), SQLITE_MISUSE);
    EXPECT_EQ(Count(), 2u);
    EXPECT_FALSE(m_DB.GetLastError().IsEmpty());
    // Too few or too many values.
    EXPECT_EQ(m_DB.Execute("DELETE FROM Notes WHERE ID = ? OR ID = ?", {1}), SQLITE_MISUSE);
    EXPECT_EQ(m_DB.Execute("DELETE FROM Notes WHERE ID = ?", {1, 2}), SQLITE_MISUSE);
    EXPECT_EQ(Count(), 2u);
    // A trailing comment is not a statement.
    EXPECT_EQ(m_DB.Execute("DELETE FROM Notes WHERE ID = ?; -- done", {1}), SQLITE_OK);
    EXPECT_EQ(Count(), 1u);

    // Names that are put into statement texts.
    for (const char16_t* bad : {u"", u"Notes; DROP TABLE Notes", u"No'tes", u"Not es", u"Caf\u00E9"}) {
        EXPECT_FALSE(SSQLDatabase::IsValidName(bad));
        EXPECT_EQ(m_DB.TableRowCount(bad), 0u);
        EXPECT_EQ(m_DB.InsertRowId(bad, 5), SQLITE_MISUSE);
    }
    EXPECT_NE(m_DB.Analyze(u"Notes;DROP TABLE Notes"), SQLITE_OK);
    EXPECT_TRUE(SSQLDatabase::IsValidNameList(u"ID, Name ,Note"));
    EXPECT_FALSE(SSQLDatabase::IsValidNameList(u"ID,,Name"));
    EXPECT_FALSE(SSQLDatabase::IsValidNameList(u"ID, (SELECT 1)"));
    EXPECT_EQ(Count(), 1u);
}

TEST_F(SSQLDatabaseTest, FailuresEndTheStatementAndNeverRepeatOne)
{
    m_DB.SetRetryLow();
    // A constraint violation is answered at once, not retried or stepped again.
    {
        const SQLTrace trace(m_DB);
        EXPECT_EQ(m_DB.Execute("INSERT INTO Notes (Name) VALUES (?)", {u"alpha"}), SQLITE_CONSTRAINT);
        EXPECT_NE(m_DB.GetLastError().ToUTF8().find("UNIQUE"), std::string::npos);
        EXPECT_EQ(m_DB.ExecuteCallback("SELEC 1"), SQLITE_ERROR);
        EXPECT_EQ(trace.Statements(), std::vector<std::string>{"INSERT INTO Notes (Name) VALUES (?)"});
    }

    // A script that fails half-way keeps what ran before and runs it only once.
    EXPECT_EQ(m_DB.ExecuteCallback("INSERT INTO Notes (Name) VALUES ('gamma');"
                                   "INSERT INTO Notes (Name) VALUES ('alpha');"),
              SQLITE_CONSTRAINT);
    EXPECT_EQ(m_DB.QueryRowCount(u"SELECT COUNT(*) FROM Notes WHERE Name = 'gamma'"), 1u);
    EXPECT_EQ(Count(), 3u);

    // Counts and maintenance.
    EXPECT_EQ(m_DB.TableRowCount(u"NoSuchTable"), 0u);
    EXPECT_EQ(m_DB.InsertRowId(u"Notes", 40), SQLITE_OK);
    EXPECT_EQ(m_DB.InsertRowId(u"Notes", 40), SQLITE_OK);
    EXPECT_EQ(Count(), 4u);
    EXPECT_EQ(m_DB.Analyze(u"Notes"), SQLITE_OK);
    EXPECT_EQ(m_DB.Analyze(SString()), SQLITE_OK);
    EXPECT_EQ(m_DB.Vacuum(), SQLITE_OK);
}

TEST_F(SSQLDatabaseTest, WaitsForAnotherConnectionWithinTheBound)
{
    // A second connection, as the library worker holds, takes the write lock.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(Path("library.db").GetPath().ToUTF8().c_str(), &holder), SQLITE_OK);
    sqlite3_busy_timeout(holder, 5000);
    ASSERT_EQ(
        sqlite3_exec(holder, "BEGIN IMMEDIATE; INSERT INTO Notes (Name) VALUES ('held');", nullptr, nullptr, nullptr),
        SQLITE_OK);

    // Held longer than the bound: a clear busy result, nothing written, and the connection still usable.
    m_DB.SetRetryHigh();
    ASSERT_EQ(m_DB.SetBusyTimeout(0), SQLITE_OK);
    EXPECT_EQ(m_DB.Execute("INSERT INTO Notes (Name) VALUES (?)", {u"mine"}), SQLITE_BUSY);
    EXPECT_NE(m_DB.GetLastError().ToUTF8().find("locked"), std::string::npos);
    {
        SStDatabaseTransaction transaction(&m_DB);
        ASSERT_TRUE(transaction.HasBegun());
        EXPECT_EQ(m_DB.Execute("UPDATE Notes SET Note = ? WHERE ID = 1", {u"x"}), SQLITE_BUSY);
    }
    EXPECT_FALSE(m_DB.IsInTransaction());

    // Released while the statement waits: it succeeds.
    m_DB.SetRetryLow();
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(holder, "COMMIT;", nullptr, nullptr, nullptr);
    });
    EXPECT_EQ(m_DB.Execute("INSERT INTO Notes (Name) VALUES (?)", {u"mine"}), SQLITE_OK);
    release.join();
    sqlite3_close(holder);
    EXPECT_EQ(m_DB.QueryRowCount(u"SELECT COUNT(*) FROM Notes WHERE Name IN ('held', 'mine')"), 2u);
}

TEST_F(SSQLDatabaseTest, TransactionRollsBackUnlessCommitted)
{
    {
        SStDatabaseTransaction transaction(&m_DB);
        ASSERT_TRUE(transaction.HasBegun());
        ASSERT_EQ(m_DB.Execute("DELETE FROM Notes WHERE ID = ?", {1}), SQLITE_OK);
        // Leaving without Commit, as an early return after a failure would.
    }
    EXPECT_EQ(Count(), 2u);
    {
        SStDatabaseTransaction transaction(&m_DB);
        ASSERT_EQ(m_DB.Execute("DELETE FROM Notes WHERE ID = ?", {1}), SQLITE_OK);
        {
            // A nested guard works on a savepoint of the outer transaction.
            SStDatabaseTransaction inner(&m_DB);
            ASSERT_TRUE(inner.HasBegun());
            ASSERT_EQ(m_DB.Execute("DELETE FROM Notes WHERE ID = ?", {2}), SQLITE_OK);
        }
        EXPECT_EQ(Count(), 1u);
        EXPECT_EQ(transaction.Commit(), SQLITE_OK);
        EXPECT_EQ(transaction.Commit(), SQLITE_OK);
    }
    EXPECT_FALSE(m_DB.IsInTransaction());
    SSQLStringList names;
    EXPECT_EQ(m_DB.Execute("SELECT Name FROM Notes", names, 0), SQLITE_OK);
    EXPECT_EQ(names, SSQLStringList{u"beta"});

    // Without a database nothing begins and nothing can be committed.
    SSQLDatabase closed;
    SStDatabaseTransaction none(&closed);
    EXPECT_FALSE(none.HasBegun());
    EXPECT_EQ(none.Commit(), SQLITE_ERROR);
    SStDatabaseTransaction null(nullptr);
    EXPECT_NE(null.Commit(), SQLITE_OK);
}

TEST_F(SSQLDatabaseTest, TransactionKeepsOtherThreadsOut)
{
    std::atomic<bool> done{false};
    std::thread other;
    {
        SStDatabaseTransaction transaction(&m_DB);
        ASSERT_EQ(m_DB.Execute("DELETE FROM Notes", SSQLParams{}), SQLITE_OK);
        other = std::thread([this, &done] {
            m_DB.Execute("INSERT INTO Notes (Name) VALUES (?)", {u"from the worker"});
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(done) << "the other thread's statement ran inside this transaction";
    }
    other.join();
    // The rollback took back only this scope's work.
    EXPECT_EQ(Count(), 3u);
}

TEST_F(SSQLDatabaseTest, EndTransactionRetriesOnlyWhatWaitingCures)
{
    m_DB.SetRetryHigh();
    SQLTrace trace(m_DB);
    EXPECT_EQ(m_DB.EndTransaction(), SQLITE_ERROR) << "no transaction is open";
    EXPECT_EQ(trace.CountStarting("END;"), 1u);
}

} // namespace
