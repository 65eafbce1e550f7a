/*
 * Runs a panel that lists the project's markers, turns the selected ones into a time range and
 * rates tempos against the markers inside it. SRangeEntry holds the range, the speed choice and
 * the ratings, and reaches the project through its controller; the panel passes user actions to it
 * and redraws from the two table models. Edits go out through the command controller, and the
 * tables follow when the marker track reports its change. A new selection has to set the range
 * before the tempos are refreshed. With no project open the lookups give null or empty results,
 * and the panel stays usable but empty.
 */
#include "SMarkersComponent.h"

#include "SApplicationController.h"
#include "SBitFlags.h"
#include "SColorScheme.h"
#include "SCueBeatInfo.h"
#include "SElementMarker.h"
#include "SImage.h"
#include "SMasterWindow.h"
#include "SProjectData.h"
#include "SSeqTrackEdit.h"
#include "SStoreComponent.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STNRTempestoController.h"

#include <algorithm>
#include <cmath>

namespace {

// The marker track's change bits that bring a new list: elements added,
// removed or changed, and the target range.
constexpr uint32_t kMarkersPanelListBits = 0x1 | 0x2 | 0x4 | 0x20;
// The selection changed.
constexpr uint32_t kMarkersPanelSelectionBit = 0x10;

// A null controller gives null, so callers need one test for both a missing project and a missing
// command controller.
STNRCommandController* MarkersPanelCommands(STNRProjectController* controller)
{
    return controller != nullptr ? controller->GetTNRCommandController() : nullptr;
}

} // namespace

// ---- SRangeEntry ------------------------------------------------------------------------

SSeqTrackEdit* SMarkersComponent::SRangeEntry::GetMarkerTrack() const
{
    // The cast gives null when the master track is of another kind. Callers look the track up for
    // each use and store no pointer to it, so a document switch leaves none behind.
    SProjectData* project = m_pController != nullptr ? m_pController->GetProjectData() : nullptr;
    return project != nullptr ? dynamic_cast<SSeqTrackEdit*>(project->GetMasterMarkerTrack().get()) : nullptr;
}

SElementVector SMarkersComponent::SRangeEntry::GetMarkers() const
{
    // Without a track the vector stays empty, so callers can loop over the result without a test.
    SElementVector markers;
    if (SSeqTrackEdit* track = GetMarkerTrack())
        track->GetElements(markers, SElementBase::kMarkerElement, SSeqTrackBase::kAnyTrack);
    return markers;
}

SElementVector SMarkersComponent::SRangeEntry::GetSelectedMarkers() const
{
    SElementVector markers;
    if (SSeqTrackEdit* track = GetMarkerTrack())
        track->GetElements(markers, SElementBase::kMarkerElement, SSeqTrackBase::kSelectedTrack);
    return markers;
}

bool SMarkersComponent::SRangeEntry::AddMarkerAtPlayhead()
{
    STNRCommandController* commands = MarkersPanelCommands(m_pController);
    return commands != nullptr && commands->AddMarkerAtPlayhead(0);
}

bool SMarkersComponent::SRangeEntry::CanAddMarker() const
{
    STNRCommandController* commands = MarkersPanelCommands(m_pController);
    return commands != nullptr && commands->CanAddMarker();
}

bool SMarkersComponent::SRangeEntry::DeleteMarker(const SElementPtr& marker)
{
    STNRCommandController* commands = MarkersPanelCommands(m_pController);
    // The marker is tested before the call, so a null marker gives false and never reaches the
    // command controller. The table is not touched here; it reloads when OnTrackChanged hears of
    // the change. The rename, move and type methods work the same way.
    return commands != nullptr && marker && commands->DeleteMarker(marker);
}

bool SMarkersComponent::SRangeEntry::RenameMarker(const SElementPtr& marker, const SString& name)
{
    STNRCommandController* commands = MarkersPanelCommands(m_pController);
    return commands != nullptr && marker && commands->RenameMarker(marker, name);
}

bool SMarkersComponent::SRangeEntry::MoveMarker(const SElementPtr& marker, const STime& start)
{
    STNRCommandController* commands = MarkersPanelCommands(m_pController);
    return commands != nullptr && marker && commands->MoveMarker(marker, start);
}

bool SMarkersComponent::SRangeEntry::SetMarkerType(const SElementPtr& marker, int32_t type)
{
    STNRCommandController* commands = MarkersPanelCommands(m_pController);
    return commands != nullptr && marker && commands->SetMarkerType(marker, type);
}

void SMarkersComponent::SRangeEntry::LocateMarker(const SElementPtr& marker)
{
    if (STNRCommandController* commands = MarkersPanelCommands(m_pController); commands != nullptr && marker)
        commands->PlayheadLocateAbsolute(marker->GetStart(), true, true);
}

// Two different markers give the span between them, and a null first marker gives the range 0 to
// 0. A single marker is extended forward: with markers at 10, 20, 30 and 40, where only the one at
// 30 has type 2, selecting the one at 10 gives 9.99 to the end of the marker at 30. With no type 2
// after it, the range runs to the end of the marker at 40.
void SMarkersComponent::SRangeEntry::SetRangeFromMarkers(const SElementPtr& first, const SElementPtr& last)
{
    if (!first) {
        SetRange(STime(0.0), STime(0.0));
        return;
    }
    SElementPtr end = last;
    if (!end || end == first) {
        // One marker: on to the next "Music Out" marker, else the last one.
        const SElementVector markers = GetMarkers();
        // This stays the end when no marker follows, so the last marker gives a range around
        // itself alone.
        end = first;
        bool after = false;
        for (const SElementPtr& marker : markers) {
            if (after) {
                end = marker;
                const auto* typed = dynamic_cast<const SElementMarker*>(marker.get());
                if (typed != nullptr && typed->GetMarkerType() == 2)
                    break;
            }
            // Updated after the test above, so the first marker cannot end its own range, even
            // when it has type 2 itself.
            after = after || marker == first;
        }
    }
    // Starting 0.01 early puts the first marker inside the range and not on its edge, so a marker
    // at 12.00 gives a start of 11.99.
    SetRange(first->GetStart() - STime(0.01), end->GetEnd());
}

void SMarkersComponent::SRangeEntry::SetRange(const STime& start, const STime& end)
{
    // The range is kept even without a track, since CalculateTempos and SearchByTempo read it from
    // here. The target range is among the changes that OnTrackChanged answers with RefreshMarkers,
    // so that method must not lead back to this one, or the two would call each other without end.
    m_Range = SRangeTime(start, end);
    if (SSeqTrackEdit* track = GetMarkerTrack())
        track->SetTargetRange(m_Range);
}

// The index is the speed box's item id less one. The default covers "All", whose upper limit of
// 200 lies below the 240 of "Fast".
void SMarkersComponent::SRangeEntry::GetSpeedRange(int32_t index, float& low, float& high)
{
    switch (index) {
    case 1:
        low = 140.0f;
        high = 240.0f;
        break;
    case 2:
        low = 80.0f;
        high = 140.0f;
        break;
    case 3:
        low = 40.0f;
        high = 80.0f;
        break;
    default:
        low = 40.0f;
        high = 200.0f;
        break;
    }
}

const STempoRatings& SMarkersComponent::SRangeEntry::CalculateTempos()
{
    // Cleared first, so that each early return below leaves an empty list and not the ratings of
    // an earlier range. The returned reference is to this member, and the next call changes its
    // contents.
    m_Ratings.clear();
    SSeqTrackEdit* track = GetMarkerTrack();
    if (track == nullptr)
        return m_Ratings;
    SElementVector inside;
    track->GetElements(inside, SElementBase::kMarkerElement, SSeqTrackBase::kAnyTrack, m_Range);
    SCueBeatInfo series;
    for (const SElementPtr& marker : inside) {
        const auto* typed = dynamic_cast<const SElementMarker*>(marker.get());
        // A marker of type 2 weighs twice as much as the others in the analysis.
        const float weight = typed != nullptr && typed->GetMarkerType() == 2 ? 2.0f : 1.0f;
        series.Add(SCueBeat(marker->GetStart().GetDoubleValue(), weight, 1.0f));
    }
    // One beat has no distance to another, so there is no tempo to derive from it.
    if (series.size() < 2)
        return m_Ratings;
    float low = 0.0f;
    float high = 0.0f;
    GetSpeedRange(m_SpeedIndex, low, high);
    SBeatCalculator calculator(60.0f);
    calculator.AnalyzeSeriesForBpm(series, m_Ratings, low, high, 1.0f);
    return m_Ratings;
}

float SMarkersComponent::SRangeEntry::GetBestRating() const
{
    // Takes the first entry as the best, as GetLowestRating takes the last as the lowest, so both
    // depend on the order in which the calculator leaves the list. An empty list gives the span 0
    // to 10.
    return m_Ratings.empty() ? 10.0f : m_Ratings.front().m_Score;
}

float SMarkersComponent::SRangeEntry::GetLowestRating() const
{
    if (m_Ratings.empty())
        return 0.0f;
    const float last = m_Ratings.back().m_Score;
    // Puts the floor 2 below the last score, unless that would bring it to 0 or less: 5.0 gives
    // 3.0, while 1.5 and 2.0 are returned unchanged.
    return last > 2.0f ? last - 2.0f : last;
}

// Shows the store, moves the playhead to the range's start and then starts the search, which takes
// the range as a start and a length, not as a start and an end. Each step has its own null test,
// so the playhead still moves when there is no main window.
void SMarkersComponent::SRangeEntry::SearchByTempo(float tempo, bool focus)
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (window != nullptr)
        window->ShowStoreTab(focus);
    if (STNRCommandController* commands = MarkersPanelCommands(m_pController))
        commands->PlayheadLocateAbsolute(m_Range.GetStart(), true, true);
    if (SStoreComponent* store = window != nullptr ? window->GetStorePanel() : nullptr)
        store->GetTempesto().SelectSearchUsingTempo(tempo, m_Range.GetStart(), m_Range.GetEnd() - m_Range.GetStart());
}

// ---- The panel --------------------------------------------------------------------------

SMarkersComponent::SMarkersComponent()
{
    setWantsKeyboardFocus(true);
    // This already calls resized(), before any child has been added. That works because resized()
    // only places members, which all exist by now.
    setSize(400, 400);

    m_TitleBackground.setFill(juce::FillType(kDarkBackgroundColor));
    addAndMakeVisible(m_TitleBackground);
    m_Title.setText("Markers", juce::dontSendNotification);
    m_Title.setColour(juce::Label::textColourId, kBrightTextColor);
    addAndMakeVisible(m_Title);

    m_MarkersTable.setModel(&m_MarkersModel);
    m_MarkersTable.setOutlineThickness(1);
    m_MarkersTable.setMultipleSelectionEnabled(true);
    juce::TableHeaderComponent& header = m_MarkersTable.getHeader();
    constexpr int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    // The numbers after each column id are its width, minimum and maximum. "Type" is fixed at 90,
    // and the columns stretch to fill the table, so "Name" with its maximum of 1000 takes up most
    // of a wider panel.
    header.addColumn("  ", SMarkersTableModel::kColumnRange, 25, 20, 30, flags);
    header.addColumn("Time", SMarkersTableModel::kColumnTime, 85, 70, 100, flags);
    header.addColumn("Name", SMarkersTableModel::kColumnName, 120, 60, 1000, flags);
    header.addColumn("Type", SMarkersTableModel::kColumnType, 90, 90, 90, flags);
    header.setStretchToFitActive(true);
    header.setPopupMenuActive(false);
    addAndMakeVisible(m_MarkersTable);

    SImage::SetupSVGButton(UI_MarkerAddBtn, m_AddButton);
    m_AddButton.setTooltip("Add marker at playhead position");
    SImage::SetupSVGButton(UI_MarkerRemoveBtn, m_RemoveButton);
    m_RemoveButton.setTooltip("Remove selected marker");
    for (juce::Button* button :
         {static_cast<juce::Button*>(&m_AddButton), static_cast<juce::Button*>(&m_RemoveButton)}) {
        button->addListener(this);
        // The buttons take no keyboard focus, so a click on one leaves the focus where it was.
        button->setWantsKeyboardFocus(false);
        button->setMouseClickGrabsKeyboardFocus(false);
        addAndMakeVisible(button);
    }
    m_Hint.setText("Select markers to define spotting range for Tempo Calculator", juce::dontSendNotification);
    m_Hint.setFont(juce::Font(14.0f, juce::Font::plain));
    addAndMakeVisible(m_Hint);

    // The tempo calculator.
    m_TempoTitle.setText("Tempo Calculator", juce::dontSendNotification);
    addAndMakeVisible(m_TempoTitle);
    m_TempoLabel.setText("--", juce::dontSendNotification);
    addAndMakeVisible(m_TempoLabel);
    // Item ids start at 1 because JUCE uses 0 for "nothing selected". SetSpeedFilter subtracts the
    // one again, so "Fast" with id 2 becomes index 1, which is 140 to 240.
    m_SpeedBox.addItem("All", 1);
    m_SpeedBox.addItem("Fast", 2);
    m_SpeedBox.addItem("Moderate", 3);
    m_SpeedBox.addItem("Slow", 4);
    m_SpeedBox.setSelectedId(1, juce::dontSendNotification);
    m_SpeedBox.addListener(this);
    m_SpeedBox.setWantsKeyboardFocus(false);
    addAndMakeVisible(m_SpeedBox);
    m_TempoTable.setModel(&m_TempoModel);
    m_TempoTable.setOutlineThickness(1);
    m_TempoTable.setMultipleSelectionEnabled(false);
    juce::TableHeaderComponent& tempoHeader = m_TempoTable.getHeader();
    tempoHeader.addColumn("Tempo", STempoTableModel::kColumnTempo, 50, 40, 80, flags);
    tempoHeader.addColumn("Rating", STempoTableModel::kColumnRating, 150, 50, 1000, flags);
    tempoHeader.setStretchToFitActive(true);
    tempoHeader.setPopupMenuActive(false);
    addAndMakeVisible(m_TempoTable);
    constexpr int kTempoSearchRadioGroup = 19;
    m_OnButton.setConnectedEdges(juce::Button::ConnectedOnRight);
    m_OffButton.setConnectedEdges(juce::Button::ConnectedOnLeft);
    for (juce::TextButton* button : {&m_OnButton, &m_OffButton}) {
        button->setClickingTogglesState(true);
        // The shared group id makes JUCE switch one button off when the other goes on; this works
        // only while both have the same parent.
        button->setRadioGroupId(kTempoSearchRadioGroup, juce::dontSendNotification);
    }
    m_OnButton.setToggleState(m_bTempoSearch, juce::dontSendNotification);
    m_OffButton.setToggleState(!m_bTempoSearch, juce::dontSendNotification);
    m_SearchHint.setText("Show cues with selected tempo in Search automatically", juce::dontSendNotification);
    m_SearchHint.setFont(juce::Font(14.0f, juce::Font::plain));
    addAndMakeVisible(m_SearchHint);
    for (juce::TextButton* button : {&m_OnButton, &m_OffButton, &m_ShowButton}) {
        button->addListener(this);
        button->setWantsKeyboardFocus(false);
        button->setMouseClickGrabsKeyboardFocus(false);
        addAndMakeVisible(button);
    }

    // The document in front, when one is open already.
    SApplicationController* application = SApplicationController::Get();
    // Comes last because it fills the tables, which need their models and columns by then. A null
    // project takes the same path and leaves the panel empty.
    OnDocumentSwitchCurrent(application != nullptr ? application->GetActiveProject() : nullptr);
}

SMarkersComponent::~SMarkersComponent()
{
    // The tables and models are members that are destroyed one after another, so the links are cut
    // first and no table can ask a model that is already gone.
    m_MarkersTable.setModel(nullptr);
    m_TempoTable.setModel(nullptr);
}

void SMarkersComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The marker table gets 37% of the height, and the rows below it hang from t while the bottom
    // row hangs from h. At 400 by 400, t is 148: the marker table ends at 183, the tempo table
    // runs from 218 to 365, and the bottom row starts at 370.
    const int t = int(h * 0.37);
    m_TitleBackground.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, float(w), 30.0f)));
    m_Title.setBounds(10, 5, 100, 18);
    m_MarkersTable.setBounds(10, 35, w - 20, t);
    m_AddButton.setBounds(20, t + 40, 21, 15);
    m_RemoveButton.setBounds(51, t + 40, 21, 15);
    m_Hint.setBounds(81, t + 40, w - 90, 14);
    m_TempoTitle.setBounds(10, t + 70, 130, 18);
    m_TempoLabel.setBounds(10, t + 90, 50, 18);
    m_SpeedBox.setBounds(10, t + 120, 130, 20);
    m_TempoTable.setBounds(160, t + 70, w - 170, h - (t + 70) - 35);
    const int b = h - 30;
    m_OnButton.setBounds(10, b + 1, 30, 20);
    m_OffButton.setBounds(40, b + 1, 30, 20);
    m_SearchHint.setBounds(75, b + 2, w - 155, 18);
    m_ShowButton.setBounds(w - 65, b, 55, 25);
}

// Switching one radio button on turns the other off, which can report a click as well; the toggle
// state lets only the one that is now on change the search mode.
void SMarkersComponent::buttonClicked(juce::Button* button)
{
    if (button == &m_AddButton)
        m_RangeEntry.AddMarkerAtPlayhead();
    else if (button == &m_RemoveButton)
        RemoveSelectedMarker();
    else if ((button == &m_OnButton || button == &m_OffButton) && button->getToggleState())
        SetTempoSearch(button == &m_OnButton);
    else if (button == &m_ShowButton)
        ShowCuesWithSelectedTempo();
    UpdateButtons();
}

void SMarkersComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &m_SpeedBox)
        SetSpeedFilter(m_SpeedBox.getSelectedId());
}

void SMarkersComponent::GetSelectedTempoAndRange(float& tempo, STime& start, STime& length) const
{
    // Without a selected tempo the three arguments keep the values they came with, so the caller
    // has to set them beforehand.
    if (!HasSelectedTempo())
        return;
    tempo = m_TempoModel.GetSelectedTempo();
    start = m_RangeEntry.GetRange().GetStart();
    length = m_RangeEntry.GetRange().GetEnd() - m_RangeEntry.GetRange().GetStart();
}

void SMarkersComponent::SetSpeedFilter(int id)
{
    // An id outside 1 to 4, such as the 0 of an empty box, keeps the earlier speed, but the tempo
    // table is refreshed all the same.
    if (id >= 1 && id <= 4)
        m_RangeEntry.SetSpeedIndex(id - 1);
    m_TempoModel.Refresh();
}

// Both buttons are set without notification, so a call from buttonClicked does not come back into
// it. Switching on searches at once when a tempo is selected and does not ask for the focus;
// switching off replaces the tempo search in the store with a text search.
void SMarkersComponent::SetTempoSearch(bool on)
{
    m_bTempoSearch = on;
    m_OnButton.setToggleState(on, juce::dontSendNotification);
    m_OffButton.setToggleState(!on, juce::dontSendNotification);
    if (on) {
        if (HasSelectedTempo())
            m_RangeEntry.SearchByTempo(m_TempoModel.GetSelectedTempo(), false);
        return;
    }
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (SStoreComponent* store = window != nullptr ? window->GetStorePanel() : nullptr)
        store->SearchForText(SString());
}

void SMarkersComponent::ShowCuesWithSelectedTempo()
{
    // There is no test for a selected tempo here; UpdateButtons keeps the button disabled without
    // one.
    m_RangeEntry.SearchByTempo(m_TempoModel.GetSelectedTempo(), true);
}

void SMarkersComponent::RefreshMarkers()
{
    m_MarkersModel.Reload();
    m_TempoModel.Refresh();
    UpdateButtons();
}

void SMarkersComponent::ReloadMarkersAndSelection()
{
    // The list has to be reloaded first, because the next call looks up the timeline's marker in
    // the model's list to find its row.
    m_MarkersModel.Reload();
    SelectMarkerFromTimeline();
}

// Follows only the first of the markers selected in the timeline. The row is the marker's position
// in the model's list, so table and model must keep the same order.
void SMarkersComponent::SelectMarkerFromTimeline()
{
    const SElementVector selected = m_RangeEntry.GetSelectedMarkers();
    const SElementVector& markers = m_MarkersModel.GetMarkers();
    // The empty case is settled first, since front() must not be called on an empty vector.
    const auto found = selected.empty() ? markers.end() : std::find(markers.begin(), markers.end(), selected.front());
    if (found == markers.end()) {
        m_MarkersTable.deselectAllRows();
        return;
    }
    const int row = int(found - markers.begin());
    // A row that is already the only one selected is left alone, so the playhead does not jump
    // again. When several rows are selected, they are reduced to this one.
    if (m_MarkersTable.getNumSelectedRows() != 1 || m_MarkersTable.getSelectedRow() != row)
        m_MarkersTable.selectRow(row, false, true); // the model moves the playhead
    // Called directly because selectRow may have been skipped, and a marker that has moved changes
    // the range even when its row is still selected.
    MarkerSelectionChanged();
}

void SMarkersComponent::MarkerSelectionChanged()
{
    SElementPtr first;
    SElementPtr last;
    m_MarkersModel.GetSelectedMarkerRange(first, last);
    // The range comes before both refreshes, so that the tables show the new range and not the
    // previous one. With no rows selected the markers are null, and the range becomes 0 to 0.
    m_RangeEntry.SetRangeFromMarkers(first, last);
    m_MarkersModel.Reload();
    m_TempoModel.Refresh();
    UpdateButtons();
}

void SMarkersComponent::RemoveSelectedMarker()
{
    if (m_MarkersTable.getNumSelectedRows() == 0)
        return;
    // The row is used as an index into a freshly read list, so the table must show the track's
    // order. The bounds test covers a track that now has fewer markers than the table has rows.
    // Only the first selected row is deleted, even when several are selected.
    const SElementVector markers = m_RangeEntry.GetMarkers();
    const int row = m_MarkersTable.getSelectedRow(0);
    if (row >= 0 && size_t(row) < markers.size())
        m_RangeEntry.DeleteMarker(markers[size_t(row)]);
}

void SMarkersComponent::UpdateButtons()
{
    m_AddButton.setEnabled(m_RangeEntry.CanAddMarker());
    m_RemoveButton.setEnabled(m_MarkersTable.getNumSelectedRows() > 0);
    m_ShowButton.setEnabled(HasSelectedTempo());
}

// ---- Notifications ------------------------------------------------------------------------

bool SMarkersComponent::OnDocumentSwitchCurrent(SProjectController* controller)
{
    // The cast gives null for no document and for a controller of another kind, and both empty the
    // panel. The range entry has to get the same controller before the refresh, which reads the
    // markers through it.
    m_pController = dynamic_cast<STNRProjectController*>(controller);
    m_RangeEntry.SetController(m_pController);
    RefreshMarkers();
    return true;
}

bool SMarkersComponent::OnDocumentOpened(SProjectController* controller)
{
    // Reloads only for the document already in front; others are left for the switch that brings
    // them forward.
    if (controller != nullptr && controller == m_pController)
        OnDocumentSwitchCurrent(controller);
    return true;
}

bool SMarkersComponent::OnDocumentClosed(SProjectController* controller)
{
    // Dropping the controller here keeps the panel from using it after its document has closed.
    if (controller != nullptr && controller == m_pController)
        OnDocumentSwitchCurrent(nullptr);
    return true;
}

bool SMarkersComponent::OnTrackChanged(SProjectController* controller, SSeqTrackBase* track, SBitFlags& flags)
{
    // Changes in other documents and in tracks without the marker usage bit are ignored.
    if (controller == nullptr || controller != m_pController || track == nullptr ||
        (track->GetUsage() & SSeqTrackBase::kUsageMarkers) == 0)
        return true;
    if (flags.IsAnyFlagSet(kMarkersPanelListBits))
        RefreshMarkers();
    // Both tests can pass for one call: flags of 0x11 refresh the list and then bring the
    // selection in line, while 0x10 alone runs only the second step.
    if (flags.IsAnyFlagSet(kMarkersPanelSelectionBit))
        ReloadMarkersAndSelection();
    return true;
}

bool SMarkersComponent::OnUndoRedoStatus(SProjectController* controller, uint32_t status)
{
    // The list is rebuilt before the selection is matched, because SelectMarkerFromTimeline
    // searches the rebuilt list for the marker.
    if (controller != nullptr && controller == m_pController && status == 0) {
        RefreshMarkers();
        SelectMarkerFromTimeline();
    }
    return true;
}

bool SMarkersComponent::OnPlayStateChanged()
{
    // Playback changes no marker, so only the enabled states are worked out again, as after a
    // playhead move.
    UpdateButtons();
    return true;
}

bool SMarkersComponent::OnPlayheadLocate(SProjectController*, const STime&)
{
    UpdateButtons();
    return true;
}
