// What the window tests ask of JUCE's popup menus: whether one is on the screen.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tf::test {

// Whether a popup menu (a desktop window JUCE names "menu") is showing.
inline bool PopupMenuShowing()
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* c = desktop.getComponent(i); c != nullptr && c->isShowing() && c->getName() == "menu")
            return true;
    return false;
}

} // namespace tf::test
