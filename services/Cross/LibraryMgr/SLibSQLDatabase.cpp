#include "SLibSQLDatabase.h"
#include "WPosixFiles.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <sqlite3.h>

#include "SFolder.h"
#include "SLog.h"

namespace {

constexpr const char16_t* kStructureCode = u"Structure";
constexpr const char16_t* kMinorVersionCode = u"MinorVersion";
constexpr const char16_t* kSignatureCode = u"Signature";
constexpr const char16_t* kDatabaseExtension = u"ovdb";
constexpr const char16_t* kLocalName = u"Local";
constexpr const char16_t* kMasterName = u"Master";

bool IsTransient(long code)
{
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool SameNameIgnoringCase(const SString& a, const SString& b)
{
    return a.CompareIgnoreCase(b) == 0;
}

// The dated name under which an unreadable local file is kept: "Local-2026-12-13-225800.damaged", with
// "-2", "-3", ... when that name is taken. Its extension keeps it out of every merge.
std::filesystem::path DatedAsideName(const std::filesystem::path& file)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d-%H%M%S", &local);
    const std::string stem = file.stem().string() + "-" + stamp;
    std::error_code error;
    for (int n = 1;; ++n) {
        std::filesystem::path candidate =
            file.parent_path() / (stem + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".damaged");
        if (!std::filesystem::exists(candidate, error))
            return candidate;
    }
}

// Deletes a database file this program made, with any journal of it.
void RemoveDatabaseFiles(const SFileSpec& file)
{
    const std::filesystem::path path(file.GetPath().ToUTF8());
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::path part = path;
        part += suffix;
        std::error_code error;
        std::filesystem::remove(part, error);
    }
}

// The columns of the user's tables that a recovery carries over: only these names ever reach a statement.
struct CarriedTable {
    const char* name;
    std::vector<const char*> columns;
};

const std::vector<CarriedTable>& CarriedTables()
{
    static const std::vector<CarriedTable> tables = {
        {"UserCueInfo",
         {"CueID", "IsFavorite", "UserNotes", "IsOwned", "IsSingle", "LocationID", "Path", "CueLicAgree"}},
        {"UserLibInfo", {"LibID", "IsOwned"}},
        {"Locations", {"LocationID", "Path", "RefName", "IsOnline", "IsWritable", "OldStyle", "Flags"}},
        {"BlacklistDrivers", {"Name"}},
    };
    return tables;
}

} // namespace

// What a database attached as OTHER says about itself, and what the local file says about it.
struct SLibSQLDatabase::Identity {
    long structure = 0;
    SString signature;
    SDateTime own;   // OTHER's date
    SDateTime local; // the date the local file recorded for OTHER's signature
};

SLibSQLDatabase::SLibSQLDatabase()
    : m_MiscTable(*this), m_CuesTable(*this), m_LibsTable(*this), m_LinksTable(*this), m_FilesTable(*this),
      m_WordsTable(*this), m_WordLinksTable(*this), m_ContribsTable(*this), m_ContribLinksTable(*this),
      m_PurchaseTable(*this), m_Purchase2Table(*this), m_PreviewSKUsTable(*this), m_UserCueInfoTable(*this),
      m_UserLibInfoTable(*this), m_LocationsTable(*this), m_GroupingsTable(*this), m_TextIndex(*this),
      m_ChangeLog(*this)
{
    SetRetryHigh();
}

long SLibSQLDatabase::Open(const SFileSpec& file) const
{
    m_TextIndexReady = false;
    m_CueOrder.Clear();
    m_ReadOnly = false;
    const long result = SSQLDatabase::Open(file);
    // A file of a newer version, or on a volume that takes no writes, is only read, on every connection (the
    // worker's opens this way too).
    if (result == SQLITE_OK && (IsReadOnlyFile() || GetStructureVersion() > kStructureVersion))
        MakeReadOnly();
    return result;
}

long SLibSQLDatabase::OpenReadOnly(const SFileSpec& file) const
{
    const long result = Open(file);
    if (result == SQLITE_OK)
        MakeReadOnly();
    return result;
}

void SLibSQLDatabase::MakeReadOnly() const
{
    ExecuteCallback("PRAGMA query_only = 1;");
    m_ReadOnly = true;
}

long SLibSQLDatabase::Create(const SFileSpec& file, bool replace) const
{
    m_TextIndexReady = false;
    m_CueOrder.Clear();
    return SSQLDatabase::Create(file, replace);
}

void SLibSQLDatabase::Close() const
{
    m_TextIndexReady = false;
    m_CueOrder.Clear();
    SSQLDatabase::Close();
}

SLibSQLDatabase::~SLibSQLDatabase() = default;

void SLibSQLDatabase::SetCueOrderEnabled(bool enabled) const
{
    m_CueOrderEnabled = enabled;
    m_CueOrder.Clear();
}

std::vector<const SLibSQLTable*> SLibSQLDatabase::AllTables() const
{
    return {&m_MiscTable,        &m_CuesTable,        &m_LibsTable,      &m_LinksTable,
            &m_WordsTable,       &m_WordLinksTable,   &m_ContribsTable,  &m_ContribLinksTable,
            &m_FilesTable,       &m_PurchaseTable,    &m_Purchase2Table, &m_PreviewSKUsTable,
            &m_UserCueInfoTable, &m_UserLibInfoTable, &m_LocationsTable, &m_GroupingsTable};
}

const char* const SLibSQLDatabase::kSearchCachePragma = "PRAGMA cache_size = -65536;";

void SLibSQLDatabase::SetThreadMode(bool worker)
{
    m_WorkerThread = worker;
    if (worker)
        SetRetryLow();
    else
        SetRetryHigh();
    SetBusyTimeout(BusyTimeoutMs(worker));
    // The searches of the user interface read the whole catalogue (free text scans every cue): a page cache
    // that holds a catalogue of some 50,000 cues spares them the file reads.
    if (!worker)
        ExecuteCallback(kSearchCachePragma);
}

// ---------------------------------------------------------------------------------------------------------
// Opening

bool SLibSQLDatabase::OpenAndCheckStructure(const SFileSpec& file, bool& rebuild)
{
    m_ReadOnly = false;
    m_MovedAside.Reset();
    m_OpenStatus = kLibDBOpenFailed;
    m_LastFailure = SQLITE_OK;
    if (!file.Exists())
        return CreateNew(file, rebuild);

    // Another program may hold the file for a while (a merge, a copy): wait longer than a statement would.
    SetRetryLow();
    long structure = 0;
    Readable readable = Readable::No;
    const long opened = Open(file);
    if (opened == SQLITE_OK) {
        SetBusyTimeout(1000);
        readable = CheckReadable(structure);
    } else if (IsTransient(opened)) {
        readable = Readable::Busy;
    } else if (opened != SQLITE_NOTADB && opened != SQLITE_CORRUPT) {
        // Neither held nor damaged (no permission, an I/O error): nothing may be moved.
        m_LastFailure = opened;
        SetThreadMode(m_WorkerThread);
        return false;
    }
    SetThreadMode(m_WorkerThread);

    if (readable == Readable::Busy) {
        Close();
        m_OpenStatus = kLibDBOpenBusy;
        return false;
    }
    if (readable == Readable::No || structure < kOldestStructure)
        return RecoverInto(file, rebuild);
    if (structure > kStructureVersion) {
        // A newer version's file: readable, never changed by this one.
        MakeReadOnly();
        m_TextIndexReady = m_TextIndex.IsComplete();
        m_OpenStatus = kLibDBOpenNewer;
        return true;
    }
    if (!CanWrite()) {
        // A read-only volume (or a folder that takes no journal): the file is read as it stands, without
        // upgrade, merge or change.
        MakeReadOnly();
        m_TextIndexReady = m_TextIndex.IsComplete();
        m_OpenStatus = kLibDBOpenReadOnly;
        return true;
    }

    // Each upgrade is one transaction with its version stamp, and its steps find what an earlier attempt
    // left: a start stopped at any point leaves the file as it was or upgraded.
    if (structure < kStructureVersion) {
        rebuild = true;
        const long upgraded = UpgradeStructure(structure);
        if (upgraded != SQLITE_OK)
            return UpgradeFailed(file, upgraded, rebuild);
    }
    const long minor = GetMinorVersion();
    if (GetStructureVersion() == kStructureVersion && minor >= 0 && minor < kMinorVersion) {
        const long upgraded = UpgradeMinorVersion(minor, rebuild);
        if (upgraded != SQLITE_OK)
            return UpgradeFailed(file, upgraded, rebuild);
    }
    // Files upgraded by earlier versions may have lost the trigger with their old Libs table.
    m_UserLibInfoTable.RestoreTriggerAndRows();
    // Indexes added to a file that SQLite has statistics for get theirs, or the planner passes them over.
    bool indexesAdded = false;
    if (m_CuesTable.EnsureSearchIndexes(&indexesAdded) == SQLITE_OK && indexesAdded && HasStatistics())
        ExecuteCallback("ANALYZE Cues; ANALYZE WordLinks; ANALYZE ContribLinks;");
    m_TextIndexReady = m_TextIndex.Ensure();
    if (m_ChangeLog.Ensure())
        m_ChangeLog.Prune();
    m_OpenStatus = kLibDBOpenOK;
    return true;
}

bool SLibSQLDatabase::CanWrite() const
{
    if (IsReadOnlyFile())
        return false;
    // Every change needs a journal beside the file: a change that is rolled back at once shows whether one
    // can be made. A busy or full file counts as writable (the change itself then fails and says why).
    SStDatabaseTransaction probe(this);
    long result = probe.GetBeginResult();
    if (result == SQLITE_OK)
        result = Execute("UPDATE Misc SET Data = Data WHERE Code = ?;", {kStructureCode});
    probe.Rollback();
    const long primary = result & 0xff;
    return primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN && primary != SQLITE_PERM &&
           primary != SQLITE_AUTH;
}

bool SLibSQLDatabase::HasStatistics() const
{
    return QueryRowCount("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'",
                         SSQLParams{}) > 0;
}

bool SLibSQLDatabase::UpgradeFailed(const SFileSpec& file, long result, bool& rebuild)
{
    m_LastFailure = result;
    const long primary = result & 0xff;
    // The machine's fault (a full disk, a failing drive, a lock held): the file stays as it was, to be
    // upgraded at a later start.
    if (primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_BUSY || primary == SQLITE_LOCKED ||
        primary == SQLITE_NOMEM || primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN) {
        Close();
        m_OpenStatus = IsTransient(primary) ? kLibDBOpenBusy : kLibDBOpenFailed;
        return false;
    }
    // The file's: a layout that this version cannot upgrade is moved aside like a damaged one.
    return RecoverInto(file, rebuild);
}

long SLibSQLDatabase::UpgradeStructure(long structure) const
{
    SStDatabaseTransaction upgrade(this);
    long result = upgrade.GetBeginResult();
    if (result == SQLITE_OK && structure == 9)
        result = m_FilesTable.DropAndCreateTable();
    if (result == SQLITE_OK && !m_GroupingsTable.TableExists())
        result = m_GroupingsTable.CreateTable();
    // Only Locations changes (UpdateTables' one step), with the structure's stamp.
    if (result == SQLITE_OK)
        result = m_LocationsTable.AddFlagsColumn();
    if (result == SQLITE_OK)
        result = ForgetMergedDates();
    if (result == SQLITE_OK)
        result = m_MiscTable.Set(u"11", kStructureCode);
    return result == SQLITE_OK ? upgrade.Commit() : result;
}

SLibSQLDatabase::Readable SLibSQLDatabase::CheckReadable(long& structure) const
{
    structure = 0;
    SString count;
    long result =
        Execute("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'Misc'", SSQLParams{}, count, 0);
    if (result == SQLITE_OK && count.GetLongValue() > 0) {
        SString value;
        result = m_MiscTable.Get(value, kStructureCode, false);
        structure = value.GetLongValue();
    }
    if (result == SQLITE_OK) {
        SString check;
        result = Execute("PRAGMA quick_check(1);", check, 0);
        if (result == SQLITE_OK && check != u"ok")
            return Readable::No;
    }
    if (IsTransient(result))
        return Readable::Busy;
    return result == SQLITE_OK ? Readable::Yes : Readable::No;
}

bool SLibSQLDatabase::CreateNew(const SFileSpec& file, bool& rebuild)
{
    const long created = Create(file, false);
    if (created != SQLITE_OK) {
        m_LastFailure = created;
        m_OpenStatus = kLibDBOpenFailed;
        return false;
    }
    SetThreadMode(m_WorkerThread);
    long result = SQLITE_OK;
    {
        // All tables or none: a file that could not be made whole (a full disk) is not left behind.
        SStDatabaseTransaction creation(this);
        result = creation.GetBeginResult();
        if (result == SQLITE_OK)
            result = CreateAllTables();
        if (result == SQLITE_OK)
            result = creation.Commit();
    }
    if (result != SQLITE_OK) {
        m_LastFailure = result;
        Close();
        RemoveDatabaseFiles(file);
        m_OpenStatus = kLibDBOpenFailed;
        return false;
    }
    m_TextIndexReady = m_TextIndex.Ensure();
    m_ChangeLog.Ensure();
    rebuild = true;
    m_OpenStatus = kLibDBOpenCreated;
    return true;
}

bool SLibSQLDatabase::RecoverInto(const SFileSpec& file, bool& rebuild)
{
    Close();
    const std::filesystem::path path(file.GetPath().ToUTF8());
    const std::filesystem::path aside = DatedAsideName(path);
    if (WPosixFiles::Move(path.string(), aside.string()) != 0) {
        m_OpenStatus = kLibDBOpenFailed;
        return false;
    }
    // A journal belongs to its file: SQLite finds it beside the new name and plays it back when it reads it.
    for (const char* suffix : {"-journal", "-wal"}) {
        std::filesystem::path part = path;
        part += suffix;
        std::error_code error;
        if (std::filesystem::exists(part, error)) {
            std::filesystem::path movedPart = aside;
            movedPart += suffix;
            WPosixFiles::Move(part.string(), movedPart.string());
        }
    }
    m_MovedAside = SFileSpec(SString::FromUTF8(aside.string()));
    if (!CreateNew(file, rebuild)) {
        // No new file (a full disk): the old one goes back, for a later start to recover from.
        for (const char* suffix : {"-journal", "-wal", ""}) {
            std::filesystem::path from = aside;
            from += suffix;
            std::filesystem::path to = path;
            to += suffix;
            std::error_code error;
            if (std::filesystem::exists(from, error) && WPosixFiles::Move(from.string(), to.string()) == 0 &&
                *suffix == '\0')
                m_MovedAside.Reset();
        }
        return false;
    }
    CarryUserTables(m_MovedAside);
    m_OpenStatus = kLibDBOpenRecovered;
    return true;
}

void SLibSQLDatabase::CarryUserTables(const SFileSpec& from) const
{
    // Lets SQLite read a file shorter than its header says, as far as it goes; nothing here writes a schema.
    ExecuteCallback("PRAGMA writable_schema = ON;");
    if (Execute("ATTACH DATABASE ? AS OTHER;", {from.GetPath()}) != SQLITE_OK) {
        ExecuteCallback("PRAGMA writable_schema = OFF;");
        return;
    }
    for (const CarriedTable& table : CarriedTables()) {
        // Only the columns both files know, by this program's own names.
        SSQLRowList info;
        const std::string pragma = std::string("PRAGMA OTHER.table_info(") + table.name + ");";
        if (Execute(pragma.c_str(), info) != SQLITE_OK || info.empty())
            continue;
        std::string columns;
        for (const char* column : table.columns)
            for (const SSQLRow& row : info) {
                const auto name = row.find(u"name");
                if (name != row.end() && name->second.CompareIgnoreCase(SString::FromUTF8(column)) == 0) {
                    columns += (columns.empty() ? "" : ",") + std::string(column);
                    break;
                }
            }
        if (columns.empty())
            continue;
        SStDatabaseTransaction transaction(this);
        long result = transaction.GetBeginResult();
        if (result == SQLITE_OK && std::string(table.name) == "BlacklistDrivers")
            result = ExecuteCallback("CREATE TABLE IF NOT EXISTS BlacklistDrivers(Name TEXT UNIQUE);");
        if (result == SQLITE_OK) {
            const std::string sql = std::string("INSERT OR REPLACE INTO main.") + table.name + "(" + columns +
                                    ") SELECT " + columns + " FROM OTHER." + table.name + ";";
            result = ExecuteCallback(sql.c_str());
        }
        if (result == SQLITE_OK)
            transaction.Commit();
    }
    Execute("INSERT OR REPLACE INTO main.Misc(Code,Data) SELECT Code,Data FROM OTHER.Misc WHERE Code = ?;",
            {u"DefaultLocation"});
    ExecuteCallback("DETACH DATABASE OTHER;");
    ExecuteCallback("PRAGMA writable_schema = OFF;");
}

long SLibSQLDatabase::ForgetMergedDates() const
{
    // An upgrade leaves catalogue tables to be filled again: with the dates of the merged files gone, every
    // later start merges them until one has, wherever a start was stopped.
    return ExecuteCallback("DELETE FROM Misc WHERE substr(Code, -5) = '-Date';");
}

long SLibSQLDatabase::UpgradeMinorVersion(long minor, bool& rebuild) const
{
    // Cues and Libs changed within structure 11; their rows come back with the merge that follows.
    SStDatabaseTransaction upgrade(this);
    long result = upgrade.GetBeginResult();
    if (result == SQLITE_OK && minor == 0 && !m_Purchase2Table.TableExists())
        result = m_Purchase2Table.CreateTable();
    if (result == SQLITE_OK && minor <= 2)
        result = m_LibsTable.DropAndCreateTable();
    if (result == SQLITE_OK)
        result = m_UserCueInfoTable.AddLicenseColumn(minor);
    if (result == SQLITE_OK)
        result = m_CuesTable.DropAndCreateTable();
    if (result == SQLITE_OK)
        result = ForgetMergedDates();
    if (result == SQLITE_OK)
        result = m_MiscTable.Set(u"4", kMinorVersionCode);
    if (result == SQLITE_OK)
        result = upgrade.Commit();
    if (result == SQLITE_OK)
        rebuild = true;
    return result;
}

bool SLibSQLDatabase::CreateTables() const
{
    return CreateAllTables() == SQLITE_OK;
}

long SLibSQLDatabase::CreateAllTables() const
{
    for (const SLibSQLTable* table : AllTables())
        if (const long result = table->CreateTable(); result != SQLITE_OK)
            return result;
    return SQLITE_OK;
}

bool SLibSQLDatabase::UpdateTables(long structure) const
{
    for (const SLibSQLTable* table : AllTables())
        if (!table->UpdateTable(structure))
            return false;
    m_MiscTable.Set(u"11", kStructureCode);
    return true;
}

bool SLibSQLDatabase::VerifyTables() const
{
    for (const SLibSQLTable* table : AllTables())
        if (!table->VerifyTable())
            return false;
    return true;
}

void SLibSQLDatabase::ClearNonUserTables() const
{
    ClearCatalogue();
    Vacuum();
}

long SLibSQLDatabase::ClearCatalogue() const
{
    SStDatabaseTransaction clearing(this);
    long result = clearing.GetBeginResult();
    for (const SLibSQLTable* table :
         {static_cast<const SLibSQLTable*>(&m_MiscTable), static_cast<const SLibSQLTable*>(&m_CuesTable),
          static_cast<const SLibSQLTable*>(&m_LibsTable), static_cast<const SLibSQLTable*>(&m_LinksTable),
          static_cast<const SLibSQLTable*>(&m_FilesTable), static_cast<const SLibSQLTable*>(&m_WordsTable),
          static_cast<const SLibSQLTable*>(&m_WordLinksTable), static_cast<const SLibSQLTable*>(&m_ContribsTable),
          static_cast<const SLibSQLTable*>(&m_ContribLinksTable), static_cast<const SLibSQLTable*>(&m_PurchaseTable),
          static_cast<const SLibSQLTable*>(&m_Purchase2Table), static_cast<const SLibSQLTable*>(&m_PreviewSKUsTable),
          static_cast<const SLibSQLTable*>(&m_GroupingsTable)}) {
        if (result != SQLITE_OK)
            break;
        result = table->DeleteDataFromTable();
    }
    return result == SQLITE_OK ? clearing.Commit() : result;
}

long SLibSQLDatabase::GetStructureVersion() const
{
    SString value;
    m_MiscTable.Get(value, kStructureCode, false);
    return value.GetLongValue();
}

long SLibSQLDatabase::GetMinorVersion() const
{
    SString value;
    m_MiscTable.Get(value, kMinorVersionCode, false);
    return value.GetLongValue();
}

// ---------------------------------------------------------------------------------------------------------
// Merging

bool SLibSQLDatabase::Update(bool force)
{
    if (!IsDatabaseOpen())
        return false;
    if (m_ReadOnly)
        return VerifyTables();
    std::vector<SFileSpec> files;
    GetDatabasesInFolder(GetDatabaseFile().GetSpecNoFileName(), files);
    // Files that are no catalogue at all (not a database, no structure or date) are left out of the merge.
    m_MasterDamaged = false;
    const bool newer = NeedToUpdateDatabase(files);
    // A master that is there but cannot be read is the base of the catalogue missing: what the other files
    // would build without it is a fraction of the catalogue in use, which stays as it is until the master
    // can be read again. (With no catalogue yet, the other files give at least what they hold.)
    if (m_MasterDamaged && QueryRowCount("SELECT EXISTS(SELECT 1 FROM main.Cues);", SSQLParams{}) > 0)
        return VerifyTables();
    bool merged = false;
    if (force || newer)
        merged = Merge(files);
    if (VerifyTables())
        return true;
    // A catalogue that fails its check is built again from the files, never thrown away.
    if (!merged && !(force || newer))
        Merge(files);
    return VerifyTables();
}

SFileSpec SLibSQLDatabase::GetStagingFile() const
{
    return SFileSpec(GetDatabaseFile().GetPath() + u"-merge");
}

bool SLibSQLDatabase::Merge(const std::vector<SFileSpec>& files)
{
    // The files are merged into a new catalogue beside the local file; only a complete one that verifies
    // takes the place of the local catalogue, in one transaction. A file that fails half-way (a damaged
    // master, a full disk) leaves the local catalogue as it was, dates and all, so the next start tries again.
    const SFileSpec staging = GetStagingFile();
    long result = SQLITE_OK;
    {
        SLibSQLDatabase stage;
        stage.SetRetryLow();
        result = stage.Create(staging, true);
        if (result == SQLITE_OK) {
            SStDatabaseTransaction creation(&stage);
            result = creation.GetBeginResult();
            if (result == SQLITE_OK)
                result = stage.CreateAllTables();
            if (result == SQLITE_OK)
                result = creation.Commit();
        }
        stage.m_MasterDate = m_MasterDate;
        for (const SFileSpec& file : files) {
            if (result != SQLITE_OK)
                break;
            const long copied = stage.CopyDatabase(file);
            if (copied == SQLITE_OK)
                continue;
            SLog::Get()->Log(SString::Formatted(u"The library database %s could not be merged (%d).", file.GetPath(),
                                                static_cast<int32_t>(copied)),
                             kLogError);
            // A library's own file that fails is left out (and tried again at the next merge); the master, the
            // base of the catalogue, or a machine that cannot write fails the whole merge.
            const long primary = copied & 0xff;
            const bool resources = primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_NOMEM ||
                                   primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
            const bool master = SameNameIgnoringCase(file.GetFileNameNoExtension(), kMasterName);
            if (master && !resources)
                m_MasterDamaged = true;
            if (master || resources)
                result = copied;
        }
        if (result == SQLITE_OK && !stage.VerifyTables())
            result = SQLITE_CORRUPT;
        if (result == SQLITE_OK)
            m_MasterDate = stage.m_MasterDate;
        stage.Close();
    }
    if (result == SQLITE_OK)
        result = TakeStagedCatalogue(staging);
    RemoveDatabaseFiles(staging);
    if (result != SQLITE_OK) {
        m_LastFailure = result;
        return false;
    }
    Vacuum();
    Analyze(SString());
    return true;
}

long SLibSQLDatabase::TakeStagedCatalogue(const SFileSpec& staging)
{
    long result = Execute("ATTACH DATABASE ? AS OTHER;", {staging.GetPath()});
    if (result != SQLITE_OK)
        return result;
    {
        SStDatabaseTransaction swap(this);
        result = swap.GetBeginResult();
        // The cue order's log counts the whole rewrite as one change of the catalogue.
        if (result == SQLITE_OK)
            result = m_ChangeLog.SuspendTriggers();
        if (result == SQLITE_OK)
            result = ClearCatalogue();
        const SLibSQLTable* tables[] = {&m_CuesTable,         &m_LibsTable,     &m_LinksTable,     &m_FilesTable,
                                        &m_WordsTable,        &m_WordLinksTable, &m_ContribsTable, &m_ContribLinksTable,
                                        &m_PurchaseTable,     &m_Purchase2Table, &m_PreviewSKUsTable, &m_GroupingsTable};
        for (const SLibSQLTable* table : tables) {
            if (result != SQLITE_OK)
                break;
            result = table->CopyWhole();
        }
        if (result == SQLITE_OK)
            result = m_MiscTable.CopyStaged();
        if (result == SQLITE_OK)
            result = m_ChangeLog.ResumeTriggers();
        if (result == SQLITE_OK)
            result = m_ChangeLog.Prune();
        if (result == SQLITE_OK)
            result = swap.Commit();
    }
    const long detached = ExecuteCallback("DETACH DATABASE OTHER;");
    return result != SQLITE_OK ? result : detached;
}

bool SLibSQLDatabase::ImportDatabase(const SFileSpec& file)
{
    return !m_ReadOnly && CopyDatabase(file) == SQLITE_OK;
}

bool SLibSQLDatabase::CopyDatabases(const std::vector<SFileSpec>& files)
{
    for (const SFileSpec& file : files)
        CopyDatabase(file);
    return true;
}

void SLibSQLDatabase::GetDatabasesInFolder(const SFileSpec& folder, std::vector<SFileSpec>& files) const
{
    files.clear();
    if (!folder.IsFolder() || !folder.Exists())
        return;
    std::vector<SFileSpec> all;
    SFolder(folder).GetFiles(all, true);
    SFileSpec master;
    for (const SFileSpec& file : all) {
        if (!SameNameIgnoringCase(file.GetFileNameExtension(), kDatabaseExtension))
            continue;
        const SString stem = file.GetFileNameNoExtension();
        if (SameNameIgnoringCase(stem, kLocalName))
            continue;
        if (SameNameIgnoringCase(stem, kMasterName)) {
            master = file;
            continue;
        }
        files.push_back(file);
    }
    if (master.IsValid() && !master.GetPath().IsEmpty())
        files.insert(files.begin(), master);
}

void SLibSQLDatabase::ReadIdentity(Identity& identity) const
{
    SString value;
    m_MiscTable.Get(value, kStructureCode, true);
    identity.structure = value.GetLongValue();
    m_MiscTable.Get(identity.signature, kSignatureCode, true);
    const SString dateCode = identity.signature + u"-Date";
    m_MiscTable.Get(value, dateCode, true);
    identity.own.SetDBDate(value);
    m_MiscTable.Get(value, dateCode, false);
    identity.local.SetDBDate(value);
}

bool SLibSQLDatabase::NeedToUpdateDatabase(std::vector<SFileSpec>& files)
{
    bool need = false;
    for (auto it = files.begin(); it != files.end();) {
        if (!it->Exists()) {
            it = files.erase(it);
            continue;
        }
        // The master is there but no catalogue can be read from it.
        const bool master = SameNameIgnoringCase(it->GetFileNameNoExtension(), kMasterName);
        if (Execute("ATTACH DATABASE ? AS OTHER;", {it->GetPath()}) != SQLITE_OK) {
            m_MasterDamaged = m_MasterDamaged || master;
            it = files.erase(it);
            continue;
        }
        Identity identity;
        ReadIdentity(identity);
        ExecuteCallback("DETACH DATABASE OTHER;");
        if (identity.structure == 0 || !identity.own.IsValid()) {
            m_MasterDamaged = m_MasterDamaged || master;
            it = files.erase(it);
            continue;
        }
        if (!identity.local.IsValid() || identity.local < identity.own)
            need = true;
        ++it;
    }
    return need;
}

long SLibSQLDatabase::CopyDatabase(const SFileSpec& file)
{
    if (!IsDatabaseOpen() || m_ReadOnly || !file.Exists())
        return SQLITE_ERROR;
    long result = Execute("ATTACH DATABASE ? AS OTHER;", {file.GetPath()});
    if (result != SQLITE_OK)
        return result;
    // A file that is no database, or whose schema cannot be read, is left out whole.
    SString tables;
    result = Execute("SELECT COUNT(*) FROM OTHER.sqlite_master;", SSQLParams{}, tables, 0);
    if (result == SQLITE_OK) {
        Identity identity;
        ReadIdentity(identity);
        if (SameNameIgnoringCase(file.GetFileNameNoExtension(), kMasterName))
            m_MasterDate = identity.own;
        const bool merged = identity.local.IsValid() && !(identity.local < identity.own);
        if (!merged) {
            const bool master = SameNameIgnoringCase(file.GetFileNameNoExtension(), kMasterName);
            const eTablePriority priority =
                m_MasterDate.IsValid() && identity.own.IsValid() && identity.own > m_MasterDate ? kTablePriorityReplace
                                                                                                : kTablePriorityIgnore;
            // What libraries share (words, contributors, preview codes, groupings, licence texts) is the
            // master's to replace: a library's own database only adds to it.
            const eTablePriority shared = master ? priority : kTablePriorityIgnore;
            const std::pair<const SLibSQLTable*, eTablePriority> order[] = {
                {&m_CuesTable, priority},         {&m_LibsTable, priority},      {&m_LinksTable, priority},
                {&m_FilesTable, priority},        {&m_WordsTable, shared},       {&m_WordLinksTable, priority},
                {&m_ContribsTable, shared},       {&m_ContribLinksTable, priority}, {&m_PurchaseTable, priority},
                {&m_Purchase2Table, priority},    {&m_PreviewSKUsTable, shared}, {&m_GroupingsTable, shared}};
            // All of the file or nothing: the date row (copied last) marks it merged only when all went in.
            SStDatabaseTransaction transaction(this);
            result = transaction.GetBeginResult();
            // The cue order's log counts the whole file as one change of the catalogue.
            if (result == SQLITE_OK)
                result = m_ChangeLog.SuspendTriggers();
            for (const auto& [table, tablePriority] : order) {
                if (result != SQLITE_OK)
                    break;
                result = table->CopyTable(identity.structure, tablePriority);
            }
            if (result == SQLITE_OK)
                result = m_MiscTable.CopyDateAndLicences(shared);
            if (result == SQLITE_OK)
                result = m_ChangeLog.ResumeTriggers();
            if (result == SQLITE_OK)
                result = transaction.Commit();
            else
                transaction.Rollback();
        }
    }
    const long detached = ExecuteCallback("DETACH DATABASE OTHER;");
    return result != SQLITE_OK ? result : detached;
}

// ---------------------------------------------------------------------------------------------------------
// Misc and the row callback

long SLibSQLDatabase::QueryMiscByCode(SString& data, const SString& code) const
{
    return m_MiscTable.Get(data, code, false);
}

long SLibSQLDatabase::SetMiscByCode(const SString& value, const SString& code) const
{
    return m_MiscTable.Set(value, code);
}

int SLibSQLDatabase::Callback(void* context, int columnCount, char** values, char** columnNames)
{
    const auto* info = static_cast<const SLibSQLCallbackContext*>(context);
    if (!info || !info->target || !values || !columnNames)
        return 0;
    if (info->kind == 2) {
        if (columnCount > 0 && values[0])
            static_cast<std::vector<long>*>(info->target)->push_back(std::atol(values[0]));
        return 0;
    }
    if (info->kind == 3) {
        SSQLRow row;
        for (int i = 0; i < columnCount; ++i)
            if (columnNames[i] && values[i])
                row[SString::FromUTF8(columnNames[i])] = SString::FromUTF8(values[i]);
        SLibraryInfo library;
        library.SetID(0);
        SetLibInfoValues(library, row);
        static_cast<std::vector<SLibraryInfo>*>(info->target)->push_back(library);
    }
    return 0;
}
