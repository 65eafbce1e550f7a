/*
 * Looks into a separate library database file and brings its contents into the open catalogue. The
 * file is attached to the connection as OTHER, queried there and detached again, on failure as
 * well as on success. One path finds a library in the file by its enabler name and can fetch its
 * licence text. The other runs a table of counting queries to prove that the file's rows belong to
 * one given library, and an import copies nothing until that check has returned SQLITE_OK.
 */
#include <string>
#include <vector>

#include <sqlite3.h>

#include "SLibSQLDatabase.h"
#include "SLibSQLText.h"

namespace {

// The rows of the attached file that do not belong to the library of the bound id (?1), table by table; a
// table that the file lacks has none. The cues of the library are those its links name in the file.
struct ForeignRows {
    const char* table;
    // The query takes the library id as ?1 and yields one number; anything but zero makes the file
    // fail the check.
    const char* count;
    // Without a required table the file is refused, while an optional one that is missing is
    // passed over.
    bool required;
};
const std::vector<ForeignRows>& ForeignRowChecks()
{
    // IS NOT treats null as a value, which <> does not: with ?1 = 7, a Libs row with LibID 8 and
    // one with a null LibID both count as foreign. Cues is listed twice because the first query
    // looks at the links inside the file and the last one at the links of the catalogue itself.
    static const std::vector<ForeignRows> checks = {
        {"Libs", "SELECT COUNT(*) FROM OTHER.Libs WHERE LibID IS NOT ?1;", true},
        {"Links", "SELECT COUNT(*) FROM OTHER.Links WHERE LinkLibID IS NOT ?1;", true},
        {"Cues", "SELECT COUNT(*) FROM OTHER.Cues WHERE CueID NOT IN (SELECT LinkCueID FROM OTHER.Links WHERE "
                 "LinkLibID = ?1);",
         true},
        {"Files", "SELECT COUNT(*) FROM OTHER.Files WHERE CueID IS NULL OR CueID NOT IN (SELECT LinkCueID FROM "
                  "OTHER.Links WHERE LinkLibID = ?1);",
         false},
        {"OldFiles", "SELECT COUNT(*) FROM OTHER.OldFiles WHERE CueID IS NULL OR CueID NOT IN (SELECT LinkCueID FROM "
                     "OTHER.Links WHERE LinkLibID = ?1);",
         false},
        {"WordLinks", "SELECT COUNT(*) FROM OTHER.WordLinks WHERE LinkCueID IS NULL OR LinkCueID NOT IN (SELECT "
                      "LinkCueID FROM OTHER.Links WHERE LinkLibID = ?1);",
         false},
        {"ContribLinks", "SELECT COUNT(*) FROM OTHER.ContribLinks WHERE LinkCueID IS NULL OR LinkCueID NOT IN "
                         "(SELECT LinkCueID FROM OTHER.Links WHERE LinkLibID = ?1);",
         false},
        // Offers of the library itself, or of one of its cues: never one that names another library.
        {"Purchase", "SELECT COUNT(*) FROM OTHER.Purchase WHERE (LibID IS NOT NULL AND LibID IS NOT ?1) OR (CueID IS "
                     "NOT NULL AND CueID NOT IN (SELECT LinkCueID FROM OTHER.Links WHERE LinkLibID = ?1)) OR (LibID "
                     "IS NULL AND CueID IS NULL);",
         false},
        {"Purchase2", "SELECT COUNT(*) FROM OTHER.Purchase2 WHERE (LibID IS NOT NULL AND LibID IS NOT ?1) OR (CueID "
                      "IS NOT NULL AND CueID NOT IN (SELECT LinkCueID FROM OTHER.Links WHERE LinkLibID = ?1)) OR "
                      "(LibID IS NULL AND CueID IS NULL);",
         false},
        {"AppPurchase", "SELECT COUNT(*) FROM OTHER.AppPurchase WHERE (LibID IS NOT NULL AND LibID IS NOT ?1) OR "
                        "(CueID IS NOT NULL AND CueID NOT IN (SELECT LinkCueID FROM OTHER.Links WHERE LinkLibID = "
                        "?1)) OR (LibID IS NULL AND CueID IS NULL);",
         false},
        // No cue that the catalogue files under another library.
        {"Cues", "SELECT COUNT(*) FROM OTHER.Cues WHERE CueID IN (SELECT LinkCueID FROM main.Links WHERE LinkLibID "
                 "<> ?1);",
         true},
    };
    return checks;
}

} // namespace

long SLibSQLDatabase::QueryLibInFile(SLibraryInfo& library, const SFileSpec& file, const SString& enablerName,
                                     SString* licence) const
{
    // With SQLITE_OK, an id still at 0 tells the caller that the file holds no library of this
    // enabler name.
    library.SetID(0);
    if (!IsDatabaseOpen() || !file.Exists() || !file.IsFile())
        return SQLITE_ERROR;
    long result = Execute("ATTACH DATABASE ? AS OTHER;", {file.GetPath()});
    if (result != SQLITE_OK)
        return result;
    SSQLRowList rows;
    result = Execute("SELECT * FROM OTHER.Libs WHERE BlockingFilename LIKE ? ESCAPE '\\' LIMIT 1;",
                     {libsql::LikeLiteral(enablerName)}, rows);
    if (result == SQLITE_OK && !rows.empty()) {
        SetLibInfoValues(library, rows.front());
        // Finding a library in a file says nothing about the user owning it, so the mark is
        // cleared whatever the row held.
        library.SetOwnedNoDBUpdate(false);
        if (licence)
            result = Execute("SELECT Data FROM OTHER.Misc WHERE Code = 'Lic-' || ? LIMIT 1;",
                             {library.GetPurchaseLicenseCode()}, *licence, 0);
    }
    // Runs after a failed query too: while OTHER stays attached, the next ATTACH under that name
    // on this connection fails. The query's error takes precedence over one from the detach.
    const long detached = ExecuteCallback("DETACH DATABASE OTHER;");
    return result != SQLITE_OK ? result : detached;
}

// SQLITE_CONSTRAINT means that the file could be read but is not purely this library's; other
// error codes mean that the check itself could not be completed.
long SLibSQLDatabase::CheckLibraryDatabase(const SFileSpec& file, long libraryId) const
{
    if (!IsDatabaseOpen() || !file.Exists() || libraryId <= 0)
        return SQLITE_ERROR;
    long result = Execute("ATTACH DATABASE ? AS OTHER;", {file.GetPath()});
    if (result != SQLITE_OK)
        return result;
    bool own = true;
    // SQLite ignores case in table names but stores them in sqlite_master as they were written,
    // hence the NOCASE comparison.
    const auto hasTable = [this](const char* table) {
        return QueryRowCount("SELECT COUNT(*) FROM OTHER.sqlite_master WHERE type = 'table' AND name = ? COLLATE "
                             "NOCASE",
                             {table}) > 0;
    };
    for (const ForeignRows& check : ForeignRowChecks()) {
        if (result != SQLITE_OK || !own)
            break;
        if (!hasTable(check.table)) {
            // For a required table this sets own to false, and the test at the top of the next
            // pass ends the loop.
            own = !check.required;
            continue;
        }
        SString count;
        result = Execute(check.count, {libraryId}, count, 0);
        own = count.GetLongValue() == 0;
    }
    // The library's own row, once.
    if (result == SQLITE_OK && own) {
        SString count;
        result = Execute("SELECT COUNT(*) FROM OTHER.Libs WHERE LibID = ?1;", {libraryId}, count, 0);
        // A count of 0 would mean that the file does not hold the library at all, and 2 that its
        // row is doubled; both are refused.
        own = count.GetLongValue() == 1;
    }
    const long detached = ExecuteCallback("DETACH DATABASE OTHER;");
    if (result != SQLITE_OK)
        return result;
    if (detached != SQLITE_OK)
        return detached;
    return own ? SQLITE_OK : SQLITE_CONSTRAINT;
}

long SLibSQLDatabase::ImportLibraryDatabase(const SFileSpec& file, long libraryId)
{
    if (!IsDatabaseOpen() || m_ReadOnly || !file.Exists() || libraryId <= 0)
        return SQLITE_ERROR;
    // The check detaches the file before it returns, so the name OTHER is free again when
    // CopyDatabase starts.
    const long checked = CheckLibraryDatabase(file, libraryId);
    if (checked != SQLITE_OK)
        return checked;
    return CopyDatabase(file);
}
