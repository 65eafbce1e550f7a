// SQueryLibraryFormatDlg: offers up to four choices (rows of radio buttons,
// "choice0" to "choice3", texts "choiceText0" to "choiceText3") of which one is
// installed. "add_text" ends with 1, "cancel" with 0.
#pragma once

#include "SQueryDlgComponent.h"

#include <array>
#include <vector>

class SQueryLibraryFormatDlg : public SQueryDlgComponent {
public:
    static constexpr int kRows = 4;

    // Row i shows "name: choice i"; rows without a choice stay hidden, except the first. Further choices are
    // ignored. The first row is selected.
    SQueryLibraryFormatDlg(const SString& name, const std::vector<SString>& choices);
    // The row whose button is on (0 to 3).
    long GetChosenIndex() const;

private:
    std::array<juce::ToggleButton*, kRows> m_Rows{};
};
