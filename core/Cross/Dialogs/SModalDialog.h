// SModalDialog: runs the system's modal dialog windows (message box, text
// entry) the one way they share, and lets a test or a scripted run answer in
// place of a person.
//
// Run puts the content into a dialog window that it owns for the call (the
// content is not handed over), gives it the application icon, runs the modal
// loop and deletes the window again. Every box answers the keyboard at once:
// its first field (the focus given) takes the keys from the moment the box is
// up, also those typed before the window system has given it the keyboard,
// with the field's text selected so that typing replaces it, and Return
// reaches the field or button that has the focus. Escape, where the box
// closes by it, answers as the close button does (the loop's result 0);
// elsewhere it does nothing. While a responder is set no window opens:
// the responder gets the laid-out content and the title and returns the result
// that the modal loop would have returned (1 for OK or Done, 0 for Cancel or
// the close button). Children that a responder may look for carry component
// IDs ("message", "ok", "cancel", "dontShow", "answer", ...).
//
// User-interface thread only; the responder is process-wide.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SModalDialog {
public:
    using Responder = std::function<int(juce::Component& content, const juce::String& title)>;

    // Replaces the person; an empty function brings the person back.
    static void SetResponder(Responder responder);
    static bool HasResponder();

    // Shows content modally in a window titled title, centred around
    // centreAround (the screen's centre when null), with the shared background
    // colour, the native title bar, no resizing and no closing by Escape
    // unless escapeCloses (Escape then answers as the close button does).
    // focus, when given (a field, or the button that Return should press),
    // gets the keyboard focus. Returns the modal loop's result.
    static int Run(juce::Component& content, const juce::String& title, juce::Component* centreAround,
                   juce::Component* focus = nullptr, bool escapeCloses = false);
    // As Run, always on the screen: for a box that its caller answers in
    // place of a person in its own way (the program's file box).
    static int RunOnScreen(juce::Component& content, const juce::String& title, juce::Component* centreAround,
                           juce::Component* focus = nullptr, bool escapeCloses = false);

    // Runs the modal loop of window, which is modal already, until it leaves
    // its modal state (or the application quits: the box then ends as
    // Cancel, 0); its result. Unlike JUCE's
    // loop on Linux, which looks for events every millisecond while a box
    // waits for the user (a thousand wake-ups a second of the message
    // thread), this one sleeps until an event comes (input, a timer, a
    // posted message).
    static int RunModalLoop(juce::Component& window);

    // The settings every dialog window of the system is made with.
    static void FillOptions(juce::DialogWindow::LaunchOptions& options, juce::Component& content,
                            const juce::String& title, juce::Component* centreAround);

    // Called where a box starts to wait for its answer (Run, RunModalLoop,
    // the file chooser), answered by a responder or not. A box that waits
    // inside a timer's callback holds that timer, and every loop beneath it,
    // until it closes: the code that opens one from a timer posts a message
    // first. A box found waiting there is written to the log with the stack;
    // where the environment sets TF_MODAL_LOOP_CHECK to "abort" (the test
    // programs do), the program also prints it and ends, so that a test that
    // reaches such a box fails where it opened. what names the box.
    static void CheckWaitPlace(const char* what);
    // Whether the calling code runs inside the callback of a JUCE timer.
    static bool IsInsideTimerCallback();
    // Whether it runs inside a window's handling of a key, mouse or drop
    // event, where a box should not wait either: the code posts a message first.
    static bool IsInsideInputCallback();

private:
    static Responder& TheResponder();
    // RunModalLoop's loop, once its place is checked.
    static int WaitUntilClosed(juce::Component& window);
};
