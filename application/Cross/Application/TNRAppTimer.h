// TNRAppTimer: the program's 100 ms timer on the message thread, which drives
// every periodic task of the system through the application controller
// (SApplicationController::OnPeriodicalAction gives the order of the work).
//
// Message thread only: the timer is a JUCE timer, so a tick never overlaps a
// start-up step or another tick.
#pragma once

#include <juce_events/juce_events.h>

class TNRAppTimer : public juce::Timer {
public:
    static constexpr int kIntervalMs = 100;

    TNRAppTimer() = default;
    ~TNRAppTimer() override { stopTimer(); }

    void Start() { startTimer(kIntervalMs); }
    // Nothing while no application controller exists.
    void timerCallback() override;
};
