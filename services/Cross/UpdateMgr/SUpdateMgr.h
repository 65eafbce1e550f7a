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
// The weekly automatic check fetches the list on a worker of its own (with an
// update manager of its own, which shows nothing and logs its failures) and hands
// the list to the message thread, which selects and, when there are updates,
// starts the run as the user's check does. The message thread never waits for it.
//
// Get creates the manager on first use and Destroy deletes it (the program, at
// shutdown; a check under way is stopped first). User-interface thread only; the
// install lock is a plain flag.
#pragma once

#include "REVOCryptoBase.h"
#include "SFileSignature.h"
#include "SLibraryUpdateBase.h"
#include "SUpdateDlgBase.h"
#include "SUpdateInfo.h"

#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace juce {
class Component;
}
class SLibraryUpdateBase;
class SMessageDialogBase;
class SProgressBoxBase;
class SPurchaseItemInfo;
class SStringPak;
class SUpdateCheckWorker;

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
    // The purchases waiting to be installed, kept apart from the store for display.
    static constexpr const char16_t* kPendingListName = u"Pending Downloads.kxml";
    static constexpr const char16_t* kPlainListName = u"updatesystem.xml";
    static constexpr const char16_t* kEncipheredListName = u"updatesystem.kxml";
    // The folder in the common data folder into which the list archive expands.
    static constexpr const char16_t* kListFolderName = u"Update List";
    // A record of the local store that failed this often is not tried again: the
    // next run that opens the store gives it up (Discarded) and says so.
    static constexpr long kMaxUpdateTries = 3;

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
    // With all: the work items and the local store are deleted; always closes. In
    // a purchase's run, while the store holds records of other work, only the
    // purchase's own records and work items go.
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
    // The SHA-256 digest of the bytes as they arrived (before deciphering) goes to
    // digest when given. maxBytes bounds the file (SFileDownloader's limit of its kind).
    bool DownloadFile(const SFileSpec& url, const SFileSpec& destination, bool decipher, bool requireSignature,
                      SFileSignature::Digest* digest, uint64_t maxBytes);
    // Expands a ZIP archive into a folder (created when missing), deleting the
    // archive afterwards when asked.
    eUpdateResults DecompressFile(const SFileSpec& archive, const SFileSpec& folder, bool deleteArchive);
    // The update list: a signed local list, else the server's list fetched,
    // verified and expanded. An empty spec when there is none.
    SFileSpec DownloadUpdateFile();
    // The same with the common data folder and the list archive's address given:
    // what the automatic check's worker runs.
    SFileSpec FetchUpdateList(const SFileSpec& commonFolder, const SFileSpec& url);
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
    // The program's own folders (those updates install into, the library locations'
    // folders of each kind, the common data and the update packs), read once for
    // several paths.
    static std::vector<SFileSpec> ProgramFolders();
    // Whether the path lies inside one of those folders, and is not one of them itself.
    static bool LiesInProgramFolders(const SFileSpec& path, const std::vector<SFileSpec>& folders);

    // ---- Installing (SUpdateMgrInstall.cpp). Each takes a Ready record and leaves it
    // Success or Failed; the store document is saved after each record.
    // One record: its instruction, its message alone, or its data file fetched (or
    // found in its "LocalPath") and handed to the installer of its type. A record
    // that fails counts the failure in its "failures". The records it adds to the
    // store belong to its purchased item ("item"), as the records of a purchase's
    // run do: a purchase's "notify" tells the store of that item once every record
    // of the item is in place, whatever became of other items' records.
    eUpdateResults ProcessUpdate(SUpdateInfo& record);
    // Places the data file at every target. A target is replaced only once the new
    // file is complete beside it; a failed placement leaves the old one.
    eUpdateResults ProcessFile(SUpdateInfo& record, const SFileSpec& dataFile);
    // "Build", "Download" and "notify".
    eUpdateResults ProcessInstruction(SUpdateInfo& record);
    // The deferred moves and removals of the MoveFiles record, under the library
    // database lock; then the deferred library actions.
    eUpdateResults ProcessFileMoves(SUpdateInfo& record);
    // The open document's MoveFiles record, appended when missing (its folders are
    // those of file).
    xercesc::DOMNode* GetFileUpdatesNode(const SFileSpec& file);
    void AddFileMoveUpdate(const SFileSpec& destination, const SFileSpec& source, bool copy);
    void AddFileDeleteUpdate(const SFileSpec& file);
    // A successful record with a newer "version" raises the current update version.
    void UpdateVersionNumber(const SUpdateInfo& record);
    // Whether a data file is the one its record names: the record names a SHA-256
    // digest and the file has it. A data file without a digest is never installed.
    static bool VerifyDataFile(const SUpdateInfo& record, const SFileSpec& file);

    // ---- Packages (SUpdateMgrPackages.cpp)
    // A file to install with the digest it must have (empty: it must carry a
    // detached signature) and the cue and library it belongs to (0: none).
    struct SPackageFile {
        SFileSpec file;
        SString sha256;
        long cueId = 0;
        long libraryId = 0;
    };
    // The writers of local-store records.
    void PrepareUpdate(const SFileSpec& file, bool cleanup, long cueId);
    void PrepareUpdate(const SPackageFile& file, bool cleanup);
    void PrepareFileUpdate(const SFileSpec& file, bool cleanup) { PrepareUpdate(file, cleanup, 0); }
    void PrepareSingleUpdate(const SFileSpec& file, long cueId) { PrepareUpdate(file, true, cueId); }
    void PrepareUpdateOpening();
    void PrepareDownloadUpdate(const SString& link, bool build);
    void PrepareDisplayUpdate(const SPurchaseItemInfo& item);
    void AddNotifyStep();
    void AddDownloadInfo(const SPurchaseItemInfo& item);
    void AddBackgroundFileHeader(const SFileSpec& pack);
    // Hands the item of "/Updates/ItemInfo/notify" back to the account manager.
    void RebuildItemInfo();
    // The pack's work folder: its name without extension and "_Ex", in the
    // update-packs folder.
    SFileSpec CreateOVUPWorkFolder(const SFileSpec& pack) const;
    // Packs lying in the update-packs folder that no record names become records.
    // The number added.
    long CheckForPendingLocalFiles();
    // Each file becomes a record; a pack whose name ends in "enc" (any case) is
    // deciphered first, once it is verified. False at the first that fails.
    bool DecryptAddOVUPFiles(const std::vector<SFileSpec>& files);
    bool DecryptAddOVUPFiles(const std::vector<SPackageFile>& files);
    // Whether a pack's name (without extension) marks it enciphered as a whole.
    static bool IsEncipheredPackName(const SFileSpec& pack);
    // Whether a pack or descriptor may be opened: its digest is the record's, or
    // its detached signature (beside it) verifies.
    static bool VerifyPackage(const SUpdateInfo& record, const SFileSpec& package);
    eUpdateResults ProcessOVUPFile(SUpdateInfo& record, const SFileSpec& pack);
    eUpdateResults ProcessOVDLFile(SUpdateInfo& record, const SFileSpec& descriptor);
    // The files a descriptor's expanded "descriptor.xml" lists, in order; false for
    // a list that is missing, malformed or names a file unsafely.
    static bool ReadDescriptorList(const SFileSpec& list, std::vector<SPackageFile>& files,
                                   std::vector<SString>& addresses);

    // ---- Sound files and library actions (SUpdateMgrSoundFiles.cpp)
    eUpdateResults ProcessSoundFile(SUpdateInfo& record, const SFileSpec& source);
    // The free space a sound file needs where it is placed: an Ogg Vorbis file
    // decodes to 5 (22k), 10 (44k) or 11 (48k) times its size; others their size.
    static uint64_t SoundFileSpaceNeeded(eUpdateFileType type, eFormatType format, uint64_t sourceBytes);
    // Applies the queued library actions with the background updater's library
    // manager; false when there is none.
    bool ApplyLibraryUpdates();
    bool PerformDBRebuild(const std::vector<SUpdateInfo>& updates);
    void AfterInstallScan();
    // The queued library actions (owned).
    const std::vector<std::unique_ptr<SLibraryUpdateBase>>& GetLibraryUpdates() const { return m_LibraryUpdates; }
    void AddLibraryUpdate(std::unique_ptr<SLibraryUpdateBase> action);

    // ---- Runs (SUpdateMgrRuns.cpp). Every run shows the update list dialog over
    // parent (null: the screen) and runs on the user-interface thread.
    // Start-up: the work the local store still holds; packs found in the
    // update-packs folder become records that wait for the dialog's Update button.
    bool StartupUpdateCheck(bool startImmediately, juce::Component* parent);
    bool ProcessPendingUpdates(bool startImmediately, juce::Component* parent);
    // The local store's Ready records in the dialog (or the background loop).
    bool RunUpdateLoop(bool startImmediately, juce::Component* parent);
    bool RunBackgroundUpdateLoop();
    // The server's list in the dialog; the check dates move unless it could not be fetched.
    bool PerformUpdate(juce::Component* parent);
    bool PerformStartupUpdate();
    // The weekly automatic check: nothing (false) while automatic updates are off,
    // the next check lies ahead or a check is under way. Otherwise the list is
    // fetched and verified on a worker and the call returns at once (true). The
    // outcome is taken on the message thread once no update run is under way: a
    // list with updates starts the server run over parent (PerformUpdate), a list
    // without moves the check dates, and a list that could not be fetched, or a
    // cancelled check, leaves them, so that the next start checks again.
    bool PerformUpdateIfRequired(juce::Component* parent);
    // Whether the automatic check is under way: fetching, or its outcome waiting.
    bool IsAutomaticCheckRunning() const;
    // Stops the automatic check: its transfer ends at its next poll of the network
    // and its outcome is dropped. Returns once the worker has ended. The user's
    // check calls it first, since both fetch into the same files.
    void CancelAutomaticCheck();
    // A pack (".ovup") or store download descriptor (".ovdl") the user handed over.
    // Its signature is checked and the user asked, naming the file and its signer,
    // before anything is installed; false for other files, while a run holds the
    // install lock, for an unproven file and when the user declines.
    bool InstallFile(const SFileSpec& file, long handling, juce::Component* parent);
    bool OpenUpdatePackFile(const SFileSpec& file, bool startImmediately, juce::Component* parent);
    // A purchase from a store link (build: the store prepares the package first).
    bool InstallFromURL(const SString& link, bool build, juce::Component* parent);
    bool OpenUpdateURL(const SString& link, bool build, juce::Component* parent);
    // The purchases waiting to be installed, shown for a choice; EChoiceLater at once
    // while a run holds the lock or in background mode. The list lives in a file of
    // its own, so the local store is never touched.
    EUpdateChoice DisplayPendingList(const std::vector<SPurchaseItemInfo>& items, juce::Component* parent);
    void DisplayCallback(EUpdateChoice choice);
    // Resumes a background store left behind; true when the background updater took it.
    bool RestartBackgroundUpdates();
    // The notices of successful records: a project becomes the pending sequence,
    // other files are shown (and deleted once shown). Always true.
    bool ShowFile(const std::vector<SUpdateInfo>& updates, juce::Component* parent);
    // Asks for a restart once when a successful record wants one. Always true.
    bool ShowRestart(const std::vector<SUpdateInfo>& updates);
    // Last check now, next check a week from now.
    void SetUpdateTimes();
    // Asks a question through the message reporter; false without one.
    bool AskUser(const char* key, const SString& a, const SString& b) const;
    // The signer of a file whose detached signature verifies; empty when it does not.
    static SString FileSigner(const SFileSpec& file);

protected:
    SUpdateMgr();

private:
    // The base folders of a record's location.
    void GetBaseFolders(const SUpdateInfo& record, std::vector<SFileSpec>& bases) const;
    // Whether one target of a record is still needed.
    bool IsTargetNeeded(const SUpdateInfo& record, const SFileSpec& target);
    // Shows (or logs) a message of the message dialog's package.
    void ShowMessage(const char* key, const SString& argument) const;
    // Whether a record of the local store names this file already.
    bool StoreNamesFile(const SFileSpec& file);
    // Restores mode 0 and clears the texts of a run.
    void EndRunMode();
    // The server's list in the dialog, then the check dates and the list file.
    bool RunServerCheck(juce::Component* parent, bool startImmediately);
    // GetUpdates of a list or store already at hand.
    bool GetUpdatesFrom(std::vector<SUpdateInfo>& updates, const SFileSpec& store, bool local);
    // The automatic check's outcome (an empty spec: no list was fetched).
    void FinishAutomaticCheck(const SFileSpec& list, juce::Component* parent);
    // Whether an update run is under way, or another window is modal: the
    // automatic check's outcome waits meanwhile.
    bool IsRunUnderWay() const;
    // A text of the update manager's package (the key itself without a database).
    SString Text(const char* key, const SString& argument = SString()) const;
    // The progress box's message line, when there is a box.
    void SetProgressText(const SString& text) const;
    // Saves the open document (when changed).
    void SaveStore();
    // Broadcasts that a shell operation shows (or no longer shows) its own window.
    static void AnnounceModelessBox(bool shown);
    // The work items of the records (see DeleteArchiveWorkItems).
    void DeleteWorkItemsOf(const std::vector<SUpdateInfo>& records);
    // In a purchase's run: when the local store holds records of other work,
    // deletes the purchase's own records, their work items and its item record
    // entry, saves the store and returns true; false (nothing done) otherwise.
    bool DropRunItemRecords();
    // A record that failed in an earlier run: tried again (status 0, true), or, in
    // the local store after kMaxUpdateTries failures, given up (Discarded) and told.
    bool RetryOrGiveUp(SUpdateInfo& record, bool local);
    // ProcessUpdate's work on one record.
    eUpdateResults InstallRecord(SUpdateInfo& record);
    // Marks a new record of the store as one of the purchased item being installed.
    void TagWithItem(xercesc::DOMNode* update);
    // Whether every record of the notify record's item (but notify records) is in
    // place: Success, or Discarded as not needed.
    bool ItemRecordsSucceeded(const SString& itemLink);
    // The purchased item of that link as the store's item record keeps it (the link
    // alone when it is not there).
    SPurchaseItemInfo StoredItem(const SString& itemLink);
    // Places the data file at each target (moved to one, copied to several).
    eUpdateResults PlaceFile(const SFileSpec& dataFile, const std::vector<SFileSpec>& targets);
    // Expands a compressed data file into the target's folder through a work folder
    // beside it; fails when the archive does not hold the target.
    eUpdateResults ExpandIntoFolder(const SFileSpec& archive, const SFileSpec& target);
    eUpdateResults ProcessWildcard(SUpdateInfo& record, const SFileSpec& dataFile);
    xercesc::DOMNode* AppendMessage(xercesc::DOMNode* update, const SString& text, const SString& title);
    // Drops from a pack's list what a pack may not bring: deferred moves and
    // clean-up paths.
    static void StripPackRecord(REVOCryptoBase& list, xercesc::DOMNode* update);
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
    // The store link of the purchased item whose records are being written.
    SString m_ItemLink;
    // The store link of the purchase whose run this is (OpenUpdateURL): the run
    // reads, tries and clears that purchase's records of the local store alone.
    SString m_RunItemLink;
    // The last DownloadFile was refused for the file's signature.
    bool m_bDownloadUnsigned = false;
    bool m_bBackgroundStartRequested = false;
    long m_UpdatesProcessed = 0;
    SFileSpec m_PendingSequence;
    SString m_ProductTag;
    // The local store file is the pending-downloads list (DisplayPendingList).
    bool m_bPendingListStore = false;
    std::vector<std::unique_ptr<SLibraryUpdateBase>> m_LibraryUpdates;
    // The data file the record being installed was proven by at its download.
    SFileSpec m_VerifiedFile;
    // The record's source waits for deferred moves (and is removed after them).
    bool m_bSourceDeferred = false;
    mutable std::unique_ptr<SStringPak> m_pStrings;
    std::unique_ptr<SUpdateCheckWorker> m_pAutomaticCheck;
};
