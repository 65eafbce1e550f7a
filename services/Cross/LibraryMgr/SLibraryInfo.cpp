/*
 * Answers a library record's questions by asking the library manager, and keeps both cue counts
 * after their first fetch. IsOnlineString and IsFullyInstalled rest on those counts, so after
 * files were copied or removed RecacheNumCuesLocal has to run on the same record first, or they
 * answer from the old number. The queries go through the main manager; SetOwned alone can be given
 * another.
 */
#include "SLibraryInfo.h"

#include "SCueInfo.h"
#include "SLibraryMgr.h"

bool SLibraryInfo::SetOwned(bool owned, SLibraryMgr* manager)
{
    if (!IsValid())
        return false;
    // The record takes the flag before the database is asked, so it keeps the new value even when
    // the result is false.
    m_Owned = owned;
    SLibraryMgr* target = manager ? manager : SLibraryMgr::Get();
    return target->SetLibOwned(m_ID, owned);
}

size_t SLibraryInfo::GetCues(std::vector<SCueInfo>& cues) const
{
    cues.clear();
    if (!SLibraryMgr::Get()->GetCuesFromLibraryID(m_ID, cues))
        cues.clear();
    return cues.size();
}

long SLibraryInfo::GetNumCues() const
{
    if (m_NumCues == kCountNotFetched)
        m_NumCues = static_cast<long>(SLibraryMgr::Get()->GetNumCuesForLibrary(m_ID));
    return m_NumCues;
}

long SLibraryInfo::GetNumCuesLocal() const
{
    if (m_NumCuesLocal == kCountNotFetched)
        m_NumCuesLocal = static_cast<long>(SLibraryMgr::Get()->GetNumLocalCuesForLibrary(m_ID));
    return m_NumCuesLocal;
}

void SLibraryInfo::RecacheNumCuesLocal()
{
    m_NumCuesLocal = static_cast<long>(SLibraryMgr::Get()->GetNumLocalCuesForLibrary(m_ID));
}

SString SLibraryInfo::IsOnlineString() const
{
    const long local = GetNumCuesLocal();
    // The total is fetched only when something is local: 8 of 10 gives Partial, 10 of 10 gives
    // Yes.
    if (local <= 0)
        return SString(u"No");
    return SString(local < GetNumCues() ? u"Partial" : u"Yes");
}

bool SLibraryInfo::IsFullyInstalled() const
{
    if (!IsValid() || !m_Owned)
        return false;
    const long local = GetNumCuesLocal();
    // Comparing the counts is cheap and comes before loading every cue record.
    if (local <= 0 || local != GetNumCues())
        return false;
    std::vector<SCueInfo> cues;
    if (!SLibraryMgr::Get()->GetCuesFromLibraryID(m_ID, cues))
        return false;
    for (const SCueInfo& cue : cues)
        if (!cue.IsFullyInstalled())
            return false;
    return true;
}

SString SLibraryInfo::GetLicenseAgreement(bool owned) const
{
    const SString& code = owned ? m_LicenseCode : m_PurchaseLicenseCode;
    SString text;
    if (code.IsEmpty() || !SLibraryMgr::Get()->GetLicenseFromCode(code, text))
        text.Clear();
    return text;
}

SString SLibraryInfo::GetLicenseLink(bool owned) const
{
    const SString& code = owned ? m_LicenseCode : m_PurchaseLicenseCode;
    SString link;
    if (code.IsEmpty() || !SLibraryMgr::Get()->GetLicenseLinkFromCode(code, link))
        link.Clear();
    return link;
}
