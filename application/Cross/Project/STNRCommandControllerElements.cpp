// The element edits of the Edit and Timeline menus: nudges, razor and trims
// at the playhead, delete and ripple delete, close gaps, crossfades and
// fades, the file elements' clip and crossfade times, duplicate, and cut,
// copy and paste through the application's element clipboard.
#include "STNRCommandController.h"

#include "SApplicationController.h"
#include "SParamTrackBase.h"
#include "SProjectData.h"
#include "SSeqElementFile.h"
#include "STNRProjectController.h"
#include "STimeParser.h"
#include "StTNRFreshSummary.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace {

// RippleDelete collects with this mask in both of its branches, so elements of other kinds are not
// detached by it.
constexpr uint32_t kTNRElementsAudioKinds =
    SElementBase::kVantrelElement | SElementBase::kFileElement | SElementBase::kBlockElement;
// The frame rate a frame is counted in while the clock shows seconds.
constexpr int32_t kTNRElementsFallbackFrameRate = 30;

// The offset that keeps the earliest item (at start) at or after 0; false
// when the item is at 0 already and the offset points left.
bool TNRElementsClampToZero(const STime& start, STime& offset)
{
    // Three outcomes: start 3 with offset -1 stays as it is, start 2 with offset -5 becomes offset
    // -2, and start 0 with offset -1 returns false, since no room is left.
    if (!(start + offset < STime(0.0)))
        return true;
    if (!(start > STime(0.0)))
        return false;
    offset = -start;
    return true;
}

} // namespace

// ---- Nudges -----------------------------------------------------------------------

STime STNRCommandController::FrameLength(int32_t framesPerSecond)
{
    // A rate of 25 gives 0.04 s. Zero or a negative rate uses the fallback, which also keeps the
    // division away from zero.
    return STime(1.0 / (framesPerSecond > 0 ? framesPerSecond : kTNRElementsFallbackFrameRate));
}

STime STNRCommandController::OneFrame()
{
    return FrameLength(STimeParser::GetActualFrameRate());
}

// Moves one kind of item per call: selected elements first, then markers, and volume points only
// when neither of the others is selected. The whole group shifts by one common offset, so the
// distances within it are kept.
bool STNRCommandController::NudgeSelection(const STime& offset)
{
    SProjectData* project = GetProjectData();
    // A NaN offset must stop here, because every comparison with it is false and the clamp below
    // would let it through.
    if (project == nullptr || !std::isfinite(offset.GetDoubleValue()))
        return false;
    const StTNRFreshSummary fresh(project);
    const SElementVector elements = project->GetSelectedElements();
    const SElementVector markers = project->GetSelectedMarkers();
    const SConstParamVector volumes = project->GetSelectedVolumes();
    if (elements.empty() && markers.empty() && volumes.empty())
        return false;
    STime d = offset;
    if (elements.empty() && markers.empty()) {
        // The first point's start limits the shift for all selected points.
        if (!TNRElementsClampToZero(volumes.front()->GetStart(), d))
            return false;
        return RunStep("UNDO_NUDGE", [&] {
            bool moved = false;
            for (const auto& point : volumes)
                if (SParamTrackBase* track = point->GetParentTrack())
                    moved = track->SlideParam(*point, point->GetStart() + d, false) || moved;
            return moved;
        });
    }
    const SElementVector& items = elements.empty() ? markers : elements;
    // The clamp needs the earliest start of the group: for elements the project supplies it, for
    // markers the first one in the list is used.
    const STime start = elements.empty() ? markers.front()->GetStart() : project->GetAudioSelectionStart();
    if (!TNRElementsClampToZero(start, d))
        return false;
    return RunStep("UNDO_NUDGE", [&] {
        // Each track is listed once, because SlideElementGroup gets the whole item list. Two
        // selected elements on one track must lead to one call, or the group would be sent to that
        // track twice.
        std::vector<SSeqTrackEdit*> tracks;
        for (const SElementPtr& item : items)
            if (SSeqTrackEdit* track = item->GetTrack();
                track != nullptr && std::find(tracks.begin(), tracks.end(), track) == tracks.end())
                tracks.push_back(track);
        bool moved = false;
        for (SSeqTrackEdit* track : tracks)
            moved = track->SlideElementGroup(items, d) || moved;
        // Read after the slide, so the playhead goes to the first item's new start.
        PlayheadLocateAbsolute(items.front()->GetStart(), false, true);
        return moved;
    });
}

bool STNRCommandController::NudgeBackOneFrame()
{
    return NudgeSelection(-OneFrame());
}

bool STNRCommandController::NudgeForwardOneFrame()
{
    return NudgeSelection(OneFrame());
}

bool STNRCommandController::NudgeBackOneSecond()
{
    return NudgeSelection(STime(-1.0));
}

bool STNRCommandController::NudgeForwardOneSecond()
{
    return NudgeSelection(STime(1.0));
}

// ---- Razor and trims --------------------------------------------------------------

bool STNRCommandController::RazorAtPlayhead()
{
    const SElementVector selected = SelectedElementsNow();
    if (selected.empty())
        return false;
    // The time is read once, before the step, so every track is cut at the same place.
    const STime p = GetPlayheadTime();
    return RunStep("UNDO_RAZOR", [&] {
        bool cut = false;
        // A selected element only decides whether its track is cut: its range must contain the
        // playhead. The cut itself is made by the track at that time.
        for (const SElementPtr& element : selected)
            if (SSeqTrackEdit* track = element->GetTrack(); track != nullptr && element->TimeInRange(p))
                cut = track->RazorElements(p) || cut;
        return cut;
    });
}

bool STNRCommandController::TrimStartToPlayhead()
{
    return TrimToPlayhead(true);
}

bool STNRCommandController::TrimEndToPlayhead()
{
    return TrimToPlayhead(false);
}

// Shared by both trim commands. Each selected element only names a track; what gets trimmed is the
// element lying under the playhead on that track, which may be a different one. Tracks with
// nothing at the playhead are passed over.
bool STNRCommandController::TrimToPlayhead(bool start)
{
    const SElementVector selected = SelectedElementsNow();
    if (selected.empty())
        return false;
    const STime p = GetPlayheadTime();
    return RunStep(start ? "UNDO_TRIM_START" : "UNDO_TRIM_END", [&] {
        bool trimmed = false;
        for (const SElementPtr& element : selected) {
            SSeqTrackEdit* track = element->GetTrack();
            const SElementPtr x = track != nullptr ? track->GetElementAtTime(p) : SElementPtr();
            if (!x)
                continue;
            // The edge moves first, then the file's clip follows it: a clip
            // moved first would shorten the element to what is left of the
            // file, and the edge would then cut the same stretch again.
            auto* file = dynamic_cast<SSeqElementFile*>(x.get());
            if (start) {
                // For an element starting at 10 s with the playhead at 12 s, d is 2 s. A clip
                // start of 1 s then becomes 3 s, so the remaining sound keeps its place in time.
                const STime d = p - x->GetStart();
                // The old clip time is read before the edge moves, so the new one is worked out
                // from the value before the edit.
                const STime clip = file != nullptr ? file->GetClipStart() : STime(0.0);
                if (track->ElementExtendLeft(x, d) && file != nullptr)
                    file->SetClipStart(clip + d);
            } else {
                // Here d is negative when the element gets shorter: with an end at 20 s and the
                // playhead at 17 s it is -3 s. Clip end counts inwards from the file's end, so
                // subtracting d raises it from 0 to 3 s.
                const STime d = p - (x->GetStart() + x->GetDuration());
                const STime clip = file != nullptr ? file->GetClipEnd() : STime(0.0);
                if (track->ElementExtendRight(x, d) && file != nullptr)
                    file->SetClipEnd(clip - d);
            }
            // The trimmed element joins the selection, so a following command acts on it even if
            // another element had named the track.
            x->SetSelected(true);
            trimmed = true;
        }
        return trimmed;
    });
}

// ---- Delete -----------------------------------------------------------------------

bool STNRCommandController::DeleteSelection()
{
    // Only one kind of item is deleted per call, in a fixed order: volume points, then elements,
    // then markers, then mixes. A selected volume point therefore leaves selected elements in
    // place.
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    SElementVector elements;
    {
        const StTNRFreshSummary fresh(project);
        if (project->HasSelectedVolumes())
            return DeleteSelectedVolumePoints();
        if (!project->HasSelectedElements()) {
            if (project->HasSelectedMarkers())
                return DeleteSelectedMarkers();
            return DeleteSelectedMixes();
        }
        // The list is copied out of the block, so the step below works from a fixed set while it
        // detaches elements.
        elements = project->GetSelectedElements();
    }
    return RunStep("UNDO_BLOCK_DELETE", [&] {
        bool detached = false;
        for (const SElementPtr& element : elements)
            if (SSeqTrackEdit* track = element->GetTrack())
                detached = track->DetachElement(element) || detached;
        // True as soon as one track has let go of an element; elements without a track are passed
        // over.
        return detached;
    });
}

// Deletes the selection and moves later material left to fill the space. An ordinary track closes
// the gap of each selected element by itself, while the layers under one parent lose one common
// stretch and so stay in step with each other.
bool STNRCommandController::RippleDelete()
{
    SProjectData* project = GetProjectData();
    if (project == nullptr)
        return false;
    std::vector<SSeqTrackBase*> tracks;
    {
        const StTNRFreshSummary fresh(project);
        tracks = project->GetSelectionTracks();
    }
    if (tracks.empty())
        return false;
    return RunStep(
        "UNDO_RIPPLE_DELETE",
        [&] {
            // Holds the tracks already handled. A parent's layers are all entered at once, so when
            // two of them are in the selection the shared stretch is still removed only once.
            std::set<SSeqTrackBase*> done;
            for (SSeqTrackBase* base : tracks) {
                auto* track = dynamic_cast<SSeqTrack*>(base);
                if (track == nullptr || done.count(base) != 0)
                    continue;
                auto* parent = dynamic_cast<SSeqTrack*>(track->GetParentTrack());
                if (track->IsLayerTrack() && parent != nullptr) {
                    // Every layer of the cue loses the same stretch of time.
                    SSeqTrackBaseVector layers;
                    parent->GetChildTracks(layers, SSeqTrackBase::kUsageAudio, SSeqTrackBase::kAnyTrack, false);
                    // Negative values mean that no selected element has been found yet.
                    STime from(-1.0);
                    STime to(-1.0);
                    for (const SSeqTrackBasePtr& layer : layers) {
                        done.insert(layer.get());
                        auto* edit = dynamic_cast<SSeqTrackEdit*>(layer.get());
                        const SElementPtr first = edit != nullptr ? edit->GetFirstSelectedElement() : SElementPtr();
                        const SElementPtr last = edit != nullptr ? edit->GetLastSelectedElement() : SElementPtr();
                        // The stretch runs from the earliest selected start to the latest selected
                        // end over all layers. With 4 to 6 s selected on one layer and 5 to 9 s on
                        // another, it is 4 to 9 s.
                        if (first && (from < STime(0.0) || first->GetStart() < from))
                            from = first->GetStart();
                        if (last && last->GetStart() + last->GetDuration() > to)
                            to = last->GetStart() + last->GetDuration();
                    }
                    const STime length = to - from;
                    // With no selection on the layers, from is still -1 and there is nothing to
                    // take out; an empty stretch is skipped too.
                    if (from < STime(0.0) || !(length > STime(0.0)))
                        continue;
                    const SRangeTime range(from, to);
                    for (const SSeqTrackBasePtr& layer : layers) {
                        auto* edit = dynamic_cast<SSeqTrackEdit*>(layer.get());
                        if (edit == nullptr)
                            continue;
                        SElementVector inside;
                        // This asks for any element in the range, not just selected ones, so
                        // unselected audio in the stretch goes as well. It is collected into a
                        // list first because detaching changes the track.
                        edit->GetElements(inside, kTNRElementsAudioKinds, SElementBase::kAnyElement, range);
                        for (const SElementPtr& element : inside)
                            edit->DetachElement(element);
                        // Runs on layers without a selection too, which keeps them aligned. For
                        // the stretch 4 to 9 s, an element at 10 s moves to 5 s on every layer.
                        edit->SlideElements(to, -length);
                    }
                    continue;
                }
                done.insert(base);
                SElementVector selected;
                track->GetElements(selected, kTNRElementsAudioKinds, SElementBase::kSelectedElement);
                for (const SElementPtr& element : selected) {
                    // The start is read inside the loop because earlier passes have already moved
                    // this element. With 2 to 4 s and 6 to 9 s selected, the second one is at 4 s
                    // by its turn, and an element at 10 s ends up at 5 s.
                    const STime start = element->GetStart();
                    const STime length = element->GetDuration();
                    // The element leaves before the slide, so it is not moved along with the
                    // material that follows it.
                    track->DetachElement(element);
                    track->SlideElements(start, -length);
                }
            }
            return true;
        },
        true);
}

// Works on one track only, that of the first selected element, and compacts the range from its
// first to its last selected element. Selections on other tracks have no effect.
bool STNRCommandController::CloseGaps()
{
    SElementBase* first = GetFirstSelectedElement();
    SSeqTrackEdit* track = first != nullptr ? first->GetTrack() : nullptr;
    if (track == nullptr)
        return false;
    return RunStep(
        "UNDO_CLOSE_GAPS",
        [&] {
            const SElementPtr from = track->GetFirstSelectedElement();
            const SElementPtr to = track->GetLastSelectedElement();
            SRangeTime range;
            // The elements are looked up inside the step, and the track is compacted only if both
            // exist and a range can be formed from their indexes.
            if (from && to && track->GetElementRange(range, track->GetElementIndex(from), track->GetElementIndex(to)))
                track->CompactElements(range);
            return true;
        },
        true, track);
}

// ---- Fades and file element times -------------------------------------------------

bool STNRCommandController::Crossfade()
{
    // The code below indexes two selected elements without checking the count, so it depends on
    // this test.
    if (!CanCrossfade())
        return false;
    SElementVector selected = SelectedElementsNow();
    // The selection need not be in time order, and the overlap is only right when the earlier
    // element comes first.
    if (selected[1]->GetStart() < selected[0]->GetStart())
        std::swap(selected[0], selected[1]);
    const SElementPtr a = selected[0];
    const SElementPtr b = selected[1];
    // An element from 0 to 10 s followed by one starting at 7 s overlaps by 3 s, which becomes the
    // length of both fades.
    const STime overlap = a->GetStart() + a->GetDuration() - b->GetStart();
    return RunStep("UNDO_CROSSFADE", [&] {
        // Both results are stored before they are combined, so the second fade is set even when
        // the first reports a change.
        const bool out = a->SetRightFadeLength(overlap);
        const bool in = b->SetLeftFadeLength(overlap);
        return out || in;
    });
}

bool STNRCommandController::SetLeftFadeLength(const SElementPtr& element, const STime& length)
{
    // Null elements and lengths that are NaN or infinite are turned away before a step is opened.
    if (!element || !std::isfinite(length.GetDoubleValue()))
        return false;
    return RunStep(
        "UNDO_FADE", [&] { return element->SetLeftFadeLength(length); }, false, element->GetTrack());
}

bool STNRCommandController::SetRightFadeLength(const SElementPtr& element, const STime& length)
{
    if (!element || !std::isfinite(length.GetDoubleValue()))
        return false;
    return RunStep(
        "UNDO_FADE", [&] { return element->SetRightFadeLength(length); }, false, element->GetTrack());
}

namespace {

// A change of a file element's times as one step (kept always, or when the
// change reports one); false for an element that is no file element.
bool TNRElementsFileStep(STNRCommandController& commands, const char* key, const SElementPtr& element, bool keepAlways,
                         const std::function<bool(SSeqElementFile&)>& change)
{
    // The cast also gives null for an empty element pointer, so callers need not test for one.
    auto* file = dynamic_cast<SSeqElementFile*>(element.get());
    if (file == nullptr)
        return false;
    // The file's track is handed to the step, and the caller's element reference keeps the file
    // alive while the change runs.
    return commands.RunStep(
        key, [&] { return change(*file); }, keepAlways, file->GetTrack());
}

} // namespace

bool STNRCommandController::SetClipStart(const SElementPtr& fileElement, const STime& t)
{
    // The false means the step is kept only when the file reports that its clip time changed.
    return TNRElementsFileStep(*this, "UNDO_CLIP_TIME", fileElement, false,
                               [&](SSeqElementFile& file) { return file.SetClipStart(t); });
}

bool STNRCommandController::SetClipEnd(const SElementPtr& fileElement, const STime& t)
{
    return TNRElementsFileStep(*this, "UNDO_CLIP_TIME", fileElement, false,
                               [&](SSeqElementFile& file) { return file.SetClipEnd(t); });
}

bool STNRCommandController::SetCrossfadeLength(const SElementPtr& fileElement, const STime& length)
{
    // Unlike the clip times, a crossfade edit is kept as a step whatever the setter returns.
    return TNRElementsFileStep(*this, "UNDO_CROSSFADE", fileElement, true,
                               [&](SSeqElementFile& file) { return file.SetCrossfadeLength(length); });
}

bool STNRCommandController::SetCrossfadeTime(const SElementPtr& fileElement, const STime& t)
{
    return TNRElementsFileStep(*this, "UNDO_CROSSFADE", fileElement, true,
                               [&](SSeqElementFile& file) { return file.SetCrossfadeTime(t); });
}

// ---- Duplicate, copy, cut, paste --------------------------------------------------

bool STNRCommandController::DuplicateSelection()
{
    // Only the first selected element is duplicated, however many are selected.
    const SElementVector selected = SelectedElementsNow();
    const SElementPtr element = selected.empty() ? SElementPtr() : selected.front();
    SSeqTrackEdit* track = element ? element->GetTrack() : nullptr;
    if (track == nullptr)
        return false;
    return RunStep(
        "UNDO_DUPLICATE_BLOCKS",
        [&] {
            const SElementPtr copy = element->MakeCopy();
            if (!copy)
                return false;
            // The copy begins where the original ends: an element at 4 s lasting 3 s gets its copy
            // at 7 s.
            track->AddElement(copy, element->GetStart() + element->GetDuration());
            // The selection passes to the copy, so repeating the command builds a chain: 4 to 7 s,
            // 7 to 10 s, 10 to 13 s.
            element->SetSelected(false);
            copy->SetSelected(true);
            PlayheadLocateAbsolute(copy->GetStart() + copy->GetDuration(), false, false);
            if (STNRProjectController* project = TNRProject())
                project->GetViewController().ScrollToSelectionStart();
            return true;
        },
        true, track);
}

// Fills the application's clipboard from a single track, that of the first selected element;
// selected elements on other tracks are neither copied nor cut. It opens no undo step itself, so a
// cut has to be called from inside one, as CutSelection does.
void STNRCommandController::CopySelection(bool cut)
{
    const SElementVector selected = SelectedElementsNow();
    if (selected.empty() || !SApplicationController::IsInstance())
        return;
    SSeqTrackEdit* origin = selected.front()->GetTrack();
    auto* source = dynamic_cast<SSeqTrack*>(origin);
    if (source == nullptr)
        return;
    SApplicationController* application = SApplicationController::Get();
    // The clipboard is prepared from the source track before elements are added to it.
    application->PrepareElementClipboard(source);
    application->SetClipboardType(SApplicationController::kCopyElements);
    // Times go to the clipboard relative to the first selected element, so elements at 12 s and 15
    // s are stored at 0 and 3 s. It is read before the loop, as a cut detaches that element.
    const STime zero = selected.front()->GetStart();
    for (const SElementPtr& element : selected) {
        if (element->GetTrack() != origin)
            continue;
        SElementPtr copy = element->MakeCopy();
        if (!copy)
            continue;
        // The copy is stored unselected, whatever state the original was in.
        copy->SetSelected(false);
        application->AddClipboardElement(copy, element->GetStart() - zero);
        // Detaching comes last, so an element that could not be copied stays on its track.
        if (cut)
            origin->DetachElement(element);
    }
}

bool STNRCommandController::CutSelection()
{
    const SElementVector selected = SelectedElementsNow();
    if (selected.empty())
        return false;
    return RunStep(
        "UNDO_CUT",
        [&] {
            // CopySelection reads the selection again by itself; running it here puts all its
            // detaching into one undo step.
            CopySelection(true);
            return true;
        },
        true);
}

bool STNRCommandController::Paste()
{
    if (!SApplicationController::IsInstance())
        return false;
    SSeqTrack* clipboard = SApplicationController::Get()->GetElementClipboard();
    if (clipboard == nullptr || !SApplicationController::Get()->IsPasteDataAvailable())
        return false;
    const STime p = GetPlayheadTime();
    // One step: the insert runs inside this one and adds none of its own.
    return RunStep("UNDO_PASTE", [&] {
        // The target is null when no suitable track is selected, and InsertTrack is still called
        // with it.
        auto* target = dynamic_cast<SSeqTrack*>(GetFirstSelectedGroupOrAudioTrack());
        if (!InsertTrack(clipboard, target, false, p, false, false, target, false))
            return false;
        // Other kinds of selection are cleared only after a successful insert; a failed paste
        // leaves them as they were.
        DeselectMarkers();
        DeselectMixes();
        DeselectVolumePoints();
        return true;
    });
}
