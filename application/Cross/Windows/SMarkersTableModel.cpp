/*
 * Shows a snapshot of the markers as table rows and turns cell edits and row selections into calls
 * on the panel. Reload takes the snapshot, and the other methods look a row up in it through
 * GetMarker, doing nothing to a marker when the row lies outside the list. The table hands its
 * cell components back to refreshComponentForCell, which reuses or replaces them and tells the
 * text and type cells their current row. An edit travels from the cell through CellTextEdited or
 * CellTypeChanged to the panel's range entry, using that row.
 */
#include "SMarkersTableModel.h"

#include "SColorScheme.h"
#include "SElementMarker.h"
#include "SImage.h"
#include "SMarkersComponent.h"
#include "STimeParser.h"

// The panel builds this model before its own table member, so only the reference may be stored
// here; calling into the panel would reach members that do not exist yet.
SMarkersTableModel::SMarkersTableModel(SMarkersComponent& panel)
    : m_Panel(panel), m_pSelectedImage(SImage::GetDrawable(UI_MarkerSelected))
{
}

SMarkersTableModel::~SMarkersTableModel() = default;

void SMarkersTableModel::Reload()
{
    m_Markers = m_Panel.GetRangeEntry().GetMarkers();
    juce::TableListBox& table = m_Panel.GetMarkersTable();
    // The table asks getNumRows and refreshes its cells from here, so m_Markers has to hold the
    // new list already.
    table.updateContent();
    table.repaint();
}

SElementPtr SMarkersTableModel::GetMarker(int row) const
{
    // The sign is tested before the cast, since -1 as a size_t would be a huge index.
    return row >= 0 && size_t(row) < m_Markers.size() ? m_Markers[size_t(row)] : SElementPtr();
}

void SMarkersTableModel::GetSelectedMarkerRange(SElementPtr& first, SElementPtr& last) const
{
    const juce::SparseSet<int> rows = m_Panel.GetMarkersTable().getSelectedRows();
    if (rows.isEmpty()) {
        first = last = SElementPtr();
        return;
    }
    // The set is kept in ascending order, whatever the order of the clicks: rows 7, 2 and 5 give
    // the markers of rows 2 and 7.
    first = GetMarker(rows[0]);
    last = GetMarker(rows[rows.size() - 1]);
}

juce::String SMarkersTableModel::GetCellText(int row, int column) const
{
    const SElementPtr marker = GetMarker(row);
    if (!marker)
        return {};
    switch (column) {
    case kColumnTime:
        return STimeParser::GetString(marker->GetStart(), STimeParser::kFramesDefault, true, false).GetJuceString();
    case kColumnName:
        return marker->GetName(false).GetJuceString();
    case kColumnType: {
        const auto* typed = dynamic_cast<const SElementMarker*>(marker.get());
        // An element that is not an SElementMarker counts as type 0 and reads "Marker".
        const int type = typed != nullptr ? int(typed->GetMarkerType()) : 0;
        return type == 1 ? "Music In" : type == 2 ? "Music Out" : "Marker";
    }
    default:
        return {};
    }
}

void SMarkersTableModel::CellTextEdited(int column, int row, const juce::String& text)
{
    const SElementPtr marker = GetMarker(row);
    if (!marker)
        return;
    if (column == kColumnName) {
        m_Panel.GetRangeEntry().RenameMarker(marker, SString(text));
    } else if (column == kColumnTime) {
        STime time;
        if (STimeParser::GetProperTimeString(SString(text), STime(0.0), nullptr, &time))
            m_Panel.GetRangeEntry().MoveMarker(marker, time);
        // A text that does not parse shows the marker's time again.
        Reload();
    }
}

void SMarkersTableModel::CellTypeChanged(int row, int32_t type)
{
    if (const SElementPtr marker = GetMarker(row))
        m_Panel.GetRangeEntry().SetMarkerType(marker, type);
}

void SMarkersTableModel::paintRowBackground(juce::Graphics& g, int row, int, int, bool selected)
{
    if (selected)
        g.fillAll(kTableSelectedColor);
    else
        g.fillAll(row % 2 != 0 ? kBackgroundColor : kTableDarkRowColor);
}

juce::Component* SMarkersTableModel::refreshComponentForCell(int row, int column, bool, juce::Component* existing)
{
    const SElementPtr marker = GetMarker(row);
    if (!marker)
        return existing;
    switch (column) {
    case kColumnRange: {
        const SRangeTime& range = m_Panel.GetRangeEntry().GetRange();
        // Only the marker's start counts, and both ends belong to the range: with 2 s to 5 s,
        // markers at 2 s and at 5 s are inside.
        const bool inside = !(marker->GetStart() < range.GetStart()) && !(range.GetEnd() < marker->GetStart());
        if (!inside || m_pSelectedImage == nullptr) {
            // The table gives up ownership of the existing component with this call, so one that
            // is not returned must be deleted here.
            delete existing;
            return nullptr;
        }
        if (existing != nullptr)
            return existing;
        // Each cell needs its own copy, because a component can have only one parent.
        std::unique_ptr<juce::Drawable> image = m_pSelectedImage->createCopy();
        image->setTransformToFit(juce::Rectangle<float>(0.0f, 3.0f, 25.0f, 16.0f), juce::RectanglePlacement::centred);
        // Clicks pass through the image, so that the row beneath still gets them.
        image->setInterceptsMouseClicks(false, false);
        return image.release();
    }
    case kColumnTime:
    case kColumnName: {
        auto* cell = dynamic_cast<SMarkerTextEntryCell*>(existing);
        if (cell == nullptr || cell->GetColumn() != column) {
            delete existing;
            cell = new SMarkerTextEntryCell(*this, column, row);
        }
        // The table reuses cells for other rows while scrolling; with an old row number an edit
        // would go to another marker.
        cell->SetRow(row);
        cell->setText(GetCellText(row, column), juce::dontSendNotification);
        return cell;
    }
    case kColumnType: {
        auto* cell = dynamic_cast<SMarkerTypeCell*>(existing);
        if (cell == nullptr) {
            delete existing;
            cell = new SMarkerTypeCell(*this, column, row);
        }
        cell->SetRow(row);
        const auto* typed = dynamic_cast<const SElementMarker*>(marker.get());
        // The change notification comes back with the marker's own type,
        // which records nothing.
        cell->setSelectedId(typed != nullptr ? int(typed->GetMarkerType()) + 1 : 1, juce::sendNotificationAsync);
        return cell;
    }
    default:
        return existing;
    }
}

void SMarkersTableModel::backgroundClicked(const juce::MouseEvent&)
{
    m_Panel.GetMarkersTable().deselectAllRows();
}

void SMarkersTableModel::selectedRowsChanged(int lastRow)
{
    // Clearing the selection reports row -1, which has no marker: the playhead stays, but the
    // panel is still told.
    if (const SElementPtr marker = GetMarker(lastRow))
        m_Panel.GetRangeEntry().LocateMarker(marker);
    m_Panel.MarkerSelectionChanged();
}

// ---- Cells --------------------------------------------------------------------------

SMarkerTextEntryCell::SMarkerTextEntryCell(SMarkersTableModel& model, int column, int row)
    : m_Model(model), m_Column(column), m_Row(row)
{
    // Only a double click opens the editor, and losing the focus keeps the typed text instead of
    // discarding it.
    setEditable(false, true, false);
    setColour(juce::Label::textColourId, kTextColor);
    setColour(juce::Label::textWhenEditingColourId, kBrightTextColor);
}

void SMarkerTextEntryCell::mouseDown(const juce::MouseEvent& e)
{
    // The label covers the row and takes its clicks, so the selection, with Shift and Ctrl, is
    // made from here.
    if (auto* table = findParentComponentOfClass<juce::TableListBox>())
        table->selectRowsBasedOnModifierKeys(m_Row, e.mods, false);
    juce::Label::mouseDown(e);
}

void SMarkerTextEntryCell::textWasEdited()
{
    m_Model.CellTextEdited(m_Column, m_Row, getText());
}

SMarkerTypeCell::SMarkerTypeCell(SMarkersTableModel& model, int column, int row)
    : m_Model(model), m_Column(column), m_Row(row)
{
    // Ids are the type plus 1, because a combo box uses id 0 for "nothing selected".
    addItem("Marker", 1);
    addItem("Music In", 2);
    addItem("Music Out", 3);
    setWantsKeyboardFocus(false);
    addListener(this);
}

void SMarkerTypeCell::comboBoxChanged(juce::ComboBox*)
{
    // Id 0 would turn into type -1, so it is ignored; "Music Out", id 3, is passed on as type 2.
    if (getSelectedId() > 0)
        m_Model.CellTypeChanged(m_Row, getSelectedId() - 1);
}
