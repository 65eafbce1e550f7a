/*
 * Sets out the SQLite tables, indexes and triggers of a cue library and fills them from a second
 * database attached under the schema name OTHER. Each table class hands its name, column list and
 * SQL texts to SLibSQLTable, whose helpers test what the attached side has before CopyTableBase
 * moves rows across. Classes override CopyTable where older structures lack columns, where a
 * source table has an older name, or where copied values need tidying. OTHER must be attached
 * before any copy is started. Triggers on Cues and Libs add the matching user rows, so copies must
 * not disturb rows the user already has. Most work reports a SQLite result code, and SQLITE_OK
 * also covers a source table that isn't there.
 */
#include "SLibSQLTables.h"

#include <sqlite3.h>

namespace {

constexpr const char* kMiscCreate = "CREATE TABLE Misc(Code TEXT,Data TEXT);";
// The unique index gives "INSERT OR REPLACE" in Set and "INSERT OR IGNORE" in CreateDefaultEntries
// a conflict to act on. Without it both would add a second row for the same code.
constexpr const char* kMiscIndex = "CREATE UNIQUE INDEX MiscCode ON Misc(Code);";
// SQLite resolves the tables in a trigger's body when the trigger fires, so this text can run
// before UserCueInfo exists, but no cue can be inserted until it does.
constexpr const char* kCuesCreate =
    "CREATE TABLE Cues(CueID INTEGER PRIMARY KEY,CueName TEXT COLLATE NOCASE,Type TEXT,Description TEXT,"
    "Description2 TEXT,Lyrics TEXT,Company TEXT,Tempo FLOAT,Tempo2 FLOAT,Intensity INTEGER,PreviewURL TEXT,"
    "IsMLM INTEGER,IsConsumer INTEGER); CREATE TRIGGER AddUserCueInfo INSERT ON Cues BEGIN INSERT OR IGNORE INTO "
    "UserCueInfo(CueID,IsOwned,IsSingle,LocationID,UserNotes) VALUES (NEW.CueID,0,0,0,''); END;";
// The range searches of tempo and intensity read the first two; the like-cue and word searches find the cues
// of a word in the third alone, the composer searches the cues of a contributor in the fourth.
constexpr const char* kCuesSearchIndex =
    "CREATE INDEX IF NOT EXISTS CueTempo2 ON Cues(Tempo2);CREATE INDEX IF NOT EXISTS CueIntensity ON Cues(Intensity);"
    "CREATE INDEX IF NOT EXISTS WordLinksWordCue ON WordLinks(LinkWordID,LinkCueID);"
    "CREATE INDEX IF NOT EXISTS ContribLinksContribCue ON ContribLinks(LinkContribID,LinkCueID);";
// The last two indexes are also made by EnsureSearchIndexes. IF NOT EXISTS lets the two texts run
// in either order on the same database.
constexpr const char* kCuesIndex = "CREATE INDEX CueType on Cues(Type);CREATE INDEX CueName on Cues(CueName);"
                                   "CREATE INDEX IF NOT EXISTS CueTempo2 ON Cues(Tempo2);CREATE INDEX IF NOT EXISTS "
                                   "CueIntensity ON Cues(Intensity);";
constexpr const char* kLibsCreate =
    "CREATE TABLE Libs(LibID INTEGER PRIMARY KEY,LibName TEXT COLLATE NOCASE,Description TEXT COLLATE NOCASE,"
    "Company TEXT,VolName TEXT,Series TEXT,IsMLM INTEGER,BlockingFilename TEXT,BlockingURL TEXT,LicAgree TEXT,"
    "LicAgreePurchase TEXT,LicenseFree INTEGER,Hidden INTEGER,ReleaseDate DATE);";
constexpr const char* kLibsIndex =
    "CREATE INDEX LibName ON Libs(LibName);CREATE INDEX VolName ON Libs(VolName);CREATE INDEX Hide ON Libs(Hidden);";
constexpr const char* kLinksCreate = "CREATE TABLE Links(LinkCueID INTEGER,LinkLibID INTEGER);";
// UniqueLinks lets a cue be in many libraries but only once in each, and is the conflict a copy
// meets when a pair is already present.
constexpr const char* kLinksIndex =
    "CREATE INDEX linkcueidindex on Links(LinkCueID);CREATE INDEX linklibidindex on Links(LinkLibID);CREATE UNIQUE "
    "INDEX UniqueLinks on Links(LinkCueID,LinkLibID);";
constexpr const char* kFilesCreate = "CREATE TABLE Files(CueID INTEGER,CDPath TEXT,Filename TEXT,FilenameLower "
                                     "TEXT,LayerName TEXT,OrderNum INTEGER,Rate INTEGER);";
// A cue may have many files; only the same cue, path and filename together count as a duplicate.
// FileLayerNameIndex covers FilenameLower and OrderNum, not LayerName, so it helps lookups by
// lower-case filename.
constexpr const char* kFilesIndex =
    "CREATE INDEX FilesCueID on Files(CueID);CREATE INDEX FileLayerNameIndex ON Files(FilenameLower,OrderNum); CREATE "
    "UNIQUE INDEX FileUnique on Files(CueID,CDPath,Filename)";
constexpr const char* kWordsCreate = "CREATE TABLE Words(WordID INTEGER PRIMARY KEY,Word TEXT,Type TEXT);";
constexpr const char* kWordsIndex = "CREATE INDEX wordindex on Words(Word);CREATE INDEX wordtypeindex on Words(Type);";
constexpr const char* kWordLinksCreate = "CREATE TABLE WordLinks(LinkCueID INTEGER,LinkWordID INTEGER);";
constexpr const char* kWordLinksIndex =
    "CREATE INDEX wordlinkswordidindex on WordLinks(LinkWordID);CREATE INDEX wordlinkkseycueidindex on "
    "WordLinks(LinkCueID);CREATE UNIQUE INDEX UniqueWordLinks on WordLinks(LinkCueID,LinkWordID);CREATE INDEX IF NOT "
    "EXISTS WordLinksWordCue ON WordLinks(LinkWordID,LinkCueID);";
constexpr const char* kContribsCreate =
    "CREATE TABLE Contribs(ContribID INTEGER PRIMARY KEY,FirstName TEXT,LastName TEXT,Type TEXT);";
constexpr const char* kContribsIndex =
    "CREATE INDEX ContribName ON Contribs(LastName,FirstName);CREATE INDEX ContribType ON Contribs(Type);";
constexpr const char* kContribLinksCreate = "CREATE TABLE ContribLinks(LinkCueID INTEGER,LinkContribID "
                                            "INTEGER,Afil TEXT,Percent FLOAT, IsArranger INTEGER);";
// A contributor can be linked to a cue once only, so Afil, Percent and IsArranger hold one value
// for each pair.
constexpr const char* kContribLinksIndex =
    "CREATE UNIQUE INDEX UniqueContribLinks on ContribLinks(LinkCueID,LinkContribID);CREATE INDEX ContribLinksCueID "
    "ON ContribLinks(LinkCueID);CREATE INDEX ContribLinksContribID ON ContribLinks(LinkContribID);CREATE INDEX IF NOT "
    "EXISTS "
    "ContribLinksContribCue ON ContribLinks(LinkContribID,LinkCueID);";
constexpr const char* kPurchaseCreate =
    "CREATE TABLE Purchase(CueID INTEGER,LibID INTEGER,Description TEXT,SKU TEXT,URL TEXT,Price FLOAT);";
// SQLite treats NULLs in a unique index as distinct. Two cue rows with a NULL LibID and SKU 'A'
// don't collide in PurchaseUnique1, but two with LibID 0 and SKU 'A' do.
constexpr const char* kPurchaseIndex =
    "CREATE INDEX PurchaseCueID On Purchase(CueID);CREATE INDEX PurchaseLibID On Purchase(LibID);CREATE UNIQUE INDEX "
    "PurchaseUnique ON Purchase(CueID,SKU);CREATE UNIQUE INDEX PurchaseUnique1 ON Purchase(LibID,SKU);CREATE UNIQUE "
    "INDEX PurchaseUnique2 ON Purchase(LibID,URL);";
constexpr const char* kPurchase2Create =
    "CREATE TABLE Purchase2(CueID INTEGER,LibID INTEGER,Description TEXT,SKU TEXT,URL TEXT,Price FLOAT);";
// Index names are shared by a whole SQLite database, not by one table, so these need names that
// differ from those on Purchase.
constexpr const char* kPurchase2Index =
    "CREATE INDEX PurchaseCueID_2 On Purchase2(CueID);CREATE INDEX PurchaseLibID_2 On Purchase2(LibID);CREATE "
    "UNIQUE INDEX PurchaseUnique_2 ON Purchase2(CueID,SKU);CREATE UNIQUE INDEX PurchaseUnique1_2 ON "
    "Purchase2(LibID,SKU);CREATE UNIQUE INDEX PurchaseUnique2_2 ON Purchase2(LibID,URL);";
constexpr const char* kPreviewSKUsCreate = "CREATE TABLE PreviewSKUs(SKU TEXT,PreviewSKU TEXT);";
constexpr const char* kPreviewSKUsIndex = "CREATE UNIQUE INDEX PreviewSKUindex on PreviewSKUs(SKU);";
constexpr const char* kUserCueInfoCreate =
    "CREATE TABLE UserCueInfo(CueID INTEGER PRIMARY KEY, IsFavorite INTEGER, UserNotes TEXT, IsOwned INTEGER, "
    "IsSingle INTEGER, LocationID INTEGER, Path TEXT, CueLicAgree TEXT);";
// Kept apart from the table text so that RestoreTriggerAndRows can add the trigger alone. SQLite
// drops a table's triggers along with the table, so remaking Libs loses it while UserLibInfo
// stays. Keep it the same as the copy in kUserLibInfoCreate.
constexpr const char* kUserLibInfoTrigger = "CREATE TRIGGER AddUserLibInfo INSERT ON Libs BEGIN INSERT OR IGNORE INTO "
                                            "UserLibInfo(LibID,IsOwned) VALUES (NEW.LibID,0); END;";
// CREATE TRIGGER fails if the table it watches is missing, so Libs must be created before this
// text runs.
constexpr const char* kUserLibInfoCreate = "CREATE TABLE UserLibInfo(LibID INTEGER PRIMARY KEY, IsOwned INTEGER);"
                                           "CREATE TRIGGER AddUserLibInfo INSERT ON Libs BEGIN INSERT OR IGNORE INTO "
                                           "UserLibInfo(LibID,IsOwned) VALUES (NEW.LibID,0); END;";
constexpr const char* kUserLibInfoIndex = "CREATE INDEX UserLibInfoIndex ON UserLibInfo(IsOwned);";
constexpr const char* kLocationsCreate = "CREATE TABLE Locations(LocationID INTEGER PRIMARY KEY,Path TEXT,RefName "
                                         "TEXT,IsOnline INTEGER,IsWritable INTEGER,OldStyle INTEGER,Flags INTEGER);";
constexpr const char* kLocationsIndex =
    "CREATE INDEX LocationIDIndex ON Locations(LocationID);CREATE INDEX IsOnlineIndex ON Locations(IsOnline);";
constexpr const char* kGroupingsCreate = "CREATE TABLE Groupings(Key TEXT,Value TEXT);";
// Neither index is unique, so a key can have several values and a value several keys.
constexpr const char* kGroupingsIndex =
    "CREATE INDEX GroupingsKeyIndex on Groupings(Key);CREATE INDEX GroupingsValueIndex On Groupings(Value)";

// The row under this code survives DeleteDataFromTable and is not overwritten by
// CreateDefaultEntries. CopyStaged spells the same code out in its SQL, so a change here must be
// made there too.
constexpr const char16_t* kDefaultLocationCode = u"DefaultLocation";

// A replacing copy of a table with a trigger that makes the user's row: SQLite runs a trigger's statements
// with the outer statement's conflict clause, so "INSERT OR REPLACE" would turn the trigger's "OR IGNORE"
// into a replace and reset the user's row. The rows to be replaced are deleted first (deleting fires no
// trigger) and the copy then only adds. Returns the priority for the copy.
eTablePriority ClearRowsToReplace(const SSQLDatabase& database, const char* deleteStatement, eTablePriority priority,
                                  long& result)
{
    // Set before the early return, because callers test the result whether or not anything was
    // deleted.
    result = SQLITE_OK;
    if (priority != kTablePriorityReplace)
        return priority;
    result = database.ExecuteCallback(deleteStatement);
    // Say cue 7 is on both sides: its old row is gone by now, the copy inserts the new one, and
    // the trigger's "OR IGNORE" finds the user's row 7 and leaves it. This value is returned even
    // when the deletion failed, so callers must check the result before copying.
    return kTablePriorityIgnore;
}

// Structures before 8 lack columns that later ones have.
bool IsOldestStructure(long structure)
{
    // Structures 5 to 7 give false. SLibsTable has a branch of its own for them, while
    // SContribLinksTable copies them with its full column list.
    return structure == 1 || structure == 4;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

SLibSQLTable::SLibSQLTable(const SSQLDatabase& database, const char16_t* name, const char16_t* columns,
                           long minimumRows, const char* createText, const char* indexText)
    : SSQLTable(database), m_CreateText(createText), m_IndexText(indexText)
{
    SetTableName(name);
    SetColumns(columns);
    SetMinumumRows(minimumRows);
}

SString SLibSQLTable::GetCreateString() const
{
    return SString(m_CreateText);
}

SString SLibSQLTable::GetCreateIndexString() const
{
    // A null index text, as SUserCueInfoTable passes, means the table needs no index beyond its
    // primary key and yields an empty string.
    return m_IndexText ? SString(m_IndexText) : SString();
}

// A table the attached database lacks counts as success with nothing copied, so one absent table
// doesn't stop a run of copies.
long SLibSQLTable::CopyTable(long otherStructure, eTablePriority priority) const
{
    if (!OtherHasTable(GetTableName()))
        return SQLITE_OK;
    return SSQLTable::CopyTable(otherStructure, priority);
}

// Takes no structure number and names the full column list on both sides, so the attached table
// must already have each of those columns.
long SLibSQLTable::CopyWhole() const
{
    if (!OtherHasTable(GetTableName()))
        return SQLITE_OK;
    return CopyTableBase(GetColumns(), GetColumns(), kTablePriorityNone, SString(), SString());
}

bool SLibSQLTable::HasColumn(const char* column) const
{
    return GetDatabase().QueryRowCount("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE",
                                       {GetTableName(), column}) > 0;
}

// Reads the table under its older name first, then under its present one. The order decides
// collisions: with a replacing priority the present table's row wins, with an ignoring one the
// older table's row stays. The select list is used for both sources and must match GetColumns() in
// number and order.
long SLibSQLTable::CopyFromOlderThenOwn(const SString& selectColumns, const SString& olderSource,
                                        eTablePriority priority, bool& ownCopied) const
{
    // Cleared first so that each early return leaves it false. It turns true only when the
    // present-name table exists and its copy succeeded, not when the older source alone was read.
    ownCopied = false;
    if (OtherHasTable(olderSource)) {
        const long result = CopyTableBase(selectColumns, GetColumns(), priority, SString(), olderSource);
        if (result != SQLITE_OK)
            return result;
    }
    if (!OtherHasTable(GetTableName()))
        return SQLITE_OK;
    const long result = CopyTableBase(selectColumns, GetColumns(), priority, SString(), SString());
    ownCopied = result == SQLITE_OK;
    return result;
}

bool SLibSQLTable::OtherHasTable(const SString& name) const
{
    // Table names are stored as they were typed but compared without case by SQLite, so the lookup
    // does the same. A view of that name doesn't count.
    return GetDatabase().QueryRowCount(
               "SELECT COUNT(*) FROM OTHER.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", {name}) > 0;
}

// ---------------------------------------------------------------------------------------------------------
// Misc

SMiscTable::SMiscTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"Misc", u"Code,Data", 2, kMiscCreate, kMiscIndex)
{
}

// Unlike the other tables, Misc is not copied whole here: its structure and version rows describe
// the database they are in and must not be carried over.
long SMiscTable::CopyTable(long, eTablePriority priority) const
{
    return CopyDateAndLicences(priority);
}

long SMiscTable::CopyDateAndLicences(eTablePriority licences) const
{
    if (!OtherHasTable(GetTableName()))
        return SQLITE_OK;
    // If the attached Signature is 'ABC', only the row with code 'ABC-Date' is copied, and it
    // replaces the one here whatever priority the caller gave for licences. With no Signature the
    // subquery is NULL, the comparison is never true and nothing is copied. The subquery names
    // OTHER because a bare Misc would mean this database's own table.
    const long result =
        CopyTableBase(GetColumns(), GetColumns(), kTablePriorityReplace,
                      u"WHERE Code = (SELECT Data || '-Date' FROM OTHER.Misc WHERE Code = 'Signature' LIMIT 1)", SString());
    if (result != SQLITE_OK)
        return result;
    // The two tests don't overlap: a code starting with 'LicLink-' has 'LicL' as its first four
    // characters. Comparing with substr keeps the match case-sensitive, which LIKE by default
    // would not.
    return CopyTableBase(GetColumns(), GetColumns(), licences,
                         u"WHERE substr(Code, 1, 4) = 'Lic-' OR substr(Code, 1, 8) = 'LicLink-'", SString());
}

long SMiscTable::CopyStaged() const
{
    // The four codes left out describe this database itself, so it keeps its own values for them.
    // There is no test for the table here: the attached database must have Misc.
    return CopyTableBase(GetColumns(), GetColumns(), kTablePriorityReplace,
                         u"WHERE Code NOT IN ('DefaultLocation', 'Structure', 'MinorVersion', 'Signature')", SString());
}

long SMiscTable::CreateDefaultEntries() const
{
    // IGNORE keeps a default location that was already chosen. The two version rows below are
    // overwritten instead, since they must state the layout the create texts produce.
    long result = GetDatabase().Execute("INSERT OR IGNORE INTO Misc VALUES(?,1);", {kDefaultLocationCode});
    if (result == SQLITE_OK)
        result = Set(u"11", u"Structure");
    if (result == SQLITE_OK)
        result = Set(u"4", u"MinorVersion");
    return result;
}

long SMiscTable::DeleteDataFromTable() const
{
    // Deleting and rewriting share one transaction, so other connections never see Misc without
    // its version rows. Commit is reached only if both steps succeed.
    SStDatabaseTransaction transaction(&GetDatabase());
    if (!transaction.HasBegun())
        return transaction.GetBeginResult();
    long result = GetDatabase().Execute("DELETE FROM Misc WHERE Code != ?", {kDefaultLocationCode});
    if (result == SQLITE_OK)
        result = CreateDefaultEntries();
    return result == SQLITE_OK ? transaction.Commit() : result;
}

long SMiscTable::Get(SString& data, const SString& code, bool attached) const
{
    // Cleared first so that a code with no row can't leave the caller's earlier value in place.
    data.Clear();
    return GetDatabase().Execute(attached ? "SELECT Data FROM OTHER.Misc WHERE Code = ?;"
                                          : "SELECT Data FROM Misc WHERE Code = ?;",
                                 {code}, data, 0);
}

long SMiscTable::Set(const SString& value, const SString& code) const
{
    // The value comes first in this method's parameters but second in the table, so the order is
    // turned round here. Both are strings, so swapped arguments would compile unnoticed.
    return GetDatabase().Execute("INSERT OR REPLACE INTO Misc VALUES (?, ?);", {code, value});
}

// ---------------------------------------------------------------------------------------------------------
// Cues and Libs

SCuesTable::SCuesTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"Cues",
                   u"CueID,CueName,Type,Description,Description2,Lyrics,Company,Tempo,Tempo2,Intensity,PreviewURL,"
                   u"IsMLM,IsConsumer",
                   1, kCuesCreate, kCuesIndex)
{
}

long SCuesTable::CopyTable(long, eTablePriority priority) const
{
    if (!OtherHasTable(GetTableName()))
        return SQLITE_OK;
    long result = SQLITE_OK;
    // Deletes the cues about to be replaced and lowers the priority, so the copy below must use
    // the returned value and not the caller's.
    priority = ClearRowsToReplace(GetDatabase(), "DELETE FROM Cues WHERE CueID IN (SELECT CueID FROM OTHER.Cues);",
                                  priority, result);
    if (result == SQLITE_OK)
        result = CopyTableBase(GetColumns(), GetColumns(), priority, SString(), SString());
    // An empty string can't be turned into a number, so an INTEGER column stores it as text, and a
    // test against 0 would miss it. The update covers the whole table, not just the copied rows,
    // and leaves NULLs alone.
    if (result == SQLITE_OK)
        result = GetDatabase().ExecuteCallback("UPDATE Cues SET IsMLM = 0 WHERE IsMLM = ''");
    return result;
}

// Also indexes WordLinks and ContribLinks, so those tables must exist as well as Cues. The
// optional flag compares how many of the four names exist before and after: 2 then 4 gives true, 4
// then 4 gives false. After an error it is false, even if some indexes were made.
long SCuesTable::EnsureSearchIndexes(bool* added) const
{
    constexpr const char* kCount = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN ('CueTempo2', "
                                   "'CueIntensity', 'WordLinksWordCue', 'ContribLinksContribCue')";
    const unsigned long before = GetDatabase().QueryRowCount(kCount, SSQLParams{});
    const long result = GetDatabase().ExecuteCallback(kCuesSearchIndex);
    if (added)
        *added = result == SQLITE_OK && GetDatabase().QueryRowCount(kCount, SSQLParams{}) > before;
    return result;
}

SLibsTable::SLibsTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"Libs",
                   u"LibID,LibName,Description,Company,VolName,Series,IsMLM,BlockingFilename,BlockingURL,LicAgree,"
                   u"LicAgreePurchase,LicenseFree,Hidden,ReleaseDate",
                   1, kLibsCreate, kLibsIndex)
{
}

long SLibsTable::CopyTable(long otherStructure, eTablePriority priority) const
{
    if (!OtherHasTable(GetTableName()))
        return SQLITE_OK;
    // Used as the target list for structures that lack LicAgreePurchase; that column then stays
    // NULL in the copied rows. The select lists below must supply these 13 columns in this order,
    // since SQLite matches them by position.
    static constexpr const char16_t* kWithoutPurchaseLicence =
        u"LibID,LibName,Description,Company,VolName,Series,IsMLM,BlockingFilename,BlockingURL,LicAgree,LicenseFree,"
        u"Hidden,ReleaseDate";
    long result = SQLITE_OK;
    priority = ClearRowsToReplace(GetDatabase(), "DELETE FROM Libs WHERE LibID IN (SELECT LibID FROM OTHER.Libs);",
                                  priority, result);
    if (result != SQLITE_OK)
        return result;
    // Structures 1 and 4 get fixed values for both Hidden and ReleaseDate. Structures 5 to 7 have
    // their own ReleaseDate, so only Hidden is filled with 0. Any other number, 8 and later
    // included, is read with the full column list.
    if (IsOldestStructure(otherStructure))
        result = CopyTableBase(u"LibID,LibName,Description,Company,VolName,Series,IsMLM,BlockingFilename,BlockingURL,"
                               u"LicAgree,LicenseFree,0,'2004-01-01'",
                               kWithoutPurchaseLicence, priority, SString(), SString());
    else if (otherStructure >= 5 && otherStructure <= 7)
        result = CopyTableBase(u"LibID,LibName,Description,Company,VolName,Series,IsMLM,BlockingFilename,BlockingURL,"
                               u"LicAgree,LicenseFree,0,ReleaseDate",
                               kWithoutPurchaseLicence, priority, SString(), SString());
    else
        result = CopyTableBase(GetColumns(), GetColumns(), priority, SString(), SString());
    // As with IsMLM in Cues, an empty string would be kept as text and not match a test for 0.
    if (result == SQLITE_OK)
        result = GetDatabase().ExecuteCallback("UPDATE Libs SET Hidden = 0 WHERE Hidden = ''");
    return result;
}

SLinksTable::SLinksTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"Links", u"LinkCueID,LinkLibID", 1, kLinksCreate, kLinksIndex)
{
}

// ---------------------------------------------------------------------------------------------------------
// Files, words, contributors

SFilesTable::SFilesTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"Files", u"CueID,CDPath,Filename,FilenameLower,LayerName,OrderNum,Rate", 1, kFilesCreate,
                   kFilesIndex)
{
}

long SFilesTable::CopyTable(long, eTablePriority priority) const
{
    bool ownCopied = false;
    // FilenameLower is worked out again from Filename and not taken from the source, so
    // 'Track01.WAV' is stored as 'track01.wav' whatever was there before. SQLite's built-in
    // lower() changes ASCII letters only, so code that searches this column must fold names in the
    // same way.
    long result = CopyFromOlderThenOwn(u"CueID,CDPath,Filename,lower(Filename),LayerName,OrderNum,Rate", u"OldFiles",
                                       priority, ownCopied);
    // Turns both forms of "no order" into NULL, so later code has one case to test. It is skipped
    // when only OldFiles was read, and otherwise covers rows that were in Files before the copy
    // too.
    if (result == SQLITE_OK && ownCopied)
        result = GetDatabase().ExecuteCallback("UPDATE Files SET OrderNum = NULL WHERE OrderNum = '' OR OrderNum = 0");
    return result;
}

SWordsTable::SWordsTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"Words", u"WordID,Word,Type", 1, kWordsCreate, kWordsIndex)
{
}

SWordLinksTable::SWordLinksTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"WordLinks", u"LinkCueID,LinkWordID", 1, kWordLinksCreate, kWordLinksIndex)
{
}

SContribsTable::SContribsTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"Contribs", u"ContribID,FirstName,LastName,Type", 1, kContribsCreate, kContribsIndex)
{
}

SContribLinksTable::SContribLinksTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"ContribLinks", u"LinkCueID,LinkContribID,Afil,Percent,IsArranger", 1,
                   kContribLinksCreate, kContribLinksIndex)
{
}

long SContribLinksTable::CopyTable(long otherStructure, eTablePriority priority) const
{
    if (!OtherHasTable(GetTableName()))
        return SQLITE_OK;
    // Structures 1 and 4 are read without naming IsArranger, and each copied link is marked as not
    // an arranger by the constant 0.
    if (IsOldestStructure(otherStructure))
        return CopyTableBase(u"LinkCueID,LinkContribID,Afil,Percent,0", GetColumns(), priority, SString(), SString());
    return CopyTableBase(GetColumns(), GetColumns(), priority, SString(), SString());
}

// ---------------------------------------------------------------------------------------------------------
// Purchases

SPurchaseTable::SPurchaseTable(const SSQLDatabase& database)
    : SPurchaseTable(database, u"Purchase", kPurchaseCreate, kPurchaseIndex)
{
}

// Lets a table with the same columns reuse this class under another name, with its own create and
// index texts.
SPurchaseTable::SPurchaseTable(const SSQLDatabase& database, const char16_t* name, const char* createText,
                               const char* indexText)
    : SLibSQLTable(database, name, u"CueID,LibID,Description,SKU,URL,Price", 1, createText, indexText)
{
}

long SPurchaseTable::CopyTable(long, eTablePriority priority) const
{
    bool ownCopied = false;
    // Rows from AppPurchase go in before those from the table of the same name. The flag is
    // dropped because no tidying follows the copy.
    return CopyFromOlderThenOwn(GetColumns(), u"AppPurchase", priority, ownCopied);
}

SPurchase2Table::SPurchase2Table(const SSQLDatabase& database)
    : SPurchaseTable(database, u"Purchase2", kPurchase2Create, kPurchase2Index)
{
}

SPreviewSKUsTable::SPreviewSKUsTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"PreviewSKUs", u"SKU,PreviewSKU", 0, kPreviewSKUsCreate, kPreviewSKUsIndex)
{
}

// ---------------------------------------------------------------------------------------------------------
// The user's tables

SUserCueInfoTable::SUserCueInfoTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"UserCueInfo", u"CueID, IsFavorite, UserNotes, IsOwned, IsSingle, LocationID, Path", 1,
                   kUserCueInfoCreate, nullptr)
{
}

long SUserCueInfoTable::AddLicenseColumn(long minorVersion) const
{
    // SQLite has no "IF NOT EXISTS" for ADD COLUMN and fails on a duplicate, so the column itself
    // is looked up when the version is below 3. A table made from kUserCueInfoCreate already has
    // it. The version number is not raised here.
    if (minorVersion >= 3 || HasColumn("CueLicAgree"))
        return SQLITE_OK;
    return GetDatabase().ExecuteCallback("ALTER TABLE UserCueInfo ADD COLUMN CueLicAgree TEXT;");
}

SUserLibInfoTable::SUserLibInfoTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"UserLibInfo", u"LibID, IsOwned", 1, kUserLibInfoCreate, kUserLibInfoIndex)
{
}

long SUserLibInfoTable::RestoreTriggerAndRows() const
{
    SStDatabaseTransaction transaction(&GetDatabase());
    if (!transaction.HasBegun())
        return transaction.GetBeginResult();
    long result = SQLITE_OK;
    // CREATE TRIGGER fails if the name is taken, so it runs only when the trigger is missing.
    if (GetDatabase().QueryRowCount(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = 'AddUserLibInfo'") == 0)
        result = GetDatabase().ExecuteCallback(kUserLibInfoTrigger);
    // The trigger serves only libraries inserted from now on; this adds rows for those already
    // there. With libraries 1, 2 and 3 and a user row for 2, it adds 1 and 3 as not owned and
    // leaves 2 as it was.
    if (result == SQLITE_OK)
        result = GetDatabase().ExecuteCallback("INSERT OR IGNORE INTO UserLibInfo(LibID,IsOwned) SELECT LibID,0 FROM "
                                               "Libs;");
    return result == SQLITE_OK ? transaction.Commit() : result;
}

SLocationsTable::SLocationsTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"Locations", u"LocationID,Path,RefName,IsOnline,IsWritable,OldStyle,Flags", 1,
                   kLocationsCreate, kLocationsIndex)
{
}

long SLocationsTable::CreateDefaultEntries() const
{
    // Location 1 is the one that the default Misc entry points to, so the two ids must stay the
    // same. This is a plain INSERT on a primary key: a second call fails while the row exists.
    return GetDatabase().ExecuteCallback("INSERT INTO Locations(LocationID, Path, RefName, IsOnline, IsWritable, "
                                         "OldStyle, Flags) VALUES(1, '', '', 1, 1, 0, 0);");
}

// True means that the Flags column is there after the call, even if nothing had to be added. False
// is returned both for structure 11 or later and for a failed change; AddFlagsColumn gives the
// SQLite result itself.
bool SLocationsTable::UpdateTable(long structure) const
{
    if (structure >= 11)
        return false;
    return AddFlagsColumn() == SQLITE_OK;
}

long SLocationsTable::AddFlagsColumn() const
{
    if (HasColumn("Flags"))
        return SQLITE_OK;
    // DEFAULT 0 gives the rows already in the table a value. A table made from kLocationsCreate
    // has no such default, so inserts there must name Flags, as CreateDefaultEntries does.
    return GetDatabase().ExecuteCallback("ALTER TABLE Locations ADD COLUMN Flags INTEGER DEFAULT 0;");
}

SGroupingsTable::SGroupingsTable(const SSQLDatabase& database)
    : SLibSQLTable(database, u"Groupings", u"Key,Value", 0, kGroupingsCreate, kGroupingsIndex)
{
}
