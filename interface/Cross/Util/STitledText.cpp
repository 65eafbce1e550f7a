/*
 * Lays out title and text pairs once, when they are added, and later only stacks and draws the
 * finished layouts. Width, indent, border, fonts and colours must therefore be set before AddText.
 * DoneAddingText comes last, because it takes the component's size from the pairs present at that
 * moment.
 */
#include "STitledText.h"

#include <algorithm>

void STitledText::SetIndent(int indent)
{
    // Compared with the width of this moment, so SetWidth comes first: at 500 an indent of 399 is
    // taken and 400 is ignored.
    if (indent < m_Width - 100)
        m_Indent = indent;
}

void STitledText::SetFontSizes(float title, float text)
{
    m_TitleFontSize = title;
    m_TextFontSize = text;
}

void STitledText::SetColors(const juce::Colour& title, const juce::Colour& text)
{
    m_TitleColour = title;
    m_TextColour = text;
}

void STitledText::AddText(const juce::String& title, const juce::String& text)
{
    Pair pair;
    juce::AttributedString titleText;
    titleText.append(title, juce::Font(m_TitleFontSize, m_bBoldTitles ? juce::Font::bold : juce::Font::plain),
                     m_TitleColour);
    // At width 500, border 5 and indent 20 a title wraps at 490 pixels and a text at 470.
    pair.title.createLayout(titleText, static_cast<float>(std::max(0, m_Width - 2 * m_Border)));
    juce::AttributedString bodyText;
    bodyText.append(text, juce::Font(m_TextFontSize), m_TextColour);
    pair.text.createLayout(bodyText, static_cast<float>(std::max(0, m_Width - m_Indent - 2 * m_Border)));
    m_Pairs.push_back(std::move(pair));
}

void STitledText::ClearText()
{
    repaint();
    m_Pairs.clear();
}

float STitledText::GetTotalHeight() const
{
    float total = 0.0f;
    for (const Pair& pair : m_Pairs)
        total += pair.title.getHeight() + pair.text.getHeight();
    // Space lies between pairs only: three pairs at 10 pixels add 20.
    if (m_Pairs.size() > 1)
        total += static_cast<float>(m_Space) * static_cast<float>(m_Pairs.size() - 1);
    return total;
}

void STitledText::DoneAddingText()
{
    setSize(m_Width, static_cast<int>(GetTotalHeight()) + 2 * m_Border);
    repaint();
}

void STitledText::Draw(juce::Graphics& g, float x, float y) const
{
    for (const Pair& pair : m_Pairs) {
        pair.title.draw(g, {x, y, pair.title.getWidth(), pair.title.getHeight()});
        y += pair.title.getHeight();
        const float textX = x + static_cast<float>(m_Indent);
        pair.text.draw(g, {textX, y, pair.text.getWidth(), pair.text.getHeight()});
        y += pair.text.getHeight() + static_cast<float>(m_Space);
    }
}

void STitledText::paint(juce::Graphics& g)
{
    Draw(g, static_cast<float>(m_Border), static_cast<float>(m_Border));
}
