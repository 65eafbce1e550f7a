// SSonyVegasPluginController: the program's side of a connection with the
// plug-in inside Vegas, over the plug-in pipe's client with 23,480-byte
// records. It works as the Premiere/After Effects controller does: connect,
// ask for the init record (the host project's export folder, length, frame
// rate and markers), open what the host asked for (new music, with the host's
// markers in a new document, or a duplicate of the host's file), and end the
// connection by closing the host's dialog. Lifetimes as SPluginPipeClient
// says.
//
// Interface thread only, but for the disconnect callback.
#pragma once

#include "SPluginPipeClient.h"
#include "SSonyVegasPluginControllerBase.h"

#include <atomic>
#include <cstdint>

class SSonyVegasPluginController : public SSonyVegasPluginControllerBase {
public:
    // The title of the host plug-in's dialog.
    static constexpr const char16_t* kDialogTitle = u"Tenorfield Pro Plug-In";
    static constexpr const char* kCloseMessageName = "TNR: Close Vegas dialog";

    SSonyVegasPluginController();
    // Ends the connection (joining the pipe's thread), then sets the plug-in
    // type to 0 and tells the Tempesto window.
    ~SSonyVegasPluginController() override;

    bool WaitToConnect(long n);
    void OpenPipe();
    void ClosePipe();
    bool HasPipe() const { return m_Pipe.Get() != nullptr; }
    static bool GetConnected() { return s_bConnected.load(); }
    static void SetConnected(bool connected) { s_bConnected.store(connected); }

    // Asks for the host's init record: project type, plug-in type 7, export
    // file, markers, length and frame-rate code. False for a host other than
    // Vegas, and when no answer came.
    bool GetInitInfo() override;
    // The base's OpenProject; when it fails, the host's dialog is closed.
    bool OpenProject() override;
    // A new document holding the host's markers (when it sent any), the main
    // window forward, the length shown in the Tempesto window, the host's
    // frame rate made the program's. True.
    bool OpenProjectNew() override;
    // Opens the export file as a document tab; the plug-in type stays on failure.
    bool OpenFile() override;
    bool SendInfoToPlugin() override;
    bool SendDisconnectToPlugin(bool closeWindow) override;
    bool ClosePopupWindows() override { return true; }
    bool MinimizeWindows() override;

protected:
    bool OpenProjectFromFile() override;

private:
    static inline std::atomic<bool> s_bConnected{false};
    static inline std::atomic<uint64_t> s_Connection{0};

    SPluginPipeClient m_Pipe{ePipeMsgTwo, s_bConnected, s_Connection};
};
