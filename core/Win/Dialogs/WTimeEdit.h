// WTimeEdit: a text field for a time. It refuses every keystroke that would
// make its text something other than a time entry (digits, the separators
// ",.;:" and a leading sign) and, when the user leaves it or presses Tab,
// turns the entry into a proper clock text and the stored time; a leading "+"
// or "-" counts from the stored time. An entry that cannot be read stays as
// typed and the stored time keeps its value. UI thread only.
#pragma once

#include "STime.h"

#include <juce_gui_basics/juce_gui_basics.h>

class WTimeEdit : public juce::TextEditor {
public:
    WTimeEdit();
    ~WTimeEdit() override;

    const STime& GetTime() const { return m_Time; }
    // Shows the time as a clock text with hours, in frames of the process-wide
    // frame rate, and stores it; the flag changes nothing. Always true.
    bool SetTime(const STime& time, bool flag = false);
    // Commits the text: on success the proper text is shown, all selected.
    void UpdateValue();

    bool keyPressed(const juce::KeyPress& key) override;
    void focusLost(FocusChangeType cause) override;

private:
    STime m_Time;
};
