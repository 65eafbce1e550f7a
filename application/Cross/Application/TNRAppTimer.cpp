#include "TNRAppTimer.h"

#include "SApplicationController.h"

void TNRAppTimer::timerCallback()
{
    if (SApplicationController* controller = SApplicationController::Get())
        controller->OnPeriodicalAction();
}
