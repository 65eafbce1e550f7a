// editor_peer: stands in for a running video editor on the X desktop in the
// tests of the hand-over to editors. It opens a window with the title given,
// takes files dropped on it through XDND, pastes the clipboard's text on
// Ctrl+V, and on its import shortcut opens an import dialog that takes a
// pasted path and is confirmed with Return. Everything it gets is written to
// standard output, one line each, fields separated by tabs:
//
//   ready   <window id>                 the main window is on the screen
//   drop    <x> <y> <path> [<path>...]  a drop at (x, y) in the window
//   paste   <text>                      Ctrl+V in the main window (empty: no text)
//   dialog  <window id>                 the import dialog opened
//   import  <text>                      Return in the dialog, with what it held
//
// Usage: editor_peer --title TITLE [--import-key ctrl+i] [--dialog Import]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A shortcut as Matches compares it: the modifier mask must be equal, not merely contained, and
// the keysym is the one the key gives without Shift.
struct PeerKey {
    unsigned int modifiers = 0;
    KeySym keysym = NoSymbol;
};

// Turns text such as "ctrl+i" into a mask and a keysym. Prefixes are lower case; what is left
// after them must be a keysym name Xlib knows ("i", "Return"), otherwise the keysym is NoSymbol.
PeerKey ParseKey(const std::string& text)
{
    PeerKey key;
    std::string rest = text;
    // Passes repeat until one strips nothing, so the prefixes may come in any order.
    // "shift+ctrl+i" loses "shift+" in the first pass and "ctrl+" in the second; the third finds
    // nothing and leaves "i".
    for (bool found = true; found;) {
        found = false;
        for (const auto& [prefix, mask] : {std::pair<std::string, unsigned int>{"ctrl+", ControlMask},
                                           std::pair<std::string, unsigned int>{"shift+", ShiftMask},
                                           std::pair<std::string, unsigned int>{"alt+", Mod1Mask}})
            if (rest.rfind(prefix, 0) == 0) {
                key.modifiers |= mask;
                rest = rest.substr(prefix.size());
                found = true;
            }
    }
    key.keysym = XStringToKeysym(rest.c_str());
    return key;
}

// Index 0 asks for the key's unshifted keysym, so a shortcut with Shift still names the lower-case
// letter: "shift+i", not "shift+I". Masking the state lets the shortcut work while Caps Lock or
// Num Lock is on. The copy is there because XLookupKeysym takes a pointer to a non-const event.
bool Matches(const XKeyEvent& event, const PeerKey& key)
{
    const unsigned int relevant = ControlMask | ShiftMask | Mod1Mask;
    XKeyEvent copy = event;
    return XLookupKeysym(&copy, 0) == key.keysym && (event.state & relevant) == key.modifiers;
}

// Fetches what a selection owner stored on the window, and yields an empty string when there is
// nothing or the data is not in 8-bit units. The length is counted in 32-bit units, so 1 << 20
// asks for up to 4 MiB. True deletes the property once it has been read to its end, which tells
// the owner that the transfer is done.
std::string ReadProperty(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 8)
            text.assign(reinterpret_cast<const char*>(data), count);
        // Xlib allocated the buffer, so it is freed here whatever the format was.
        XFree(data);
    }
    return text;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The local paths of a text/uri-list.
std::vector<std::string> PathsOf(const std::string& list)
{
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < list.size()) {
        // Lines of a uri-list end in CR LF: the search splits at the LF and the CR is cut off
        // below. A last line without LF runs to the end of the list.
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line.rfind("file://", 0) != 0)
            continue;
        std::string path;
        for (size_t i = 7; i < line.size(); ++i) {
            if (line[i] == '%' && i + 2 < line.size() && HexValue(line[i + 1]) >= 0 && HexValue(line[i + 2]) >= 0) {
                path += char(HexValue(line[i + 1]) * 16 + HexValue(line[i + 2]));
                i += 2;
            } else {
                path += line[i];
            }
        }
        paths.push_back(path);
    }
    return paths;
}

// Sets the title under both names a client may look it up by: _NET_WM_NAME, which newer window
// managers read, and the older WM_NAME.
void SetTitle(Display* display, Window window, const std::string& title)
{
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
}

// Flushes each line because standard output into a pipe is buffered in blocks: a test waiting for
// the line would otherwise not see it while this program runs on.
void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

// Sets up the main window, then answers X events one at a time. Drops and pastes take two steps:
// the event that starts one asks the selection's owner for the data, and a later SelectionNotify
// brings it, so the variables before the loop carry what the second step needs. Returns 1 without
// a display and 0 when the main window is asked to close.
int main(int argc, char** argv)
{
    std::string title = "Editor", importKeyText = "ctrl+i", dialogTitle = "Import";
    // Options are read in pairs of name and value: an unknown name is skipped with its value, and
    // a last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--title") == 0)
            title = argv[i + 1];
        else if (std::strcmp(argv[i], "--import-key") == 0)
            importKeyText = argv[i + 1];
        else if (std::strcmp(argv[i], "--dialog") == 0)
            dialogTitle = argv[i + 1];
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("editor_peer: no display\n", stderr);
        return 1;
    }
    const PeerKey importKey = ParseKey(importKeyText);
    const PeerKey pasteKey = ParseKey("ctrl+v");
    const PeerKey confirmKey = ParseKey("Return");
    const Atom xdndAware = XInternAtom(display, "XdndAware", False);
    const Atom xdndEnter = XInternAtom(display, "XdndEnter", False);
    const Atom xdndPosition = XInternAtom(display, "XdndPosition", False);
    const Atom xdndStatus = XInternAtom(display, "XdndStatus", False);
    const Atom xdndDrop = XInternAtom(display, "XdndDrop", False);
    const Atom xdndLeave = XInternAtom(display, "XdndLeave", False);
    const Atom xdndFinished = XInternAtom(display, "XdndFinished", False);
    const Atom xdndSelection = XInternAtom(display, "XdndSelection", False);
    const Atom xdndCopy = XInternAtom(display, "XdndActionCopy", False);
    const Atom uriList = XInternAtom(display, "text/uri-list", False);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom dropData = XInternAtom(display, "PEER_DROP", False);
    const Atom pasteData = XInternAtom(display, "PEER_PASTE", False);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const Window main = XCreateSimpleWindow(display, root, 200, 150, 480, 320, 1, BlackPixel(display, screen),
                                            WhitePixel(display, screen));
    SetTitle(display, main, title);
    // The XDND version announced to drag sources. It is a long because Xlib takes format 32 data
    // as an array of longs, also where a long has 64 bits.
    const long version = 5;
    XChangeProperty(display, main, xdndAware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    Atom deleteProtocol = deleteWindow;
    XSetWMProtocols(display, main, &deleteProtocol, 1);
    // Selected before the window is mapped, otherwise the MapNotify that triggers the "ready" line
    // could be missed.
    XSelectInput(display, main, KeyPressMask | StructureNotifyMask);
    XMapWindow(display, main);

    // 0 while no dialog is open; the key handling relies on this to allow one dialog at a time.
    Window dialog = 0;
    // The window that had the keyboard when Ctrl+V was pressed, kept until the clipboard's text
    // arrives.
    Window pasteInto = 0;
    std::string field;
    Window dropSource = 0;
    // The last position the drag source reported, in root window coordinates; the drop message
    // itself carries none.
    int dropX = 0, dropY = 0;
    while (true) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case MapNotify:
            if (event.xmap.window == main)
                Say("ready\t" + std::to_string(main));
            break;
        case ClientMessage: {
            const auto& message = event.xclient;
            // A close request for the dialog cancels it without an "import" line; one for the main
            // window ends the program.
            if (message.message_type == protocols && Atom(message.data.l[0]) == deleteWindow) {
                if (message.window == dialog) {
                    XDestroyWindow(display, dialog);
                    dialog = 0;
                } else {
                    XCloseDisplay(display);
                    return 0;
                }
            } else if (message.message_type == xdndEnter) {
                dropSource = Window(message.data.l[0]);
            } else if (message.message_type == xdndPosition) {
                dropSource = Window(message.data.l[0]);
                // The position comes packed as x in the upper and y in the lower 16 bits:
                // 0x012C00C8 is x 300, y 200.
                dropX = int((message.data.l[2] >> 16) & 0xffff);
                dropY = int(message.data.l[2] & 0xffff);
                // The source waits for this answer before it goes on with the drag or drops. The
                // zeroed fields leave the rectangle empty, which asks it to keep reporting each
                // move.
                XEvent status{};
                status.xclient.type = ClientMessage;
                status.xclient.window = dropSource;
                status.xclient.message_type = xdndStatus;
                status.xclient.format = 32;
                status.xclient.data.l[0] = long(main);
                status.xclient.data.l[1] = 1; // takes the drop
                status.xclient.data.l[4] = long(xdndCopy);
                XSendEvent(display, dropSource, False, NoEventMask, &status);
            } else if (message.message_type == xdndDrop) {
                // The drop message holds no files, just the time to ask for them with; the paths
                // are read when the SelectionNotify for this request comes.
                XConvertSelection(display, xdndSelection, uriList, dropData, main, Time(message.data.l[2]));
            } else if (message.message_type == xdndLeave) {
                dropSource = 0;
            }
            break;
        }
        case SelectionNotify: {
            const auto& notice = event.xselection;
            // A property of None means that the owner could not deliver the data or that there is
            // none; the drop or paste is then reported with empty data. Both requests name the
            // main window as receiver, so the property is read from there.
            const std::string data =
                notice.property != None ? ReadProperty(display, main, notice.property) : std::string();
            if (notice.selection == xdndSelection) {
                int x = 0, y = 0;
                Window child = 0;
                // Turns root coordinates into the main window's own at the time of the drop: with
                // the window's inside beginning at (200, 150), a drop at (300, 200) is reported as
                // 100, 50.
                XTranslateCoordinates(display, root, main, dropX, dropY, &x, &y, &child);
                std::string line = "drop\t" + std::to_string(x) + "\t" + std::to_string(y);
                for (const auto& path : PathsOf(data))
                    line += "\t" + path;
                Say(line);
                // Tells the source that the data has been read, so it comes after ReadProperty:
                // until then the source has to keep the data available.
                XEvent finished{};
                finished.xclient.type = ClientMessage;
                finished.xclient.window = dropSource;
                finished.xclient.message_type = xdndFinished;
                finished.xclient.format = 32;
                finished.xclient.data.l[0] = long(main);
                finished.xclient.data.l[1] = 1;
                finished.xclient.data.l[2] = long(xdndCopy);
                XSendEvent(display, dropSource, False, NoEventMask, &finished);
                dropSource = 0;
            } else if (notice.selection == clipboard) {
                // The test against 0 keeps "no window" from equalling "no dialog", as both are 0.
                // Text for the dialog is appended, so two pastes before Return add up.
                if (pasteInto != 0 && pasteInto == dialog)
                    field += data;
                else
                    Say("paste\t" + data);
                pasteInto = 0;
            }
            break;
        }
        case KeyPress: {
            const auto& key = event.xkey;
            // Tested first and for both windows, so an import shortcut of Ctrl+V would never open
            // the dialog. The text is requested for the main window even when the dialog has the
            // keyboard; pasteInto remembers where it belongs.
            if (Matches(key, pasteKey)) {
                pasteInto = key.window;
                XConvertSelection(display, clipboard, utf8, pasteData, main, key.time);
            } else if (key.window == main && Matches(key, importKey) && dialog == 0) {
                dialog = XCreateSimpleWindow(display, root, 260, 200, 360, 120, 1, BlackPixel(display, screen),
                                             WhitePixel(display, screen));
                SetTitle(display, dialog, dialogTitle);
                // Marks the dialog as belonging to the main window, so that a window manager can
                // treat it as a dialog of that window.
                XSetTransientForHint(display, dialog, main);
                XSetWMProtocols(display, dialog, &deleteProtocol, 1);
                XSelectInput(display, dialog, KeyPressMask | StructureNotifyMask);
                XMapWindow(display, dialog);
                // Drops text left from an earlier dialog, which would otherwise be confirmed
                // together with the new path.
                field.clear();
                Say("dialog\t" + std::to_string(dialog));
            } else if (key.window == dialog && dialog != 0 && Matches(key, confirmKey)) {
                Say("import\t" + field);
                XDestroyWindow(display, dialog);
                dialog = 0;
            }
            break;
        }
        default:
            break;
        }
        // XNextEvent flushes just when it finds its queue empty; this sends the replies at once
        // even if more events are already waiting.
        XFlush(display);
    }
}
