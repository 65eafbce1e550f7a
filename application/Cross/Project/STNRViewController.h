// STNRViewController: the document's link between its model and its timeline.
//
// It moves the playhead (pausing playback while the playhead is dragged and
// resuming at the end of the drag), scrubs, computes zoom steps and keeps
// the project's zoom in the root track's view settings, answers selection
// questions for the context menus, and forwards every edit that the
// timeline starts to the document's command controller, where it becomes a
// named undo step. The drawing views bind their time scale here when they
// are built; until then zoom steps fit nothing and go by tens.
//
// Ownership: nothing is owned; the project controller, the command
// controller and the bound scale must outlive their use here.
// Threads: the interface thread.
#pragma once

#include "SElementBase.h"
#include "SParamBase.h"
#include "SPoint.h"
#include "SProjectMessageListener.h"
#include "SSeqTrack.h"
#include "SString.h"
#include "STime.h"

#include <cstdint>

class SBitFlags;
class SCueInfo;
class SParticle;
class SParamTrack;
class SDocumentData;
class SDrawingScale;
class SProjectData;
class SSoundFile;
class STNRCommandController;
class STNRProjectController;
class STimelineViewElements;
class STimelineViewElementsTitle;
class STimelineViewInfo;
class STimelineViewInfoTitle;

class STNRViewController : public SProjectMessageListener {
public:
    // The zoom of a project whose root track has no view settings.
    static constexpr uint32_t kDefaultProjectZoom = 75;

    explicit STNRViewController(SProjectData* project);

    void Initialize(STNRProjectController* project, STNRCommandController* commands);
    // The elements view's time scale (null: none yet).
    void SetElementsScale(SDrawingScale* scale) { m_pElementsScale = scale; }

    // ---- The document's drawing views, each set by the view itself when it
    // is bound to the project controller (null: none, or gone). The elements
    // view also lends its scale to the zoom steps.
    void SetElementsView(STimelineViewElements* view);
    STimelineViewElements* GetElementsView() const { return m_pElementsView; }
    void SetHeaderView(STimelineViewInfo* view) { m_pHeaderView = view; }
    STimelineViewInfo* GetHeaderView() const { return m_pHeaderView; }
    void SetRulerView(STimelineViewElementsTitle* view) { m_pRulerView = view; }
    STimelineViewElementsTitle* GetRulerView() const { return m_pRulerView; }
    void SetHeaderTitleView(STimelineViewInfoTitle* view) { m_pHeaderTitleView = view; }
    STimelineViewInfoTitle* GetHeaderTitleView() const { return m_pHeaderTitleView; }

    // ---- Playhead and time
    // A missing or negative time is drawn at 0; the drawn position, handed
    // to the elements view, the ruler view and the header view.
    STime SetPlayheadPosition(const STime* time);
    STime GetPlayTime() const;
    // While playing, a move with keepPlaying false pauses playback; the next
    // move with keepPlaying true resumes it. A move while stopped never
    // starts playback.
    void SetPlayTime(const STime& time, bool keepPlaying);
    // Nothing while playing; otherwise the playhead follows without playing,
    // and the first scrub of a drag leaves the ruler's ghost playhead where
    // the play position stood.
    void ScrubToTime(const STime& time);
    // Ends the ghost playhead that scrubbing started.
    void EndMarkerHighlight();
    bool IsGhostPlayheadActive() const { return m_bGhostPlayhead; }
    bool IsPlaybackInterrupted() const { return m_bPlaybackInterrupted; }
    // Forgets a pause that a playhead drag made, so that the pause stays.
    void ClearPlaybackInterrupted() { m_bPlaybackInterrupted = false; }
    void StartPlaying(bool toRangeEnd);
    // The project's selection start, or -1 s while playing (no scroll).
    STime ScrollToSelectionStart();
    STime GetViewStartTime() const;
    // Scrolls the elements view to the time's column (rows untouched).
    void BringTimeIntoView(const STime& time);
    // Moves the elements view's range to start at the time; its new start.
    STime SetVideoOffset(const STime& time);

    // ---- Zoom (whole zoom values 0 ... 100)
    uint32_t CalcZoomIn(uint32_t zoom) const;
    uint32_t CalcZoomOut(uint32_t zoom) const;
    uint32_t GetRootTrackViewValue() const;
    void SetRootTrackViewValue(uint32_t zoom);

    // ---- Selection questions
    bool IsNoMarkerSelected() const;
    bool IsNoVolumePointSelected() const;
    bool HasSelectedMarkers() const { return !IsNoMarkerSelected(); }
    bool HasSelectedVolumePoints() const { return !IsNoVolumePointSelected(); }
    bool IsSingleMarkerSelected() const;
    // True when the marker lane shows no marker at the time's column.
    bool IsNoMarkerAt(const STime& time) const;
    // The last selected marker of the master marker track names the text.
    bool FindMarkerToRename(SString& name) const;

    // ---- Selection changes: each its own kind; with all, the other three too
    void ClearElementSelection(bool all);
    void ClearMarkerSelection(bool all);
    void ClearMixSelection(bool all);
    void ClearVolumeSelection(bool all);

    // ---- Edits of the timeline, each one command of the command controller
    bool InsertCue(SCueInfo* cue, SSeqTrackBase* track, const STime& time, const STime& length, bool forceNewTrack,
                   SSeqTrackBase* hintTrack);
    bool InsertSoundFile(SSoundFile* file, SSeqTrackBase* track, const STime& time, const STime& length,
                         bool forceNewTrack, SSeqTrackBase* hintTrack);
    bool InsertTrack(SSeqTrackBase* source, SSeqTrackBase* target, bool move, const STime& time, bool fit,
                     bool forceNewTrack, SSeqTrackBase* hintTrack, bool insertFlag);
    bool MoveTrackElements(SSeqTrackBase* source, SSeqTrackBase* target, SSeqTrackBase* hintTrack, const STime& time,
                           bool cut);
    bool SlideElements(SSeqTrackBase* track, const STime& delta);
    bool SlideSelectedElements(const STime& delta);
    bool ElementExtendLeft(const SElementPtr& element, const STime& delta);
    bool ElementExtendRight(const SElementPtr& element, const STime& delta);
    bool RazorAt(const SElementPtr& element, const STime& time);
    bool CycleSection(const SElementPtr& element, const SParticle& particle, const SBitFlags& flags);
    bool MoveSection(const SElementPtr& element, const SParticle& particle, const STime& position,
                     const SBitFlags& flags);
    // Markers, mood points, volume points and hits edited on the timeline.
    // A plain marker (type 0) at the time.
    bool AddMarkerAt(const STime& time);
    bool MoveSelectedMarkers(const STime& offset);
    bool ExtendMix(const SParamPtr& point, const STime& length);
    bool AddVolumePointAt(SParamTrack* track, const STime& time, float level);
    bool ChangeVolumePoint(const SParamPtr& point, const STime& time, float level);
    // A hit of the hit-file index (folder and title) at the time on the track.
    bool AddHitFileAt(const SString& folder, const SString& name, const STime& time, SSeqTrackBase* track);
    // The context menus' inserts at the right-click point of the elements
    // view: the sound file, or the hit of the hit-file index, on the track
    // under the point at its time; nothing without the view or a track there.
    void OnSoundFileMenu(SSoundFile* file, const SPoint& point);
    void OnHitFileMenuItem(const SString& folder, const SString& name, const SPoint& point);
    bool CanDropCueOnTrack(SCueInfo* cue, SSeqTrackBase* track) const;
    bool CanDropTrackOnTrack(SSeqTrackBase* dragged, SSeqTrackBase* target, bool sameFile) const;
    bool CanDropFileOnTrack(SSoundFile* file, SSeqTrackBase* track) const;
    bool MoveTrack(const SSeqTrackBasePtr& track, const SSeqTrackBasePtr& reference, bool after);
    // The command controller's answer; false without one.
    bool HasOtherTrackThan(const SSeqTrackBase* track) const;
    bool SetTrackEnabled(const SSeqTrackBasePtr& track, bool state);
    bool SetTrackLocked(const SSeqTrackBasePtr& track, bool state);
    bool SetTrackSolo(const SSeqTrackBasePtr& track, bool state);
    void SelectTrack(const SSeqTrackBasePtr& track, bool state);
    void SelectTrackOnly(const SSeqTrackBasePtr& track);
    void DeselectAllTracks(const SSeqTrackBasePtr& track);
    void SelectElementOnly(const SElementPtr& element, bool state);
    void SelectMarkerOnly(const SElementPtr& marker, bool state);
    void SelectParamOnly(const SParamPtr& point, bool state);
    void SelectElementExclusive(const SElementPtr& element, bool state);
    void SelectMarkerExclusive(const SElementPtr& marker, bool state);
    void SelectParamExclusive(const SParamPtr& point, bool state);
    void ToggleElementSelection(const SElementPtr& element);
    void ToggleMarkerSelection(const SElementPtr& marker);
    void SelectTrackElements(const SSeqTrackBasePtr& track);
    void SelectTrackElementsInRange(const SSeqTrackBasePtr& track);

    // ---- Track headers
    // Stores the height type for the whole program, then every header takes
    // its default height.
    void SetTrackHeightType(int32_t type);
    void SetTrackCollapsed(bool collapsed);
    void SetShowLayers(bool show);
    // 0 none of the selected groups shows its layers, 1 some, 2 all.
    int32_t GetShowLayersState() const;
    // 0 none of the selected headers is expanded, 1 some, 2 all.
    int32_t GetCollapseState() const;

    // ---- Notifications of this document, relayed to its views once each
    bool OnFramerateChanged() override;
    bool OnWaveDataLoaded(SSoundFile* file) override;
    bool OnDocumentOpened(SProjectController* controller) override;
    bool OnDocumentChanged(SProjectController* controller, const SBitFlags& flags) override;
    bool OnRefVideoChanged(SProjectController* controller) override;
    bool OnTrackChanged(SProjectController* controller, SSeqTrackBase* track, SBitFlags& flags) override;
    bool OnShowWaveData() override;
    // Before an undo or redo (status 1) the header view empties; after it
    // (0) the views are built again from the tree the step left.
    bool OnUndoRedoStatus(SProjectController* controller, uint32_t status) override;

protected:
    bool OnPlayheadPosChanged(SProjectController* controller, const STime& time) override;

private:
    bool IsPlaying() const;
    // The ruler, elements and header views built from the project.
    void BuildViews();
    // The zoom at which the project fills the elements view; none without
    // the view or when the project fits at no zoom.
    bool FitZoom(uint32_t& zoom) const;

    STNRProjectController* m_pProjectController = nullptr;
    STNRCommandController* m_pCommands = nullptr;
    SProjectData* m_pProject;
    SDrawingScale* m_pElementsScale = nullptr;
    STimelineViewInfoTitle* m_pHeaderTitleView = nullptr;
    STimelineViewInfo* m_pHeaderView = nullptr;
    STimelineViewElementsTitle* m_pRulerView = nullptr;
    STimelineViewElements* m_pElementsView = nullptr;
    STime m_DrawnPlayhead;
    bool m_bGhostPlayhead = false;
    bool m_bPlaybackInterrupted = false;
};
