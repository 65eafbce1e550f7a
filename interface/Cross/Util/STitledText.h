// STitledText: a list of pairs, each a title above an indented text, laid out
// for a fixed width (the store inspector shows a cue's information so).
//
// AddText lays a pair out with the settings of that moment; changing them
// later leaves the pairs already added as they are. DoneAddingText sizes the
// component to the width and the total height plus the border. Sizes are
// pixels. Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class STitledText : public juce::Component {
public:
    STitledText() = default;
    ~STitledText() override = default;

    void SetWidth(int width) { m_Width = width; }
    float GetWidth() const { return static_cast<float>(m_Width); }
    // Taken only when it leaves more than 100 pixels of the width.
    void SetIndent(int indent);
    int GetIndent() const { return m_Indent; }
    void SetBorderSize(int border) { m_Border = border; }
    void SetBetweenLinesSpace(int space) { m_Space = space; }
    void SetUseBoldTitles(bool bold) { m_bBoldTitles = bold; }
    void SetFontSizes(float title, float text);
    void SetColors(const juce::Colour& title, const juce::Colour& text);

    void AddText(const juce::String& title, const juce::String& text);
    void ClearText();
    size_t GetNumPairs() const { return m_Pairs.size(); }
    // The heights of all titles and texts, with the space between pairs.
    float GetTotalHeight() const;
    void DoneAddingText();
    // Draws the pairs from (x, y) down.
    void Draw(juce::Graphics& g, float x, float y) const;

    void paint(juce::Graphics& g) override;

private:
    struct Pair {
        juce::TextLayout title;
        juce::TextLayout text;
    };

    std::vector<Pair> m_Pairs;
    int m_Width = 500;
    int m_Indent = 20;
    int m_Space = 10;
    int m_Border = 5;
    bool m_bBoldTitles = true;
    float m_TitleFontSize = 14.0f;
    float m_TextFontSize = 14.0f;
    juce::Colour m_TitleColour = juce::Colours::black;
    juce::Colour m_TextColour = juce::Colours::black;
};
