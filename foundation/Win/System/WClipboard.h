// WClipboard: text on the X desktop's clipboard (the CLIPBOARD selection).
//
// On X the program that puts text on the clipboard keeps it and hands it to
// every program that asks, for as long as no other program takes the
// clipboard. So the first PutText starts a thread with a connection and a
// hidden window of its own that answers those requests (as UTF-8, Latin-1 and
// the plain-text types) until the process ends or Shutdown is called.
//
// Any thread may call; the answering thread is the only user of its
// connection.
#pragma once

#include "SString.h"

#include <cstdint>

class WClipboard {
public:
    // Puts the text on the clipboard. An empty text empties it: the program
    // owns the clipboard and gives asking programs nothing. False without a
    // display, or when the server did not give the program the clipboard.
    static bool PutText(const SString& text);
    // The requests for the text answered with text so far.
    static uint64_t RequestsServed();
    // Waits until more than `served` requests have been answered with text
    // (answered: the text is on the requesting program's window and the
    // notice is on its way); false when the time ran out first.
    static bool WaitForRequest(uint64_t served, int timeoutMs);
    // Stops answering and closes the connection (the clipboard is then empty
    // for other programs unless one of them owns it).
    static void Shutdown();
};
