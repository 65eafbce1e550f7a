// SPrefs: typed named values under one key of the settings key tree (WRegKey).
//
// Fixes how each type is stored and what a read of a missing or unreadable value
// gives; the settings classes derive from it, choose the domain (current user or
// the whole machine), set the key path and map the missing-value results to their
// defaults. Encodings (value names as given by the caller):
//
//   integer  32-bit number (dword), missing: kMissingInteger (0x7FFFFFFF)
//   boolean  32-bit number 1 or 0; read as its low 16 bits, missing: -1
//   double   8 raw bytes, IEEE 754 binary64 little-endian; missing or longer than
//            8 bytes: kMissingDouble (the largest double)
//   string   text with its final zero; missing: empty
//   rect     four integers named name + "_left", "_top", "_right", "_bottom";
//            a missing "_left" gives the all-zero rectangle, another missing part
//            reads as kMissingInteger
//   bytes    the block's valid bytes, raw; missing: an empty block
//   colour   20 raw bytes: the float 1.0, then red, green, blue, alpha as 32-bit
//            floats, little-endian; another size: the unset colour (-1, -1, -1, -1)
//
// The key is opened on the first access (all access, else created with read and
// write access, else opened for reading only, when every write gives false) and
// kept open; a failed open is retried at the next access. With
// an empty key path every read gives its missing result and every write false.
// Every write is on disk when the call returns. Not for concurrent use from
// several threads; several processes may share one key (see WRegKey).
#pragma once

#include "SColor.h"
#include "SDataBlock.h"
#include "SPrefsBase.h"
#include "SRect.h"
#include "SString.h"
#include "WRegKey.h"

#include <cfloat>

enum ePrefDomain : int32_t { kPrefDomainCurrentUser = 0, kPrefDomainLocalMachine = 1 };

class SPrefs : public SPrefsBase {
public:
    enum eRectKey : int32_t { kRectLeft = 0, kRectTop = 1, kRectRight = 2, kRectBottom = 3 };

    static constexpr int32_t kMissingInteger = 0x7FFFFFFF;
    static constexpr int16_t kMissingBoolean = -1;
    static constexpr double kMissingDouble = DBL_MAX;

    ~SPrefs() override;
    // Copies domain, key path and the open mark, and takes the key over from the source.
    SPrefs(SPrefs& other);
    SPrefs& operator=(SPrefs& other);

    bool SetIntegerValue(const SString& name, int32_t value) override;
    int32_t GetIntegerValue(const SString& name) const override;
    bool SetDoubleValue(const SString& name, double value) override;
    double GetDoubleValue(const SString& name) const override;
    bool SetBooleanValue(const SString& name, bool value) override;
    int16_t GetBooleanValue(const SString& name) const override;
    // Writes the four parts as one change; false when it is not written.
    bool SetRectValue(const SString& name, const SRect& value) override;
    SRect GetRectValue(const SString& name) const override;
    bool SetStringValue(const SString& name, const SString& value) override;
    SString GetStringValue(const SString& name) const override;
    bool SetBinaryValue(const SString& name, const SDataBlock& value) override;
    SDataBlock GetBinaryValue(const SString& name) const override;
    bool SetSColorValue(const SString& name, const SColor& value) override;
    SColor GetSColorValue(const SString& name) const override;
    // Removes a value; true when it is gone afterwards.
    bool DeleteValue(const SString& name);

    ePrefDomain GetDomain() const { return m_Domain; }
    const SString& GetKeyPath() const { return m_KeyPath; }

    // True when a key of that path below this store's root exists and can be opened
    // with all access; false for an empty path. The store's own key is untouched.
    bool RegistryPathExists(const SString& path) const;

    // Make sure the key (and with the recursion every key below it) exists and holds
    // its values safely: on this platform the permissions of a key are those of its
    // folder and value file, and these operations take write access away from every
    // other user (folders 0755 and files 0644 for the machine, 0700 and 0600 for a
    // user). The access masks are accepted for the callers' sake: no key is ever
    // opened to everybody. True on success.
    static bool RecurseSetRegistryPermissions(ePrefDomain root, const SString& path, uint32_t grantMask,
                                              uint32_t ignoredMask, bool onlyThisKey);
    static bool CreateSetRegistryPermissions(ePrefDomain root, const SString& path, uint32_t grantMask,
                                             uint32_t openMask);

protected:
    explicit SPrefs(ePrefDomain domain);
    // Replaces the key path; a key opened on the old path is closed.
    void SetKeyPath(const SString& path);
    // The open key, or null when it cannot be opened.
    WRegKey* Key() const;

private:
    bool OpenRegistryKey() const;
    SString GetRectKey(const SString& name, eRectKey key) const;

    ePrefDomain m_Domain;
    SString m_KeyPath;
    mutable WRegKey m_Key;
    mutable bool m_bOpen = false;
};
