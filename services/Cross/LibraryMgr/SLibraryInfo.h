// SLibraryInfo: the value record of one music library as the rest of the system sees it: its names,
// company, description, the names of its block file and licence texts, and whether the user owns it.
//
// The library database fills it (SLibSQLDatabase::QueryLib...). Two records are the same library when their
// ids are equal; they order by id. Id 0 is no library, -1 the library that stands for cues bought online one
// by one, above 0 a real library.
//
// The cue counts are caches, fetched from the library manager on first use (-1: not fetched yet); copies carry
// them, and only RecacheNumCuesLocal fetches again. The members that ask the library manager use the main
// instance (SLibraryMgr::Get, user-interface thread) unless SetOwned is given another one.
// A plain value: copy it freely, one thread at a time per copy.
#pragma once

#include <vector>

#include "SString.h"

class SCueInfo;
class SLibraryMgr;

class SLibraryInfo {
public:
    static constexpr long kNoLibrary = 0;
    static constexpr long kOnlinePurchaseLibrary = -1;
    static constexpr long kCountNotFetched = -1;

    SLibraryInfo() = default;
    SLibraryInfo(const SLibraryInfo&) = default;
    SLibraryInfo& operator=(const SLibraryInfo&) = default;
    ~SLibraryInfo() = default;

    bool operator==(const SLibraryInfo& other) const { return m_ID == other.m_ID; }
    bool operator<(const SLibraryInfo& other) const { return m_ID < other.m_ID; }

    long GetID() const { return m_ID; }
    void SetID(long id) { m_ID = id; }
    bool IsValid() const { return m_ID != kNoLibrary; }
    bool IsRemovable() const { return m_ID > 0; }
    bool IsOnlinePurchaseLibrary() const { return m_ID == kOnlinePurchaseLibrary; }

    // The name is also the library's enabler name.
    SString GetName() const { return m_Name; }
    SString GetEnablerName() const { return m_Name; }
    void SetName(const SString& name) { m_Name = name; }
    SString GetCompany() const { return m_Company; }
    void SetCompany(const SString& company) { m_Company = company; }
    SString GetDescription() const { return m_Description; }
    void SetDescription(const SString& description) { m_Description = description; }
    SString GetBlockingFileName() const { return m_BlockingFileName; }
    void SetBlockingFileName(const SString& name) { m_BlockingFileName = name; }
    SString GetBlockingFileURL() const { return m_BlockingFileURL; }
    void SetBlockingFileURL(const SString& url) { m_BlockingFileURL = url; }
    SString GetLicenseCode() const { return m_LicenseCode; }
    void SetLicenseCode(const SString& code) { m_LicenseCode = code; }
    SString GetPurchaseLicenseCode() const { return m_PurchaseLicenseCode; }
    void SetPurchaseLicenseCode(const SString& code) { m_PurchaseLicenseCode = code; }
    SString GetVolumeName() const { return m_VolumeName; }
    void SetVolumeName(const SString& name) { m_VolumeName = name; }

    bool IsOwned() const { return m_Owned; }
    // The flag only; the database keeps ownership through SLibSQLDatabase::SetLibOwned.
    void SetOwnedNoDBUpdate(bool owned) { m_Owned = owned; }
    // A record with an id takes the flag and stores it in the database through the manager (the main one when
    // null); a record with id 0 stays as it is. True when the database took it. The counts stay as cached.
    bool SetOwned(bool owned, SLibraryMgr* manager = nullptr);

    // The library's cues (the cues bought one by one for id -1); their number, 0 when they cannot be read.
    size_t GetCues(std::vector<SCueInfo>& cues) const;
    // The number of the library's cues, and of those whose files lie in an online location; fetched once.
    long GetNumCues() const;
    long GetNumCuesLocal() const;
    // Fetches the number of local cues again (after files were copied or removed).
    void RecacheNumCuesLocal();
    // "No" when none of the cues is local, "Partial" when some are, "Yes" when all are.
    SString IsOnlineString() const;
    // An owned library whose every cue lies local with all its layers.
    bool IsFullyInstalled() const;
    // The licence text (and the address of the licence information) that applies: the owned library's
    // licence code, or the one shown before the library is bought; empty when the catalogue has none.
    SString GetLicenseAgreement(bool owned) const;
    SString GetLicenseLink(bool owned) const;

    // The count caches (kCountNotFetched until fetched).
    long GetCachedNumCues() const { return m_NumCues; }
    long GetCachedNumCuesLocal() const { return m_NumCuesLocal; }
    void SetCachedNumCues(long count) { m_NumCues = count; }
    void SetCachedNumCuesLocal(long count) { m_NumCuesLocal = count; }

private:
    SString m_BlockingFileName;
    SString m_BlockingFileURL;
    SString m_Company;
    SString m_Description;
    SString m_LicenseCode;
    SString m_PurchaseLicenseCode;
    SString m_Name;
    SString m_VolumeName;
    long m_ID = kNoLibrary;
    mutable long m_NumCues = kCountNotFetched;
    mutable long m_NumCuesLocal = kCountNotFetched;
    bool m_Owned = false;
};
