// plugin_host_peer: stands in for the plug-in inside Premiere Pro, Premiere
// Elements, After Effects or Vegas in the tests of the plug-in pipe. It serves
// the pipe (the server role of WPipeController) with the init record its
// arguments describe, and shows the plug-in's dialog: an X11 window titled
// "TenorField Pro Plug-In" that reports the client messages sent to it and
// closes on WM_DELETE_WINDOW.
//
// Standard output, one line each, fields separated by spaces, texts quoted
// (with \", \\ and \xNN for control characters; UTF-8 otherwise):
//
//   ready <socket path> [<window id>]   the pipe is served (and the window shows)
//   record type=<n> host=<n> version=<n> size=<n> s0="…" s1="…" s2="…"
//          channels=<n> bits=<n> rate=<n> frames=<n>          a 1,848-byte record came
//   record type=<n> host=<n> version=<n> size=<n> s0="…" s1="…"
//          length=<s> fps=<f> markers=<n> [marker=<t>:"…"…]     a 23,480-byte record came
//   notify                               a type-4 record reached the message callback
//   disconnected                         the client went away
//   message "<type atom>" <format> <l0> <l1> <l2> <l3> <l4>   a client message to the window
//   closed                               WM_DELETE_WINDOW: the peer ends
//   error <text>                         the pipe or the window cannot be made (exit 1)
//
// Usage: plugin_host_peer [--kind 0|1] [--type 1|2|3] [--host 1-4] [--string1 TEXT]
//            [--length SECONDS] [--fps FRAMES] [--marker SECONDS:NAME]... [--legacy FILE]
//            [--trickle] [--no-window] [--title TITLE]
// --kind 1 serves the 23,480-byte records; --trickle sends every answer a byte
// at a time (pausing a millisecond after every 64 bytes), so that it arrives
// in pieces. It ends on SIGTERM or SIGINT, or when its window is closed.
#include "SPipeMessage.h"
#include "SPipeMessageTwo.h"
#include "SString.h"
#include "WPipeController.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

std::mutex g_PeerOutputLock;

void PeerPrint(const std::string& line)
{
    std::lock_guard lock(g_PeerOutputLock);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string PeerQuote(const char16_t* text)
{
    const std::string utf8 = SString(text).ToUTF8();
    std::string quoted = "\"";
    for (const char c : utf8) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (u < 0x20 || u == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            quoted += hex;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string PeerNumber(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

bool PeerParseDouble(const std::string& text, double& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::string PeerDescribe(const SPipeMessage& record)
{
    return "record type=" + std::to_string(record.GetType()) + " host=" + std::to_string(record.GetHost()) +
           " version=" + std::to_string(record.GetVersion()) + " size=" + std::to_string(record.GetSize()) +
           " s0=" + PeerQuote(record.GetMessageString(eMsgStr0)) +
           " s1=" + PeerQuote(record.GetMessageString(eMsgStr1)) +
           " s2=" + PeerQuote(record.GetMessageString(eMsgStr2)) +
           " channels=" + std::to_string(record.GetNumChannels()) + " bits=" + std::to_string(record.GetBitDepth()) +
           " rate=" + std::to_string(record.GetSamplingRate()) + " frames=" + std::to_string(record.GetNumFrames());
}

std::string PeerDescribe(const SPipeMessageTwo& record)
{
    std::string line = "record type=" + std::to_string(record.GetType()) + " host=" + std::to_string(record.GetHost()) +
                       " version=" + std::to_string(record.GetVersion()) + " size=" + std::to_string(record.GetSize()) +
                       " s0=" + PeerQuote(record.GetMessageString(eMsgStr0)) +
                       " s1=" + PeerQuote(record.GetMessageString(eMsgStr1)) +
                       " length=" + PeerNumber(record.GetLength()) + " fps=" + PeerNumber(record.GetFrameRate()) +
                       " markers=" + std::to_string(record.GetMarkerCount());
    for (int32_t i = 0; i < record.GetMarkerCount(); ++i) {
        double time = 0;
        const char16_t* name = record.GetMarker(i, time);
        line += " marker=" + PeerNumber(time) + ":" + PeerQuote(name);
    }
    return line;
}

// The server end, printing what it receives and, when asked, sending its answers in small pieces.
class PeerPipe : public WPipeController {
public:
    PeerPipe(ePipeMsgType kind, bool trickle) : WPipeController(eControlServer, kind, DeferInit{}), m_Trickle(trickle)
    {
    }
    ~PeerPipe() override
    {
        ShutdownThread();
        StopThread();
    }
    bool Start() { return Init(); }

protected:
    bool SendRecordBytes(const WLocalSocket& socket, const void* bytes, size_t size) override
    {
        if (!m_Trickle)
            return WPipeController::SendRecordBytes(socket, bytes, size);
        const char* data = static_cast<const char*>(bytes);
        for (size_t i = 0; i < size; ++i) {
            if (!socket.SendAll(data + i, 1, kAnswerTimeoutMs))
                return false;
            if (i % 64 == 63)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void RecordReceived(const void* record) override
    {
        if (GetKind() == ePipeMsgOne)
            PeerPrint(PeerDescribe(*static_cast<const SPipeMessage*>(record)));
        else
            PeerPrint(PeerDescribe(*static_cast<const SPipeMessageTwo*>(record)));
    }

private:
    bool m_Trickle;
};

struct PeerOptions {
    int kind = 0;
    int type = 1;
    int host = 2;
    std::string string1 = "Default";
    double length = 0;
    double fps = 0;
    std::vector<std::pair<double, std::string>> markers;
    std::string legacyFile;
    bool trickle = false;
    bool window = true;
    std::string title = "TenorField Pro Plug-In";
};

bool PeerParseArguments(int argc, char** argv, PeerOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--trickle") {
            options.trickle = true;
            continue;
        }
        if (name == "--no-window") {
            options.window = false;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        if (name == "--kind")
            options.kind = std::atoi(value.c_str());
        else if (name == "--type")
            options.type = std::atoi(value.c_str());
        else if (name == "--host")
            options.host = std::atoi(value.c_str());
        else if (name == "--string1")
            options.string1 = value;
        else if (name == "--length") {
            if (!PeerParseDouble(value, options.length))
                return false;
        } else if (name == "--fps") {
            if (!PeerParseDouble(value, options.fps))
                return false;
        } else if (name == "--marker") {
            const size_t colon = value.find(':');
            double time = 0;
            if (colon == std::string::npos || !PeerParseDouble(value.substr(0, colon), time))
                return false;
            options.markers.emplace_back(time, value.substr(colon + 1));
        } else if (name == "--legacy")
            options.legacyFile = value;
        else if (name == "--title")
            options.title = value;
        else
            return false;
    }
    return (options.kind == 0 || options.kind == 1) && options.type >= 1 && options.type <= 3 && options.host >= 1 &&
           options.host <= 4;
}

// The init record the arguments describe.
bool PeerSetInitRecord(WPipeController& pipe, const PeerOptions& options)
{
    const std::u16string string1 = SString::FromUTF8(options.string1).Str();
    if (options.kind == 0) {
        SPipeMessage init(1, eMsgType(options.type), u"Default", string1.c_str(), u"Default");
        init.SetHost(eHost(options.host));
        if (!options.legacyFile.empty()) {
            std::ifstream in(options.legacyFile, std::ios::binary);
            if (!in)
                return false;
            uint8_t legacy[SPipeMessage::kLegacySize] = {};
            in.read(reinterpret_cast<char*>(legacy), sizeof legacy);
            init.SetLegacyData(legacy);
        }
        pipe.SetInitMsg(init);
        return true;
    }
    SPipeMessageTwo init(1, eMsgType(options.type), u"Default", string1.c_str());
    init.SetHost(eHost(options.host));
    init.SetLength(options.length);
    init.SetFrameRate(options.fps);
    for (const auto& [time, name] : options.markers)
        init.AddMarker(time, SString::FromUTF8(name).Str().c_str());
    pipe.SetInitMsg(init);
    return true;
}

class PeerWindow {
public:
    ~PeerWindow()
    {
        if (m_Display != nullptr)
            XCloseDisplay(m_Display);
    }
    bool Open(const std::string& title)
    {
        m_Display = XOpenDisplay(nullptr);
        if (m_Display == nullptr)
            return false;
        const int screen = DefaultScreen(m_Display);
        m_Window = XCreateSimpleWindow(m_Display, RootWindow(m_Display, screen), 40, 40, 360, 200, 1,
                                       BlackPixel(m_Display, screen), WhitePixel(m_Display, screen));
        XChangeProperty(m_Display, m_Window, XInternAtom(m_Display, "_NET_WM_NAME", False),
                        XInternAtom(m_Display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        XStoreName(m_Display, m_Window, title.c_str());
        m_DeleteWindow = XInternAtom(m_Display, "WM_DELETE_WINDOW", False);
        m_Protocols = XInternAtom(m_Display, "WM_PROTOCOLS", False);
        XSetWMProtocols(m_Display, m_Window, &m_DeleteWindow, 1);
        XSelectInput(m_Display, m_Window, StructureNotifyMask);
        XMapWindow(m_Display, m_Window);
        for (XEvent event; XWindowEvent(m_Display, m_Window, StructureNotifyMask, &event), event.type != MapNotify;) {
        }
        return true;
    }
    int Fd() const { return m_Display != nullptr ? ConnectionNumber(m_Display) : -1; }
    Window Id() const { return m_Window; }
    // Reports the events waiting; false once the window was closed.
    bool HandleEvents()
    {
        while (XPending(m_Display) > 0) {
            XEvent event;
            XNextEvent(m_Display, &event);
            if (event.type != ClientMessage)
                continue;
            const XClientMessageEvent& message = event.xclient;
            if (message.message_type == m_Protocols && Atom(message.data.l[0]) == m_DeleteWindow) {
                PeerPrint("closed");
                return false;
            }
            char* name = XGetAtomName(m_Display, message.message_type);
            std::string line =
                "message \"" + std::string(name != nullptr ? name : "?") + "\" " + std::to_string(message.format);
            if (name != nullptr)
                XFree(name);
            for (int i = 0; i < 5; ++i)
                line += " " + std::to_string(message.data.l[i]);
            PeerPrint(line);
        }
        return true;
    }

private:
    Display* m_Display = nullptr;
    Window m_Window = 0;
    Atom m_DeleteWindow = None;
    Atom m_Protocols = None;
};

} // namespace

int main(int argc, char** argv)
{
    PeerOptions options;
    if (!PeerParseArguments(argc, argv, options)) {
        std::fprintf(stderr, "usage: plugin_host_peer [--kind 0|1] [--type 1|2|3] [--host 1-4] [--string1 TEXT] "
                             "[--length S] [--fps F] [--marker S:NAME]... [--legacy FILE] [--trickle] [--no-window] "
                             "[--title TITLE]\n");
        return 2;
    }
    // SIGTERM and SIGINT arrive as readable data, so that the pipe ends in order.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

    PeerPipe pipe(options.kind == 0 ? ePipeMsgOne : ePipeMsgTwo, options.trickle);
    if (!PeerSetInitRecord(pipe, options)) {
        PeerPrint("error cannot read " + options.legacyFile);
        return 1;
    }
    pipe.SetDisconnectCallback([](void*) { PeerPrint("disconnected"); });
    pipe.SetMessageCallback([](const void*) { PeerPrint("notify"); });
    if (!pipe.Start()) {
        PeerPrint("error cannot serve " + (pipe.GetPipePath().empty() ? "the pipe" : pipe.GetPipePath()));
        return 1;
    }
    PeerWindow window;
    if (options.window && !window.Open(options.title)) {
        PeerPrint("error no display");
        return 1;
    }
    PeerPrint("ready " + pipe.GetPipePath() + (options.window ? " " + std::to_string(window.Id()) : ""));

    for (;;) {
        // Events Xlib has read already are handled before waiting for more.
        if (options.window && !window.HandleEvents())
            break;
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {window.Fd(), POLLIN, 0}};
        if (::poll(fds, options.window ? 2 : 1, -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents != 0)
            break;
    }
    return 0;
}
