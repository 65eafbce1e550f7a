// STextComponent: one wrapped text, drawn inside a border. SetText lays the
// text out for the component's width and makes the component as high as
// the text needs (at least one line of the font size), keeping its width.
// The border, font size and colour take effect at the next SetText.
// Sizes are pixels (the font size in points of height). Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class STextComponent : public juce::Component {
public:
    STextComponent() = default;
    ~STextComponent() override = default;

    void SetBorderSize(int border) { m_Border = border; }
    void SetFontSize(float size) { m_FontSize = size; }
    void SetTextColor(const juce::Colour& colour) { m_Colour = colour; }
    void SetText(const juce::String& text);

    void paint(juce::Graphics& g) override;

private:
    int m_Border = 0;
    float m_FontSize = 14.0f;
    juce::Colour m_Colour = juce::Colours::black;
    juce::TextLayout m_Layout;
};
