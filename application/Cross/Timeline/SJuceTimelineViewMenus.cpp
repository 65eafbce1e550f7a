// The document view's right-click menus: the panes classify a right click and
// ask for a menu kind; the view builds it from numbered entries (each asking
// the document's controllers whether it is enabled) and the submenus of open
// sound files, hit files, moods and variations, shows it, and performs the
// chosen entry as one call of the command or view controller.
#include "SJuceTimelineView.h"

#include "SElementBase.h"
#include "SLayerMix.h"
#include "SMasterWindow.h"
#include "SMenuItemInfo.h"
#include "SMixParam.h"
#include "SProjectData.h"
#include "SSeqElementVantrel.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "STNRCommandController.h"
#include "STNRViewController.h"
#include "STimelineViewElements.h"
#include "StTNRFreshSummary.h"

#include <vector>

namespace {

// A separator in a menu layout.
constexpr int32_t kMenuLayoutSeparator = -1;
// The submenus in a menu layout.
constexpr int32_t kMenuLayoutOpenFile = -2;
constexpr int32_t kMenuLayoutHitFile = -3;
constexpr int32_t kMenuLayoutMood = -4;
constexpr int32_t kMenuLayoutVariation = -5;

// The default texts of the numbered entries 1 to 28.
const char* const kContextMenuTexts[] = {"",
                                         "Add Track",
                                         "Remove Track",
                                         "Duplicate Track",
                                         "Rename Track",
                                         "Solo Track",
                                         "Mute Track",
                                         "Lock Track",
                                         "Add Marker",
                                         "Remove Marker",
                                         "Rename Marker",
                                         "Remove Volume Point",
                                         "Add Volume Point",
                                         "Clear Volume Points",
                                         "Add Mood",
                                         "Delete",
                                         "Cut",
                                         "Copy",
                                         "Paste",
                                         "Duplicate",
                                         "Vantrel Extend",
                                         "Vantrel Razor",
                                         "Trim Start To Locator",
                                         "Trim End To Locator",
                                         "Razor At Locator",
                                         "Cycle Hit File",
                                         "Show In Search",
                                         "Ripple Delete",
                                         "Close Gaps"};
// Must stay the last index of kContextMenuTexts. Slot 0 is a filler, so an entry's number is its
// index: 15 reads "Delete".
constexpr int32_t kContextMenuEntries = 28;

// The entries of a menu kind, in order; empty for a kind without a menu.
std::vector<int32_t> ContextMenuLayout(int32_t kind)
{
    // A layout may hold numbers from 1 to 28 and the negative codes above; BuildContextMenu uses a
    // positive number directly as an index into the texts.
    constexpr int32_t s = kMenuLayoutSeparator;
    switch (kind) {
    case 0:
        return {1, 2, 3, s, 4, 5, 6, 7};
    case 1:
        return {1};
    case 2:
        return {8};
    case 3:
        return {9, 10};
    case 4:
        return {11, 13};
    case 5:
        return {12, 13};
    case 6:
        return {14, kMenuLayoutMood, 15};
    case 7:
        return {18, s, 12, 13, s, kMenuLayoutOpenFile, kMenuLayoutHitFile};
    case 8:
        // Differs from kind 7 in one entry: 11 removes a volume point where 12 adds one.
        return {18, s, 11, 13, s, kMenuLayoutOpenFile, kMenuLayoutHitFile};
    case 9:
        return {16, 17, 18,
                s,  15, 19,
                s,  12, 13,
                s,  20, 21,
                s,  22, 23,
                24, s,  kMenuLayoutVariation,
                s,  25, kMenuLayoutHitFile,
                s,  26};
    case 11:
        return {16, 17, 18, s, 15, 27, 28, s, 20, 21, s, 22, 23, 24};
    // Kind 11 without 16, 17 and 28, so with no Cut, Copy or Close Gaps.
    case 12:
        return {18, s, 15, 27, s, 20, 21, s, 22, 23, 24};
    default:
        return {};
    }
}

} // namespace

void SJuceTimelineView::ShowTimelineMenu(int32_t menu, const SPoint& point, juce::Component&)
{
    // The number is used as a context menu kind: 0 gives the track entries and 1 gives Add Track
    // alone.
    ShowContextMenu(menu, point);
}

void SJuceTimelineView::ShowContextMenu(int32_t kind, const SPoint&)
{
    // Enabled states and ticks are read now, before the menu opens; PerformContextMenuItem does
    // not ask for them again, so the commands run on whatever the selection is by then.
    juce::PopupMenu menu = BuildContextMenu(kind);
    if (menu.getNumItems() == 0)
        return;
    // The panes ask from their timers and mouse handlers: the menu must not run a loop of its own there, which
    // would hold that timer (and whatever waits on it) until the menu closes. The chosen entry is performed
    // once the menu has closed, from a message of its own.
    juce::Component::SafePointer<SJuceTimelineView> self(this);
    // The SafePointer turns null if the view is deleted while the menu is open, and the choice is
    // then dropped.
    menu.showMenuAsync(juce::PopupMenu::Options(), [self](int result) {
        if (self != nullptr)
            self->PerformContextMenuItem(result);
    });
}

juce::PopupMenu SJuceTimelineView::BuildContextMenu(int32_t kind)
{
    juce::PopupMenu menu;
    for (const int32_t entry : ContextMenuLayout(kind)) {
        switch (entry) {
        case kMenuLayoutSeparator:
            menu.addSeparator();
            break;
        case kMenuLayoutOpenFile:
            AddOpenFileSubmenu(menu);
            break;
        case kMenuLayoutHitFile:
            AddHitFileSubmenu(menu);
            break;
        case kMenuLayoutMood:
            AddMoodSubmenu(menu);
            break;
        case kMenuLayoutVariation:
            AddVariationSubmenu(menu);
            break;
        default:
            AddContextMenuItem(menu, entry, kContextMenuTexts[entry]);
            break;
        }
    }
    return menu;
}

void SJuceTimelineView::AddContextMenuItem(juce::PopupMenu& menu, int32_t n, const juce::String& defaultText)
{
    // These defaults stand for entries the state query leaves alone, such as 1 and 13. Only entry
    // 7 fills in its own text; an empty text means the one from the table.
    bool enabled = true;
    bool ticked = false;
    juce::String text;
    GetContextMenuItemState(n, enabled, ticked, text);
    menu.addItem(int(n), text.isEmpty() ? defaultText : text, enabled, ticked);
}

void SJuceTimelineView::GetContextMenuItemState(int32_t n, bool& enabled, bool& ticked, juce::String& text)
{
    STNRCommandController* commands = Commands();
    // Without a command controller each entry is disabled, Add Track included, and shows its
    // default text without a tick.
    if (commands == nullptr) {
        enabled = false;
        return;
    }
    // Entries 8 to 12 ask the view controller, the other tested ones the command controller.
    STNRViewController& view = ViewController();
    switch (n) {
    case 2:
    case 3:
        enabled = commands->CanRemoveOrDuplicateTrack();
        break;
    case 4:
        enabled = commands->CanRenameTrack();
        break;
    case 5:
        enabled = commands->HasSelectedTracks() > 0;
        ticked = commands->GetSelectedTracksSoloState() > 0;
        break;
    case 6:
        enabled = commands->HasSelectedTracks() > 0;
        // The tick has the opposite sense to solo: state 0 means ticked here, a state above 0
        // there. Testing enabled first keeps the entry unticked when no track is selected.
        ticked = enabled && commands->GetSelectedTracksMuteState() == 0;
        break;
    case 7:
        enabled = commands->HasSelectedTracks() > 0;
        text = commands->GetSelectedTracksLockState() == 0 ? "Lock Track" : "Unlock Track";
        break;
    case 8:
        enabled = view.IsNoMarkerSelected();
        break;
    case 9:
        enabled = view.HasSelectedMarkers();
        break;
    case 10:
        enabled = view.IsSingleMarkerSelected();
        break;
    case 11:
        enabled = view.HasSelectedVolumePoints();
        break;
    case 12:
        enabled = view.IsNoVolumePointSelected();
        break;
    case 14:
        enabled = commands->CanAddMood();
        break;
    case 15:
        enabled = commands->CanDelete();
        break;
    case 16:
    case 17:
        enabled = commands->CanCutOrCopy();
        break;
    case 18:
        enabled = commands->CanPaste();
        break;
    case 19:
        enabled = commands->CanDuplicate();
        break;
    case 20:
        enabled = commands->CanVantrelExtend();
        break;
    case 21:
        enabled = commands->CanVantrelRazor();
        break;
    case 22:
    case 23:
        enabled = commands->CanTrimAtPlayhead();
        break;
    case 24:
        enabled = commands->CanRazorAtPlayhead();
        break;
    case 25:
        enabled = commands->CanCycleHitFile();
        break;
    case 26:
        enabled = commands->IsSingleSelectionOfKind();
        break;
    case 27:
        enabled = commands->CanRippleDelete() > 0;
        break;
    case 28:
        enabled = commands->CanCloseGaps();
        break;
    default:
        // 1 Add Track and 13 Clear Volume Points are always there.
        break;
    }
}

void SJuceTimelineView::PerformContextMenuItem(int32_t result)
{
    // The submenu ids form four half-open ranges in the order open file, hit file, mood,
    // variation, each of the first three ending where the next base begins. A handler gets the
    // distance from its base, so kMoodMenuBase + 2 arrives as index 2.
    if (result >= kOpenFileMenuBase && result < kHitFileMenuBase)
        InsertOpenFileFromMenu(result - kOpenFileMenuBase);
    else if (result >= kHitFileMenuBase && result < kMoodMenuBase)
        InsertHitFileFromMenu(result - kHitFileMenuBase);
    else if (result >= kMoodMenuBase && result < kVariationMenuBase)
        ChangeMoodFromMenu(result - kMoodMenuBase);
    else if (result >= kVariationMenuBase && result < kMenuIdsEnd)
        ChangeVariationFromMenu(result - kVariationMenuBase);
    STNRCommandController* commands = Commands();
    // Ids outside 1 to 28 end here, among them the 0 that JUCE reports for a dismissed menu. The
    // submenu bases must therefore stay above 28, or one choice would run both a submenu handler
    // and a numbered entry.
    if (commands == nullptr || result < 1 || result > kContextMenuEntries)
        return;
    STNRViewController& view = ViewController();
    switch (result) {
    case 1:
        commands->AddTrack();
        break;
    case 2:
        commands->RemoveSelectedTracks();
        break;
    case 3:
        commands->DuplicateSelectedTracks();
        break;
    case 4:
        RenameTrack();
        break;
    case 5:
        commands->ToggleSoloSelectedTracks();
        break;
    case 6:
        commands->ToggleMuteSelectedTracks();
        break;
    case 7:
        commands->ToggleLockSelectedTracks();
        break;
    case 8:
        // The pointer has since moved to the menu, so the place comes from the press that the
        // ruler stored.
        view.AddMarkerAt(m_ruler.GetPressTime());
        break;
    case 9:
        commands->DeleteSelectedMarkers();
        break;
    case 10:
        RenameMarker();
        break;
    case 11:
        commands->DeleteSelectedVolumePoints();
        break;
    case 12:
        m_elements.GetView().AddVolumePointAtPoint(m_elements.GetPressPoint());
        break;
    case 13:
        commands->ClearVolumePoints();
        break;
    case 14:
        commands->AddMoodAtPlayhead();
        break;
    case 15:
        commands->DeleteSelection();
        break;
    case 16:
        commands->CutSelection();
        break;
    case 17:
        commands->CopySelection(false);
        break;
    case 18:
        commands->Paste();
        break;
    case 19:
        commands->DuplicateSelection();
        break;
    case 20:
        commands->VantrelExtend();
        break;
    case 21:
        commands->VantrelRazor();
        break;
    case 22:
        commands->TrimStartToPlayhead();
        break;
    case 23:
        commands->TrimEndToPlayhead();
        break;
    case 24:
        commands->RazorAtPlayhead();
        break;
    case 25:
        commands->CycleHitFile();
        break;
    case 26:
        commands->ShowSelectedInTempesto();
        break;
    case 27:
        commands->RippleDelete();
        break;
    default:
        // Only 28 can arrive here, since 1 to 27 have their cases and the range was tested above.
        // A further entry needs its own case, or it would close gaps.
        commands->CloseGaps();
        break;
    }
    // Tells the command manager that the entry may have changed which commands are available, so
    // its listeners can refresh.
    if (m_pMasterWindow != nullptr)
        m_pMasterWindow->GetCommandManager().commandStatusChanged();
}

// ---- Submenus ---------------------------------------------------------------------

void SJuceTimelineView::AddOpenFileSubmenu(juce::PopupMenu& menu)
{
    juce::PopupMenu files;
    SSoundFileVector open;
    if (const SSoundFileMgr* manager = SSoundFileMgr::Get())
        manager->GetDisplaySoundFilesVector(open);
    // The id carries the position in the list, which InsertOpenFileFromMenu fetches again, so both
    // must ask the manager for the same list. Files that would reach kHitFileMenuBase get no
    // entry, as their ids would be read as hit files.
    for (size_t i = 0; i < open.size() && kOpenFileMenuBase + int32_t(i) < kHitFileMenuBase; ++i)
        files.addItem(kOpenFileMenuBase + int(i), open[i]->GetDisplayName().GetJuceString());
    menu.addSubMenu("Insert Open File", files, true);
}

void SJuceTimelineView::AddHitFileSubmenu(juce::PopupMenu& menu)
{
    juce::PopupMenu folders;
    if (const SSoundFileMgr* manager = SSoundFileMgr::Get()) {
        std::vector<SMenuItemInfo> folderItems;
        manager->GetHitFileFolderMenuItems(folderItems);
        // Each folder takes a block of 100 ids: file 7 of folder 2, both counted from 0, gets
        // kHitFileMenuBase + 207. A folder whose block would start at kMoodMenuBase or later is
        // left out.
        for (size_t f = 0; f < folderItems.size() && kHitFileMenuBase + 100 * int32_t(f) < kMoodMenuBase; ++f) {
            std::vector<SMenuItemInfo> fileItems;
            manager->GetHitFilesMenuItems(folderItems[f].m_Text, fileItems);
            juce::PopupMenu folder;
            // A file past the first 100 has no entry, because its id would fall into the next
            // folder's block.
            for (size_t j = 0; j < fileItems.size() && j < 100; ++j)
                folder.addItem(kHitFileMenuBase + 100 * int(f) + int(j), fileItems[j].m_Text.GetJuceString());
            folders.addSubMenu(folderItems[f].m_Text.GetJuceString(), folder, true);
        }
    }
    menu.addSubMenu("Insert Hit File", folders, CanInsertHitFile());
}

void SJuceTimelineView::AddMoodSubmenu(juce::PopupMenu& menu)
{
    // Unless exactly one mood point is selected the submenu is left out, while the other submenus
    // are still added when empty or disabled.
    const SMixParam* point = GetSingleSelectedMoodPoint();
    if (point == nullptr)
        return;
    // Kept in a member because the choice arrives after the menu has closed: ChangeMoodFromMenu
    // takes the mix by index from this list, not from a new one.
    m_moodMixes.clear();
    point->GetMixes(m_moodMixes);
    juce::PopupMenu moods;
    // A custom mix ticks none of the presets, even if GetPreset matches one.
    const bool custom = point->IsCustomMix();
    size_t i = 0;
    for (; i < m_moodMixes.size() && kMoodMenuBase + int32_t(i) < kVariationMenuBase; ++i)
        moods.addItem(kMoodMenuBase + int(i), m_moodMixes[i].GetName().GetJuceString(), true,
                      !custom && point->GetPreset() == uint32_t(i));
    // The custom mix goes behind the presets, ticked. With 5 presets it has index 5, which
    // ChangeMoodFromMenu rejects, so choosing it leaves the mood as it is.
    if (custom && kMoodMenuBase + int32_t(m_moodMixes.size()) < kVariationMenuBase)
        moods.addItem(kMoodMenuBase + int(m_moodMixes.size()), point->GetName().GetJuceString(), true, true);
    menu.addSubMenu("Change Mood", moods, true);
}

void SJuceTimelineView::AddVariationSubmenu(juce::PopupMenu& menu)
{
    juce::PopupMenu variations;
    int32_t versions = 0;
    STNRCommandController* commands = Commands();
    SSeqElementVantrel* element = commands != nullptr ? commands->GetSingleSelectedVantrelElement() : nullptr;
    // Without such an element or its source file, versions stays 0 and the submenu is added empty
    // and disabled.
    if (element != nullptr && element->GetSourceFile() != nullptr) {
        versions = element->GetNumOfVersions();
        const int32_t current = element->GetVersionIndex();
        for (int32_t i = 0; i < versions && kVariationMenuBase + i < kMenuIdsEnd; ++i)
            variations.addItem(kVariationMenuBase + i, element->GetNthVersionName(i).GetJuceString(), true,
                               i == current);
        // The custom variation takes the index after the last version: with 4 versions they are 0
        // to 3 and it is 4, ticked when GetVersionIndex returns 4. Here, unlike the custom mood,
        // choosing it is passed on.
        if (element->HasCustomVariation() && kVariationMenuBase + versions < kMenuIdsEnd) {
            SString info;
            element->GetCustomVariationInfo(info);
            variations.addItem(kVariationMenuBase + versions, info.GetJuceString(), true, versions == current);
        }
    }
    menu.addSubMenu("Change Variation", variations, versions > 0);
}

bool SJuceTimelineView::CanInsertHitFile()
{
    STNRCommandController* commands = Commands();
    if (commands == nullptr)
        return false;
    const SElementVector selected = commands->SelectedElementsNow();
    // Two cases allow an insert: an empty selection, where the hit file goes to the press point,
    // and a single hit file element, whose file is exchanged. InsertHitFileFromMenu makes the same
    // split.
    if (selected.empty())
        return true;
    return selected.size() == 1 && selected.front()->GetSourceFile() != nullptr && selected.front()->IsHitFile();
}

const SMixParam* SJuceTimelineView::GetSingleSelectedMoodPoint()
{
    const StTNRFreshSummary fresh(&m_documentData);
    const SConstParamVector& mixes = m_documentData.GetSelectedMixes();
    // Null unless exactly one mix is selected and it is an SMixParam. The pointer is borrowed from
    // the document's selection, so callers use it at once and do not keep it.
    return mixes.size() == 1 ? dynamic_cast<const SMixParam*>(mixes.front().get()) : nullptr;
}

void SJuceTimelineView::InsertOpenFileFromMenu(int32_t index)
{
    SSoundFileVector open;
    if (const SSoundFileMgr* manager = SSoundFileMgr::Get())
        manager->GetDisplaySoundFilesVector(open);
    // The list may have changed while the menu was open, so the index, the entry and the file on
    // disk are tested before use.
    if (index < 0 || size_t(index) >= open.size() || open[size_t(index)] == nullptr ||
        !open[size_t(index)]->GetFile().Exists())
        return;
    ViewController().OnSoundFileMenu(open[size_t(index)].get(), m_elements.GetPressPoint());
}

void SJuceTimelineView::InsertHitFileFromMenu(int32_t index)
{
    const SSoundFileMgr* manager = SSoundFileMgr::Get();
    STNRCommandController* commands = Commands();
    if (manager == nullptr || commands == nullptr || index < 0)
        return;
    std::vector<SMenuItemInfo> folders;
    manager->GetHitFileFolderMenuItems(folders);
    // Undoes the numbering of AddHitFileSubmenu: index 312 is folder 3, file 12.
    const size_t f = size_t(index / 100);
    if (f >= folders.size())
        return;
    std::vector<SMenuItemInfo> files;
    manager->GetHitFilesMenuItems(folders[f].m_Text, files);
    const size_t j = size_t(index % 100);
    if (j >= files.size())
        return;
    // The selection is read anew, as it can differ from the one the menu was built for. With more
    // than one element selected nothing happens.
    const SElementVector selected = commands->SelectedElementsNow();
    if (selected.empty())
        ViewController().OnHitFileMenuItem(folders[f].m_Text, files[j].m_Text, m_elements.GetPressPoint());
    else if (selected.size() == 1)
        commands->ChangeSelectedHitFile(folders[f].m_Text, files[j].m_Text);
}

void SJuceTimelineView::ChangeMoodFromMenu(int32_t index)
{
    const SMixParam* point = GetSingleSelectedMoodPoint();
    STNRCommandController* commands = Commands();
    if (point == nullptr || commands == nullptr || index < 0 || size_t(index) >= m_moodMixes.size())
        return;
    // The index doubles as the preset number, the same one AddMoodSubmenu compares with GetPreset
    // for the tick.
    commands->SetMixLayer(*point, uint32_t(index), m_moodMixes[size_t(index)], false);
}

void SJuceTimelineView::ChangeVariationFromMenu(int32_t index)
{
    STNRCommandController* commands = Commands();
    SSeqElementVantrel* element = commands != nullptr ? commands->GetSingleSelectedVantrelElement() : nullptr;
    if (element == nullptr || index < 0 || element->GetSourceFile() == nullptr)
        return;
    // An index past the versions (and the custom variation) is ignored.
    const int32_t entries = element->GetNumOfVersions() + (element->HasCustomVariation() ? 1 : 0);
    // The custom variation counts as one more entry: with 4 versions and a custom one, 4 passes
    // and 5 does not.
    if (index < entries)
        commands->SetVariationOnElement(*element, index);
}
