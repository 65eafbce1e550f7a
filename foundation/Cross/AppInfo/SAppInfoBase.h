// SAppInfoBase: the platform-independent part of the record of which application
// is running and in what state (name, tag, plug-in name, application type, start-up
// state, run mode, export-file prefix) and its version.
//
// Filled on the user-interface thread during start-up and read afterwards from any
// thread; nothing locks.
#pragma once

#include "SRunModeInfo.h"
#include "SString.h"

#include <cstdint>
#include <vector>

enum eAppType : int32_t { kAppTypeNone = 0, kAppTypeTenorfield = 1 };
// 0 initialising, 1 still starting, 2 the music libraries have been detected.
enum eAppState : int32_t { kAppStateInitializing = 0, kAppStateStarting = 1, kAppStateLibrariesDetected = 2 };
enum eExportFilePrefixType : int32_t { kExportFilePrefixKWB = 0, kExportFilePrefixTNR = 1 };

class SAppInfoBase {
public:
    virtual ~SAppInfoBase() = default;
    // "%u.%u.%u.%u", empty when the program carries no version.
    virtual SString GetVersionString() const = 0;

    SString GetName() const { return m_Name; }
    void SetName(const SString& name) { m_Name = name; }
    SString GetTag() const { return m_Tag; }
    void SetTag(const SString& tag) { m_Tag = tag; }
    SString GetPluginName() const { return m_PluginName; }
    void SetPluginName(const SString& name) { m_PluginName = name; }
    SString GetExportFilePrefix() const { return m_ExportFilePrefix; }
    // 0 "KWB_", 1 "TNR_"; other values change nothing.
    void SetExportFilePrefix(eExportFilePrefixType type);
    eAppType GetAppType() const { return m_AppType; }
    void SetAppType(eAppType type) { m_AppType = type; }
    eAppState GetAppState() const { return m_AppState; }
    void SetAppState(eAppState state) { m_AppState = state; }
    SRunModeInfo GetRunModeInfo() const { return m_RunMode; }
    void SetRunModeInfo(const SRunModeInfo& info) { m_RunMode = info; }

    SString GetCompany() const { return SString(u"Orvalon"); }
    // The platform the maker's update lists, store and string packages know this
    // program by; they hold entries for "WIN" and "MAC" only, so it stays "WIN".
    // Parts that only a "MAC" host reaches (the Final Cut Pro X import) are
    // tested by setting the tag.
    SString GetPlatform() const { return SString(u"Windows"); }
    SString GetPlatformTag() const { return m_PlatformTag; }
    void SetPlatformTag(const SString& tag) { m_PlatformTag = tag; }

    // The version as one decimal number: the first part plus the second / 10 plus
    // the third / 100 (6.1.2.3 gives 6.12). The update list compares with numbers of
    // this form. It is ambiguous once a part passes 9 (6.10.2 gives 7.02), so the
    // program compares versions with CompareVersions.
    double GetVersion() const;
    // The parts of the version as whole numbers (6.10.2.0 gives 6, 10, 2, 0).
    std::vector<uint32_t> GetVersionParts() const { return VersionParts(GetVersionString()); }

    // Dot-separated versions compared part by part as whole numbers, missing parts
    // counting as 0: negative, 0 or positive.
    static int32_t CompareVersions(const SString& a, const SString& b);
    static std::vector<uint32_t> VersionParts(const SString& version);

protected:
    SAppInfoBase() = default;
    SAppInfoBase(const SAppInfoBase&) = default;
    SAppInfoBase& operator=(const SAppInfoBase&) = default;

private:
    SString m_Name;
    SString m_Tag;
    SString m_ExportFilePrefix{u"KWB_"};
    SString m_PluginName;
    SString m_PlatformTag{u"WIN"};
    eAppType m_AppType = kAppTypeNone;
    eAppState m_AppState = kAppStateInitializing;
    SRunModeInfo m_RunMode;
};
