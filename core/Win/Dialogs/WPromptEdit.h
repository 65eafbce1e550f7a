// WPromptEdit: a one-line text field that shows a prompt ("<Enter Text Here>")
// in a colour of its own while it is empty. The first click or focus clears
// the prompt; leaving the field empty brings it back when the regain flag is
// set.
//
// The field's own text changes (showing or clearing the prompt) send no change
// message, so listeners hear only of the user's edits. UI thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The colour of the prompt: 0 the normal text colour, 1 the highlight colour,
// 2 the grey text colour, 3 the hot-tracking (link) colour.
enum PromptShowModeEnum : int { kPromptWindowText = 0, kPromptHighlight = 1, kPromptGrayText = 2, kPromptHotTrack = 3 };

class WPromptEdit : public juce::TextEditor, private juce::TextEditor::Listener {
public:
    explicit WPromptEdit(const juce::String& prompt = "<Enter Text Here>", bool regainPrompt = true,
                         PromptShowModeEnum mode = kPromptWindowText);
    ~WPromptEdit() override;

    virtual void SetPromptText(const juce::String& prompt, bool regainPrompt, PromptShowModeEnum mode);
    // Replaces the prompt, also on the screen when it shows.
    virtual void SetPromptText(const juce::String& prompt);
    virtual juce::String GetPromptText() const { return m_Prompt; }
    // Whether the trimmed text is the prompt, case ignored.
    virtual bool GetPromptTextActive() const;
    virtual void SetRegainPrompt(bool regain) { m_bRegainPrompt = regain; }
    virtual bool GetRegainPrompt() const { return m_bRegainPrompt; }
    // A mode outside 0 to 3 keeps the present colour.
    virtual void SetPromptShowMode(PromptShowModeEnum mode);
    virtual PromptShowModeEnum GetPromptShowMode() const { return m_Mode; }
    // 0 (text left alone) when the field is empty; otherwise the text without
    // leading and trailing white space and its length.
    virtual int GetWindowTextTrimmed(juce::String& text) const;

    // Whether the trimmed text is empty; a shown prompt counts as text.
    bool IsEmpty() const;
    void ClearText();
    bool IsPromptShowing() const { return m_bPromptShowing; }
    juce::Colour GetPromptColour() const { return m_PromptColour; }

    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;

private:
    void textEditorTextChanged(juce::TextEditor&) override;
    void ShowPrompt();
    void HidePrompt();
    void TakePromptColour();
    juce::Colour TextColour() const;

    juce::String m_Prompt;
    bool m_bRegainPrompt = true;
    PromptShowModeEnum m_Mode = kPromptWindowText;
    juce::Colour m_PromptColour;
    bool m_bPromptShowing = true;
};
