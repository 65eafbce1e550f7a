// WDesktop: the other programs' windows on the X desktop, for handing files
// to a running editor and for talking to a host program's dialogs.
//
// Top-level windows are the window manager's clients, in its stacking order
// (_NET_CLIENT_LIST_STACKING, or _NET_CLIENT_LIST), front to back; on a
// display without a window manager the root's mapped children from top to
// bottom stand in. A window's title is its _NET_WM_NAME (UTF-8), else its
// WM_NAME. Windows are raised and given the keyboard through the window
// manager (_NET_ACTIVE_WINDOW); key strokes go through the XTest extension
// to the window with the keyboard; files are dropped through the XDND
// protocol (version 5) as a "text/uri-list".
//
// Each object has a connection of its own and is used by one thread. Calls
// that wait do so on that thread, with the time-outs given; a window that
// vanishes meanwhile makes a call fail, never the program.
#pragma once

#include "SString.h"
#include "WXConnection.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An X window id; 0 is none.
using WWindow = unsigned long;

class WDesktop {
public:
    WDesktop();
    ~WDesktop();
    WDesktop(const WDesktop&) = delete;
    WDesktop& operator=(const WDesktop&) = delete;

    // False without a display.
    bool IsOpen() const { return m_Connection.IsOpen(); }

    // ---- Finding windows
    bool HasWindowManager();
    // The top-level windows, front to back.
    std::vector<WWindow> GetTopLevelWindows();
    // The direct children of a window, front to back (parent 0: the
    // top-level windows).
    std::vector<WWindow> GetChildWindows(WWindow parent);
    SString GetTitle(WWindow window);
    // exact: the whole title equals the text, ignoring case; otherwise the
    // title contains it (case-sensitive).
    static bool TitleMatches(const SString& windowTitle, const SString& text, bool exact);
    // The first direct child of parent (0: the top-level windows), front to
    // back, whose title matches; 0 when none does.
    WWindow FindTopWindow(const SString& title, bool exact, WWindow parent = 0);
    // The first window below parent whose title matches, depth first: each
    // child by the rule given, the windows further down exactly.
    WWindow FindChildWindow(WWindow parent, const SString& title, bool exact);

    // ---- State
    bool Exists(WWindow window);
    // Iconified by the window manager (WM_STATE, or _NET_WM_STATE_HIDDEN).
    bool IsMinimised(WWindow window);
    // The window manager's active window (0 without one).
    WWindow GetActiveWindow();
    // Whether the keyboard is on the window or inside it.
    bool HasFocus(WWindow window);
    // The window's size in pixels; false when it does not exist.
    bool GetSize(WWindow window, int& width, int& height);
    // Where the window's top-left corner is on the screen; false when it does not exist.
    bool GetPosition(WWindow window, int& x, int& y);

    // ---- Acting on windows
    // Restores a minimised window, raises it and gives it the keyboard;
    // waits until it has the keyboard (and, with a window manager, is its
    // active window). False when it vanished or the time ran out.
    bool Activate(WWindow window, int timeoutMs = 2000);
    // Iconifies the window (ICCCM WM_CHANGE_STATE); waits until it is.
    bool Minimise(WWindow window, int timeoutMs = 2000);
    // A ClientMessage of the given type with five 32-bit values.
    bool SendClientMessage(WWindow window, const char* type, const long data[5]);
    // Asks the window to close, as its close button does (WM_DELETE_WINDOW).
    bool Close(WWindow window);
    // Stacks the top-level window that holds window (a window manager's
    // frame, where there is one) directly below the one that holds above.
    // False when either is gone or both are in one top-level window. A window
    // manager may keep its own order (it is asked, not told).
    bool StackBelow(WWindow window, WWindow above);
    // A key stroke through XTest to whatever has the keyboard: a key name as
    // X names its key symbols ("i", "v", "Return", "F5"), after any of the
    // modifiers "ctrl+", "shift+", "alt+". False when a key is unknown or the
    // server has no XTest.
    bool SendKeys(const std::string& stroke);

    // ---- Dropping files
    // Drops the paths on the window at (x, y) in its own coordinates through
    // XDND: true once the window accepted the drop and said it finished.
    // False when it is no drop target, refused the drop, or did not answer
    // within the time.
    bool DropFiles(WWindow target, const std::vector<SString>& paths, int x, int y, int timeoutMs = 3000);
    // The "text/uri-list" of the paths: a "file://" URI each (bytes outside
    // the unreserved ones and "/" percent-encoded), each line ended by CR LF.
    static std::string MakeUriList(const std::vector<SString>& paths);

    // Asks condition every stepMs until it holds or timeoutMs have passed.
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int stepMs = 10);

private:
    unsigned long InternAtom(const char* name);
    std::vector<unsigned long> GetWindowList(WWindow window, const char* property);
    WWindow Root() const;
    // The root's child that holds window (itself for a top-level window); 0 when it is gone.
    WWindow TopLevelOf(WWindow window);
    WWindow DropTargetOf(WWindow window, int& version);
    unsigned long ServerTime();
    // The hidden window of this connection (made on first use): the source of
    // drops, and the window whose property changes give the server's time.
    WWindow OwnWindow();

    WXConnection m_Connection;
    WWindow m_Own = 0;
};
