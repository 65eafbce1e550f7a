// The application's dark colour scheme: constants with static lifetime,
// initialised when the library loads, and the function that applies them to
// the colour ids of JUCE's default look and feel (called once on the UI thread
// after the application's look and feel has been made the default).
#pragma once

#include <juce_graphics/juce_graphics.h>

extern const juce::Colour kActiveWindowColor;
extern const juce::Colour kBackgroundColor;
extern const juce::Colour kBrightTextColor;
extern const juce::Colour kComboBoxBackground;
extern const juce::Colour kControlBarColor;
extern const juce::Colour kDarkBackgroundColor;
extern const juce::Colour kDarkTextColor;
extern const juce::Colour kDimTextColor;
extern const juce::Colour kHighlightedTextColor;
extern const juce::Colour kHyperlinkColor;
extern const juce::Colour kLightBackgroundColor;
extern const juce::Colour kScrollbarColor;
extern const juce::Colour kTableDarkRowColor;
extern const juce::Colour kTableSelectedColor;
extern const juce::Colour kTextColor;

void SetLookAndFeelColors();
