// SLibraryMgr: the one object through which the rest of the system reaches the music library: the library
// database, the cues and their records, the display records of the user interface and the music search.
//
// The main instance (Get) lives on the user-interface thread. It opens "Local.ovdb" in the libraries folder
// at start-up (the database recovers a damaged file by moving it aside and carrying the user's data over,
// and waits for a busy one; nothing is ever deleted) and announces library changes with broadcast message 12
// and these flags:
//   kReloadAllCues | kCueListsChanged (kLibraryChanged): every display record is reloaded, lists refresh;
//   kReloadSingleCues: the records of the pending cue ids are reloaded;
//   kCueListsChanged: lists refresh.
// The library worker runs a second instance in worker mode, which never records changes and has no display
// records; the two meet only in the worker's completion flag (atomic) and the keep-running flag.
//
// Search: scopes, categories with their value lists (the value 0 is "all"), free text and like-cue searches
// yield lists of cue ids; the tempo and intensity buckets are ranges shared by the value lists and the
// searches, so that a cue counted in a bucket is found by it.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "SChanges.h"
#include "SCueFile.h"
#include "SCueInfo.h"
#include "SErrorCodes.h"
#include "SLibSQLDatabase.h"
#include "SLibraryInfo.h"
#include "SLibraryVolumes.h"
#include "SLocation.h"
#include "SPurchaseInfo.h"
#include "SResult.h"
#include "SString.h"
#include "STempestoSupport.h"
#include "SUICueLibrary.h"

class SRunModeInfo;
class SStringPak;
class SVolume;

// A scope entry handed to the interface: label, scope id, on/off.
struct SStringIDValueContainer {
    SString label;
    long id = 0;
    bool on = false;
};

enum eTempoType : long { kTempoNone = 0, kTempoFirst = 1, kTempoLast = 12 };
enum eIntensityType : long { kIntensityNone = 0, kIntensityFirst = 1, kIntensityLast = 5 };

namespace juce {
class Component;
}

class SLibraryMgr : public SChanges {
public:
    static constexpr uint32_t kCueListsChanged = 0x800000;
    static constexpr uint32_t kReloadAllCues = 0x1000000;
    static constexpr uint32_t kReloadSingleCues = 0x2000000;
    static constexpr uint32_t kLibraryChanged = kReloadAllCues | kCueListsChanged;

    // The main instance, made on first use (user-interface thread only).
    static SLibraryMgr* Get();
    static void Destroy();
    ~SLibraryMgr() override;

    // Loads the remembered search types once and opens the database; true when it is usable. A first
    // failure is retried once (a file held by another program may have been let go); no file is deleted.
    bool Initialize();
    // For a tool that looks at the user's library beside the program: opens the libraries folder's database
    // as it stands and only reads it (no merge, upgrade, recovery or change, and no folder is made). False
    // when there is no database there or it does not open; why goes to the reason.
    bool InitializeReadOnly(SString& reason);
    bool IsDatabaseOpen() const { return m_Database.IsDatabaseOpen(); }
    eLibDBOpenStatus GetOpenStatus() const { return m_Database.GetOpenStatus(); }
    const SLibSQLDatabase& GetDatabase() const { return m_Database; }
    // Deletes the folder of downloaded store previews with everything in it; true when it is gone.
    bool ClearPreviewCache() const;

    eBroadcastMessage ChangeMessage() override { return kMsgLibrariesChanged; }

    // Creates the display records when there are none, then loads every cue into them.
    void CreateUILibrary();
    SUICueLibrary* GetUILibrary() const { return m_UILibrary.get(); }
    void RequestLoadUIObjects();
    void RequestLoadUIObject(long cueId);
    const std::set<long>& GetPendingCueIds() const { return m_PendingCueIds; }
    // The cue ids in the store cart, asked at each delivery; none until the online services set a source.
    void SetCartSource(std::function<std::list<long>()> source) { m_CartSource = std::move(source); }

    // The application's 100 ms tick: a finished worker run raises kLibraryChanged.
    void OnPeriodicalAction();
    // Raised by the worker when a run is complete; cleared by OnPeriodicalAction.
    static void ThreadWorkCompleted(bool complete);
    static bool IsThreadWorkComplete() { return s_bThreadWorkComplete.load(std::memory_order_acquire); }

    bool ImportDatabase(const SFileSpec& file);
    long BeginBulkSet() const { return m_Database.BeginTransaction(); }
    long EndBulkSet() const { return m_Database.EndTransaction(); }
    void SetThreadMode(bool worker) { m_Database.SetThreadMode(worker); }
    void SetProductTag(const SString& tag) { m_ProductTag = tag; }
    const SString& GetProductTag() const { return m_ProductTag; }

    bool AddBlacklistDriver(const SString& name) const { return m_Database.AddBlacklistDriver(name); }
    bool BlacklistDriverExists(const SString& name) const { return m_Database.QueryBlacklistDriverExists(name); }
    bool RemoveBlacklistDriver(const SString& name) const { return m_Database.RemoveBlacklistDriver(name); }
    void RemoveAllBlacklistDrivers() const { m_Database.ClearBlacklistDrivers(); }
    bool QueryBlacklistDrivers(std::vector<SString>& names) const { return m_Database.QueryBlacklistDrivers(names); }

    // One database update each; true when the database took it.
    bool SetLibOwned(long libraryId, bool owned) const;
    bool SetLicenseCode(long cueId, const SString& code) const;
    bool SetUserNotes(long cueId, const SString& notes) const;
    // The display record follows only when the database took the change.
    bool SetFavorite(long cueId, bool favorite);

    // ---- Cue lookups
    // False for id -1 (an empty name) or a failed query; a cue that does not exist gives true with an empty
    // record (id 0): look at the record's id.
    bool GetCueFromID(long cueId, SCueInfo& cue) const;
    bool GetCueFromCueName(const SString& name, SCueInfo& cue) const;
    // False also when no cue has a main file of that name.
    bool GetCueFromFileName(const SString& fileName, SCueInfo& cue) const;
    // Library id -1: the cues bought one by one.
    bool GetCueFromLibraryID(long libraryId, long cueId, SCueInfo& cue) const;
    bool GetCuesFromLibraryID(long libraryId, std::vector<SCueInfo>& cues) const;
    size_t GetAllPurchaseOptions(const SCueInfo& cue, std::vector<SPurchaseInfo>& offers) const;
    bool GetCuePurchaseInfo(long cueId, SPurchaseInfo& offer) const;
    bool GetContributorIds(eContributorType kind, long cueId, std::vector<long>& ids) const;
    bool GetContributors(eContributorType kind, long cueId, std::vector<SString>& names,
                         std::vector<SString>& affiliations, std::vector<SString>& shares) const;
    bool GetContributors(eContributorType kind, long cueId, SString& text) const;

    // ---- Tempo and intensity texts
    static eTempoType TempoToTempoID(float tempo);
    static eIntensityType IntensityToIntensityID(long intensity);
    static SString IntensityToString(long intensity);
    static void ConvertTempoValue(float tempo, SString& text);
    static SString TempoDisplayString(float tempo1, float tempo2, bool longForm);

    // ---- Search
    // The range of a bucket as the texts of a half-open range [low, high); the top bucket of a scale ends with
    // the scale (a tempo of 300, an intensity of 1000, both still in it), as TempoToTempoID and
    // IntensityToIntensityID count. Ids outside the tables leave the texts as they were.
    static void TempoIdToRange(long id, SString& low, SString& high);
    static void IntensityIdToRange(long id, SString& low, SString& high);
    // The bucket of a value, by the same ranges; 0 for none.
    static long TempoBucket(double tempo);
    static long IntensityBucket(long intensity);

    void GetScopeValues(std::vector<SStringIDValueContainer>& scopes) const;
    void SetScopeValues(const std::vector<SStringIDValueContainer>& scopes) const;
    eQueryCueType GetSearch1Types(const SCueIdList& scopes, SNameIdList& types) const;
    eQueryCueType GetSearch2Types(const SCueIdList& scopes, eQueryCueType type1, SNameIdList& types) const;
    bool GetSearch1Values(const SCueIdList& cues, eQueryCueType type, SNameIdList& values) const;
    bool GetSearch1Values(const STempestoSupport& support, eQueryCueType type, SNameIdList& values) const;
    bool GetSearch2Values(const SCueIdList& cues, eQueryCueType type1, long value1, eQueryCueType type2,
                          SNameIdList& values) const;
    bool GetSearch2Values(const STempestoSupport& support, eQueryCueType type1, long value1, eQueryCueType type2,
                          SNameIdList& values) const;
    bool GetDistinctWords(const SCueIdList& cues, eWordType kind, SNameIdList& values) const;
    bool GetDistinctIntensities(const SCueIdList& cues, SNameIdList& values) const;
    bool GetDistinctTempos(const SCueIdList& cues, SNameIdList& values) const;
    bool GetDistinctLibraries(const SCueIdList& cues, SNameIdList& values) const;
    bool GetDistinctContributors(const SCueIdList& cues, eContributorType kind, SNameIdList& values) const;

    bool GetCues(SCueIdList& cues, const SCueIdList& scopes, eQueryCueType type1, long value1, eQueryCueType type2,
                 long value2) const;
    bool GetCues(STempestoSupport& support, const SCueIdList& scopes, eQueryCueType type1, long value1,
                 eQueryCueType type2, long value2) const;
    bool GetCuesFromString(SCueIdList& cues, const SString& text, const SCueIdList& scopes) const;
    bool GetCuesFromString(STempestoSupport& support, const SString& text, const SCueIdList& scopes) const;
    bool GetCuesLikeCue(SCueIdList& cues, const SCueIdList& scopes, long cueId) const;
    bool GetCuesLikeCue(STempestoSupport& support, const SCueIdList& scopes, long cueId) const;
    long GetIdForSearchName(const SString& name, eQueryCueType type) const
    {
        return m_Database.GetIdForSearchName(name, type);
    }

    eQueryCueType GetRememberedSearch1Type() const { return m_Search1Type; }
    eQueryCueType GetRememberedSearch2Type() const { return m_Search2Type; }

    // ---- Storage locations and cue status (SLibraryMgrLocations.cpp)
    // Nothing here shows a message: a failure leaves its code and message key (or error context tag) in the
    // SResult for the interface thread to report.
    static constexpr int32_t kResultLibraryVolume = 4;     // "SM_CANT_BE_CDROM_PATH"
    static constexpr int32_t kResultCannotAddFolder = 5;   // "SM_CANT_ADD_SHARED_FOLDER"
    static constexpr int32_t kResultMissingSubFolder = 7;  // error -45, tag "SEfm" (shared) or "SEfn" (local)
    static constexpr int32_t kResultCommonSoundFolder = 8; // "LIBMGR_CANNOT_REMOVE_COMMON_SOUND_FOLDER"
    static constexpr int32_t kResultDefaultLocation = 9;   // "LIBMGR_CANNOT_REMOVE_TARGET_SOUND_FOLDER"
    // Filter bits of GetSupportSubFolders: which locations to leave out.
    static constexpr long kSkipOnline = 1, kSkipOffline = 2, kSkipWritable = 4, kSkipReadOnly = 8;

    // The volumes the manager sees (the mount table unless another list was set).
    void SetVolumeList(std::shared_ptr<const SLibraryVolumes> volumes);
    const SLibraryVolumes& GetVolumeList() const { return *m_Volumes; }

    // Without a database the common location alone; otherwise the database's locations (all or the online
    // ones; 0 on a failure), the common location with the application's common folder.
    size_t GetSupportLocations(bool onlineOnly, std::vector<SLocationInfo>& locations) const;
    size_t GetSupportSubFolders(eFolderLocation kind, long filter, std::vector<SFileSpec>& folders) const;
    void ConvertLocationsToSubFolders(eFolderLocation kind, const std::vector<SLocationInfo>& locations,
                                      std::vector<SFileSpec>& folders) const;
    // The folder of a kind of a location: the application's own for the common location, the kind's
    // sub-folder of a shared folder, a plain sound folder itself for sound files; empty otherwise. Nothing is
    // created.
    static SFileSpec GetLocationSubFolder(const SLocationInfo& location, eFolderLocation kind);
    // A file of library audio (extension "kds" in any case).
    static bool IsCueAudioFile(const SFileSpec& file);
    static SFileSpec FileInFolder(const SFileSpec& folder, const SString& name);
    bool AddSupportFolder(const SFileSpec& folder, bool temporary, SResult* result) const;
    bool AddSupportFolder(const SFileSpec& folder, bool plainFolder, bool temporary, SResult* result) const;
    bool RemoveLocation(const SLocationInfo& location, SResult* result) const;
    bool UpdateLocation(const SLocationInfo& location) const;
    bool SetDefaultLocation(SLocationInfo& location) const;
    bool IsDefaultLocation(const SLocationInfo& location) const;
    bool IsDefaultFolderShared() const;
    bool IsSupportFolder(const SFileSpec& folder) const;
    bool IsSharedFolder(const SFileSpec& folder) const;
    bool IsSharedFolderWritable(const SFileSpec& folder, bool useDatabase) const;
    bool IsAcceptableAsSharedFolder(const SFileSpec& folder) const;
    bool IsAcceptableAsDefaultFolder(const SFileSpec& folder, bool useDatabase) const;
    // The start-up check of every location but the common one: a location whose folder is gone is looked
    // for on the volume carrying its reference name; a temporary one still missing is removed, a permanent
    // one is marked offline and handed back in missing (the interface asks the user for it). True when a
    // location was removed.
    bool UpdateAllLocationsStatuses(std::vector<SLocationInfo>* missing = nullptr) const;
    // Checks a cue record's file once per record; a cue whose file is gone is looked for by its file name
    // in every online location. True when the record got a new location.
    bool VerifyAndUpdateCueStatus(SCueInfo& cue);
    bool UpdateUserInfoForLocationIdAndPath(long cueId, long locationId, const SFileSpec& path, bool notify);
    // Asked before the files of a purchased cue are deleted; true to go on. Without one such cues are kept.
    using SConfirmCue = std::function<bool(const SCueInfo&)>;
    // Deletes the audio files of the cues that the scope names (main track, layers, both); the cues whose
    // files were all deleted lose their location. True when every deletion succeeded.
    bool RemoveCues(std::vector<SCueInfo>& cues, SLibSQLDatabase::eScope scope, const SConfirmCue& confirm = {});
    bool RemoveCues(const SLibraryInfo& library, SLibSQLDatabase::eScope scope, const SConfirmCue& confirm = {});
    bool RemoveLibrary(SLibraryInfo& library);
    static bool ScopeIncludesLayers(SLibSQLDatabase::eScope scope);
    static bool ScopeIncludesMainTrack(SLibSQLDatabase::eScope scope);
    // The unstretched layer files of a multi-layer cue at its location: the cue's folder, each layer's file
    // name, the extension of the cue's file. Empty for a cue without a path or without layers; a layer whose
    // name is no plain file name (it would lead out of the cue's folder) is left out.
    size_t GetLayerPaths(const SCueInfo& cue, std::vector<SFileSpec>& paths) const;

    // ---- Buying (SLibraryMgrStore.cpp)
    // Opens the store's add-to-cart page for the cue in the store window (over parent, may be null); true
    // when the store answered (result below 128). While the default location's folder is offline nothing
    // opens: the user is told which folder ("LIBUSERDATA_DEFAULT_SUPPORT_OFFLINE") and false returned.
    bool PurchaseCue(const SCueInfo& cue, juce::Component* parent);
    // The store's licence upgrade page for the cue; true when the store answered.
    bool UpgradeCue(const SCueInfo& cue, juce::Component* parent);

    // ---- Library lookups (SLibraryMgrLookups.cpp)
    enum eEnablerType : long { kEnablerDatabase = 0, kEnablerDescription = 1, kEnablerIndex = 2, kEnablerAll = 3 };
    // The default location when it is online and writable, else the common location (with the application's
    // common folder), else an empty record.
    SLocationInfo GetDefaultLocation() const;
    SFileSpec GetDefaultFolder(bool* oldStyle = nullptr) const;
    SFileSpec GetDefaultSubFolder(eFolderLocation kind, bool* shared = nullptr) const;
    bool GetLocationByID(long id, SLocationInfo& location) const;
    bool GetLocationByPath(const SString& path, SLocationInfo& location) const;
    bool GetLibraryFromID(long libraryId, SLibraryInfo& library) const;
    bool GetLibraryFromVolume(const SVolume& volume, SLibraryInfo& library) const;
    bool GetLibraryFromVolumeName(const SString& volumeName, SLibraryInfo& library) const;
    size_t GetEnablerFiles(const SFileSpec& folder, std::vector<SFileSpec>& files, eEnablerType type) const;
    size_t GetLibrariesOwned(std::vector<SLibraryInfo>& libraries) const;
    // Library id -1: the cues bought one by one.
    unsigned long GetNumCuesForLibrary(long libraryId) const;
    unsigned long GetNumLocalCuesForLibrary(long libraryId) const;
    const SCueLibraryBase* GetLibrary() const { return m_UILibrary.get(); }
    bool GetFilesForCue(long cueId, SCueFileList& files) const;
    bool GetLayersForCue(long cueId, SCueFileList& files) const;
    bool GetFilesAndLayersForCue(long cueId, SCueFileList& files) const;
    bool GetLicenseFromCode(const SString& code, SString& text) const;
    bool GetLicenseLinkFromCode(const SString& code, SString& link) const;
    SString GetLicenseAgreementError() const;
    SString GetLicenseLinkError() const;
    bool GetOnePurchaseOption(long cueId, SPurchaseInfo& offer) const;
    // The record that stands for the cues bought online one by one: id -1, with its localized name and
    // description.
    void GetSinglesLibrary(SLibraryInfo& library) const;
    // Asks the store for the licences of all the user's music (a hidden store page), which it writes into
    // the library; the result is not kept.
    static void GetMusicLicenses();

    // ---- Copying cues (SLibraryMgrCopy.cpp)
    static constexpr short kCopyCancelled = kUserCanceledErr;
    // Asked when no media of a cue is mounted: true when the user mounted it (the search repeats), false to
    // cancel the whole copy.
    using SMediaRequest = std::function<bool(const SCueInfo&)>;
    short CopyCue(SCueInfo& cue, const SRunModeInfo* runMode, const SMediaRequest& askForMedia = {});
    short CopyCues(std::vector<SCueInfo>& cues, const SRunModeInfo* runMode, const SMediaRequest& askForMedia = {});
    short CopyCues(const SLibraryInfo& library, const SMediaRequest& askForMedia = {});
    // The user's working database "Local.ovdb" (any case) or one of its journals: a file that no copy or
    // install brings in or replaces (the synchronisation of shared locations passes over every "Local" file).
    static bool IsWorkingDatabaseFile(const SFileSpec& file);
    // Where a file record lies on the library's own media: its disc path "Volume:folder:...:" (or a plain
    // path) on the mounted volume that carries the volume's name, followed by the record's file name when
    // the disc path names a folder. Empty when no such volume is mounted.
    SFileSpec GetMediaPath(const SCueFile& record) const;

    // ---- Library worker and synchronisation (SLibraryMgrWorker.cpp)
    enum eSyncResult : long { kSyncFailed = -1, kSyncNothingCopied = 0, kSyncCopied = 1 };
    // Brings the local library databases up to date with the shared locations, merges them, restarts the
    // worker; always true.
    bool BuildWorkingLibraryFile(SResult* result);
    // The start-up step after the database is open: brings the locations up to date (see
    // UpdateAllLocationsStatuses), rebuilds the working database when a location was removed, loads the
    // display records and starts the worker. True when a location was removed.
    bool UpdateLocationsAndStartWorker(std::vector<SLocationInfo>* missing = nullptr);
    eSyncResult SynchronizeAllSupportOfType(const SString& type, eFolderLocation kind, SResult* result) const;
    eSyncResult SynchronizeSharedWithLocal(const SLocationInfo& location, eFolderLocation kind, const SString& type,
                                           SResult* result) const;
    // The number of files copied into the local folder.
    size_t SynchronizeFilesWithinFolders(const std::set<SString>& names, const SFileSpec& local,
                                         const SFileSpec& shared, bool copyBack) const;
    size_t GetSharedLocations(bool onlineOnly, std::vector<SLocationInfo>& locations) const;
    // Starts the worker (stopping a running one first) when the database lock lets the library manager work.
    void StartLibMgrThread();
    void UpdateAllCuePaths() { StartLibMgrThread(); }
    // Stops and joins a running worker.
    void StopLibMgrThread();
    bool IsLibMgrThreadRunning() const { return m_Worker.joinable(); }
    // The worker has been asked to stop (read by the worker between files).
    bool IsLibMgrThreadStopping() const { return !m_KeepRunning.load(std::memory_order_acquire); }
    // Stops the main instance's worker before another part of the program takes the database.
    static void PrepareForDatabaseLock();
    // The failure of the last worker run's synchronisation (code 0 when none), for the interface to report.
    static SResult GetWorkerResult();
    // Called by the worker's path pass before each file it looks at (tests stop the worker there).
    using SWorkerFileHook = std::function<void(const SFileSpec&)>;
    static void SetWorkerFileHook(SWorkerFileHook hook);

    // ---- Detection and installation (SLibraryMgrInstall.cpp)
    // Nothing here shows a dialog: the interface thread hands in the questions it asks the user. A question
    // left empty is answered no (no licence is accepted, no audio copied, no format chosen, no file picked).
    struct SInstallPrompts {
        // The licence of a library, by its name and text: true when the user accepts it.
        std::function<bool(const SString& libraryName, const SString& licence)> acceptLicence;
        // After a library was added: true to copy its audio into the default sound folder.
        std::function<bool(const SString& libraryName)> copyAudio;
        // A prepared drive: the message key and the format names; true to install.
        std::function<bool(const SString& messageKey, const std::vector<SString>& formats)> chooseFormat;
        // Nothing found on any volume: a library file the user picks (empty when cancelled).
        std::function<SFileSpec()> chooseEnablerFile;
        // Copying the audio of a library whose media is not mounted.
        SMediaRequest askForMedia;
    };
    // How a volume is examined: a drive prepared for installation (its root holds "Orvalon Files"), a
    // library drive (its root holds "Tenorfield Pro Files") or any other volume (its "Library Enablers").
    enum eVolumeKind : long { kOtherVolume = 0, kInstallationDrive = 1, kLibraryDrive = 2 };
    static constexpr int32_t kResultDefaultOffline = 10; // "LIBUSERDATA_DEFAULT_SUPPORT_OFFLINE", inserts: path, action
    static constexpr int32_t kResultAudioCopyFailed = 11; // the copy's code, tag "AdCp"
    static constexpr long kMigrateFromVersion3 = 0, kMigrateFromVersion4 = 1;

    static eVolumeKind ClassifyVolume(const SLibraryVolume& volume);
    // Examines every mounted volume; with askIfNone and nothing added, the user may pick a library file.
    // True when a library was added. A keepRunning flag that turns false stops the search before the next
    // volume.
    bool DetectNewLibraries(bool askIfNone, const SInstallPrompts& prompts, SResult* result,
                            const std::atomic<bool>* keepRunning = nullptr);
    bool DetectAndAddLibrary(const SLibraryVolume& volume, const SInstallPrompts& prompts, SResult* result);
    // Adds the library named by an enabler file or folder (or the given record) once the user accepted its
    // licence. A library database not yet known is merged only then, and only when it holds that library
    // alone.
    bool DetectAndAddLibrary(const SFileSpec& fileOrFolder, const SLibraryInfo* given, const SInstallPrompts& prompts,
                             SResult* result, const SRunModeInfo* runMode = nullptr);
    // Merges the library's database when the catalogue does not know it yet, copies its enabler files,
    // marks it owned and brings the shared locations' block and database files in. False for id 0 or a
    // database that holds more than this library (known library or not: nothing is copied or merged then).
    bool AddLibrary(SLibraryInfo& library, const SFileSpec& enablerPath);
    // Copies (or, without copy, deletes) the library's database and block file; a database that holds more
    // than this library is never copied (false).
    bool TransferEnablerFiles(const SLibraryInfo& library, bool copy, const SFileSpec* source,
                              const SFileSpec* target) const;
    bool IsLibraryVolume(const SLibraryVolume& volume) const;
    bool IsOrvalonCDLibrary(const SLibraryVolume& volume);
    // Installs a prepared drive's data folder (its encoding, libraries and sound-files folders).
    bool InstallOrvalonHD(const SFileSpec& driveFolder, const SInstallPrompts& prompts);
    static bool IsInstallingHD() { return s_bInstallingHD.load(std::memory_order_acquire); }
    // Carries an older version's user data (folders, owned libraries, favourites, notes) into the database.
    // A missing file counts as done; notes already in the database are never replaced, favourites only set.
    bool MigrateUserData(long type, const SRunModeInfo* runMode, SResult* result);
    bool MigrateUserDataFromTNR3(const SRunModeInfo* runMode, SResult* result)
    {
        return MigrateUserData(kMigrateFromVersion3, runMode, result);
    }
    bool MigrateUserDataFromTNR4(const SRunModeInfo* runMode, SResult* result)
    {
        return MigrateUserData(kMigrateFromVersion4, runMode, result);
    }
    // The library that comes with the program (SStarterLibrary), installed from its folder when no library is
    // owned yet: added as any library is (its licence is the program's own, so nobody is asked) and its audio
    // copied into the default sound-files folder. False when a library is owned already, the folder holds no
    // library or the library could not be added; also false when some audio could not be copied (the library
    // stays added).
    bool InstallStarterLibrary(const SFileSpec& folder, SResult* result);
    // Before Initialize at start-up: a libraries folder that holds no library database at all (a new user's)
    // gets the starter library's catalogue, as a program ships its catalogue, so that the library database
    // has a catalogue to be built from (an empty one does not open). True when it was copied.
    // A user who has the starter catalogue already gets the shipped one in its place when the shipped one is
    // newer (by the date it records), so that the opening merges the new catalogue under the same cue ids.
    static bool ProvideStarterCatalogue(const SFileSpec& folder);
    // At every start once the database is open: InstallStarterLibrary for a new user; for a user who owns the
    // starter library, its block file and audio from the folder where the installed block file differs (the
    // cues were blocked anew), and each of its cues found again at its location where the database has none
    // recorded. The user's favourites and notes stay. True when the library was installed or renewed.
    bool InstallOrRenewStarterLibrary(const SFileSpec& folder, SResult* result);
    // The start-up's migration: the version 4 file once per user (remembered in the user settings when it
    // succeeded).
    bool MigrateUserDataOnce(const SRunModeInfo* runMode, SResult* result);

protected:
    // The background updater and the library detection keep a second instance with a connection of its own.
    friend class SBackgroundUpdater;
    friend class SLibraryDetection;
    explicit SLibraryMgr(bool workerMode);
    SLibraryInfo CreateOnlinePurchaseLibrary() const;
    bool OpenDatabase(bool plainOpen);
    void HandleChange() override;
    bool GetSearchValuesBase(const SCueIdList& cues, eQueryCueType type, long exclude, SNameIdList& values) const;
    bool UpdateCueLocation(SCueInfo& cue);
    bool IsLibraryVolumeName(const SString& volumeName) const;
    bool GetLibraryFromEnablerName(const SString& name, SLibraryInfo& library) const;
    bool GetLibraryFromEnablerFile(const SFileSpec& file, SLibraryInfo& library);
    bool GetLibraryFromEnablerFolder(const SFileSpec& folder, SLibraryInfo& library);
    size_t CopyFilesWithVersionChecking(const std::vector<SFileSpec>& files, const SFileSpec& destination) const;
    // The path pass of the worker: every online location, last first, until keepRunning turns false; then
    // the ownership of libraries is recomputed. Always true.
    bool UpdatePathsForAllCues(const std::atomic<bool>& keepRunning);
    // Lists the location's audio files and, when the listing was complete, sets the paths of the cues they
    // name in one transaction (the location's other recorded paths are cleared). A pass stopped early
    // changes nothing. True when a file named a cue.
    bool UpdateUserInfoForFilesInLocation(const SLocationInfo& location, const std::atomic<bool>& keepRunning);
    // The worker thread's body.
    static void RunWorker(const std::atomic<bool>& keepRunning);

private:
    static bool IsSearchSoundFxOnly(const SCueIdList& scopes);
    SString Text(const char* key) const;
    SString CategoryLabel(eQueryCueType type, bool soundFxOnly) const;
    eQueryCueType SearchTypes(const SCueIdList& scopes, eQueryCueType type1, bool second, SNameIdList& types) const;

    SLibSQLDatabase m_Database;
    // The licence error text of an instance that has no string package of its own (one on a worker thread).
    SString m_LicenseErrorText;
    std::unique_ptr<SUICueLibrary> m_UILibrary;
    SString m_ProductTag;
    std::unique_ptr<SStringPak> m_Strings;
    std::set<long> m_PendingCueIds;
    std::function<std::list<long>()> m_CartSource;
    mutable eQueryCueType m_Search1Type = kQueryNone;
    mutable eQueryCueType m_Search2Type = kQueryNone;

    bool IsSubNamePresent(const SString& name) const;
    bool CanAddFolder(const SFileSpec& folder, bool plainFolder) const;
    static bool IsSharedStructurePresent(const SFileSpec& folder);

    std::shared_ptr<const SLibraryVolumes> m_Volumes = std::make_shared<SMountedVolumes>();
    std::thread m_Worker;
    std::atomic<bool> m_KeepRunning{false};

    static std::unique_ptr<SLibraryMgr> s_pInstance;
    static bool s_bClassInitialized;
    static std::atomic<bool> s_bThreadWorkComplete;
    static std::atomic<bool> s_bInstallingHD;
};
