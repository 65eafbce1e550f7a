/*
 * Records in the database itself what changes, so that a cue order can catch up without being
 * rebuilt. Triggers add a row to CueOrderLog for each ownership change and raise the counter in
 * CueOrderCatalogue for each catalogue change. Since they run within the writer's transaction, a
 * rollback takes their entries back too. A reader keeps the position from ReadPosition and later
 * passes it to ReadChanges with a newer one. Ensure sets up the tables and triggers; without the
 * tables, the other operations do nothing or report false.
 */
#include "SLibSQLChangeLog.h"

#include <string>

#include <sqlite3.h>

namespace {

// Can be run again without harm: the counter row is only inserted when there is none, so an
// existing version is kept. AUTOINCREMENT matters because a Seq must not be used again after Prune
// has emptied the table.
constexpr const char* kChangeLogTables =
    "CREATE TABLE IF NOT EXISTS CueOrderLog(Seq INTEGER PRIMARY KEY AUTOINCREMENT, CueID INTEGER, LibID INTEGER);"
    "CREATE TABLE IF NOT EXISTS CueOrderCatalogue(Version INTEGER);"
    "INSERT INTO CueOrderCatalogue(Version) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM CueOrderCatalogue);";

// Tells that the catalogue changed, not what changed. It runs once per affected row, so deleting
// 500 cues adds 500; readers only test whether the number is still the same.
constexpr const char* kCountCatalogue = "UPDATE CueOrderCatalogue SET Version = Version + 1;";

struct ChangeLogTrigger {
    const char* name;
    const char* event; // "AFTER ... ON table [WHEN ...]"
    // Each statement ends with its own semicolon, as END follows directly. When a CueID changes
    // from 5 to 8, the owner trigger logs both; when only IsOwned changes, its second INSERT
    // selects nothing and 5 is logged once.
    const char* body;
};

// Cue rows: the cue whose own ownership changed; library rows: the library.
constexpr ChangeLogTrigger kChangeLogTriggers[] = {
    {"CueOrderLogCueAdded", "AFTER INSERT ON UserCueInfo", "INSERT INTO CueOrderLog(CueID) VALUES (NEW.CueID);"},
    {"CueOrderLogCueRemoved", "AFTER DELETE ON UserCueInfo", "INSERT INTO CueOrderLog(CueID) VALUES (OLD.CueID);"},
    {"CueOrderLogCueOwner",
     "AFTER UPDATE OF CueID, IsOwned, IsSingle ON UserCueInfo WHEN OLD.CueID IS NOT NEW.CueID OR OLD.IsOwned IS NOT "
     "NEW.IsOwned OR OLD.IsSingle IS NOT NEW.IsSingle",
     "INSERT INTO CueOrderLog(CueID) VALUES (OLD.CueID); INSERT INTO CueOrderLog(CueID) SELECT NEW.CueID WHERE "
     "NEW.CueID IS NOT OLD.CueID;"},
    {"CueOrderLogLibAdded", "AFTER INSERT ON UserLibInfo", "INSERT INTO CueOrderLog(LibID) VALUES (NEW.LibID);"},
    {"CueOrderLogLibRemoved", "AFTER DELETE ON UserLibInfo", "INSERT INTO CueOrderLog(LibID) VALUES (OLD.LibID);"},
    {"CueOrderLogLibOwner",
     "AFTER UPDATE OF LibID, IsOwned ON UserLibInfo WHEN OLD.LibID IS NOT NEW.LibID OR OLD.IsOwned IS NOT "
     "NEW.IsOwned",
     "INSERT INTO CueOrderLog(LibID) VALUES (OLD.LibID); INSERT INTO CueOrderLog(LibID) SELECT NEW.LibID WHERE "
     "NEW.LibID IS NOT OLD.LibID;"},
    // The catalogue as the order holds it.
    {"CueOrderLogCuesAdded", "AFTER INSERT ON Cues", kCountCatalogue},
    {"CueOrderLogCuesRemoved", "AFTER DELETE ON Cues", kCountCatalogue},
    {"CueOrderLogCuesChanged",
     "AFTER UPDATE OF CueID, CueName, Type, Description, Tempo2, Intensity, IsMLM, IsConsumer ON Cues",
     kCountCatalogue},
    {"CueOrderLogLinksAdded", "AFTER INSERT ON Links", kCountCatalogue},
    {"CueOrderLogLinksRemoved", "AFTER DELETE ON Links", kCountCatalogue},
    {"CueOrderLogLinksChanged", "AFTER UPDATE ON Links", kCountCatalogue},
    {"CueOrderLogLibsAdded", "AFTER INSERT ON Libs", kCountCatalogue},
    {"CueOrderLogLibsRemoved", "AFTER DELETE ON Libs", kCountCatalogue},
    {"CueOrderLogLibsChanged", "AFTER UPDATE OF LibID, Hidden, LicAgree ON Libs", kCountCatalogue},
    {"CueOrderLogWordLinksAdded", "AFTER INSERT ON WordLinks", kCountCatalogue},
    {"CueOrderLogWordLinksRemoved", "AFTER DELETE ON WordLinks", kCountCatalogue},
    {"CueOrderLogWordLinksChanged", "AFTER UPDATE ON WordLinks", kCountCatalogue},
    {"CueOrderLogContribLinksAdded", "AFTER INSERT ON ContribLinks", kCountCatalogue},
    {"CueOrderLogContribLinksRemoved", "AFTER DELETE ON ContribLinks", kCountCatalogue},
    {"CueOrderLogContribLinksChanged", "AFTER UPDATE ON ContribLinks", kCountCatalogue},
};

constexpr size_t kChangeLogTriggerCount = sizeof(kChangeLogTriggers) / sizeof(kChangeLogTriggers[0]);

} // namespace

// Both tables must be there; one alone counts as no log.
bool SLibSQLChangeLog::Exists() const
{
    return m_Database.QueryRowCount("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                    "('CueOrderLog', 'CueOrderCatalogue')",
                                    SSQLParams{}) == 2;
}

// Compares trigger names only. A database that already has a trigger keeps its old body when the
// text in the table above is edited under the same name.
bool SLibSQLChangeLog::IsComplete() const
{
    if (!Exists())
        return false;
    std::string names;
    for (const ChangeLogTrigger& trigger : kChangeLogTriggers)
        names += std::string(names.empty() ? "'" : ",'") + trigger.name + "'";
    return m_Database.QueryRowCount(
               ("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (" + names + ")").c_str(),
               SSQLParams{}) == kChangeLogTriggerCount;
}

bool SLibSQLChangeLog::Ensure() const
{
    // Spares a write transaction in the usual case where nothing is missing.
    if (IsComplete())
        return true;
    // Tables and triggers are created in one transaction, so Commit is only reached with the full
    // set in place.
    SStDatabaseTransaction transaction(&m_Database);
    long result = transaction.GetBeginResult();
    if (result == SQLITE_OK)
        result = m_Database.ExecuteCallback(kChangeLogTables);
    for (const ChangeLogTrigger& trigger : kChangeLogTriggers) {
        if (result != SQLITE_OK)
            break;
        const std::string sql = std::string("CREATE TRIGGER IF NOT EXISTS ") + trigger.name + " " + trigger.event +
                                " BEGIN " + trigger.body + " END;";
        result = m_Database.ExecuteCallback(sql.c_str());
    }
    if (result == SQLITE_OK)
        result = transaction.Commit();
    return result == SQLITE_OK;
}

// Drops the triggers but keeps the tables, by which ResumeTriggers knows that a log exists.
// Changes made until then are not recorded.
long SLibSQLChangeLog::SuspendTriggers() const
{
    if (!Exists())
        return SQLITE_OK;
    long result = SQLITE_OK;
    for (const ChangeLogTrigger& trigger : kChangeLogTriggers) {
        result = m_Database.ExecuteCallback((std::string("DROP TRIGGER IF EXISTS ") + trigger.name + ";").c_str());
        if (result != SQLITE_OK)
            break;
    }
    return result;
}

long SLibSQLChangeLog::ResumeTriggers() const
{
    if (!Exists())
        return SQLITE_OK;
    // Changes made while the triggers were gone left no trace, so the counter is raised to make
    // earlier positions fail in ReadChanges. This comes before Ensure, so that it holds even if
    // creating the triggers fails.
    const long result = m_Database.ExecuteCallback(kCountCatalogue);
    if (result != SQLITE_OK)
        return result;
    return Ensure() ? SQLITE_OK : SQLITE_ERROR;
}

long SLibSQLChangeLog::Prune() const
{
    // Counts first, so that an empty log causes no write.
    if (!Exists() || m_Database.QueryRowCount("SELECT COUNT(*) FROM CueOrderLog", SSQLParams{}) == 0)
        return SQLITE_OK;
    return m_Database.ExecuteCallback("DELETE FROM CueOrderLog;");
}

bool SLibSQLChangeLog::ReadPosition(SLibSQLCueOrder::LogPosition& position) const
{
    if (!Exists())
        return false;
    // The last Seq comes from sqlite_sequence and not from the log, because Prune empties the log
    // and its highest Seq would fall back.
    std::vector<long> values;
    // Seq as AUTOINCREMENT hands it out: sqlite_sequence holds the last one (no row before the first).
    if (m_Database.ExecuteColumns("SELECT (SELECT IFNULL(MAX(seq), 0) FROM sqlite_sequence WHERE name = "
                                  "'CueOrderLog'), (SELECT Version FROM CueOrderCatalogue LIMIT 1)",
                                  SSQLParams{}, values, 2) != SQLITE_OK ||
        values.size() != 2)
        return false;
    position.seq = values[0];
    position.catalogue = values[1];
    return true;
}

// True means that the list is the full difference, which may be empty. False means that the log
// cannot tell it, because the catalogue changed, the numbering went back or rows are gone.
bool SLibSQLChangeLog::ReadChanges(const SLibSQLCueOrder::LogPosition& from, const SLibSQLCueOrder::LogPosition& now,
                                   std::vector<Change>& changes) const
{
    changes.clear();
    if (now.seq < from.seq || now.catalogue != from.catalogue)
        return false;
    if (now.seq == from.seq)
        return true;
    // Three values a row, one after the other: Seq, whether it is a library row, and the ID.
    std::vector<long> rows;
    if (m_Database.ExecuteColumns("SELECT Seq, CueID IS NULL, IFNULL(CueID, LibID) FROM CueOrderLog WHERE Seq > ? AND "
                                  "Seq <= ? ORDER BY Seq",
                                  {static_cast<long long>(from.seq), static_cast<long long>(now.seq)}, rows,
                                  3) != SQLITE_OK)
        return false;
    // Every change since from, one Seq after the other: a pruned row leaves a gap.
    if (static_cast<int64_t>(rows.size() / 3) != now.seq - from.seq)
        return false;
    changes.reserve(rows.size() / 3);
    for (size_t at = 0; at + 3 <= rows.size(); at += 3) {
        // From 10 to 13 the rows must be 11, 12 and 13 in that order, so the row at index 2 has to
        // be 10 + 2 + 1.
        if (rows[at] != from.seq + static_cast<int64_t>(at / 3) + 1)
            return false;
        changes.push_back({rows[at + 2], rows[at + 1] != 0});
    }
    return true;
}
