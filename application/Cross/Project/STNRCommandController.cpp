/*
 * Wraps the editing commands of the base controller in undo steps and adds audition, placeholders,
 * drop tests and selection rules. An edit goes through RunStep to RunNamedStep, which lets
 * BeginUndoStep copy the affected part of the track tree, runs the edit, and then stores the step,
 * reverts it or drops it when nothing changed. m_StepDepth makes commands called inside an edit
 * join the step already open. Timing control and section lock make no step and only note the
 * change. The selection methods change the tree directly, also without a step, and keep the
 * selected kinds apart: elements, markers, mood points and volume points.
 */
#include "STNRCommandController.h"

#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SCueInfo.h"
#include "SElementMarker.h"
#include "SMasterWindow.h"
#include "SMixParam.h"
#include "SParamTrackBase.h"
#include "SProjectData.h"
#include "SRangeTime.h"
#include "SSeqElementVantrel.h"
#include "SSoundController.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SStretchSettings.h"
#include "STNRProjectController.h"
#include "STempestoDlg.h"
#include "STempestoShowStruct.h"
#include "SText.h"
#include "SUserPrefs.h"

namespace {

// Audition starts this long before the edited time and ends this long after.
constexpr double kTNRCommandAuditionLead = 2.0;
// Snap points closer than this to the start do not make a length.
constexpr double kTNRCommandMinSnapLength = 0.5;

// Compares for equality, so it takes one usage value and not a combination of usage bits. A null
// track has no usage.
bool TNRCommandIsUsage(const SSeqTrackBase* track, uint32_t usage)
{
    return track != nullptr && track->GetUsage() == usage;
}

bool TNRCommandIsLayer(const SSeqTrackBase* track)
{
    const auto* edit = dynamic_cast<const SSeqTrackEdit*>(track);
    return edit != nullptr && edit->IsLayerTrack();
}

// Accepts null and tracks of other types and answers null for them. CanDropTrackOnTrack relies on
// this when it passes a parent track that may not exist.
SSoundFile* TNRCommandOwnFile(const SSeqTrackBase* track)
{
    const auto* seq = dynamic_cast<const SSeqTrack*>(track);
    return seq != nullptr ? seq->GetTrackExclusiveSoundFile() : nullptr;
}

} // namespace

STNRCommandController::STNRCommandController(SProjectData* project) : SCommandController(project)
{
    if (SText* text = SText::Get())
        m_pStrings = text->GetStringPak("Cross\\Project\\STNRCommandController");
}

STNRCommandController::~STNRCommandController() = default;

STNRProjectController* STNRCommandController::TNRProject() const
{
    return dynamic_cast<STNRProjectController*>(GetProjectController());
}

// Null when the project controller is missing or of another type; callers then work without undo.
STNRUndoController* STNRCommandController::UndoController() const
{
    STNRProjectController* project = TNRProject();
    return project != nullptr ? &project->GetUndoController() : nullptr;
}

// ---- Undo steps -------------------------------------------------------------------

void STNRCommandController::NoteChangeWithoutStep() const
{
    if (STNRUndoController* undo = UndoController())
        undo->NoteChangeWithoutStep();
}

// Falls back to the key itself when no texts were loaded, so a step always has a name to show.
SString STNRCommandController::GetStepName(const char* key) const
{
    return m_pStrings ? m_pStrings->GetString(key) : SString::FromUTF8(key);
}

// Starts an undo action on a copy of the smallest part of the tree known to hold the edit. Returns
// null without an undo controller or a project, and the edit then runs with no record.
std::shared_ptr<SUndoTrackAction> STNRCommandController::BeginUndoStep(const SString& name, const SSeqTrackBase* track)
{
    STNRUndoController* undo = UndoController();
    SProjectData* project = GetProjectData();
    if (undo == nullptr || project == nullptr)
        return nullptr;
    // An edit of one track changes that track and the layer tracks under
    // its main track: copying that main track is enough, and much cheaper
    // than the whole tree of a large project.
    SSeqTrackBasePtr target = project->GetTrack();
    // Climbs from the given track to its ancestor directly below the root: for a layer track
    // inside a group below the root, that is the group. A null track, the root itself, or a track
    // outside this tree finds no such ancestor, and the whole tree is copied.
    const SSeqTrackBase* root = target.get();
    const SSeqTrackBase* main = track;
    while (main != nullptr && main->GetParentTrack() != nullptr && main->GetParentTrack() != root)
        main = main->GetParentTrack();
    if (main != nullptr && main->GetParentTrack() == root) {
        // The step needs a shared pointer while the walk yields a raw one, so the track is looked
        // up again through its index. If that fails, the whole tree remains the target.
        const SSeqTrackBasePtr found = project->FindTrack(project->FindTrackIndex(main));
        if (found)
            target = found;
    }
    return undo->BeginAction(target, name);
}

// Puts a swap of track content between two status messages, the first carrying 1 and the last
// null, so that listeners can tell when it begins and ends. Waiting messages are delivered before
// the closing one and therefore still arrive inside the frame. Without a project controller the
// swap runs alone.
bool STNRCommandController::SwapInFrame(const std::function<bool()>& swap)
{
    STNRProjectController* project = TNRProject();
    if (project == nullptr)
        return swap();
    SBroadcast* broadcast = SBroadcast::Get();
    broadcast->Broadcast(kMsgUndoRedoStatus, false, project, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    const bool done = swap();
    broadcast->BroadcastAllWaiting();
    broadcast->Broadcast(kMsgUndoRedoStatus, false, project, nullptr, nullptr);
    return done;
}

// Closes the step, then offers it to the undo controller; the answer tells whether it was taken.
// Files that nothing refers to any more are closed last, when the step has already been handed
// over.
bool STNRCommandController::FinishUndoStep(const std::shared_ptr<SUndoTrackAction>& step)
{
    STNRUndoController* undo = UndoController();
    if (step)
        step->CommandDone();
    const bool added = undo != nullptr && undo->AddAction(step);
    if (SSoundFileMgr::IsInstance())
        SSoundFileMgr::Get()->CloseFilesNoLongerReferenced();
    return added;
}

bool STNRCommandController::RunStep(const char* key, const std::function<bool()>& edit, bool keepAlways,
                                    const SSeqTrackBase* track)
{
    return RunNamedStep(GetStepName(key), edit, keepAlways, track);
}

// Runs an edit as one undoable unit and returns the edit's own answer, whether or not a step was
// stored. Pass a track only if the edit stays within its main track: changes elsewhere would be
// neither compared nor restored. With keepAlways a changed tree is kept even when the edit answers
// false.
bool STNRCommandController::RunNamedStep(const SString& name, const std::function<bool()>& edit, bool keepAlways,
                                         const SSeqTrackBase* track)
{
    // A command that the services' command runs through the virtual table
    // (an inserted cue goes in as its sound file) belongs to the step
    // already open: one user action, one step.
    if (m_StepDepth > 0)
        return edit();
    const std::shared_ptr<SUndoTrackAction> step = BeginUndoStep(name, track);
    ++m_StepDepth;
    bool result = false;
    try {
        result = edit();
    } catch (...) {
        // The depth has to go back down on this path too. If it stayed above 0, every later
        // command would take itself for a nested one and run without an undo step.
        --m_StepDepth;
        throw;
    }
    --m_StepDepth;
    if (!step)
        return result;
    // A tree equal to its copy made no change: no step, whatever the edit
    // answered. A failure after a change puts the tree back.
    if (step->IsUnchanged())
        return result;
    if (result || keepAlways)
        FinishUndoStep(step);
    else
        SwapInFrame([&] {
            step->Revert();
            return true;
        });
    return result;
}

// ---- Audition ---------------------------------------------------------------------

bool STNRCommandController::AutoAudition(const STime& t1, const STime& t2, bool onlyWhenStopped)
{
    const bool wasPlaying = IsPlaying();
    if (onlyWhenStopped && wasPlaying)
        return false;
    if (!SUserPrefs::Get()->GetAutoAudition())
        return false;
    STime start = t1 - STime(kTNRCommandAuditionLead);
    // Close to the beginning the lead would reach before 0: an edit at 10 plays from 8, one at 1.5
    // plays from 0.
    if (t1 < STime(kTNRCommandAuditionLead))
        start = STime(0.0);
    StopPlaying();
    bool ranged = false;
    // wasPlaying was read before StopPlaying, so it still tells what the user had going. A play
    // range is set only if the transport stood still; otherwise playback goes on from the new
    // place without one.
    if (t2 > STime(0.0) && !wasPlaying) {
        SetPlayRange(SRangeTime(t1, t2 + STime(kTNRCommandAuditionLead)));
        ranged = true;
    }
    PlayheadLocateAbsolute(start, true, true);
    StartPlaying(ranged);
    return true;
}

// ---- Recommended length -----------------------------------------------------------

STime STNRCommandController::GetRecommendedElementLength(const STime& t, const STime& fallback)
{
    SProjectData* project = GetProjectData();
    if (project != nullptr) {
        if (const SSeqTrackBasePtr markers = project->GetMasterMarkerTrack()) {
            if (const auto* edit = dynamic_cast<const SSeqTrackEdit*>(markers.get())) {
                for (const SElementPtr& element : edit->GetElements()) {
                    const auto* marker = dynamic_cast<const SElementMarker*>(element.get());
                    if (marker != nullptr && marker->GetMarkerType() == SElementMarker::kMarkerMusicOut &&
                        marker->GetStart() > t)
                        return marker->GetStart() - t;
                }
            }
        }
    }
    if (const SSnapItem* snap = FindNextSnapForLength(t, GetFirstSelectedGroupOrAudioTrack()))
        return snap->m_Time - t;
    return fallback;
}

// Looks among the global snap points and, if a track is given, among that track's own, and returns
// whichever comes first. If both lie at the same time, the track's own is returned. Null means
// there is nothing to the right.
SSnapItem* STNRCommandController::FindNextSnapForLength(const STime& from, const SSeqTrackBase* track)
{
    STNRProjectController* project = TNRProject();
    if (project == nullptr)
        return nullptr;
    SSnapMgr& snaps = project->GetSnapMgr();
    SSnapItem* global = snaps.FindFirstSnapRight(from, kSnapGlobal, 0);
    // Global points too close to the start are passed over by searching on from each rejected one:
    // from 10, a point at 10.3 is skipped and one at 12 is taken.
    while (global != nullptr && global->m_Time - from < STime(kTNRCommandMinSnapLength))
        global = snaps.FindFirstSnapRight(global->m_Time, kSnapGlobal, 0);
    SSnapItem* own = nullptr;
    if (track != nullptr)
        own = snaps.FindFirstSnapRight(from, kSnapOwn, reinterpret_cast<SSnapMgr::ClientId>(track));
    if (own == nullptr)
        return global;
    if (global == nullptr)
        return own;
    return global->m_Time < own->m_Time ? global : own;
}

// ---- Inserts ----------------------------------------------------------------------

void STNRCommandController::AfterInsert()
{
    DeselectMarkers();
    DeselectMixes();
    DeselectVolumePoints();
    if (STNRProjectController* project = TNRProject())
        project->GetViewController().ScrollToSelectionStart();
}

bool STNRCommandController::InsertCue(SCueInfo& cue, const SStretchSettings& stretch, bool playheadToStart,
                                      SSeqTrack* track, const STime& time, const STime& length, bool forceNewTrack,
                                      SSeqTrack* hintTrack, SSoundFileFlags flags)
{
    // The base command does the insert and this step surrounds it. A false answer makes
    // RunNamedStep take back whatever had been inserted by then.
    return RunStep("UNDO_BLOCK_ADD", [&] {
        if (!SCommandController::InsertCue(cue, stretch, playheadToStart, track, time, length, forceNewTrack, hintTrack,
                                           flags))
            return false;
        AfterInsert();
        return true;
    });
}

bool STNRCommandController::InsertSoundFile(SSoundFile& file, bool playheadToStart, SSeqTrack** ioTrack,
                                            const STime& time, const STime& length, bool forceNewTrack,
                                            SSeqTrack* hintTrack)
{
    return RunStep("UNDO_BLOCK_ADD", [&] {
        if (!SCommandController::InsertSoundFile(file, playheadToStart, ioTrack, time, length, forceNewTrack,
                                                 hintTrack))
            return false;
        // The file is marked as used by the document while the step is still open, so before
        // FinishUndoStep lets the file manager close files without references.
        if (SSoundFileMgr::IsInstance())
            SSoundFileMgr::Get()->SetSoundFileUsage(file, SSoundFileFlags(SSoundFileFlags::kDocumentUsage));
        AfterInsert();
        return true;
    });
}

bool STNRCommandController::InsertSoundFiles(std::vector<SSoundFile*>& files, bool playheadToStart, SSeqTrack* track,
                                             const STime& time, const STime& length, bool forceNewTrack,
                                             SSeqTrack* hintTrack)
{
    return RunStep("UNDO_BLOCK_ADD", [&] {
        if (!SCommandController::InsertSoundFiles(files, playheadToStart, track, time, length, forceNewTrack,
                                                  hintTrack))
            return false;
        // Null entries in the list are tolerated and skipped.
        if (SSoundFileMgr::IsInstance())
            for (SSoundFile* file : files)
                if (file != nullptr)
                    SSoundFileMgr::Get()->SetSoundFileUsage(*file, SSoundFileFlags(SSoundFileFlags::kDocumentUsage));
        AfterInsert();
        return true;
    });
}

bool STNRCommandController::InsertTrack(SSeqTrack* source, SSeqTrack* target, bool move, const STime& time,
                                        bool fitFirstFileElement, bool forceNewTrack, SSeqTrack* hintTrack,
                                        bool insertFlag)
{
    return RunStep("UNDO_BLOCK_ADD", [&] {
        if (!SCommandController::InsertTrack(source, target, move, time, fitFirstFileElement, forceNewTrack, hintTrack,
                                             insertFlag))
            return false;
        // When a track whose own file is a layer file goes onto a layer track, its files are not
        // marked as document files; in all other cases they are. The source is read after the
        // insert, so it has to outlive the base command.
        const SSoundFile* own = TNRCommandOwnFile(source);
        if (!(target != nullptr && target->IsLayerTrack() && own != nullptr && own->IsLayerFile()))
            MarkTrackFilesUsed(source);
        AfterInsert();
        return true;
    });
}

bool STNRCommandController::InsertAndCutTrackElemIntoTrack(SSeqTrack* source, SSeqTrack* target, SSeqTrack* hintTrack,
                                                           const STime& time, bool cut)
{
    return RunStep(cut ? "UNDO_BLOCK_MOVE" : "UNDO_BLOCK_COPY", [&] {
        if (!SCommandController::InsertAndCutTrackElemIntoTrack(source, target, hintTrack, time, cut))
            return false;
        const SSoundFile* own = TNRCommandOwnFile(source);
        if (!(target != nullptr && target->IsLayerTrack() && own != nullptr && own->IsLayerFile()))
            MarkTrackFilesUsed(source);
        AfterInsert();
        return true;
    });
}

// Marks the source file of each element on the track as used by the document. Elements without a
// source file are passed over.
void STNRCommandController::MarkTrackFilesUsed(SSeqTrack* track)
{
    if (track == nullptr || !SSoundFileMgr::IsInstance())
        return;
    SElementVector elements;
    track->GetElements(elements,
                       SElementBase::kVantrelElement | SElementBase::kFileElement | SElementBase::kBlockElement |
                           SElementBase::kMarkerElement,
                       SElementBase::kAnyElement);
    for (const SElementPtr& element : elements)
        if (SSoundFile* file = element->GetSourceFile())
            SSoundFileMgr::Get()->SetSoundFileUsage(*file, SSoundFileFlags(SSoundFileFlags::kDocumentUsage));
}

// Puts an empty vantrel element at the playhead and leaves it as the only selected element. It
// prefers the first selected main audio track and makes a new track if there is none or if the
// wanted range does not fit there. All of it is one step, so a failure after the new track was
// made removes that track again.
bool STNRCommandController::AddPlaceholder()
{
    return RunStep("UNDO_ADD_PLACE", [&] {
        const STime p = GetPlayheadTime();
        auto* selected = dynamic_cast<SSeqTrack*>(GetFirstSelectedMainAudioTrack());
        const STime fallback(SUserPrefs::Get()->GetZVDefaultLength());
        const STime length = GetRecommendedElementLength(p, fallback);
        SRangeTime range(p, p + length);
        uint32_t flags = 0;
        bool replaced = false;
        SSeqTrack* track = selected != nullptr
                               ? CheckTrackForInsert(selected, false, nullptr, false, p, range, flags, replaced)
                               : nullptr;
        if (track == nullptr) {
            uint32_t index = SSeqTrack::kAppend;
            if (selected != nullptr) {
                const auto* parent = dynamic_cast<const SSeqTrack*>(selected->GetParentTrack());
                const int32_t local = parent != nullptr ? parent->GetChildLocalIndex(selected) : -1;
                // The new track takes the position of the selected track among its siblings. If
                // there is no selected track, or its position cannot be found, it is appended.
                if (local >= 0)
                    index = static_cast<uint32_t>(local);
            }
            track = CreateAudioTrack(index);
            if (track == nullptr)
                return false;
            track->SetNameToDefault();
        }
        const SElementPtr element = track->CreateElement(SElementBase::kVantrelElement, p);
        if (!element)
            return false;
        element->SetName(SString(u"Placeholder"));
        track->SetElementLength(element, GetRecommendedElementLength(p, fallback));
        // The old selection is cleared first; the other way round, the new element would lose its
        // own selection again.
        SelectAllElements(false);
        element->SetSelected(true);
        return true;
    });
}

bool STNRCommandController::InsertSoundFileOnTrack(SSoundFile* file, SSeqTrack* track, const STime& time)
{
    if (file == nullptr)
        return false;
    // The base command may write another track through this pointer; a local copy keeps the
    // caller's track out of it.
    SSeqTrack* target = track;
    return InsertSoundFile(*file, false, &target, time, STime(-1.0), false, nullptr);
}

// ---- Drop tests -------------------------------------------------------------------

bool STNRCommandController::CanDropCueOnTrack(SCueInfo* cue, SSeqTrackBase* track)
{
    if (cue == nullptr)
        return false;
    if (track == nullptr)
        return true;
    if (TNRCommandIsUsage(track, SSeqTrackBase::kUsageGroup)) {
        if (!SSoundFileMgr::IsInstance())
            return false;
        SSoundFile* file = SSoundFileMgr::Get()->GetSoundFile(*cue, SSoundFileFlags(), SStretchSettings());
        return file != nullptr && TNRCommandOwnFile(track) == file;
    }
    if (TNRCommandIsUsage(track, SSeqTrackBase::kUsageAudio))
        return !TNRCommandIsLayer(track) && !cue->IsMLM();
    return false;
}

// A group target accepts only another group with the same file. For an audio target the tests run
// from loose to strict: a plain audio track on another plain one is fine; with sameFile both must
// share their own file; otherwise the target must be a layer track whose parent has the dragged
// track's file. A dragged track without a file of its own fails each file test, so two missing
// files never count as equal.
bool STNRCommandController::CanDropTrackOnTrack(SSeqTrackBase* dragged, SSeqTrackBase* target, bool sameFile)
{
    if (dragged == nullptr)
        return false;
    if (target == nullptr)
        return true;
    const SSoundFile* draggedFile = TNRCommandOwnFile(dragged);
    if (TNRCommandIsUsage(target, SSeqTrackBase::kUsageGroup))
        return TNRCommandIsUsage(dragged, SSeqTrackBase::kUsageGroup) && draggedFile != nullptr &&
               TNRCommandOwnFile(target) == draggedFile;
    if (!TNRCommandIsUsage(target, SSeqTrackBase::kUsageAudio))
        return false;
    if (!TNRCommandIsLayer(target) && !TNRCommandIsLayer(dragged) &&
        !TNRCommandIsUsage(dragged, SSeqTrackBase::kUsageGroup))
        return true;
    if (sameFile)
        return draggedFile != nullptr && TNRCommandOwnFile(target) == draggedFile;
    if (!TNRCommandIsLayer(target))
        return false;
    return draggedFile != nullptr && TNRCommandOwnFile(target->GetParentTrack()) == draggedFile;
}

// Follows the rules for cues with the file already at hand: free space takes any file, a group
// only its own file, and a plain audio track any file that is not a multi-layer parent.
bool STNRCommandController::CanDropFileOnTrack(SSoundFile* file, SSeqTrackBase* track)
{
    if (file == nullptr)
        return false;
    if (track == nullptr)
        return true;
    if (TNRCommandIsUsage(track, SSeqTrackBase::kUsageGroup))
        return TNRCommandOwnFile(track) == file;
    if (TNRCommandIsUsage(track, SSeqTrackBase::kUsageAudio))
        return !TNRCommandIsLayer(track) && !file->IsMultiLayerParentFile();
    return false;
}

// ---- Element edits ----------------------------------------------------------------

bool STNRCommandController::SlideElements(SSeqTrackBase* track, const STime& delta)
{
    return RunStep(
        "UNDO_BLOCK_MOVE", [&] { return SCommandController::SlideElements(track, delta); }, false, track);
}

bool STNRCommandController::SlideSelectedElements(const STime& delta)
{
    return RunStep("UNDO_BLOCK_MOVE", [&] { return SCommandController::SlideSelectedElements(delta); });
}

bool STNRCommandController::ElementExtendLeft(const SElementPtr& element, const STime& delta)
{
    return RunStep(
        "UNDO_BLOCK_EXTEND", [&] { return SCommandController::ElementExtendLeft(element, delta); }, false,
        element ? element->GetTrack() : nullptr);
}

// The delta is a change in length and not the new length; a negative one moves the right edge to
// the left. An empty element names no track, so the step would copy the whole tree.
bool STNRCommandController::ElementExtendRight(const SElementPtr& element, const STime& delta)
{
    return RunStep(
        "UNDO_BLOCK_EXTEND", [&] { return SCommandController::ElementExtendRight(element, delta); }, false,
        element ? element->GetTrack() : nullptr);
}

bool STNRCommandController::RazorAt(const SElementPtr& element, const STime& t)
{
    if (!element)
        return false;
    SSeqTrackEdit* track = element->GetTrack();
    // Both conditions are tested before the step opens, so a cut outside the element costs no copy
    // of the tree.
    if (track == nullptr || !element->TimeInRange(t))
        return false;
    return RunStep(
        "UNDO_RAZOR", [&] { return track->RazorElements(t); }, false, track);
}

// ---- Cue elements -----------------------------------------------------------------

bool STNRCommandController::SetBeginningOnElement(SElementBase* element, bool on)
{
    return RunStep(
        "UNDO_BLOCK_SETTINGS", [&] { return SCommandController::SetBeginningOnElement(element, on); }, false,
        element != nullptr ? element->GetTrack() : nullptr);
}

bool STNRCommandController::SetEndingOnElement(SElementBase* element, bool on)
{
    return RunStep(
        "UNDO_BLOCK_SETTINGS", [&] { return SCommandController::SetEndingOnElement(element, on); }, false,
        element != nullptr ? element->GetTrack() : nullptr);
}

bool STNRCommandController::SetLoopableOnElement(SElementBase* element, bool on)
{
    return RunStep(
        "UNDO_BLOCK_SETTINGS", [&] { return SCommandController::SetLoopableOnElement(element, on); }, false,
        element != nullptr ? element->GetTrack() : nullptr);
}

bool STNRCommandController::SetVariationOnElement(SSeqElementVantrel& element, int32_t index)
{
    return RunStep(
        "UNDO_BLOCK_SETTINGS", [&] { return SCommandController::SetVariationOnElement(element, index); }, false,
        element.GetTrack());
}

void STNRCommandController::SetSectionOnElement(SSeqElementVantrel& element, const SString& sectionName)
{
    // The base command reports no result, so the edit answers true and the comparison with the
    // copy alone decides: choosing the section already in place leaves no step.
    RunStep(
        "UNDO_SECTION_CHANGE",
        [&] {
            SCommandController::SetSectionOnElement(element, sectionName);
            return true;
        },
        true, element.GetTrack());
}

// The warn flag is passed on to the base command. The answer matters to callers: the inspector
// page puts its mood list back when this returns false.
bool STNRCommandController::SetEntireElementMix(const SElementBase& element, uint32_t mixNumber, bool warn)
{
    return RunStep(
        "UNDO_MIX_CHANGE", [&] { return SCommandController::SetEntireElementMix(element, mixNumber, warn); }, false,
        element.GetTrack());
}

bool STNRCommandController::SetMixLayer(const SMixParam& mixPoint, uint32_t mixNumber, const SLayerMix& layerMix,
                                        bool custom)
{
    return RunStep("UNDO_MIX_CHANGE",
                   [&] { return SCommandController::SetMixLayer(mixPoint, mixNumber, layerMix, custom); });
}

bool STNRCommandController::SetMixLayerWithAudition(const SMixParam* point, uint32_t mixNumber,
                                                    const SLayerMix& layerMix, bool custom)
{
    if (point == nullptr)
        return false;
    // Start and end are read before the edit, so the point is not touched again after the command
    // may have changed or replaced it.
    const STime start = point->GetStart();
    const STime end = point->GetEnd();
    const bool changed = RunStep("UNDO_MIX_CHANGE",
                                 [&] { return SCommandController::SetMixLayer(*point, mixNumber, layerMix, custom); });
    // Runs after the step has closed and only while playback is stopped, so changing a mix during
    // playback does not interrupt it.
    if (changed)
        AutoAudition(start, end, true);
    return changed;
}

SElementVector STNRCommandController::SelectedElementsNow() const
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return SElementVector();
    // The summary follows the tree when the change messages are delivered;
    // a command right after a click must not act on the one before it.
    const bool held = project->GetHoldSummary();
    // The former hold state is put back afterwards, so a hold that a caller had already set
    // survives. The result is a copy and stays valid while commands change the selection.
    project->SetHoldSummary(true);
    SElementVector selected = project->GetSelectedElements();
    project->SetHoldSummary(held);
    return selected;
}

// Null for an empty selection, for two or more elements, and for a single element of another kind.
SSeqElementVantrel* STNRCommandController::GetSingleSelectedVantrelElement() const
{
    const SElementVector selected = SelectedElementsNow();
    return selected.size() == 1 ? dynamic_cast<SSeqElementVantrel*>(selected.front().get()) : nullptr;
}

// Makes no undo step. The state is compared before and after, so a request the element refuses, or
// one that was already met, does not count as a change of the document.
void STNRCommandController::SetCustomizedOnElement(SSeqElementVantrel& element, bool on)
{
    const bool before = element.IsTimingControlEnabled();
    SCommandController::SetCustomizedOnElement(element, on);
    if (element.IsTimingControlEnabled() != before)
        NoteChangeWithoutStep();
}

void STNRCommandController::SetSectionLockOnElement(SSeqElementVantrel& element, bool on)
{
    const bool wasOn = element.IsSectionLockOn();
    // The lock can stay on and still move to another slot, so the slot is compared as well as the
    // switch.
    const int32_t wasSlot = element.GetLockSlot();
    SCommandController::SetSectionLockOnElement(element, on);
    if (element.IsSectionLockOn() != wasOn || element.GetLockSlot() != wasSlot)
        NoteChangeWithoutStep();
}

void STNRCommandController::SetTimingControlOnSelection(bool on)
{
    if (SSeqElementVantrel* element = GetSingleSelectedVantrelElement())
        SetCustomizedOnElement(*element, on);
}

bool STNRCommandController::CycleSection(const SElementPtr& element, const SParticle& particle, const SBitFlags& flags)
{
    if (!element)
        return false;
    // A particle's position counts from the start of its element: position 5 in an element at 20
    // is 25 on the timeline. It is taken before the click is handled, because the edit may
    // rearrange the particles.
    const STime from = element->GetStart() + particle.GetPosition();
    const bool changed = RunStep(
        "CYCLE_SECTION", [&] { return element->ClickParticle(particle, flags.GetFlags()); }, false,
        element->GetTrack());
    if (changed)
        AutoAudition(from, element->GetEnd(), false);
    return changed;
}

bool STNRCommandController::MoveSection(const SElementPtr& element, const SParticle& particle, const STime& position,
                                        const SBitFlags& flags)
{
    if (!element)
        return false;
    const bool changed = RunStep(
        "MOVE_SECTION", [&] { return element->SlideParticle(particle, position, flags.GetFlags()); }, false,
        element->GetTrack());
    // The audition begins around the new position, and since it is not limited to a stopped
    // transport, it also restarts a running playback there.
    if (changed)
        AutoAudition(element->GetStart() + position, element->GetEnd(), false);
    return changed;
}

// Lengthens every selected element that allows it, all within one step. The whole tree is copied,
// as the elements may lie on different tracks.
void STNRCommandController::VantrelExtend()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return;
    RunStep(
        "UNDO_VANTREL_EXTEND",
        [&] {
            const SElementVector selected = SelectedElementsNow();
            for (const SElementPtr& element : selected) {
                SSeqTrackEdit* track = element->GetTrack();
                if (track == nullptr || !element->CanVantrelExtend())
                    continue;
                const STime end = element->GetEnd();
                // The default length applies only if no snap point follows the element: an element
                // ending at 30 with the next point at 36 grows by 6.
                STime delta(SUserPrefs::Get()->GetZVDefaultLength());
                if (const SSnapItem* snap = FindNextSnapForLength(end, track))
                    delta = snap->m_Time - end;
                // Calls the track directly, and so skips the controller's own single-element
                // command.
                track->ElementExtendRight(element, delta);
            }
            return true;
        },
        true);
}

void STNRCommandController::VantrelRazor()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return;
    RunStep(
        "UNDO_VANTREL_RAZOR",
        [&] {
            // This vector holds shared pointers, so each element stays alive after it has been
            // detached from its track.
            const SElementVector selected = SelectedElementsNow();
            for (const SElementPtr& element : selected) {
                SSeqTrackEdit* track = element->GetTrack();
                if (track == nullptr || !element->CanVantrelRazor())
                    continue;
                // The returned track of blocks belongs to this loop and is freed at the end of the
                // round. A null result leaves the element as it was.
                const std::unique_ptr<SSeqTrackEdit> blocks(element->VantrelRazor());
                if (!blocks)
                    continue;
                // The start is read while the element is still on its track, and the blocks then
                // go in at the place it leaves.
                const STime start = element->GetStart();
                track->DetachElement(element);
                track->Insert(blocks.get(), start, nullptr, true, false);
            }
            return true;
        },
        true);
}

void STNRCommandController::ShowInTempesto(const STempestoShowStruct& request)
{
    // The store tab comes to the front first, even if the search view itself turns out not to
    // exist.
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        window->ShowStoreTab(true);
    if (!SApplicationController::IsInstance())
        return;
    if (STempestoDlg* tempesto = SApplicationController::Get()->GetTempesto())
        tempesto->ShowInTempesto(request);
}

void STNRCommandController::ShowElementInTempesto(const STime& start, const STime& length)
{
    STempestoShowStruct request;
    // A request of kind 2 carries a start and a length; the one ShowSelectedInTempesto sends, kind
    // 1, carries a cue id.
    request.m_Kind = 2;
    request.m_Start = start;
    request.m_Length = length;
    ShowInTempesto(request);
}

void STNRCommandController::ShowSelectedInTempesto()
{
    const SElementVector selected = SelectedElementsNow();
    // Only the first selected element counts. Ids of 0 or below are refused here, before the
    // conversion to unsigned would turn a negative one into a huge number.
    const SSoundFile* file = selected.empty() ? nullptr : selected.front()->GetSourceFile();
    if (file == nullptr || file->GetCueID() <= 0)
        return;
    STempestoShowStruct request;
    request.m_Kind = 1;
    request.m_CueID = uint32_t(file->GetCueID());
    ShowInTempesto(request);
}

void STNRCommandController::BroadcastRecommendedLength(const STime& t)
{
    // A negative time stands for the playhead position. The message carries pointers to local
    // values, so a receiver has to read them before this call returns.
    STime time = t;
    if (time < STime(0.0))
        time = GetPlayheadTime();
    STime length = GetRecommendedElementLength(time);
    SBroadcast::Get()->BroadcastGlobal(kMsgTempestoStartAndLength, false, &time, &length);
}

// ---- Tracks -----------------------------------------------------------------------

bool STNRCommandController::SetTrackEnabled(const SSeqTrackBasePtr& track, bool state)
{
    if (!track)
        return false;
    return RunStep("UNDO_TRACK_ENABLE", [&] { return track->SetEnabled(state); });
}

bool STNRCommandController::SetTrackSolo(const SSeqTrackBasePtr& track, bool state)
{
    if (!track)
        return false;
    return RunStep("UNDO_TRACK_SOLO", [&] { return track->SetSolo(state); });
}

// The change of selection runs inside the step together with the lock, so both belong to one user
// action.
bool STNRCommandController::SetTrackLocked(const SSeqTrackBasePtr& track, bool state)
{
    if (!track)
        return false;
    return RunStep("UNDO_TRACK_LOCK", [&] { return SetTrackLockedAndUpdateSelection(track, state); });
}

bool STNRCommandController::SetTrackLockedAndUpdateSelection(const SSeqTrackBasePtr& track, bool state)
{
    if (!track)
        return false;
    // Locking also takes the selection away from the track's elements, and for a group from its
    // child group and audio tracks too, so that later commands on the selection do not reach into
    // it. Unlocking does not bring a selection back.
    if (state) {
        SSeqTrackBasePtr own = track;
        SelectAllElements(own, false);
        if (TNRCommandIsUsage(track.get(), SSeqTrackBase::kUsageGroup)) {
            if (const auto* group = dynamic_cast<const SSeqTrack*>(track.get())) {
                SSeqTrackBaseVector children;
                group->GetChildTracks(children, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio,
                                      SSeqTrackBase::kAnyTrack, false);
                SelectTracks(children, false, true, false, false);
            }
        }
    }
    return track->SetLocked(state);
}

// Moves a track among the children of its own parent, before or after the reference. A track
// without a suitable parent, such as the root, cannot be moved. The step is kept whenever the
// order changed, whatever the parent answers.
bool STNRCommandController::MoveTrack(const SSeqTrackBasePtr& track, const SSeqTrackBasePtr& reference, bool after)
{
    if (!track)
        return false;
    auto* parent = dynamic_cast<SSeqTrack*>(track->GetParentTrack());
    if (parent == nullptr)
        return false;
    return RunStep(
        "UNDO_TRACK_MOVE", [&] { return parent->MoveChildTrack(track, reference, after); }, true);
}

// ---- Selection --------------------------------------------------------------------

void STNRCommandController::DeselectAllElements()
{
    SelectAllElements(false);
}

void STNRCommandController::DeselectMarkers()
{
    // The markers live on the master marker track; walking it needs no
    // summary of the selection, which may be waiting to be rebuilt.
    SProjectData* project = GetProjectData();
    const SSeqTrackBasePtr track = project != nullptr ? project->GetMasterMarkerTrack() : SSeqTrackBasePtr();
    if (const auto* edit = dynamic_cast<const SSeqTrackEdit*>(track.get())) {
        // Works on a copy of the list, so changing the selection cannot disturb the loop.
        const SElementVector markers = edit->GetElements();
        for (const SElementPtr& marker : markers)
            if (marker->IsSelected())
                marker->SetSelected(false);
    }
}

void STNRCommandController::DeselectMixes()
{
    if (SProjectData* project = GetProjectData()) {
        const SConstParamVector points = project->GetSelectedMixes();
        // The project hands out its selected points as const; the cast is there only to change
        // their selection flag.
        for (const auto& point : points)
            const_cast<SParamBase&>(*point).SetSelected(false);
    }
}

void STNRCommandController::DeselectVolumePoints()
{
    if (SProjectData* project = GetProjectData()) {
        const SConstParamVector points = project->GetSelectedVolumes();
        for (const auto& point : points)
            const_cast<SParamBase&>(*point).SetSelected(false);
    }
}

// Sets this one element and leaves the other elements as they are, but clears the markers and
// points. SelectElementExclusive is the one that also clears the other elements.
void STNRCommandController::SelectElementOnly(const SElementPtr& element, bool state)
{
    if (element)
        element->SetSelected(state);
    DeselectMarkers();
    DeselectMixes();
    DeselectVolumePoints();
}

void STNRCommandController::SelectMarkerOnly(const SElementPtr& marker, bool state)
{
    if (marker)
        marker->SetSelected(state);
    DeselectAllElements();
    DeselectMixes();
    DeselectVolumePoints();
}

void STNRCommandController::SelectElementExclusive(const SElementPtr& element, bool state)
{
    // Nothing happens to the elements if this one already has the wanted state. Selecting one of
    // three selected elements therefore keeps all three, while selecting an unselected one clears
    // the others first.
    if (element && element->IsSelected() != state) {
        SelectAllElements(false);
        element->SetSelected(state);
    }
    DeselectMarkers();
    DeselectMixes();
    DeselectVolumePoints();
}

void STNRCommandController::SelectMarkerExclusive(const SElementPtr& marker, bool state)
{
    if (marker && marker->IsSelected() != state && GetProjectData() != nullptr) {
        if (const SSeqTrackBasePtr track = GetProjectData()->GetMasterMarkerTrack()) {
            if (const auto* edit = dynamic_cast<const SSeqTrackEdit*>(track.get())) {
                const SElementVector markers = edit->GetElements();
                // Sets every marker in one pass: the given one gets the wanted state and the
                // others are cleared. As with elements, a marker already in that state leaves the
                // other markers untouched.
                for (auto it = markers.rbegin(); it != markers.rend(); ++it)
                    (*it)->SetSelected(*it == marker ? state : false);
            }
        }
    }
    DeselectAllElements();
    DeselectMixes();
    DeselectVolumePoints();
}

// A point that is already selected keeps its neighbours selected; otherwise it becomes the only
// one on its track. The track's usage decides which kind of point is cleared before selecting, and
// the flag decides which kind is cleared at the end. The flag therefore has to match the track:
// false for a point on a volume track would clear volume points, including this one.
void STNRCommandController::SelectParam(const SParamPtr& point, bool volume)
{
    if (point && !point->IsSelected()) {
        SParamTrackBase* track = point->GetParentTrack();
        const bool onVolume = track != nullptr && track->GetUsage() == SSeqTrackBase::kUsageVolumeTrack;
        if (onVolume)
            DeselectVolumePoints();
        else
            DeselectMixes();
        if (track != nullptr)
            track->SetOnlyParamSelected(point);
        else
            point->SetSelected(true);
    }
    DeselectAllElements();
    DeselectMarkers();
    if (volume)
        DeselectMixes();
    else
        DeselectVolumePoints();
}

// The two wrappers differ only in the flag: this one is for mood points, SelectParamOnly for
// volume points. Both ignore the state and always select.
void STNRCommandController::SelectParamExclusive(const SParamPtr& point, bool /*state*/)
{
    SelectParam(point, false);
}

void STNRCommandController::SelectParamOnly(const SParamPtr& point, bool /*state*/)
{
    SelectParam(point, true);
}

// Flips just this element, so several can be collected one after another, while markers and points
// are cleared because the kinds are not mixed.
void STNRCommandController::ToggleElementSelection(const SElementPtr& element)
{
    if (element)
        element->ToggleSelected();
    DeselectMarkers();
    DeselectMixes();
    DeselectVolumePoints();
}

void STNRCommandController::ToggleMarkerSelection(const SElementPtr& marker)
{
    if (marker)
        marker->ToggleSelected();
    DeselectAllElements();
    DeselectMixes();
    DeselectVolumePoints();
}

// Adds all elements of the track to the selection; elements selected on other tracks stay
// selected. An empty track pointer still clears markers and points.
void STNRCommandController::SelectTrackElements(const SSeqTrackBasePtr& track)
{
    if (track) {
        SSeqTrackBasePtr own = track;
        SelectAllElements(own, true);
    }
    DeselectMarkers();
    DeselectMixes();
    DeselectVolumePoints();
}

// Selects the elements of this track and clears those of all other group, audio and mix tracks,
// unlike SelectTrackElements, which leaves the others alone. A track that holds no elements by its
// type changes no element selection.
void STNRCommandController::SelectTrackElementsInRange(const SSeqTrackBasePtr& track)
{
    if (track && dynamic_cast<SSeqTrackEdit*>(track.get()) != nullptr && GetProjectData() != nullptr) {
        SSeqTrackBaseVector tracks;
        GetProjectData()->GetTracks(tracks,
                                    SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio | SSeqTrackBase::kUsageMix);
        for (const SSeqTrackBasePtr& other : tracks) {
            auto* edit = dynamic_cast<SSeqTrackEdit*>(other.get());
            if (other == track || edit == nullptr)
                continue;
            SelectElementsInVector(edit->GetElements(), false);
        }
        SSeqTrackBasePtr own = track;
        SelectAllElements(own, true);
    }
    DeselectMarkers();
    DeselectMixes();
    DeselectVolumePoints();
}

void STNRCommandController::SelectAllElementsOnly()
{
    if (SProjectData* project = GetProjectData()) {
        SSeqTrackBaseVector tracks;
        project->GetTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio | SSeqTrackBase::kUsageMix);
        for (SSeqTrackBasePtr& track : tracks)
            SelectAllElements(track, true);
    }
    DeselectMarkers();
    DeselectMixes();
    DeselectVolumePoints();
}

// Goes through the group, audio and mix tracks one by one. Unlike the selection commands above, it
// does not clear markers or points.
void STNRCommandController::SelectToEnd()
{
    if (SProjectData* project = GetProjectData()) {
        SSeqTrackBaseVector tracks;
        project->GetTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio | SSeqTrackBase::kUsageMix);
        for (const SSeqTrackBasePtr& track : tracks)
            SelectElementsToEnd(track.get(), false);
    }
}

void STNRCommandController::SelectTrack(const SSeqTrackBasePtr& track, bool state)
{
    if (track)
        track->SetSelected(state);
}

// The track itself is excepted from the clearing, so it is not switched off and on again if it was
// already selected. With an empty pointer every selected group and audio track is deselected and
// none is selected.
void STNRCommandController::SelectTrackOnly(const SSeqTrackBasePtr& track)
{
    DeselectAllTracks(track);
    SelectTrack(track, true);
}

void STNRCommandController::DeselectAllTracks(const SSeqTrackBasePtr& except)
{
    if (SProjectData* project = GetProjectData()) {
        SSeqTrackBaseVector tracks;
        // Asks only for selected tracks of group and audio usage, so a track of another usage
        // keeps its state.
        project->GetTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio,
                           SSeqTrackBase::kSelectedTrack);
        for (const SSeqTrackBasePtr& track : tracks)
            if (track != except)
                track->SetSelected(false);
    }
}

void STNRCommandController::DeselectSelectedTracks()
{
    DeselectAllTracks(SSeqTrackBasePtr());
}

// Tells whether an element is selected on some group or audio track other than the given one; the
// mere existence of another track is not enough. With null no track is left out. The flags are
// read from the elements themselves, so the answer does not depend on the selection summary.
bool STNRCommandController::HasOtherTrackThan(const SSeqTrackBase* track) const
{
    const SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    SSeqTrackBaseVector tracks;
    project->GetTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio);
    for (const SSeqTrackBasePtr& other : tracks) {
        const auto* edit = dynamic_cast<const SSeqTrackEdit*>(other.get());
        if (other.get() == track || edit == nullptr)
            continue;
        for (const SElementPtr& element : edit->GetElements())
            if (element->IsSelected())
                return true;
    }
    return false;
}

// Only moves the view; neither the playhead nor the selection changes, and without a project
// controller nothing happens.
void STNRCommandController::BringPtIntoView(const STime& t) const
{
    if (STNRProjectController* project = TNRProject())
        project->GetViewController().BringTimeIntoView(t);
}
