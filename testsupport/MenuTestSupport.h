// What the window tests ask of JUCE's popup menus: whether one is on the
// screen, and its items.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tf::test {

// The popup menus on the screen (desktop windows JUCE names "menu"), the first opened first.
inline std::vector<juce::Component*> ShownPopupMenus()
{
    std::vector<juce::Component*> menus;
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* c = desktop.getComponent(i); c != nullptr && c->isShowing() && c->getName() == "menu")
            menus.push_back(c);
    return menus;
}

// Whether a popup menu is showing.
inline bool PopupMenuShowing()
{
    return !ShownPopupMenus().empty();
}

// The first item of a shown popup menu whose text (as a screen reader reads
// it) is not empty and passes the test; null while none shows.
inline juce::Component* ShownMenuItem(const std::function<bool(const juce::String&)>& test)
{
    for (juce::Component* menu : ShownPopupMenus())
        for (juce::Component* item : menu->getChildren())
            if (auto* handler = item->getAccessibilityHandler();
                handler != nullptr && handler->getTitle().isNotEmpty() && test(handler->getTitle()))
                return item;
    return nullptr;
}

// The item with the text in a shown popup menu (null while none shows it).
inline juce::Component* ShownMenuItem(const juce::String& text)
{
    return ShownMenuItem([&text](const juce::String& title) { return title == text; });
}

// The text of the first item of the popup menu on the screen (empty while none shows).
inline juce::String FirstShownMenuItemText()
{
    juce::Component* item = ShownMenuItem([](const juce::String&) { return true; });
    return item != nullptr ? item->getAccessibilityHandler()->getTitle() : juce::String();
}

} // namespace tf::test
