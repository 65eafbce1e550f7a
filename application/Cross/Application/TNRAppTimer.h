// TNRAppTimer: the program's 100 ms timer on the message thread, which drives
// every periodic task of the system.
//
// Each tick, in this order: the broadcaster delivers its queued messages; the
// sound-file manager hands over the waveform summaries the loader finished;
// the library manager collects the library worker's completion; every sound
// engine in the transport tree polls its time and play state (and announces
// their changes: the playhead at once, the play state with the next tick);
// the log hands at most five queued messages to its listeners.
//
// The download monitor and the main window's periodic work join the tick with
// the online services and the main window. Until documents have an active one,
// every engine below the media manager is polled (only one plays at a time).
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
    void timerCallback() override { OnPeriodicalAction(); }

    // One tick's work.
    static void OnPeriodicalAction();
};
