// TNRAppQuitSignal: turns a termination signal (SIGTERM, SIGINT, SIGHUP) into
// a call on the message thread. The handler only writes a byte into a pipe
// whose other end the message loop watches, so waiting for a signal costs
// nothing: no timer polls for it.
//
// One at a time in a process; Install and the destructor on the message thread.
#pragma once

#include <functional>

class TNRAppQuitSignal {
public:
    TNRAppQuitSignal() = default;
    ~TNRAppQuitSignal();
    TNRAppQuitSignal(const TNRAppQuitSignal&) = delete;
    TNRAppQuitSignal& operator=(const TNRAppQuitSignal&) = delete;

    // Catches the signals from now on; onQuit runs on the message thread for
    // the first one that arrives, and later ones are ignored (a quit is
    // under way). False (nothing caught) when the pipe could not be made or
    // another one is installed.
    bool Install(std::function<void()> onQuit);
    bool IsInstalled() const { return m_ReadFd >= 0; }
    // Signals from now on are caught and ignored (the program is ending).
    void Ignore() { m_bIgnoring = true; }

private:
    void Uninstall();

    std::function<void()> m_OnQuit;
    bool m_bIgnoring = false;
    int m_ReadFd = -1;
};
