#include "SPurchaseInfo.h"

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
