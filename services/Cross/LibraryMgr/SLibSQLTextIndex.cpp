#include "SLibSQLTextIndex.h"

#include <sqlite3.h>

#include "SLibSQLText.h"

namespace {

// One indexed table: the index's name, the table, its key (the index's rowid) and its searched columns.
struct IndexedTable {
    const char* index;
    const char* table;
    const char* key;
    std::vector<const char*> columns;
    bool onlyNonEmpty; // rows whose (single) column is NULL or empty are left out
};

const std::vector<IndexedTable>& IndexedTables()
{
    static const std::vector<IndexedTable> tables = {
        {"CuesText", "Cues", "CueID", {"CueName", "Description"}, false},
        {"WordsText", "Words", "WordID", {"Word"}, false},
        {"ContribsText", "Contribs", "ContribID", {"FirstName", "LastName"}, false},
        {"UserNotesText", "UserCueInfo", "CueID", {"UserNotes"}, true},
    };
    return tables;
}

constexpr const char* kTriggerSuffixes[] = {"Add", "Remove", "Change"};

std::string Joined(const std::vector<const char*>& columns, const char* prefix)
{
    std::string text;
    for (const char* column : columns)
        text += (text.empty() ? "" : ", ") + std::string(prefix) + column;
    return text;
}

// "INSERT INTO index(rowid, columns) SELECT key, columns [FROM table] [WHERE column != '']" with the values
// taken from the row prefix ("new." in a trigger, "" for the table itself).
std::string InsertStatement(const IndexedTable& t, const char* prefix, bool fromTable)
{
    std::string sql = std::string("INSERT INTO ") + t.index + "(rowid, " + Joined(t.columns, "") + ") SELECT " +
                      prefix + t.key + ", " + Joined(t.columns, prefix);
    if (fromTable)
        sql += std::string(" FROM ") + t.table;
    if (t.onlyNonEmpty)
        sql += std::string(" WHERE ") + prefix + t.columns.front() + " != ''";
    return sql + ";";
}

// Drops and creates the index of one table with its triggers, and fills it.
std::string BuildScript(const IndexedTable& t)
{
    const std::string index = t.index;
    std::string sql;
    for (const char* suffix : kTriggerSuffixes)
        sql += "DROP TRIGGER IF EXISTS " + index + suffix + ";";
    sql += "DROP TABLE IF EXISTS " + index + ";";
    sql += "CREATE VIRTUAL TABLE " + index + " USING fts5(" + Joined(t.columns, "") +
           ", tokenize = 'trigram case_sensitive 0');";
    const std::string removeOld = "DELETE FROM " + index + " WHERE rowid = old." + t.key + ";";
    const std::string removeNew = "DELETE FROM " + index + " WHERE rowid = new." + t.key + ";";
    // A row that replaced another (INSERT OR REPLACE fires no delete trigger) takes the other's place.
    sql += "CREATE TRIGGER " + index + "Add AFTER INSERT ON " + t.table + " BEGIN " + removeNew +
           InsertStatement(t, "new.", false) + " END;";
    sql += "CREATE TRIGGER " + index + "Remove AFTER DELETE ON " + t.table + " BEGIN " + removeOld + " END;";
    sql += "CREATE TRIGGER " + index + "Change AFTER UPDATE OF " + t.key + ", " + Joined(t.columns, "") + " ON " +
           t.table + " BEGIN " + removeOld + removeNew + InsertStatement(t, "new.", false) + " END;";
    sql += InsertStatement(t, "", true);
    sql += "INSERT INTO " + index + "(" + index + ") VALUES('optimize');";
    return sql;
}

size_t CharacterCount(const SString& text)
{
    size_t count = 0;
    for (const char16_t unit : text.View())
        if (unit < 0xDC00 || unit > 0xDFFF) // a low surrogate ends a character already counted
            ++count;
    return count;
}

// An FTS5 expression of the words, each a phrase (quotes doubled), joined by AND or OR.
std::string Expression(const std::vector<SString>& words, const char* joiner)
{
    std::string expression;
    for (const SString& word : words) {
        std::string quoted;
        for (const char c : word.ToUTF8()) {
            quoted += c;
            if (c == '"')
                quoted += '"';
        }
        expression += (expression.empty() ? "\"" : std::string(" ") + joiner + " \"") + quoted + "\"";
    }
    return expression;
}

} // namespace

bool SLibSQLTextIndex::IsComplete() const
{
    std::string names;
    size_t expected = 0;
    for (const IndexedTable& t : IndexedTables()) {
        names += (names.empty() ? "'" : ",'") + std::string(t.index) + "'";
        for (const char* suffix : kTriggerSuffixes)
            names += ",'" + std::string(t.index) + suffix + "'";
        expected += 1 + std::size(kTriggerSuffixes);
    }
    const std::string sql = "SELECT COUNT(*) FROM sqlite_master WHERE name IN (" + names + ")";
    return m_Database.QueryRowCount(sql.c_str(), SSQLParams{}) == expected;
}

bool SLibSQLTextIndex::Ensure() const
{
    if (IsComplete())
        return true;
    SStDatabaseTransaction transaction(&m_Database);
    long result = transaction.GetBeginResult();
    for (const IndexedTable& t : IndexedTables()) {
        if (result != SQLITE_OK)
            break;
        result = m_Database.ExecuteCallback(BuildScript(t).c_str());
    }
    if (result == SQLITE_OK)
        result = transaction.Commit();
    else
        transaction.Rollback();
    return result == SQLITE_OK && IsComplete();
}

bool SLibSQLTextIndex::MatchExpressions(const std::vector<SString>& words, bool allWords, std::string& cues,
                                        std::string& others)
{
    std::vector<SString> indexed;
    for (const SString& word : words) {
        if (CharacterCount(word) >= kShortestWord)
            indexed.push_back(word);
        else if (!allWords)
            return false; // any word may be the one found: a short one must be looked for everywhere
    }
    // With all words in one field, the long words narrow the rows and the short ones are left to LIKE.
    if (indexed.empty())
        return false;
    others = Expression(indexed, allWords ? "AND" : "OR");
    cues = allWords ? "{CueName} : (" + others + ") OR {Description} : (" + others + ")" : others;
    return true;
}

bool SLibSQLTextIndex::AddCandidates(std::string& sql, SSQLParams& params, const std::vector<SString>& words,
                                     bool allWords)
{
    std::string cues;
    std::string expression;
    if (!MatchExpressions(words, allWords, cues, expression))
        return false;
    sql += "SELECT rowid FROM CuesText WHERE CuesText MATCH ?";
    params.emplace_back(cues);
    sql += " UNION ALL SELECT LinkCueID FROM Links WHERE LinkLibID IN (SELECT LibID FROM Libs WHERE ";
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            sql += allWords ? " AND " : " OR ";
        sql += "LibName LIKE ? ESCAPE '\\'";
        params.emplace_back(u"%" + libsql::LikeLiteral(words[i]) + u"%");
    }
    sql += ") UNION ALL SELECT LinkCueID FROM WordLinks WHERE LinkWordID IN (SELECT rowid FROM WordsText WHERE "
           "WordsText MATCH ?)";
    params.emplace_back(expression);
    sql += " UNION ALL SELECT LinkCueID FROM ContribLinks WHERE LinkContribID IN (SELECT rowid FROM ContribsText "
           "WHERE ContribsText MATCH ?)";
    params.emplace_back(expression);
    sql += " UNION ALL SELECT rowid FROM UserNotesText WHERE UserNotesText MATCH ?";
    params.emplace_back(expression);
    return true;
}
