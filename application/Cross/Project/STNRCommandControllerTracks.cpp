// The track commands of the Tracks menu and the track headers: add, remove,
// duplicate and rename, the tri-state mute, lock and solo of the selected
// tracks, and the headers' display settings.
#include "STNRCommandController.h"

#include "SBroadcast.h"
#include "SProjectData.h"
#include "STNRProjectController.h"
#include "SViewExtras.h"
#include "StTNRFreshSummary.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Selected tracks of any other usage are passed over by the three states, the toggles, removal and
// duplication.
constexpr uint32_t kTNRTracksGroupOrAudio = SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio;

// Null is a valid argument and answers false, as does a track that is not an SSeqTrack: the cast
// gives null in both cases.
bool TNRTracksIsLayer(const SSeqTrackBase* track)
{
    const auto* seq = dynamic_cast<const SSeqTrack*>(track);
    return seq != nullptr && seq->IsLayerTrack();
}

// 2 when every track answers yes, 1 when some do, 0 when none do (or there is none).
template <typename Ask> int32_t TNRTracksTriState(const SSeqTrackBaseVector& tracks, Ask ask)
{
    size_t yes = 0;
    for (const SSeqTrackBasePtr& track : tracks)
        if (ask(*track))
            ++yes;
    // Zero is tested first because an empty list also has yes equal to its size, and would answer
    // 2. With three tracks, counts of 0, 2 and 3 give 0, 1 and 2.
    if (yes == 0)
        return 0;
    return yes == tracks.size() ? 2 : 1;
}

} // namespace

// ---- Selected tracks ----------------------------------------------------------------

int32_t STNRCommandController::GetSelectedTracksMuteState()
{
    // Without a project the list stays empty and the state comes out as 0; the lock and solo
    // states work the same way.
    SSeqTrackBaseVector tracks;
    if (SProjectData* project = GetProjectData())
        project->GetTracks(tracks, kTNRTracksGroupOrAudio, SSeqTrackBase::kSelectedTrack);
    // The question asked is whether a track is enabled, so 2 means that all the selected tracks
    // are enabled and 0 that none is.
    return TNRTracksTriState(tracks, [](const SSeqTrackBase& track) { return track.IsEnabled(); });
}

int32_t STNRCommandController::GetSelectedTracksLockState()
{
    SSeqTrackBaseVector tracks;
    if (SProjectData* project = GetProjectData())
        project->GetTracks(tracks, kTNRTracksGroupOrAudio, SSeqTrackBase::kSelectedTrack);
    return TNRTracksTriState(tracks, [](const SSeqTrackBase& track) { return track.IsLocked(); });
}

int32_t STNRCommandController::GetSelectedTracksSoloState()
{
    SSeqTrackBaseVector tracks;
    if (SProjectData* project = GetProjectData())
        project->GetTracks(tracks, kTNRTracksGroupOrAudio, SSeqTrackBase::kSelectedTrack);
    return TNRTracksTriState(tracks, [](const SSeqTrackBase& track) { return track.IsSolo(); });
}

namespace {

// Applies the change to every selected track as one step, kept when any changed.
template <typename Change> bool TNRTracksToggle(STNRCommandController& commands, const char* key, const Change& change)
{
    SProjectData* project = commands.GetProjectData();
    if (project == nullptr)
        return false;
    // The lambda's result tells the step whether anything changed, so a selection that is empty or
    // already in the wanted state reports false.
    return commands.RunStep(key, [&] {
        // Locking unselects a group's children: the list is taken first.
        SSeqTrackBaseVector tracks;
        project->GetTracks(tracks, kTNRTracksGroupOrAudio, SSeqTrackBase::kSelectedTrack);
        bool changed = false;
        // The change stands left of the || on purpose: the other way round, the first track that
        // changed would keep the rest from being touched.
        for (const SSeqTrackBasePtr& track : tracks)
            changed = change(track) || changed;
        return changed;
    });
}

} // namespace

bool STNRCommandController::ToggleMuteSelectedTracks()
{
    // The target is worked out once for the whole selection, so a mixed one is evened out instead
    // of flipped track by track. With two of three tracks enabled the state is 1 and all become
    // enabled; the next call finds 2 and disables all three.
    const bool enable = GetSelectedTracksMuteState() != 2;
    return TNRTracksToggle(*this, "UNDO_TRACK_ENABLE",
                           [&](const SSeqTrackBasePtr& track) { return track->SetEnabled(enable); });
}

bool STNRCommandController::ToggleLockSelectedTracks()
{
    // Read before the step starts, since locking alters the selection this state is counted from.
    // Only a fully locked selection is unlocked.
    const bool lock = GetSelectedTracksLockState() != 2;
    return TNRTracksToggle(*this, "UNDO_TRACK_LOCK", [&](const SSeqTrackBasePtr& track) {
        // Goes through the controller, not straight to the track, so that the selection follows
        // the lock.
        return SetTrackLockedAndUpdateSelection(track, lock);
    });
}

bool STNRCommandController::ToggleSoloSelectedTracks()
{
    // A partly soloed selection becomes fully soloed first; only state 2 takes solo off.
    const bool solo = GetSelectedTracksSoloState() != 2;
    return TNRTracksToggle(*this, "UNDO_TRACK_SOLO",
                           [&](const SSeqTrackBasePtr& track) { return track->SetSolo(solo); });
}

// ---- Add, remove, duplicate, rename -------------------------------------------------

bool STNRCommandController::AddTrack()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    return RunStep("UNDO_TRACK_ADD", [&] {
        // The shared pointer owns the track until the tree takes it, so a refused add simply frees
        // it on return.
        boost::shared_ptr<SSeqTrack> track(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
        SSeqTrackBase* selected = GetFirstSelectedGroupOrAudioTrack();
        // A layer belongs to its cue: the new track goes after the cue's group.
        if (selected != nullptr && TNRTracksIsLayer(selected))
            selected = selected->GetParentTrack();
        // Null when nothing is selected, which leads to the master track below.
        auto* sibling = dynamic_cast<SSeqTrack*>(selected);
        bool added = false;
        // A sibling needs a parent to be placed under. Without one the new track becomes a child
        // of the master; a refused sibling add does not fall back to the master but ends the step.
        if (sibling != nullptr && sibling->GetParentTrack() != nullptr)
            added = sibling->AddSiblingTrack(track, true);
        else if (SSeqTrack* master = GetTheMasterTrack())
            added = master->AddChildTrack(track);
        if (!added)
            return false;
        // The old selection is cleared only after the track is in, so a refused add leaves it as
        // it was. The new track then ends up as the one selected.
        SelectAll(false);
        DeselectMarkers();
        DeselectMixes();
        DeselectVolumePoints();
        track->SetSelected(true);
        track->SetNameToDefault();
        return true;
    });
}

bool STNRCommandController::RemoveSelectedTracks()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    return RunStep("UNDO_TRACK_DELETE", [&] {
        SSeqTrackBaseVector selected;
        project->GetTracks(selected, kTNRTracksGroupOrAudio, SSeqTrackBase::kSelectedTrack);
        if (selected.empty())
            return false;
        // One call removes one track, the first of the selection; the neighbour selected further
        // down gives the next call something to work on.
        const SSeqTrackBasePtr track = selected.front();
        auto* parent = dynamic_cast<SSeqTrack*>(track->GetParentTrack());
        // The position has to be read now, as the track is no longer among the parent's children
        // after the deletion. It stays -1 without a parent.
        int32_t index = parent != nullptr ? parent->GetChildLocalIndex(track.get()) : -1;
        // The other tracks sound again before this one goes.
        if (track->IsSolo()) {
            track->SetSolo(false);
            // Delivers the waiting messages while the track is still in the tree.
            SBroadcast::Get()->BroadcastAllWaiting();
        }
        // A refusal after solo came off: the step puts the tree back.
        if (!DeleteTrack(track))
            return false;
        if (parent != nullptr && !parent->GetChildTracks().empty()) {
            const SSeqTrackBaseVector& children = parent->GetChildTracks();
            // Moves to the track before the removed one: removing index 2 selects index 1, and
            // removing index 0 selects the child that has moved up to 0.
            if (index > 0)
                --index;
            // A negative index must be caught before the cast to size_t, which would turn it into
            // a huge number and select the last child.
            if (index < 0)
                index = 0;
            // The subtraction cannot wrap, since the children were checked not to be empty.
            size_t at = std::min(static_cast<size_t>(index), children.size() - 1);
            // If the chosen child is neither group nor audio, the one after it gets a try; if that
            // does not fit either, nothing is selected.
            if (!children[at]->IsUsage(kTNRTracksGroupOrAudio) && at + 1 < children.size())
                ++at;
            if (children[at]->IsUsage(kTNRTracksGroupOrAudio))
                children[at]->SetSelected(true);
        }
        return true;
    });
}

// Counts on a number after the last dot, or else appends ".1": "Verse" gives "Verse.1", "Verse.2"
// gives "Verse.3" and "A.2.9" gives "A.2.10". A tail that reads as zero or less is kept as part of
// the name, so "Verse.0" gives "Verse.0.1".
SString STNRCommandController::DuplicateTrackName(const SString& name)
{
    const std::u16string& text = name.Str();
    const size_t dot = text.rfind(u'.');
    if (dot != std::u16string::npos && dot + 1 < text.size()) {
        // Read as the string reads numbers (blanks skipped, a sign, up to the
        // first non-digit; the largest it gives is 2^31 - 1), counted on in
        // 64 bits so that the next number cannot overflow.
        const int64_t number = SString(text.substr(dot + 1)).GetLongValue();
        if (number > 0)
            return SString(text.substr(0, dot + 1)) + SString(static_cast<int64_t>(number + 1));
    }
    return name + SString(u".1");
}

bool STNRCommandController::DuplicateSelectedTracks()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    SSeqTrackBaseVector selected;
    project->GetTracks(selected, kTNRTracksGroupOrAudio, SSeqTrackBase::kSelectedTrack);
    // Checked before RunStep, so an empty selection starts no step.
    if (selected.empty())
        return false;
    return RunStep(
        "UNDO_DUPLICATE_TRACKS",
        [&] {
            // The list was taken before the step, so the copies added here are not duplicated in
            // turn.
            for (const SSeqTrackBasePtr& track : selected) {
                auto* seq = dynamic_cast<SSeqTrack*>(track.get());
                // A track without a parent has no place for a sibling and is skipped; the others
                // still get their copies.
                if (seq == nullptr || seq->GetParentTrack() == nullptr)
                    continue;
                const SSeqTrackBasePtr copy = seq->MakeCopy();
                copy->SetName(DuplicateTrackName(copy->GetName()));
                // The original loses its selection only when its copy went in.
                if (seq->AddSiblingTrack(copy, true))
                    seq->SetSelected(false);
            }
            return true;
        },
        true);
}

// Gives the track only when exactly one audio track is selected and it is no layer. The pointer
// does not own the track, so it is good only as long as the tree holds it.
SSeqTrackBase* STNRCommandController::TrackToRename()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return nullptr;
    SSeqTrackBaseVector audio;
    // Asks for audio tracks only, so a group selected along with one audio track does not count
    // against the limit of one.
    project->GetTracks(audio, SSeqTrackBase::kUsageAudio, SSeqTrackBase::kSelectedTrack);
    if (audio.size() != 1 || TNRTracksIsLayer(audio.front().get()))
        return nullptr;
    return audio.front().get();
}

bool STNRCommandController::RenameSelectedTrack(const SString& name)
{
    SSeqTrackBase* track = TrackToRename();
    if (track == nullptr)
        return false;
    // SetName's own answer decides whether the step counts as a change.
    return RunStep(
        "UNDO_TRACK_RENAME", [&] { return track->SetName(name); }, false, track);
}

// ---- Display settings -----------------------------------------------------------------

void STNRCommandController::ToggleShowLayers()
{
    if (STNRProjectController* project = TNRProject()) {
        STNRViewController& view = project->GetViewController();
        // Any state other than 0 switches the layers off.
        view.SetShowLayers(view.GetShowLayersState() == 0);
    }
}

int32_t STNRCommandController::IsShowLayers()
{
    STNRProjectController* project = TNRProject();
    return project != nullptr ? project->GetViewController().GetShowLayersState() : 0;
}

void STNRCommandController::SetTrackHeightType(int32_t type)
{
    if (STNRProjectController* project = TNRProject())
        project->GetViewController().SetTrackHeightType(type);
}

int32_t STNRCommandController::GetTrackHeightType() const
{
    // Read from the view extras and not from a project's view, so there is an answer even when no
    // project is open, while the setter then does nothing.
    return static_cast<int32_t>(SViewExtras::GetHeightType());
}

void STNRCommandController::ToggleCollapseSelectedTrack()
{
    if (STNRProjectController* project = TNRProject()) {
        STNRViewController& view = project->GetViewController();
        // Collapses in every state but 2, so a state of 1 leads to collapsing first and expanding
        // on the next call.
        view.SetTrackCollapsed(view.GetCollapseState() != 2);
    }
}

int32_t STNRCommandController::GetTrackCollapseState()
{
    STNRProjectController* project = TNRProject();
    return project != nullptr ? project->GetViewController().GetCollapseState() : 0;
}
