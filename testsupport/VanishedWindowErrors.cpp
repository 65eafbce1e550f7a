#include "VanishedWindowErrors.h"

#include <atomic>

#include <X11/Xlib.h>

namespace {

// The handler stays installed when a library put it back after the scope
// ended (JUCE restores the handler it found), so what it chains to is kept
// for the program's life.
std::atomic<XErrorHandler> g_Previous{nullptr};
std::atomic<int> g_Passed{0};

int OnError(Display* display, XErrorEvent* event)
{
    if (event->error_code == BadWindow) {
        ++g_Passed;
        return 0;
    }
    const XErrorHandler previous = g_Previous.load();
    return previous != nullptr ? previous(display, event) : 0;
}

} // namespace

namespace tf::test {

ScopedVanishedWindowErrors::ScopedVanishedWindowErrors()
{
    const XErrorHandler found = XSetErrorHandler(&OnError);
    if (found != &OnError)
        g_Previous = found;
}

ScopedVanishedWindowErrors::~ScopedVanishedWindowErrors()
{
    const XErrorHandler previous = g_Previous.load();
    if (previous != nullptr)
        XSetErrorHandler(previous);
}

int ScopedVanishedWindowErrors::Passed()
{
    return g_Passed.load();
}

} // namespace tf::test
