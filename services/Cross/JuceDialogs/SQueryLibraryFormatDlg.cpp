/*
 * Builds a fixed set of radio rows from the base class's check boxes and reads the selection back
 * by scanning them. All rows exist even when hidden, so the scan never meets a null pointer.
 */
#include "SQueryLibraryFormatDlg.h"

namespace {
constexpr int kRadioGroup = 1965;
}

SQueryLibraryFormatDlg::SQueryLibraryFormatDlg(const SString& name, const std::vector<SString>& choices)
    : SQueryDlgComponent("Cross\\JuceDialogs\\SQueryLibraryFormatDlg", 500, 204)
{
    AddLabel("message", Text("TEXT_BODY"), {20, 15, 460, 40});
    for (int row = 0; row < kRows; ++row) {
        const bool shown = row == 0 || static_cast<size_t>(row) < choices.size();
        SString text;
        if (static_cast<size_t>(row) < choices.size())
            text.Format(u"%s: %s", name, choices[static_cast<size_t>(row)]);
        // Rows are 23 pixels apart: row 2 has its box at y = 65 + 46 = 111 and its text at 106.
        auto& check = AddCheckBox(text.GetJuceString(), row == 0, {55, 65 + 23 * row, 16, 16},
                                  {71, 60 + 23 * row, row == 0 ? 260 : 400, 25}, 15.0f);
        check.setComponentID("choice" + juce::String(row));
        check.setRadioGroupId(kRadioGroup);
        check.setClickingTogglesState(true);
        check.setVisible(shown);
        // AddCheckBox names every text "checkText"; renaming it within the same pass lets the next
        // search find the next row's text.
        if (auto* label = findChildWithID("checkText")) {
            label->setComponentID("choiceText" + juce::String(row));
            label->setVisible(shown);
        }
        m_Rows[static_cast<size_t>(row)] = &check;
    }
    AddButton("BUTTON_ADD_TEXT", 1, {380, 164, 100, 25});
    AddButton("BUTTON_CANCEL", 0, {265, 164, 100, 25});
}

long SQueryLibraryFormatDlg::GetChosenIndex() const
{
    for (int row = 0; row < kRows; ++row)
        if (m_Rows[static_cast<size_t>(row)]->getToggleState())
            return row;
    return 0;
}
