// SPluginPipeClient: the plug-in pipe's client of one host controller, with
// the lifetime rules every controller needs.
//
// Each client made is a connection of its own, numbered from the
// controller's counter. When the host goes away, the pipe thread clears the
// controller's connected flag and posts the rest to the message thread: the
// plug-in type becomes 0 and the Tempesto window is told. A connection that
// has ended (closed, or replaced by a newer one) does neither, so that its
// disconnect never resets a newer connection. Close, and destruction, end
// the connection and join the pipe's thread.
//
// Interface thread, but for the disconnect callback.
#pragma once

#include "SString.h"
#include "WPipeController.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class SPluginPipeClient {
public:
    // connected and connection are the controller's own flag and counter.
    SPluginPipeClient(ePipeMsgType kind, std::atomic<bool>& connected, std::atomic<uint64_t>& connection);
    ~SPluginPipeClient() { Close(); }
    SPluginPipeClient(const SPluginPipeClient&) = delete;
    SPluginPipeClient& operator=(const SPluginPipeClient&) = delete;

    // A client when there is none, with the disconnect callback installed.
    void Open();
    // Ends the client's connection and joins its thread.
    void Close();
    // A client whose host went away is replaced by a new one (a new
    // connection); then waits up to n ms for it. The connected flag, kept.
    bool WaitToConnect(long n);
    // The host's dialog, titled dialogTitle, for handing a result over; 0
    // (after telling the user "Error: Plug-in connection failure") when it or
    // the client is not there.
    unsigned long FindDialogForResult(const SString& dialogTitle) const;
    // Ends the connection from this side: when the host's dialog is there it
    // is asked to close (the main window minimised first) with closeWindow,
    // or sent closeMessage otherwise, and the client is closed; in any case
    // the plug-in type becomes 0 and the Tempesto window is told.
    void Disconnect(const SString& dialogTitle, const std::string& closeMessage, bool closeWindow);
    // The client; null when closed.
    WPipeController* Get() const { return m_pPipe.get(); }

private:
    ePipeMsgType m_Kind;
    std::atomic<bool>& m_Connected;
    std::atomic<uint64_t>& m_Connection;
    std::unique_ptr<WPipeController> m_pPipe;
};
