// The instance search of WSystemUtilities over X11 (kept apart because Xlib's
// macros clash with other headers).
#include "WSystemUtilities.h"

#include "SAppInfo.h"
#include "SString.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace {
struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// Other programs' windows may close while we read them: a request on a window
// that has gone fails with BadWindow, and Xlib's default handler would end the
// whole process. While the search runs, such errors are only ignored (the
// window then simply has no title). Xlib's handler is process-wide, so the
// search belongs to the message thread, like every other window call.
class StIgnoreXErrors {
public:
    explicit StIgnoreXErrors(Display* display) : m_Display(display), m_Previous(XSetErrorHandler(&Ignore)) {}
    ~StIgnoreXErrors()
    {
        XSync(m_Display, False); // collect the errors of our own requests before the old handler returns
        XSetErrorHandler(m_Previous);
    }
    StIgnoreXErrors(const StIgnoreXErrors&) = delete;
    StIgnoreXErrors& operator=(const StIgnoreXErrors&) = delete;

private:
    static int Ignore(Display*, XErrorEvent*) { return 0; }
    Display* m_Display;
    XErrorHandler m_Previous;
};

// An 8-bit text property of the window and its type; empty when absent.
std::string TextProperty(Display* display, Window window, Atom property, Atom& type)
{
    std::string text;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    type = None;
    if (property != None &&
        XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 8)
            text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

// The window's title in UTF-8: the modern name property, else the classic one
// (which toolkits write as UTF-8 or as Latin-1 text).
std::string WindowTitle(Display* display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
    Atom type = None;
    std::string title = TextProperty(display, window, XInternAtom(display, "_NET_WM_NAME", True), type);
    if (!title.empty())
        return title;
    title = TextProperty(display, window, XA_WM_NAME, type);
    if (type == XA_STRING)
        return SString::FromLatin1(title).ToUTF8();
    return (type == utf8 && utf8 != None) ? title : std::string();
}

// Top-level windows in the system's order: the window manager's client list
// when there is one, else the children of the root window.
std::vector<Window> TopLevelWindows(Display* display)
{
    std::vector<Window> windows;
    const Window root = DefaultRootWindow(display);
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", True);
    if (clientList != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, root, clientList, 0, 65536, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr) {
            if (type == XA_WINDOW && format == 32) {
                const auto* ids = reinterpret_cast<const unsigned long*>(data);
                windows.assign(ids, ids + count);
            }
            XFree(data);
        }
    }
    if (windows.empty()) {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0 && children != nullptr) {
            windows.assign(children, children + count);
            XFree(children);
        }
    }
    return windows;
}
} // namespace

WSystemUtilities::WindowID WSystemUtilities::FindWindowWithTitle(const SString& pattern)
{
    m_hWnd = 0;
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return 0;
    const StIgnoreXErrors ignoreVanishedWindows(display.get());
    const std::string wanted = pattern.ToUTF8();
    for (const Window w : TopLevelWindows(display.get())) {
        if (WindowTitle(display.get(), w).find(wanted) != std::string::npos) {
            m_hWnd = w;
            break;
        }
    }
    return m_hWnd;
}

WSystemUtilities::WindowID WSystemUtilities::IsInstanceRunning()
{
    return FindWindowWithTitle(SAppInfo::Get()->GetName() + SString(u" -"));
}
