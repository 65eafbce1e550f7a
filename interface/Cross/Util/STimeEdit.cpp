/*
 * Edits a time as text in two stages. Each change is checked for readability and undone if the
 * parser refuses it; Return or loss of focus then turns the text into m_Time, writes back the
 * parser's form of it and tells the listener. The editor is its own listener, and its setText
 * calls send no notification, so restoring a text does not re-enter the handlers.
 */
#include "STimeEdit.h"

#include "SString.h"
#include "STimeParser.h"

const char* const STimeEdit::kAllowedCharacters = "0123456789:+-.";

STimeEdit::STimeEdit() : juce::TextEditor(juce::String(), 0)
{
    setInputRestrictions(kMaxCharacters, kAllowedCharacters);
    addListener(this);
}

STimeEdit::~STimeEdit()
{
    removeListener(this);
}

void STimeEdit::SetTime(const STime& time, bool)
{
    const juce::String text = STimeParser::GetString(time, STimeParser::kFramesDefault, true, false).GetJuceString();
    // Setting a time from code does not call TimeChanged; only UpdateValue does.
    setText(text, false);
    m_Time = time;
    m_LastValidText = text;
}

void STimeEdit::UpdateValue(bool returnKeyPressed)
{
    SString text;
    STime time;
    // When parsing fails, the time and the shown text stay as they are and the listener hears
    // nothing.
    if (!STimeParser::GetProperTimeString(SString(getText()), m_Time, &text, &time, STimeParser::kAlwaysHours))
        return;
    m_Time = time;
    m_LastValidText = text.GetJuceString();
    setText(m_LastValidText, false);
    // Called last, so the listener finds the time and the text already updated.
    if (m_pListener != nullptr)
        m_pListener->TimeChanged(this, m_Time, returnKeyPressed);
}

void STimeEdit::textEditorTextChanged(juce::TextEditor&)
{
    // Runs after every change, also one pasted or typed in a burst: whatever
    // the parser cannot read goes back to the last text it could.
    const juce::String text = getText();
    if (STimeParser::IsValidTimeString(SString(text)))
        m_LastValidText = text;
    else
        setText(m_LastValidText, false);
}

void STimeEdit::textEditorReturnKeyPressed(juce::TextEditor&)
{
    UpdateValue(true);
}

void STimeEdit::textEditorFocusLost(juce::TextEditor&)
{
    UpdateValue(false);
}
