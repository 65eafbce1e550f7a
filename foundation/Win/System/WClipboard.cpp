/*
 * Serves text to other X programs from one background thread that owns the CLIPBOARD selection.
 * Callers share a single server object, started on first use; they leave text under its mutex and
 * wake the thread through a pipe. The thread alone talks to the display: it claims the selection,
 * reports back through a condition variable and answers requests arriving as X events from the
 * stored text. Answers that carried text raise a counter callers can wait on. Shutdown joins the
 * thread, and a later call starts a new server whose count begins at zero.
 */
#include "WClipboard.h"

#include "WXConnection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// m_Lock guards the text, the flags and the counters shared with callers. The atoms and m_OwnDone
// belong to the answering thread and are used without it.
class WClipboardServer {
public:
    WClipboardServer()
    {
        // With both ends non-blocking, the thread can read until the pipe is empty, and a caller
        // never stalls on a full pipe, which already holds bytes to wake the thread. Without a
        // pipe no thread starts, m_Ready stays false and Put returns false.
        if (::pipe2(m_Wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_Wake[0] = m_Wake[1] = -1;
            return;
        }
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Thread = std::thread([this] { Run(); });
        // Waiting releases the lock, which lets the thread publish m_Started. Once the constructor
        // returns, m_Ready already tells whether a display was opened.
        m_Changed.wait(hold, [this] { return m_Started; });
    }
    ~WClipboardServer()
    {
        {
            const std::lock_guard<std::mutex> hold(m_Lock);
            m_Quit = true;
        }
        // The flag is set before the byte is written, so the woken thread finds it. The pipe is
        // closed only after the join, because the thread polls it until it ends.
        Wake();
        if (m_Thread.joinable())
            m_Thread.join();
        for (int fd : m_Wake)
            if (fd >= 0)
                ::close(fd);
    }

    bool Put(const std::string& utf8)
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        if (!m_Ready)
            return false;
        m_Text = utf8;
        // Each call takes a ticket and waits for an answer to that number or a later one. If
        // tickets 5 and 6 are both pending when the thread looks, it claims the selection once,
        // sets m_OwnAnswered to 6 and both calls return.
        const uint64_t ticket = ++m_OwnRequests;
        hold.unlock();
        Wake();
        hold.lock();
        // The m_Ready test frees a caller whose ticket is still unanswered when the thread ends.
        m_Changed.wait(hold, [&] { return m_OwnAnswered >= ticket || !m_Ready; });
        return m_Ready && m_Owned;
    }
    uint64_t Served()
    {
        const std::lock_guard<std::mutex> hold(m_Lock);
        return m_Served;
    }
    bool WaitForRequest(uint64_t served, int timeoutMs)
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        // The count is compared under the lock before the first wait, so a request answered
        // between Served and this call is not missed.
        return m_Changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return m_Served > served; });
    }

private:
    void Wake()
    {
        if (m_Wake[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(m_Wake[1], &byte, 1);
        }
    }

    void Run()
    {
        WXConnection connection;
        Display* display = connection.Get();
        Window window = 0;
        if (display != nullptr) {
            window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
            m_Clipboard = XInternAtom(display, "CLIPBOARD", False);
            m_Targets = XInternAtom(display, "TARGETS", False);
            m_Utf8 = XInternAtom(display, "UTF8_STRING", False);
            m_TextAtom = XInternAtom(display, "TEXT", False);
            m_PlainUtf8 = XInternAtom(display, "text/plain;charset=utf-8", False);
            m_Plain = XInternAtom(display, "text/plain", False);
            XSync(display, False);
        }
        {
            const std::lock_guard<std::mutex> hold(m_Lock);
            m_Ready = display != nullptr && m_Wake[0] >= 0;
            m_Started = true;
        }
        m_Changed.notify_all();

        while (m_Ready) {
            // Events that Xlib has already read into its queue no longer make the socket readable.
            // The queue is therefore emptied before poll, or a request could sit unanswered until
            // something else woke the thread.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionRequest)
                    Answer(display, window, event.xselectionrequest);
                else if (event.type == SelectionClear && event.xselectionclear.selection == m_Clipboard)
                    SetOwned(false);
            }
            pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {m_Wake[0], POLLIN, 0}};
            ::poll(fds, 2, -1);
            if ((fds[1].revents & POLLIN) != 0) {
                char buffer[64];
                while (::read(m_Wake[0], buffer, sizeof buffer) > 0) {
                }
            }
            uint64_t own = 0;
            {
                const std::lock_guard<std::mutex> hold(m_Lock);
                if (m_Quit)
                    break;
                own = m_OwnRequests;
            }
            if (own > m_OwnDone) {
                XSetSelectionOwner(display, m_Clipboard, window, CurrentTime);
                // Setting the owner has no reply of its own, so the result is read back. Events
                // queued during this round trip are handled on the next turn, before poll.
                const bool owned = XGetSelectionOwner(display, m_Clipboard) == window;
                m_OwnDone = own;
                {
                    const std::lock_guard<std::mutex> hold(m_Lock);
                    m_Owned = owned;
                    m_OwnAnswered = own;
                }
                m_Changed.notify_all();
            }
        }
        if (display != nullptr && window != 0)
            XDestroyWindow(display, window);
        {
            const std::lock_guard<std::mutex> hold(m_Lock);
            m_Ready = false;
            m_Owned = false;
        }
        m_Changed.notify_all();
    }

    void SetOwned(bool owned)
    {
        {
            const std::lock_guard<std::mutex> hold(m_Lock);
            m_Owned = owned;
        }
        m_Changed.notify_all();
    }

    void Answer(Display* display, Window window, const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // None tells the requestor that it gets nothing; it stays unless a branch below has
        // written the property.
        reply.property = None;
        std::string text;
        bool owned = false;
        {
            const std::lock_guard<std::mutex> hold(m_Lock);
            // Working on a copy keeps the lock free during the X calls, and a Put in the meantime
            // cannot change the bytes being sent.
            text = m_Text;
            owned = m_Owned;
        }
        // Clients older than ICCCM 2 leave the property to the owner.
        const Atom property = request.property != None ? request.property : request.target;
        bool servedText = false;
        if (owned && request.selection == m_Clipboard && request.owner == window) {
            if (request.target == m_Targets) {
                std::vector<Atom> targets{m_Targets};
                // An empty text offers TARGETS alone, and requests for the text types are refused.
                if (!text.empty())
                    targets.insert(targets.end(), {m_Utf8, XA_STRING, m_TextAtom, m_PlainUtf8, m_Plain});
                XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(targets.data()), int(targets.size()));
                reply.property = property;
            } else if (!text.empty() &&
                       (request.target == m_Utf8 || request.target == m_TextAtom || request.target == m_PlainUtf8)) {
                XChangeProperty(display, request.requestor, property, m_Utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
                reply.property = property;
                servedText = true;
            } else if (!text.empty() && (request.target == XA_STRING || request.target == m_Plain)) {
                const std::string latin1 = SString::FromUTF8(text).ToLatin1();
                XChangeProperty(display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
                reply.property = property;
                servedText = true;
            }
        }
        XEvent event{};
        event.xselection = reply;
        XSendEvent(display, request.requestor, False, NoEventMask, &event);
        // The notice is with the server before anyone is told it was sent.
        XSync(display, False);
        if (servedText) {
            {
                const std::lock_guard<std::mutex> hold(m_Lock);
                // Refusals and TARGETS queries do not count, so WaitForRequest returns true only
                // after text was handed over.
                ++m_Served;
            }
            m_Changed.notify_all();
        }
    }

    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::thread m_Thread;
    int m_Wake[2] = {-1, -1};
    bool m_Started = false;
    bool m_Ready = false;
    bool m_Quit = false;
    bool m_Owned = false;
    std::string m_Text;
    uint64_t m_OwnRequests = 0;
    uint64_t m_OwnAnswered = 0;
    uint64_t m_OwnDone = 0; // the answering thread's own
    uint64_t m_Served = 0;
    Atom m_Clipboard = 0, m_Targets = 0, m_Utf8 = 0, m_TextAtom = 0, m_PlainUtf8 = 0, m_Plain = 0;
};

std::mutex& WClipboardLock()
{
    static std::mutex lock;
    return lock;
}

std::unique_ptr<WClipboardServer>& WClipboardInstance()
{
    static std::unique_ptr<WClipboardServer> server;
    return server;
}

WClipboardServer* WClipboardServerStarted()
{
    // The lock makes simultaneous first calls share one server. The counting and waiting calls
    // come through here too, so they also start the thread.
    const std::lock_guard<std::mutex> hold(WClipboardLock());
    auto& server = WClipboardInstance();
    if (server == nullptr)
        server = std::make_unique<WClipboardServer>();
    return server.get();
}

} // namespace

bool WClipboard::PutText(const SString& text)
{
    return WClipboardServerStarted()->Put(text.ToUTF8());
}

uint64_t WClipboard::RequestsServed()
{
    return WClipboardServerStarted()->Served();
}

bool WClipboard::WaitForRequest(uint64_t served, int timeoutMs)
{
    return WClipboardServerStarted()->WaitForRequest(served, timeoutMs);
}

void WClipboard::Shutdown()
{
    // Declared outside the locked block so that the destructor, which joins the thread, runs after
    // the lock is released. Without a server an empty pointer is moved and nothing happens.
    std::unique_ptr<WClipboardServer> server;
    {
        const std::lock_guard<std::mutex> hold(WClipboardLock());
        server = std::move(WClipboardInstance());
    }
}
