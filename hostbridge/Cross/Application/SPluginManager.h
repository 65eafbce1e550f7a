// SPluginManager: the one object through which the program knows which video
// editor's plug-in it serves and reaches that host's controller. It carries
// the connection state of SPluginManagerBase, owns the controller of the
// Premiere Pro/Premiere Elements/After Effects hosts and that of Vegas, queues render requests,
// and turns the broadcasts that send music to a host or cancel towards it
// into calls on that controller.
//
// The program makes it at start-up (Get) and deletes it at shutdown
// (Destroy). It listens to broadcasts from construction to destruction.
//
// Threads: the interface thread, but for the render queue, which is appended
// to, taken from and measured under one lock.
#pragma once

#include "SPluginManagerBase.h"

#include <deque>
#include <memory>
#include <mutex>

class SAdobePluginController;
class SSonyVegasPluginController;
class WAvidStudioPluginController;

// A render request of a host: the wanted length, the host's id of the render,
// the audio file to write and the project it carries.
struct SRenderRequest {
    double duration = 0;
    int32_t renderId = 0;
    SString targetPath;
    SString projectData;
    // The request's UI flag: the render only opens and fits its project.
    bool isUI = false;
};

class SPluginManager : public SPluginManagerBase {
public:
    // How long CreateCommunication waits for the host's pipe.
    static constexpr long kConnectWaitMs = 3000;

    // The instance, made on the first call.
    static SPluginManager* Get();
    static bool IsInstance() { return s_pInstance != nullptr; }
    static void Destroy();
    // Tells the Tempesto window, when there is one, that plug-in availability changed.
    static void NotifyTempesto();
    // A connection ended: the plug-in type (when there is a manager) becomes 0
    // and the Tempesto window is told.
    static void EndPluginState();
    // The user's Documents folder, ending in "/"; the home folder when there is none.
    static SString DocumentsFolder();

    SPluginManager();
    ~SPluginManager() override;
    SPluginManager(const SPluginManager&) = delete;
    SPluginManager& operator=(const SPluginManager&) = delete;

    WAvidStudioPluginController* GetPinnacleController() const { return m_pStudio.get(); }
    SAdobePluginController* GetAdobePluginController() const { return m_pAdobe.get(); }
    SSonyVegasPluginController* GetSonyVegasPluginController() const { return m_pVegas.get(); }

    // Records the controller type; for the Premiere/After Effects and Vegas hosts makes
    // the controller (or reuses it), waits for the pipe and asks for the
    // init record. Not connected: "Failed to connect to Plug-in!" and the
    // connection is closed; a refused init record closes it silently.
    void CreateCommunication(ePluginControllerType type) override;
    // Destroys the controller of the type; the controller type becomes 0.
    void CloseConnection(ePluginControllerType type) override;
    ePlugInType ActivePlugin() override { return GetPluginType(); }
    bool IsPluginActive() override;
    bool IsPluginActiveForZV() override { return IsPluginActive(); }

    // The Studio host: makes its controller while the pipe is connected and
    // chooses the reply kind (6, or 10 with the start-up error flag when it cannot).
    bool Init() override;
    // The Studio host's render queue rendered by its controller; false without one.
    bool Render() override;
    // The Studio host's render status text for the render id, kept as the render status data.
    void GetRenderStatus(long renderId) override;
    // The host's request opened by its controller; true but for a failure of the Studio host.
    bool OpenProject() override;
    void SetProjectDuration() override;
    // The current render request takes the values and a copy joins the queue.
    void SetRenderVector(double duration, long renderId, SString targetPath, SString projectData) override;
    // Releases a Studio render, or ends the controller of a Premiere/After Effects or Vegas host; the controller type
    // stays.
    void FinalRelease(long renderId) override;

    // The oldest queued request; false when the queue is empty.
    bool TakeRenderRequest(SRenderRequest& request);
    // Whether a render record of the id waits in the queue.
    bool IsRenderQueued(long renderId) const;
    size_t GetRenderQueueSize() const;
    SRenderRequest GetCurrentRenderRequest() const;

    // Activates the highest window of the Studio host.
    void BringPluginWindowToTop();

    // Message 39: the project of source (1 the active document) becomes the
    // Studio host's result; false, and the send state unchanged, when there
    // is no Studio host or nothing could be sent.
    bool OnSendProjectToAvidStudio(uint32_t source) override;

protected:
    // The music-search window's project exported to the connected host; false without its controller.
    bool OnSendToAdobe() override;
    bool OnSendToVegas() override;
    bool OnCancelToAvidStudio() override;
    bool OnSendCancelToAdobe() override;
    bool OnSendCancelToVegas() override;

private:
    static inline SPluginManager* s_pInstance = nullptr;

    mutable std::mutex m_QueueLock;
    SRenderRequest m_Current;           // under m_QueueLock
    std::deque<SRenderRequest> m_Queue; // under m_QueueLock
    std::unique_ptr<WAvidStudioPluginController> m_pStudio;
    std::unique_ptr<SAdobePluginController> m_pAdobe;
    std::unique_ptr<SSonyVegasPluginController> m_pVegas;
};
