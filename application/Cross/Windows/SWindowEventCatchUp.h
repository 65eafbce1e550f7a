// SWindowEventCatchUp: hands the program the window events that the X library
// has already read from the server but the event loop has not yet seen.
//
// The loop waits on the server connection and wakes only when new data comes
// in. When a window is destroyed, JUCE waits for the server to finish
// (XSync), and the events that arrive meanwhile, the Expose events of the
// windows that the closed one covered among them, land in Xlib's queue
// without waking the loop: the closed window's picture stays on the screen
// until the next mouse move or key. On each frame of the window it is
// attached to, this object looks for such events and posts their dispatch as
// a message of its own: a click among them may open a box, whose loop must
// not run inside the frame timer's callback.
//
// Message thread only. It rides on the window's own frame timer, so it wakes
// the program no more often than the window already does.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SWindowEventCatchUp : private juce::AsyncUpdater {
public:
    explicit SWindowEventCatchUp(juce::Component& window);

    // Whether window events are waiting in the X library's queue.
    static bool HasQueuedEvents();
    // Dispatches the window events that are waiting in the X library's queue;
    // whether there were any.
    static bool DispatchQueuedEvents();

private:
    void handleAsyncUpdate() override;

    juce::VBlankAttachment m_Frames;
};
