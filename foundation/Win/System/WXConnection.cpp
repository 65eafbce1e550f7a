#include "WXConnection.h"

#include <X11/Xlib.h>

#include <map>
#include <mutex>

namespace {

struct WXConnectionErrors {
    std::mutex lock;
    std::map<Display*, int> counts; // the connections made here, with their errors
    XErrorHandler previous = nullptr;
    bool installed = false;
};

WXConnectionErrors& WXConnectionErrorTable()
{
    // Never destroyed: connections closed by other static objects' destructors
    // at exit still find it.
    static auto* table = new WXConnectionErrors();
    return *table;
}

int WXConnectionOnError(Display* display, XErrorEvent* event)
{
    auto& table = WXConnectionErrorTable();
    XErrorHandler previous = nullptr;
    {
        const std::lock_guard<std::mutex> hold(table.lock);
        const auto found = table.counts.find(display);
        if (found != table.counts.end()) {
            ++found->second;
            return 0;
        }
        previous = table.previous;
    }
    return previous != nullptr ? previous(display, event) : 0;
}

} // namespace

WXConnection::WXConnection()
{
    m_Display = XOpenDisplay(nullptr);
    if (m_Display == nullptr)
        return;
    auto& table = WXConnectionErrorTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    table.counts[m_Display] = 0;
    if (!table.installed) {
        table.installed = true;
        table.previous = XSetErrorHandler(&WXConnectionOnError);
    }
}

WXConnection::~WXConnection()
{
    if (m_Display == nullptr)
        return;
    // Every error of this connection arrives while it is still listed.
    XSync(m_Display, False);
    {
        auto& table = WXConnectionErrorTable();
        const std::lock_guard<std::mutex> hold(table.lock);
        table.counts.erase(m_Display);
    }
    XCloseDisplay(m_Display);
}

int WXConnection::SyncAndTakeErrors()
{
    if (m_Display == nullptr)
        return 0;
    XSync(m_Display, False);
    auto& table = WXConnectionErrorTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    int& count = table.counts[m_Display];
    const int errors = count;
    count = 0;
    return errors;
}
