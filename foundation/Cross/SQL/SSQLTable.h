// SSQLTable describes one table of an SSQLDatabase and carries the table-level chores: create it with its
// indexes and default rows, check that it is usable, empty it, drop it, drop and re-create it, and copy rows
// into it from the same-named table of a second database attached under the name "OTHER".
//
// A class per table derives from it and supplies the name, the column list, the CREATE statements and the
// default rows; this base supplies the statements and the order of the steps. The library builds and
// verifies its schema through these classes and merges an older library database into a new one with the
// copy.
//
// The table name and the column lists go into statement texts, so they must be plain names (letters,
// digits, "_"; SSQLDatabase::IsValidName); a statement is refused with 21 otherwise. Every change made of
// several statements (create with index and default rows, empty and refill, drop and re-create) runs in one
// transaction: it happens as a whole or not at all, and the first failing statement's code is returned.
//
// The table does not own the database; the database must outlive it. The database's thread rules apply.
#pragma once

#include "SSQLDatabase.h"
#include "SString.h"

// What the copy does with a row whose key exists already.
enum eTablePriority {
    kTablePriorityNone = 0,    // plain INSERT: a conflict fails the copy
    kTablePriorityIgnore = 1,  // "OR IGNORE": the existing row stays
    kTablePriorityReplace = 2, // "OR REPLACE": the copied row replaces it
};

class SSQLTable {
public:
    explicit SSQLTable(const SSQLDatabase& database);
    SSQLTable(const SSQLTable& other) = default;
    SSQLTable& operator=(const SSQLTable& other) = default;
    virtual ~SSQLTable();

    // Runs GetCreateString, then GetCreateIndexString when it is not empty, then CreateDefaultEntries.
    virtual long CreateTable() const;
    virtual SString GetCreateString() const { return SString(); }
    virtual SString GetCreateIndexString() const { return SString(); }
    // Copies every row of OTHER's table of this name into this one, over the column list.
    virtual long CopyTable(long unused, eTablePriority priority) const;
    // True when the columns can be read from the table and it has at least the minimum rows.
    virtual bool VerifyTable() const;
    // Schema upgrade hook; the base has nothing to upgrade.
    virtual bool UpdateTable(long schemaVersion) const;
    // Inserts the rows a new or emptied table must have; the base has none.
    virtual long CreateDefaultEntries() const { return 0; }
    // Deletes every row and puts the default rows back.
    virtual long DeleteDataFromTable() const;
    virtual long DropTable() const;
    // Drops the table (when it exists) and creates it again.
    long DropAndCreateTable() const;

    bool TableExists() const;

    const SString& GetTableName() const { return m_TableName; }
    const SString& GetColumns() const { return m_Columns; }
    void SetTableName(const SString& name) { m_TableName = name; }
    void SetColumns(const SString& columns) { m_Columns = columns; }
    unsigned long GetMinimumRows() const { return static_cast<unsigned long>(m_MinimumRows); }
    void SetMinumumRows(long rows) { m_MinimumRows = rows; }

protected:
    // CreateTable with the given statements in place of the two virtual ones.
    long CreateTableBase(const SString& createStatement, const SString& indexStatement) const;
    // "INSERT <clause> INTO '<table>'(<insertColumns>) SELECT <selectColumns> FROM OTHER.<source> <tail>;"
    // selectColumns holds plain names, text constants of letters, digits and "-" ('2004-01-01') or
    // lower(name); anything else is refused with 21. An empty source means this table's name. tail is SQL written by
    // the program (a WHERE clause, or empty); values in it are "?" parameters given in tailParams, never part of its
    // text.
    long CopyTableBase(const SString& selectColumns, const SString& insertColumns, eTablePriority priority,
                       const SString& tail, const SString& sourceTable, const SSQLParams& tailParams = {}) const;

    const SSQLDatabase& GetDatabase() const { return *m_pDatabase; }

private:
    long CheckedName(const SString& name) const;

    const SSQLDatabase* m_pDatabase;
    SString m_TableName;
    SString m_Columns;
    long m_MinimumRows = 0;
};
