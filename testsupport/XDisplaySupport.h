// Lets JUCE windows open on a bare X server (the tests' Xvfb runs without a
// window manager). JUCE looks up some window-manager atoms only if they
// already exist and then sets properties with atom 0, which a bare server
// answers with BadAtom and Xlib's default handler turns into an exit. Interning
// the atoms first avoids that. The connection stays open for the life of the
// process, because the server forgets its atoms when its last client leaves.
//
// Use one static instance per test program, so that it runs before JUCE opens
// the display:  static tf::test::WindowManagerAtoms s_Atoms;
// Needs X11 (X11::X11) linked to the test program.
//
// DisplayTurn makes the tests that put windows on one display take turns.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Xlib's and XTest's headers define macros (None, Bool, Status, ...) that
// break other headers; these are the calls the tests make, declared as those
// headers declare them, so that a test may include Xlib's header as well.
extern "C" {
typedef struct _XDisplay Display;
Display* XOpenDisplay(const char*);
unsigned long XInternAtom(Display*, const char*, int);
int XSync(Display*, int);
int XCloseDisplay(Display*);
unsigned char XKeysymToKeycode(Display*, unsigned long);
int XRaiseWindow(Display*, unsigned long);
int XSetInputFocus(Display*, unsigned long, int, unsigned long);
int XGetInputFocus(Display*, unsigned long*, int*);
unsigned long XDefaultRootWindow(Display*);
int XTranslateCoordinates(Display*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*);
int XChangeProperty(Display*, unsigned long, unsigned long, unsigned long, int, int, const unsigned char*, int);
int XTestFakeMotionEvent(Display*, int, int, int, unsigned long);
int XTestFakeButtonEvent(Display*, unsigned int, int, unsigned long);
int XTestFakeKeyEvent(Display*, unsigned int, int, unsigned long);
union _XEvent;
int XSendEvent(Display*, unsigned long, int, long, union _XEvent*);
}

namespace tf::test {

class WindowManagerAtoms {
public:
    WindowManagerAtoms()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        m_Display = XOpenDisplay(nullptr);
        if (m_Display == nullptr)
            return;
        static const char* const names[] = {"WM_PROTOCOLS",
                                            "WM_TAKE_FOCUS",
                                            "WM_DELETE_WINDOW",
                                            "_NET_WM_PING",
                                            "WM_CHANGE_STATE",
                                            "WM_STATE",
                                            "_NET_WM_WINDOW_TYPE",
                                            "_NET_WM_STATE",
                                            "_NET_WM_STATE_HIDDEN",
                                            "_NET_WM_STATE_FULLSCREEN",
                                            "_NET_FRAME_EXTENTS",
                                            "_NET_WORKAREA",
                                            "_MOTIF_WM_HINTS",
                                            "_NET_WM_ALLOWED_ACTIONS",
                                            "_NET_WM_ACTION_RESIZE",
                                            "_NET_WM_ACTION_FULLSCREEN",
                                            "_NET_WM_ACTION_MINIMIZE",
                                            "_NET_WM_ACTION_CLOSE",
                                            "_NET_WM_WINDOW_TYPE_NORMAL",
                                            "_NET_WM_WINDOW_TYPE_COMBO",
                                            "_NET_WM_NAME",
                                            "UTF8_STRING"};
        for (const char* name : names)
            XInternAtom(m_Display, name, 0);
        XSync(m_Display, 0);
    }
    ~WindowManagerAtoms()
    {
        if (m_Display != nullptr)
            XCloseDisplay(m_Display);
    }
    WindowManagerAtoms(const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator=(const WindowManagerAtoms&) = delete;

private:
    Display* m_Display = nullptr;
};

// Held for its life by every test that shows a window: a window of one test
// must not cover another's or take its keyboard. CTest already runs those tests
// one at a time (their suite names end in "OnScreen"); this lock file per
// display keeps runs outside CTest apart too. Waiting is bounded: a display
// held for longer fails the test instead of hanging it.
class DisplayTurn {
public:
    explicit DisplayTurn(std::chrono::seconds patience = std::chrono::seconds(120))
    {
        std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
        for (char& c : display)
            if (c == '/' || c == ':')
                c = '_';
        m_Lock = ::open(("/tmp/tf-fake-input" + display + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_Lock < 0)
            return; // nowhere to keep the lock: CTest's ordering alone keeps the tests apart
        const auto end = std::chrono::steady_clock::now() + patience;
        while (::flock(m_Lock, LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "display " << display << " stayed busy with another test's windows";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~DisplayTurn()
    {
        if (m_Lock >= 0)
            ::close(m_Lock);
    }
    DisplayTurn(const DisplayTurn&) = delete;
    DisplayTurn& operator=(const DisplayTurn&) = delete;

private:
    int m_Lock = -1;
};

} // namespace tf::test
