#include "WXConnection.h"

#include <X11/Xlib.h>

#include <map>
#include <mutex>

namespace {

struct WXConnectionErrors {
    std::mutex lock;
    std::map<Display*, int> counts; // the connections made here, with their errors
    // The handler that was current when ours was last put in its place: the
    // one that errors of other connections belong to.
    XErrorHandler others = nullptr;
};

WXConnectionErrors& WXConnectionErrorTable()
{
    // Never destroyed: connections closed by other static objects' destructors
    // at exit still find it.
    static auto* table = new WXConnectionErrors();
    return *table;
}

// Set while this thread hands an error on to another handler.
thread_local bool t_WXConnectionHandingOn = false;

int WXConnectionOnError(Display* display, XErrorEvent* event)
{
    auto& table = WXConnectionErrorTable();
    XErrorHandler others = nullptr;
    {
        const std::lock_guard<std::mutex> hold(table.lock);
        const auto found = table.counts.find(display);
        if (found != table.counts.end()) {
            ++found->second;
            return 0;
        }
        others = table.others;
    }
    // A handler that hands the error back to us (one installed over ours
    // hands on what is not its own to the handler it found) had it already:
    // no handler takes it.
    if (others == nullptr || t_WXConnectionHandingOn)
        return 0;
    t_WXConnectionHandingOn = true;
    const int result = others(display, event);
    t_WXConnectionHandingOn = false;
    return result;
}

// Makes our handler the current one again. Libraries set handlers of their own
// (JUCE's window system while it runs, GTK around its requests) and put back
// the one they found when they end, which need not be ours: the handler found
// in our place is the one current for every other connection from now on.
void WXConnectionHandleErrors()
{
    auto& table = WXConnectionErrorTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    const XErrorHandler found = XSetErrorHandler(&WXConnectionOnError);
    if (found != &WXConnectionOnError)
        table.others = found;
}

} // namespace

WXConnection::WXConnection()
{
    m_Display = XOpenDisplay(nullptr);
    if (m_Display == nullptr)
        return;
    {
        auto& table = WXConnectionErrorTable();
        const std::lock_guard<std::mutex> hold(table.lock);
        table.counts[m_Display] = 0;
    }
    WXConnectionHandleErrors();
}

WXConnection::~WXConnection()
{
    if (m_Display == nullptr)
        return;
    // Every error of this connection arrives while it is still listed.
    WXConnectionHandleErrors();
    XSync(m_Display, False);
    {
        auto& table = WXConnectionErrorTable();
        const std::lock_guard<std::mutex> hold(table.lock);
        table.counts.erase(m_Display);
    }
    XCloseDisplay(m_Display);
}

Display* WXConnection::Get() const
{
    if (m_Display != nullptr)
        WXConnectionHandleErrors();
    return m_Display;
}

int WXConnection::SyncAndTakeErrors()
{
    if (m_Display == nullptr)
        return 0;
    WXConnectionHandleErrors();
    XSync(m_Display, False);
    auto& table = WXConnectionErrorTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    int& count = table.counts[m_Display];
    const int errors = count;
    count = 0;
    return errors;
}
