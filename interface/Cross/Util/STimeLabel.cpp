/*
 * Keeps the label's text and m_Time in step, formatting and reading both through STimeParser.
 * SetTime writes the text from a time, and textWasEdited goes the other way, using the stored time
 * as base for relative input. Changing the hours form shows m_Time again.
 */
#include "STimeLabel.h"

#include "SColorScheme.h"
#include "SString.h"
#include "STimeParser.h"

STimeLabel::STimeLabel() : juce::Label(juce::String(), juce::String())
{
    SetTime(STime(0.0));
    SetEditable(eNotEditable);
}

STimeLabel::~STimeLabel() = default;

void STimeLabel::SetTime(const STime& time)
{
    setText(STimeParser::GetString(time, STimeParser::kFramesDefault, m_bUseHours, false).GetJuceString(),
            juce::dontSendNotification);
    m_Time = time;
}

void STimeLabel::SetUseHours(bool useHours)
{
    if (useHours == m_bUseHours)
        return;
    m_bUseHours = useHours;
    SetTime(m_Time);
}

void STimeLabel::SetEditable(EEditableState state)
{
    const bool single = state == eEditOnSingleClick;
    const bool twice = state == eEditOnDoubleClick;
    setEditable(single, twice, false);
    setColour(juce::Label::textColourId, single || twice ? kHyperlinkColor : kTextColor);
    repaint();
}

void STimeLabel::mouseDown(const juce::MouseEvent& e)
{
    // Editing starts from the label's own mouse-up and double-click handling.
    if (m_pListener != nullptr)
        m_pListener->OnTimeLabelMouseDown(e);
}

void STimeLabel::textWasEdited()
{
    SString text;
    STime time;
    const auto format = m_bUseHours ? STimeParser::kAlwaysHours : STimeParser::kHoursWhenNeeded;
    // m_Time is still the time from before the edit here, so it can serve as base and as what a
    // failed read restores.
    if (!STimeParser::GetProperTimeString(SString(getText()), m_Time, &text, &time, format)) {
        SetTime(m_Time);
        return;
    }
    m_Time = time;
    // SetTime also overwrites m_Time, so the listener below hears the limited time, not the typed
    // one.
    if (m_Maximum > STime(0.0) && m_Time > m_Maximum)
        SetTime(m_Maximum);
    else
        setText(text.GetJuceString(), juce::dontSendNotification);
    if (m_pListener != nullptr)
        m_pListener->OnTimeLabelEdited(this, m_Time);
}
