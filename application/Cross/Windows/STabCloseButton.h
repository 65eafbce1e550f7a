// STabCloseButton: the "X" on a document's tab. A click closes that
// document's tab as the user's close would (asking to save changes first); a
// view that is no longer open closes nothing. The tab button owns it; it
// never takes the keyboard focus. Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SJuceTimelineView;

class STabCloseButton : public juce::Component, public juce::Button::Listener {
public:
    explicit STabCloseButton(SJuceTimelineView* view);
    ~STabCloseButton() override;

    juce::Button& GetButton() { return m_button; }

    void buttonClicked(juce::Button* button) override;

private:
    juce::Component::SafePointer<SJuceTimelineView> m_pView;
    juce::TextButton m_button{"X"};
};
