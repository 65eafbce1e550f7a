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
// yield lists of cue ids; the tempo and intensity buckets are half-open ranges shared by the value lists and
// the searches, so that a cue counted in a bucket is found by it.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "SChanges.h"
#include "SCueInfo.h"
#include "SLibSQLDatabase.h"
#include "SPurchaseInfo.h"
#include "SString.h"
#include "STempestoSupport.h"
#include "SUICueLibrary.h"

class SStringPak;

// A scope entry handed to the interface: label, scope id, on/off.
struct SStringIDValueContainer {
    SString label;
    long id = 0;
    bool on = false;
};

enum eTempoType : long { kTempoNone = 0, kTempoFirst = 1, kTempoLast = 12 };
enum eIntensityType : long { kIntensityNone = 0, kIntensityFirst = 1, kIntensityLast = 5 };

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
    bool IsDatabaseOpen() const { return m_Database.IsDatabaseOpen(); }
    eLibDBOpenStatus GetOpenStatus() const { return m_Database.GetOpenStatus(); }
    const SLibSQLDatabase& GetDatabase() const { return m_Database; }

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
    bool GetCueFromID(long cueId, SCueInfo& cue) const;
    bool GetCueFromCueName(const SString& name, SCueInfo& cue) const;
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
    // The half-open range [low, high) of a bucket as texts; the top bucket has no upper bound (empty high
    // text). Ids outside the tables leave the texts as they were.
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

protected:
    explicit SLibraryMgr(bool workerMode);
    bool OpenDatabase(bool plainOpen);
    void HandleChange() override;
    bool GetSearchValuesBase(const SCueIdList& cues, eQueryCueType type, long exclude, SNameIdList& values) const;

private:
    static bool IsSearchSoundFxOnly(const SCueIdList& scopes);
    SString Text(const char* key) const;
    SString CategoryLabel(eQueryCueType type, bool soundFxOnly) const;
    eQueryCueType SearchTypes(const SCueIdList& scopes, eQueryCueType type1, bool second, SNameIdList& types) const;

    SLibSQLDatabase m_Database;
    std::unique_ptr<SUICueLibrary> m_UILibrary;
    SString m_ProductTag;
    std::unique_ptr<SStringPak> m_Strings;
    std::set<long> m_PendingCueIds;
    std::function<std::list<long>()> m_CartSource;
    mutable eQueryCueType m_Search1Type = kQueryNone;
    mutable eQueryCueType m_Search2Type = kQueryNone;

    static std::unique_ptr<SLibraryMgr> s_pInstance;
    static bool s_bClassInitialized;
    static std::atomic<bool> s_bThreadWorkComplete;
};
