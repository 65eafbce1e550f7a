// SAdobePluginController: the program's side of a connection with the
// plug-in inside Premiere Pro, Premiere Elements or After Effects, over the
// plug-in pipe's client with 1,848-byte records.
//
// It connects (WaitToConnect), asks for the host's init record (GetInitInfo:
// which host, what it wants, the export folder), opens what the host asked
// for, and ends the connection by closing the host's dialog
// (SendDisconnectToPlugin) or when the plug-in goes away.
//
// The plug-in going away is noticed on the pipe thread: the connected flag
// (atomic) clears there, and the rest (plug-in type 0, the Tempesto window
// told) is posted to the message thread. Each pipe client is a connection of
// its own: ClosePipe, and the destructor, end it and join its thread, and a
// disconnect posted by an ended connection does nothing, so that it never
// resets a newer one.
//
// Interface thread only, but for the disconnect callback.
#pragma once

#include "SAdobePluginControllerBase.h"
#include "SPipeLegacyData.h"
#include "SPluginPipeClient.h"

#include <atomic>
#include <cstdint>

class SAdobePluginController : public SAdobePluginControllerBase {
public:
    // The title of the host plug-in's dialog.
    static constexpr const char16_t* kDialogTitle = u"TenorField Pro Plug-In";
    static constexpr const char* kCloseMessageName = "TNR: Close Premiere dialog";

    SAdobePluginController();
    // Ends the connection (joining the pipe's thread), then sets the plug-in
    // type to 0 and tells the Tempesto window.
    ~SAdobePluginController() override;

    // OpenPipe, then waits up to n ms for the connection; the connected flag.
    bool WaitToConnect(long n);
    // A pipe client when there is none, with the disconnect callback installed.
    void OpenPipe();
    // Ends the pipe client's connection and joins its thread.
    void ClosePipe();
    bool HasPipe() const { return m_Pipe.Get() != nullptr; }
    static bool GetConnected() { return s_bConnected.load(); }
    static void SetConnected(bool connected) { s_bConnected.store(connected); }

    // Asks for the host's init record: the project type, the plug-in type (the
    // manager's), the export file. False for a host that is not Premiere
    // Elements, Premiere Pro or After Effects, and when no answer came.
    bool GetInitInfo() override;
    // The base's OpenProject; when it fails, the host's dialog is closed.
    bool OpenProject() override;
    // Shows the legacy request's cue in the Tempesto window, at the wanted length.
    bool OpenProjectLegacy() override;
    bool SendInfoToPlugin() override;
    // Closes the host's dialog when it is there (minimising the main window
    // and asking the dialog to close, with closeWindow; the close message
    // otherwise) and ends the pipe client; the plug-in type becomes 0. True.
    bool SendDisconnectToPlugin(bool closeWindow) override;
    bool ClosePopupWindows() override { return true; }
    // Minimises the program's main window when there is one. True.
    bool MinimizeWindows() override;

    // The legacy request read by the last OpenProjectLegacy.
    const SPipeLegacyData& GetLegacyData() const { return m_Legacy; }

private:
    static inline std::atomic<bool> s_bConnected{false};
    // The connection that is current; a disconnect of any other does nothing.
    static inline std::atomic<uint64_t> s_Connection{0};

    SPluginPipeClient m_Pipe{ePipeMsgOne, s_bConnected, s_Connection};
    SPipeLegacyData m_Legacy;
};
