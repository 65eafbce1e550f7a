/*
 * Scrolls a label upwards by timer: StartScrolling sets the distances, and timerCallback counts
 * down the delay and then moves the label.
 */
#include "SScrollingTextComponent.h"

void SScrollingTextComponent::StartScrolling(const juce::String& text, int speed, float delay, int textHeight)
{
    m_Offset = 0.0f;
    // Needs the component's bounds set beforehand. A view 175 high with text 280 high ends at
    // -105, which at speed 15 takes 210 steps of 0.5.
    m_EndOffset = float(getHeight() - textHeight);
    m_Delay = delay;
    m_Step = float(speed) / 30.0f;
    SetScrollText(text, textHeight, getWidth(), getHeight());
    if (delay >= 0.0f)
        startTimer(kTickMs);
}

void SScrollingTextComponent::SetScrollText(const juce::String& text, int textHeight, int width, int)
{
    m_Label.setFont(juce::Font(12.0f));
    m_Label.setJustificationType(juce::Justification::topLeft);
    m_Label.setColour(juce::Label::textColourId, juce::Colours::white);
    m_Label.setBounds(0, 0, width, textHeight);
    m_Label.setText(text, juce::dontSendNotification);
    addAndMakeVisible(m_Label);
}

void SScrollingTextComponent::timerCallback()
{
    if (m_Delay > 0.0f) {
        // One 33 ms tick in seconds.
        m_Delay -= 0.033f;
        return;
    }
    m_Offset -= m_Step;
    m_Label.setTopLeftPosition(0, int(m_Offset));
    if (m_EndOffset >= m_Offset)
        stopTimer();
}
