// The application's JUCE look and feel: JUCE's version-3 look with its own
// text-button background, toggle button, tick box and table header. It sets no
// colours itself; the colour scheme is applied to JUCE's default look and feel
// separately (SetLookAndFeelColors). Owned by the start-up code; UI thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SLookAndFeel : public juce::LookAndFeel_V3 {
public:
    SLookAndFeel() = default;
    ~SLookAndFeel() override = default;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool isMouseOverButton, bool isButtonDown) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isMouseOverButton,
                          bool isButtonDown) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                     bool isEnabled, bool isMouseOverButton, bool isButtonDown) override;
    void drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& header) override;
    void drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                               int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                               int columnFlags) override;

    // JUCE's interface layer for the whole program, for the start-up code:
    // StartInterface once before any window, StopInterface once after the last.
    static void StartInterface();
    static void StopInterface();
    // Makes lookAndFeel JUCE's default (null: JUCE's own). JUCE holds the default
    // by a weak reference, so it is set back to null before the object goes.
    static void SetDefault(SLookAndFeel* lookAndFeel);

    // The layered fill of a text button: lighter rim, body, black outline.
    static void DrawButtonShape(juce::Graphics& g, const juce::Path& outline, juce::Colour base, float w, float h);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SLookAndFeel)
};
