// WXConnection: a connection of our own to the X server named by DISPLAY,
// for the classes that work with other programs' windows (WDesktop,
// WClipboard). Windows of other programs come and go at any time, so a
// request about one may fail; Xlib's default error handler would end the
// process. Errors on the connections made here are counted instead, and
// errors on any other connection (JUCE's, say) go to the handler that is
// current for them: the one found in our handler's place. Libraries set
// handlers of their own and put back older ones when they end, so ours is put
// back in place whenever a connection is used.
//
// A connection is used by one thread at a time.
#pragma once

typedef struct _XDisplay Display;

class WXConnection {
public:
    // Opens the display named by DISPLAY; IsOpen tells whether that worked.
    WXConnection();
    ~WXConnection();
    WXConnection(const WXConnection&) = delete;
    WXConnection& operator=(const WXConnection&) = delete;

    bool IsOpen() const { return m_Display != nullptr; }
    // The display, with our handler current for the requests made on it.
    Display* Get() const;
    // Waits for the server to handle every request sent so far and answers
    // how many of them failed since the last call.
    int SyncAndTakeErrors();

private:
    Display* m_Display = nullptr;
};
