// WAvidStudioPluginController: the program's side of the Studio host. The
// Studio plug-in serves "ExtMusicGenPipe" (CExtMusicGenPipe) and the program
// is its client (SCommunication).
//
// Static side, one set per process: CreateCommunication starts the pipe
// thread and a 1000 ms timer on the message thread. The pipe thread connects,
// reads one request, copies it into the plug-in manager's state and waits on
// a condition variable while the request is handled; then it writes the reply
// that the handling chose (the manager's action type holds the reply kind),
// closes the connection and connects again for the next request. A request
// is handled on the message thread (at once through a posted call, and by the
// timer when it was left for later, e.g. while the splash screen shows); only
// while a render's export runs on the message thread (CheckForMessages set)
// does the pipe thread handle requests itself, and then it never opens,
// renders or touches a document. A request of no known type is answered with
// the error code.
//
// Instance side, made by the plug-in manager while the Studio host is
// connected: opening the project the host hands over, rendering the queued
// render requests to the host's files with progress, releasing renders and
// cancelling towards the host. A project travels as UTF-8 XML whose bytes are
// carried one per 16-bit unit, or as "2|" and the path of a project file.
//
// Where the host may write and read: render targets only inside the host's
// folder (the one its folder request set, else a private working folder of
// the program), with an audio extension, no "..", no symbolic link on the
// way, never over a file that is not audio; "2|path" projects only from that
// folder. Anything else is refused with error code 4 and nothing is written
// or opened.
//
// Threads: the instance on the message thread; GetRenderStatus also on the
// pipe thread (the render map is under a lock). The static flags are atomics.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class SExportSettings;
class SProgressBoxNonUI;
class SProjectController;
class SProjectData;
class SRunModeInfo;
class SResult;
struct SRenderRequest;

class WAvidStudioPluginController {
public:
    enum eExchangeState : uint32_t {
        kStateNotConnected = 0,
        kStateConnected = 1, // read the next request
        kStateReplyReady = 2,
        kStateRequestRead = 3, // waiting to be handled
        kStateProcessing = 4
    };
    static constexpr int kTimerMs = 1000;
    // A project fits when its length is within this of the wanted duration (seconds).
    static constexpr double kFitTolerance = 0.05;
    // The shortest duration shown in the music-search window (seconds).
    static constexpr double kShortestShownDuration = 0.1;
    // The longest project text sent inline (units).
    static constexpr size_t kMaxInlineProject = 64000;

    // --- Static side ---
    // Starts the pipe thread and the timer once per process; true when running.
    static bool CreateCommunication();
    // Stops both (tests, and the end of the program).
    static void StopCommunication();
    static bool IsRunning();
    static bool IsConnected();
    static void SetConnectedState(bool connected);
    static uint32_t GetExchangeState();

    // Copies the current request into the plug-in manager's state.
    static void ReadDataFromPipe();
    // Handles the current request (when one waits) on this thread.
    static void ProcessDataFromPlugin(bool fromPipeThread);
    // Raises the program's main window.
    static void BringAppToTop();
    // Sends the single-instance record (a window message with wParam and 0)
    // to the program's own socket, as another process would: the program
    // brings its window forward (and with 1 focuses the music-search window).
    static void PostSingleInstanceMessage(int64_t wParam);

    // While set, requests are handled on the pipe thread (a render's export holds the message thread).
    static void SetCheckForMessages(bool check);
    static bool IsRendering();
    static bool IsCancelRender();
    static long GetActivateCount();
    static long GetPendingRender();
    // Whether the splash screen shows: a connect request waits until it has gone.
    static void SetSplashCheck(std::function<bool()> check);

    // --- Instance side ---
    WAvidStudioPluginController();
    ~WAvidStudioPluginController();
    WAvidStudioPluginController(const WAvidStudioPluginController&) = delete;
    WAvidStudioPluginController& operator=(const WAvidStudioPluginController&) = delete;

    bool OpenProject();
    bool Render();
    SString GetRenderStatus(long renderId);
    void FinalRelease(long renderId);
    // The result text for the host's next result request: "OK||" + length
    // ("%f" seconds) + "|" + name + "|" + the project (XML, or "2|" and the
    // path of a copy saved in the host's folder when the XML has more than
    // kMaxInlineProject units). Source 1: the active document's project,
    // else the music-search window's. The user's project is never changed:
    // the work is done on a copy. Empty when there is no project to send.
    SString SendProjectData(unsigned long source);
    void CancelToAvidStudio();
    void SetProjectDuration();

    // The folder the host may write to and read from, with a trailing "/":
    // its folder request's folder, else the program's private working folder.
    static SString HostFolder();
    // The render target of path inside folder, or an invalid spec when the rules above refuse it.
    static SFileSpec CheckRenderTarget(const SString& folder, const SString& path);
    // The project file of a "2|path" text inside folder, or an invalid spec when refused.
    static SFileSpec CheckProjectFile(const SString& folder, const SString& path);
    // Fills project from a project text (XML or "2|path"); false on any failure.
    static bool LoadProjectText(const SString& text, SProjectData& project, const SRunModeInfo* runMode,
                                bool releaseExclusive);
    // Re-arranges the first element of the first Group (else Audio) track to duration.
    static bool FitProject(SProjectController& controller, SProjectData& project, double duration);
    static bool Fits(const SProjectData& project, double duration);

    size_t GetRenderCount() const;

private:
    struct RenderEntry;
    bool OpenPluginProject();
    bool PluginRender();
    // One queued record; false (error code and flags set) on failure.
    bool RenderRecord(const SRenderRequest& record, const SRunModeInfo& runMode);

    std::unique_ptr<SProgressBoxNonUI> m_pProgress;
    mutable std::mutex m_MapLock;
    std::map<int32_t, std::unique_ptr<RenderEntry>> m_RenderMap; // under m_MapLock
};
