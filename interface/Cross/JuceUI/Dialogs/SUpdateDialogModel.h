// SUpdateDialogModel: the table model of the update progress dialog, with
// fixed sample content: five rows, a type picture per row (by row modulo 5:
// pictures 41, 42, 43, 44, 38) and, in the other columns, the number
// row x 10 + column. Selecting a row names it in the dialog's details.
//
// User-interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SUpdateDialog;

class SUpdateDialogModel : public juce::TableListBoxModel {
public:
    explicit SUpdateDialogModel(SUpdateDialog* dialog) : m_pDialog(dialog) {}

    int getNumRows() override { return 5; }
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell(int row, int column, bool selected, juce::Component* existing) override;
    void selectedRowsChanged(int lastRowSelected) override;

    // The text a cell of a column above 1 shows.
    static juce::String CellText(int row, int column) { return juce::String(row * 10 + column); }
    // The picture number of a row's type.
    static int TypeImageOf(int row);

private:
    SUpdateDialog* m_pDialog;
};
