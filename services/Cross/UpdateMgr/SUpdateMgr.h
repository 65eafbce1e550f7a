// SUpdateMgr: the one update manager of the process. It is an enciphered XML
// document (REVOCryptoBase) that holds, during a run, either the local update store
// (its pending and finished work, "Master Updates.kxml", or "BG Updates.kxml" in
// background mode, in the update-packs folder) or the update list fetched from the
// maker's server.
//
// Fetching: the list comes as a ZIP archive from an https address (the application
// defaults' "UpdateURL", else the back-end address), certificates and host checked;
// its detached signature (the address followed by ".sig", see SFileSignature) must
// verify against the program's release key before anything is expanded. A plain
// "updatesystem.xml" left in the common data folder takes the server's place only
// when its own signature ("updatesystem.xml.sig") verifies. Expansion goes into a
// folder of its own ("Update List"), emptied first, after a check that the
// archive's declared expanded size fits on the disk.
//
// Selection (GetUpdates): the list's records that apply to this installation (update
// version, platform, product and its bounds, tag, language) and are still needed
// (targets missing or older) are marked Ready, the others Discarded. A record's
// "File" must be a plain file name and its "SubFolder" a relative path without
// "..", and each target must resolve to a place under its base folder; a record
// that breaks this is Discarded, so a list can never write or delete outside the
// system's folders. Clean-up deletes only inside the update-packs folder.
//
// Messages (folders that cannot be made, no disk space, an archive that does not
// expand) go to the message reporter that the interface sets, or to the log when
// none is set; the manager itself shows nothing.
//
// Get creates the manager on first use and Destroy deletes it (the program, at
// shutdown). User-interface thread only; the install lock is a plain flag.
#pragma once

#include "REVOCryptoBase.h"
#include "SFileSignature.h"
#include "SUpdateInfo.h"

#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class SMessageDialogBase;
class SProgressBoxBase;
class SStringPak;

enum eUpdateMode : int32_t {
    kUpdateModeForeground = 0,
    kUpdateModeBackground = 1,
    kUpdateModeDownload = 2,
    kUpdateModeStartup = 3
};

// The outcome of an update step.
enum eUpdateResults : int32_t { kUpdateResultDone = 0, kUpdateResultFailed = 1, kUpdateResultStopped = 2 };

// Points of the selection at which the report hooks are called.
enum eReportLineType : int32_t {
    kReportVersion = 0,
    kReportPlatform = 1,
    kReportProduct = 2,
    kReportProductTag = 3,
    kReportLanguage = 4,
    kReportAccepted = 5,
    kReportRejected = 6,
    kReportFileCurrent = 7,
    kReportFileOlder = 8,
    kReportRebuild = 9,
    kReportNoRebuild = 10,
    kReportDisplayFile = 11,
    kReportSelectionBegins = 12
};

class SUpdateMgr : public REVOCryptoBase {
public:
    static constexpr const char16_t* kMasterUpdatesName = u"Master Updates.kxml";
    static constexpr const char16_t* kBackgroundUpdatesName = u"BG Updates.kxml";
    static constexpr const char16_t* kPlainListName = u"updatesystem.xml";
    static constexpr const char16_t* kEncipheredListName = u"updatesystem.kxml";
    // The folder in the common data folder into which the list archive expands.
    static constexpr const char16_t* kListFolderName = u"Update List";

    static SUpdateMgr* Get();
    static void Destroy();
    static bool IsLocked() { return s_bInstallLock; }

    SUpdateMgr(const SUpdateMgr&) = delete;
    SUpdateMgr& operator=(const SUpdateMgr&) = delete;
    ~SUpdateMgr() override;

    // ---- Whom this installation is
    // The interface's language code.
    virtual SString GetLanguageCode() const;
    virtual eUpdatePlatform GetPlatform() const;
    virtual eUpdateProduct GetProduct() const;

    // ---- Report hooks of the selection; nothing here (a subclass may log).
    virtual void ReportLine(eReportLineType) {}
    virtual void ReportLine(eReportLineType, const SUpdateInfo&) {}
    virtual void ReportLine(const SString&) {}
    virtual void ReportName(const SUpdateInfo&) {}
    virtual void ReportMasterFileVersion(const SFileSpec&) {}

    // ---- The local update store
    // The update-packs folder with "BG Updates.kxml" in background mode, else
    // "Master Updates.kxml".
    SFileSpec GetMasterUpdatesFile() const;
    void SetDefaultUpdateFile();
    // Unless an install run holds the lock: the mode and the store file change.
    // Whether the mode is now background (foreground).
    bool EnterBackgroundMode();
    bool ExitBackgroundMode();
    // Opens the local store when it is not open (opened tells whether this call
    // did) and returns its "/Updates" element, made when missing.
    xercesc::DOMNode* StartUpdateFile(bool& opened);
    // Saves (when changed) and closes the store that StartUpdateFile opened.
    void EndUpdateFile(bool opened);
    // Closes, then deletes the local store of the current mode.
    void DeleteMasterUpdatesFile();
    // Deletes the "CleanupPath" folders and "CleanupFile" files of the open
    // document's records, those inside the update-packs folder only.
    void DeleteArchiveWorkItems();
    // With all: the work items and the local store are deleted; always closes.
    void CleanupUpdates(bool all);

    // ---- Texts of a run
    void InitUpdateStrings(const SString& title, const SString& text);
    void ResetUpdateStrings();
    // Keeps the first error of a run unless overwrite is set.
    void SetErrorString(const SString& text, bool overwrite);
    const SString& GetErrorString() const { return m_ErrorText; }
    const SString& GetDialogTitle() const { return m_DialogTitle; }
    const SString& GetDialogText() const { return m_DialogText; }
    // The last check as a date (date and time) text; "TEXT_UNKNOWN_DATE" before any.
    SString GetLastUpdateDate() const;
    SString GetLastUpdateDateTime() const;

    // ---- Plain state
    void SetShowProgress(SProgressBoxBase* box) { m_pProgressBox = box; }
    SProgressBoxBase* GetShowProgress() const { return m_pProgressBox; }
    void SetMessageReporter(SMessageDialogBase* reporter) { m_pReporter = reporter; }
    void SetProductTag(const SString& tag) { m_ProductTag = tag; }
    const SString& GetProductTag() const { return m_ProductTag; }
    const SFileSpec& GetPendingSequence() const { return m_PendingSequence; }
    long GetNumUpdatesProcessed() const { return m_UpdatesProcessed; }
    void RequestBGStart() { m_bBackgroundStartRequested = true; }
    bool BGStartNeeded() const { return m_bBackgroundStartRequested; }
    eUpdateMode GetMode() const { return m_Mode; }
    bool InForegroundMode() const { return m_Mode == kUpdateModeForeground; }
    bool InBackgroundMode() const { return m_Mode == kUpdateModeBackground; }
    bool InDownloadMode() const { return m_Mode == kUpdateModeDownload; }
    bool InStartupMode() const { return m_Mode == kUpdateModeStartup; }
    long GetCurrentUpdateVersion() const { return m_CurrentUpdateVersion; }
    bool GetUpdateFailed() const { return m_bUpdateFailed; }
    void SetUpdateFailed(bool failed) { m_bUpdateFailed = failed; }
    // Whether the work under way is to stop: a cancel in the progress box.
    bool NeedToCancel() const;

    // ---- Fetching
    // Downloads an https address into a file (deciphering it as it arrives when
    // decipher is set; with requireSignature only a file whose detached signature
    // verifies is kept). True when the file is in place.
    bool DownloadFile(const SFileSpec& url, const SFileSpec& destination, bool decipher, bool requireSignature = false);
    // Expands a ZIP archive into a folder (created when missing), deleting the
    // archive afterwards when asked.
    eUpdateResults DecompressFile(const SFileSpec& archive, const SFileSpec& folder, bool deleteArchive);
    // The update list: a signed local list, else the server's list fetched,
    // verified and expanded. An empty spec when there is none.
    SFileSpec DownloadUpdateFile();
    // The address the list archive is fetched from.
    SString GetUpdateSystemURL() const;

    // ---- Selection
    // Fills updates with the selected records of the local store (local) or of the
    // fetched list. False when the list was not fetched or opened or held no record.
    bool GetUpdates(std::vector<SUpdateInfo>& updates, bool local);
    // One record per "/Updates/Update" element of the open document, in order.
    long ReadXMLUpdates(std::vector<SUpdateInfo>& updates);
    void DetermineRequiredUpdates(std::vector<SUpdateInfo>& updates);
    // The target files of a record's "File". False (and no targets) when its name
    // or sub-folder could lead out of its base folder.
    bool DetermineFileLocations(const SUpdateInfo& record, std::vector<SFileSpec>& targets);
    long GetUpdatesToProcess(const std::vector<SUpdateInfo>& updates) const;
    // Whether a record of the local store names a file of that name (extension
    // aside, case-sensitive).
    bool FileInUpdates(const SFileSpec& file);
    // Whether the file has the SHA-256 digest its record names (true when the record
    // names none; false for a digest that is not 64 hexadecimal digits).
    static bool CheckUpdateFileDigest(const SUpdateInfo& record, const SFileSpec& file);

    // Whether a name from a list may be used as a file name in a folder (a plain
    // name; "*" wildcards allowed), and a sub-folder as a path below a folder
    // (relative, no "..").
    static bool IsSafeFileName(const SString& name);
    static bool IsSafeSubFolder(const SString& subFolder);
    // Whether path (existing or not) resolves, links followed, to base or a place under it.
    static bool LiesUnder(const SFileSpec& path, const SFileSpec& base);

protected:
    SUpdateMgr();

private:
    // The base folders of a record's location.
    void GetBaseFolders(const SUpdateInfo& record, std::vector<SFileSpec>& bases) const;
    // Whether one target of a record is still needed.
    bool IsTargetNeeded(const SUpdateInfo& record, const SFileSpec& target);
    // Shows (or logs) a message of the message dialog's package.
    void ShowMessage(const char* key, const SString& argument) const;
    // The update manager's texts, loaded on first use; null without a string database.
    const std::unique_ptr<SStringPak>& Strings() const;
    // The application's version as one decimal number.
    static double ApplicationVersion();

    static SUpdateMgr* s_pInstance;
    static bool s_bInstallLock;

    long m_CurrentUpdateVersion = 1;
    SProgressBoxBase* m_pProgressBox = nullptr;
    SMessageDialogBase* m_pReporter = nullptr;
    SString m_DialogTitle;
    SString m_DialogText;
    SString m_ErrorText;
    eUpdateMode m_Mode = kUpdateModeForeground;
    bool m_bUpdateFailed = false;
    bool m_bBackgroundStartRequested = false;
    long m_UpdatesProcessed = 0;
    SFileSpec m_PendingSequence;
    SString m_ProductTag;
    mutable std::unique_ptr<SStringPak> m_pStrings;
};
