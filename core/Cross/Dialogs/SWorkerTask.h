// SWorkerTask: a long operation (a transfer, an encoding, a join of sound and picture) run so that the message
// thread never waits on it.
//
// Asked for on the message thread, the work runs on a thread of its own and the JUCE message loop goes on
// dispatching meanwhile (windows repaint and answer clicks): the asking thread turns the loop in slices of
// kPollMs and, after each, calls its poll (to show the work's progress in the box) and looks at the progress
// box: a cancel there, or the program quitting, raises the stop flag that the work is given, which the work polls
// and then gives up. Asked for on any other thread (or before the message loop exists), the work runs there and
// its stop flag stays down. The box and the poll are only ever touched on the asking thread; the work must touch
// neither, nor anything else of the message thread.
#pragma once

#include <atomic>
#include <functional>

class SProgressBoxBase;

class SWorkerTask {
public:
    using Work = std::function<bool(const std::atomic<bool>& stop)>;

    // How often the waiting thread looks at the work, in milliseconds.
    static constexpr int kPollMs = 20;

    // The work's result; false when no thread could be started for it. box and poll may be null.
    static bool Run(const Work& work, SProgressBoxBase* box, const std::function<void()>& poll = {});
};
