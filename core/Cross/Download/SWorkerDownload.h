// SWorkerDownload: runs one SFileDownloader (Open, then Process) so that a server
// that is slow or silent never holds up the message thread.
//
// Asked for on the message thread, the transfer runs on a thread of its own and
// the JUCE message loop goes on dispatching meanwhile (windows repaint and answer
// clicks); asked for on any other thread, it runs there (where a request of that
// thread to exit stops it). The transfer's progress is shown in the asking thread's
// progress box (bytes once the size is known), and a
// cancel in that box stops the transfer at its next poll of the network; the
// downloader then reports WasCancelled. The box is only ever touched on the asking
// thread.
//
// The downloader is set up before Run (decryption, signature, bound) and must not
// carry a progress box of its own; Close stays the caller's.
#pragma once

class SFileDownloader;
class SProgressBoxBase;

class SWorkerDownload {
public:
    // How often the waiting thread looks at the transfer, in milliseconds.
    static constexpr int kPollMs = 20;

    // True when Open and Process both succeeded. box may be null.
    static bool Run(SFileDownloader& downloader, SProgressBoxBase* box);
};
