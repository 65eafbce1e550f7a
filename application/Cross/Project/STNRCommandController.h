// STNRCommandController: the program's edit-command controller of a document.
//
// It runs the services' commands as named undo steps of the document: the
// step copies the track tree before the edit; a command that changed the
// tree goes onto the undo stack (and the document reads as modified); one
// that left the tree as it was leaves no step, even where the command
// reports success; one that failed after changing the tree on its way puts
// the tree back. Step names are the texts of the keys of this class's
// string package ("UNDO_BLOCK_ADD", ...).
//
// It adds the program's side of the edits: the inserted sound files are
// marked used, the other kinds of selection are cleared, the timeline
// scrolls to the new selection, edits are auditioned when the user asked for
// it, new elements get a recommended length (the next "Music Out" marker,
// else the next snap point at least half a second on), and the drop tests
// tell the timeline where a dragged cue, file or track may land.
//
// Ownership: the string package is owned; project and project controller
// are not. Threads: the interface thread.
#pragma once

#include "SBitFlags.h"
#include "SCommandController.h"
#include "SParamBase.h"
#include "SSnapMgr.h"
#include "SStringPak.h"
#include "STNRUndoController.h"

#include <functional>
#include <memory>

class SExportControllerBase;
class SExportSettings;
class SHitFileInfo;
class SFileSpec;
class SLayerMix;
class SMixParam;
class SParamTrack;
class SParamTrackBase;
class SParticle;
class SSeqElementVantrel;
class STNRProjectController;
struct STempestoShowStruct;

class STNRCommandController : public SCommandController {
public:
    explicit STNRCommandController(SProjectData* project);
    ~STNRCommandController() override;

    // ---- Undo steps
    // The text of a step key of the string package.
    SString GetStepName(const char* key) const;
    // A step over the main track that holds track (the root track, and so
    // the whole tree, without one); empty before the project controller is set.
    std::shared_ptr<SUndoTrackAction> BeginUndoStep(const SString& name, const SSeqTrackBase* track = nullptr);
    bool FinishUndoStep(const std::shared_ptr<SUndoTrackAction>& step);
    // Runs edit as the step named by key (see the class comment). With
    // keepAlways a changed tree keeps its step whatever edit answers. Inside
    // an open step edit runs as part of it.
    // With a track, the step copies only the main track that holds it.
    bool RunStep(const char* key, const std::function<bool()>& edit, bool keepAlways = false,
                 const SSeqTrackBase* track = nullptr);
    // The same with the step's text itself (the hit commands' fixed names).
    bool RunNamedStep(const SString& name, const std::function<bool()>& edit, bool keepAlways = false,
                      const SSeqTrackBase* track = nullptr);
    // Runs swap (an undo, a redo, or a failed command's tree put back),
    // which puts copies in place of the tracks and elements a step covers,
    // between message 31 with 1 and with 0, every change it made delivered
    // in between: the views, the inspector, the panels and the sound let go
    // of what they hold of the tree before it and build themselves again
    // from the tree after it. Swap's answer.
    bool SwapInFrame(const std::function<bool()>& swap);

    // ---- Audition
    // Plays from t1 - 2 s (0 when t1 is below 2 s), to t2 + 2 s when t2 is
    // above 0 and the document was stopped; nothing when the user setting
    // is off or (onlyWhenStopped) the document plays. True when it started.
    bool AutoAudition(const STime& t1, const STime& t2, bool onlyWhenStopped);

    // ---- Recommended length of a new element
    using SCommandController::GetRecommendedElementLength;
    STime GetRecommendedElementLength(const STime& t, const STime& fallback) override;
    // The first global snap point at least 0.5 s after from, or the track's
    // own next one when that is earlier (a tie goes to the track's point);
    // null when there is neither.
    SSnapItem* FindNextSnapForLength(const STime& from, const SSeqTrackBase* track);

    // ---- Inserts (one "UNDO_BLOCK_ADD" step each)
    bool InsertCue(SCueInfo& cue, const SStretchSettings& stretch, bool playheadToStart, SSeqTrack* track,
                   const STime& time, const STime& length, bool forceNewTrack, SSeqTrack* hintTrack,
                   SSoundFileFlags flags) override;
    bool InsertSoundFile(SSoundFile& file, bool playheadToStart, SSeqTrack** ioTrack, const STime& time,
                         const STime& length, bool forceNewTrack, SSeqTrack* hintTrack) override;
    bool InsertSoundFiles(std::vector<SSoundFile*>& files, bool playheadToStart, SSeqTrack* track, const STime& time,
                          const STime& length, bool forceNewTrack, SSeqTrack* hintTrack) override;
    bool InsertTrack(SSeqTrack* source, SSeqTrack* target, bool move, const STime& time, bool fitFirstFileElement,
                     bool forceNewTrack, SSeqTrack* hintTrack, bool insertFlag) override;
    bool InsertAndCutTrackElemIntoTrack(SSeqTrack* source, SSeqTrack* target, SSeqTrack* hintTrack, const STime& time,
                                        bool cut) override;
    // An empty element named "Placeholder" at the playhead, of the
    // recommended length, on the selected main audio track or a new one.
    bool AddPlaceholder();
    bool InsertSoundFileOnTrack(SSoundFile* file, SSeqTrack* track, const STime& time);
    void MarkTrackFilesUsed(SSeqTrack* track);

    // ---- Drop tests (no track: an empty part of the timeline)
    static bool CanDropCueOnTrack(SCueInfo* cue, SSeqTrackBase* track);
    static bool CanDropTrackOnTrack(SSeqTrackBase* dragged, SSeqTrackBase* target, bool sameFile);
    static bool CanDropFileOnTrack(SSoundFile* file, SSeqTrackBase* track);

    // ---- Element edits dragged on the timeline
    bool SlideElements(SSeqTrackBase* track, const STime& delta) override;
    bool SlideSelectedElements(const STime& delta) override;
    bool ElementExtendLeft(const SElementPtr& element, const STime& delta) override;
    bool ElementExtendRight(const SElementPtr& element, const STime& delta) override;
    // Cuts the element at t when it lies on a track and its range holds t
    // (start included, end excluded): one "UNDO_RAZOR" step when the track cut.
    bool RazorAt(const SElementPtr& element, const STime& t);

    // ---- Cue elements (each one named step around the services' edit)
    // The flags stay consistent as the services keep them: loopable implies
    // beginning and excludes ending.
    bool SetBeginningOnElement(SElementBase* element, bool on) override;
    bool SetEndingOnElement(SElementBase* element, bool on) override;
    bool SetLoopableOnElement(SElementBase* element, bool on) override;
    bool SetVariationOnElement(SSeqElementVantrel& element, int32_t index) override;
    void SetSectionOnElement(SSeqElementVantrel& element, const SString& sectionName) override;
    // Only for a cue on a group track; with warn the user is told first.
    bool SetEntireElementMix(const SElementBase& element, uint32_t mixNumber, bool warn) override;
    // The mood point's layer mix as one "UNDO_MIX_CHANGE" step.
    using SCommandController::SetMixLayer;
    bool SetMixLayer(const SMixParam& mixPoint, uint32_t mixNumber, const SLayerMix& layerMix, bool custom) override;
    // The mood point's layer mix as one "UNDO_MIX_CHANGE" step, auditioned
    // over the point's span when the document was stopped. False without a point.
    bool SetMixLayerWithAudition(const SMixParam* point, uint32_t mixNumber, const SLayerMix& layerMix, bool custom);
    // The selected elements of the group, audio and mix tracks as the tree
    // holds them now, in track order.
    SElementVector SelectedElementsNow() const;
    // The one selected element when it is a cue; null otherwise.
    SSeqElementVantrel* GetSingleSelectedVantrelElement() const;
    // Timing control of the single selected cue (no undo step); nothing
    // unless exactly one cue is selected.
    void SetTimingControlOnSelection(bool on);
    // The cue switches the section at the particle to its next choice
    // ("CYCLE_SECTION") or moves it to the position, relative to the
    // element's start ("MOVE_SECTION"); a change is auditioned from there
    // to the element's end, also while playing.
    bool CycleSection(const SElementPtr& element, const SParticle& particle, const SBitFlags& flags);
    bool MoveSection(const SElementPtr& element, const SParticle& particle, const STime& position,
                     const SBitFlags& flags);
    // Every selected element that can be lengthened reaches the next snap
    // point after its end (FindNextSnapForLength), or grows by the user's
    // default length without one. One "UNDO_VANTREL_EXTEND" step, kept
    // whenever something changed.
    void VantrelExtend();
    // Every selected cue with a version becomes its blocks as block elements
    // at the same places. One "UNDO_VANTREL_RAZOR" step.
    void VantrelRazor();
    // The music-search view shows a span (kind 2), or the library cue of the
    // first selected element (kind 1; nothing for an element of no cue).
    void ShowElementInTempesto(const STime& start, const STime& length);
    void ShowSelectedInTempesto();
    // Broadcasts message 21 with the time (the playhead for a negative one)
    // and the recommended length of a new element there.
    void BroadcastRecommendedLength(const STime& t);

    // ---- Single-track switches
    bool SetTrackEnabled(const SSeqTrackBasePtr& track, bool state);
    bool SetTrackLocked(const SSeqTrackBasePtr& track, bool state);
    bool SetTrackSolo(const SSeqTrackBasePtr& track, bool state);
    bool SetTrackLockedAndUpdateSelection(const SSeqTrackBasePtr& track, bool state);
    // The result of the parent's move.
    bool MoveTrack(const SSeqTrackBasePtr& track, const SSeqTrackBasePtr& reference, bool after);

    // ---- Selection by kind: each operation clears the other kinds
    void SelectElementOnly(const SElementPtr& element, bool state);
    void SelectMarkerOnly(const SElementPtr& marker, bool state);
    void SelectElementExclusive(const SElementPtr& element, bool state);
    void SelectMarkerExclusive(const SElementPtr& marker, bool state);
    void SelectParamExclusive(const SParamPtr& point, bool state);
    void SelectParamOnly(const SParamPtr& point, bool state);
    void ToggleElementSelection(const SElementPtr& element);
    void ToggleMarkerSelection(const SElementPtr& marker);
    void SelectTrackElements(const SSeqTrackBasePtr& track);
    void SelectTrackElementsInRange(const SSeqTrackBasePtr& track);
    void SelectAllElementsOnly();
    void DeselectAllElements();
    void DeselectMarkers();
    void DeselectMixes();
    void DeselectVolumePoints();
    void SelectToEnd();
    void SelectTrack(const SSeqTrackBasePtr& track, bool state);
    void SelectTrackOnly(const SSeqTrackBasePtr& track);
    void DeselectAllTracks(const SSeqTrackBasePtr& except);
    void DeselectSelectedTracks();
    // Whether a group or audio track other than track holds a selected
    // element: a drag of the selection then reaches beyond that track.
    bool HasOtherTrackThan(const SSeqTrackBase* track) const;

    // ---- The document as a whole (STNRCommandControllerDocument.cpp); no undo steps
    // Stop playback, then the export (or cut-video export) of the document
    // with the application's export settings set to the export operation (0
    // the user's, with the dialog) and a time value of seconds (0 to 255) by
    // which an embedded project is moved later. What to export stays as the
    // user last chose it.
    void ExportProject(int32_t operation, int32_t seconds);
    void ExportCutVideo(int32_t operation, int32_t seconds);
    // The cue-sheet report of the project under the title.
    void ShowReport(const SString& title);
    // The project settings dialog on the view's start time. A new starting
    // timecode goes to the view, the sound, the project's left edge, the
    // video markers and the playhead, and is written into time: true. Cancel
    // or an unchanged time: false. A time below 0 or later than the
    // project's first element or marker would leave them before the left
    // edge, where the playhead cannot go: it is refused with a message and
    // changes nothing (false).
    bool EditProjectSettings(STime& time);
    // Applies a starting timecode as EditProjectSettings does after OK;
    // false (after the message) when it is refused or unchanged.
    bool ApplyProjectStart(STime& time, const STime& shown);
    // The latest starting timecode the project allows: its first element's
    // or marker's start, or no limit (a negative time) without either.
    STime GetLatestProjectStart() const;
    // Stops playback and runs the export on the document's export controller
    // with the application's settings prepared for it.
    void RunExport(int32_t operation, int32_t seconds,
                   const std::function<void(SExportControllerBase&, SExportSettings&)>& run);

    // ---- Enable tests of the timeline commands. They read the selection
    // (as the tree holds it now), the playhead and the element clipboard, and
    // change nothing; a count stands for "enabled" when it is above 0.
    bool HasSelectedElements();
    bool HasSelectedMarkers();
    uint32_t HasSelectedTracks();
    bool HasSingleSelectedTrack();
    // An element, a marker or a volume point (mood points do not count).
    bool HasAnySelection();
    bool HasAnyElement();
    bool CanAddHitFile();
    bool CanAddMarker();
    uint32_t CanAddPlaceholder();
    bool CanAddMood();
    bool CanClearVolumePoints();
    bool CanRemoveOrDuplicateTrack();
    // Exactly one audio track selected, at any depth, and no layer track:
    // the track that RenameSelectedTrack renames.
    bool CanRenameTrack();
    bool CanShowLayers();
    bool CanCutOrCopy();
    bool CanPaste();
    bool CanDelete();
    bool CanDuplicate();
    uint32_t CanRippleDelete();
    bool CanCloseGaps();
    // Two selected elements on different tracks, the later not inside the
    // earlier, overlapping by at least 0.2 s.
    bool CanCrossfade();
    bool CanRazorAtPlayhead();
    bool CanTrimAtPlayhead();
    bool CanTrimEndAtPlayhead();
    bool CanSelectToEnd();
    bool CanCycleHitFile();
    bool CanVantrelExtend();
    bool CanVantrelRazor();
    bool IsSingleSelectionOfKind();
    bool IsTimingControlAllowedOnSelection();
    bool IsTimingControlEnabledOnSelection();
    // The least overlap that a crossfade takes, seconds.
    static constexpr double kMinCrossfadeOverlap = 0.2;

    // ---- Track commands of the selected tracks (group and audio tracks)
    // A new audio track after the selected track (after the cue's group for
    // a layer track), else last under the master track; it is selected alone.
    bool AddTrack();
    // The first selected track; solo comes off first. A neighbour takes the
    // selection.
    bool RemoveSelectedTracks();
    // Each selected track gets a copy after it named "name.N+1" (or "name.1"),
    // which takes over its selection. One step.
    bool DuplicateSelectedTracks();
    // The name of a copy of a track named name.
    static SString DuplicateTrackName(const SString& name);
    // The track of CanRenameTrack; false (no step) without one or when the
    // name is unchanged.
    bool RenameSelectedTrack(const SString& name);
    // 2 all selected tracks are so, 1 some, 0 none (or none selected).
    int32_t GetSelectedTracksMuteState();
    int32_t GetSelectedTracksLockState();
    int32_t GetSelectedTracksSoloState();
    // All of them muted when all are enabled, else all enabled; locked
    // unless all are locked; solo off when all are solo, else on.
    bool ToggleMuteSelectedTracks();
    bool ToggleLockSelectedTracks();
    bool ToggleSoloSelectedTracks();
    // Display settings of the headers: no undo step.
    void ToggleShowLayers();
    int32_t IsShowLayers();
    void SetTrackHeightType(int32_t type);
    int32_t GetTrackHeightType() const;
    void ToggleCollapseSelectedTrack();
    int32_t GetTrackCollapseState();

    // ---- Element edits of the Edit and Timeline menus (one step each)
    // Moves the selected elements (else markers; volume points alone: they
    // move without the playhead) by offset, never before 0: an item at 0
    // moved left changes nothing. A non-finite offset is refused.
    bool NudgeSelection(const STime& offset);
    bool NudgeBackOneFrame();
    bool NudgeForwardOneFrame();
    bool NudgeBackOneSecond();
    bool NudgeForwardOneSecond();
    // One frame of the program's frame rate; of 30 frames a second while
    // the clock shows seconds (no rate).
    static STime FrameLength(int32_t framesPerSecond);
    static STime OneFrame();
    bool RazorAtPlayhead();
    // The element under the playhead on each track that holds a selected
    // element starts (ends) at the playhead and is selected.
    bool TrimStartToPlayhead();
    bool TrimEndToPlayhead();
    // Volume points first; without elements the markers, else the mood
    // points; else the elements.
    bool DeleteSelection();
    // Takes the selected elements' time out of their tracks (out of every
    // layer of a cue for a layer's element) and closes the gap.
    bool RippleDelete();
    bool CloseGaps();
    // The earlier element fades out and the later fades in over their overlap.
    bool Crossfade();
    bool SetLeftFadeLength(const SElementPtr& element, const STime& length);
    bool SetRightFadeLength(const SElementPtr& element, const STime& length);
    bool SetClipStart(const SElementPtr& fileElement, const STime& t);
    bool SetClipEnd(const SElementPtr& fileElement, const STime& t);
    bool SetCrossfadeLength(const SElementPtr& fileElement, const STime& length);
    bool SetCrossfadeTime(const SElementPtr& fileElement, const STime& t);
    // A copy of the first selected element right after it, selected instead.
    bool DuplicateSelection();
    // The selected elements of the first one's track go to the application's
    // clipboard at their offsets from it; with cut they leave the track.
    void CopySelection(bool cut);
    bool CutSelection();
    // The clipboard at the playhead, on the first selected track (or one
    // the insert chooses): one step.
    bool Paste();

    // ---- Markers (on the master marker track), mood points, volume points
    // and hit files. Marker types: 0 plain, 1 "Music In", 2 "Music Out".
    // Without a marker track, or when it refuses the marker, nothing changes.
    bool AddMarkerAt(const STime& t, int32_t type);
    bool AddMarkerAtPlayhead(int32_t type);
    bool SetMarkerType(const SElementPtr& marker, int32_t type);
    bool MoveMarker(const SElementPtr& marker, const STime& start);
    bool MoveSelectedMarkers(const STime& offset);
    bool DeleteMarker(const SElementPtr& marker);
    bool DeleteSelectedMarkers();
    bool RenameMarker(const SElementPtr& marker, const SString& name);
    // Every selected marker gets the name, in one step.
    bool RenameSelectedMarker(const SString& name);
    // Removes the point exactly at the playhead, or adds one there; nothing
    // on a locked track.
    bool ToggleParamAtPlayhead(SParamTrackBase* track);
    bool AddMoodAtPlayhead();
    bool AddVolumePointAtPlayhead();
    bool MoveMix(const SParamPtr& point, const STime& start);
    bool ExtendMix(const SParamPtr& point, const STime& length);
    // No step when the duration stays as it was.
    bool SetMixTransition(const SParamPtr& point, const STime& duration);
    bool DeleteSelectedMixes();
    bool AddVolumePointAt(SParamTrack* track, const STime& t, float level);
    // Moves the point and sets its level, clamped into the track's range.
    bool ChangeVolumePoint(const SParamPtr& point, const STime& t, float level);
    bool DeleteSelectedVolumePoints();
    bool ClearVolumePoints();
    void SelectNextParamPoint();
    void SelectPreviousParamPoint();
    bool AddHitFileAtPlayhead();
    bool AddHitFileAt(const SString& folder, const SString& name, const STime& t, SSeqTrack* track);
    // The hit sounds at t: its file starts its anchor earlier (at t when t is
    // below the anchor). One step "Add Hit"; a failure leaves the project as
    // it was.
    virtual bool AddHit(const SHitFileInfo& hit, const STime& t, SSeqTrack* track, float level);
    bool InsertHit(const SHitFileInfo& hit, const STime& t, SSeqTrack* track, float level);
    // The new hit is opened first; on any failure the old one stays and the
    // answer is false. The same file again changes nothing.
    bool ChangeHitFile(const SElementPtr& element, const SHitFileInfo& hit);
    bool ChangeSelectedHitFile(const SString& folder, const SString& name);
    bool CycleHitFile();
    bool CycleHitFileOf(const SElementPtr& element);
    bool SetHitFileVolume(const SElementPtr& element, float level);

    // ---- Playhead, transport and undo (no undo step of their own)
    // By one frame (OneFrame) or one second, also while playing.
    bool PlayheadBackOneFrame();
    bool PlayheadForwardOneFrame();
    bool PlayheadBackOneSecond();
    bool PlayheadForwardOneSecond();
    // The snap point left of the playhead (0.1 s of slack; while playing, one
    // further when the playhead left it less than a second ago), else 0.
    bool PlayheadToPreviousSnap();
    // The snap point right of the playhead (0.1 s of slack), else 10 s on.
    bool PlayheadToNextSnap();
    // Asks for a time (at most the longest project) and moves there.
    bool GoToEnteredTime();
    bool IsRepeatPlay() const;
    void ToggleRepeatPlay();
    // One step back or forward, framed by message 31 (1 before, 0 after).
    bool Undo();
    bool Redo();
    bool GetUndoLabel(SString& text) const;
    bool GetRedoLabel(SString& text) const;
    // ---- The reference video's sound (STNRCommandControllerVideo.cpp)
    // Usage of the track that holds the reference video's extracted sound:
    // audio with the video-audio flag.
    static constexpr uint32_t kVideoAudioTrackUsage = 0x1000002;
    // The video-audio track comes and goes without an undo step too.
    static constexpr uint32_t kStepLessVideoAudio = 2;
    uint32_t GetStepLessKind(const SSeqTrackBase& track) const override;
    // Extracts the sound of video into a WAV file (in "Tenorfield Pro" of
    // the user's documents when the user chose so, asking before an existing
    // file is overwritten or used; else where the user designates) and puts
    // it on a locked track of its own, the first under the master track.
    // The new track replaces any earlier video-audio track; a failure leaves
    // the project as it was. No undo step. True when the track was made.
    bool ImportVideoAudio(const SFileSpec& video);
    // Stops playback, takes every video-audio track out of the project and
    // has the main window's bin close the first one's file; true (also when
    // there was none). No undo step; the document counts as changed.
    bool RemoveVideoAudioTrack();
    // The video-audio tracks under the master track, in order.
    SSeqTrackBaseVector GetVideoAudioTracks() const;

    // Timing control and the section lock of a cue element: no undo step,
    // but a change marks the document.
    void SetCustomizedOnElement(SSeqElementVantrel& element, bool on) override;
    void SetSectionLockOnElement(SSeqElementVantrel& element, bool on) override;

protected:
    void BringPtIntoView(const STime& t) const override;

private:
    // A change that makes no undo step: the document differs from its file.
    void NoteChangeWithoutStep() const;
    STNRProjectController* TNRProject() const;
    STNRUndoController* UndoController() const;
    // The track that a rename renames (see CanRenameTrack); null without one.
    SSeqTrackBase* TrackToRename();
    // The point after (before) the playhead on the first selected mood
    // point's track, else on the selected main track's volume track.
    void SelectNeighbourParamPoint(bool next);
    // Detaches the selected volume (or mood) points as one step.
    bool DetachSelectedPoints(const char* key, bool volume);
    // The change on every selected marker as one step, kept when any changed.
    bool ForSelectedMarkers(const char* key, const std::function<bool(SSeqTrackEdit&, const SElementPtr&)>& change);
    bool TrimToPlayhead(bool start);
    // The tail of every insert that succeeded.
    void AfterInsert();
    void SelectParam(const SParamPtr& point, bool volume);
    // The main window's store tab forward, then the request to the
    // application's music-search view.
    void ShowInTempesto(const STempestoShowStruct& request);

    std::unique_ptr<SStringPak> m_pStrings;
    int m_StepDepth = 0;
};
