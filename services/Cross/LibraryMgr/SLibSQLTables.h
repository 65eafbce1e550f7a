// The tables of the library database, one SSQLTable class each: name, column list (for verification and
// copies), creation texts with indexes and triggers, minimum row count, default rows, and the table's own
// rules for clearing, copying from a database attached as OTHER and upgrading.
//
// The schema is the same in the local database and in the master and per-library databases merged into it:
// structure 11, minor version 4. Every text here is written by the program; values from outside never reach
// these statements. The tables belong to one SLibSQLDatabase and follow its thread rules.
#pragma once

#include "SSQLTable.h"

// A table given by its texts; the classes below add the rules of the tables that have their own.
class SLibSQLTable : public SSQLTable {
public:
    SLibSQLTable(const SSQLDatabase& database, const char16_t* name, const char16_t* columns, long minimumRows,
                 const char* createText, const char* indexText);
    SString GetCreateString() const override;
    SString GetCreateIndexString() const override;
    // The base copy, when OTHER has the table at all: older databases lack some tables.
    long CopyTable(long otherStructure, eTablePriority priority) const override;
    // Every row of OTHER's table of this name, all columns, added as they are (a staged catalogue of this
    // version into emptied tables).
    long CopyWhole() const;
    // Whether the table has the column.
    bool HasColumn(const char* column) const;

protected:
    // Whether the attached database OTHER holds a table (not a view) of that name.
    bool OtherHasTable(const SString& name) const;
    // Copies from the table an older layout kept these rows in, then from the table of this name, each when
    // OTHER has it; ownCopied tells whether the second copy ran and succeeded.
    long CopyFromOlderThenOwn(const SString& selectColumns, const SString& olderSource, eTablePriority priority,
                              bool& ownCopied) const;

private:
    const char* m_CreateText;
    const char* m_IndexText;
};

class SMiscTable : public SLibSQLTable {
public:
    explicit SMiscTable(const SSQLDatabase& database);
    // Copies the attached database's own date row and its licence texts ("Lic-" and "LicLink-" codes) only:
    // a merged file never brings a default location, a structure or a signature.
    long CopyTable(long otherStructure, eTablePriority priority) const override;
    // The same with the licence texts at their own priority; the date row always replaces an older one, so
    // that a merged file is recorded with the date it was merged at.
    long CopyDateAndLicences(eTablePriority licences) const;
    // A staged catalogue's rows: every code but the local file's own (default location, versions).
    long CopyStaged() const;
    // "DefaultLocation" (when missing), "Structure" and "MinorVersion".
    long CreateDefaultEntries() const override;
    // Deletes every row but "DefaultLocation", then the default entries.
    long DeleteDataFromTable() const override;

    // The Data of a code, from this database's Misc or (attached) OTHER's; empty when absent.
    long Get(SString& data, const SString& code, bool attached) const;
    long Set(const SString& value, const SString& code) const;
};

class SCuesTable : public SLibSQLTable {
public:
    explicit SCuesTable(const SSQLDatabase& database);
    // Replacing rows are deleted and added, so that the user's rows made by the trigger stay as they are.
    long CopyTable(long otherStructure, eTablePriority priority) const override;
    // The indexes of the searches, added to files made before they existed; added tells whether any was.
    long EnsureSearchIndexes(bool* added = nullptr) const;
};

class SLibsTable : public SLibSQLTable {
public:
    explicit SLibsTable(const SSQLDatabase& database);
    // Older structures lack LicAgreePurchase (1-7), Hidden and ReleaseDate (1, 4); they get 0 and 2004-01-01.
    long CopyTable(long otherStructure, eTablePriority priority) const override;
};

class SLinksTable : public SLibSQLTable {
public:
    explicit SLinksTable(const SSQLDatabase& database);
};

class SFilesTable : public SLibSQLTable {
public:
    explicit SFilesTable(const SSQLDatabase& database);
    // From OldFiles, then Files, each when present; FilenameLower is computed; OrderNum 0 or '' becomes NULL.
    long CopyTable(long otherStructure, eTablePriority priority) const override;
};

class SWordsTable : public SLibSQLTable {
public:
    explicit SWordsTable(const SSQLDatabase& database);
};

class SWordLinksTable : public SLibSQLTable {
public:
    explicit SWordLinksTable(const SSQLDatabase& database);
};

class SContribsTable : public SLibSQLTable {
public:
    explicit SContribsTable(const SSQLDatabase& database);
};

class SContribLinksTable : public SLibSQLTable {
public:
    explicit SContribLinksTable(const SSQLDatabase& database);
    // Structures 1 and 4 have no IsArranger: 0.
    long CopyTable(long otherStructure, eTablePriority priority) const override;
};

// Purchase and Purchase2 share their rule: first from AppPurchase, then from the table of the same name.
class SPurchaseTable : public SLibSQLTable {
public:
    explicit SPurchaseTable(const SSQLDatabase& database);
    long CopyTable(long otherStructure, eTablePriority priority) const override;

protected:
    SPurchaseTable(const SSQLDatabase& database, const char16_t* name, const char* createText, const char* indexText);
};

class SPurchase2Table : public SPurchaseTable {
public:
    explicit SPurchase2Table(const SSQLDatabase& database);
};

class SPreviewSKUsTable : public SLibSQLTable {
public:
    explicit SPreviewSKUsTable(const SSQLDatabase& database);
};

class SUserCueInfoTable : public SLibSQLTable {
public:
    explicit SUserCueInfoTable(const SSQLDatabase& database);
    // Below minor version 3 adds the column CueLicAgree unless it is there; SQLITE_OK when it is afterwards
    // (also from 3 on, when nothing is done).
    long AddLicenseColumn(long minorVersion) const;
};

class SUserLibInfoTable : public SLibSQLTable {
public:
    explicit SUserLibInfoTable(const SSQLDatabase& database);
    // Re-creates the trigger that gives each new library its row (dropped with an old Libs table) and gives
    // every library that lacks one its row.
    long RestoreTriggerAndRows() const;
};

class SLocationsTable : public SLibSQLTable {
public:
    explicit SLocationsTable(const SSQLDatabase& database);
    // The common location, id 1.
    long CreateDefaultEntries() const override;
    // Below structure 11 adds the column Flags (unless an upgrade stopped half-way added it already).
    bool UpdateTable(long structure) const override;
    long AddFlagsColumn() const;
};

class SGroupingsTable : public SLibSQLTable {
public:
    explicit SGroupingsTable(const SSQLDatabase& database);
};
