// The errors of our own X connections are counted, whatever handlers the
// libraries of the process set and put back; the errors of other connections
// go to the handler that is current for them, never to one left from before.
#include "WXConnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <X11/Xlib.h>

namespace {

// A handler as JUCE's window system sets one while it runs: it takes every error.
int g_LibraryErrors = 0;
int XConnectionTestLibraryHandler(Display*, XErrorEvent*)
{
    ++g_LibraryErrors;
    return 0;
}

// A handler as GTK sets one: it takes its own connection's errors and hands the
// rest on to the handler it found.
Display* g_ChainingOwn = nullptr;
XErrorHandler g_ChainingFound = nullptr;
int g_ChainingErrors = 0;
int XConnectionTestChainingHandler(Display* display, XErrorEvent* event)
{
    if (display == g_ChainingOwn) {
        ++g_ChainingErrors;
        return 0;
    }
    return g_ChainingFound != nullptr ? g_ChainingFound(display, event) : 0;
}

// The id of a window that is gone: every request about it fails with BadWindow.
Window XConnectionTestGoneWindow(Display* display)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, window);
    XSync(display, False);
    return window;
}

void XConnectionTestFail(Display* display, Window gone)
{
    XMapWindow(display, gone);
    XSync(display, False);
}

// Runs in a process of its own, whose first connection of ours is the one made
// here. Answers the first step that went wrong, or nothing.
std::string XConnectionTestLifeOfTheHandlers()
{
    WXConnection ours;
    Display* other = XOpenDisplay(nullptr);
    if (!ours.IsOpen() || other == nullptr)
        return "no display";
    const Window gone = XConnectionTestGoneWindow(other);

    // A library's window system starts after our connection.
    const XErrorHandler found = XSetErrorHandler(&XConnectionTestLibraryHandler);
    XMapWindow(ours.Get(), gone);
    if (const int errors = ours.SyncAndTakeErrors(); errors != 1 || g_LibraryErrors != 0)
        return "our connection's error went to the library's handler (counted " + std::to_string(errors) + ")";
    XConnectionTestFail(other, gone);
    if (g_LibraryErrors != 1)
        return "another connection's error missed the library's handler";

    // It ends and puts back the handler it found: ours, which handed other
    // connections' errors to the handler it found when it was first set.
    XSetErrorHandler(found);
    XConnectionTestFail(other, gone);
    if (g_LibraryErrors != 2)
        return "another connection's error missed the handler current for it";
    XMapWindow(ours.Get(), gone);
    if (ours.SyncAndTakeErrors() != 1)
        return "our connection's error was not counted after the library ended";

    // A handler that hands back what is not its own, set over ours and then
    // replaced by ours: neither takes another connection's error, and it goes
    // round no more than once.
    Display* chaining = XOpenDisplay(nullptr);
    if (chaining == nullptr)
        return "no second display";
    g_ChainingOwn = chaining;
    g_ChainingFound = XSetErrorHandler(&XConnectionTestChainingHandler);
    XMapWindow(ours.Get(), gone);
    if (ours.SyncAndTakeErrors() != 1 || g_ChainingErrors != 0)
        return "our connection's error went to the chaining handler";
    XConnectionTestFail(chaining, gone);
    if (g_ChainingErrors != 1)
        return "the chaining handler's own error missed it";
    XConnectionTestFail(other, gone);
    if (g_LibraryErrors != 2 || g_ChainingErrors != 1)
        return "another connection's error reached a handler that does not take it";
    XCloseDisplay(chaining);
    XCloseDisplay(other);
    return {};
}

} // namespace

TEST(WXConnectionDeathTest, ErrorsReachTheirHandlerWhateverHandlersLibrariesSetAndPutBack)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string failed = XConnectionTestLifeOfTheHandlers();
            std::fprintf(stderr, "%s\n", failed.empty() ? "handled" : failed.c_str());
            std::exit(failed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "handled");
}
