// SLinkedViewport: a viewport that drags others along when it scrolls. The
// vertical link (a viewport stacked above or below this one) follows its
// horizontal scrolling, the horizontal link (one beside it) its vertical
// scrolling. Links are not owned; null removes one. Interface thread only.
//
// It scrolls by the mouse and its scroll bars, never by keys: a key pressed in
// what it shows goes on to the components that hold it (the arrow keys are the
// timeline's commands, which a viewport would take to scroll itself).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SLinkedViewport : public juce::Viewport {
public:
    SLinkedViewport() = default;
    ~SLinkedViewport() override = default;

    void SetVerticalLink(juce::Viewport* viewport) { m_VerticalLink = viewport; }
    void SetHorizontalLink(juce::Viewport* viewport) { m_HorizontalLink = viewport; }

    void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;
    bool keyPressed(const juce::KeyPress&) override { return false; }

private:
    // Safe pointers: a linked viewport may go before this one.
    juce::Component::SafePointer<juce::Viewport> m_VerticalLink;
    juce::Component::SafePointer<juce::Viewport> m_HorizontalLink;
};
