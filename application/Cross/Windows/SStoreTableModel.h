// SStoreTableModel: the model of the store panel's results table. It shows
// the panel's result rows (status icon, favourite, name, album, intensity,
// tempo), sorts them in place when a column header is clicked, offers the
// previewed cue for drag and drop, and hands double-clicks, Return and
// selection changes back to the panel. It owns nothing: the result list, the
// table and the panel are pointers set by the panel's set-up; until then it
// has no rows and draws nothing.
//
// A result entry may be empty (no record for an id): such a row shows
// nothing, is never found by the row searches, and goes after every other
// row whichever way the table is sorted.
//
// Interface thread only; no locks.
#pragma once

#include "SUICueLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SStoreComponent;

class SStoreTableModel : public juce::TableListBoxModel {
public:
    using Results = std::vector<SUICueInfoPtr>;

    // Column ids of the results table.
    enum eColumn : int {
        kColumnStatus = 1,
        kColumnLike = 2,
        kColumnName = 3,
        kColumnAlbum = 4,
        kColumnIntensity = 5,
        kColumnTempo = 6
    };

    SStoreTableModel();
    ~SStoreTableModel() override = default;

    void SetResults(Results* results) { m_pResults = results; }
    void SetTable(juce::TableListBox* table) { m_pTable = table; }
    void SetPanel(SStoreComponent* panel) { m_pPanel = panel; }

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell(int row, int columnId, bool selected, juce::Component* existing) override;
    void cellDoubleClicked(int row, int columnId, const juce::MouseEvent& event) override;
    void sortOrderChanged(int columnId, bool forwards) override;
    juce::String getCellTooltip(int row, int columnId) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void returnKeyPressed(int lastRowSelected) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& rows) override;

    // Row searches: a 0-based row in display order, or -1.
    int FindRowOfCue(long cueId) const;
    // The row whose second tempo is nearest bpm, the first of equally near
    // ones: the exact tempo when a row has it (a tapped or marked tempo is a
    // whole number, a cue's seldom). A row without a tempo counts only for 0.
    int FindRowByTempo(int bpm) const;
    // The nearest row upwards (intensity at least + 50, below 9999) or
    // downwards (at most - 50, above 0); a found row is selected.
    int SelectByIntensity(long intensity, bool upwards);
    // The same on the second tempo with steps of 1 bpm, below 9999 and above 0.
    int SelectByTempo(float tempo, bool faster);

    // The text of a cell of columns 3 to 6; empty for other columns.
    static juce::String CellText(SUICueInfo& cue, int columnId);
    // The status tooltip of a row's cue.
    static juce::String StatusText(const SUICueInfo& cue);

private:
    SUICueInfo* EntryAt(int row) const;
    int RowCount() const { return m_pResults != nullptr ? int(m_pResults->size()) : 0; }
    void SelectOnly(int row);

    Results* m_pResults = nullptr;
    juce::TableListBox* m_pTable = nullptr;
    SStoreComponent* m_pPanel = nullptr;
};
