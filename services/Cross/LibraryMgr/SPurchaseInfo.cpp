#include "SPurchaseInfo.h"

#include "SCueInfo.h"
#include "SLibraryInfo.h"
#include "SLibraryMgr.h"

SString SPurchaseInfo::GetPrice() const
{
    if (m_Price.IsEmpty())
        return SString();
    return SString::Formatted(u"$%.2f", m_Price.GetDoubleValue());
}

void SPurchaseInfo::SetCueID(const SString& id)
{
    if (!id.IsEmpty())
        m_CueID = id.GetLongValue();
}

void SPurchaseInfo::SetLibraryID(const SString& id)
{
    if (!id.IsEmpty())
        m_LibraryID = id.GetLongValue();
}

SString SPurchaseInfo::GetLicenseAgreement() const
{
    const SLibraryMgr* manager = SLibraryMgr::Get();
    if (m_CueID > 0) {
        SCueInfo cue;
        if (!manager->GetCueFromID(m_CueID, cue) || !cue.IsValid())
            return SString();
        return cue.GetLicenseAgreement();
    }
    SLibraryInfo library;
    if (!manager->GetLibraryFromID(m_LibraryID, library) || !library.IsValid())
        return SString();
    return library.GetLicenseAgreement(library.IsOwned());
}
