// The enable tests of the timeline commands: what the menus, the context
// menus and the control bar may offer now. They read, never edit.
#include "STNRCommandController.h"

#include "SApplicationController.h"
#include "SElementGroup.h"
#include "SMixTrack.h"
#include "SParamTrackBase.h"
#include "SProjectData.h"
#include "SSeqElementVantrel.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "STNRProjectController.h"
#include "StTNRFreshSummary.h"

#include <algorithm>

namespace {

// The two usages are OR-ed into one mask, so a single GetTracks call asks for both kinds.
constexpr uint32_t kTNREnableGroupOrAudio = SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio;
constexpr uint32_t kTNREnableAudioKinds =
    SElementBase::kVantrelElement | SElementBase::kFileElement | SElementBase::kBlockElement;

// A track counts as main when its parent is the very object the project returns from GetTrack(). A
// track nested deeper, such as a child of a group, fails this pointer test, and so does a null
// track.
bool TNREnableIsMain(const SProjectData& project, const SSeqTrackBase* track)
{
    return track != nullptr && track->GetParentTrack() == project.GetTrack().get();
}

// The earlier of two selected elements first (the first of the list on equal starts).
std::pair<SElementPtr, SElementPtr> TNREnableOrdered(const SElementVector& two)
{
    // Both entries are read unchecked, so the caller must first make sure that the list holds two;
    // CanCrossfade does. Starts of 5 s and 2 s bring the second entry to the front.
    if (two[1]->GetStart() < two[0]->GetStart())
        return {two[1], two[0]};
    return {two[0], two[1]};
}

} // namespace

// ---- Selection counts -------------------------------------------------------------

bool STNRCommandController::HasSelectedElements()
{
    SProjectData* project = GetProjectData();
    // Keep this a named local built before the query: it then lives until the function returns,
    // while an unnamed temporary would be gone before the next statement asks the project
    // anything. The same holds for the other tests that make one.
    const StTNRFreshSummary fresh(project);
    return project != nullptr && project->HasSelectedElements();
}

bool STNRCommandController::HasSelectedMarkers()
{
    SProjectData* project = GetProjectData();
    const StTNRFreshSummary fresh(project);
    return project != nullptr && project->HasSelectedMarkers();
}

// The answer is a count, not a flag; zero means no.
uint32_t STNRCommandController::HasSelectedTracks()
{
    return GetNumSelectedGroupOrAudioTracks();
}

bool STNRCommandController::HasSingleSelectedTrack()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    SSeqTrackBaseVector tracks;
    project->GetTracks(tracks, kTNREnableGroupOrAudio, SSeqTrackBase::kSelectedTrack);
    uint32_t main = 0;
    // Tracks below the top level are passed over. A selected group with one of its children
    // selected too counts as one, while two selected top-level tracks count as two and give false.
    for (const SSeqTrackBasePtr& track : tracks)
        if (TNREnableIsMain(*project, track.get()))
            ++main;
    return main == 1;
}

bool STNRCommandController::HasAnySelection()
{
    SProjectData* project = GetProjectData();
    const StTNRFreshSummary fresh(project);
    return project != nullptr &&
           (project->HasSelectedElements() || project->HasSelectedMarkers() || project->HasSelectedVolumes());
}

bool STNRCommandController::HasAnyElement()
{
    SProjectData* project = GetProjectData();
    const StTNRFreshSummary fresh(project);
    // Presence is read from where the last element ends, not from a count: an end at 12.5 s gives
    // true, an end at 0 counts as an empty timeline.
    return project != nullptr && project->GetLatestElementEnd() > STime(0.0);
}

// ---- Adding -----------------------------------------------------------------------

bool STNRCommandController::CanAddHitFile()
{
    // IsInstance goes first, so that a mere menu test does not call Get() while there is no
    // manager.
    return SSoundFileMgr::IsInstance() && SSoundFileMgr::Get()->IsHitFilesAvailable();
}

bool STNRCommandController::CanAddMarker()
{
    STNRProjectController* project = TNRProject();
    // The test for a marker already at the playhead lives here; AddMarkerAt does not repeat it.
    return project != nullptr && project->GetViewController().IsNoMarkerAt(GetPlayheadTime());
}

uint32_t STNRCommandController::CanAddPlaceholder()
{
    return GetNumSelectedMainAudioTracks();
}

bool STNRCommandController::CanAddMood()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    const StTNRFreshSummary fresh(project);
    const STime p = GetPlayheadTime();
    const SElementVector elements = project->GetSelectedElements();
    // First way: a selected group element on a selected track with the playhead inside it, both
    // ends included. An element from 10 s to 20 s accepts a playhead at 10 or 20, not at 20.5.
    // Without a mix track there is nothing to put the point on, so such an element is passed over.
    for (const SElementPtr& element : elements) {
        const auto* group = dynamic_cast<const SElementGroup*>(element.get());
        const SSeqTrackBase* track = element->GetTrack();
        if (group != nullptr && track != nullptr && track->IsSelected() && element->GetStart() <= p &&
            p <= element->GetEnd() && group->GetMixTrackSPtr())
            return true;
    }
    // Second way: the playhead lies strictly inside a selected mood point. The ends are left out
    // here, because ToggleParamAtPlayhead treats a point already at the playhead as one to remove:
    // for a point from 10 s to 20 s, 12 passes and 10 does not.
    const SConstParamVector mixes = project->GetSelectedMixes();
    for (const auto& point : mixes)
        if (point->GetParentTrack() != nullptr && point->GetStart() < p && p < point->GetEnd())
            return true;
    return false;
}

// ---- Tracks -----------------------------------------------------------------------

bool STNRCommandController::CanClearVolumePoints()
{
    // Zero is the one lock state that lets the command through; every other value refuses it.
    return GetNumSelectedGroupOrAudioTracks() > 0 && GetSelectedTracksLockState() == 0;
}

bool STNRCommandController::CanRemoveOrDuplicateTrack()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr || GetSelectedTracksLockState() != 0)
        return false;
    SSeqTrackBaseVector tracks;
    project->GetTracks(tracks, kTNREnableGroupOrAudio, SSeqTrackBase::kSelectedTrack);
    // One top-level track in the selection is enough. When just nested tracks are selected, the
    // loop runs out and the answer is no.
    for (const SSeqTrackBasePtr& track : tracks)
        if (TNREnableIsMain(*project, track.get()))
            return true;
    return false;
}

bool STNRCommandController::CanRenameTrack()
{
    return TrackToRename() != nullptr;
}

bool STNRCommandController::CanShowLayers()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    SSeqTrackBaseVector groups;
    project->GetTracks(groups, SSeqTrackBase::kUsageGroup, SSeqTrackBase::kSelectedTrack);
    // A single selected group with children suffices; groups without children do not count.
    for (const SSeqTrackBasePtr& group : groups) {
        const auto* seq = dynamic_cast<const SSeqTrack*>(group.get());
        if (seq != nullptr && !seq->GetChildTracks().empty())
            return true;
    }
    return false;
}

// ---- Element edits ----------------------------------------------------------------

bool STNRCommandController::CanCutOrCopy()
{
    SProjectData* project = GetProjectData();
    const StTNRFreshSummary fresh(project);
    // CanPaste reads the clipboard as one single track, which fits the refusal of a selection
    // spread over several tracks.
    return project != nullptr && project->HasSelectedElements() && !project->IsSelectedElementsInMultiTracks();
}

bool STNRCommandController::CanPaste()
{
    if (!SApplicationController::IsInstance())
        return false;
    const SApplicationController* application = SApplicationController::Get();
    const SSeqTrack* clipboard = application->GetElementClipboard();
    if (clipboard == nullptr || !application->IsPasteDataAvailable())
        return false;
    const SSoundFile* own = clipboard->GetTrackExclusiveSoundFile();
    // Content without a layer file of its own may be pasted whatever track is selected, even none.
    // From here on the clipboard is known to hold a layer, and the target decides.
    if (own == nullptr || !own->IsLayerFile())
        return true;
    // One layer of a multi-layer cue goes only onto a layer track of that file.
    const auto* target = dynamic_cast<const SSeqTrack*>(GetFirstSelectedGroupOrAudioTrack());
    if (target == nullptr || !target->IsUsage(SSeqTrackBase::kUsageAudio))
        return false;
    const SSoundFile* targetFile = target->GetTrackExclusiveSoundFile();
    // The files are compared by what GetFile() gives, not by object, so two SSoundFile objects for
    // the same file still match.
    return targetFile != nullptr && targetFile->IsLayerFile() && targetFile->GetFile() == own->GetFile();
}

bool STNRCommandController::CanDelete()
{
    SProjectData* project = GetProjectData();
    const StTNRFreshSummary fresh(project);
    return project != nullptr && (project->HasSelectedElements() || project->HasSelectedMarkers() ||
                                  project->HasSelectedMixes() || project->HasSelectedVolumes());
}

bool STNRCommandController::CanDuplicate()
{
    SProjectData* project = GetProjectData();
    const StTNRFreshSummary fresh(project);
    // Exactly one: a second selected element already turns the command off.
    return project != nullptr && project->GetNumSelectedElements() == 1;
}

uint32_t STNRCommandController::CanRippleDelete()
{
    SProjectData* project = GetProjectData();
    const StTNRFreshSummary fresh(project);
    // The count is handed on as it is, with 0 standing for both an empty selection and no project.
    return project != nullptr ? project->GetNumSelectedElements() : 0u;
}

bool STNRCommandController::CanCloseGaps()
{
    SProjectData* project = GetProjectData();
    const StTNRFreshSummary fresh(project);
    // A gap needs an element on either side of it, hence two or more, and all of them on one
    // track.
    return project != nullptr && project->GetNumSelectedElements() >= 2 && !project->IsSelectedElementsInMultiTracks();
}

bool STNRCommandController::CanCrossfade()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    const StTNRFreshSummary fresh(project);
    const SElementVector selected = project->GetSelectedElements();
    // The size test also guards TNREnableOrdered, which reads two entries. The pair must lie on
    // different tracks, the reverse of what CanCloseGaps asks.
    if (selected.size() != 2 || !project->IsSelectedElementsInMultiTracks())
        return false;
    const auto [a, b] = TNREnableOrdered(selected);
    // The element that starts first must also end first. With one from 0 to 10 s and another from
    // 4 to 8 s, the second lies wholly inside the first, and there is no passage from one to the
    // other.
    if (!(a->GetEnd() < b->GetEnd()))
        return false;
    // Within the times' tolerance: an overlap of 0.2 s counts as 0.2 s.
    return !(a->GetEnd() - b->GetStart() < STime(kMinCrossfadeOverlap));
}

bool STNRCommandController::CanRazorAtPlayhead()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    const StTNRFreshSummary fresh(project);
    const STime p = GetPlayheadTime();
    const SElementVector selected = project->GetSelectedElements();
    // One element that can be cut is enough; others that the playhead misses do not turn the
    // command off.
    for (const SElementPtr& element : selected)
        if (element->CanRazor(p) && element->TimeInRange(p))
            return true;
    return false;
}

bool STNRCommandController::CanTrimAtPlayhead()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    const StTNRFreshSummary fresh(project);
    const STime p = GetPlayheadTime();
    const SElementVector selected = project->GetSelectedElements();
    for (const SElementPtr& element : selected) {
        const SSeqTrackEdit* track = element->GetTrack();
        // The track says which element lies at the playhead, and it has to be this very one. Where
        // two elements overlap, just the one the track returns counts, which a comparison of start
        // and end could not tell.
        if (track != nullptr && track->GetElementAtTime(p) == element)
            return true;
    }
    return false;
}

bool STNRCommandController::CanTrimEndAtPlayhead()
{
    // Trimming the end asks the same as trimming the start: a selected element under the playhead.
    return CanTrimAtPlayhead();
}

bool STNRCommandController::CanSelectToEnd()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    const StTNRFreshSummary fresh(project);
    if (!project->HasSelectedElements())
        return false;
    SSeqTrackBaseVector tracks;
    project->GetTracks(tracks, kTNREnableGroupOrAudio | SSeqTrackBase::kUsageMix);
    for (const SSeqTrackBasePtr& track : tracks) {
        SElementVector elements;
        // Unselected elements are asked for as well, since the loop looks for one of those behind
        // a selected one. Markers join the audio kinds here.
        track->GetElements(elements, kTNREnableAudioKinds | SElementBase::kMarkerElement, SElementBase::kAnyElement);
        // Starts anew for each track, so a selection on one track says nothing about another. In
        // the list A, B, C with B selected, C gives true; with C selected instead, nothing follows
        // and the next track is tried. The order is that of the list from GetElements.
        bool afterSelected = false;
        for (const SElementPtr& element : elements) {
            if (element->IsSelected())
                afterSelected = true;
            else if (afterSelected)
                return true;
        }
    }
    return false;
}

bool STNRCommandController::CanCycleHitFile()
{
    SProjectData* project = GetProjectData();
    const StTNRFreshSummary fresh(project);
    // The count has to be tested before front(), which must not be called on an empty list.
    return project != nullptr && project->GetNumSelectedElements() == 1 &&
           project->GetSelectedElements().front()->IsHitFile();
}

bool STNRCommandController::CanVantrelExtend()
{
    const SElementVector selected = SelectedElementsNow();
    // any_of is false for an empty list, so no selection needs no test of its own. In a mixed
    // selection one willing element suffices.
    return std::any_of(selected.begin(), selected.end(),
                       [](const SElementPtr& element) { return element->CanVantrelExtend(); });
}

bool STNRCommandController::CanVantrelRazor()
{
    const SElementVector selected = SelectedElementsNow();
    return std::any_of(selected.begin(), selected.end(),
                       [](const SElementPtr& element) { return element->CanVantrelRazor(); });
}

bool STNRCommandController::IsSingleSelectionOfKind()
{
    const SElementVector selected = SelectedElementsNow();
    // The size test protects front() and also refuses a larger selection, even if all its elements
    // are of this kind.
    return selected.size() == 1 && selected.front()->IsType(SElementBase::kVantrelElement);
}

bool STNRCommandController::IsTimingControlAllowedOnSelection()
{
    const SSeqElementVantrel* element = GetSingleSelectedVantrelElement();
    // A null element stands for no suitable single selection and reads as no. The next method asks
    // the same element whether the control is enabled, which is a separate question.
    return element != nullptr && element->IsTimingControlAllowed();
}

bool STNRCommandController::IsTimingControlEnabledOnSelection()
{
    const SSeqElementVantrel* element = GetSingleSelectedVantrelElement();
    return element != nullptr && element->IsTimingControlEnabled();
}
