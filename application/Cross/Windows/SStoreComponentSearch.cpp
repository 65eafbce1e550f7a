// The store panel's searches: set-up, scopes, filters, free text, history,
// category, likeness and tempo searches, the shown cue and the table's keys.
#include "SStoreComponent.h"

#include "SAccountMgr.h"
#include "SAppPrefs.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SImage.h"
#include "SInspectorComponent.h"
#include "SInspectorStoreComponent.h"
#include "SLibraryMgr.h"
#include "SLogFile.h"
#include "SMarkersComponent.h"
#include "SMasterWindow.h"
#include "SStatusBarComponent.h"
#include "SUserPrefs.h"

namespace {

// Raises a flag for its life and restores the previous value.
class StStoreUpdating {
public:
    // Uses may be nested: an inner one finds the flag raised and puts back true, so the outermost
    // alone lowers it. RunSearch depends on this, as ShowResults raises the flag again inside it.
    explicit StStoreUpdating(bool& flag) : m_Flag(flag), m_bPrevious(flag) { m_Flag = true; }
    ~StStoreUpdating() { m_Flag = m_bPrevious; }
    // A copy would write the old value back a second time, at its own end.
    StStoreUpdating(const StStoreUpdating&) = delete;
    StStoreUpdating& operator=(const StStoreUpdating&) = delete;

private:
    bool& m_Flag;
    bool m_bPrevious;
};

// Fills a list with (text, id + 1) items and selects the wanted id; the first
// entry when it is missing, "---" (id 1) when the list is empty. Answers the
// id selected, 0 for an empty list.
long StoreFillList(juce::ComboBox& box, const SNameIdList& entries, long wanted, bool& found)
{
    // Nothing in here notifies, so filling a list cannot start a search through comboBoxChanged.
    box.clear(juce::dontSendNotification);
    found = false;
    if (entries.empty()) {
        box.addItem("---", 1);
        box.setSelectedId(1, juce::dontSendNotification);
        return 0;
    }
    for (const auto& [text, id] : entries) {
        // JUCE keeps id 0 for "nothing selected", so an entry with id 0 becomes item 1.
        // comboBoxChanged takes the 1 off again.
        box.addItem(text.GetJuceString(), int(id + 1));
        if (id == wanted)
            found = true;
    }
    // Callers pass -1 when they have no wish and want the first entry.
    const long chosen = found ? wanted : entries.front().second;
    box.setSelectedId(int(chosen + 1), juce::dontSendNotification);
    return chosen;
}

} // namespace

// ---- Set-up ---------------------------------------------------------------------

void SStoreComponent::Initialize()
{
    // Start-up runs in a fixed order: the flags are copied from the controller, the lists are
    // filled and searched once, and then the panel is put into its state without a cue. The flags
    // come first because the settings menu takes its ticks from them.
    SLogFile::Get()->Log("Store window initialize...");
    m_tempesto.SetNotification(this);
    m_bJukeboxPlayback = m_tempesto.IsJukeboxMode();
    m_bPreviewWithTimeline = m_tempesto.GetPreviewWithTimeline();
    m_bLoopingVariations = m_tempesto.GetLooping();
    m_bUseOriginalLength = m_tempesto.IsLengthChangeable();
    SetUpSearch();
    AppModeChanged();
    UpdateControls(false);
    // Follows SetUpSearch, so that the searches made while setting up are not left in the history.
    m_tempesto.ClearSearches();
    m_tempesto.SetNotification(this);
    // Also switches off the sensory items that need a shown cue.
    ClearShownCue();
    RefreshActionButton();
    resized();
}

// The table model gets its panel, results and table before the first search, because ShowResults
// sorts through it. Scopes come before the filter types, and types before values, as each step
// reads the one before.
void SStoreComponent::SetUpSearch()
{
    m_tableModel.SetPanel(this);
    m_tableModel.SetResults(&m_results);
    m_tableModel.SetTable(&m_table);
    m_lengthEdit.SetTime(m_defaultLength);
    m_appliedLength = m_defaultLength;
    BuildScopeBoxes();
    // The stored types are only wishes: FillFilterTypes puts the first type on offer in place of
    // one that the scopes do not have.
    m_eFilter1Type = eQueryCueType(SUserPrefs::Get()->GetSearch1Type());
    m_eFilter2Type = eQueryCueType(SUserPrefs::Get()->GetSearch2Type());
    m_table.getHeader().setSortColumnId(SStoreTableModel::kColumnName, true);
    FillFilterTypes(true);
    FillFilterTypes(false);
    // Each value list is read after a search narrowed just as far as the level above it: scopes
    // alone for filter 1, scopes and filter 1 for filter 2. The full search comes last.
    // ApplyScopes and comboBoxChanged keep the same order.
    m_tempesto.GetCues(m_scopeIds, kQueryNone, 0, kQueryNone, 0);
    FillFilter1Values(-1);
    m_tempesto.GetCues(m_scopeIds, m_eFilter1Type, m_nFilter1Value, kQueryNone, 0);
    FillFilter2Values(-1);
    SearchByFilters();
}

// Both must hold: the app is a consumer app, and its user has consumer cues shown.
bool SStoreComponent::IsConsumerScope() const
{
    return SAppPrefs::Get()->GetConsumerApp() && SUserPrefs::Get()->GetShowConsumerCues();
}

// Puts one check box and label per scope in steps of 20 from y = 50, so the third stands at 90.
// The ids of the ticked ones are collected along the way, which spares a call to ApplyScopes
// during set-up.
void SStoreComponent::BuildScopeBoxes()
{
    std::vector<SStringIDValueContainer> scopes;
    SLibraryMgr::Get()->GetScopeValues(scopes);
    int y = 50;
    for (const SStringIDValueContainer& scope : scopes) {
        auto box = std::make_unique<SScopeCheckBox>();
        box->m_button.setBounds(14, y, 16, 16);
        SImage::SetupCheckboxImages(box->m_button);
        box->m_button.addListener(this);
        box->m_button.setToggleState(scope.on, juce::dontSendNotification);
        addAndMakeVisible(box->m_button);
        box->m_label.setText(scope.label.GetJuceString(), juce::dontSendNotification);
        box->m_label.setBounds(30, y - 1, 175, 16);
        addAndMakeVisible(box->m_label);
        box->m_nScopeID = scope.id;
        if (scope.on)
            m_scopeIds.push_back(scope.id);
        // addAndMakeVisible does not take ownership; m_scopeBoxes keeps the button and label
        // alive. The move hands over the pointer alone, so the addresses the panel holds stay
        // valid.
        m_scopeBoxes.push_back(std::move(box));
        y += 20;
    }
    // This scope has no check box and follows the preferences, so it is added by hand.
    if (IsConsumerScope())
        m_scopeIds.push_back(kScopeConsumer);
}

// Reads the ticks and renews what depends on them: types, values and results. Both value lists
// fall back to their first entry; a caller that wants to keep a choice must restore it, as
// ShowProLicensesClicked does.
void SStoreComponent::ApplyScopes()
{
    m_scopeIds.clear();
    for (const auto& box : m_scopeBoxes)
        if (box->m_button.getToggleState())
            m_scopeIds.push_back(box->m_nScopeID);
    if (IsConsumerScope())
        m_scopeIds.push_back(kScopeConsumer);
    FillFilterTypes(true);
    FillFilterTypes(false);
    m_tempesto.GetCues(m_scopeIds, kQueryNone, 0, kQueryNone, 0);
    FillFilter1Values(-1);
    m_tempesto.GetCues(m_scopeIds, m_eFilter1Type, m_nFilter1Value, kQueryNone, 0);
    FillFilter2Values(-1);
    // The markers panel's tempo search, while it is on with a chosen tempo,
    // takes the place of the search.
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    // Null without a window, without the panel or for a panel of another type; the normal search
    // runs then.
    auto* markers =
        window != nullptr ? dynamic_cast<SMarkersComponent*>(window->GetPanel(SMasterWindow::kPanelMarkers)) : nullptr;
    if (markers != nullptr && markers->IsTempoSearchOn() && markers->HasSelectedTempo()) {
        float tempo = 0.0f;
        STime start;
        STime length;
        markers->GetSelectedTempoAndRange(tempo, start, length);
        m_tempesto.SelectSearchUsingTempo(tempo, start, length);
    } else {
        RunSearch();
    }
    resized();
}

// Filter 2's types depend on filter 1's type, so the call with true has to come first when both
// are filled. The member is read as the wish and overwritten with the type really selected, which
// is 0 for an empty list.
void SStoreComponent::FillFilterTypes(bool first)
{
    SNameIdList types;
    if (first)
        SLibraryMgr::Get()->GetSearch1Types(m_scopeIds, types);
    else
        SLibraryMgr::Get()->GetSearch2Types(m_scopeIds, m_eFilter1Type, types);
    eQueryCueType& wanted = first ? m_eFilter1Type : m_eFilter2Type;
    bool found = false;
    wanted = eQueryCueType(StoreFillList(first ? m_filter1Box : m_filter2Box, types, long(wanted), found));
}

void SStoreComponent::FillFilter1Values(long wanted)
{
    // RestoreSearch passes m_nFilter1Value itself. That works because wanted is a copy; a
    // reference would be zeroed here before it is used.
    m_nFilter1Value = 0;
    SNameIdList values;
    m_tempesto.GetSearch1Values(m_eFilter1Type, values);
    bool found = false;
    m_nFilter1Value = StoreFillList(m_filter1ValueBox, values, wanted, found);
}

// Reads filter 1's type and value too, so both must be settled before the call.
void SStoreComponent::FillFilter2Values(long wanted)
{
    m_nFilter2Value = 0;
    SNameIdList values;
    m_tempesto.GetSearch2Values(m_eFilter1Type, m_nFilter1Value, m_eFilter2Type, values);
    bool found = false;
    m_nFilter2Value = StoreFillList(m_filter2ValueBox, values, wanted, found);
}

// ---- Searches -------------------------------------------------------------------

void SStoreComponent::RunSearch()
{
    // Taken before the search, because ShowResults clears the shown cue when nothing is found.
    const long shown = m_shownCue.GetID();
    {
        StStoreUpdating updating(m_bUpdating);
        if (!m_searchText.IsEmpty())
            SearchByText(m_searchText);
        else
            SearchByFilters();
    }
    const int row = m_tableModel.FindRowOfCue(shown);
    // The cue shown before stays shown if it is among the new results; otherwise the panel is
    // emptied and no other row is chosen.
    if (shown <= 0 || row < 0) {
        ClearShownCue();
        return;
    }
    StStoreUpdating updating(m_bUpdating);
    SelectRow(row);
    ShowRow(row, true);
}

// Searches by text and scopes alone, so both value lists go back to their first entry, silently,
// to keep comboBoxChanged from starting a search by filters.
void SStoreComponent::SearchByText(const SString& text)
{
    UpdateHistoryButtons();
    if (m_filter1ValueBox.getNumItems() > 0)
        m_filter1ValueBox.setSelectedItemIndex(0, juce::dontSendNotification);
    if (m_filter2ValueBox.getNumItems() > 0)
        m_filter2ValueBox.setSelectedItemIndex(0, juce::dontSendNotification);
    const juce::String juceText = text.GetJuceString();
    // SearchLikeCue writes such a text, for example "L 123" for cue 123. Column id 0 means "no
    // sort column" in JUCE, so ShowResults leaves the order as it was delivered.
    if (juceText.startsWith("L ") || juceText.startsWith("l "))
        m_table.getHeader().setSortColumnId(0, true); // the library's order
    m_tempesto.GetCuesFromString(text, m_scopeIds);
    ShowResults();
}

void SStoreComponent::SearchByFilters()
{
    UpdateHistoryButtons();
    m_tempesto.GetCues(m_scopeIds, m_eFilter1Type, m_nFilter1Value, m_eFilter2Type, m_nFilter2Value);
    ShowResults();
}

// Turns the controller's id list into m_results and sorts it by the header's column. The searches
// have to fill that list before they call this.
void SStoreComponent::ShowResults()
{
    const SCueIdList* ids = m_tempesto.GetCueSubList();
    SUICueLibrary* library = SLibraryMgr::Get()->GetUILibrary();
    // The former results stay on show when there is no list or no library.
    if (ids == nullptr || library == nullptr)
        return;
    m_results.clear();
    library->GetCuesFromIds(*ids, m_results);
    {
        StStoreUpdating updating(m_bUpdating);
        m_table.deselectAllRows();
        const juce::TableHeaderComponent& header = m_table.getHeader();
        // The header has not changed, so it does not report a sort by itself; the new rows are
        // sorted by hand before the table reads them.
        m_tableModel.sortOrderChanged(header.getSortColumnId(), header.isSortedForwards());
        m_table.updateContent();
    }
    m_table.repaint();
    UpdateCountLabel();
    if (m_results.empty())
        ClearShownCue();
}

void SStoreComponent::UpdateCountLabel()
{
    const size_t count = m_results.size();
    m_countLabel.setText(juce::String(count) + (count == 1 ? " item." : " items."), juce::dontSendNotification);
}

// RunSearch decides by m_searchText and not by the box, so both are emptied. A typing delay still
// running is stopped too, or it would start one more search.
void SStoreComponent::ClearSearchBox()
{
    m_searchText = SString();
    StStoreUpdating updating(m_bUpdating);
    m_searchBox.clear();
    StopTimer(kTimerTyping);
}

// Sets filter 1 to the category and value and leaves filter 2 at its first entry. The text has to
// be cleared before RunSearch, which would otherwise repeat the text search.
void SStoreComponent::SearchByCategory(eQueryCueType category, long value)
{
    m_eFilter1Type = category;
    FillFilterTypes(true);
    m_tempesto.GetCues(m_scopeIds, kQueryNone, 0, kQueryNone, 0);
    FillFilter1Values(value);
    ClearSearchBox();
    m_tempesto.GetCues(m_scopeIds, m_eFilter1Type, m_nFilter1Value, kQueryNone, 0);
    FillFilter2Values(-1);
    RunSearch();
}

// Saves the search in hand, so the user can go back to it, and runs the text "L " with the cue's
// id. The row selected afterwards is that of cueId, which need not be the cue shown before.
void SStoreComponent::SearchLikeCue(long cueId)
{
    m_tempesto.SaveSearch();
    StStoreUpdating updating(m_bUpdating);
    m_searchText = SString::Formatted(u"L %ld", cueId);
    m_searchBox.setText(m_searchText.GetJuceString(), true);
    // Drops a delay left from typing, which would otherwise search once more and replace this
    // selection.
    StopTimer(kTimerTyping);
    SearchByText(m_searchText);
    const int row = m_tableModel.FindRowOfCue(cueId);
    if (row < 0) {
        ClearShownCue();
        return;
    }
    SelectRow(row);
    ShowRow(row, true);
}

// Searches a text with the table sorted by tempo, then looks for a row that fits bpm. A found row
// is shown and played at once; without one the player stops.
void SStoreComponent::SearchByTempo(int bpm, const SString& text)
{
    m_tempesto.SaveSearch();
    StStoreUpdating updating(m_bUpdating);
    // Set before the search, since ShowResults takes the sort column from the header.
    m_table.getHeader().setSortColumnId(SStoreTableModel::kColumnTempo, true);
    m_searchText = text;
    m_searchBox.setText(text.GetJuceString(), false);
    SearchByText(text);
    const int row = m_tableModel.FindRowByTempo(bpm);
    if (row < 0) {
        // For empty results ShowResults has already cleared the cue, so only the case of results
        // without a fitting row is left.
        if (!m_results.empty())
            ClearShownCue();
        m_tempesto.StopPlaying();
    } else {
        SelectRow(row);
        ShowRow(row, true);
        m_tempesto.StartPlaying();
    }
    SBroadcast::Get()->BroadcastGlobal(kMsgPlayStateChanged, nullptr, nullptr);
}

// Does not save a history step; a caller that wants one must call SaveSearch before. RunSearch
// runs after the flag is back, and keeps the shown cue if it is found again.
void SStoreComponent::SearchForText(const SString& text)
{
    m_searchText = text;
    {
        StStoreUpdating updating(m_bUpdating);
        m_searchBox.setText(text.GetJuceString(), true);
    }
    StopTimer(kTimerTyping);
    RunSearch();
}

// Takes the item's number from 1 to 12, as in kStoreSensoryTexts. Items 2 to 5 move to another row
// of the present results, the others start a new search. SaveSearch runs only once it is clear
// that something will follow, so an item without effect leaves no step in the history.
void SStoreComponent::SensorySearch(int item)
{
    switch (item) {
    case 1:
        SearchLikeCue(m_shownCue.GetID());
        return;
    case 2:
    case 3:
    case 4:
    case 5: {
        int row = -1;
        {
            StStoreUpdating updating(m_bUpdating);
            // Items 2 and 3 go by tempo, 4 and 5 by intensity. The last argument is true for the
            // upward direction: item 2 is "Faster", item 4 "More Intense".
            row = item <= 3 ? m_tableModel.SelectByTempo(m_shownCue.GetTempoHigh(), item == 2)
                            : m_tableModel.SelectByIntensity(m_shownCue.GetIntensity(), item == 4);
        }
        if (row >= 0) {
            // Saved before ShowRow replaces the cue from which the step started.
            m_tempesto.SaveSearch();
            ShowRow(row, false);
        }
        return;
    }
    case 6:
        m_tempesto.SaveSearch();
        SearchByCategory(kQueryReleaseDate, 1);
        return;
    case 7:
        m_tempesto.SaveSearch();
        SearchByCategory(kQueryLibrary, m_shownCue.GetLibraryID());
        return;
    case 8:
    case 9:
    case 10: {
        // A cue can carry several ids; the search takes the first and does nothing when there are
        // none.
        std::vector<long> ids;
        if (item == 8)
            m_shownCue.GetComposerIDs(ids);
        else if (item == 9)
            m_shownCue.GetStylesIDs(ids);
        else
            m_shownCue.GetInstrumentIDs(ids);
        if (ids.empty())
            return;
        m_tempesto.SaveSearch();
        SearchByCategory(item == 8 ? kQueryComposer : (item == 9 ? kQueryStyle : kQueryInstrument), ids.front());
        return;
    }
    case 11:
    case 12: {
        const long id = item == 11 ? long(SLibraryMgr::IntensityToIntensityID(m_shownCue.GetIntensity()))
                                   : long(SLibraryMgr::TempoToTempoID(m_shownCue.GetTempoHigh()));
        // An id of 0 means that the cue's value matches no entry to search for.
        if (id == 0)
            return;
        m_tempesto.SaveSearch();
        SearchByCategory(item == 11 ? kQueryIntensity : kQueryTempo, id);
        return;
    }
    default:
        return;
    }
}

// ---- History --------------------------------------------------------------------

void SStoreComponent::UpdateHistoryButtons()
{
    m_prevSearchButton.setEnabled(m_tempesto.IsPreviousSearchAvailable());
    m_nextSearchButton.setEnabled(m_tempesto.IsNextSearchAvailable());
}

// Brings the panel in line with the search to which the controller has just moved. It shows the
// controller's id list and runs no search of its own, so the history is not disturbed by going
// through it.
void SStoreComponent::RestoreSearch()
{
    m_scopeIds = m_tempesto.GetCurrentScopeList();
    m_eFilter1Type = m_tempesto.GetCurrentSearch1Type();
    m_nFilter1Value = m_tempesto.GetCurrentSearch1Value();
    m_eFilter2Type = m_tempesto.GetCurrentSearch2Type();
    m_nFilter2Value = m_tempesto.GetCurrentSearch2Value();
    const long cueId = m_tempesto.GetCurrentSearchSelectedCueID();
    const SString text = m_tempesto.GetCurrentSearchText();
    {
        StStoreUpdating updating(m_bUpdating);
        for (const auto& box : m_scopeBoxes)
            box->m_button.setToggleState(std::find(m_scopeIds.begin(), m_scopeIds.end(), box->m_nScopeID) !=
                                             m_scopeIds.end(),
                                         juce::dontSendNotification);
        FillFilterTypes(true);
        FillFilterTypes(false);
        FillFilter1Values(m_nFilter1Value);
        FillFilter2Values(m_nFilter2Value);
        UpdateHistoryButtons();
        if (text.IsEmpty()) {
            m_searchText = SString();
            m_searchBox.clear();
        } else {
            m_searchText = text;
            m_searchBox.setText(text.GetJuceString(), false);
            // A text search leaves the filter values unused, so the lists show their first entry,
            // as in SearchByText.
            m_filter1ValueBox.setSelectedItemIndex(0, juce::dontSendNotification);
            m_filter2ValueBox.setSelectedItemIndex(0, juce::dontSendNotification);
        }
        // A delay still running from typing would start a search over the restored one.
        StopTimer(kTimerTyping);
    }
    ShowResults();
    // Selects the cue stored with the search, not the one shown before the step.
    const int row = m_tableModel.FindRowOfCue(cueId);
    if (row < 0) {
        ClearShownCue();
        return;
    }
    StStoreUpdating updating(m_bUpdating);
    SelectRow(row);
    SLibraryMgr::Get()->GetCueFromID(cueId, m_shownCue);
    m_table.scrollToEnsureRowIsOnscreen(row);
    // Forced, because the step can lead to the same cue, and the history and action buttons have
    // to be refreshed all the same.
    UpdateForShownCue(true);
}

// ---- The shown cue --------------------------------------------------------------

void SStoreComponent::SelectRow(int row)
{
    // Moves the table's selection and nothing more; callers load the cue with ShowRow. The
    // arguments let the table scroll to the row and drop any other selection.
    StStoreUpdating updating(m_bUpdating);
    m_table.selectRow(row, false, true);
}

// Makes the row's cue the shown one. A row out of range or an empty entry changes nothing. The cue
// is fetched from the library by its id, as the row holds another type than m_shownCue.
void SStoreComponent::ShowRow(int row, bool force)
{
    if (row < 0 || row >= int(m_results.size()) || m_results[size_t(row)] == nullptr)
        return;
    SLibraryMgr::Get()->GetCueFromID(m_results[size_t(row)]->GetID(), m_shownCue);
    m_table.scrollToEnsureRowIsOnscreen(row);
    UpdateForShownCue(force);
}

// Passes m_shownCue on to the inspector, the status bar, the buttons and the preview. The first
// two get it before the test for a repeated cue, so they are brought up to date even when the rest
// is skipped.
void SStoreComponent::UpdateForShownCue(bool force)
{
    if (SMasterWindow* window = SMasterWindow::GetMainWindow()) {
        if (SInspectorComponent* inspector = window->GetInspector())
            if (SInspectorStoreComponent* page = inspector->GetStorePage())
                page->SetCue(m_shownCue);
        if (SStatusBarComponent* bar = window->GetStatusBar())
            bar->UpdateAddUpgradeButton(m_shownCue);
    }
    const long id = m_shownCue.GetID();
    if (id > 0) {
        // Spares a reload when the selection did not really move: at the last row SelectNextRow
        // shows the same id again, without force, and ends here.
        if (!force && id == m_nLastShownCueID)
            return;
        UpdateHistoryButtons();
        RefreshActionButton();
        // "New Releases" (6) does not depend on the shown cue and keeps its state; the others
        // start from that cue's data.
        for (int item = 1; item <= 12; ++item)
            if (item != 6)
                m_sensoryItemEnabled[size_t(item)] = true;
        m_nLastShownCueID = id;
        LoadShownCue();
        return;
    }
    UpdateHistoryButtons();
    m_actionButton.setEnabled(false);
    for (int item = 1; item <= 12; ++item)
        if (item != 6)
            m_sensoryItemEnabled[size_t(item)] = false;
    AppModeChanged();
    UpdateControls(false);
}

void SStoreComponent::ClearShownCue()
{
    m_shownCue = SCueInfo();
    // Forgotten as well, or choosing the same cue again without force would count as a repeat and
    // not load it.
    m_nLastShownCueID = 0;
    {
        StStoreUpdating updating(m_bUpdating);
        m_table.deselectAllRows();
    }
    // The empty cue goes to the controller directly, because LoadShownCue returns early when no
    // cue is shown.
    m_tempesto.SetCueInfo(m_shownCue, m_lengthEdit.GetTime());
    UpdateForShownCue(false);
}

// Runs when kTimerSelect fires, by which time the results may have changed; a cue no longer among
// them clears the panel.
void SStoreComponent::SelectCueById(long cueId)
{
    const int row = m_tableModel.FindRowOfCue(cueId);
    if (row < 0) {
        ClearShownCue();
        return;
    }
    StStoreUpdating updating(m_bUpdating);
    SelectRow(row);
    ShowRow(row, true);
}

// Without a selection the table answers -1, so the step leads to row 0. At the last row the
// selection stays where it is.
void SStoreComponent::SelectNextRow()
{
    StStoreUpdating updating(m_bUpdating);
    const int row = m_table.getSelectedRow();
    if (row + 1 < int(m_results.size()))
        SelectRow(row + 1);
    if (m_table.getSelectedRow() >= 0)
        ShowRow(m_table.getSelectedRow(), false);
}

// Row 0 stays selected, and without a selection nothing happens.
void SStoreComponent::SelectPreviousRow()
{
    StStoreUpdating updating(m_bUpdating);
    const int row = m_table.getSelectedRow();
    if (row > 0)
        SelectRow(row - 1);
    if (m_table.getSelectedRow() >= 0)
        ShowRow(m_table.getSelectedRow(), false);
}

// In the kColumnLike column a double click turns the favourite mark round; in the others it starts
// the player.
void SStoreComponent::DoubleClickRow(int row, int columnId)
{
    if (row < 0 || row >= int(m_results.size()) || m_results[size_t(row)] == nullptr)
        return;
    if (columnId == SStoreTableModel::kColumnLike) {
        SCueInfo cue;
        if (SLibraryMgr::Get()->GetCueFromID(m_results[size_t(row)]->GetID(), cue) && cue.GetID() > 0)
            cue.SetFavorite(!cue.IsFavorite());
        // The changed mark can move the row when the table is sorted by it, so the rows are sorted
        // again before the repaint.
        StStoreUpdating updating(m_bUpdating);
        const juce::TableHeaderComponent& header = m_table.getHeader();
        m_tableModel.sortOrderChanged(header.getSortColumnId(), header.isSortedForwards());
        m_table.updateContent();
        m_table.repaint();
        return;
    }
    m_tempesto.StartPlaying();
    SBroadcast::Get()->BroadcastGlobal(kMsgPlayStateChanged, nullptr, nullptr);
}

// Asks the account manager what the button offers for the shown cue. The action is kept in
// m_eStoreAction for ActionButtonClicked, so this must run again whenever the cue, its ownership
// or the host changes. Without an account manager the button stays as it is.
void SStoreComponent::RefreshActionButton()
{
    SAccountMgr* account = SAccountMgr::Get();
    if (account == nullptr)
        return;
    SString text, tooltip;
    bool enabled = false;
    eTempestoAction action = kTempestoActionNone;
    account->GetStoreActionButtonState(m_shownCue, text, enabled, action, tooltip);
    m_bStoreActionEnabled = enabled;
    m_eStoreAction = long(action);
    m_actionButton.setEnabled(enabled);
    m_actionButton.setButtonText(text.GetJuceString());
    m_actionButton.setTooltip(tooltip.GetJuceString());
}

// The boxes are the source here: their labels, ids and ticks are put together again. An empty list
// is not written, so the stored scopes survive a panel that has no boxes.
void SStoreComponent::SaveScopes()
{
    std::vector<SStringIDValueContainer> scopes;
    for (const auto& box : m_scopeBoxes)
        scopes.push_back({SString(box->m_label.getText()), box->m_nScopeID, box->m_button.getToggleState()});
    if (!scopes.empty())
        SLibraryMgr::Get()->SetScopeValues(scopes);
}

// ---- Listeners ------------------------------------------------------------------

void SStoreComponent::SelectItemByText(juce::ComboBox& box, const juce::String& text)
{
    // The first match is selected with a notification that arrives later, so comboBoxChanged
    // handles it like a choice by the user. Without a match the box stays as it is.
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText(i) == text) {
            box.setSelectedItemIndex(i, juce::sendNotificationAsync);
            return;
        }
}

// Changing the licences refills the filter lists and loses the chosen values. They are remembered
// by text, because the ids are looked up in a new list. Item 1 counts as no choice: it is the
// entry with id 0, or the "---" of an empty list.
void SStoreComponent::ShowProLicensesClicked()
{
    juce::String filter1Text;
    if (m_filter1ValueBox.getSelectedId() > 1) {
        filter1Text = m_filter1ValueBox.getText();
        // Filter 2's text has to wait: its list is filled for the restored filter 1 only when that
        // box's notification reaches comboBoxChanged.
        if (m_filter2ValueBox.getSelectedId() > 1)
            m_pendingFilter2Text = m_filter2ValueBox.getText();
    }
    // Written before ApplyScopes, which reads the preference through IsConsumerScope.
    SUserPrefs::Get()->SetShowConsumerCues(!m_showProButton.getToggleState());
    ApplyScopes();
    if (filter1Text.isNotEmpty())
        SelectItemByText(m_filter1ValueBox, filter1Text);
    resized();
}

void SStoreComponent::buttonClicked(juce::Button* button)
{
    // Adds the search to the history and starts none, as typing does that itself after its delay.
    if (button == &m_searchButton) {
        m_tempesto.SaveSearch();
    } else if (button == &m_prevSearchButton) {
        // The controller moves first; RestoreSearch then reads its current search.
        m_tempesto.PreviousSearch();
        RestoreSearch();
    } else if (button == &m_nextSearchButton) {
        m_tempesto.NextSearch();
        RestoreSearch();
    } else if (button == &m_tapButton) {
        if (m_tempesto.TapButtonPressed())
            SearchByTempo(int(m_tempesto.GetTapTempo()), m_tempesto.GetTapTempoSearchString());
    } else if (button == &m_showProButton) {
        ShowProLicensesClicked();
    } else {
        // The scope boxes are created at run time and have no members of their own, so the list is
        // gone through to find the button.
        for (const auto& box : m_scopeBoxes)
            if (button == &box->m_button) {
                // Saved before ApplyScopes replaces the scopes and the results.
                m_tempesto.SaveSearch();
                ApplyScopes();
                return;
            }
        if (button == &m_advancedButton)
            ShowAdvancedMenu();
        else if (button == &m_settingsButton)
            ShowSettingsMenu();
        else if (button == &m_exportButton)
            ExportCue();
        else if (button == &m_actionButton)
            ActionButtonClicked();
    }
}

// A change renews only what lies below it: filter 1's type renews filter 2's types and both value
// lists, filter 1's value and filter 2's type renew filter 2's values, and filter 2's value just
// searches. The text is cleared each time, because RunSearch would prefer it to the filters.
void SStoreComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &m_filter1Box || box == &m_filter1ValueBox || box == &m_filter2Box || box == &m_filter2ValueBox) {
        m_tempesto.SaveSearch();
        // Takes off the 1 that StoreFillList added: item 6 is the entry with id 5.
        const long selected = box->getSelectedId() - 1;
        if (box == &m_filter1Box) {
            m_eFilter1Type = eQueryCueType(selected);
            FillFilterTypes(false);
            ClearSearchBox();
            m_tempesto.GetCues(m_scopeIds, kQueryNone, 0, kQueryNone, 0);
            FillFilter1Values(-1);
            m_tempesto.GetCues(m_scopeIds, m_eFilter1Type, m_nFilter1Value, kQueryNone, 0);
            FillFilter2Values(-1);
            RunSearch();
        } else if (box == &m_filter1ValueBox) {
            m_nFilter1Value = selected;
            ClearSearchBox();
            m_tempesto.GetCues(m_scopeIds, m_eFilter1Type, m_nFilter1Value, kQueryNone, 0);
            FillFilter2Values(-1);
            RunSearch();
            // Left by ShowProLicensesClicked and applied now that filter 2's list fits filter 1's
            // restored value. It is cleared so that a later change of filter 1 does not bring it
            // back.
            if (m_pendingFilter2Text.isNotEmpty()) {
                SelectItemByText(m_filter2ValueBox, m_pendingFilter2Text);
                m_pendingFilter2Text.clear();
            }
        } else if (box == &m_filter2Box) {
            m_eFilter2Type = eQueryCueType(selected);
            ClearSearchBox();
            m_tempesto.GetCues(m_scopeIds, m_eFilter1Type, m_nFilter1Value, kQueryNone, 0);
            FillFilter2Values(-1);
            RunSearch();
        } else {
            m_nFilter2Value = selected;
            ClearSearchBox();
            RunSearch();
        }
    }
    if (box == &m_variationBox)
        VariationChanged();
    else if (box == &m_moodBox)
        MoodChanged();
    resized();
}

// Each change starts the delay again, so a quickly typed word is searched once, kTypingDelayMs
// after its last letter. With m_bUpdating up the panel set the text itself and no search is due.
void SStoreComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor != &m_searchBox || m_bUpdating)
        return;
    m_searchText = SString(m_searchBox.getText());
    StopTimer(kTimerTyping);
    StartTimer(kTimerTyping, kTypingDelayMs);
}

// Return marks the search as a step of the history; the search itself comes from the typing delay.
// Losing the focus counts the same.
void SStoreComponent::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (&editor == &m_searchBox)
        m_tempesto.SaveSearch();
}

void SStoreComponent::textEditorFocusLost(juce::TextEditor& editor)
{
    textEditorReturnKeyPressed(editor);
}

// Works only with a selected row; false hands the key on. Space plays or stops, with Shift from
// the start; up and down move by one row, and letters jump to a name.
bool SStoreComponent::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    const int selected = m_table.getSelectedRow();
    if (selected < 0)
        return false;
    if (key.getKeyCode() == juce::KeyPress::spaceKey) {
        TogglePlay(key.getModifiers().isShiftDown());
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::upKey) {
        SelectPreviousRow();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey) {
        SelectNextRow();
        return true;
    }
    const juce::juce_wchar c = key.getTextCharacter();
    // Only the plain letters a to z are collected; digits, capitals and accented letters are
    // handed on.
    if (c < 'a' || c > 'z')
        return false;
    // Letters typed within kTypeAheadResetMs of each other add up: "b" and then "l" look for names
    // starting with "bl". Each letter starts the delay again, and its end clears the collected
    // text.
    m_typeAhead += juce::String::charToString(c);
    StopTimer(kTimerTypeAhead);
    StartTimer(kTimerTypeAhead, kTypeAheadResetMs);
    const int count = int(m_results.size());
    // From the row after the selected one, wrapping, up to the selected one.
    for (int step = 1; step < count; ++step) {
        // With 5 rows and row 3 selected, the steps 1 to 4 visit the rows 4, 0, 1 and 2. With
        // fewer than two results the loop does not run, so there is no division by zero.
        const int row = (selected + step) % count;
        const SUICueInfo* cue = m_results[size_t(row)].get();
        if (cue != nullptr && cue->GetName().GetJuceString().startsWithIgnoreCase(m_typeAhead)) {
            StStoreUpdating updating(m_bUpdating);
            SelectRow(row);
            ShowRow(row, false);
            break;
        }
    }
    // The letter counts as used even without a match, since it has been added to the collected
    // text.
    return true;
}

// The typing, type-ahead and select timers stop themselves and so act once per start. kTimerTick
// goes on and gives the controller its regular call.
void SStoreComponent::MultiTimerCallback(unsigned int timerId)
{
    switch (timerId) {
    case kTimerTyping:
        StopTimer(kTimerTyping);
        RunSearch();
        break;
    case kTimerTypeAhead:
        StopTimer(kTimerTypeAhead);
        m_typeAhead.clear();
        break;
    case kTimerTick:
        m_tempesto.OnPeriodicalAction();
        break;
    case kTimerSelect:
        // An id of 0 means that nothing is waiting; it is reset after use, so the same cue is not
        // selected twice.
        if (m_nPendingSelectCueID > 0) {
            SelectCueById(m_nPendingSelectCueID);
            m_nPendingSelectCueID = 0;
        }
        StopTimer(kTimerSelect);
        break;
    default:
        break;
    }
}
