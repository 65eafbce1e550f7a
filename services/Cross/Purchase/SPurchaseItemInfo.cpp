#include "SPurchaseItemInfo.h"

void SPurchaseItemInfo::Reset()
{
    m_cueId = 0;
    m_libId = 0;
    m_name = SString();
    m_itemUrl = SString();
    m_downloadUrl = SString();
}

SString SPurchaseItemInfo::SubStringAfterSeparator(const SString& text, char16_t separator)
{
    const int32_t at = text.ReverseFind(separator);
    return at < 0 ? text : text.Right(text.Length() - static_cast<uint32_t>(at) - 1);
}
