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

class SLayerMix;
class SMixParam;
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
    // with the application's export settings set to the export type and a
    // time value of seconds (0 to 255).
    void ExportProject(int32_t exportType, int32_t seconds);
    void ExportCutVideo(int32_t exportType, int32_t seconds);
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

protected:
    void BringPtIntoView(const STime& t) const override;

private:
    STNRProjectController* TNRProject() const;
    STNRUndoController* Undo() const;
    // The tail of every insert that succeeded.
    void AfterInsert();
    void SelectParam(const SParamPtr& point, bool volume);
    // The main window's store tab forward, then the request to the
    // application's music-search view.
    void ShowInTempesto(const STempestoShowStruct& request);

    std::unique_ptr<SStringPak> m_pStrings;
    int m_StepDepth = 0;
};
