/*
 * Opens the library database, keeps the interface's display records in step with it and answers
 * cue lookups and tempo or intensity texts. Initialize has to succeed before the lookups can find
 * anything, and CreateUILibrary before changes reach display records. A change is first noted as
 * flags and pending cue ids, and HandleChange then reloads from the database what they name. The
 * worker reports through one static atomic flag, which the periodic tick on the interface side
 * turns into an ordinary library change. In worker mode there are no display records, so the steps
 * that feed them fall through.
 */
#include "SLibraryMgr.h"

#include <cmath>
#include <cstdio>

#include <sqlite3.h>

#include "SFileOps.h"
#include "SLocation.h"
#include "SStringPak.h"
#include "SText.h"
#include "SUserPrefs.h"

std::unique_ptr<SLibraryMgr> SLibraryMgr::s_pInstance;
bool SLibraryMgr::s_bClassInitialized = false;
std::atomic<bool> SLibraryMgr::s_bThreadWorkComplete{false};

SLibraryMgr* SLibraryMgr::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SLibraryMgr(false));
    return s_pInstance.get();
}

void SLibraryMgr::Destroy()
{
    s_pInstance.reset();
    // With the flag down, the Initialize of the next instance reads the remembered search types
    // again; otherwise they would stay at kQueryNone.
    s_bClassInitialized = false;
}

SLibraryMgr::SLibraryMgr(bool workerMode) : SChanges(workerMode)
{
    // The worker's instance shows no text and must not touch the string database from its thread.
    if (SText* text = workerMode ? nullptr : SText::Get())
        m_Strings = text->GetStringPak("Cross\\LibraryMgr\\SLibraryMgr");
}

SLibraryMgr::~SLibraryMgr()
{
    // The worker is joined before anything else is torn down: a std::thread that is still joinable
    // when it is destroyed ends the program.
    StopLibMgrThread();
    if (!IsMyChangesDisabled()) {
        // kQueryNone is the initial value of the member, so an instance that never got a search
        // type leaves the stored preference alone.
        if (m_Search1Type != kQueryNone)
            SUserPrefs::Get()->SetSearch1Type(m_Search1Type);
        if (m_Search2Type != kQueryNone)
            SUserPrefs::Get()->SetSearch2Type(m_Search2Type);
    }
    m_UILibrary.reset();
    m_Database.Close();
}

SString SLibraryMgr::Text(const char* key) const
{
    // Without a string package, as in worker mode, the key itself serves as the text.
    return m_Strings ? m_Strings->GetString(key) : SString::FromUTF8(key);
}

bool SLibraryMgr::Initialize()
{
    if (!s_bClassInitialized) {
        m_Search1Type = static_cast<eQueryCueType>(SUserPrefs::Get()->GetSearch1Type());
        m_Search2Type = static_cast<eQueryCueType>(SUserPrefs::Get()->GetSearch2Type());
        s_bClassInitialized = true;
    }
    // The database waits for a busy file and recovers a damaged one itself; one more attempt covers a file
    // that another program let go of only after that wait.
    return OpenDatabase(false) || OpenDatabase(false);
}

bool SLibraryMgr::InitializeReadOnly(SString& reason)
{
    SLocation* location = SLocation::Get();
    const SFileSpec common = location->GetFolder(kFolderCommonData);
    // The user's folders of libraries, block files and audio, where they exist (SetFolder would make them).
    for (const eFolderLocation kind : {kFolderLibraries, kFolderEncoding, kFolderSoundFiles}) {
        const SFileSpec folder = location->GetFolderNoCreate(common, kind);
        if (folder.IsValid() && folder.Exists())
            location->SetFolder(kind, folder);
    }
    const SFileSpec folder = location->GetFolderNoCreate(common, kFolderLibraries);
    const SFileSpec file = FileInFolder(folder, SString(u"Local.ovdb"));
    // Checked before the open so that a missing database gets a reason of its own instead of the
    // open's error text.
    if (!file.Exists()) {
        reason = SString(u"there is no library database ") + file.GetPath();
        return false;
    }
    if (m_Database.OpenReadOnly(file) != SQLITE_OK) {
        // The error text is read before Close, while it still belongs to the failed open.
        reason = file.GetPath() + SString(u": ") + m_Database.GetLastError();
        m_Database.Close();
        return false;
    }
    return true;
}

bool SLibraryMgr::ClearPreviewCache() const
{
    const SFileSpec folder = SLocation::Get()->GetFolder(kFolderPreviews);
    if (!folder.IsValid())
        return false;
    SFileOps operation(std::vector<SFileSpec>{folder});
    // Both must hold: the deletion reported no error, and the folder itself is gone.
    return operation.DeleteIncludeDirectories(nullptr) == 0 && !folder.Exists();
}

// The plain open only connects, while the full one also checks the structure and merges. The check
// fills in rebuild, which Update needs afterwards, so the two calls belong together in this order.
// A failure on either way closes the database, so that a second attempt by Initialize starts from
// a closed one.
bool SLibraryMgr::OpenDatabase(bool plainOpen)
{
    SFileSpec file = SLocation::Get()->GetFolder(kFolderLibraries);
    file.AppendToPath(u"Local.ovdb", false);
    bool ok = false;
    if (plainOpen) {
        // The program's other connections write now and then (the library worker's pass, an install): the
        // open's first read waits for them as this connection's statements will.
        m_Database.SetBusyTimeout(SLibSQLDatabase::BusyTimeoutMs(IsMyChangesDisabled()));
        ok = m_Database.Open(file) == SQLITE_OK;
    } else {
        bool rebuild = false;
        ok = m_Database.OpenAndCheckStructure(file, rebuild);
        if (ok) {
            // Newer library databases of the shared locations first, so that the merge sees them.
            SynchronizeAllSupportOfType(SString(u"OVDB"), kFolderLibraries, nullptr);
            ok = m_Database.Update(rebuild);
        }
    }
    if (ok) {
        m_Database.SetThreadMode(IsMyChangesDisabled());
        // The user interface's searches keep the order of all cues between them: read at start-up, so
        // that the user's first search does not wait for it.
        if (!IsMyChangesDisabled())
            m_Database.PrepareSearches();
    } else {
        m_Database.Close();
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Display records and changes

void SLibraryMgr::CreateUILibrary()
{
    if (IsMyChangesDisabled())
        return;
    // An existing object is filled again rather than replaced, so a pointer taken from
    // GetUILibrary stays good across calls.
    if (!m_UILibrary)
        m_UILibrary = std::make_unique<SUICueLibrary>();
    m_Database.LoadCueLibraryAllCues(*m_UILibrary);
}

void SLibraryMgr::RequestLoadUIObjects()
{
    Changed(kLibraryChanged, true);
}

void SLibraryMgr::RequestLoadUIObject(long cueId)
{
    if (IsMyChangesDisabled())
        return;
    Changed(kReloadSingleCues, true);
    // Ids are collected only while there are display records, because HandleChange returns early
    // without them and would not empty the set. A cue requested several times is in it once.
    if (m_UILibrary)
        m_PendingCueIds.insert(cueId);
}

void SLibraryMgr::HandleChange()
{
    if (!m_UILibrary)
        return;
    const std::list<long> cart = m_CartSource ? m_CartSource() : std::list<long>();
    const SBitFlags& flags = GetChangedFlags();
    // A full reload takes precedence over single cues. The cart marks are set after the records
    // are loaded, from one cart list fetched for the whole delivery.
    if (flags.IsFlagSet(kReloadAllCues)) {
        m_Database.LoadCueLibraryAllCues(*m_UILibrary);
        m_UILibrary->SetCuesInCart(cart);
    } else if (flags.IsFlagSet(kReloadSingleCues)) {
        for (const long id : m_PendingCueIds) {
            m_Database.LoadCueLibraryByCueID(*m_UILibrary, id);
            m_UILibrary->SetCueCartStatus(id, cart);
        }
        m_PendingCueIds.clear();
    }
}

void SLibraryMgr::ThreadWorkCompleted(bool complete)
{
    s_bThreadWorkComplete.store(complete, std::memory_order_release);
}

void SLibraryMgr::OnPeriodicalAction()
{
    // The exchange reads and clears the flag in one step, so a run that completes just afterwards
    // is kept for the next tick. Several runs completed between two ticks raise a single change.
    // The acquire side pairs with the release store in ThreadWorkCompleted.
    if (s_bThreadWorkComplete.exchange(false, std::memory_order_acq_rel))
        Changed(kLibraryChanged, true);
}

bool SLibraryMgr::ImportDatabase(const SFileSpec& file)
{
    if (!m_Database.ImportDatabase(file))
        return false;
    Changed(kLibraryChanged, true);
    return true;
}

bool SLibraryMgr::SetLibOwned(long libraryId, bool owned) const
{
    return m_Database.SetLibOwned(libraryId, owned) == SQLITE_OK;
}

bool SLibraryMgr::SetLicenseCode(long cueId, const SString& code) const
{
    return m_Database.SetLicenseCode(cueId, code) == SQLITE_OK;
}

bool SLibraryMgr::SetUserNotes(long cueId, const SString& notes) const
{
    return m_Database.SetUserNotes(cueId, notes) == SQLITE_OK;
}

bool SLibraryMgr::SetFavorite(long cueId, bool favorite)
{
    // The database goes first, so a refused change leaves the display record as it was.
    if (m_Database.SetFavorite(cueId, favorite) != SQLITE_OK)
        return false;
    if (m_UILibrary)
        if (const SUICueInfoPtr cue = m_UILibrary->GetCue(cueId))
            cue->SetFavorite(favorite);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Cue lookups

// A cue that is not in the database is no failure of the lookup: the answer is true with an empty record (id
// 0), so callers look at the record's id.
bool SLibraryMgr::GetCueFromID(long cueId, SCueInfo& cue) const
{
    if (cueId == -1)
        return false;
    // The query fills a local record, so the caller's cue keeps its old contents when the query
    // fails.
    SCueInfo found;
    if (m_Database.QueryCueById(found, cueId) != SQLITE_OK)
        return false;
    cue = found;
    return true;
}

bool SLibraryMgr::GetCueFromCueName(const SString& name, SCueInfo& cue) const
{
    if (name.IsEmpty())
        return false;
    SCueInfo found;
    if (m_Database.QueryCueByCueName(found, name) != SQLITE_OK)
        return false;
    cue = found;
    return true;
}

bool SLibraryMgr::GetCueFromFileName(const SString& fileName, SCueInfo& cue) const
{
    if (fileName.IsEmpty())
        return false;
    // No main file of that name is no cue: false, so that a caller can try the name another way.
    long cueId = -1;
    if (m_Database.QueryCueIdByFileName(cueId, fileName) != SQLITE_OK || cueId <= 0)
        return false;
    // The name only yields an id; the record comes from GetCueFromID, which answers true with an
    // empty record for an unknown id. That is why IsValid is asked as well, and why cue can be
    // overwritten although the result is false.
    return GetCueFromID(cueId, cue) && cue.IsValid();
}

bool SLibraryMgr::GetCuesFromLibraryID(long libraryId, std::vector<SCueInfo>& cues) const
{
    const long result =
        libraryId == -1 ? m_Database.QueryCuesBySingles(cues) : m_Database.QueryCuesByLibraryId(cues, libraryId);
    // SQLite's error codes are positive, so zero and negative results both count as success here.
    return result <= SQLITE_OK;
}

bool SLibraryMgr::GetCueFromLibraryID(long libraryId, long cueId, SCueInfo& cue) const
{
    std::vector<SCueInfo> cues;
    if (!GetCuesFromLibraryID(libraryId, cues))
        return false;
    // The library's whole cue list is loaded and scanned, so looking up many cues this way costs a
    // full load for each.
    for (const SCueInfo& candidate : cues)
        if (candidate.GetID() == cueId) {
            cue = candidate;
            return true;
        }
    return false;
}

size_t SLibraryMgr::GetAllPurchaseOptions(const SCueInfo& cue, std::vector<SPurchaseInfo>& offers) const
{
    offers.clear();
    // Offers read before a failure are dropped, so a failed query yields an empty list and 0.
    if (m_Database.QueryPurchase2ById(offers, cue.GetID(), 0) != SQLITE_OK)
        offers.clear();
    return offers.size();
}

bool SLibraryMgr::GetCuePurchaseInfo(long cueId, SPurchaseInfo& offer) const
{
    return m_Database.QueryPurchase2CueById(offer, cueId) <= SQLITE_OK;
}

bool SLibraryMgr::GetContributorIds(eContributorType kind, long cueId, std::vector<long>& ids) const
{
    return m_Database.QueryContributorsForCue(ids, kind, cueId) == SQLITE_OK;
}

bool SLibraryMgr::GetContributors(eContributorType kind, long cueId, std::vector<SString>& names,
                                  std::vector<SString>& affiliations, std::vector<SString>& shares) const
{
    return m_Database.QueryContributorsForCue(names, affiliations, shares, kind, cueId) == SQLITE_OK;
}

bool SLibraryMgr::GetContributors(eContributorType kind, long cueId, SString& text) const
{
    return m_Database.QueryContributorsForCue(text, kind, cueId) == SQLITE_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Tempo and intensity texts

eTempoType SLibraryMgr::TempoToTempoID(float tempo)
{
    // Each entry is the highest tempo of its bucket, and the first one that is not exceeded wins.
    // A tempo of 120 is above 119.999 but within 129.999, the seventh entry, and so gets id 7.
    // Exactly 300 still gets 12, anything above it kTempoNone; there is no lower limit, so 0 gets
    // id 1.
    static constexpr float kUpper[] = {39.999f,  59.999f,  79.999f,  99.999f,  109.999f, 119.999f,
                                       129.999f, 139.999f, 159.999f, 179.999f, 199.999f, 300.0f};
    for (long i = 0; i < 12; ++i)
        if (tempo <= kUpper[i])
            return static_cast<eTempoType>(i + 1);
    return kTempoNone;
}

eIntensityType SLibraryMgr::IntensityToIntensityID(long intensity)
{
    if (intensity < 1 || intensity > 1000)
        return kIntensityNone;
    // The limits are inclusive: 429 is still in bucket 1 and 430 starts bucket 2. The last bucket
    // runs from 750 to 1000, as larger values were turned away above.
    if (intensity <= 429)
        return static_cast<eIntensityType>(1);
    if (intensity <= 599)
        return static_cast<eIntensityType>(2);
    if (intensity <= 674)
        return static_cast<eIntensityType>(3);
    if (intensity <= 749)
        return static_cast<eIntensityType>(4);
    return static_cast<eIntensityType>(5);
}

SString SLibraryMgr::IntensityToString(long intensity)
{
    static constexpr const char16_t* kTexts[] = {u"", u"+", u"++", u"+++", u"++++", u"+++++"};
    // The bucket id is the index into the texts, so both must keep the same order. An intensity of
    // 650 is in bucket 3 and gives three plus signs; a value outside 1 to 1000 gives index 0, the
    // empty text.
    return SString(kTexts[IntensityToIntensityID(intensity)]);
}

void SLibraryMgr::ConvertTempoValue(float tempo, SString& text)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(tempo));
    std::string value = buffer;
    // With one decimal, a final 0 is the decimal itself, so it is cut together with its point:
    // 120.0 becomes 120, while 120.5 stays.
    if (!value.empty() && value.back() == '0')
        value.resize(value.size() >= 2 ? value.size() - 2 : 0);
    text = SString::FromUTF8(value);
}

SString SLibraryMgr::TempoDisplayString(float tempo1, float tempo2, bool longForm)
{
    // The second tempo alone decides whether there is a tempo to show, whatever the first one
    // holds.
    if (tempo2 < 0.1f)
        return SString(longForm ? u"No Specific Tempo" : u"n/a");
    // The short form treats tempos less than 1 apart as one, the long form only those less than
    // 0.1 apart. For 120 and 120.5 the short text is "120", the long one "Variable (120 - 120.5
    // BPM)".
    const float tolerance = longForm ? 0.1f : 1.0f;
    SString first;
    ConvertTempoValue(tempo1, first);
    if (std::fabs(tempo2 - tempo1) < tolerance)
        return longForm ? SString::Formatted(u"%s BPM", first) : first;
    // The short range shows whole numbers: 95.4 and 120.2 give "95 - 120".
    if (!longForm)
        return SString::Formatted(u"%.0f - %.0f", static_cast<double>(tempo1), static_cast<double>(tempo2));
    SString second;
    ConvertTempoValue(tempo2, second);
    return SString::Formatted(u"Variable (%s - %s BPM)", first, second);
}
