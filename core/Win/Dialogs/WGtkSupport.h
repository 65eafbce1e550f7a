// WGtkSupport: what the program's GTK windows (the desktop's file box, the
// store and notice windows) share: GTK started once, and a GTK window run
// modally while JUCE's windows keep answering.
//
// GTK runs on the message thread, beside JUCE: each keeps its own connection
// to the display. While a GTK window runs modally, the program's JUCE windows
// take no input (a modal component blocks them) but repaint, and JUCE's timers,
// posted messages and other descriptors (the quit signal's pipe, the instance
// socket) are served from GLib's loop, which sleeps until one of them or GTK
// has something: no polling.
//
// Message thread only.
#pragma once

#include <functional>

typedef struct _GtkWidget GtkWidget;

class WGtkSupport {
public:
    // Starts GTK on first use (the process keeps the "C" locale); false when it
    // cannot (no display it can open).
    static bool Ready();

    // Shows the window (a GtkWindow, made by the caller, who keeps it) above
    // the program's active JUCE window and runs both loops until done answers
    // true, the modal blocker of JUCE's windows is ended (a test's watchdog, a
    // quit that closes every box), or the program quits. False when it ended
    // for another reason than done. The window is hidden again before it
    // returns.
    static bool RunModal(GtkWidget* window, const std::function<bool()>& done);
};
