/*
 * Finds, inspects and drives other programs' windows over one X connection: it reads window
 * properties, asks the window manager to act, fakes key strokes and plays the source side of an
 * XDND file drop. As a rule a request is followed by SyncAndTakeErrors, because a foreign window
 * can vanish between two calls and its error would otherwise be counted against a later one. A
 * hidden window, made on first need, supplies server timestamps and receives the drop messages.
 * Actions that another program completes are polled for within a time limit.
 */
#include "WDesktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <poll.h>

namespace {

// The highest drop protocol version spoken here; DropTargetOf lowers it to what the target
// announces.
constexpr int kWDesktopXdndVersion = 5;
constexpr long kWDesktopIconicState = 3;

using WDesktopClock = std::chrono::steady_clock;

int WDesktopMillisecondsLeft(WDesktopClock::time_point deadline)
{
    // Never negative, because poll takes a negative timeout as no limit. Less than a whole
    // millisecond is cut to 0 and counts as run out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - WDesktopClock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The next event of the connection, waiting until the deadline; false when
// none came in time.
bool WDesktopNextEvent(Display* display, XEvent& event, WDesktopClock::time_point deadline)
{
    while (true) {
        // The queue is checked before the clock, so an event that has already arrived is delivered
        // even after the deadline. The loop is needed because poll may wake for data that holds no
        // event.
        if (XPending(display) > 0) {
            XNextEvent(display, &event);
            return true;
        }
        const int left = WDesktopMillisecondsLeft(deadline);
        if (left == 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, left);
    }
}

} // namespace

WDesktop::WDesktop() = default;

// Makes the hidden window on first use; it stays 0 without a display. It is never mapped, and it
// listens for property changes because ServerTime depends on them.
WWindow WDesktop::OwnWindow()
{
    Display* display = m_Connection.Get();
    if (m_Own == 0 && display != nullptr) {
        m_Own = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(display, m_Own, PropertyChangeMask);
        XSync(display, False);
    }
    return m_Own;
}

WDesktop::~WDesktop()
{
    // The window is destroyed here while the connection member is still alive; members go only
    // after this body.
    if (Display* display = m_Connection.Get(); display != nullptr && m_Own != 0)
        XDestroyWindow(display, m_Own);
}

unsigned long WDesktop::InternAtom(const char* name)
{
    // False creates a missing atom, so a name that no program has used yet still gets a value. The
    // display must be open.
    return XInternAtom(m_Connection.Get(), name, False);
}

WWindow WDesktop::Root() const
{
    return DefaultRootWindow(m_Connection.Get());
}

// Reads a property of 32-bit items such as windows, atoms or numbers. A missing property, another
// format or a vanished window gives an empty list, so callers test for empty before front().
std::vector<unsigned long> WDesktop::GetWindowList(WWindow window, const char* property)
{
    std::vector<unsigned long> list;
    Display* display = m_Connection.Get();
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, InternAtom(property), 0, 1 << 16, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            // Xlib hands 32-bit items over as C longs, 8 bytes each on 64-bit systems, so the
            // buffer is read as unsigned long and not as a 32-bit type.
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            list.assign(values, values + count);
        }
        XFree(data);
    }
    m_Connection.SyncAndTakeErrors();
    return list;
}

bool WDesktop::HasWindowManager()
{
    if (!IsOpen())
        return false;
    const auto check = GetWindowList(Root(), "_NET_SUPPORTING_WM_CHECK");
    if (check.empty() || check.front() == 0)
        return false;
    // The root's property can outlive the window manager that set it. The window it names must
    // therefore exist and name itself in the same property.
    const auto own = GetWindowList(check.front(), "_NET_SUPPORTING_WM_CHECK");
    return !own.empty() && own.front() == check.front();
}

// Lists the programs' windows from the top down, or newest first when the manager offers only the
// unstacked list.
std::vector<WWindow> WDesktop::GetTopLevelWindows()
{
    if (!IsOpen())
        return {};
    if (HasWindowManager()) {
        auto list = GetWindowList(Root(), "_NET_CLIENT_LIST_STACKING"); // bottom to top
        if (list.empty())
            list = GetWindowList(Root(), "_NET_CLIENT_LIST"); // oldest first
        std::reverse(list.begin(), list.end());
        return list;
    }
    // No window manager: the root's children are the programs' windows.
    std::vector<WWindow> list;
    // Root() is not 0, so this does not call back into GetTopLevelWindows. The children already
    // come top first, and windows that are hidden or that bypass window management, such as menus,
    // are left out.
    for (WWindow child : GetChildWindows(Root())) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_Connection.Get(), child, &attributes) != 0 && attributes.map_state == IsViewable &&
            !attributes.override_redirect)
            list.push_back(child);
    }
    m_Connection.SyncAndTakeErrors();
    return list;
}

std::vector<WWindow> WDesktop::GetChildWindows(WWindow parent)
{
    if (!IsOpen())
        return {};
    // A parent of 0 means the desktop, which lets FindTopWindow search the top-level windows by
    // default.
    if (parent == 0)
        return GetTopLevelWindows();
    std::vector<WWindow> list;
    ::Window root = 0, up = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(m_Connection.Get(), parent, &root, &up, &children, &count) != 0 && children != nullptr) {
        list.assign(children, children + count); // bottom to top
        XFree(children);
    }
    m_Connection.SyncAndTakeErrors();
    std::reverse(list.begin(), list.end());
    return list;
}

SString WDesktop::GetTitle(WWindow window)
{
    if (!IsOpen() || window == 0)
        return SString();
    Display* display = m_Connection.Get();
    SString title;
    // The UTF-8 name is preferred, and the older property is read only while the title is still
    // empty. Up to 4096 units of 4 bytes are fetched, so a title is cut after 16384 bytes.
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
        ::Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, InternAtom(property), 0, 4096, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            // Data that is not made of 8-bit items has no text to offer and counts as an empty
            // title.
            const std::string_view bytes(reinterpret_cast<const char*>(data), format == 8 ? count : 0);
            title = type == InternAtom("UTF8_STRING") ? SString::FromUTF8Lenient(bytes) : SString::FromLatin1(bytes);
            XFree(data);
        }
        if (!title.IsEmpty())
            break;
    }
    m_Connection.SyncAndTakeErrors();
    return title;
}

// An exact match compares the whole title without regard to case, so an empty text matches an
// untitled window. A partial match refuses an empty text, which would otherwise fit every window.
bool WDesktop::TitleMatches(const SString& windowTitle, const SString& text, bool exact)
{
    if (exact)
        return windowTitle.CompareIgnoreCase(text) == 0;
    return !text.IsEmpty() && windowTitle.Find(text) >= 0;
}

WWindow WDesktop::FindTopWindow(const SString& title, bool exact, WWindow parent)
{
    // The list runs from top to bottom, so among several matches the topmost window is returned.
    for (WWindow window : GetChildWindows(parent))
        if (TitleMatches(GetTitle(window), title, exact))
            return window;
    return 0;
}

// Searches depth first: a child's whole subtree is tried before its next sibling. The exact flag
// applies to the direct children, while deeper levels need a full title match. A parent of 0 finds
// nothing instead of searching the desktop.
WWindow WDesktop::FindChildWindow(WWindow parent, const SString& title, bool exact)
{
    if (parent == 0)
        return 0;
    for (WWindow child : GetChildWindows(parent)) {
        if (TitleMatches(GetTitle(child), title, exact))
            return child;
        if (WWindow below = FindChildWindow(child, title, true))
            return below;
    }
    return 0;
}

// Climbs to the ancestor directly below the root, which is the manager's frame when the window has
// been given one. The root itself, a vanished window or a chain of more than 32 levels gives 0.
// Errors are left for the caller to take.
WWindow WDesktop::TopLevelOf(WWindow window)
{
    Display* display = m_Connection.Get();
    for (int depth = 0; depth < 32 && window != 0; ++depth) {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree(children);
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

bool WDesktop::StackBelow(WWindow window, WWindow above)
{
    if (!IsOpen() || window == 0 || above == 0)
        return false;
    const WWindow lower = TopLevelOf(window);
    const WWindow upper = TopLevelOf(above);
    // Restacking works only between siblings, hence the climb to two children of the root. Two
    // windows inside the same top-level window have no order to change there.
    if (lower == 0 || upper == 0 || lower == upper) {
        m_Connection.SyncAndTakeErrors();
        return false;
    }
    ::Window stack[] = {upper, lower}; // top to bottom
    // The first window of the array keeps its place and the second is put beneath it.
    XRestackWindows(m_Connection.Get(), stack, 2);
    return m_Connection.SyncAndTakeErrors() == 0;
}

bool WDesktop::Exists(WWindow window)
{
    if (!IsOpen() || window == 0)
        return false;
    XWindowAttributes attributes{};
    const bool found = XGetWindowAttributes(m_Connection.Get(), window, &attributes) != 0;
    // The errors are taken first in the expression, so they are cleared even when the window was
    // not found.
    return m_Connection.SyncAndTakeErrors() == 0 && found;
}

// Width and height are written only on success; on failure the caller's values stay as they were.
bool WDesktop::GetSize(WWindow window, int& width, int& height)
{
    if (!IsOpen() || window == 0)
        return false;
    XWindowAttributes attributes{};
    const bool found = XGetWindowAttributes(m_Connection.Get(), window, &attributes) != 0;
    if (m_Connection.SyncAndTakeErrors() != 0 || !found)
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool WDesktop::GetPosition(WWindow window, int& x, int& y)
{
    if (!IsOpen() || window == 0)
        return false;
    int rootX = 0;
    int rootY = 0;
    ::Window child = 0;
    // The window's own origin is translated to the root, because the position in its attributes is
    // relative to its parent, which may be a frame.
    const bool same = XTranslateCoordinates(m_Connection.Get(), window, Root(), 0, 0, &rootX, &rootY, &child) != 0;
    if (m_Connection.SyncAndTakeErrors() != 0 || !same)
        return false;
    x = rootX;
    y = rootY;
    return true;
}

bool WDesktop::IsMinimised(WWindow window)
{
    if (!IsOpen() || window == 0)
        return false;
    // Either sign is enough: the iconic state as first value of WM_STATE, or the hidden atom
    // anywhere in the _NET_WM_STATE list.
    const auto state = GetWindowList(window, "WM_STATE");
    if (!state.empty() && long(state.front()) == kWDesktopIconicState)
        return true;
    const auto netState = GetWindowList(window, "_NET_WM_STATE");
    return std::find(netState.begin(), netState.end(), InternAtom("_NET_WM_STATE_HIDDEN")) != netState.end();
}

WWindow WDesktop::GetActiveWindow()
{
    if (!IsOpen())
        return 0;
    const auto active = GetWindowList(Root(), "_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : active.front();
}

bool WDesktop::HasFocus(WWindow window)
{
    if (!IsOpen() || window == 0)
        return false;
    Display* display = m_Connection.Get();
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // The keyboard focus often sits on an inner window, so the search climbs from the focus
    // towards the root and succeeds if it meets the given window. No focus and PointerRoot are
    // special values, not windows, and end the search.
    for (int depth = 0; depth < 64 && focus != 0 && focus != PointerRoot; ++depth) {
        if (focus == window)
            return true;
        ::Window root = 0, up = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, focus, &root, &up, &children, &count) == 0)
            break;
        if (children != nullptr)
            XFree(children);
        if (up == root)
            break;
        focus = up;
    }
    m_Connection.SyncAndTakeErrors();
    return false;
}

unsigned long WDesktop::ServerTime()
{
    // A property change on the hidden window comes back with the server's time.
    Display* display = m_Connection.Get();
    const ::Atom stamp = InternAtom("TF_TIME_STAMP");
    OwnWindow();
    // Appending zero bytes leaves the property's content alone but still produces the notice.
    XChangeProperty(display, m_Own, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    // Blocks until the notice arrives and takes only property events of the hidden window; other
    // events stay queued for their readers. OwnWindow must have selected these events first, or
    // this would not return.
    XWindowEvent(display, m_Own, PropertyChangeMask, &event);
    return event.xproperty.time;
}

bool WDesktop::SendClientMessage(WWindow window, const char* type, const long data[5])
{
    if (!IsOpen() || window == 0)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = InternAtom(type);
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    // With no event mask the server delivers the message to the program that created the window.
    XSendEvent(m_Connection.Get(), window, False, NoEventMask, &event);
    return m_Connection.SyncAndTakeErrors() == 0;
}

// Asks the program to close its window, which it may refuse or delay. True means that the request
// was sent, not that the window is gone.
bool WDesktop::Close(WWindow window)
{
    if (!IsOpen())
        return false;
    const long data[5] = {long(InternAtom("WM_DELETE_WINDOW")), long(ServerTime()), 0, 0, 0};
    return SendClientMessage(window, "WM_PROTOCOLS", data);
}

// The time is shared out in halves. With 1000 ms, the window manager gets up to about 500,
// restoring the window by hand up to half of the remainder, about 250, and setting the focus what
// is left.
bool WDesktop::Activate(WWindow window, int timeoutMs)
{
    if (!Exists(window))
        return false;
    Display* display = m_Connection.Get();
    const auto deadline = WDesktopClock::now() + std::chrono::milliseconds(timeoutMs);
    if (HasWindowManager()) {
        // As a pager asks (source 2): the window manager restores, raises
        // and focuses the window.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = InternAtom("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = long(ServerTime());
        // The message names the window but goes to the root with these masks, because that is
        // where the window manager listens for requests.
        XSendEvent(display, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        m_Connection.SyncAndTakeErrors();
        // Done once the manager has it as its active window (raised by then) with the keyboard.
        if (WaitUntil([&] { return HasFocus(window) && GetActiveWindow() == window && !IsMinimised(window); },
                      WDesktopMillisecondsLeft(deadline) / 2))
            return true;
    }
    // No window manager, or one that did not listen.
    XMapRaised(display, window);
    m_Connection.SyncAndTakeErrors();
    // Mapping takes effect later, so the restored state is awaited first; a window that has
    // vanished ends this wait at once.
    WaitUntil([&] { return !Exists(window) || !IsMinimised(window); }, WDesktopMillisecondsLeft(deadline) / 2);
    return WaitUntil(
        [&] {
            if (!Exists(window))
                return false;
            XWindowAttributes attributes{};
            // The server rejects focus on a window that is not viewable, so each attempt checks
            // that first. The attempt is repeated every 20 ms until the focus has arrived.
            if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable)
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
            m_Connection.SyncAndTakeErrors();
            return HasFocus(window);
        },
        WDesktopMillisecondsLeft(deadline), 20);
}

bool WDesktop::Minimise(WWindow window, int timeoutMs)
{
    if (!Exists(window))
        return false;
    // This only asks the window manager, so success is read from the window's state afterwards.
    XIconifyWindow(m_Connection.Get(), window, DefaultScreen(m_Connection.Get()));
    m_Connection.SyncAndTakeErrors();
    return WaitUntil([&] { return IsMinimised(window); }, timeoutMs);
}

// Sends one stroke such as "ctrl+shift+a" to whichever window has the focus, so the target must be
// activated first. The key is an X keysym name and the prefixes are lower case. No Shift is added
// for a capital letter; it has to be in the stroke.
bool WDesktop::SendKeys(const std::string& stroke)
{
    if (!IsOpen())
        return false;
    Display* display = m_Connection.Get();
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    std::vector<unsigned int> modifiers;
    std::string rest = stroke;
    bool found = true;
    // Prefixes may come in any order. For "shift+ctrl+a" the first pass takes "shift+", the second
    // takes "ctrl+", and the third finds nothing and leaves "a". A prefix with nothing after it is
    // not taken, so "ctrl+" alone fails the key lookup.
    while (found) {
        found = false;
        for (const auto& [prefix, keysym] :
             {std::pair<std::string, KeySym>{"ctrl+", XK_Control_L},
              std::pair<std::string, KeySym>{"shift+", XK_Shift_L}, std::pair<std::string, KeySym>{"alt+", XK_Alt_L}})
            if (rest.rfind(prefix, 0) == 0 && rest.size() > prefix.size()) {
                modifiers.push_back(XKeysymToKeycode(display, keysym));
                rest = rest.substr(prefix.size());
                found = true;
            }
    }
    const KeySym keysym = XStringToKeysym(rest.c_str());
    const unsigned int key = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    // A keycode of 0 means that the keyboard has no such key. This is checked before anything is
    // pressed, so a refused stroke leaves no modifier held down.
    if (key == 0 || std::find(modifiers.begin(), modifiers.end(), 0u) != modifiers.end())
        return false;
    for (unsigned int modifier : modifiers)
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    return m_Connection.SyncAndTakeErrors() == 0;
}

std::string WDesktop::MakeUriList(const std::vector<SString>& paths)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string list;
    for (const SString& path : paths) {
        list += "file://";
        for (const unsigned char c : path.ToUTF8()) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                               c == '.' || c == '_' || c == '~' || c == '/';
            if (plain) {
                list += char(c);
            } else {
                list += '%';
                list += hex[c >> 4];
                list += hex[c & 15];
            }
        }
        list += "\r\n";
    }
    return list;
}

WWindow WDesktop::DropTargetOf(WWindow window, int& version)
{
    // The window itself, or the first window inside it, that says it takes drops.
    std::vector<WWindow> queue{window};
    // The queue grows while it is read, which makes the search go level by level; the limit of 256
    // windows bounds the round trips.
    for (size_t i = 0; i < queue.size() && i < 256; ++i) {
        const auto aware = GetWindowList(queue[i], "XdndAware");
        if (!aware.empty() && aware.front() >= 3) {
            // Both sides must speak the same version, so the lower one counts: a target at 4 gives
            // 4, one at 7 gives 5. When no target is found, version is left unchanged.
            version = std::min<int>(int(aware.front()), kWDesktopXdndVersion);
            return queue[i];
        }
        const auto children = GetChildWindows(queue[i]);
        queue.insert(queue.end(), children.begin(), children.end());
    }
    return 0;
}

// The order is fixed: enter and position, the target's status, then the drop, the target's request
// for the data, and its finished message. The coordinates are relative to the target window. False
// after a timeout does not prove that the files were not taken.
bool WDesktop::DropFiles(WWindow target, const std::vector<SString>& paths, int x, int y, int timeoutMs)
{
    if (!Exists(target) || paths.empty())
        return false;
    Display* display = m_Connection.Get();
    OwnWindow(); // the drop's source
    int version = 0;
    const WWindow aware = DropTargetOf(target, version);
    if (aware == 0)
        return false;
    // Messages go to the proxy when the target names one that names itself.
    WWindow receiver = aware;
    if (const auto proxy = GetWindowList(aware, "XdndProxy"); !proxy.empty() && proxy.front() != 0) {
        const auto self = GetWindowList(proxy.front(), "XdndProxy");
        // A proxy that does not name itself may be a leftover of a program that has ended, so
        // messages then go straight to the target.
        if (!self.empty() && self.front() == proxy.front())
            receiver = proxy.front();
    }
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, target, Root(), x, y, &rootX, &rootY, &child);

    const ::Atom uriList = InternAtom("text/uri-list");
    const ::Atom selection = InternAtom("XdndSelection");
    const ::Atom copy = InternAtom("XdndActionCopy");
    const std::string data = MakeUriList(paths);
    const unsigned long time = ServerTime();
    const auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        // The message names the target even when it is delivered to the proxy, which needs it to
        // know whom the message is for.
        event.xclient.window = aware;
        event.xclient.message_type = InternAtom(type);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(m_Own);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display, receiver, False, NoEventMask, &event);
        return m_Connection.SyncAndTakeErrors() == 0;
    };

    // The version sits in the top byte, so 5 is sent as 0x05000000. The position packs x above y:
    // 100 and 50 give 6553650. The mask keeps a negative y from spilling into x.
    if (!send("XdndEnter", long(version) << 24, long(uriList), 0, 0) ||
        !send("XdndPosition", 0, (long(rootX) << 16) | (long(rootY) & 0xffff), long(time), long(copy)))
        return false;

    const auto deadline = WDesktopClock::now() + std::chrono::milliseconds(timeoutMs);
    bool dropped = false;
    XEvent event;
    while (WDesktopNextEvent(display, event, deadline)) {
        // The target may ask for the data before or after the drop, so requests are answered at
        // any point of the exchange.
        if (event.type == SelectionRequest && event.xselectionrequest.selection == selection &&
            event.xselectionrequest.owner == m_Own) {
            const auto& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = None;
            const ::Atom property = request.property != None ? request.property : request.target;
            if (request.target == uriList) {
                XChangeProperty(display, request.requestor, property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
                reply.xselection.property = property;
            } else if (request.target == InternAtom("TARGETS")) {
                const ::Atom targets[] = {InternAtom("TARGETS"), uriList};
                XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(targets), 2);
                reply.xselection.property = property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            m_Connection.SyncAndTakeErrors();
            continue;
        }
        // The first value names the sender, so messages from any window but the chosen target are
        // ignored.
        if (event.type != ClientMessage || event.xclient.window != m_Own || WWindow(event.xclient.data.l[0]) != aware)
            continue;
        const ::Atom type = event.xclient.message_type;
        // A status that arrives after the drop is skipped, so the drop is sent only once.
        if (type == InternAtom("XdndStatus") && !dropped) {
            if ((event.xclient.data.l[1] & 1) == 0) {
                send("XdndLeave", 0, 0, 0, 0);
                return false;
            }
            // The selection is claimed with the time sent in the position message and again in the
            // drop. The server can refuse the claim, and without it the target could not fetch the
            // list, so ownership is read back.
            XSetSelectionOwner(display, selection, m_Own, time);
            if (XGetSelectionOwner(display, selection) != m_Own || !send("XdndDrop", 0, long(time), 0, 0)) {
                send("XdndLeave", 0, 0, 0, 0);
                return false;
            }
            dropped = true;
        } else if (type == InternAtom("XdndFinished") && dropped) {
            // Versions before 5 carry no result, so finishing counts as success; from 5 on the
            // lowest bit tells whether the target accepted the drop.
            return version < 5 || (event.xclient.data.l[1] & 1) != 0;
        }
    }
    // Before the drop the target still waits for the pointer and must be told that it left. After
    // the drop the exchange belongs to the target and no leave is sent.
    if (!dropped)
        send("XdndLeave", 0, 0, 0, 0);
    return false;
}

// The condition is tested at least once, even with a timeout of 0 or less, and again after each
// sleep. With 100 ms in steps of 30 the tests fall near 0, 30, 60, 90 and 120, so the call can
// overrun by a step and the time the condition takes.
bool WDesktop::WaitUntil(const std::function<bool()>& condition, int timeoutMs, int stepMs)
{
    const auto deadline = WDesktopClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    while (true) {
        if (condition())
            return true;
        if (WDesktopClock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}
