// STempestoController: the engine of the music-search mode, the quick way to
// score: the user searches the library, auditions a cue fitted to a length,
// and hands it on (to the main timeline, an export, a host video editor or a
// drag onto a timeline).
//
// The controller owns a small project of its own (project type 1) with its own
// project controller, so its own command, sound and export controllers and its
// own sound engine; the search state of the mode with a back/forward history
// of searches; and a tempo tapper. It tells the one window that shows it about
// every change through STempestoNotification (set with SetNotification, never
// owned, skipped while null). The main program derives its music-search
// controller from this class and overrides the virtual operations; the host
// plug-in bridge reaches it through STempestoDlgBase.
//
// The previewed cue is inserted into the project fitted to a length; the
// element the insert produced is picked up from the track-change message and
// kept as the previewed element (a vantrel element, kind 1, can change its
// length, version, mix and loop; other elements only play). Playback runs
// alone (mode 0) or in step with the main timeline (mode 1, "preview with
// timeline"); the periodic tick (OnPeriodicalAction, the application's 100 ms
// timer) ends a preview at its length and drives the jukebox mode, which plays
// one search result after the other.
//
// Failures come back as false or as codes in an SResult: 15 a project refused
// as complex, 16 a project that was not opened into the mode. Messages the
// user must see ("ERR_CANT_OPEN_PROJECT", the question before deleting every
// stretched file) go through the message reporter (the system's message box
// unless another one is set), never while a run mode suspends blocking UI.
//
// The controller is not copyable: it owns its project, controllers and search
// state. Everything runs on the user-interface thread; nothing is locked.
// The sources: STempestoController.cpp (construction, searches, history, tap
// tempo), STempestoControllerPlayback.cpp (preview, playback, mix),
// STempestoControllerDocuments.cpp (documents, export, markers, host
// messages, drag payload), STempestoControllerStretch.cpp (tempo menu).
#pragma once

#include "SCueInfo.h"
#include "SDragDropContainer.h"
#include "SElementBase.h"
#include "SExportSettings.h"
#include "SLibSQLDatabase.h"
#include "SMarkerInfo.h"
#include "SMenuItemInfo.h"
#include "SProjectMessageListener.h"
#include "SStretchSettings.h"
#include "STapTempo.h"
#include "STempestoSupport.h"
#include "STime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace juce {
class Component;
}

class SBitFlags;
class SCommandController;
class SFileSpec;
class SLayerMix;
class SMessageDialogBase;
class SMixParam;
class SProjectController;
class SProjectData;
class SResult;
class SRunModeInfo;
class SSeqElementVantrel;
class SSeqTrack;
class SSoundController;
class SStringPak;
class STempestoNotification;
class STempestoSearchHistoryMgr;
struct STempestoShowStruct;

class STempestoController : public SProjectMessageListener {
public:
    // Result codes left in an SResult by OpenDocument and OpenProject.
    static constexpr int32_t kResultComplexProject = 15;
    static constexpr int32_t kResultNotOpened = 16;

    // Ids of the tempo menu (GetStretchMenuItems, PerformStretchAction).
    enum : long {
        kMenuSeparator = -1,
        kMenuNewTempo = 1,
        kMenuDeleteTempo = 2,
        kMenuDeleteTempos = 3,
        kMenuDeleteAllTempos = 4,
        kMenuOriginalTempo = 10,
        kMenuFirstStoredTempo = 11
    };

    // Builds the project and its controllers, the search state and history;
    // reads the jukebox and preview-with-timeline settings; announces the
    // project (message 2, delivered at once), which gives it a sound engine.
    STempestoController();
    // Announces the project's end (message 4) and deletes what it owns.
    ~STempestoController() override;
    STempestoController(const STempestoController&) = delete;
    STempestoController& operator=(const STempestoController&) = delete;

    // ---- Wiring
    void SetNotification(STempestoNotification* notification) { m_pNotification = notification; }
    STempestoNotification* GetNotification() const { return m_pNotification; }
    SProjectController* GetProjectController() const { return m_pProjectController.get(); }
    SProjectData* GetProjectData() const { return m_pProjectData.get(); }
    void OnActiveProjectChanged(bool active) { m_bActiveProject = active; }
    void SetTapTempo(long bpm) { m_lTapTempo = bpm; }
    long GetTapTempo() const { return m_lTapTempo; }
    SCueInfo GetCueInfo() const { return m_CueInfo; }
    // Where the controller's messages go (not owned); null: the system's
    // message box.
    void SetMessageReporter(SMessageDialogBase* reporter) { m_pMessageReporter = reporter; }

    // ---- Searching: each runs the library's query on the search state and
    // answers whether it ran.
    // The scopes and both criteria are kept in the state; a second type of
    // 0 (none) is kept as 4 (keyword, the panel's default second category)
    // while the library is asked with 0.
    bool GetCues(const SCueIdList& scopes, eQueryCueType type1, long value1, eQueryCueType type2, long value2) const;
    bool GetCuesFromString(const SString& text, const SCueIdList& scopes) const;
    bool GetSearch1Values(eQueryCueType type, SNameIdList& values) const;
    bool GetSearch2Values(eQueryCueType type1, long value1, eQueryCueType type2, SNameIdList& values) const;
    // The current result list; reading it clears the changed mark.
    const SCueIdList* GetCueSubList() const;
    bool IsCueSubChanged() const;
    const SCueIdList& GetCurrentScopeList() const;
    eQueryCueType GetCurrentSearch1Type() const;
    eQueryCueType GetCurrentSearch2Type() const;
    long GetCurrentSearch1Value() const;
    long GetCurrentSearch2Value() const;
    long GetCurrentSearchSelectedCueID() const;
    SString GetCurrentSearchText() const;

    // ---- Search history (at most 20 searches)
    void SaveSearch();
    // Back from the live search first saves it, so that forward restores it.
    bool PreviousSearch();
    bool NextSearch();
    bool IsPreviousSearchAvailable() const;
    bool IsNextSearchAvailable() const;
    void ClearSearches();

    // ---- Tempo
    // One tap; true when the taps give a new tempo (then the tap tempo).
    bool TapButtonPressed();
    SString GetTapTempoSearchString() const;
    // Asks the window for a search by the tempo (truncated to whole beats),
    // sets the engine's offset against the main timeline to start and, with
    // preview with timeline, locates the current document there.
    void SelectSearchUsingTempo(float bpm, const STime& start, const STime& length);

    // ---- The previewed cue
    // Loads the cue fitted to length (nothing when it is already loaded:
    // true); the result of the insert.
    virtual bool SetCueInfo(const SCueInfo& cue, const STime& length);
    void OnCueChanged();
    STime GetLength() const;
    SSeqElementVantrel* GetVantrelElement() const;
    SElementPtr GetPreviewElement() const { return m_pPreviewElement; }
    bool IsLengthChangeable() const;
    bool IsLengthChangeable(const STime& length) const;
    bool IsCreated() const;
    bool IsPlayable() const;
    bool IsReportEnabled() const;
    const SMixParam* GetMixParam() const;

    // ---- Changes to the previewed cue
    virtual void SetLength(const STime& length);
    virtual bool SetVariation(long index);
    virtual bool SetVariationUsingBlockNumber(long block);
    virtual void SetMixInfo(unsigned long mixId);
    virtual void SetCustomMixInfo(const SLayerMix& mix);
    virtual void SetLooping(bool on);
    bool GetLooping() const { return m_bLooping; }
    void SetJukeboxMode(bool on);
    bool IsJukeboxMode() const { return m_bJukeboxMode; }
    virtual void SetPreviewWithTimeline(bool on);
    bool GetPreviewWithTimeline() const { return m_bPreviewWithTimeline; }
    // Soundtrack volume on the fader's display scale (1.0 unity).
    float GetVolume() const;
    void SetVolume(float volume);

    // ---- Playback
    virtual bool IsPlaying() const { return m_bPlaying; }
    virtual void StartPlaying();
    virtual void StopPlaying();
    void TogglePlaying();
    void LKeyPlayOrSkipForward();
    void SkipForward();
    void SkipBack();
    void Skip(const STime& delta);
    // The sound controller's current time.
    virtual STime GetPlayTime();
    // Play position as a fraction of the element's length; 0 without one.
    virtual float GetPlayPos() const;
    // Locates to the fraction (clamped to 0 ... 1) of the element's length.
    virtual void LocatePlayPos(float fraction);
    void GetMeter(long channel, float* level, float* peak) const;
    // The tick: resumes, ends a preview at its length, drives the jukebox.
    virtual void OnPeriodicalAction();

    // ---- Documents
    bool OpenDocument(const SFileSpec& file, const SBitFlags& flags, const SRunModeInfo* runMode, SResult* result);
    // A host's project: refused whole (code 16, message) when it is complex
    // or its first element has no sound file; nothing is copied then.
    bool OpenProject(SProjectData& project, const SRunModeInfo* runMode, SResult* result);
    void CloseDocument();
    bool OpenSoundFile();

    // ---- Handing the music on
    // Broadcasts the project's main cue track to the main timeline (message
    // 11) for insertion at time.
    void InsertIntoTimeline(const STime& time);
    // The time lands in the settings' offset field (the embedded project
    // moves later by it) for the export and is 0 again afterwards.
    void Export(ExportOperation operation, const STime& length);
    // With a copy of settings (which must not be null).
    void Export(SExportSettings* settings, const STime& length);
    void ResetExportSettings();
    bool IsExportEnabled() const;
    // Whether the previewed music can go into a timeline or the bin: a cue
    // is loaded and plays from its own audio, not the store's preview.
    bool IsInsertOpenEnabled() const;
    short QuickExportToFolder(const SFileSpec& folder, SString* name);
    void Report(const SString& title);
    SString GetExternalProjectName() const;
    SString GetExternalSequenceName() const;
    void ClearFinalCutImport();
    unsigned long GetMarkerCount() const;
    void GetMarkerInfo(std::vector<SMarkerInfo>& out) const;
    void SendProjectDataToPinnacle();
    void SendCancelRequestToPinnacle();
    void SendToAdobe();
    void SendCancelToPremiere();
    void SendToVegas();
    void SendCancelToVegas();
    void NotifyPluginAvailability();
    // The payload of a drag of the main cue track out of window; null when
    // there is nothing to drag. The payload holds the track (and its sound
    // files) for as long as the drag refers to it.
    SDragDropContainer::Ptr GetDragDropContainer(juce::Component* window) const;

    // ---- Tempo menu
    void GetStretchMenuItems(std::vector<SMenuItemInfo>& items) const;
    bool PerformStretchAction(long id, const STime& length);
    long GetSelectedStretchId() const { return m_lSelectedStretchId; }

    // The host show request of message 22 (also called directly).
    bool OnShowInTempesto(const STempestoShowStruct& request) override;

protected:
    // ---- Broadcast handlers
    bool OnLibrariesChanged(const SBitFlags& flags) override;
    bool OnFramerateChanged() override;
    bool OnTempestoStartAndLength(const STime& start, const STime& length) override;
    bool OnAppModeChange() override;
    bool OnCartChanged() override;
    bool OnLoginChanged() override;
    bool OnDocumentChanged(SProjectController* controller, const SBitFlags& flags) override;
    bool OnPlayheadPosChanged(SProjectController* controller, const STime& time) override;
    bool OnTrackChanged(SProjectController* controller, SSeqTrackBase* track, SBitFlags& flags) override;

    // Inserts the previewed cue into the project (the usage asks for the
    // store preview when the cue's own audio cannot be opened and preview is
    // allowed); the result of the insert.
    virtual bool InsertCueTempesto(const SStretchSettings& stretch, const STime& length, bool allowPreview);
    bool IsElementVantrel() const;
    void StopPlayAndNotify();
    SString GetTempoSearchString(long bpm) const;
    SExportSettings* GetExportSettings();
    void ElementChanged();
    // The first track of the cue's kind (group for a multi-layer cue, else
    // audio) while a vantrel element is loaded; null otherwise.
    SSeqTrack* GetMainVantrelElemTrack() const;
    SMessageDialogBase* MessageReporter() const;
    // Delivers what waits (holding new messages back) and, when asked and
    // the run mode allows, shows "ERR_CANT_OPEN_PROJECT".
    void ReportCantOpenProject(const SRunModeInfo* runMode, bool show) const;
    // Announces the (re)opened project and tells the window.
    void AnnounceProjectOpened();
    bool OpenSoundFilePrivate();
    SCommandController* Commands() const;
    SSoundController* Sound() const;
    // The tick's half of a restart after a change: when a change asked for
    // it, the preview plays again and the restart is disarmed.
    void PlayIfResumeAsked();
    // A preview that played to its end in jukebox mode: the pending replay
    // plays, or else the next cue is asked for and a restart armed.
    void ContinueJukebox();

    // Raised around the locates, inserts and starts of the controller while
    // preview with timeline is on, so that the main timeline's answer
    // (message 21) is not taken for a change of the user's.
    class StLocateGuard {
    public:
        explicit StLocateGuard(STempestoController& owner);
        ~StLocateGuard();
        StLocateGuard(const StLocateGuard&) = delete;
        StLocateGuard& operator=(const StLocateGuard&) = delete;

    private:
        STempestoController& m_Owner;
        bool m_bRaised;
    };

    std::unique_ptr<SProjectData> m_pProjectData;
    std::unique_ptr<SProjectController> m_pProjectController;
    std::unique_ptr<SExportSettings> m_pExportSettings;
    SCueInfo m_CueInfo;
    SElementPtr m_pPreviewElement;
    long m_lLocateGuard = 0;
    bool m_bReplayPending = false;
    bool m_bPlaying = false;
    bool m_bJukeboxMode = false;
    bool m_bLooping = false;
    bool m_bPreviewWithTimeline = false;
    bool m_bResumeOnChange = false;
    bool m_bResumeAtTick = false;
    bool m_bActiveProject = false;
    STapTempo m_TapTempo{100.0f};
    long m_lTapTempo = 120;
    STempestoNotification* m_pNotification = nullptr;
    std::unique_ptr<STempestoSupport> m_pSearch;
    std::unique_ptr<STempestoSearchHistoryMgr> m_pSearchHistory;
    mutable std::map<long, SStretchSettings> m_StretchMenuMap;
    mutable long m_lSelectedStretchId = kMenuOriginalTempo;
    std::unique_ptr<SStringPak> m_pStrings;
    SMessageDialogBase* m_pMessageReporter = nullptr;
};
