/*
 * Sits between the timeline views, the sound controller, the command controller and the project
 * data. Time moves go down to the sound controller, and the playhead is drawn only when the
 * position comes back through OnPlayheadPosChanged. Project notifications are checked against the
 * controller given to Initialize and then fanned out to whichever views are bound. Edits and
 * selection changes pass to the command controller, while zoom steps are worked out here from the
 * bound scale and the project length. Controllers, views and project may each be missing, so calls
 * before Initialize or without a view do nothing or give a neutral answer.
 */
#include "STNRViewController.h"

#include "SCueInfo.h"
#include "SDrawingScale.h"
#include "SElementMarker.h"
#include "SProjectData.h"
#include "SSoundController.h"
#include "SStretchSettings.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STimelineViewElements.h"
#include "STimelineViewElementsTitle.h"
#include "STimelineViewInfo.h"
#include "STimelineViewInfoTitle.h"
#include "SUserPrefs.h"
#include "SViewExtras.h"

#include <algorithm>

// The project is fixed for the life of the object, while the controllers arrive later through
// Initialize. A null project is tolerated: the selection questions then answer as for an empty
// selection, and the stored zoom reads as the default.
STNRViewController::STNRViewController(SProjectData* project) : m_pProject(project) {}

// Only stores the two pointers and touches no view. Until it has run, playback reads as stopped at
// 0, edits answer false and notifications that carry a controller are ignored.
void STNRViewController::Initialize(STNRProjectController* project, STNRCommandController* commands)
{
    m_pProjectController = project;
    m_pCommands = commands;
}

// A missing project controller or sound controller counts as stopped, so callers need no null test
// of their own.
bool STNRViewController::IsPlaying() const
{
    SSoundController* sound = m_pProjectController != nullptr ? m_pProjectController->GetSoundController() : nullptr;
    return sound != nullptr && sound->IsPlaying();
}

// ---- Playhead and time ----------------------------------------------------------------

STime STNRViewController::SetPlayheadPosition(const STime* time)
{
    // The null test comes first because the comparison dereferences the pointer. A time of -0.5 s
    // becomes 0, and 2.5 s stays as it is.
    m_DrawnPlayhead = (time == nullptr || *time < STime(0.0)) ? STime(0.0) : *time;
    if (m_pElementsView != nullptr)
        m_pElementsView->SetPlayheadTime(m_DrawnPlayhead);
    if (m_pRulerView != nullptr)
        m_pRulerView->SetPlayheadTime(m_DrawnPlayhead);
    if (m_pHeaderView != nullptr)
        m_pHeaderView->SetPlayheadPosition(m_DrawnPlayhead);
    // Callers get the clamped time, which can differ from the one they passed.
    return m_DrawnPlayhead;
}

void STNRViewController::SetElementsView(STimelineViewElements* view)
{
    m_pElementsView = view;
    // The view is itself a drawing scale, so one call sets both pointers and a null view clears
    // both. A scale set earlier through SetElementsScale is replaced here.
    m_pElementsScale = view;
}

STime STNRViewController::GetPlayTime() const
{
    SSoundController* sound = m_pProjectController != nullptr ? m_pProjectController->GetSoundController() : nullptr;
    return sound != nullptr ? sound->GetTime() : STime(0.0);
}

// For a drag during playback, the first call with keepPlaying false stops playback, sets the flag
// and moves. Further such calls only move. The closing call with keepPlaying true moves and then
// starts playback again. Playing with keepPlaying true moves without any stop. Both controllers
// are required, since the stop and the restart go through the commands while the move goes to the
// sound.
void STNRViewController::SetPlayTime(const STime& time, bool keepPlaying)
{
    SSoundController* sound = m_pProjectController != nullptr ? m_pProjectController->GetSoundController() : nullptr;
    if (sound == nullptr || m_pCommands == nullptr)
        return;
    if (sound->IsPlaying() && !keepPlaying) {
        m_pCommands->StopPlaying();
        // Remembers that this drag made the stop. Without it the last move could not tell a paused
        // drag from a project that was already stopped, and would start playback in both cases.
        m_bPlaybackInterrupted = true;
    }
    sound->SetTime(time, keepPlaying);
    // Tested after SetTime, so playback resumes from the new position. The IsPlaying test prevents
    // a second start when the sound is already running.
    if (m_bPlaybackInterrupted && !sound->IsPlaying() && keepPlaying) {
        // Cleared before the start, so a position change that comes back into SetPlayTime during
        // StartPlaying finds no pause left to resume.
        m_bPlaybackInterrupted = false;
        m_pCommands->StartPlaying(false);
    }
}

void STNRViewController::ScrubToTime(const STime& time)
{
    SSoundController* sound = m_pProjectController != nullptr ? m_pProjectController->GetSoundController() : nullptr;
    // During playback the sound controller moves the position itself, so a scrub is dropped
    // entirely and no ghost playhead begins.
    if (sound == nullptr || sound->IsPlaying())
        return;
    // Has to run before SetTime below, because the ghost marks the position that the scrub is
    // about to leave. The flag keeps later scrubs of the same drag from starting it again at an
    // intermediate position.
    if (!m_bGhostPlayhead) {
        if (m_pRulerView != nullptr)
            m_pRulerView->StartGhostPlayhead();
        m_bGhostPlayhead = true;
    }
    sound->SetTime(time, false);
}

// May be called at the end of any drag: without a preceding scrub the flag is unset and the ruler
// is left alone, and a second call does nothing.
void STNRViewController::EndMarkerHighlight()
{
    if (!m_bGhostPlayhead)
        return;
    if (m_pRulerView != nullptr)
        m_pRulerView->EndMarkerHighlight();
    m_bGhostPlayhead = false;
}

void STNRViewController::StartPlaying(bool toRangeEnd)
{
    if (m_pCommands != nullptr)
        m_pCommands->StartPlaying(toRangeEnd);
}

STime STNRViewController::ScrollToSelectionStart()
{
    // The -1 also comes back when there is no project. It is still handed to the elements view, so
    // ScrollToTime must keep treating it as no target.
    STime time(-1.0);
    if (!IsPlaying() && m_pProject != nullptr)
        time = m_pProject->GetSelectionStart();
    if (m_pElementsView != nullptr)
        m_pElementsView->ScrollToTime(time);
    return time;
}

void STNRViewController::BringTimeIntoView(const STime& time)
{
    if (m_pElementsView != nullptr)
        m_pElementsView->BringPtIntoView(m_pElementsView->TimeToPos(time), -1);
}

STime STNRViewController::SetVideoOffset(const STime& time)
{
    // Without the elements view the answer falls back to the bound scale's start, or 0 when no
    // scale is bound either, so the caller still gets a usable time.
    return m_pElementsView != nullptr ? m_pElementsView->SetVideoOffset(time) : GetViewStartTime();
}

// ---- Track headers --------------------------------------------------------------------

void STNRViewController::SetTrackHeightType(int32_t type)
{
    // Clamped before anything is stored, so the preference stays within the known heights and the
    // cast to the enum below yields a valid value. A type above kTimelineHeightLarge is stored as
    // kTimelineHeightLarge.
    const int32_t clamped = std::clamp<int32_t>(type, kTimelineHeightSmall, kTimelineHeightLarge);
    SUserPrefs::Get()->SetTrackHeightType(clamped);
    // The shared height type must be set before the header view applies its defaults, or the
    // headers would be laid out with the previous one.
    SViewExtras::SetHeightType(eTimelineItemSetHeight(clamped));
    if (m_pHeaderView != nullptr)
        m_pHeaderView->ApplyDefaultHeights();
}

void STNRViewController::SetTrackCollapsed(bool collapsed)
{
    // The sense flips here: the header view works in terms of expanded, so collapsed true becomes
    // SetExpanded(false).
    if (m_pHeaderView != nullptr)
        m_pHeaderView->SetExpanded(!collapsed);
}

void STNRViewController::SetShowLayers(bool show)
{
    if (m_pHeaderView != nullptr)
        m_pHeaderView->SetShowLayers(show);
}

int32_t STNRViewController::GetShowLayersState() const
{
    return m_pHeaderView != nullptr ? m_pHeaderView->GetShowLayersState() : 0;
}

int32_t STNRViewController::GetCollapseState() const
{
    // The state counts expanded headers despite the method's name, so the 0 given without a header
    // view reads as none expanded.
    return m_pHeaderView != nullptr ? m_pHeaderView->GetCollapseState() : 0;
}

// ---- Notifications --------------------------------------------------------------------

bool STNRViewController::OnFramerateChanged()
{
    // A frame rate change alters only how times are shown, so these three views are redrawn and
    // nothing is rebuilt. Like the other notification handlers here, this one returns true whether
    // or not a view was bound.
    if (m_pHeaderTitleView != nullptr)
        m_pHeaderTitleView->Invalidate();
    if (m_pRulerView != nullptr)
        m_pRulerView->Invalidate();
    if (m_pElementsView != nullptr)
        m_pElementsView->Invalidate();
    return true;
}

bool STNRViewController::OnWaveDataLoaded(SSoundFile* file)
{
    if (file != nullptr && m_pElementsView != nullptr)
        m_pElementsView->OnWaveDataLoaded(file);
    return true;
}

// Shared by opening a document and by the end of an undo or redo step, so both leave the views in
// the same state. Views that are not bound are skipped.
void STNRViewController::BuildViews()
{
    if (m_pRulerView != nullptr)
        m_pRulerView->Initialize();
    if (m_pElementsView != nullptr)
        m_pElementsView->Initialize();
    if (m_pHeaderView != nullptr)
        m_pHeaderView->Initialize();
}

bool STNRViewController::OnDocumentOpened(SProjectController* controller)
{
    // Messages of other documents are filtered out by comparing controllers. The null test is
    // needed as well: before Initialize the stored pointer is null, and a null controller would
    // otherwise match it.
    if (controller == m_pProjectController && m_pProjectController != nullptr)
        BuildViews();
    return true;
}

// The flags are ignored, so every kind of change takes the same path: the header view is told
// first, then the elements view recomputes its maximum range.
bool STNRViewController::OnDocumentChanged(SProjectController* controller, const SBitFlags& /*flags*/)
{
    if (controller != m_pProjectController || m_pProjectController == nullptr)
        return true;
    if (m_pHeaderView != nullptr)
        m_pHeaderView->OnDocumentChanged();
    if (m_pElementsView != nullptr)
        m_pElementsView->RefreshMaxRange();
    return true;
}

bool STNRViewController::OnRefVideoChanged(SProjectController* controller)
{
    if (controller == m_pProjectController && m_pProjectController != nullptr && m_pRulerView != nullptr)
        m_pRulerView->OnRefVideoChanged();
    return true;
}

bool STNRViewController::OnTrackChanged(SProjectController* controller, SSeqTrackBase* track, SBitFlags& flags)
{
    // A null track stops here, so the views' OnTrackChanged can count on a track being given.
    if (controller != m_pProjectController || m_pProjectController == nullptr || track == nullptr)
        return true;
    if (m_pHeaderView != nullptr)
        m_pHeaderView->OnTrackChanged(track, flags);
    if (m_pRulerView != nullptr)
        m_pRulerView->OnTrackChanged(track, flags);
    if (m_pElementsView != nullptr)
        m_pElementsView->OnTrackChanged(track, flags);
    return true;
}

bool STNRViewController::OnShowWaveData()
{
    if (m_pElementsView != nullptr) {
        // The preference is read at the moment of the message and handed over before the redraw,
        // so the repaint already uses the new setting.
        m_pElementsView->SetShowWaveforms(SUserPrefs::Get()->GetShowWave());
        m_pElementsView->Invalidate();
    }
    return true;
}

bool STNRViewController::OnUndoRedoStatus(SProjectController* controller, uint32_t status)
{
    if (controller != m_pProjectController || m_pProjectController == nullptr)
        return true;
    // A step puts copies in place of the tracks and elements it covers: the
    // rows go before it, and every view is built again from the tree it
    // left, as for a document just opened.
    if (status == 1) {
        if (m_pHeaderView != nullptr)
            m_pHeaderView->RemoveAll();
        return true;
    }
    // Every status other than 1 arrives here. The range is refreshed after the rebuild, so that it
    // is computed from the elements now in the tree.
    BuildViews();
    if (m_pElementsView != nullptr)
        m_pElementsView->RefreshMaxRange();
    return true;
}

bool STNRViewController::IsNoMarkerAt(const STime& time) const
{
    // Without a ruler view no marker lane is shown, so the answer is that there is none.
    return m_pRulerView == nullptr || !m_pRulerView->HasMarkerAt(time);
}

STime STNRViewController::GetViewStartTime() const
{
    // Asks the scale and not the elements view, so it also works when only SetElementsScale has
    // been called.
    return m_pElementsScale != nullptr ? m_pElementsScale->GetMaxStartTime() : STime(0.0);
}

// The one place in this class that calls SetPlayheadPosition. SetPlayTime and ScrubToTime do not
// draw, so the playhead in the views follows them only through this message.
bool STNRViewController::OnPlayheadPosChanged(SProjectController* controller, const STime& time)
{
    if (controller == m_pProjectController && m_pProjectController != nullptr)
        SetPlayheadPosition(&time);
    return true;
}

// ---- Zoom -----------------------------------------------------------------------------

bool STNRViewController::FitZoom(uint32_t& zoom) const
{
    if (m_pElementsScale == nullptr || m_pProject == nullptr)
        return false;
    // The range starts at the project's left edge and not at 0: with an offset of 10 s and a
    // length of 60 s, the zoom is sought for 10 s to 70 s.
    const STime start = m_pProject->GetLeftEdgeOffset();
    // The output is written even when nothing fits, and then holds kNoFittingZoom. Callers must
    // test the returned bool before they use it.
    zoom = m_pElementsScale->CalcZoomForRange(start, start + m_pProject->GetProjectLength());
    return zoom != SDrawingScale::kNoFittingZoom;
}

uint32_t STNRViewController::CalcZoomIn(uint32_t zoom) const
{
    // Integer division gives the next multiple of ten strictly above the current zoom: 75 becomes
    // 80, and 80 becomes 90.
    const uint32_t next = (zoom / 10 + 1) * 10;
    uint32_t fit = 0;
    // The fitting zoom is an extra stop between the tens. With a fit of 78, zooming in from 75
    // gives 78 and the next step gives 80. The strict comparisons keep a zoom already at the fit
    // from getting stuck there.
    const uint32_t result = FitZoom(fit) && zoom < fit && fit < next ? fit : next;
    // From 100 the next ten would be 110, so the step ends at 100.
    return std::min<uint32_t>(result, 100);
}

uint32_t STNRViewController::CalcZoomOut(uint32_t zoom) const
{
    // The value is unsigned, and 0 counts as a multiple of ten, so subtracting 10 below would wrap
    // to a huge zoom.
    if (zoom == 0)
        return 0;
    // A multiple of ten drops by a full ten, while other values drop to the ten below: 80 becomes
    // 70, 75 becomes 70 and 5 becomes 0.
    const uint32_t previous = zoom % 10 == 0 ? zoom - 10 : (zoom / 10) * 10;
    uint32_t fit = 0;
    // Mirrors CalcZoomIn: with a fit of 72, zooming out from 75 stops at 72 and then goes on to
    // 70.
    return FitZoom(fit) && previous < fit && fit < zoom ? fit : previous;
}

uint32_t STNRViewController::GetRootTrackViewValue() const
{
    if (m_pProject == nullptr || !m_pProject->GetTrack())
        return kDefaultProjectZoom;
    // The cast yields null both for missing view settings and for settings of another type, so
    // either case reads as the default zoom.
    const auto* extras = dynamic_cast<const SViewExtras*>(m_pProject->GetTrack()->GetViewExtras());
    return extras != nullptr ? extras->GetProjectZoom() : kDefaultProjectZoom;
}

// Stores the zoom as given, without limiting it to 0 ... 100, so callers pass a value already in
// range. When the root track has no fitting view settings the value is dropped, and
// GetRootTrackViewValue keeps answering the default.
void STNRViewController::SetRootTrackViewValue(uint32_t zoom)
{
    if (m_pProject == nullptr || !m_pProject->GetTrack())
        return;
    if (auto* extras = dynamic_cast<SViewExtras*>(m_pProject->GetTrack()->GetViewExtras()))
        extras->SetProjectZoom(zoom);
}

// ---- Selection ------------------------------------------------------------------------

bool STNRViewController::IsNoMarkerSelected() const
{
    // No project counts as nothing selected. HasSelectedMarkers is the negation of this, so the
    // two cannot disagree.
    return m_pProject == nullptr || !m_pProject->HasSelectedMarkers();
}

bool STNRViewController::IsNoVolumePointSelected() const
{
    return m_pProject == nullptr || !m_pProject->HasSelectedVolumes();
}

bool STNRViewController::IsSingleMarkerSelected() const
{
    return m_pProject != nullptr && m_pProject->GetNumSelectedMarkers() == 1;
}

// On false the name is left untouched, so the caller must check the result before using it.
bool STNRViewController::FindMarkerToRename(SString& name) const
{
    if (m_pProject == nullptr)
        return false;
    // Held in a local for the whole search, because the cast pointer and the element list below
    // refer to this track.
    const SSeqTrackBasePtr track = m_pProject->GetMasterMarkerTrack();
    // Casting a null track gives null, so the single test below covers both a missing marker track
    // and one without an element list.
    const auto* edit = dynamic_cast<const SSeqTrackEdit*>(track.get());
    if (edit == nullptr)
        return false;
    const SElementVector& markers = edit->GetElements();
    // Walks from the end, so the first hit is the last selected marker: with the first and third
    // of three selected, the third one's name is returned.
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        if ((*it)->IsSelected()) {
            name = (*it)->GetName(false);
            return true;
        }
    }
    return false;
}

void STNRViewController::ClearElementSelection(bool all)
{
    if (m_pCommands == nullptr)
        return;
    // The element kind is cleared in either case. With all false, selected markers, mixes and
    // volume points stay as they were. The three methods below follow the same pattern, each
    // starting with its own kind.
    m_pCommands->DeselectAllElements();
    if (all) {
        m_pCommands->DeselectMarkers();
        m_pCommands->DeselectMixes();
        m_pCommands->DeselectVolumePoints();
    }
}

void STNRViewController::ClearMarkerSelection(bool all)
{
    if (m_pCommands == nullptr)
        return;
    m_pCommands->DeselectMarkers();
    if (all) {
        m_pCommands->DeselectAllElements();
        m_pCommands->DeselectMixes();
        m_pCommands->DeselectVolumePoints();
    }
}

void STNRViewController::ClearMixSelection(bool all)
{
    if (m_pCommands == nullptr)
        return;
    m_pCommands->DeselectMixes();
    if (all) {
        m_pCommands->DeselectAllElements();
        m_pCommands->DeselectMarkers();
        m_pCommands->DeselectVolumePoints();
    }
}

void STNRViewController::ClearVolumeSelection(bool all)
{
    if (m_pCommands == nullptr)
        return;
    m_pCommands->DeselectVolumePoints();
    if (all) {
        m_pCommands->DeselectAllElements();
        m_pCommands->DeselectMarkers();
        m_pCommands->DeselectMixes();
    }
}

// ---- Forwarders -----------------------------------------------------------------------

bool STNRViewController::InsertCue(SCueInfo* cue, SSeqTrackBase* track, const STime& time, const STime& length,
                                   bool forceNewTrack, SSeqTrackBase* hintTrack)
{
    // The command takes the cue by reference, so a null one has to be refused before it is
    // dereferenced.
    if (cue == nullptr || m_pCommands == nullptr)
        return false;
    // Default stretch settings and empty file flags are used for each cue inserted this way. A
    // track that is not an SSeqTrack turns into null in the cast, so the command sees it just as
    // if no track had been given.
    return m_pCommands->InsertCue(*cue, SStretchSettings(), false, dynamic_cast<SSeqTrack*>(track), time, length,
                                  forceNewTrack, dynamic_cast<SSeqTrack*>(hintTrack), SSoundFileFlags(0));
}

void STNRViewController::OnSoundFileMenu(SSoundFile* file, const SPoint& point)
{
    // Goes to the elements view and not straight to the commands, because only the view can turn a
    // point into a track and a time.
    if (file != nullptr && m_pElementsView != nullptr)
        m_pElementsView->InsertSoundFileAtPoint(file, point);
}

void STNRViewController::OnHitFileMenuItem(const SString& folder, const SString& name, const SPoint& point)
{
    if (m_pElementsView != nullptr)
        m_pElementsView->AddHitFileAtPoint(folder, name, point);
}

bool STNRViewController::InsertSoundFile(SSoundFile* file, SSeqTrackBase* track, const STime& time, const STime& length,
                                         bool forceNewTrack, SSeqTrackBase* hintTrack)
{
    if (file == nullptr || m_pCommands == nullptr)
        return false;
    // The command takes the address of the target pointer. This local copy serves for that, so a
    // track written back there is not seen by the caller.
    SSeqTrack* target = dynamic_cast<SSeqTrack*>(track);
    return m_pCommands->InsertSoundFile(*file, false, &target, time, length, forceNewTrack,
                                        dynamic_cast<SSeqTrack*>(hintTrack));
}

bool STNRViewController::InsertTrack(SSeqTrackBase* source, SSeqTrackBase* target, bool move, const STime& time,
                                     bool fit, bool forceNewTrack, SSeqTrackBase* hintTrack, bool insertFlag)
{
    // The null test short-circuits, so false means either that the command refused or that there
    // is no command controller. The forwarders below that return a bool follow the same rule.
    return m_pCommands != nullptr &&
           m_pCommands->InsertTrack(dynamic_cast<SSeqTrack*>(source), dynamic_cast<SSeqTrack*>(target), move, time, fit,
                                    forceNewTrack, dynamic_cast<SSeqTrack*>(hintTrack), insertFlag);
}

bool STNRViewController::MoveTrackElements(SSeqTrackBase* source, SSeqTrackBase* target, SSeqTrackBase* hintTrack,
                                           const STime& time, bool cut)
{
    return m_pCommands != nullptr && m_pCommands->InsertAndCutTrackElemIntoTrack(
                                         dynamic_cast<SSeqTrack*>(source), dynamic_cast<SSeqTrack*>(target),
                                         dynamic_cast<SSeqTrack*>(hintTrack), time, cut);
}

bool STNRViewController::SlideElements(SSeqTrackBase* track, const STime& delta)
{
    // The base track is passed on uncast, unlike in MoveTrackElements, so the command receives
    // every kind of track and decides for itself.
    return m_pCommands != nullptr && m_pCommands->SlideElements(track, delta);
}

bool STNRViewController::SlideSelectedElements(const STime& delta)
{
    return m_pCommands != nullptr && m_pCommands->SlideSelectedElements(delta);
}

bool STNRViewController::ElementExtendLeft(const SElementPtr& element, const STime& delta)
{
    return m_pCommands != nullptr && m_pCommands->ElementExtendLeft(element, delta);
}

bool STNRViewController::ElementExtendRight(const SElementPtr& element, const STime& delta)
{
    return m_pCommands != nullptr && m_pCommands->ElementExtendRight(element, delta);
}

bool STNRViewController::RazorAt(const SElementPtr& element, const STime& time)
{
    return m_pCommands != nullptr && m_pCommands->RazorAt(element, time);
}

bool STNRViewController::CycleSection(const SElementPtr& element, const SParticle& particle, const SBitFlags& flags)
{
    return m_pCommands != nullptr && m_pCommands->CycleSection(element, particle, flags);
}

bool STNRViewController::MoveSection(const SElementPtr& element, const SParticle& particle, const STime& position,
                                     const SBitFlags& flags)
{
    return m_pCommands != nullptr && m_pCommands->MoveSection(element, particle, position, flags);
}

bool STNRViewController::AddMarkerAt(const STime& time)
{
    return m_pCommands != nullptr && m_pCommands->AddMarkerAt(time, 0);
}

bool STNRViewController::MoveSelectedMarkers(const STime& offset)
{
    return m_pCommands != nullptr && m_pCommands->MoveSelectedMarkers(offset);
}

bool STNRViewController::ExtendMix(const SParamPtr& point, const STime& length)
{
    return m_pCommands != nullptr && m_pCommands->ExtendMix(point, length);
}

bool STNRViewController::AddVolumePointAt(SParamTrack* track, const STime& time, float level)
{
    return m_pCommands != nullptr && m_pCommands->AddVolumePointAt(track, time, level);
}

bool STNRViewController::ChangeVolumePoint(const SParamPtr& point, const STime& time, float level)
{
    return m_pCommands != nullptr && m_pCommands->ChangeVolumePoint(point, time, level);
}

bool STNRViewController::AddHitFileAt(const SString& folder, const SString& name, const STime& time,
                                      SSeqTrackBase* track)
{
    return m_pCommands != nullptr && m_pCommands->AddHitFileAt(folder, name, time, dynamic_cast<SSeqTrack*>(track));
}

bool STNRViewController::CanDropCueOnTrack(SCueInfo* cue, SSeqTrackBase* track) const
{
    // The three drop tests are static functions of the command controller. They depend on their
    // arguments alone here and so answer during a drag even before Initialize, where the edits
    // would answer false.
    return STNRCommandController::CanDropCueOnTrack(cue, track);
}

bool STNRViewController::CanDropTrackOnTrack(SSeqTrackBase* dragged, SSeqTrackBase* target, bool sameFile) const
{
    return STNRCommandController::CanDropTrackOnTrack(dragged, target, sameFile);
}

bool STNRViewController::CanDropFileOnTrack(SSoundFile* file, SSeqTrackBase* track) const
{
    return STNRCommandController::CanDropFileOnTrack(file, track);
}

bool STNRViewController::MoveTrack(const SSeqTrackBasePtr& track, const SSeqTrackBasePtr& reference, bool after)
{
    return m_pCommands != nullptr && m_pCommands->MoveTrack(track, reference, after);
}

bool STNRViewController::HasOtherTrackThan(const SSeqTrackBase* track) const
{
    return m_pCommands != nullptr && m_pCommands->HasOtherTrackThan(track);
}

bool STNRViewController::SetTrackEnabled(const SSeqTrackBasePtr& track, bool state)
{
    return m_pCommands != nullptr && m_pCommands->SetTrackEnabled(track, state);
}

bool STNRViewController::SetTrackLocked(const SSeqTrackBasePtr& track, bool state)
{
    return m_pCommands != nullptr && m_pCommands->SetTrackLocked(track, state);
}

bool STNRViewController::SetTrackSolo(const SSeqTrackBasePtr& track, bool state)
{
    return m_pCommands != nullptr && m_pCommands->SetTrackSolo(track, state);
}

// For forwarders without a result: with no command controller the call is silently dropped. The
// expansion ends in its own semicolon and opens with a bare if, so it is used without a semicolon,
// as the only statement of a body. An else placed after it would attach to that hidden if.
#define TNR_VIEW_FORWARD(call)                                                                                         \
    if (m_pCommands != nullptr)                                                                                        \
        m_pCommands->call;

void STNRViewController::SelectTrack(const SSeqTrackBasePtr& track, bool state)
{
    TNR_VIEW_FORWARD(SelectTrack(track, state))
}
void STNRViewController::SelectTrackOnly(const SSeqTrackBasePtr& track)
{
    TNR_VIEW_FORWARD(SelectTrackOnly(track))
}
void STNRViewController::DeselectAllTracks(const SSeqTrackBasePtr& track)
{
    TNR_VIEW_FORWARD(DeselectAllTracks(track))
}
void STNRViewController::SelectElementOnly(const SElementPtr& element, bool state)
{
    TNR_VIEW_FORWARD(SelectElementOnly(element, state))
}
void STNRViewController::SelectMarkerOnly(const SElementPtr& marker, bool state)
{
    TNR_VIEW_FORWARD(SelectMarkerOnly(marker, state))
}
void STNRViewController::SelectParamOnly(const SParamPtr& point, bool state)
{
    TNR_VIEW_FORWARD(SelectParamOnly(point, state))
}
void STNRViewController::SelectElementExclusive(const SElementPtr& element, bool state)
{
    TNR_VIEW_FORWARD(SelectElementExclusive(element, state))
}
void STNRViewController::SelectMarkerExclusive(const SElementPtr& marker, bool state)
{
    TNR_VIEW_FORWARD(SelectMarkerExclusive(marker, state))
}
void STNRViewController::SelectParamExclusive(const SParamPtr& point, bool state)
{
    TNR_VIEW_FORWARD(SelectParamExclusive(point, state))
}
// No target state is passed, so the command has to read the element's present selection itself,
// unlike the selecting calls above that carry a state.
void STNRViewController::ToggleElementSelection(const SElementPtr& element)
{
    TNR_VIEW_FORWARD(ToggleElementSelection(element))
}
void STNRViewController::ToggleMarkerSelection(const SElementPtr& marker)
{
    TNR_VIEW_FORWARD(ToggleMarkerSelection(marker))
}
void STNRViewController::SelectTrackElements(const SSeqTrackBasePtr& track)
{
    TNR_VIEW_FORWARD(SelectTrackElements(track))
}
// Only the track is handed over. The range is not known here and has to come from the command
// controller's side.
void STNRViewController::SelectTrackElementsInRange(const SSeqTrackBasePtr& track)
{
    TNR_VIEW_FORWARD(SelectTrackElementsInRange(track))
}

#undef TNR_VIEW_FORWARD
