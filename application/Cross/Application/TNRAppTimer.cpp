#include "TNRAppTimer.h"

#include "SApplicationController.h"

void TNRAppTimer::timerCallback()
{
    if (*m_pTickPosted)
        return;
    *m_pTickPosted = true;
    juce::MessageManager::callAsync([timer = std::weak_ptr<bool>(m_pTickPosted)] {
        const std::shared_ptr<bool> posted = timer.lock();
        // The timer went while the message waited (at shutdown): no tick.
        if (!posted)
            return;
        *posted = false;
        if (SApplicationController* controller = SApplicationController::Get())
            controller->OnPeriodicalAction();
    });
}
