// SLocationInfo: one storage location of library audio (the common location of the application, or a
// folder the user added, possibly on a removable or network drive) as the Locations table records it.
//
// Two records are the same location when their ids are equal. Id 0 is no location, 1 the common location.
// The setters are for the library manager and the library database only. A plain value; copy it freely.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

class SLibSQLDatabase;
class SLibraryMgr;

class SLocationInfo {
public:
    static constexpr long kNoLocation = 0;
    static constexpr long kCommonLocation = 1;

    SLocationInfo() = default;
    SLocationInfo(const SLocationInfo&) = default;
    SLocationInfo& operator=(const SLocationInfo&) = default;

    bool operator==(const SLocationInfo& other) const { return m_ID == other.m_ID; }
    bool operator==(long id) const { return m_ID == id; }

    SFileSpec GetFolder() const { return m_Folder; }
    long GetID() const { return m_ID; }
    SString GetRefName() const { return m_RefName; }

    bool IsValid() const { return m_ID != kNoLocation; }
    bool IsCommon() const { return m_ID == kCommonLocation; }
    bool IsDefault() const { return m_Default; }
    bool IsOldStyle() const { return m_OldStyle; }
    bool IsOnline() const { return m_Online; }
    bool IsTemporary() const { return m_Temporary; }
    bool IsWritable() const { return m_Writable; }
    // The common location always is; otherwise a location that is not temporary and can be written.
    bool IsAcceptableAsDefaultFolder() const;

private:
    friend class SLibSQLDatabase;
    friend class SLibraryMgr;
    friend class SLocationInfoTestAccess;

    void SetID(long id) { m_ID = id; }
    void SetRefName(const SString& name) { m_RefName = name; }
    void SetDefault(bool value) { m_Default = value; }
    void SetOldStyle(bool value) { m_OldStyle = value; }
    void SetOnline(bool value) { m_Online = value; }
    void SetTemporary(bool value) { m_Temporary = value; }
    void SetWritable(bool value) { m_Writable = value; }
    void SetFolderNoCheck(const SFileSpec& folder) { m_Folder = folder; }
    // Sets the folder, then online and writable as the file system answers for it now.
    void SetFolder(const SFileSpec& folder);

    SFileSpec m_Folder;
    SString m_RefName;
    long m_ID = kNoLocation;
    bool m_Default = false;
    bool m_OldStyle = false;
    bool m_Online = false;
    bool m_Temporary = false;
    bool m_Writable = false;
};
