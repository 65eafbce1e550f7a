// The tests' X display: the window-manager atoms a bare server lacks (see
// WindowManagerAtoms.h), and DisplayTurn, which makes the tests that put
// windows on one display take turns.
#pragma once

#include "WindowManagerAtoms.h"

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
// (XOpenDisplay, XInternAtom, XSync and XCloseDisplay come with WindowManagerAtoms.h.)
extern "C" {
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
