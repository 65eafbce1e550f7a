// Lets JUCE windows open on a bare X server (the tests' Xvfb runs without a
// window manager). JUCE looks up some window-manager atoms only if they
// already exist and then sets properties with atom 0, which a bare server
// answers with BadAtom and Xlib's default handler turns into an exit. Interning
// the atoms first avoids that. The connection stays open for the life of the
// process, because the server forgets its atoms when its last client leaves.
//
// Use one static instance per program (a test program or a benchmark), so that
// it runs before JUCE opens the display:  static tf::test::WindowManagerAtoms s_Atoms;
// Needs X11 (X11::X11) linked to the program.
#pragma once

#include <cstdlib>

// Xlib's header defines macros (None, Bool, Status, ...) that break other
// headers; these are the calls made here, declared as that header declares them.
extern "C" {
typedef struct _XDisplay Display;
Display* XOpenDisplay(const char*);
unsigned long XInternAtom(Display*, const char*, int);
int XSync(Display*, int);
int XCloseDisplay(Display*);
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

} // namespace tf::test
