// The document view as a command target: the table of its edit, view, track
// and timeline commands, their active and ticked rules and what each one
// does, and the two rename dialogs. Every command is one call of the
// document's command or view controller (or of the elements pane for zoom);
// the controllers make the undo steps.
#include "SJuceTimelineView.h"

#include "SJuceAskStringDlg.h"
#include "SMasterWindow.h"
#include "SProjectData.h"
#include "SRenameTrackDialog.h"
#include "SSeqTrackBase.h"
#include "SString.h"
#include "STNRCommandController.h"
#include "STNRViewController.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace {

// JUCE maps commandModifier to the Command key on macOS and to Ctrl on other desktop systems, so
// one table row serves both.
constexpr int kViewCmdCtrl = juce::ModifierKeys::commandModifier;
constexpr int kViewCmdShift = juce::ModifierKeys::shiftModifier;
constexpr int kViewCmdAlt = juce::ModifierKeys::altModifier;

// One default shortcut. The code is either a plain character such as 'z' or a juce::KeyPress key
// code. The modifiers are the flags above joined by |, and 0 means the key alone.
struct ViewCommandKey {
    int code;
    int modifiers;
};

// The fixed part of a command; what changes with the document is added by getCommandInfo. The key
// list does not own its elements. They live as long as the static table that is brace-initialised
// with them, so a spec built in a function and returned by value would be left with dangling keys.
struct ViewCommandSpec {
    juce::CommandID id;
    const char* name; // the undo and redo names come from the undo controller
    const char* description;
    const char* category;
    std::initializer_list<ViewCommandKey> keys;
};

// In the order getAllCommands lists them (ascending).
const ViewCommandSpec kViewCommands[] = {
    {0x2100, "Undo", "Undo last action", "Edit", {{'z', kViewCmdCtrl}}},
    {0x2101, "Redo", "Redo last undo", "Edit", {{'z', kViewCmdCtrl | kViewCmdShift}}},
    {0x2102, "Cut", "Cut to clipboard", "Edit", {{'x', kViewCmdCtrl}}},
    {0x2103, "Copy", "Copy to clipboard", "Edit", {{'c', kViewCmdCtrl}}},
    {0x2104, "Paste", "Paste from clipboard", "Edit", {{'v', kViewCmdCtrl}}},
    {0x2105, "Delete", "Delete selection", "Edit", {{juce::KeyPress::deleteKey, 0}}},
    {0x2106, "Ripple Delete", "Ripple Delete", "Edit", {{juce::KeyPress::deleteKey, kViewCmdShift}}},
    {0x2107, "Duplicate", "Duplicate selection", "Edit", {{'d', kViewCmdCtrl}}},
    {0x2108, "Close Gaps", "Close gaps", "Edit", {{'g', kViewCmdAlt}}},
    {0x2109, "Crossfade", "Crossfade", "Edit", {{'f', kViewCmdCtrl}}},
    {0x210B, "Select To End", "Select to end", "Edit", {{'a', kViewCmdCtrl | kViewCmdShift}}},
    {0x210C, "Deselect All", "Deselect all", "Edit", {}},
    {0x2200, "Zoom In", "Zoom in", "View", {{'=', kViewCmdCtrl}}},
    {0x2201, "Zoom Out", "Zoom out", "View", {{'-', kViewCmdCtrl}}},
    {0x2202, "Zoom Selection", "Zoom in/out to selection", "View", {{'z', kViewCmdAlt}}},
    {0x2203, "Zoom All", "Zoom to fit all", "View", {{'z', kViewCmdShift}}},
    {0x2205, "Small", "Set track to small height", "View", {}},
    {0x2206, "Normal", "Set track to normal height", "View", {}},
    {0x2207, "Large", "Set track to large height", "View", {}},
    {0x2300, "Add Track", "Add track", "Tracks", {{'t', kViewCmdCtrl}}},
    {0x2301, "Remove Track", "Remove selected track", "Tracks", {{'d', kViewCmdCtrl | kViewCmdShift}}},
    {0x2302, "Duplicate Track", "Duplicate selected track", "Tracks", {}},
    {0x2303, "Rename Track...", "Rename selected track", "Tracks", {{'n', kViewCmdCtrl | kViewCmdAlt}}},
    {0x2304, "Collapse Track", "Expand or collapse selected track", "Tracks", {}},
    {0x2305, "Solo Track", "Solo selected track", "Tracks", {}},
    {0x2306, "Mute Track", "Mute selected track", "Tracks", {}},
    {0x2307, "Lock Track", "Lock selected track", "Tracks", {}},
    {0x2308, "Show Layers", "Show layers", "Tracks", {}},
    {0x2400, "Go To Start", "Go to start", "Timeline", {{juce::KeyPress::homeKey, 0}, {juce::KeyPress::returnKey, 0}}},
    {0x2401, "Go To End", "Go to end", "Timeline", {{juce::KeyPress::endKey, 0}}},
    {0x2402, "Repeat Play", "Repeat play", "Timeline", {}},
    {0x2403, "Nudge Back One Frame", "Nudge back one frame", "Timeline", {{'[', 0}}},
    {0x2404, "Nudge Forward One Frame", "Nudge forward one frame", "Timeline", {{']', 0}}},
    {0x2405,
     "Nudge Back One Second",
     "Nudge back one second",
     "Timeline",
     {{'{', kViewCmdShift}, {'[', kViewCmdShift}}},
    {0x2406,
     "Nudge Forward One Second",
     "Nudge forward one second",
     "Timeline",
     {{'}', kViewCmdShift}, {']', kViewCmdShift}}},
    {0x2407, "Back One Frame", "Back one frame", "Timeline", {{juce::KeyPress::leftKey, 0}}},
    {0x2408, "Forward One Frame", "Forward one frame", "Timeline", {{juce::KeyPress::rightKey, 0}}},
    {0x2409, "Back One Second", "Back one second", "Timeline", {{juce::KeyPress::leftKey, kViewCmdShift}}},
    {0x240A, "Forward One Second", "Forward one second", "Timeline", {{juce::KeyPress::rightKey, kViewCmdShift}}},
    {0x240B, "Go To Time...", "Go to entered time", "Timeline", {{'g', kViewCmdCtrl}}},
    {0x240C, "Vantrel Extend", "Vantrel extend", "Timeline", {{'t', kViewCmdCtrl | kViewCmdShift}}},
    {0x240D, "Vantrel Razor", "Vantrel razor", "Timeline", {{'r', kViewCmdCtrl | kViewCmdShift}}},
    {0x240E,
     "Trim Start To Locator",
     "Trim from start to locator",
     "Timeline",
     {{juce::KeyPress::upKey, kViewCmdCtrl}}},
    {0x240F, "Trim End To Locator", "Trim from end to locator", "Timeline", {{juce::KeyPress::downKey, kViewCmdCtrl}}},
    {0x2410, "Razor At Locator", "Razor selected track at locator", "Timeline", {{'r', kViewCmdCtrl}}},
    {0x2411, "Add Placeholder", "Add placeholder", "Timeline", {}},
    {0x2412, "Add Marker", "Add marker", "Timeline", {{'k', kViewCmdCtrl}}},
    {0x2413, "Rename Marker...", "Rename marker", "Timeline", {}},
    {0x2414, "Add Mood", "Add mood", "Timeline", {}},
    {0x2415, "Add Volume Point", "Add volume point", "Timeline", {}},
    {0x2416, "Clear Volume Points", "Clear volume points", "Timeline", {}},
    {0x2417, "Add Hit File", "Add hit file", "Timeline", {{'l', kViewCmdCtrl | kViewCmdShift}}},
    {0x2418, "Cycle Hit File", "Cycle hit file", "Timeline", {{'c', kViewCmdCtrl | kViewCmdShift}}},
};

// Ties the row count to the constant in the header, so a row added or removed without changing
// kNumCommands does not compile. It checks neither the order of the rows nor that both switches
// below have a case for each id.
static_assert(std::size(kViewCommands) == size_t(SJuceTimelineView::kNumCommands));

// Finds the row of an id by binary search, which works only while the table stays in ascending id
// order. A row out of place could make valid ids look unknown, and then they would get no info and
// perform would refuse them.
const ViewCommandSpec* ViewCommandFind(juce::CommandID id)
{
    const auto* end = std::end(kViewCommands);
    const auto* found =
        std::lower_bound(std::begin(kViewCommands), end, id,
                         [](const ViewCommandSpec& spec, juce::CommandID key) { return spec.id < key; });
    // The search gives the first row whose id is not below the one asked for, so equality must
    // still be tested. For example, 0x210A lands on the row of 0x210B and gives null. An id above
    // 0x2418 gives the end, which is tested first because it must not be dereferenced.
    return found != end && found->id == id ? found : nullptr;
}

} // namespace

// May return null, so callers test the result. They ask again on each use instead of keeping the
// pointer.
STNRCommandController* SJuceTimelineView::Commands()
{
    return m_projectController.GetTNRCommandController();
}

void SJuceTimelineView::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    // Appends to the array and leaves what it already holds.
    for (const ViewCommandSpec& spec : kViewCommands)
        commands.add(spec.id);
}

// Fills the entry in two steps: first name, category and keys from the table, then the active and
// ticked state from the controllers and the elements pane. It only asks questions and changes
// nothing in the document.
void SJuceTimelineView::getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const ViewCommandSpec* spec = ViewCommandFind(id);
    // An id outside the table leaves the info as the caller passed it.
    if (spec == nullptr)
        return;
    // Flags 0 mean active and not ticked. setInfo overwrites the flags, so it has to come before
    // each setActive and setTicked below. A case that sets only one of the two keeps the other at
    // this default.
    info.setInfo(spec->name, spec->description, spec->category, 0);
    // Emptied first so that an info object used again does not collect the shortcuts twice.
    info.defaultKeypresses.clear();
    // A command may have several shortcuts or none: 0x2400 gets both Home and Return, while 0x210C
    // has an empty list and gets no key.
    for (const ViewCommandKey& key : spec->keys)
        info.addDefaultKeypress(key.code, juce::ModifierKeys(key.modifiers));

    // Tested only after the names and keys are set, so without a controller the command still
    // appears with its text and shortcuts, but inactive.
    STNRCommandController* commands = Commands();
    if (commands == nullptr) {
        info.setActive(false);
        return;
    }
    STNRViewController& view = ViewController();
    // The switches of the selected group and audio tracks.
    const auto trackSwitch = [&](bool ticked) {
        // Without a selected track the switch is inactive, whatever tick the caller worked out.
        info.setActive(commands->HasSelectedTracks() > 0);
        info.setTicked(ticked);
    };

    switch (id) {
    case 0x2100:
    case 0x2101: {
        // The label replaces the table's name even when there is nothing to undo or redo, so the
        // text then is whatever the controller left in it.
        SString label;
        const bool can = id == 0x2100 ? commands->GetUndoLabel(label) : commands->GetRedoLabel(label);
        info.shortName = label.GetJuceString();
        info.setActive(can);
        break;
    }
    case 0x2102:
    case 0x2103:
        info.setActive(commands->CanCutOrCopy());
        break;
    case 0x2104:
        info.setActive(commands->CanPaste());
        break;
    case 0x2105:
        info.setActive(commands->CanDelete());
        break;
    case 0x2106:
        // The answer is compared as a number: zero or less leaves the command inactive.
        info.setActive(commands->CanRippleDelete() > 0);
        break;
    case 0x2107:
        info.setActive(commands->CanDuplicate());
        break;
    case 0x2108:
        info.setActive(commands->CanCloseGaps());
        break;
    case 0x2109:
        info.setActive(commands->CanCrossfade());
        break;
    case 0x210B:
        info.setActive(commands->CanSelectToEnd());
        break;
    case 0x210C:
        info.setActive(commands->HasSelectedElements());
        break;
    case 0x2200:
        // The zoom commands depend on the pane's own zoom and ranges, so the elements pane is
        // asked here and not the command controller.
        info.setActive(m_elements.CanZoomIn());
        break;
    case 0x2201:
        info.setActive(m_elements.CanZoomOut());
        break;
    case 0x2202:
        info.setActive(m_elements.HasSelectionRange());
        break;
    case 0x2203:
        info.setActive(m_elements.HasProjectRange());
        break;
    case 0x2205:
    case 0x2206:
    case 0x2207:
        // The ids are consecutive, so the offset from 0x2205 is the height type: 0x2205 gives 0,
        // 0x2206 gives 1 and 0x2207 gives 2. At most one of the three is ticked, and none for any
        // other type. Perform uses the same sum, so the ids must stay in this order. The commands
        // remain active without a selection.
        info.setTicked(commands->GetTrackHeightType() == int32_t(id - 0x2205));
        break;
    case 0x2301:
    case 0x2302:
        info.setActive(commands->CanRemoveOrDuplicateTrack());
        break;
    case 0x2303:
        info.setActive(commands->CanRenameTrack());
        break;
    case 0x2304:
        // Ticked only when the collapse state is exactly 0; any other value leaves it without a
        // tick.
        trackSwitch(commands->GetTrackCollapseState() == 0);
        break;
    case 0x2305:
        trackSwitch(commands->GetSelectedTracksSoloState() > 0);
        // Here a state of 0 means ticked, the reverse of solo and lock. The selection test keeps
        // that 0 from ticking the command while no track is selected.
        break;
    case 0x2306:
        // Muted: tracks are selected and none of them is enabled.
        trackSwitch(commands->HasSelectedTracks() > 0 && commands->GetSelectedTracksMuteState() == 0);
        break;
    case 0x2307:
        trackSwitch(commands->GetSelectedTracksLockState() > 0);
        break;
    case 0x2308:
        // The two answers are independent, so the command can be ticked while it is inactive.
        info.setActive(commands->CanShowLayers());
        info.setTicked(commands->IsShowLayers() != 0);
        break;
    case 0x2402:
        // Only the tick is set; the command stays active through the flags given to setInfo.
        info.setTicked(commands->IsRepeatPlay());
        break;
    // The four nudges share one condition. The playhead moves 0x2407 to 0x240A have no case and
    // fall to the default, as they need no selection.
    case 0x2403:
    case 0x2404:
    case 0x2405:
    case 0x2406:
        info.setActive(commands->HasAnySelection());
        break;
    case 0x240C:
        info.setActive(commands->CanVantrelExtend());
        break;
    case 0x240D:
        info.setActive(commands->CanVantrelRazor());
        break;
    case 0x240E:
        info.setActive(commands->CanTrimAtPlayhead());
        break;
    case 0x240F:
        info.setActive(commands->CanTrimEndAtPlayhead());
        break;
    case 0x2410:
        info.setActive(commands->CanRazorAtPlayhead());
        break;
    case 0x2411:
        info.setActive(commands->CanAddPlaceholder() > 0);
        break;
    case 0x2412:
        info.setActive(commands->CanAddMarker());
        break;
    case 0x2413:
        info.setActive(commands->HasSelectedMarkers());
        break;
    case 0x2414:
        info.setActive(commands->CanAddMood());
        break;
    case 0x2415:
        // This state comes from the view controller. The command is active while no volume point
        // is selected.
        info.setActive(view.IsNoVolumePointSelected());
        break;
    case 0x2416:
        info.setActive(commands->CanClearVolumePoints());
        break;
    case 0x2417:
        info.setActive(commands->CanAddHitFile());
        break;
    case 0x2418:
        info.setActive(commands->CanCycleHitFile());
        break;
    // Any table row without a case of its own ends up here too, so a new command shows as active
    // until it is given a rule.
    default:
        // Add Track and the playhead moves are always there.
        info.setActive(true);
        break;
    }
}

// Runs the command and returns whether the id belongs to this view, not whether the document
// changed. The table lookup comes first, so a foreign id is refused before anything is posted or
// run.
bool SJuceTimelineView::perform(const InvocationInfo& invocation)
{
    const juce::CommandID id = invocation.commandID;
    if (ViewCommandFind(id) == nullptr)
        return false;
    // When this returns true the call ends here: the command has not run in this call and no
    // status change is reported. A view without a window skips the step and runs the command
    // directly.
    if (m_pMasterWindow != nullptr && SMasterWindow::PostIfFromKey(m_pMasterWindow->GetCommandManager(), invocation))
        return true;
    STNRCommandController* commands = Commands();
    // The id is known, so it counts as handled even though there is no controller to carry it out.
    if (commands == nullptr)
        return true;

    switch (id) {
    case 0x2100:
        commands->Undo();
        break;
    case 0x2101:
        commands->Redo();
        break;
    case 0x2102:
        commands->CutSelection();
        break;
    case 0x2103:
        commands->CopySelection(false);
        break;
    case 0x2104:
        commands->Paste();
        break;
    case 0x2105:
        commands->DeleteSelection();
        break;
    case 0x2106:
        commands->RippleDelete();
        break;
    case 0x2107:
        commands->DuplicateSelection();
        break;
    case 0x2108:
        commands->CloseGaps();
        break;
    case 0x2109:
        commands->Crossfade();
        break;
    case 0x210B:
        commands->SelectToEnd();
        break;
    case 0x210C:
        commands->DeselectAllElements();
        break;
    case 0x2200:
        m_elements.ZoomIn();
        break;
    case 0x2201:
        m_elements.ZoomOut();
        break;
    case 0x2202:
        m_elements.ZoomToSelection();
        break;
    case 0x2203:
        m_elements.ZoomToProject();
        break;
    case 0x2205:
    case 0x2206:
    case 0x2207:
        // The reverse of the tick rule in getCommandInfo: 0x2207 minus 0x2205 sets height type 2.
        commands->SetTrackHeightType(int32_t(id - 0x2205));
        break;
    case 0x2300:
        commands->AddTrack();
        break;
    case 0x2301:
        commands->RemoveSelectedTracks();
        break;
    case 0x2302:
        commands->DuplicateSelectedTracks();
        break;
    case 0x2303:
        // The dialog runs inside this call, so the status refresh below comes after the user has
        // closed it, also when it was cancelled.
        RenameTrack();
        break;
    case 0x2304:
        commands->ToggleCollapseSelectedTrack();
        break;
    case 0x2305:
        commands->ToggleSoloSelectedTracks();
        break;
    case 0x2306:
        commands->ToggleMuteSelectedTracks();
        break;
    case 0x2307:
        commands->ToggleLockSelectedTracks();
        break;
    case 0x2308:
        commands->ToggleShowLayers();
        break;
    case 0x2400:
        commands->GotoStart();
        break;
    case 0x2401:
        commands->GotoEnd();
        break;
    case 0x2402:
        commands->ToggleRepeatPlay();
        break;
    case 0x2403:
        commands->NudgeBackOneFrame();
        break;
    case 0x2404:
        commands->NudgeForwardOneFrame();
        break;
    case 0x2405:
        commands->NudgeBackOneSecond();
        break;
    case 0x2406:
        commands->NudgeForwardOneSecond();
        break;
    case 0x2407:
        commands->PlayheadBackOneFrame();
        break;
    case 0x2408:
        commands->PlayheadForwardOneFrame();
        break;
    case 0x2409:
        commands->PlayheadBackOneSecond();
        break;
    case 0x240A:
        commands->PlayheadForwardOneSecond();
        break;
    case 0x240B:
        commands->GoToEnteredTime();
        break;
    case 0x240C:
        commands->VantrelExtend();
        break;
    case 0x240D:
        commands->VantrelRazor();
        break;
    case 0x240E:
        commands->TrimStartToPlayhead();
        break;
    case 0x240F:
        commands->TrimEndToPlayhead();
        break;
    case 0x2410:
        commands->RazorAtPlayhead();
        break;
    case 0x2411:
        commands->AddPlaceholder();
        break;
    case 0x2412:
        commands->AddMarkerAtPlayhead(0);
        break;
    case 0x2413:
        RenameMarker();
        break;
    case 0x2414:
        commands->AddMoodAtPlayhead();
        break;
    case 0x2415:
        commands->AddVolumePointAtPlayhead();
        break;
    case 0x2416:
        commands->ClearVolumePoints();
        break;
    case 0x2417:
        commands->AddHitFileAtPlayhead();
        break;
    case 0x2418:
        commands->CycleHitFile();
        break;
    // Reached only by an id that has a table row but no case above; it then does nothing and still
    // counts as handled.
    default:
        break;
    }
    // The menus and keys may answer differently now.
    if (m_pMasterWindow != nullptr)
        m_pMasterWindow->GetCommandManager().commandStatusChanged();
    return true;
}

// ---- Rename dialogs ---------------------------------------------------------------

void SJuceTimelineView::RenameMarker()
{
    SString name;
    // Finds the marker and fills in its name in one call. Without a marker the method ends before
    // a dialog appears.
    if (!ViewController().FindMarkerToRename(name))
        return;
    SJuceAskStringDlg dialog;
    dialog.SetTitle("Rename Marker");
    dialog.SetMessage("Please enter new name for marker:");
    dialog.SetAskValue(name.GetJuceString());
    // A cancelled dialog leaves the markers and the undo history alone.
    if (!dialog.Show(nullptr))
        return;
    // The controller is fetched after the dialog has closed, so no pointer is held while the
    // dialog is open. The entered text is passed on without a check here, even when it is empty.
    if (STNRCommandController* commands = Commands())
        commands->RenameSelectedMarker(SString(dialog.GetAskValue()));
}

void SJuceTimelineView::RenameTrack()
{
    SRenameTrackDialog dialog;
    SSeqTrackBaseVector selected;
    // Collects the selected audio tracks only to choose the starting text of the field. The list
    // takes no part in the renaming, since the controller is given nothing but the new name.
    m_documentData.GetTracks(selected, SSeqTrackBase::kUsageAudio, SSeqTrackBase::kSelectedTrack);
    // With two or more tracks no single name would fit, and with none front() would not be valid,
    // so in both cases the name is not set.
    if (selected.size() == 1)
        dialog.SetTrackName(selected.front()->GetName().GetJuceString());
    if (!dialog.Show())
        return;
    // As with the markers, the controller is asked for only once the dialog is confirmed, and a
    // null one drops the new name silently.
    if (STNRCommandController* commands = Commands())
        commands->RenameSelectedTrack(SString(dialog.GetTrackName()));
}
