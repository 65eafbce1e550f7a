// The smaller things on the timeline: markers on the master marker track,
// mood points of a cue's mix track, volume points of a track's volume track,
// and hit files placed as block elements on the hit track.
#include "STNRCommandController.h"

#include "SBroadcast.h"
#include "SElementGroup.h"
#include "SElementMarker.h"
#include "SHitFileInfo.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SParamTrackBase.h"
#include "SProjectData.h"
#include "SSeqElementBlock.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "StTNRFreshSummary.h"

#include <boost/pointer_cast.hpp>

#include <cmath>
#include <functional>

namespace {

// A volume point sounds from this long after its time when auditioned.
constexpr double kTNRMarkersVolumeAudition = 3.0;
// The hit steps' names are fixed texts, not keys of the string package.
constexpr const char16_t* kTNRMarkersAddHitStep = u"Add Hit";
constexpr const char16_t* kTNRMarkersChangeHitStep = u"EChange Hit";

// No project, no marker track and a marker track of another type all come back as null, so callers
// need just one test.
SSeqTrackEdit* TNRMarkersTrack(SProjectData* project)
{
    return project != nullptr ? dynamic_cast<SSeqTrackEdit*>(project->GetMasterMarkerTrack().get()) : nullptr;
}

bool TNRMarkersIsVolumeTrack(const SSeqTrackBase* track)
{
    return track != nullptr && track->GetUsage() == SSeqTrackBase::kUsageVolumeTrack;
}

// The project hands out selected points as const, while DetachParam takes a mutable one. The cast
// pointer shares ownership with the original, so the point is not copied.
SParamPtr TNRMarkersMutable(const SConstParamPtr& point)
{
    return boost::const_pointer_cast<SParamBase>(point);
}

// The mix track of the element that owns the mood point's track.
SMixTrack* TNRMarkersMixTrackOf(const SParamBase& point)
{
    // The way goes from the point to its track, to the element owning that track, to that
    // element's mix track. A break at any of these gives null. The returned pointer owns nothing.
    const SParamTrackBase* track = point.GetParentTrack();
    const auto* group = track != nullptr ? dynamic_cast<const SElementGroup*>(track->GetParentElement()) : nullptr;
    return group != nullptr ? group->GetMixTrackSPtr().get() : nullptr;
}

} // namespace

// ---- Markers ----------------------------------------------------------------------

bool STNRCommandController::AddMarkerAt(const STime& t, int32_t type)
{
    SSeqTrackEdit* markers = TNRMarkersTrack(GetProjectData());
    // A NaN or infinite time is turned away before RunStep is entered, so that no edit begins with
    // it. The other methods here that take a time do the same.
    if (markers == nullptr || !std::isfinite(t.GetDoubleValue()))
        return false;
    // The body captures locals by reference, so it has to finish before RunStep returns and must
    // not be stored. Its return value tells whether the edit took place.
    return RunStep(
        "UNDO_MARKER_ADD",
        [&] {
            // The selection of every kind is cleared first, so that the new marker ends up as the
            // sole selected thing. Done after SetSelected(true), DeselectMarkers would drop the
            // new marker as well.
            DeselectMarkers();
            SelectAllElements(false);
            DeselectMixes();
            DeselectVolumePoints();
            const SElementPtr created = markers->CreateElement(SElementBase::kMarkerElement, t);
            // The cast of a null element is null, so this one test covers both a failed creation
            // and an element of another type.
            auto* marker = dynamic_cast<SElementMarker*>(created.get());
            if (marker == nullptr)
                return false;
            marker->SetSelected(true);
            marker->SetMarkerType(static_cast<SElementMarker::eMarkerType>(type));
            return true;
        },
        false, markers);
}

bool STNRCommandController::AddMarkerAtPlayhead(int32_t type)
{
    return AddMarkerAt(GetPlayheadTime(), type);
}

bool STNRCommandController::SetMarkerType(const SElementPtr& marker, int32_t type)
{
    auto* typed = dynamic_cast<SElementMarker*>(marker.get());
    if (typed == nullptr)
        return false;
    return RunStep(
        "UNDO_MARKER_CHANGE_TYPE", [&] { return typed->SetMarkerType(static_cast<SElementMarker::eMarkerType>(type)); },
        false, typed->GetTrack());
}

bool STNRCommandController::MoveMarker(const SElementPtr& marker, const STime& start)
{
    SSeqTrackEdit* track = marker ? marker->GetTrack() : nullptr;
    if (track == nullptr || !std::isfinite(start.GetDoubleValue()))
        return false;
    // SlideElement takes a distance, not a target: from 4 s to 7 s it gets 3 s, from 4 s to 2 s it
    // gets -2 s.
    return RunStep(
        "UNDO_MARKER_MOVE", [&] { return track->SlideElement(marker, start - marker->GetStart()); }, false, track);
}

bool STNRCommandController::MoveSelectedMarkers(const STime& offset)
{
    SSeqTrackEdit* markers = TNRMarkersTrack(GetProjectData());
    if (markers == nullptr || !std::isfinite(offset.GetDoubleValue()))
        return false;
    SElementVector selected;
    // Collected before the step, so that an empty selection opens none. The markers then move
    // together by one offset and keep their distances from each other.
    markers->GetElements(selected, SElementBase::kMarkerElement, SElementBase::kSelectedElement);
    if (selected.empty())
        return false;
    return RunStep(
        "UNDO_MARKER_MOVE",
        [&] {
            markers->SlideElementGroup(selected, offset);
            return true;
        },
        true, markers);
}

bool STNRCommandController::DeleteMarker(const SElementPtr& marker)
{
    // The track comes from the marker itself. A marker that sits on no track has nothing to be
    // detached from, and the method answers false.
    SSeqTrackEdit* track = marker ? marker->GetTrack() : nullptr;
    if (track == nullptr)
        return false;
    return RunStep(
        "UNDO_MARKER_DELETE", [&] { return track->DetachElement(marker); }, false, track);
}

bool STNRCommandController::DeleteSelectedMarkers()
{
    return ForSelectedMarkers("UNDO_MARKER_DELETE", [](SSeqTrackEdit& markers, const SElementPtr& marker) {
        return markers.DetachElement(marker);
    });
}

bool STNRCommandController::ForSelectedMarkers(const char* key,
                                               const std::function<bool(SSeqTrackEdit&, const SElementPtr&)>& change)
{
    SSeqTrackEdit* markers = TNRMarkersTrack(GetProjectData());
    if (markers == nullptr)
        return false;
    // The loop below runs over this list of its own, so a change that detaches markers from the
    // track does not disturb it.
    SElementVector selected;
    markers->GetElements(selected, SElementBase::kMarkerElement, SElementBase::kSelectedElement);
    if (selected.empty())
        return false;
    return RunStep(
        key,
        [&] {
            bool changed = false;
            // The call must stay on the left of the ||. The other way round, the first success
            // would short-circuit the rest, and just one of three selected markers would be
            // deleted or renamed.
            for (const SElementPtr& marker : selected)
                changed = change(*markers, marker) || changed;
            return changed;
        },
        false, markers);
}

bool STNRCommandController::RenameMarker(const SElementPtr& marker, const SString& name)
{
    if (!marker)
        return false;
    return RunStep(
        "UNDO_MARKER_RENAME", [&] { return marker->SetName(name); }, false, marker->GetTrack());
}

bool STNRCommandController::RenameSelectedMarker(const SString& name)
{
    // All selected markers get the same name, in one step.
    return ForSelectedMarkers("UNDO_MARKER_RENAME",
                              [&](SSeqTrackEdit&, const SElementPtr& marker) { return marker->SetName(name); });
}

// ---- Mood and volume points -------------------------------------------------------

bool STNRCommandController::ToggleParamAtPlayhead(SParamTrackBase* track)
{
    // AddMoodAtPlayhead may pass null when it finds no mix track, and relies on this test.
    if (track == nullptr || track->IsLocked())
        return false;
    const STime p = GetPlayheadTime();
    const bool volume = TNRMarkersIsVolumeTrack(track);
    // Read before the step, because the toggle itself changes the answer and the step needs its
    // key beforehand. A volume track with a point at the playhead gives UNDO_VOLUME_DELETE, one
    // without gives UNDO_VOLUME_CHANGE.
    const bool exists = static_cast<bool>(track->GetParam(p, SParamTrackBase::kParamAt));
    const char* key =
        volume ? (exists ? "UNDO_VOLUME_DELETE" : "UNDO_VOLUME_CHANGE") : (exists ? "UNDO_MIX_REMOVE" : "UNDO_MIX_ADD");
    // Just the other kind of point is cleared; what happens to the selection of the toggled kind
    // is left to ToggleParam.
    const auto clearOtherKind = [&] {
        if (volume)
            DeselectMixes();
        else
            DeselectVolumePoints();
    };
    return RunStep(
        key,
        [&] {
            clearOtherKind();
            if (!track->ToggleParam(p, false))
                return false;
            clearOtherKind();
            // Elements and markers lose their selection after the toggle has succeeded, so a
            // refused toggle leaves them selected.
            SelectAllElements(false);
            DeselectMarkers();
            return true;
        },
        false, track);
}

bool STNRCommandController::AddMoodAtPlayhead()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    const STime p = GetPlayheadTime();
    SParamTrackBase* mixes = nullptr;
    {
        // The inner block ends the life of this object before ToggleParamAtPlayhead starts to
        // edit. What leaves the block is the track pointer alone.
        const StTNRFreshSummary fresh(project);
        // A selected mood point takes precedence: as soon as there is one, the selected elements
        // are not looked at, even if no such point spans the playhead.
        if (!project->HasSelectedMixes()) {
            const SElementVector selected = project->GetSelectedElements();
            for (const SElementPtr& element : selected) {
                const auto* group = dynamic_cast<const SElementGroup*>(element.get());
                const SSeqTrackBase* track = element->GetTrack();
                if (group != nullptr && track != nullptr && track->IsSelected() && element->GetStart() <= p &&
                    p <= element->GetEnd()) {
                    // The first fitting element wins. Its mix track may still be null, which ends
                    // the search all the same.
                    mixes = group->GetMixTrackSPtr().get();
                    break;
                }
            }
        } else {
            const SConstParamVector points = project->GetSelectedMixes();
            for (const auto& point : points) {
                if (point->GetParentTrack() != nullptr && point->GetStart() < p && p < point->GetEnd()) {
                    // The point is strictly around the playhead here, so the track that holds it
                    // is sought through the element that owns it.
                    mixes = TNRMarkersMixTrackOf(*point);
                    break;
                }
            }
        }
    }
    return ToggleParamAtPlayhead(mixes);
}

bool STNRCommandController::AddVolumePointAtPlayhead()
{
    // A volume point goes to the first selected top-level track. With no such track the cast
    // yields null and nothing is added.
    auto* track = dynamic_cast<SSeqTrack*>(GetFirstSelectedMainGroupOrAudioTrack());
    if (track == nullptr)
        return false;
    return ToggleParamAtPlayhead(track->GetVolumeTrack());
}

bool STNRCommandController::MoveMix(const SParamPtr& point, const STime& start)
{
    SParamTrackBase* track = point ? point->GetParentTrack() : nullptr;
    if (track == nullptr || !std::isfinite(start.GetDoubleValue()))
        return false;
    // Unlike SlideElement for markers, SlideParam is given the new start itself, not a distance.
    return RunStep(
        "UNDO_MIX_MOVE", [&] { return track->SlideParam(point, start, false); }, false, track);
}

bool STNRCommandController::ExtendMix(const SParamPtr& point, const STime& length)
{
    SParamTrackBase* track = point ? point->GetParentTrack() : nullptr;
    if (track == nullptr || !std::isfinite(length.GetDoubleValue()))
        return false;
    const bool changed = RunStep(
        "UNDO_MIX_EXTEND", [&] { return track->SetParamLength(point, length); }, false, track);
    if (changed) {
        const auto* mix = dynamic_cast<const SMixParam*>(point.get());
        // Read after the step, so the audition follows the point as it is now. With its end at 30
        // s and a transition of 4 s it starts at 26 s; a point that is no SMixParam counts as
        // having no transition and starts at its end.
        const STime transition = mix != nullptr ? mix->GetTransitionDuration() : STime(0.0);
        AutoAudition(point->GetEnd() - transition, STime(0.0), true);
    }
    return changed;
}

bool STNRCommandController::SetMixTransition(const SParamPtr& point, const STime& duration)
{
    // SetTransitionDuration is called on SMixTrack, so a point on any other kind of track is
    // refused here, as is a null point.
    auto* track = point ? dynamic_cast<SMixTrack*>(point->GetParentTrack()) : nullptr;
    if (track == nullptr || !std::isfinite(duration.GetDoubleValue()))
        return false;
    const bool changed = RunStep(
        "UNDO_MIX_CHANGE", [&] { return track->SetTransitionDuration(point, duration); }, false, track);
    if (changed) {
        const auto* mix = dynamic_cast<const SMixParam*>(point.get());
        // The duration is read back from the point, not taken from the argument, so if the track
        // applied another value the audition still covers the real transition, up to the point's
        // end.
        const STime transition = mix != nullptr ? mix->GetTransitionDuration() : STime(0.0);
        AutoAudition(point->GetEnd() - transition, point->GetEnd(), true);
    }
    return changed;
}

bool STNRCommandController::DeleteSelectedMixes()
{
    return DetachSelectedPoints("UNDO_MIX_REMOVE", false);
}

bool STNRCommandController::DetachSelectedPoints(const char* key, bool volume)
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    // Declared outside the block because the list is needed after the fresh object has gone; the
    // detaching below runs without it.
    SConstParamVector points;
    {
        const StTNRFreshSummary fresh(project);
        points = volume ? project->GetSelectedVolumes() : project->GetSelectedMixes();
    }
    if (points.empty())
        return false;
    // The points may lie on several tracks, so each is detached through its own parent and no
    // single track is named to RunStep. Points without a track are skipped. DetachParam stands
    // left of the || so that it runs for every remaining point, also after a first success.
    return RunStep(key, [&] {
        bool detached = false;
        for (const auto& point : points)
            if (SParamTrackBase* track = point->GetParentTrack())
                detached = track->DetachParam(TNRMarkersMutable(point)) || detached;
        return detached;
    });
}

bool STNRCommandController::AddVolumePointAt(SParamTrack* track, const STime& t, float level)
{
    if (track == nullptr || track->IsLocked() || !std::isfinite(t.GetDoubleValue()) || !std::isfinite(level))
        return false;
    const bool added = RunStep(
        "UNDO_VOLUME_CHANGE",
        [&] {
            const SParamPtr point = track->CreateParam(t, level, false);
            // Without a point the body ends before any selection is touched.
            if (!point)
                return false;
            SelectParamOnly(point, true);
            SelectAllElements(false);
            DeselectMarkers();
            DeselectMixes();
            return true;
        },
        true, track);
    // Outside the step and after a success alone: a point set at 10 s is heard from 10 to 13 s.
    if (added)
        AutoAudition(t, t + STime(kTNRMarkersVolumeAudition), true);
    return added;
}

bool STNRCommandController::ChangeVolumePoint(const SParamPtr& point, const STime& t, float level)
{
    auto* track = point ? dynamic_cast<SParamTrack*>(point->GetParentTrack()) : nullptr;
    if (track == nullptr || !std::isfinite(t.GetDoubleValue()) || !std::isfinite(level))
        return false;
    const bool changed = RunStep(
        "UNDO_VOLUME_CHANGE",
        [&] {
            // The level before the change: a change of the level alone is a
            // change too.
            const auto* numeric = dynamic_cast<const SParam*>(point.get());
            // Taken before the edits, as ChangeParamValue overwrites it. From 0.5 to an applied
            // 0.8 is a change; 0.5 onto 0.5 without a slide is none. For a point that is no SParam
            // the wanted level stands in for the old one.
            const float before = numeric != nullptr ? numeric->GetValue() : level;
            // The slide and the level are separate statements, so a slide that is refused does not
            // keep the level from being set.
            const bool slid = track->SlideParam(point, t, false);
            const float applied = track->ChangeParamValue(point, level);
            return slid || applied != before;
        },
        false, track);
    AutoAudition(t, t + STime(kTNRMarkersVolumeAudition), true);
    return changed;
}

bool STNRCommandController::DeleteSelectedVolumePoints()
{
    return DetachSelectedPoints("UNDO_VOLUME_DELETE", true);
}

bool STNRCommandController::ClearVolumePoints()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    SSeqTrackBaseVector tracks;
    // Selected tracks of both usages are taken at whatever depth the project returns them; there
    // is no test for top-level tracks as in AddVolumePointAtPlayhead.
    project->GetTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio, SSeqTrackBase::kSelectedTrack);
    if (tracks.empty())
        return false;
    return RunStep(
        "UNDO_VOLUME_CLEAR",
        [&] {
            for (const SSeqTrackBasePtr& track : tracks)
                if (auto* seq = dynamic_cast<SSeqTrack*>(track.get()))
                    seq->ClearVolumeTrack();
            return true;
        },
        true);
}

void STNRCommandController::SelectNeighbourParamPoint(bool next)
{
    SProjectData* project = GetProjectData();
    auto* main = dynamic_cast<SSeqTrack*>(GetFirstSelectedMainGroupOrAudioTrack());
    // A selected main track is required even when the walk goes over mood points, since this test
    // comes before the choice of track.
    if (project == nullptr || main == nullptr)
        return;
    SParamTrackBase* track = nullptr;
    bool mood = false;
    {
        const StTNRFreshSummary fresh(project);
        // The kind of the current selection decides what is walked: with a mood point selected its
        // mix track, otherwise the volume track of the main track. The test also makes front()
        // valid.
        if (project->HasSelectedMixes()) {
            track = TNRMarkersMixTrackOf(*project->GetSelectedMixes().front());
            mood = true;
        } else {
            track = main->GetVolumeTrack();
        }
    }
    if (track == nullptr)
        return;
    // The search starts from the playhead, not from the selected point. Since the playhead is
    // moved to each point found, repeated calls walk along: with points at 2, 5 and 9 s and the
    // playhead at 3, next gives 5, then 9.
    const SParamPtr found =
        track->GetParam(GetPlayheadTime(), next ? SParamTrackBase::kParamAfter : SParamTrackBase::kParamBefore);
    // At the last point in that direction the method ends here, with selection and playhead as
    // they were.
    if (!found)
        return;
    // Clears this kind throughout before one point is selected, because SetOnlyParamSelected is
    // called on a single track and points on other tracks could stay selected.
    if (mood)
        DeselectMixes();
    else
        DeselectVolumePoints();
    track->SetOnlyParamSelected(found);
    PlayheadLocateAbsolute(found->GetStart(), false, true);
    SelectAllElements(false);
    DeselectMarkers();
}

void STNRCommandController::SelectNextParamPoint()
{
    SelectNeighbourParamPoint(true);
}

void STNRCommandController::SelectPreviousParamPoint()
{
    SelectNeighbourParamPoint(false);
}

// ---- Hit files --------------------------------------------------------------------

bool STNRCommandController::AddHitFileAtPlayhead()
{
    SHitFileInfo hit;
    if (!SSoundFileMgr::Get()->GetHitFileInfo(SString(), SString(), hit))
        return false;
    // May be null; InsertHit then turns to the project's hit track.
    auto* track = dynamic_cast<SSeqTrack*>(GetFirstSelectedGroupOrAudioTrack());
    return AddHit(hit, GetPlayheadTime(), track, 1.0f);
}

bool STNRCommandController::AddHitFileAt(const SString& folder, const SString& name, const STime& t, SSeqTrack* track)
{
    SHitFileInfo hit;
    if (!SSoundFileMgr::Get()->GetHitFileInfo(folder, name, hit))
        return false;
    return AddHit(hit, t, track, 1.0f);
}

bool STNRCommandController::AddHit(const SHitFileInfo& hit, const STime& t, SSeqTrack* track, float level)
{
    // A failure after the hit track was made or named puts the tree back.
    return RunNamedStep(SString(kTNRMarkersAddHitStep), [&] { return InsertHit(hit, t, track, level); });
}

// Opens no step of its own. AddHit and ChangeHitFile call it inside theirs, and a new caller must
// do so too, because a false return can come after a track has been made or renamed.
bool STNRCommandController::InsertHit(const SHitFileInfo& hit, const STime& t, SSeqTrack* track, float level)
{
    SProjectData* project = GetProjectData();
    if (project == nullptr || !std::isfinite(t.GetDoubleValue()) || !(t >= STime(0.0)))
        return false;
    SSoundFileMgr* files = SSoundFileMgr::Get();
    // Zero means success here. The file is imported before any track is created, so a file that
    // cannot be opened leaves no empty hit track behind.
    if (files->ImportSpec(hit.GetFile(), true) != 0)
        return false;
    SSoundFile* file = files->GetSoundFile(hit.GetFile());
    if (file == nullptr)
        return false;
    SSeqTrack* target = track;
    // A group does not take the hit itself and is treated like no track at all. The search then
    // goes to the project's hit track, and a new audio track is made when there is none.
    if (target != nullptr && target->IsUsage(SSeqTrackBase::kUsageGroup))
        target = nullptr;
    if (target == nullptr) {
        target = dynamic_cast<SSeqTrack*>(project->GetHitTrack().get());
        if (target == nullptr) {
            target = CreateTrack(GetTheMasterTrack(), SSeqTrackBase::kUsageAudio, 1);
            if (target == nullptr)
                return false;
            target->SetName(GetNextHitTrackName());
            target->SetHitTrack(true);
        }
    }
    // A track still under its default name and without elements is taken over as a hit track. A
    // name of its own or a single element is enough to leave it as it is.
    if (target->IsUsingDefaultName() && target->GetNumElements() == 0) {
        target->SetName(GetNextHitTrackName());
        target->SetHitTrack(true);
    }
    STime anchor = hit.GetAnchorTime();
    // The anchor, not the start of the file, should fall on t. For t at 10 s and an anchor of 1.5
    // s the file starts at 8.5 s. For t at 1 s it would start at -0.5 s, so the anchor is dropped
    // and the file starts at 1 s.
    if (t < anchor)
        anchor = STime(0.0);
    SSeqTrack* placed = target;
    // The track is passed by address and may come back as another one or null, so the code below
    // uses placed and no longer target. The qualified name calls the base class version directly,
    // past any override.
    if (!SCommandController::InsertSoundFile(*file, false, &placed, t - anchor, STime(-1.0), false, nullptr) ||
        placed == nullptr)
        return false;
    files->SetSoundFileUsage(*file, SSoundFileFlags(SSoundFileFlags::kDocumentUsage));
    // Looked up at t, where the anchor falls, not at the start of the file. The cast then makes
    // sure that a block element was found there.
    const SElementPtr element = placed->GetElementAtTime(t);
    if (dynamic_cast<SSeqElementBlock*>(element.get()) == nullptr)
        return false;
    element->SetName(file->GetDisplayName());
    element->SetBlockVolume(level);
    // Everything is cleared before the hit and its track are selected; the other order would undo
    // both. The audition comes last, when name, level and selection are set.
    SelectAll(false);
    DeselectMarkers();
    DeselectMixes();
    DeselectVolumePoints();
    DeselectSelectedTracks();
    placed->SetSelected(true);
    element->SetSelected(true);
    SBroadcast::Get()->BroadcastAllWaiting();
    AutoAudition(element->GetStart(), element->GetStart() + element->GetDuration(), false);
    return true;
}

bool STNRCommandController::ChangeHitFile(const SElementPtr& element, const SHitFileInfo& hit)
{
    auto* block = dynamic_cast<SSeqElementBlock*>(element.get());
    auto* track = block != nullptr ? dynamic_cast<SSeqTrack*>(block->GetTrack()) : nullptr;
    const SSoundFile* current = block != nullptr ? block->GetSourceFile() : nullptr;
    // track is null whenever block is, so its test has to stay first: it keeps block->IsHitFile()
    // from being called on null.
    if (track == nullptr || !block->IsHitFile() || current == nullptr)
        return false;
    // Choosing the file that is already there is no change and opens no step.
    if (current->GetFile().GetPath() == hit.GetFile().GetPath())
        return false;
    // The time of the anchor is kept, not the start. A hit starting at 8.5 s with an anchor of 1.5
    // s gives 10 s, and a new file with an anchor of 0.7 s then starts at 9.3 s. Time and level
    // are read before the old element is detached.
    const STime at = block->GetStart() + block->GetAnchorTime();
    const float level = block->GetBlockVolume();
    return RunNamedStep(SString(kTNRMarkersChangeHitStep), [&] {
        // The new file must open before the old hit goes; a later failure
        // puts the tree back, with the old hit.
        SSoundFileMgr* files = SSoundFileMgr::Get();
        if (files->ImportSpec(hit.GetFile(), true) != 0 || files->GetSoundFile(hit.GetFile()) == nullptr)
            return false;
        // The old hit lies at the same time, so it must leave the track before InsertHit places
        // the new one and looks up what is there.
        if (!track->DetachElement(element))
            return false;
        // InsertHit and not AddHit, because the step is already open and the detaching and the
        // insertion belong together in it.
        return InsertHit(hit, at, track, level);
    });
}

bool STNRCommandController::ChangeSelectedHitFile(const SString& folder, const SString& name)
{
    SHitFileInfo hit;
    const SElementVector selected = SelectedElementsNow();
    if (selected.empty() || !SSoundFileMgr::Get()->GetHitFileInfo(folder, name, hit))
        return false;
    // Just the first selected element is changed, however many are selected.
    return ChangeHitFile(selected.front(), hit);
}

bool STNRCommandController::CycleHitFileOf(const SElementPtr& element)
{
    const auto* block = dynamic_cast<const SSeqElementBlock*>(element.get());
    const SSoundFile* current = block != nullptr ? block->GetSourceFile() : nullptr;
    if (current == nullptr || !block->IsHitFile())
        return false;
    SHitFileInfo next;
    if (!SSoundFileMgr::Get()->GetNextHitFileInfo(current->GetFile(), next))
        return false;
    // ChangeHitFile compares the paths again, so if the next file turns out to be the current one,
    // the answer is false and nothing is replaced.
    return ChangeHitFile(element, next);
}

bool STNRCommandController::CycleHitFile()
{
    const SElementVector selected = SelectedElementsNow();
    // The empty test has to come first, as front() needs an element.
    return !selected.empty() && CycleHitFileOf(selected.front());
}

bool STNRCommandController::SetHitFileVolume(const SElementPtr& element, float level)
{
    if (!element || !std::isfinite(level))
        return false;
    // No cast to a block element here: SetBlockVolume is called on the element as it is, and its
    // answer decides whether the step counts as a change.
    return RunStep(
        "UNDO_HIT_FILE_VOLUME", [&] { return element->SetBlockVolume(level); }, false, element->GetTrack());
}
