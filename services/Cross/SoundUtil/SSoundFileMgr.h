// SSoundFileMgr: the process-wide registry of open sound files.
//
// Every audio file the system shows, places or plays is opened here: a library
// cue (its main file with its layer files, its blocking and its tempo/pitch
// change), a cue's short preview from the store, a hit file, or a file of the
// user's own. One SSoundFile is shared by all users of the same path; the
// file's usage flags record who uses it, and it leaves the registry when the
// last user gives up its usage (hit files also when no timeline element
// refers to them any more). The manager also writes and reads the list of
// sound files that a project file carries ("FileList", SSoundFileMgrFileList.cpp).
//
// Results are 0 or the system's codes (SErrorCodes.h): -43 a cue without a
// usable file or without blocks, or not in the library; 200 no audio; 212 a
// copy-protected type ("m4p", "m4b"); the probe's 1 (unreadable) or 2 (empty
// path); in this application a file the engine cannot read is decoded through
// FFmpeg into a new WAV file in the sound-files folder, and that decode's code
// counts. Previews leave a reason in the SResult: 14 no preview address, 19
// internet use not allowed, 20 no connection, 21 download failed, 22 the
// downloaded preview does not open.
//
// Nothing here shows interface: messages for the user go to the message
// reporter that the interface layer hands over (SetMessageReporter), and the
// preview download reports to the progress box it hands over
// (SetProgressBox); without them the messages go nowhere and the download is
// quiet.
//
// Broadcasts: 8 (queued) when a document starts using a file, 9 (at once) when
// a file has left the registry, 29 (at once) to ask whether any document still
// uses a file, 32 (at once) when a bin-window file loses its last usage,
// before it goes. Queued messages 8 naming a closed file are withdrawn.
//
// Singleton of the interface thread (Get creates it, Destroy deletes it). A
// close takes the manager's recursive lock before the file leaves the
// registry. Files whose summary is wanted carry the wave-data flag; in this
// application (type 1) the waveform loader (SWaveLoadingQueue) computes their
// summaries, holding the same lock for each file, and OnPeriodicalAction hands
// the finished ones to the views.
//
// Hit-file library (SSoundFileMgrHitFiles.cpp): the hit files of the
// hit-file folder (folder 15), scanned once on the first query (a later change
// of the folder is seen at the next start), answer the hit-file menus and
// lookups. Import: audio files the user picks go into the document's bin.
#pragma once

#include "SFileSpec.h"
#include "SHitFileInfo.h"
#include "SMenuItemInfo.h"
#include "SSoundFile.h"
#include "SSoundFileFlags.h"
#include "SStretchSettings.h"
#include "SString.h"
#include "STime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <xercesc/dom/DOMNode.hpp>

class REVOBase;
class SCueInfo;
class SFileChooserBase;
class SMessageDialogBase;
class SProgressBoxBase;
class SResult;
class SRunModeInfo;

// Index names of a project's file list ("1", "2", ..., "3.1" for the first
// layer of the third file) to the files they name; a missing file maps to null.
using SSoundFileIndexMap = std::map<SString, SSoundFile*>;

class SSoundFileMgr {
public:
    // Whether an open request needs the cue's layers; passed on and not
    // consulted (a layered cue always gets its layer files).
    enum eLayerMode : int32_t { kLayersRequired = 0, kLayersOptional = 1 };

    // Reasons left in an SResult by the preview of a cue.
    static constexpr int32_t kPreviewNoAddress = 14;
    static constexpr int32_t kPreviewInternetNotAllowed = 19;
    static constexpr int32_t kPreviewNoConnection = 20;
    static constexpr int32_t kPreviewDownloadFailed = 21;
    static constexpr int32_t kPreviewOpenFailed = 22;

    static SSoundFileMgr* Get();
    static void Destroy();
    static bool IsInstance();

    SSoundFileMgr(const SSoundFileMgr&) = delete;
    SSoundFileMgr& operator=(const SSoundFileMgr&) = delete;

    // ---- Lookups
    // The open file of a cue with equal stretch settings: with the request bit
    // kPreviewMayStandIn the first that is no preview, else the last preview;
    // with kCuePreview the first preview; otherwise the first that is no
    // preview. Null when none.
    SSoundFile* GetSoundFile(const SCueInfo& cue, const SSoundFileFlags& flags, const SStretchSettings& stretch) const;
    // The registered file of a valid path; null otherwise.
    SSoundFile* GetSoundFile(const SFileSpec& file) const;
    // The n-th file counting registered files and, after each multi-layer
    // parent, its layers; null past the end.
    SSoundFile* GetSoundFile(unsigned long n) const;
    SSoundFilePtr GetSPtrSoundFile(const SFileSpec& file) const;
    SSoundFilePtr GetSPtrSoundFile(const SSoundFile* file) const;
    const SSoundFileVector& GetSoundFileVector() const { return m_Files; }
    // Every file listed in a document's bin window, in registry order.
    void GetDisplaySoundFilesVector(SSoundFileVector& files) const;
    // Asks every listener with message 29 whether the file is in use.
    bool IsSoundFileUsed(SSoundFile* file) const;
    // The registered file that is the file or holds it as one of its
    // layers; null when the file is not registered.
    SSoundFile* GetRegisteredFile(const SSoundFile* file) const;
    // Whether the file (or the cue whose layer it is) is registered and
    // still has a user; false for a closed file that something still holds.
    bool IsFileInUse(const SSoundFile* file) const;
    // Whether a timeline element or a track still holds the file or one of
    // its layers (their reference counts).
    static bool IsReferenced(const SSoundFile& file);

    // ---- Opening
    short OpenCue(SCueInfo& cue, SSoundFile** out, eLayerMode layers, const SSoundFileFlags& flags,
                  const SStretchSettings& stretch, const SRunModeInfo* runMode = nullptr, SResult* result = nullptr);
    // A cue that is not in the library gives -43 (in placeholder mode with a
    // placeholder handed out).
    short OpenCue(long cueId, SSoundFile** out, eLayerMode layers, const SSoundFileFlags& flags,
                  const SStretchSettings& stretch, const SRunModeInfo* runMode = nullptr, SResult* result = nullptr);
    // A file of the path that is registered already is handed out as it is
    // on disk now: a placeholder while its file is gone, open again once it
    // is back (for every user of it).
    short OpenFile(const SCueInfo* cue, const SFileSpec& file, SSoundFile** out, eLayerMode layers,
                   const SSoundFileFlags& flags, const SStretchSettings& stretch, const SRunModeInfo* runMode = nullptr,
                   SResult* result = nullptr);
    short OpenAsSoundFile(const SCueInfo* cue, const SFileSpec& file, SSoundFile** out, eLayerMode layers,
                          const SSoundFileFlags& flags, const SStretchSettings& stretch,
                          const SRunModeInfo* runMode = nullptr, SResult* result = nullptr);
    // Decodes the sound of source into a WAV file of its own in the
    // sound-files folder (never over the source) and names it in target. A
    // conversion already made from the same source, and not older than it, is
    // used again. 0 or the decoder's code.
    short ConvertSoundFile(const SFileSpec& source, SFileSpec& target, const SRunModeInfo* runMode = nullptr,
                           SResult* result = nullptr);

    // ---- Usage and closing
    // Adds the low 16 bits of the flags to the file's usage.
    void SetSoundFileUsage(SSoundFile& file, const SSoundFileFlags& flags);
    // Gives up the flags' usage of the file; false when the file is not
    // registered, or a document still uses it (asked with message 29 unless
    // forced, for document and hit-file usage; askUser reports
    // "SM_CANT_CLOSE_FILE"). True when the file stays for other users or left
    // the registry. A file left without usage that an element or a track
    // still holds (IsReferenced) stays registered, so that it is never
    // destroyed under them; a bin-window file is announced with message 32
    // first, so that the documents drop the undo steps that hold it.
    bool CloseSoundFile(const SSoundFileFlags& flags, SSoundFile* file, bool askUser, bool force);
    void CloseSoundFilesHavingFlag(const SSoundFileFlags& flags);
    void CloseAllSoundFiles(const SSoundFileFlags& flags, bool askUser, bool force);
    void CloseTempProjFiles();
    // Closes hit files (and files of usage 0x4), and files kept without
    // usage, that no timeline element or track refers to, unless a listener
    // says they are used.
    void CloseFilesNoLongerReferenced();

    // ---- Project file list (SSoundFileMgrFileList.cpp)
    // Writes "FileList" under parent; false without document or parent, or
    // when an entry cannot be written.
    bool SaveFilesToXML(REVOBase* xml, xercesc::DOMNode* parent, SSoundFileIndexMap& map, bool onlyUsed,
                        unsigned long version, const SSoundFileFlags& flags);
    // The same, and every file of required (what a project's elements and
    // tracks play; a layer stands for its cue) is listed whatever its usage
    // says. False as well when one of them cannot be listed (a layer whose
    // cue is not known), since the project would come back without it.
    bool SaveFilesToXML(REVOBase* xml, xercesc::DOMNode* parent, SSoundFileIndexMap& map, bool onlyUsed,
                        unsigned long version, const SSoundFileFlags& flags, const std::vector<SSoundFile*>& required);
    // Reads "FileList" under parent and opens every file it lists (missing
    // ones as placeholders of their saved length), then tells the reporter in
    // one message which could not be opened ("PR_MISSING_CUE" for one cue
    // alone, else "PR_MISSING_FILES" with a list). False without the list.
    bool LoadFilesFromXML(REVOBase* xml, xercesc::DOMNode* parent, const SFileSpec& projectFile,
                          SSoundFileIndexMap& map, bool* pathsChanged, unsigned long version,
                          const SSoundFileFlags& flags, const SRunModeInfo* runMode = nullptr,
                          SResult* result = nullptr);
    static void MapSoundFile(SSoundFileIndexMap& map, SSoundFile* file, long position, unsigned long version);

    // ---- Hit-file library (scanned on the first query)
    void LoadHitFileInfo() const;
    void CheckHitFileLoaded() const;
    bool IsHitFileInfoLoaded() const { return m_bHitFilesLoaded; }
    bool IsHitFilesAvailable() const;
    bool GetHitFileInfo(const SFileSpec& file, SHitFileInfo& info) const;
    // By category and title; empty names give the library's default hit file.
    bool GetHitFileInfo(const SString& folder, const SString& name, SHitFileInfo& info) const;
    // The record after the file's (cycling a hit element through its folder).
    bool GetNextHitFileInfo(const SFileSpec& file, SHitFileInfo& info) const;
    // One item per category, in order, with the category as text.
    void GetHitFileFolderMenuItems(std::vector<SMenuItemInfo>& items) const;
    // One item per hit file of the category, in title order, with the title
    // as text; none for an unknown category.
    void GetHitFilesMenuItems(const SString& folder, std::vector<SMenuItemInfo>& items) const;

    // ---- Import into the document's bin
    // Opens an audio file for the document and its bin window; a file that is
    // already open is left alone (0). An open error is reported with the
    // context "Impt" and returned. The flag is accepted and has no effect.
    short ImportSpec(const SFileSpec& file, bool flag);
    // Lets the user choose audio files (through the handed-over chooser) and
    // imports each; true when at least one was passed to ImportSpec. False
    // when the user cancels or no chooser was handed over.
    bool ImportWithDialog(void* parent);

    // ---- Placeholders (while a project's file list is read)
    void SetPlaceholderMode(bool on) { m_bPlaceholderMode = on; }
    bool IsPlaceholderMode() const { return m_bPlaceholderMode; }
    void SetPlaceholderLength(const STime& length) { m_PlaceholderLength = length; }

    // ---- What the interface layer hands over (not owned)
    void SetMessageReporter(SMessageDialogBase* reporter) { m_pReporter = reporter; }
    SMessageDialogBase* GetMessageReporter() const { return m_pReporter; }
    void SetProgressBox(SProgressBoxBase* box) { m_pProgressBox = box; }
    void SetFileChooser(SFileChooserBase* chooser) { m_pFileChooser = chooser; }

    // The waveform loader's hand-over, on the program's 100 ms tick (after the
    // broadcaster's): message 27 for finished summaries, 30 for its busy state.
    void OnPeriodicalAction();

    // The manager's lock (held while a file leaves the registry).
    std::recursive_mutex& GetLock() { return m_Lock; }

    long GetLastPreviewCueID() const { return m_LastPreviewCue; }

protected:
    SSoundFileMgr();
    ~SSoundFileMgr();
    friend struct std::default_delete<SSoundFileMgr>;

    SSoundFile* OpenCuePreview(SCueInfo& cue, const SSoundFileFlags& flags, const SRunModeInfo* runMode,
                               SResult* result);
    // Closes the file at the registry position; erased tells whether the
    // entry went (the position then names the next file).
    bool CloseSoundFile(const SSoundFileFlags& flags, size_t position, bool& erased, bool askUser, bool force);
    bool CloseSoundFileAt(const SSoundFileFlags& flags, size_t index, bool askUser, bool force);

private:
    // An entry of a file list that could not be opened: a cue (its name and
    // id as stored) or a file (its path).
    struct MissingFile {
        SString name;
        SString cueId;
        bool cue = false;
    };
    // The most entries one message lists; it ends with a count of the rest.
    static constexpr size_t kMaxListedMissingFiles = 12;
    void ReportMissingFiles(const std::vector<MissingFile>& missing) const;
    // Brings a registered file's open state in line with its file on disk.
    void FollowFileOnDisk(SSoundFile& sound);
    // A text of this file's string package, its first field filled.
    static SString GetText(const char* key, const SString& first = SString());
    // Shows a once-only preview message by the preview rule.
    void ShowPreviewMessageOnce(const SCueInfo& cue, const char* key, int32_t flag, const SRunModeInfo* runMode);
    // Whether a file at the path opens (the engine reads it, or FFmpeg
    // decodes it in this application).
    static bool IsOpenable(const SFileSpec& file);
    size_t PositionOf(const SSoundFile* file) const;

    SSoundFileVector m_Files;
    bool m_bPlaceholderMode = false;
    STime m_PlaceholderLength;
    long m_LastPreviewCue = 0;
    std::recursive_mutex m_Lock;
    SMessageDialogBase* m_pReporter = nullptr;
    SProgressBoxBase* m_pProgressBox = nullptr;
    SFileChooserBase* m_pFileChooser = nullptr;
    // Filled by the first hit-file query.
    mutable SHitFileCollection m_HitFiles;
    mutable bool m_bHitFilesLoaded = false;

    static std::unique_ptr<SSoundFileMgr> s_pInstance;
};
