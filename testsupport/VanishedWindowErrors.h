// While it lives, an X error about a window that is gone (BadWindow) ends
// nothing: a test that walks the windows of a shared display (the focus chain,
// a window's parents) can meet a window that another client, or a box that
// just closed, destroyed between two requests. Other errors go on to the
// handler that was there before.
#pragma once

namespace tf::test {

class ScopedVanishedWindowErrors {
public:
    ScopedVanishedWindowErrors();
    ~ScopedVanishedWindowErrors();
    ScopedVanishedWindowErrors(const ScopedVanishedWindowErrors&) = delete;
    ScopedVanishedWindowErrors& operator=(const ScopedVanishedWindowErrors&) = delete;

    // How many such errors were passed over since the program started.
    static int Passed();
};

} // namespace tf::test
