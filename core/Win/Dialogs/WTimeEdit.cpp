/*
 * Keeps the shown text and the stored time in step. SetTime writes both, while UpdateValue, run by
 * Tab and by loss of focus, parses the text against the stored time and writes both back. Between
 * commits, keyPressed undoes edits that the parser rejects.
 */
#include "WTimeEdit.h"

#include "STimeParser.h"

WTimeEdit::WTimeEdit()
{
    setMultiLine(false);
    // Tab commits the entry and keeps the focus here.
    setTabKeyUsedAsCharacter(false);
}

WTimeEdit::~WTimeEdit() = default;

bool WTimeEdit::SetTime(const STime& time, bool)
{
    const SString text = STimeParser::GetString(time, STimeParser::kFramesDefault, true, false);
    setText(text.GetJuceString(), false);
    m_Time = time;
    return true;
}

void WTimeEdit::UpdateValue()
{
    SString proper;
    STime time;
    if (!STimeParser::GetProperTimeString(SString(getText()), m_Time, &proper, &time, STimeParser::kAlwaysHours))
        return;
    m_Time = time;
    setText(proper.GetJuceString(), false);
    selectAll();
}

bool WTimeEdit::keyPressed(const juce::KeyPress& key)
{
    // Modifiers are not looked at, so Shift+Tab commits as well and does not move the focus.
    if (key.getKeyCode() == juce::KeyPress::tabKey) {
        UpdateValue();
        return true;
    }
    // The base editor applies the key first, so text, selection and caret are saved to put a
    // rejected edit back.
    const juce::String oldText = getText();
    const juce::Range<int> oldSelection = getHighlightedRegion();
    const int oldCaret = getCaretPosition();
    const bool used = juce::TextEditor::keyPressed(key);
    const juce::String newText = getText();
    if (newText != oldText && !STimeParser::IsValidTimeString(SString(newText))) {
        setText(oldText, false);
        if (oldSelection.isEmpty())
            setCaretPosition(oldCaret);
        else
            setHighlightedRegion(oldSelection);
        scrollEditorToPositionCaret(0, 0);
    }
    return used;
}

void WTimeEdit::focusLost(FocusChangeType cause)
{
    UpdateValue();
    juce::TextEditor::focusLost(cause);
}
