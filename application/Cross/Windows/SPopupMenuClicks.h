// SPopupMenuClicks: makes a click on an item of an open popup menu choose that item, however soon after the menu
// opened it comes. JUCE's popup menus ignore a button's release for the first 250 ms after the menu was made (so
// that the release of the press that opened the menu chooses nothing) and then forget that the button was down:
// a click pressed and released on an item within that time left the menu open and ran nothing (Tracks > Rename
// Track... opened no box). A click pressed inside an open menu and released on its item is chosen as Return
// chooses the highlighted item, after the menu has had the release itself, only if the menu is still up.
// Owned by the main window, which installs it while it lives; message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SPopupMenuClicks : private juce::MouseListener {
public:
    SPopupMenuClicks();
    ~SPopupMenuClicks() override;
    SPopupMenuClicks(const SPopupMenuClicks&) = delete;
    SPopupMenuClicks& operator=(const SPopupMenuClicks&) = delete;

    // The open popup menu window that the component is part of, or null.
    static juce::Component* MenuWindowOf(juce::Component* component);

private:
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // The menu window the button was pressed in, while the button is down.
    juce::Component::SafePointer<juce::Component> m_PressedMenu;
};
