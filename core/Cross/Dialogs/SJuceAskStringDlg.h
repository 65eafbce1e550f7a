// SJuceAskStringDlg: asks the user for one line of text (a marker's new name,
// for example): a message, a text field and the buttons Done and Cancel in a
// modal dialog window.
//
// Calling order: construct, SetTitle, SetMessage, SetAskValue, optionally
// setMaxAnswerLength, Show, and GetAskValue when Show returned true. The
// caller owns the dialog. UI thread only. Tests answer through
// SModalDialog::SetResponder; the children carry the IDs "message", "answer",
// "done" and "cancel".
#pragma once

#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SJuceAskStringDlg : public juce::Component, public juce::Button::Listener, public juce::TextEditor::Listener {
public:
    SJuceAskStringDlg();
    ~SJuceAskStringDlg() override;

    void SetTitle(const juce::String& title) { m_Title = title; }
    const juce::String& GetTitle() const { return m_Title; }
    void SetMessage(const juce::String& message);
    juce::String GetMessageW() const;
    void SetAskValue(const juce::String& value);
    juce::String GetAskValue() const;
    // The longest answer accepted from the next Show on; 0 keeps 100.
    void setMaxAnswerLength(unsigned int length) { m_MaxAnswerLength = length; }

    // Runs the dialog modally, centred around centreAround (may be null); true
    // when it ended by Done or Return, false by Cancel or the close button.
    bool Show(juce::Component* centreAround);

    juce::TextEditor& GetTextEditor() { return m_Answer; }

    void buttonClicked(juce::Button* button) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void resized() override;

private:
    void EndModal(int result);

    static constexpr int kDefaultMaxLength = 100;

    std::unique_ptr<SStringPak> m_pStrings;
    juce::String m_Title;
    unsigned int m_MaxAnswerLength = 0;
    juce::Label m_Message;
    juce::TextEditor m_Answer;
    juce::TextButton m_Done;
    juce::TextButton m_Cancel;

    JUCE_DECLARE_NON_COPYABLE(SJuceAskStringDlg)
};
