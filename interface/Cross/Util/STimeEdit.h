// STimeEdit: a one-line field in which the user types a time in the
// program's clock notation ("hh:mm:ss:ff" at the program's frame rate).
//
// The field takes at most 11 characters from "0123456789:+-."; any change
// that the time parser (STimeParser) cannot read is reverted at once to the
// last readable text. Return or leaving the field reads what was typed: an
// absolute time, or with a leading "+" or "-" a time added to or taken from
// the field's current time (never below 0); the field then shows the
// parser's form of the result and tells its listener, even when the time did
// not change. An empty field reads as the current time. Text that still
// cannot be read stays as typed and nobody is told.
//
// The listener is not owned (null allowed). Interface thread only.
#pragma once

#include "STime.h"

#include <juce_gui_basics/juce_gui_basics.h>

class STimeEdit : public juce::TextEditor, private juce::TextEditor::Listener {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // returnKeyPressed is false when the field lost the keyboard focus.
        virtual void TimeChanged(STimeEdit* edit, const STime& time, bool returnKeyPressed) = 0;
    };

    // The characters the field takes and how many.
    static constexpr int kMaxCharacters = 11;
    static const char* const kAllowedCharacters;

    STimeEdit();
    ~STimeEdit() override;

    // Shows the time with hours at the current frame rate, without telling
    // anyone; GetTime then answers exactly this time. The flag is not used.
    void SetTime(const STime& time, bool notify = false);
    const STime& GetTime() const { return m_Time; }
    void SetTimeListener(Listener* listener) { m_pListener = listener; }

    // Reads the typed text (see above).
    void UpdateValue(bool returnKeyPressed);

private:
    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

    STime m_Time;
    juce::String m_LastValidText;
    Listener* m_pListener = nullptr;
};
