// SPurchaseItemInfo: one purchased item (a cue or a whole library) on its way from
// the store to the library: its ids, its name, the store's link to it (made into a
// secure link) and, once the store has built it, the link of its download package.
//
// SCueLicense: a cue id with the licence code the store reports for it.
//
// Plain values; copy them freely.
#pragma once

#include "SString.h"

class SPurchaseItemInfo {
public:
    SPurchaseItemInfo() { Reset(); }

    // Both ids 0, all texts empty.
    void Reset();

    // The text after the last "/" of the download link (its package's file name).
    SString GetFileName() const { return SubStringAfterSeparator(m_downloadUrl, u'/'); }
    // The text after the last "/" of the item link, by which the store knows the item.
    SString GetRemovalCode() const { return SubStringAfterSeparator(m_itemUrl, u'/'); }
    // The part after the last separator; the whole text when it holds none.
    static SString SubStringAfterSeparator(const SString& text, char16_t separator);

    bool IsCue() const { return m_cueId != 0; }
    bool IsLibrary() const { return m_cueId == 0 && m_libId != 0; }

    long m_cueId = 0;
    long m_libId = 0;
    SString m_name;
    SString m_itemUrl;
    SString m_downloadUrl;
};

struct SCueLicense {
    long cueId = 0;
    SString licenseCode;
};
