// Static helpers for the windowing platform: running the message loop by hand
// during long operations on the UI thread, the system version and display
// settings, clipping around child components, the stored form of a path, and
// finding a running instance of the application by its window title.
//
// The message pumps must be called on the JUCE message thread; they re-enter
// the handlers of that thread. Elsewhere, or before JUCE's message manager
// exists, they return at once. m_hWnd is a plain static without locking.
#pragma once

#include "SString.h"

#include <cstdint>

namespace juce {
class Component;
class Graphics;
} // namespace juce

class WSystemUtilities {
public:
    // An X11 window id; 0 is none.
    using WindowID = unsigned long;

    // Dispatches the waiting messages of the message thread until none is
    // waiting or, with a limit (milliseconds, 0 none), once the limit has passed.
    static void PumpMessages(uint32_t limitMs = 0);
    // The same; JUCE's timer callbacks cannot be told apart from other messages
    // here, so they are dispatched too.
    static void PumpSelectiveMessages(uint32_t limitMs);
    // Keeps dispatching until the limit has passed even when nothing waits;
    // with 0 it does one pass of PumpMessages.
    static void ForcePumpMessages(uint32_t limitMs);
    // Sleeps until a message of the message thread comes (input, a timer, a
    // posted message) and dispatches it: a wait without wake-ups of its own.
    // Message thread only.
    static void WaitForMessage();
    // Ends the program's message loop, as JUCEApplicationBase::quit does, and
    // sees that the loop notices. JUCE's loop looks at its quit flag only
    // between two of its steps, and a step waits until input, a timer or a
    // message comes; a box's loop run inside a step leaves that step unsure
    // whether it dispatched anything, so the step may go back to waiting after
    // the quit, when no message can be posted any more. From the quit on, a
    // timer of the loop's own ticks every 20 ms until the program ends.
    // Message thread only.
    static void QuitMessageLoop();

    // The operating system's major version (the kernel's here).
    static int32_t WindowsVersion();
    // The platform checks of the classic system: this platform is a current
    // multi-user system, so the first two are true and the XP test false.
    static bool IsWinNT();
    static bool IsWinVistaOrLater();
    static bool IsWinXP();
    // True unless the main display has 96 logical pixels per inch both ways.
    static bool IsLargeFonts();
    static bool IsLargeFonts(int32_t dpiX, int32_t dpiY);

    // Leaves the children that want it out of the graphics context's clip region.
    static void ClipChildren(juce::Component& parent, juce::Graphics& g);
    static void ClipChildWnd(juce::Component& child, juce::Graphics& g);
    // Whether painting should leave the component out: false for invisible
    // ones, group boxes, labels and transparent toolbars; true otherwise.
    static bool LikesClipping(const juce::Component& c);

    // The path with its last component spelt as the file system stores it
    // (found without regard to letter case); the path as SFileSpec renders it
    // when nothing is found.
    static SString ExpandLongFileName(const SString& path);

    // The first top-level window whose title contains the application's name
    // followed by " -"; kept in m_hWnd. 0 when there is none or no display.
    static WindowID IsInstanceRunning();
    // The same search for any title pattern.
    static WindowID FindWindowWithTitle(const SString& pattern);

    static WindowID m_hWnd;
};
