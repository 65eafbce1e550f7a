/*
 * Places labels and separator lines on the preference pages, and looks up the component hierarchy
 * to tell whether a page sits in a dialog window.
 */
#include "SPrefsPanelBase.h"

#include "SColorScheme.h"

bool SPrefsPanelBase::IsPanelVisible() const
{
    return findParentComponentOfClass<juce::DialogWindow>() != nullptr;
}

void SPrefsPanelBase::AddLabel(juce::Component& parent, juce::Label& label, const juce::String& text,
                               juce::Rectangle<int> bounds, float fontHeight)
{
    label.setText(text, juce::dontSendNotification);
    label.setJustificationType(juce::Justification::topLeft);
    if (fontHeight > 0.0f)
        label.setFont(juce::Font(fontHeight));
    label.setBounds(bounds);
    parent.addAndMakeVisible(label);
}

void SPrefsPanelBase::AddSeparator(juce::Component& parent, int x1, int x2, int y)
{
    // Adding a child to a JUCE component does not pass ownership, so m_Separators keeps the line
    // alive until the page is destroyed.
    auto* line = m_Separators.add(new juce::DrawableRectangle());
    line->setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(float(x1), float(y), float(x2 - x1), 1.0f)));
    line->setFill(kDarkBackgroundColor);
    parent.addAndMakeVisible(line);
}
