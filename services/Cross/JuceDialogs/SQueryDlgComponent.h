// SQueryDlgComponent: what the library manager's question components share:
// the string package of the component's source file, the application icon,
// labels, buttons that end the modal loop with their exit value, and Run,
// which shows the component in the system's modal dialog window.
//
// Children carry component IDs for tests and scripted runs: "icon",
// "message", "check", "checkText" and one per button (its text key in lower
// case without "BUTTON_", for example "remove", "cancel").
//
// User-interface thread only; built and destroyed inside a data class's Show.
#pragma once

#include "SString.h"
#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

class SQueryDlgComponent : public juce::Component, public juce::Button::Listener {
public:
    // package: the component's source file, e.g. "Cross\\JuceDialogs\\SQueryRemoveLibrary".
    SQueryDlgComponent(const char* package, int width, int height);
    ~SQueryDlgComponent() override;

    // The text of a key of the component's package, formatted with the value when it is not empty.
    juce::String Text(const char* key, const SString& value = SString()) const;

    // Runs the component modally in a window with the title; the exit value of the button pressed, 0 when
    // the window was closed.
    int Run(const juce::String& title, juce::Component* parent);

    juce::Button* GetButton(const juce::String& id) const;

    void buttonClicked(juce::Button* button) override;

protected:
    void AddIcon(int x, int y);
    juce::Label& AddLabel(const juce::String& id, const juce::String& text, juce::Rectangle<int> bounds,
                          float fontHeight = 15.0f, bool bold = false);
    // A button whose press ends the modal loop with exitValue (evaluated when pressed).
    juce::TextButton& AddButton(const char* key, std::function<int()> exitValue, juce::Rectangle<int> bounds);
    juce::TextButton& AddButton(const char* key, int exitValue, juce::Rectangle<int> bounds);
    // A check box with a text beside it (the text toggles the box when clicked, as a person expects).
    juce::ToggleButton& AddCheckBox(const juce::String& text, bool ticked, juce::Rectangle<int> box,
                                    juce::Rectangle<int> textBounds, float fontHeight);

    std::unique_ptr<SStringPak> m_pStrings;

private:
    std::map<juce::Component*, juce::Button*> m_CheckTexts; // text beside a check box -> the box
    std::vector<std::unique_ptr<juce::Component>> m_Children;
    std::map<juce::Button*, std::function<int()>> m_ExitValues;

    void mouseUp(const juce::MouseEvent& event) override;

    JUCE_DECLARE_NON_COPYABLE(SQueryDlgComponent)
};
