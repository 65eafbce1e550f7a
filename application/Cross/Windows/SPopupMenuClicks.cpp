#include "SPopupMenuClicks.h"

SPopupMenuClicks::SPopupMenuClicks()
{
    juce::Desktop::getInstance().addGlobalMouseListener(this);
}

SPopupMenuClicks::~SPopupMenuClicks()
{
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

juce::Component* SPopupMenuClicks::MenuWindowOf(juce::Component* component)
{
    // JUCE names each popup menu's window "menu"; it is a window of its own on the desktop, modal while it is up.
    juce::Component* window = component != nullptr ? component->getTopLevelComponent() : nullptr;
    if (window == nullptr || window->getName() != "menu" || !window->isOnDesktop() || !window->isShowing() ||
        !window->isCurrentlyModal(false))
        return nullptr;
    return window;
}

void SPopupMenuClicks::mouseDown(const juce::MouseEvent& event)
{
    m_PressedMenu = MenuWindowOf(event.eventComponent);
}

void SPopupMenuClicks::mouseUp(const juce::MouseEvent& event)
{
    juce::Component* menu = MenuWindowOf(event.eventComponent);
    const bool pressedHere = menu != nullptr && menu == m_PressedMenu.getComponent();
    m_PressedMenu = nullptr;
    if (!pressedHere || !menu->getLocalBounds().contains(event.getEventRelativeTo(menu).getPosition()))
        return;
    // The menu has had the release already: a menu that chose the item has left its modal state by the time this
    // message comes. One still up chooses the item under the release now. The menu highlights the item under the
    // pointer from a timer of its own, which a busy machine runs late: the release's place is handed to it first,
    // so that the item highlighted is the one released on.
    juce::Component::SafePointer<juce::Component> still(menu);
    const juce::MouseEvent release = event.getEventRelativeTo(menu);
    juce::MessageManager::callAsync([still, release] {
        juce::Component* window = still.getComponent();
        if (window == nullptr || MenuWindowOf(window) != window)
            return;
        window->mouseMove(release);
        window->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    });
}
