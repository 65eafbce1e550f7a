/*
 * Holds the setters of a cue record that do more than assign, the choice of its list icon, and the
 * batch writer for licence codes. User-owned fields go to the library manager first and into the
 * record afterwards.
 */
#include "SCueInfo.h"

#include "SLibraryMgr.h"

#include <sqlite3.h>

const char16_t* const SCueInfo::kNoLyrics = u"--- This track has no lyrics ---";

void SCueInfo::SetPreviewURL(const SString& url)
{
    m_PreviewURL = url;
    if (!m_PreviewURL.IsFound(u".mp3"))
        m_PreviewURL += u".mp3";
}

void SCueInfo::SetLyrics(const SString& lyrics)
{
    m_Lyrics = lyrics.IsEmpty() ? SString(kNoLyrics) : lyrics;
}

void SCueInfo::SetType(const SString& text)
{
    if (text == u"Music")
        m_Type = kTypeMusic;
    else if (text == u"SFX")
        m_Type = kTypeSFX;
    else
        m_Type = kTypeUnknown;
}

bool SCueInfo::SetFavorite(bool favorite)
{
    if (!SLibraryMgr::Get()->SetFavorite(m_ID, favorite))
        return false;
    m_Favorite = favorite;
    return true;
}

bool SCueInfo::SetUserNotes(const SString& notes)
{
    if (!SLibraryMgr::Get()->SetUserNotes(m_ID, notes))
        return false;
    m_UserNotes = notes;
    return true;
}

bool SCueInfo::SetLicenseCode(const SString& code)
{
    // An unchanged code counts as success without a database write.
    if (code == m_LicenseCode)
        return true;
    if (!SLibraryMgr::Get()->SetLicenseCode(m_ID, code))
        return false;
    m_LicenseCode = code;
    return true;
}

eCueIcon SCueInfo::CalcIconType(bool multiLayer, bool ready, bool owned, bool inCart)
{
    // The order of the tests sets the precedence: ready beats owned, and owned beats in cart. An
    // owned cue that is not ready and also lies in the cart shows the owned picture.
    if (ready)
        return multiLayer ? kCueIconMLReady : kCueIconSLReady;
    if (owned)
        return multiLayer ? kCueIconMLOwnedNotReady : kCueIconSLOwnedNotReady;
    if (inCart)
        return multiLayer ? kCueIconMLInCart : kCueIconSLInCart;
    return multiLayer ? kCueIconMLNotOwned : kCueIconSLNotOwned;
}

void SCueLicenseSetter::Add(long cueId, const SString& code)
{
    // The stored codes are read once, for the whole catalogue: the store reports every owned cue at once.
    if (!m_StoredCodesRead) {
        // Set before the query, so a failed read is not repeated for each later cue; the map is
        // then empty and Add queues nothing.
        m_StoredCodesRead = true;
        if (SLibraryMgr::Get()->GetDatabase().QueryLicenseCodes(m_StoredCodes) != SQLITE_OK)
            m_StoredCodes.clear();
    }
    // With {5: "A"} stored, Add(5, "B") is queued, while Add(5, "A") and Add(9, "B") are dropped,
    // the last because cue 9 has no stored entry.
    const auto stored = m_StoredCodes.find(cueId);
    if (stored != m_StoredCodes.end() && stored->second != code)
        m_Codes.emplace_back(cueId, code);
}

void SCueLicenseSetter::Process()
{
    SLibraryMgr* manager = SLibraryMgr::Get();
    // The writes sit between the begin and end calls so that they form one batch. The queue is not
    // emptied, so GetPending still lists the codes afterwards.
    manager->BeginBulkSet();
    for (const auto& [cueId, code] : m_Codes)
        manager->SetLicenseCode(cueId, code);
    manager->EndBulkSet();
}
