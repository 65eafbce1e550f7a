#include "SMarkersComponent.h"

#include "SApplicationController.h"
#include "SBitFlags.h"
#include "SColorScheme.h"
#include "SElementMarker.h"
#include "SImage.h"
#include "SProjectData.h"
#include "SSeqTrackEdit.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"

#include <algorithm>
#include <cmath>

namespace {

// The marker track's change bits that bring a new list: elements added,
// removed or changed, and the target range.
constexpr uint32_t kMarkersPanelListBits = 0x1 | 0x2 | 0x4 | 0x20;
// The selection changed.
constexpr uint32_t kMarkersPanelSelectionBit = 0x10;

STNRCommandController* MarkersPanelCommands(STNRProjectController* controller)
{
    return controller != nullptr ? controller->GetTNRCommandController() : nullptr;
}

} // namespace

// ---- SRangeEntry ------------------------------------------------------------------------

SSeqTrackEdit* SMarkersComponent::SRangeEntry::GetMarkerTrack() const
{
    SProjectData* project = m_pController != nullptr ? m_pController->GetProjectData() : nullptr;
    return project != nullptr ? dynamic_cast<SSeqTrackEdit*>(project->GetMasterMarkerTrack().get()) : nullptr;
}

SElementVector SMarkersComponent::SRangeEntry::GetMarkers() const
{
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
        end = first;
        bool after = false;
        for (const SElementPtr& marker : markers) {
            if (after) {
                end = marker;
                const auto* typed = dynamic_cast<const SElementMarker*>(marker.get());
                if (typed != nullptr && typed->GetMarkerType() == 2)
                    break;
            }
            after = after || marker == first;
        }
    }
    SetRange(first->GetStart() - STime(0.01), end->GetEnd());
}

void SMarkersComponent::SRangeEntry::SetRange(const STime& start, const STime& end)
{
    m_Range = SRangeTime(start, end);
    if (SSeqTrackEdit* track = GetMarkerTrack())
        track->SetTargetRange(m_Range);
}

// ---- The panel --------------------------------------------------------------------------

SMarkersComponent::SMarkersComponent()
{
    setWantsKeyboardFocus(true);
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
        button->setWantsKeyboardFocus(false);
        button->setMouseClickGrabsKeyboardFocus(false);
        addAndMakeVisible(button);
    }
    m_Hint.setText("Select markers to define spotting range for Tempo Calculator", juce::dontSendNotification);
    m_Hint.setFont(juce::Font(14.0f, juce::Font::plain));
    addAndMakeVisible(m_Hint);

    // The document in front, when one is open already.
    SApplicationController* application = SApplicationController::Get();
    OnDocumentSwitchCurrent(application != nullptr ? application->GetActiveProject() : nullptr);
}

SMarkersComponent::~SMarkersComponent()
{
    m_MarkersTable.setModel(nullptr);
}

void SMarkersComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int t = int(h * 0.37);
    m_TitleBackground.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, float(w), 30.0f)));
    m_Title.setBounds(10, 5, 100, 18);
    m_MarkersTable.setBounds(10, 35, w - 20, t);
    m_AddButton.setBounds(20, t + 40, 21, 15);
    m_RemoveButton.setBounds(51, t + 40, 21, 15);
    m_Hint.setBounds(81, t + 40, w - 90, 14);
}

void SMarkersComponent::buttonClicked(juce::Button* button)
{
    if (button == &m_AddButton)
        m_RangeEntry.AddMarkerAtPlayhead();
    else if (button == &m_RemoveButton)
        RemoveSelectedMarker();
    UpdateButtons();
}

void SMarkersComponent::RefreshMarkers()
{
    m_MarkersModel.Reload();
    UpdateButtons();
}

void SMarkersComponent::ReloadMarkersAndSelection()
{
    m_MarkersModel.Reload();
    SelectMarkerFromTimeline();
}

void SMarkersComponent::SelectMarkerFromTimeline()
{
    const SElementVector selected = m_RangeEntry.GetSelectedMarkers();
    const SElementVector& markers = m_MarkersModel.GetMarkers();
    const auto found = selected.empty() ? markers.end() : std::find(markers.begin(), markers.end(), selected.front());
    if (found == markers.end()) {
        m_MarkersTable.deselectAllRows();
        return;
    }
    const int row = int(found - markers.begin());
    if (m_MarkersTable.getNumSelectedRows() != 1 || m_MarkersTable.getSelectedRow() != row)
        m_MarkersTable.selectRow(row, false, true); // the model moves the playhead
    MarkerSelectionChanged();
}

void SMarkersComponent::MarkerSelectionChanged()
{
    SElementPtr first;
    SElementPtr last;
    m_MarkersModel.GetSelectedMarkerRange(first, last);
    m_RangeEntry.SetRangeFromMarkers(first, last);
    m_MarkersModel.Reload();
    UpdateButtons();
}

void SMarkersComponent::RemoveSelectedMarker()
{
    if (m_MarkersTable.getNumSelectedRows() == 0)
        return;
    const SElementVector markers = m_RangeEntry.GetMarkers();
    const int row = m_MarkersTable.getSelectedRow(0);
    if (row >= 0 && size_t(row) < markers.size())
        m_RangeEntry.DeleteMarker(markers[size_t(row)]);
}

void SMarkersComponent::UpdateButtons()
{
    m_AddButton.setEnabled(m_RangeEntry.CanAddMarker());
    m_RemoveButton.setEnabled(m_MarkersTable.getNumSelectedRows() > 0);
}

// ---- Notifications ------------------------------------------------------------------------

bool SMarkersComponent::OnDocumentSwitchCurrent(SProjectController* controller)
{
    m_pController = dynamic_cast<STNRProjectController*>(controller);
    m_RangeEntry.SetController(m_pController);
    RefreshMarkers();
    return true;
}

bool SMarkersComponent::OnDocumentOpened(SProjectController* controller)
{
    if (controller != nullptr && controller == m_pController)
        OnDocumentSwitchCurrent(controller);
    return true;
}

bool SMarkersComponent::OnDocumentClosed(SProjectController* controller)
{
    if (controller != nullptr && controller == m_pController)
        OnDocumentSwitchCurrent(nullptr);
    return true;
}

bool SMarkersComponent::OnTrackChanged(SProjectController* controller, SSeqTrackBase* track, SBitFlags& flags)
{
    if (controller == nullptr || controller != m_pController || track == nullptr ||
        (track->GetUsage() & SSeqTrackBase::kUsageMarkers) == 0)
        return true;
    if (flags.IsAnyFlagSet(kMarkersPanelListBits))
        RefreshMarkers();
    if (flags.IsAnyFlagSet(kMarkersPanelSelectionBit))
        ReloadMarkersAndSelection();
    return true;
}

bool SMarkersComponent::OnPlayStateChanged()
{
    UpdateButtons();
    return true;
}

bool SMarkersComponent::OnPlayheadLocate(SProjectController*, const STime&)
{
    UpdateButtons();
    return true;
}
