// SPurchaseInfo: one purchase option of a cue or of a whole library as the Purchase tables record it:
// what is offered, at what price and where to buy it.
//
// The setters are for the library database's purchase queries. A plain value; copy it freely.
#pragma once

#include "SString.h"

enum ePurchaseLocation {
    kPurchaseLocationNone = 0, // the offer has no address
    kPurchaseLocationWeb = 1,  // the offer is bought at its address
};

class SPurchaseInfo {
public:
    SPurchaseInfo() = default;
    SPurchaseInfo(const SPurchaseInfo&) = default;
    SPurchaseInfo& operator=(const SPurchaseInfo&) = default;

    SString GetDescription() const { return m_Description; }
    SString GetURL() const { return m_URL; }
    long GetCueID() const { return m_CueID; }
    long GetLibraryID() const { return m_LibraryID; }
    bool IsCuePurchase() const { return m_CueID > 0; }
    bool IsLibraryPurchase() const { return m_LibraryID > 0; }
    ePurchaseLocation GetLocation() const { return m_URL.IsEmpty() ? kPurchaseLocationNone : kPurchaseLocationWeb; }
    // The stored price for display: "$" and two decimals; empty when no price is stored (a text that is no
    // number counts as 0).
    SString GetPrice() const;
    // The licence text of the offered music: the cue's for a cue purchase, else the library's for the
    // library's own ownership; empty when the catalogue has none (asks the main library manager).
    SString GetLicenseAgreement() const;

protected:
    friend class SLibSQLDatabase;

    void SetDescription(const SString& text) { m_Description = text; }
    void SetPrice(const SString& text) { m_Price = text; }
    void SetURL(const SString& url) { m_URL = url; }
    void SetCueID(long id) { m_CueID = id; }
    void SetLibraryID(long id) { m_LibraryID = id; }
    // The text's integer value; an empty text leaves the id unchanged.
    void SetCueID(const SString& id);
    void SetLibraryID(const SString& id);

private:
    SString m_Description;
    SString m_Price;
    SString m_URL;
    long m_CueID = 0;
    long m_LibraryID = 0;
};
