/*
 * Wraps the text in SetText and keeps the layout, which paint only draws, so after a change of
 * width SetText must be called again to rewrap.
 */
#include "STextComponent.h"

#include <algorithm>

void STextComponent::SetText(const juce::String& text)
{
    juce::AttributedString attributed;
    attributed.append(text, juce::Font(m_FontSize), m_Colour);
    m_Layout.createLayout(attributed, static_cast<float>(std::max(0, getWidth() - 2 * m_Border)));
    const int height = std::max(static_cast<int>(m_Layout.getHeight()) + 2 * m_Border, static_cast<int>(m_FontSize));
    setSize(getWidth(), height);
    repaint();
}

void STextComponent::paint(juce::Graphics& g)
{
    m_Layout.draw(g, getLocalBounds().reduced(m_Border).toFloat());
}
