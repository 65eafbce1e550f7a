#include <string>

#include <sqlite3.h>

#include "SLibSQLDatabase.h"
#include "SLibSQLText.h"

namespace {

// Counts rows in the attached file that do not belong to the library; each statement binds the id once.
constexpr const char* kForeignRows[] = {
    "SELECT COUNT(*) FROM OTHER.Libs WHERE LibID <> ?1;",
    "SELECT COUNT(*) FROM OTHER.Links WHERE LinkLibID <> ?1;",
    "SELECT COUNT(*) FROM OTHER.Purchase WHERE LibID <> ?1;",
    "SELECT COUNT(*) FROM OTHER.Purchase2 WHERE LibID <> ?1;",
    "SELECT COUNT(*) FROM OTHER.Cues WHERE CueID NOT IN (SELECT LinkCueID FROM OTHER.Links WHERE LinkLibID = ?1);",
    "SELECT COUNT(*) FROM OTHER.Files WHERE CueID NOT IN (SELECT LinkCueID FROM OTHER.Links WHERE LinkLibID = ?1);",
    "SELECT COUNT(*) FROM OTHER.Cues WHERE CueID IN (SELECT LinkCueID FROM main.Links WHERE LinkLibID <> ?1);",
    "SELECT COUNT(*) FROM OTHER.Libs WHERE LibID = ?1;",
};

} // namespace

long SLibSQLDatabase::QueryLibInFile(SLibraryInfo& library, const SFileSpec& file, const SString& enablerName,
                                     SString* licence) const
{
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
        library.SetOwnedNoDBUpdate(false);
        if (licence)
            result = Execute("SELECT Data FROM OTHER.Misc WHERE Code = 'Lic-' || ? LIMIT 1;",
                             {library.GetLicenseCode()}, *licence, 0);
    }
    const long detached = ExecuteCallback("DETACH DATABASE OTHER;");
    return result != SQLITE_OK ? result : detached;
}

long SLibSQLDatabase::ImportLibraryDatabase(const SFileSpec& file, long libraryId)
{
    if (!IsDatabaseOpen() || m_ReadOnly || !file.Exists() || libraryId <= 0)
        return SQLITE_ERROR;
    long result = Execute("ATTACH DATABASE ? AS OTHER;", {file.GetPath()});
    if (result != SQLITE_OK)
        return result;
    bool own = true;
    const size_t last = sizeof(kForeignRows) / sizeof(kForeignRows[0]) - 1;
    for (size_t i = 0; i <= last && result == SQLITE_OK && own; ++i) {
        SString count;
        result = Execute(kForeignRows[i], {libraryId}, count, 0);
        // Every count must be 0 but the last, which finds the library's own row.
        own = count.GetLongValue() == (i == last ? 1 : 0);
    }
    const long detached = ExecuteCallback("DETACH DATABASE OTHER;");
    if (result != SQLITE_OK)
        return result;
    if (detached != SQLITE_OK)
        return detached;
    if (!own)
        return SQLITE_CONSTRAINT;
    return CopyDatabase(file);
}
