// COrvalonASPlugin: the Studio host's external music generator. It does no
// music work itself: it makes sure the program runs (starting
// "TenorfieldPro6 /Plugin" from the module's own folder when it does not),
// turns each call of the host into one request on the Studio pipe
// (CExtMusicGenPipe), which the program's Studio controller answers, and,
// while the program shows the music to the user, polls for the result on a
// thread of its own and reports it through the host's sink.
//
// "Running" means the program's single-instance socket accepts a connection
// (the lock is never taken, which could turn a starting program away).
//
// Threads: the host calls from one thread; the poller calls the pipe and the
// sink from its own. The pipe serialises the exchanges; one lock guards the
// fields. The poller is stopped (its flag set, its exchange woken, the thread
// joined) before another starts and before the object goes.
#pragma once

#include "CExtMusicGenPipe.h"
#include "OrvalonASPluginApi.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class COrvalonASPlugin final : public IMusicGenerator2, public IExternalUI {
public:
    static constexpr double kDefaultDuration = 30.0;
    static constexpr int kPollWaitMs = 300;
    static constexpr int kNotReadySleepMs = 700;
    static constexpr int kStartTries = 500;
    static constexpr int kStartTryMs = 500;
    static constexpr char kProgramName[] = "TenorfieldPro6";
    static constexpr char kPluginArgument[] = "/Plugin";

    COrvalonASPlugin();
    COrvalonASPlugin(const COrvalonASPlugin&) = delete;
    COrvalonASPlugin& operator=(const COrvalonASPlugin&) = delete;

    // Objects and poller threads alive in the module (DllCanUnloadNow).
    static int LiveObjects();

    // IUnknown
    HRESULT QueryInterface(const IID& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // IMusicGenerator2
    HRESULT InitializeGenerator(int32_t isUI) override;
    HRESULT SetOutputFolder(const std::u16string& folder) override;
    HRESULT RenderMusic(const std::u16string& folder, int32_t ignored) override;
    HRESULT get_Duration(int32_t* seconds) override;
    HRESULT SetDurationSamples(int32_t samples) override;
    HRESULT NoInterfaceStub(intptr_t ignored) override;
    HRESULT FalseStubA() override;
    HRESULT GetRenderProgress(float* percent) override;
    HRESULT PauseBriefly() override;
    HRESULT get_ProjectData(StudioText* data) override;
    HRESULT put_ProjectData(const std::u16string& data) override;
    HRESULT FetchProjectName(StudioText* name) override;
    HRESULT FalseStubB() override;
    HRESULT FalseStubC() override;

    // IExternalUI
    HRESULT get_ResultText(StudioText* text) override;
    HRESULT put_ResultText(const std::u16string& text) override;
    HRESULT get_StoredText(StudioText* text) override;
    HRESULT put_StoredText(const std::u16string& text) override;
    HRESULT get_StoredFlag(int16_t* flag) override;
    HRESULT put_StoredFlag(int16_t flag) override;
    HRESULT ShowUI(int32_t ignored) override;
    HRESULT CloseUI() override;
    HRESULT SetCallback(IExternalUISink* sink) override;

    // The program beside the module; empty when the module's path is unknown.
    static std::string ProgramPath();
    static bool IsApplicationRunning();

private:
    ~COrvalonASPlugin();

    bool LaunchApplication();
    bool EnsureApplicationRunning(bool& connectedNow);
    bool ConnectToApplication();
    // One exchange of a request of type, the header's fields filled in.
    bool Send(SExtMusicGenRequest request, std::u16string& reply, bool expectReply, bool fromPoller = false);
    SExtMusicGenRequest Request(uint32_t type);
    // PollResult: S_OK (result), S_FALSE (not ready), E_UNEXPECTED, E_FAIL.
    HRESULT PollResult(SExtMusicGenResult& result);
    // alive turns false when the object goes (the host may release it inside a callback, on the poller's thread).
    void PollerLoop(const std::atomic<bool>& alive);
    void StartPoller();
    // Sets the stop flag, wakes the poller's exchange and joins it.
    void StopPoller();

    CExtMusicGenPipe m_Pipe;
    std::atomic<uint32_t> m_References{1};

    std::mutex m_Fields;
    StudioText m_FirstFolder;
    StudioText m_Folder;
    StudioText m_ResultText;
    StudioText m_StoredText;
    StudioText m_ProjectData;
    StudioText m_RenderFolder;
    StudioText m_ProjectName;
    IExternalUISink* m_pCallback = nullptr;
    double m_Duration = kDefaultDuration;
    int32_t m_RefusalCode = 0;
    bool m_bIsUI = false;
    int16_t m_StoredFlag = 0;
    int32_t m_LastProgress = 0;
    int32_t m_LastSamples = 0;

    std::atomic<bool> m_bPollerActive{false};
    std::atomic<bool> m_bStop{false};
    std::mutex m_StopLock;
    std::condition_variable m_StopSignal;
    std::shared_ptr<std::atomic<bool>> m_Alive = std::make_shared<std::atomic<bool>>(true);
    std::thread m_Poller;
};
