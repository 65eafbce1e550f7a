#include "SColorScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

const juce::Colour kActiveWindowColor(0x80DDAA2Du);
const juce::Colour kBackgroundColor(0xFF282828u);
const juce::Colour kBrightTextColor(0xFFD7D7D7u);
const juce::Colour kComboBoxBackground(0xFF333333u);
const juce::Colour kControlBarColor(0xFF4F4F4Fu);
const juce::Colour kDarkBackgroundColor(0xFF1B1B1Bu);
const juce::Colour kDarkTextColor(0xFF202020u);
const juce::Colour kDimTextColor(0xFF696969u);
const juce::Colour kHighlightedTextColor(0xFFD0D0FFu);
const juce::Colour kHyperlinkColor(0xFF428FD3u);
const juce::Colour kLightBackgroundColor(0xFF3F3F3Fu);
const juce::Colour kScrollbarColor(0xFF3F3F3Fu);
const juce::Colour kTableDarkRowColor(0xFF222222u);
const juce::Colour kTableSelectedColor(0xFF134775u);
const juce::Colour kTextColor(0xFF8B8B8Bu);

void SetLookAndFeelColors()
{
    using namespace juce;
    auto& laf = LookAndFeel::getDefaultLookAndFeel();
    laf.setColour(TooltipWindow::backgroundColourId, kDarkBackgroundColor);
    laf.setColour(TooltipWindow::textColourId, kBrightTextColor);
    laf.setColour(TooltipWindow::outlineColourId, kBrightTextColor);
    laf.setColour(TextButton::buttonColourId, kLightBackgroundColor);
    laf.setColour(TextButton::textColourOffId, kTextColor);
    laf.setColour(TabbedButtonBar::tabTextColourId, kDimTextColor);
    laf.setColour(TabbedButtonBar::frontTextColourId, kBrightTextColor);
    laf.setColour(TabbedComponent::backgroundColourId, kDarkBackgroundColor);
    laf.setColour(TextEditor::backgroundColourId, Colour(0xFFCDCDCDu));
    laf.setColour(TextEditor::textColourId, kDarkTextColor);
    laf.setColour(TextEditor::highlightedTextColourId, kHighlightedTextColor);
    laf.setColour(TextEditor::outlineColourId, kDarkBackgroundColor);
    laf.setColour(TextEditor::focusedOutlineColourId, kDimTextColor);
    laf.setColour(Label::textColourId, kTextColor);
    laf.setColour(Label::textWhenEditingColourId, kBrightTextColor);
    laf.setColour(ComboBox::backgroundColourId, kComboBoxBackground);
    laf.setColour(ComboBox::textColourId, kTextColor);
    laf.setColour(ComboBox::outlineColourId, kDarkBackgroundColor);
    laf.setColour(ComboBox::buttonColourId, kDarkBackgroundColor);
    laf.setColour(PopupMenu::backgroundColourId, kComboBoxBackground);
    laf.setColour(PopupMenu::textColourId, kTextColor);
    laf.setColour(Slider::trackColourId, kLightBackgroundColor);
    laf.setColour(Slider::thumbColourId, kDarkBackgroundColor);
    laf.setColour(DrawableButton::backgroundOnColourId, Colours::transparentBlack);
    laf.setColour(ListBox::backgroundColourId, kBackgroundColor);
    laf.setColour(ListBox::outlineColourId, kDarkBackgroundColor);
    laf.setColour(HyperlinkButton::textColourId, kHyperlinkColor);
    laf.setColour(ToggleButton::textColourId, kTextColor);
    laf.setColour(ScrollBar::thumbColourId, kScrollbarColor);
}
