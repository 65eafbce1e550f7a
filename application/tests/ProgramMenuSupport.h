// Drives the running program's menus as a person does, with XTest.
#pragma once

#include "SString.h"
#include "WDesktop.h"
#include "XDisplaySupport.h"

#include <chrono>
#include <thread>

namespace tf::test {

// Picks File > Send To Plug-In Host > the first active host in the program's
// window as a person does: a click on "File", then the keys (the menu
// skips the commands that are not active: New, Open, Open Recent, Close,
// Save, Save As, Export..., Export Soundtrack/Video... come first).
inline bool SendToPlugInHostFromTheMenu()
{
    WDesktop desktop;
    const WWindow window = desktop.FindTopWindow(SString(u"Tenorfield Pro"), true);
    Display* display = XOpenDisplay(nullptr);
    if (window == 0 || display == nullptr) {
        if (display != nullptr)
            XCloseDisplay(display);
        return false;
    }
    int x = 0;
    int y = 0;
    unsigned long child = 0;
    XTranslateCoordinates(display, window, XDefaultRootWindow(display), 0, 0, &x, &y, &child);
    const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    XTestFakeMotionEvent(display, -1, x + 15, y + 10, 0);
    XTestFakeButtonEvent(display, 1, 1, 0);
    XTestFakeButtonEvent(display, 1, 0, 0);
    XSync(display, 0);
    pause(800);
    const auto press = [&](unsigned long keysym) {
        const unsigned int code = XKeysymToKeycode(display, keysym);
        XTestFakeKeyEvent(display, code, 1, 0);
        XTestFakeKeyEvent(display, code, 0, 0);
        XSync(display, 0);
        pause(150);
    };
    for (int item = 0; item < 9; ++item)
        press(0xff54 /* Down */);
    press(0xff53 /* Right */);
    press(0xff0d /* Return */);
    XCloseDisplay(display);
    return true;
}

} // namespace tf::test
