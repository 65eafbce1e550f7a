// SLibSQLDatabase: the library database, one SQLite file "Local.ovdb" in the library folder holding the
// catalogue of every cue, library, file, word, contributor and purchase option, and the user's own data:
// favourites, notes, ownership, licence codes, where each cue's files lie, the storage locations and the
// blacklist of audio drivers.
//
// The catalogue is never edited by hand: Update rebuilds it by merging the "*.ovdb" files below the library
// folder (Master.ovdb first, the per-library databases after it) into the local file. The user's tables
// (UserCueInfo, UserLibInfo, Locations, the Misc row "DefaultLocation", BlacklistDrivers) survive every
// rebuild, every upgrade and every failure to open:
// - a file held by another program is waited for and then left alone (kLibDBOpenBusy);
// - a file written by a newer version is opened read-only (kLibDBOpenNewer): queries work, changes fail
//   with SQLite's result 8 (read-only), nothing is merged; so is a file on a volume, or in a folder, that
//   takes no writes (kLibDBOpenReadOnly);
// - an upgrade runs in one transaction with its version stamp and finds what an attempt stopped half-way
//   left, so a start stopped at any write leaves a file that the next start opens; an upgrade that fails for
//   want of space (or of a working drive) leaves the file as it was and fails the opening (GetLastFailure);
// - a file that cannot be read, fails SQLite's check, or is not a library database this version can
//   upgrade is moved aside under a dated name beside it (GetMovedAsideFile) and a new file is made, into which
//   the user's tables are carried from the old one as far as they can be read (kLibDBOpenRecovered);
// - a catalogue that fails verification is merged again, never deleted.
//
// A rebuild merges the files into a staged catalogue beside the local file, and only a complete one that
// verifies replaces the local catalogue, in one transaction: a file that fails half-way (a damaged master, a
// full disk) leaves the old catalogue whole, dates and all, and the next start tries again. ImportDatabase
// copies one file in one transaction; only a file merged completely records its date. The date rules: a file
// whose date the local file holds already is skipped; a file newer than the master replaces rows with the
// same key; any other file only adds rows. What libraries share (words, contributors, preview codes,
// groupings, licence texts) only the master replaces: a library's own database adds to it.
//
// Results: operations returning long give SQLite's result code of their last statement (0 success) and 1 for
// a failed precondition (not open, a missing file, an id below 1). Every value from outside reaches SQLite as
// a bound value, and ids go into statement texts only as formatted integers.
//
// Threads: each object is one connection used by one thread; the user interface's library manager and the
// library worker each have their own, and SQLite's file locks with the retries of SetThreadMode arbitrate.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "SCueFile.h"
#include "SCueInfo.h"
#include "SDateTime.h"
#include "SFileSpec.h"
#include "SLibSQLChangeLog.h"
#include "SLibSQLCueOrder.h"
#include "SLibSQLTables.h"
#include "SLibSQLTextIndex.h"
#include "SLibraryInfo.h"
#include "SLocationInfo.h"
#include "SPurchaseInfo.h"
#include "SSQLDatabase.h"
#include "SString.h"

// What the last OpenAndCheckStructure found.
enum eLibDBOpenStatus {
    kLibDBNotOpened = 0,
    kLibDBOpenOK = 1,        // the file was usable (and is upgraded when it was older)
    kLibDBOpenCreated = 2,   // there was no file: a new one was made
    kLibDBOpenRecovered = 3, // the old file was moved aside and the user's tables carried into a new one
    kLibDBOpenNewer = 4,     // written by a newer version: open read-only
    kLibDBOpenBusy = 5,      // another program holds the file: nothing was changed, the database is closed
    kLibDBOpenFailed = 6,    // the file could be neither opened nor made, nor upgraded; nothing was deleted
    kLibDBOpenReadOnly = 7,  // the file or its folder cannot be written (a read-only volume): open read-only
};

// Contributor kinds of the contributor queries.
enum eContributorType {
    kContributorAll = 0,
    kContributorComposer = 1,
    kContributorPublisher = 2,
};

// Word kinds of the word queries.
enum eWordType {
    kWordAll = 0,
    kWordInstrument = 1,
    kWordKey = 2,
    kWordStyle = 3,
    kWordKeyOrStyle = 4,
    kWordSeries = 5,
    kWordProject = 6,
};

// Criteria of the cue search; the value id 0 always means every value.
enum eQueryCueType {
    kQueryNone = 0,
    kQueryInstrument = 1,
    kQueryIntensity = 2,
    kQueryTempo = 3,
    kQueryKeyword = 4,
    kQueryStyle = 5,
    kQueryLibrary = 6,
    kQueryComposer = 7,
    kQueryFavorites = 8,
    kQueryReleaseDate = 9,
    kQueryCueId = 10,
    kQueryNoCriterion = 11,
    kQuerySeries = 12,
    kQueryProject = 13,
};

// Scopes of the cue search.
enum eQueryScopeValue {
    kScopeOwned = 1,
    kScopeStore = 2,
    kScopeProductionMusic = 3,
    kScopeOtherMusic = 4,
    kScopeSoundFx = 5,
    kScopeConsumer = 9,
};

using SCueIdList = std::vector<long>;
using SNameIdList = std::vector<std::pair<SString, long>>;

class SLibSQLDatabase : protected SSQLDatabase {
public:
    static constexpr long kStructureVersion = 11;
    static constexpr long kMinorVersion = 4;
    static constexpr long kOldestStructure = 9;

    SLibSQLDatabase();
    ~SLibSQLDatabase() override;

    using SSQLDatabase::BeginTransaction;
    using SSQLDatabase::EndTransaction;
    using SSQLDatabase::GetDatabaseFile;
    using SSQLDatabase::GetLastError;
    using SSQLDatabase::IsDatabaseOpen;
    using SSQLDatabase::RollbackTransaction;
    using SSQLDatabase::SetBusyTimeout;
    // As SSQLDatabase's; the free-text search uses its index again only after OpenAndCheckStructure. A file
    // of a newer structure is opened read-only (IsReadOnly), as OpenAndCheckStructure does.
    long Open(const SFileSpec& file) const;
    // As Open, and the connection only reads (IsReadOnly): a look at a file that must stay as it is.
    long OpenReadOnly(const SFileSpec& file) const;
    long Create(const SFileSpec& file, bool replace) const;
    void Close() const;

    // Opens the local database, creating, upgrading or recovering it as the class comment says. rebuild is
    // set to true when the catalogue must be merged anew (never to false). False when the database is not
    // usable: busy, or neither openable nor creatable (GetOpenStatus tells which).
    bool OpenAndCheckStructure(const SFileSpec& file, bool& rebuild);
    eLibDBOpenStatus GetOpenStatus() const { return m_OpenStatus; }
    // Where the last recovery put the old file; empty when none was moved.
    SFileSpec GetMovedAsideFile() const { return m_MovedAside; }
    bool IsReadOnly() const { return m_ReadOnly; }
    // SQLite's code of what last failed in opening, upgrading or merging (SQLITE_FULL for a full disk); 0 when
    // nothing failed since OpenAndCheckStructure began.
    long GetLastFailure() const { return m_LastFailure; }
    // Whether the last Update found a master database in the library folder that could not be read or
    // merged; the catalogue in use was then kept as it was.
    bool IsMasterDamaged() const { return m_MasterDamaged; }
    // Whether the free-text search narrows its rows through the text index (SLibSQLTextIndex): made, filled
    // or found complete by OpenAndCheckStructure.
    bool HasTextIndex() const { return m_TextIndexReady; }
    // Whether the searches keep the order and scopes of all cues between searches (SLibSQLCueOrder): on
    // unless switched off. Off, each search is one statement that looks up the links of every cue it finds
    // and sorts them by name, with the same results.
    void SetCueOrderEnabled(bool enabled) const;
    // Reads the cue order now (when it is on and not current), so that the next search does not: the
    // library manager's start-up does it for the user interface's connection. SQLITE_OK when there is
    // nothing to read.
    long PrepareSearches() const;
    // How many times this connection has read the cue order, and brought it up to date from the change log.
    size_t GetCueOrderReadCount() const { return m_CueOrder.AssignCount(); }
    size_t GetCueOrderUpdateCount() const { return m_CueOrder.UpdateCount(); }

    // Merges the databases of the library folder (the folder of the local file) when force is true or one
    // of them is newer than what was merged; then verifies the tables, merging once more when that fails.
    // True when the tables verify.
    bool Update(bool force);
    // Merges one database file; true when it was merged (or had been already).
    bool ImportDatabase(const SFileSpec& file);
    // Reads the library whose block file name is enablerName from a library database file without merging
    // anything (the record's owned flag stays false). SQLITE_OK with id 0 when the file has no such library.
    // With licence, the text of the library's purchase licence code in the file comes along (empty when none):
    // the licence shown before the library is added.
    long QueryLibInFile(SLibraryInfo& library, const SFileSpec& file, const SString& enablerName,
                        SString* licence = nullptr) const;
    // Whether a library's own database file holds that library's rows alone: one library row (the given id),
    // and links, cues, file records, word and contributor links and offers of that library and its cues
    // only, and no cue that the catalogue already files under another library. SQLITE_OK when it does,
    // SQLITE_CONSTRAINT when it holds anything else, another code when it cannot be read.
    long CheckLibraryDatabase(const SFileSpec& file, long libraryId) const;
    // Merges the database file of one library, and only when CheckLibraryDatabase finds it holds that
    // library's rows alone (nothing is merged otherwise).
    long ImportLibraryDatabase(const SFileSpec& file, long libraryId);

    // false: the user interface's connection (10 retries 10 ms apart, 1 s busy timeout); true: the worker's
    // (5 retries 250 ms apart, 5 s).
    // The user interface's connection also keeps up to 64 MB of the file in its page cache
    // (kSearchCachePragma).
    void SetThreadMode(bool worker);
    // How long SQLite waits for the other connections' writes on a worker's or the interface's connection.
    static long BusyTimeoutMs(bool worker) { return worker ? 5000 : 1000; }
    static const char* const kSearchCachePragma;
    bool GetThreadMode() const { return m_WorkerThread; }

    long QueryMiscByCode(SString& data, const SString& code) const;
    long SetMiscByCode(const SString& value, const SString& code) const;

    // ---- Libraries
    long QueryLibById(SLibraryInfo& library, long id) const;
    // Case-insensitive, exact (no wildcards): the name is a name, not a pattern.
    long QueryLibByEnablerName(SLibraryInfo& library, const SString& name) const;
    // Exact, then, when nothing was found and the name is longer than 8 characters, a volume name that
    // begins with it.
    long QueryLibByVolumeName(SLibraryInfo& library, const SString& name) const;
    long QueryLibsOwned(std::vector<SLibraryInfo>& libraries, bool emptyFirst) const;
    long SetLibOwned(long libraryId, bool owned) const;
    // Ownership of libraries from the cues found owned (run by the library worker).
    long SetLibsOwnedBasedOnCuesOwned() const;
    long QueryLibsForCues(SNameIdList& libraries, const SCueIdList& cues) const;

    // ---- Locations
    long AddLocation(const SLocationInfo& location) const;
    long UpdateLocation(const SLocationInfo& location) const;
    long RemoveLocation(long locationId) const;
    long RemoveLocation(const SLocationInfo& location) const { return RemoveLocation(location.GetID()); }
    long ClearUserInfoPathForLocation(long locationId) const;
    long SetDefaultLocation(long locationId) const;
    long QueryLocationById(SLocationInfo& location, long id) const;
    long QueryLocationByDefault(SLocationInfo& location) const;
    long QueryLocationByPath(SLocationInfo& location, const SString& path) const;
    // Case-insensitive, exact (no wildcards).
    long QueryLocationByRefName(SLocationInfo& location, const SString& name) const;
    long QueryLocations(std::vector<SLocationInfo>& locations) const;
    long QueryLocationOnline(std::vector<SLocationInfo>& locations) const;
    long QueryLocationByOldStyle(std::vector<SLocationInfo>& locations, bool oldStyle) const;
    long QueryLocationByOldStyleOnline(std::vector<SLocationInfo>& locations, bool oldStyle) const;

    // ---- The user's data per cue
    long SetFavorite(long cueId, bool favorite) const;
    long SetUserNotes(long cueId, const SString& notes) const;
    long SetLicenseCode(long cueId, const SString& code) const;
    // The stored licence code of every cue of the catalogue, by cue id (empty where none is stored).
    long QueryLicenseCodes(std::unordered_map<long, SString>& codes) const;
    // With a location above 0 the cue becomes owned (boughtSingly marks a cue bought on its own; a mark set
    // before stays); otherwise
    // clearOwnership clears both flags, or only the location and the path change.
    long SetLocationIdAndPath(long cueId, long locationId, const SFileSpec& path, bool clearOwnership,
                              bool boughtSingly = false) const;

    // ---- Purchases (appended to the vector)
    long QueryPurchaseById(std::vector<SPurchaseInfo>& offers, long cueId, double minimumPrice) const;
    long QueryPurchase2ById(std::vector<SPurchaseInfo>& offers, long cueId, double minimumPrice) const;
    long QueryPurchase2CueById(SPurchaseInfo& offer, long cueId) const;

    // ---- Contributors
    long QueryContributorsForCue(std::vector<long>& ids, eContributorType kind, long cueId) const;
    long QueryContributorsForCue(std::vector<SString>& names, std::vector<SString>& affiliations,
                                 std::vector<SString>& shares, eContributorType kind, long cueId) const;
    // One line per contributor: name, " (affiliation)", " share\n".
    long QueryContributorsForCue(SString& text, eContributorType kind, long cueId) const;
    long QueryContributorsForCues(SNameIdList& contributors, eContributorType kind, const SCueIdList& cues) const;

    // ---- Value lists of sets of cues (through the cue order when it is on and knows every cue of the list)
    long QueryWordsForCues(SNameIdList& words, eWordType kind, const SCueIdList& cues) const;
    long QueryIntensityForCues(std::vector<long>& intensities, const SCueIdList& cues) const;
    // The distinct high tempos (Tempo2) as real numbers; cues without one are left out.
    long QueryTemposForCues(std::vector<double>& tempos, const SCueIdList& cues) const;

    // ---- Cues
    // The category search: up to two criteria (a null first value text adds no clause) within the scopes.
    // Word, library, composer and cue-id criteria take an integer id; intensity and tempo a low and a high
    // number, searched as the half-open range low <= value < high (no high text: no upper bound).
    // Ids ordered by cue name.
    long QueryCuesBy(SCueIdList& ids, const SCueIdList& scopes, eQueryCueType type1, const SString* value1a,
                     const SString* value1b, eQueryCueType type2, const SString* value2a, const SString* value2b) const;
    // The free-text search over cue name, library name, description, words, contributor names and notes,
    // with the codes T (tempo), I (intensity), L (like cue), C and Q (cue id) followed by a number: all words
    // in one field first; when that finds nothing, any word in any field.
    long QueryCuesByString(SCueIdList& ids, const SString& text, const SCueIdList& scopes) const;
    // Cues sharing more than five words with the cue (each word once, whatever the number of libraries a cue
    // is in), most shared first, then by name.
    long QueryCuesLikeCue(SCueIdList& ids, const SCueIdList& scopes, long cueId) const;
    // The id of the word, library or composer ("Last, First") shown by the text (matched as it stands,
    // without regard to case); -1 when there is none.
    long GetIdForSearchName(const SString& name, eQueryCueType type) const;
    static bool IsValueInList(const SCueIdList& scopes, eQueryScopeValue value);

    // The record of a cue; a cue that is not found leaves the record unchanged with result 0.
    long QueryCueById(SCueInfo& cue, long cueId) const;
    long QueryCueByCueName(SCueInfo& cue, const SString& name) const;
    // The cue whose main file has the name (without regard to case); 0 with id 0 when none.
    long QueryCueIdByFileName(long& cueId, const SString& fileName) const;
    long QueryCuesByLibraryId(std::vector<SCueInfo>& cues, long libraryId) const;
    long QueryCuesBySingles(std::vector<SCueInfo>& cues) const;
    // Which files of a cue: the main track, the layers, both.
    enum eScope { kMainTrack = 0, kLayers = 1, kMainAndLayers = 2 };
    // The file records of a cue (the vector is emptied first): highest rate class first, then by order
    // number, so main files come before the layers of their rate and layers keep their order.
    long QueryFilesForCue(SCueFileList& files, long cueId, eScope scope) const;
    unsigned long QueryNumCuesByLibraryId(long libraryId) const;
    unsigned long QueryNumCuesBySingles() const;
    unsigned long QueryNumLocalCuesByLibraryId(long libraryId) const;
    unsigned long QueryNumLocalCuesBySingles() const;

    // The display records of every cue, or of one cue, through the collection's AddOrUpdateCue; a cue in
    // several libraries is named by an owned library first, then one that is not hidden.
    long LoadCueLibraryAllCues(SCueLibraryBase& library) const;
    long LoadCueLibraryByCueID(SCueLibraryBase& library, long cueId) const;

    // ---- Audio drivers that failed
    bool AddBlacklistDriver(const SString& name) const;
    bool RemoveBlacklistDriver(const SString& name) const;
    void ClearBlacklistDrivers() const;
    bool QueryBlacklistDriverExists(const SString& name) const;
    bool QueryBlacklistDrivers(std::vector<SString>& names) const;

protected:
    long CopyDatabase(const SFileSpec& file);
    bool CopyDatabases(const std::vector<SFileSpec>& files);
    void GetDatabasesInFolder(const SFileSpec& folder, std::vector<SFileSpec>& files) const;
    bool NeedToUpdateDatabase(std::vector<SFileSpec>& files);
    bool CreateTables() const;
    bool UpdateTables(long structure) const;
    bool VerifyTables() const;
    void ClearNonUserTables() const;
    long GetStructureVersion() const;
    long GetMinorVersion() const;

    // Row callback of ExecuteCallback; the context is a SLibSQLCallbackContext. Kind 2 appends the first
    // value of each row to a std::vector<long>; kind 3 appends a library record per row to a
    // std::vector<SLibraryInfo>.
    static int Callback(void* context, int columnCount, char** values, char** columnNames);

    // The tables in the order of creation, upgrade and verification.
    std::vector<const SLibSQLTable*> AllTables() const;

private:
    struct Identity;

    // Upgrades from structure 9 or 10 to 11 (one transaction); the result of the failing step.
    long UpgradeStructure(long structure) const;
    // An upgrade that failed: the file stays for a later start when the machine is at fault, else it is
    // recovered like a damaged one.
    bool UpgradeFailed(const SFileSpec& file, long result, bool& rebuild);
    // Whether a change of the file can be made at all (it and its folder take writes).
    bool CanWrite() const;
    bool HasStatistics() const;
    // CreateTables with the code of the table that failed.
    long CreateAllTables() const;
    // Deletes the dates of the merged files from Misc (inside an upgrade's transaction).
    long ForgetMergedDates() const;
    // Where a merge stages its catalogue: beside the local file, named after it, never taken as a catalogue.
    SFileSpec GetStagingFile() const;
    // Replaces the catalogue tables by those of the staged file, in one transaction.
    long TakeStagedCatalogue(const SFileSpec& staging);
    long ClearCatalogue() const;

    // Every statement that would change the file fails from now on (SQLite's result 8).
    void MakeReadOnly() const;
    enum class Readable { Yes, Busy, No };

    Readable CheckReadable(long& structure) const;
    bool RecoverInto(const SFileSpec& file, bool& rebuild);
    bool CreateNew(const SFileSpec& file, bool& rebuild);
    void CarryUserTables(const SFileSpec& from) const;
    long UpgradeMinorVersion(long minor, bool& rebuild) const;
    void ReadIdentity(Identity& identity) const;
    bool Merge(const std::vector<SFileSpec>& files);
    long QueryLib(SLibraryInfo& library, const char* condition, const SSQLParams& params) const;
    long QueryLocation(SLocationInfo& location, const char* sql, const SSQLParams& params) const;
    long QueryLocationList(std::vector<SLocationInfo>& locations, const char* sql) const;
    long RunPurchaseQuery(const char* sql, const SSQLParams& params, std::vector<SPurchaseInfo>& offers) const;
    long QueryContributorRows(SSQLRowList& rows, eContributorType kind, long cueId) const;
    long QueryContributorsForCue(SString* text, std::vector<SString>* names, std::vector<SString>* affiliations,
                                 std::vector<SString>* shares, eContributorType kind, long cueId) const;
    bool BlacklistTableExists() const;

    static void SetLibInfoValues(SLibraryInfo& library, const SSQLRow& row);
    static void SetCueInfoValues(SCueInfo& cue, const SSQLRow& row);
    long QueryCue(SCueInfo& cue, const char* condition, const SSQLParams& params) const;
    long QueryCueList(std::vector<SCueInfo>& cues, const char* idQuery, const SSQLParams& params) const;
    long QueryCuesByString(SCueIdList& ids, const SString& text, const SCueIdList& scopes, const char* fieldJoiner,
                           const char* wordJoiner) const;
    long QueryCuesByCode(SCueIdList& ids, const SString& upper, const SCueIdList& scopes, bool& isCode) const;
    // The cue order as of now, read again when the database changed since it was read; null when it is
    // switched off or cannot be read. Called inside the transaction of the search that uses it.
    const SLibSQLCueOrder* CurrentCueOrder() const;
    long ReadCueOrder() const;
    // Applies the change log's changes of ownership since the order's position; an error when they cannot be
    // applied (the order is then read whole).
    long UpdateCueOrder(const SLibSQLCueOrder::Stamp& stamp) const;
    long ReadWholeCueOrder(const SLibSQLCueOrder::Stamp& stamp) const;
    SLibSQLCueOrder::Stamp CueOrderStamp() const;
    // Runs a change of user data that the cue order does not hold (favourite, notes, licence code of a
    // cue): an order that was current before stays current, instead of being read again by the next search.
    long ExecuteOutsideCueOrder(const char* sql, const SSQLParams& params) const;
    static void SetLocationInfoValues(SLocationInfo& location, const SSQLRow& row);
    // Whether every id of the list is a cue of the order (the value lists are then counted from it), and the
    // list's cues as a set of the order.
    static bool IsOrderedList(const SLibSQLCueOrder& order, const SCueIdList& cues);
    static SLibSQLCueOrder::Selection SelectionOf(const SLibSQLCueOrder& order, const SCueIdList& cues);

    SMiscTable m_MiscTable;
    SCuesTable m_CuesTable;
    SLibsTable m_LibsTable;
    SLinksTable m_LinksTable;
    SFilesTable m_FilesTable;
    SWordsTable m_WordsTable;
    SWordLinksTable m_WordLinksTable;
    SContribsTable m_ContribsTable;
    SContribLinksTable m_ContribLinksTable;
    SPurchaseTable m_PurchaseTable;
    SPurchase2Table m_Purchase2Table;
    SPreviewSKUsTable m_PreviewSKUsTable;
    SUserCueInfoTable m_UserCueInfoTable;
    SUserLibInfoTable m_UserLibInfoTable;
    SLocationsTable m_LocationsTable;
    SGroupingsTable m_GroupingsTable;
    SLibSQLTextIndex m_TextIndex;
    SLibSQLChangeLog m_ChangeLog;
    mutable bool m_TextIndexReady = false;
    mutable SLibSQLCueOrder m_CueOrder;
    mutable bool m_CueOrderEnabled = true;
    // The order took changes of this connection that were not committed yet.
    mutable bool m_CueOrderUncommitted = false;
    SDateTime m_MasterDate;
    bool m_WorkerThread = false;
    mutable bool m_ReadOnly = false;
    eLibDBOpenStatus m_OpenStatus = kLibDBNotOpened;
    SFileSpec m_MovedAside;
    long m_LastFailure = 0;
    bool m_MasterDamaged = false;
};

// The context of SLibSQLDatabase::Callback.
struct SLibSQLCallbackContext {
    int kind = 0;
    void* target = nullptr;
};
