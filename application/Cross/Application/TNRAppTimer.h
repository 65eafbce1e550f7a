// TNRAppTimer: the program's 100 ms timer on the message thread, which drives
// every periodic task of the system through the application controller
// (SApplicationController::OnPeriodicalAction gives the order of the work).
//
// A tick's work runs from a message that the timer posts, not inside the
// timer's callback: it delivers the broadcasts that waited, and a listener
// may open a box that waits for the user, which must not hold a timer. One
// tick's message waits at a time; ticks that come while it waits add none.
//
// Message thread only: a tick never overlaps a start-up step or another tick
// (except inside a box's loop, as any message).
#pragma once

#include <juce_events/juce_events.h>

#include <memory>

class TNRAppTimer : public juce::Timer {
public:
    static constexpr int kIntervalMs = 100;

    TNRAppTimer() = default;
    ~TNRAppTimer() override { stopTimer(); }

    void Start() { startTimer(kIntervalMs); }
    // Posts the tick's work (nothing while no application controller exists).
    void timerCallback() override;

private:
    // Whether a tick's message waits; the message holds it weakly, as it may outlive the timer.
    std::shared_ptr<bool> m_pTickPosted = std::make_shared<bool>(false);
};
