#include "SSQLTable.h"

#include <memory>
#include <string>

#include <sqlite3.h>

namespace {

// Column lists of the statements: plain names, or "*" for every column.
bool IsColumnList(const SString& columns)
{
    return columns == u"*" || SSQLDatabase::IsValidNameList(columns);
}

// One item of a copy's select list besides a plain name: a text constant of letters, digits and "-"
// ('2004-01-01'), or lower() of a plain name. Nothing else can reach a statement this way.
bool IsSelectItem(std::u16string_view item)
{
    while (!item.empty() && (item.front() == u' ' || item.front() == u'\t'))
        item.remove_prefix(1);
    while (!item.empty() && (item.back() == u' ' || item.back() == u'\t'))
        item.remove_suffix(1);
    if (SSQLDatabase::IsValidName(SString(item)))
        return true;
    if (item.size() >= 2 && item.front() == u'\'' && item.back() == u'\'') {
        for (const char16_t unit : item.substr(1, item.size() - 2))
            if (!((unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                  unit == u'-'))
                return false;
        return true;
    }
    constexpr std::u16string_view lower = u"lower(";
    return item.size() > lower.size() + 1 && item.substr(0, lower.size()) == lower && item.back() == u')' &&
           SSQLDatabase::IsValidName(SString(item.substr(lower.size(), item.size() - lower.size() - 1)));
}

// The select list of a copy: "*", or items as above separated by commas.
bool IsSelectList(const SString& columns)
{
    if (columns == u"*")
        return true;
    std::u16string_view rest = columns.View();
    for (;;) {
        const size_t comma = rest.find(u',');
        if (!IsSelectItem(rest.substr(0, comma)))
            return false;
        if (comma == std::u16string_view::npos)
            return true;
        rest.remove_prefix(comma + 1);
    }
}

} // namespace

SSQLTable::SSQLTable(const SSQLDatabase& database) : m_pDatabase(&database) {}

SSQLTable::~SSQLTable() = default;

long SSQLTable::CheckedName(const SString& name) const
{
    if (!m_pDatabase->IsDatabaseOpen())
        return SQLITE_ERROR;
    return SSQLDatabase::IsValidName(name) ? SQLITE_OK : SQLITE_MISUSE;
}

long SSQLTable::CreateTable() const
{
    return CreateTableBase(GetCreateString(), GetCreateIndexString());
}

long SSQLTable::CreateTableBase(const SString& createStatement, const SString& indexStatement) const
{
    SStDatabaseTransaction transaction(m_pDatabase);
    if (!transaction.HasBegun())
        return transaction.GetBeginResult();
    long result = m_pDatabase->ExecuteCallback(createStatement);
    SSQLDatabase::SQLASSERT(result);
    if (result == SQLITE_OK && !indexStatement.IsEmpty()) {
        result = m_pDatabase->ExecuteCallback(indexStatement);
        SSQLDatabase::SQLASSERT(result);
    }
    if (result == SQLITE_OK) {
        result = CreateDefaultEntries();
        SSQLDatabase::SQLASSERT(result);
    }
    return result == SQLITE_OK ? transaction.Commit() : result;
}

bool SSQLTable::VerifyTable() const
{
    if (CheckedName(m_TableName) != SQLITE_OK || !IsColumnList(m_Columns))
        return false;
    const std::string sql = "SELECT " + m_Columns.ToUTF8() + " FROM " + m_TableName.ToUTF8() + " LIMIT 1";
    const long result = m_pDatabase->ExecuteCallback(sql.c_str());
    SSQLDatabase::SQLASSERT(result);
    if (result != SQLITE_OK)
        return false;
    return m_MinimumRows == 0 || m_pDatabase->TableRowCount(m_TableName) >= static_cast<unsigned long>(m_MinimumRows);
}

bool SSQLTable::UpdateTable(long) const
{
    return true;
}

long SSQLTable::DeleteDataFromTable() const
{
    long result = CheckedName(m_TableName);
    if (result != SQLITE_OK)
        return result;
    SStDatabaseTransaction transaction(m_pDatabase);
    if (!transaction.HasBegun())
        return transaction.GetBeginResult();
    result = m_pDatabase->ExecuteCallback(("DELETE FROM " + m_TableName.ToUTF8()).c_str());
    SSQLDatabase::SQLASSERT(result);
    if (result == SQLITE_OK) {
        result = CreateDefaultEntries();
        SSQLDatabase::SQLASSERT(result);
    }
    return result == SQLITE_OK ? transaction.Commit() : result;
}

long SSQLTable::DropTable() const
{
    const long checked = CheckedName(m_TableName);
    if (checked != SQLITE_OK)
        return checked;
    const long result = m_pDatabase->ExecuteCallback(("DROP TABLE " + m_TableName.ToUTF8()).c_str());
    SSQLDatabase::SQLASSERT(result);
    return result;
}

bool SSQLTable::TableExists() const
{
    return CheckedName(m_TableName) == SQLITE_OK &&
           m_pDatabase->QueryRowCount("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                                      {m_TableName}) > 0;
}

long SSQLTable::DropAndCreateTable() const
{
    SStDatabaseTransaction transaction(m_pDatabase);
    if (!transaction.HasBegun())
        return transaction.GetBeginResult();
    // The old table and its rows go only when the new one stands.
    if (TableExists()) {
        const long dropped = DropTable();
        if (dropped != SQLITE_OK)
            return dropped;
    }
    const long created = CreateTable();
    return created == SQLITE_OK ? transaction.Commit() : created;
}

long SSQLTable::CopyTable(long, eTablePriority priority) const
{
    return CopyTableBase(m_Columns, m_Columns, priority, SString(), SString());
}

long SSQLTable::CopyTableBase(const SString& selectColumns, const SString& insertColumns, eTablePriority priority,
                              const SString& tail, const SString& sourceTable, const SSQLParams& tailParams) const
{
    const SString& source = sourceTable.IsEmpty() ? m_TableName : sourceTable;
    long result = CheckedName(m_TableName);
    if (result == SQLITE_OK && !SSQLDatabase::IsValidName(source))
        result = SQLITE_MISUSE;
    if (result == SQLITE_OK && (!IsSelectList(selectColumns) || !SSQLDatabase::IsValidNameList(insertColumns)))
        result = SQLITE_MISUSE;
    if (result != SQLITE_OK)
        return result;

    const char* clause = priority == kTablePriorityIgnore    ? "OR IGNORE"
                         : priority == kTablePriorityReplace ? "OR REPLACE"
                                                             : "";
    // Every text goes in whole as UTF-8: a condition is never dropped, whatever characters it holds.
    std::unique_ptr<char, decltype(&SSQLDatabase::ReleasePrintf)> sql(
        SSQLDatabase::AllocPrintf("INSERT %q INTO '%q'(%s) SELECT %s FROM OTHER.%q %s;", clause,
                                  m_TableName.ToUTF8().c_str(), insertColumns.ToUTF8().c_str(),
                                  selectColumns.ToUTF8().c_str(), source.ToUTF8().c_str(), tail.ToUTF8().c_str()),
        &SSQLDatabase::ReleasePrintf);
    if (!sql)
        return SQLITE_NOMEM;
    // One statement with bound values: a tail that tried to add a statement is refused, not run.
    result = m_pDatabase->Execute(sql.get(), tailParams);
    SSQLDatabase::SQLASSERT(result);
    return result;
}
