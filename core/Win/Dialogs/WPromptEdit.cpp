/*
 * A one-line text field that shows its prompt as real text in a colour of its own.
 * m_bPromptShowing records whether the content is the prompt or the user's: focus or a click swaps
 * the prompt for an empty field, typing clears the flag, and losing focus can bring the prompt
 * back.
 */
#include "WPromptEdit.h"

#include "SColorScheme.h"

WPromptEdit::WPromptEdit(const juce::String& prompt, bool regainPrompt, PromptShowModeEnum mode)
    : m_Prompt(prompt), m_bRegainPrompt(regainPrompt), m_Mode(mode)
{
    setMultiLine(false);
    addListener(this);
    TakePromptColour();
    ShowPrompt();
}

WPromptEdit::~WPromptEdit()
{
    removeListener(this);
}

juce::Colour WPromptEdit::TextColour() const
{
    // Read from the look and feel, not from this editor, because applyColourToAllText also
    // overwrites the editor's own text colour.
    return getLookAndFeel().findColour(juce::TextEditor::textColourId);
}

void WPromptEdit::TakePromptColour()
{
    switch (m_Mode) {
    case kPromptWindowText:
        m_PromptColour = TextColour();
        break;
    case kPromptHighlight:
        m_PromptColour = getLookAndFeel().findColour(juce::TextEditor::highlightColourId);
        break;
    case kPromptGrayText:
        m_PromptColour = kDimTextColor;
        break;
    case kPromptHotTrack:
        m_PromptColour = kHyperlinkColor;
        break;
    default:
        break;
    }
    if (m_bPromptShowing)
        applyColourToAllText(m_PromptColour);
}

void WPromptEdit::ShowPrompt()
{
    // Sent without a change message, or textEditorTextChanged would clear the flag.
    setText(m_Prompt, false);
    applyColourToAllText(m_PromptColour);
    m_bPromptShowing = true;
}

void WPromptEdit::HidePrompt()
{
    setText({}, false);
    // With the text gone, this sets the colour of what is typed next.
    applyColourToAllText(TextColour());
    m_bPromptShowing = false;
}

void WPromptEdit::SetPromptText(const juce::String& prompt)
{
    m_Prompt = prompt;
    if (m_bPromptShowing)
        ShowPrompt();
}

void WPromptEdit::SetPromptText(const juce::String& prompt, bool regainPrompt, PromptShowModeEnum mode)
{
    SetPromptText(prompt);
    m_bRegainPrompt = regainPrompt;
    SetPromptShowMode(mode);
}

void WPromptEdit::SetPromptShowMode(PromptShowModeEnum mode)
{
    m_Mode = mode;
    TakePromptColour();
}

int WPromptEdit::GetWindowTextTrimmed(juce::String& text) const
{
    const juce::String all = getText();
    // An empty field leaves text untouched, but blanks alone set it to empty; both return 0. "  ab
    // " gives "ab" and 2.
    if (all.isEmpty())
        return 0;
    text = all.trim();
    return text.length();
}

bool WPromptEdit::GetPromptTextActive() const
{
    // Compares content, not the flag, so the prompt typed by the user in any case counts too.
    return getText().trim().equalsIgnoreCase(m_Prompt);
}

bool WPromptEdit::IsEmpty() const
{
    return getText().trim().isEmpty();
}

void WPromptEdit::ClearText()
{
    setText({}, false);
}

void WPromptEdit::textEditorTextChanged(juce::TextEditor&)
{
    // Only the user's edits arrive here: the field's own changes send nothing.
    m_bPromptShowing = false;
}

void WPromptEdit::focusGained(FocusChangeType cause)
{
    juce::TextEditor::focusGained(cause);
    if (m_bPromptShowing)
        HidePrompt();
}

void WPromptEdit::focusLost(FocusChangeType cause)
{
    juce::TextEditor::focusLost(cause);
    // The user's text stays, as does an empty field when m_bRegainPrompt is off. Blanks alone
    // count as empty and give way to the prompt.
    if (!m_bPromptShowing && (!IsEmpty() || !m_bRegainPrompt))
        return;
    ShowPrompt();
}

void WPromptEdit::mouseDown(const juce::MouseEvent& event)
{
    juce::TextEditor::mouseDown(event);
    // Once focusGained has hidden the prompt the flag is false, so a click never wipes typed text.
    if (m_bPromptShowing)
        HidePrompt();
}

void WPromptEdit::lookAndFeelChanged()
{
    juce::TextEditor::lookAndFeelChanged();
    TakePromptColour();
    // TakePromptColour recolours only a showing prompt, so the user's text is handled here.
    if (!m_bPromptShowing)
        applyColourToAllText(TextColour());
}
