// SMarkersTableModel: the markers panel's table of the current document's
// markers (the elements of its master marker track, in track order), with
// their time, name and type.
//
// Column 1 marks the markers inside the spotting range; the time (column 2)
// and the name (column 3) are edited in place after a double click
// (SMarkerTextEntryCell); the type (column 4) is chosen from a combo box
// (SMarkerTypeCell). Every edit goes to the panel's SRangeEntry, which makes
// it an undo step of the document. The list is a snapshot that the panel
// reloads on every change of the marker track.
//
// Interface thread only; the panel owns the model and outlives its cells.
#pragma once

#include "SElementBase.h"
#include "SString.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class SMarkersComponent;

class SMarkersTableModel : public juce::TableListBoxModel {
public:
    enum eColumn : int { kColumnRange = 1, kColumnTime = 2, kColumnName = 3, kColumnType = 4 };

    explicit SMarkersTableModel(SMarkersComponent& panel);
    ~SMarkersTableModel() override;

    // The list from the panel's marker track, then the table updated and repainted.
    void Reload();
    const SElementVector& GetMarkers() const { return m_Markers; }
    // The marker of the row; null outside the list.
    SElementPtr GetMarker(int row) const;
    // The markers of the first and last selected rows (the same one for a
    // single row; both null without a selection).
    void GetSelectedMarkerRange(SElementPtr& first, SElementPtr& last) const;
    // The text of a cell as the table shows it (time, name or type text).
    juce::String GetCellText(int row, int column) const;

    // Column 2: a time that parses moves the marker, and the table reloads
    // either way (a text that does not parse shows the old time again);
    // column 3: the marker's new name.
    void CellTextEdited(int column, int row, const juce::String& text);
    void CellTypeChanged(int row, int32_t type);

    // ---- juce::TableListBoxModel
    int getNumRows() override { return int(m_Markers.size()); }
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell(int row, int column, bool selected, juce::Component* existing) override;
    void backgroundClicked(const juce::MouseEvent&) override;
    void selectedRowsChanged(int lastRow) override;

private:
    SMarkersComponent& m_Panel;
    SElementVector m_Markers;
    std::unique_ptr<juce::Drawable> m_pSelectedImage;
};

// A time or name cell: edited after a double click; a click selects rows as
// a click on the row would.
class SMarkerTextEntryCell : public juce::Label {
public:
    SMarkerTextEntryCell(SMarkersTableModel& model, int column, int row);
    void SetRow(int row) { m_Row = row; }
    int GetRow() const { return m_Row; }
    int GetColumn() const { return m_Column; }

    void mouseDown(const juce::MouseEvent& e) override;
    void textWasEdited() override;

private:
    SMarkersTableModel& m_Model;
    int m_Column;
    int m_Row;
};

// A type cell: "Marker", "Music In" or "Music Out" (ids type + 1).
class SMarkerTypeCell : public juce::ComboBox, private juce::ComboBox::Listener {
public:
    SMarkerTypeCell(SMarkersTableModel& model, int column, int row);
    void SetRow(int row) { m_Row = row; }
    int GetRow() const { return m_Row; }

private:
    void comboBoxChanged(juce::ComboBox* box) override;

    SMarkersTableModel& m_Model;
    int m_Column;
    int m_Row;
};
