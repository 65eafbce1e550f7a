/*
 * Implements a reference-counted object that turns host calls into requests to a separate program,
 * which it starts when needed. Most calls copy what they need from the fields under m_Fields, let
 * the lock go, exchange one request through m_Pipe and translate the reply into an HRESULT.
 * InitializeGenerator connects to the program; ShowUI opens the project there and starts a poller
 * thread, which fetches the result, stores it in the fields and calls the host's sink. m_StopLock
 * guards the poller's handle and its waits, and m_Fields guards the state that both threads use.
 */
#include "COrvalonASPlugin.h"

#include "WRuntimeFolder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// execve takes the environment as an argument; through this the program receives the host's.
extern char** environ;

namespace {

// Counts objects and also running pollers, since a poller can outlast its object for a moment when
// the host releases the object inside a callback.
std::atomic<int> s_OrvalonASLiveObjects{0};

constexpr char kOrvalonASNotFound[] = "Error: Could not run Tenorfield Pro. \nPlease make sure Tenorfield Pro is 5.7 "
                                      "or higher and is properly installed, then try again.";

uint32_t OrvalonASThreadId()
{
    return uint32_t(::gettid());
}

std::u16string OrvalonASText(const StudioText& text)
{
    return text ? *text : std::u16string();
}

bool OrvalonASIsEmpty(const StudioText& text)
{
    return !text || text->empty();
}

// seconds written with six decimals and read back, without the locale.
double OrvalonASSixDecimals(double seconds)
{
    char text[64];
    // For example 2.0833333333 is written as 2.083333 and read back as that. If the text does not
    // fit, the value stays as it came.
    const auto written = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 6);
    double value = seconds;
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, value);
    return value;
}

} // namespace

COrvalonASPlugin::COrvalonASPlugin()
{
    ++s_OrvalonASLiveObjects;
    m_Pipe.SetProgramAliveCheck([] { return IsApplicationRunning(); });
}

COrvalonASPlugin::~COrvalonASPlugin()
{
    *m_Alive = false;
    // The poller never outlives the object: stopped before anything goes.
    StopPoller();
    // The release request goes out after the poller has stopped, so that it does not queue behind
    // a result request. Without a pipe the exchange returns false at once, and the outcome is not
    // looked at either way.
    std::u16string reply;
    SExtMusicGenRequest release = Request(kActionRelease);
    release.threadId = OrvalonASThreadId();
    Send(release, reply, true);
    if (m_pCallback != nullptr)
        m_pCallback->Release();
    --s_OrvalonASLiveObjects;
}

int COrvalonASPlugin::LiveObjects()
{
    return s_OrvalonASLiveObjects.load();
}

HRESULT COrvalonASPlugin::QueryInterface(const IID& iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    // Both interfaces derive from IUnknown on their own, so the cast picks one base. IID_IUnknown
    // must give the same pointer on each call, because hosts compare it to tell objects apart.
    if (iid == IID_IUnknown || iid == IID_IMusicGenerator2)
        *object = static_cast<IMusicGenerator2*>(this);
    else if (iid == IID_IExternalUI)
        *object = static_cast<IExternalUI*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

uint32_t COrvalonASPlugin::AddRef()
{
    return ++m_References;
}

uint32_t COrvalonASPlugin::Release()
{
    // The count is kept in a local, because no member may be touched after the delete.
    const uint32_t left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

// Takes m_Fields itself, so callers build the request before they lock the fields.
SExtMusicGenRequest COrvalonASPlugin::Request(uint32_t type)
{
    SExtMusicGenRequest request;
    request.actionType = type;
    std::lock_guard lock(m_Fields);
    request.isUI = m_bIsUI ? 1 : 0;
    return request;
}

bool COrvalonASPlugin::Send(SExtMusicGenRequest request, std::u16string& reply, bool expectReply, bool fromPoller)
{
    // Only the poller's exchange gets the stop flag. A host call runs to its reply or its timeout
    // even while the poller is being stopped.
    return m_Pipe.Exchange(request, reply, expectReply, fromPoller ? &m_bStop : nullptr);
}

// ---------------------------------------------------------------- launch --

std::string COrvalonASPlugin::ProgramPath()
{
    // dladdr looks up the file that holds this very function, and realpath follows links, so the
    // program is sought beside the real module. A module at /opt/app/module.so gives /opt/app/
    // plus kProgramName.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&COrvalonASPlugin::ProgramPath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    char* module = ::realpath(info.dli_fname, nullptr);
    if (module == nullptr)
        return {};
    std::string path(module);
    std::free(module);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + kProgramName;
}

bool COrvalonASPlugin::IsApplicationRunning()
{
    return CExtMusicGenPipe::IsProgramListening(WRuntimeFolder::Path());
}

bool COrvalonASPlugin::LaunchApplication()
{
    if (IsApplicationRunning())
        return true;
    const std::string program = ProgramPath();
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "%s\n", kOrvalonASNotFound);
        return false;
    }
    // Detached: an intermediate child starts a session of its own, starts
    // the program in it and ends at once, reaped here, so that the program
    // is never the host's child (it cannot stay a zombie of the host when it
    // ends first). Nothing of the host's is inherited. Between fork and exec
    // only async-signal-safe calls: everything is prepared before.
    std::string argument0 = program;
    // Copied into writable strings, since argv needs char pointers that are not const; they stay
    // alive until the exec.
    std::string argument1 = kPluginArgument;
    char* argv[] = {argument0.data(), argument1.data(), nullptr};
    // The program's exec failure comes back through a pipe closed on exec.
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t intermediate = ::fork();
    if (intermediate == 0) {
        ::close(report[0]);
        // The new session cuts the program off from the host's terminal. The second fork leaves
        // the program without the role of session leader, so it does not gain a terminal by
        // opening one.
        if (::setsid() < 0)
            ::_exit(1);
        const pid_t child = ::fork();
        if (child < 0)
            ::_exit(1);
        if (child > 0)
            ::_exit(0);
        const int null = ::open("/dev/null", O_RDWR);
        // The report end moves to descriptor 3 and everything from 4 up is closed. dup2 does not
        // carry over close-on-exec, so it is set again; without it the started program would hold
        // the pipe open and the host's read would block until the program ended.
        if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
            ::dup2(null, STDERR_FILENO) < 0 || ::dup2(report[1], STDERR_FILENO + 1) < 0 ||
            ::fcntl(STDERR_FILENO + 1, F_SETFD, FD_CLOEXEC) < 0 || ::close_range(STDERR_FILENO + 2, ~0u, 0) != 0) {
            const int failure = errno;
            if (::write(report[1], &failure, sizeof failure) < 0)
                ::_exit(126);
            ::_exit(127);
        }
        ::execve(program.c_str(), argv, environ);
        const int failure = errno;
        if (::write(STDERR_FILENO + 1, &failure, sizeof failure) < 0)
            ::_exit(126);
        ::_exit(127);
    }
    ::close(report[1]);
    if (intermediate < 0) {
        ::close(report[0]);
        return false;
    }
    int status = 0;
    while (::waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
    }
    // Nothing comes (end of file) once the program's exec has closed the pipe.
    int failure = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // Both tests are needed. If setsid or the second fork fails, the pipe just closes and only the
    // exit status tells; if the exec fails, the intermediate has already ended with 0 and only the
    // errno bytes in the pipe tell.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

bool COrvalonASPlugin::EnsureApplicationRunning(bool& connectedNow)
{
    connectedNow = false;
    if (IsApplicationRunning())
        return true;
    if (!LaunchApplication())
        return false;
    bool running = false;
    for (int attempt = 0; attempt < kStartTries && !running; ++attempt) {
        running = IsApplicationRunning();
        if (!running)
            std::this_thread::sleep_for(std::chrono::milliseconds(kStartTryMs));
    }
    if (!running)
        return false;
    // A failed connection still returns true, since the program does run; connectedNow and
    // m_RefusalCode carry the difference to the caller.
    connectedNow = ConnectToApplication();
    return true;
}

bool COrvalonASPlugin::ConnectToApplication()
{
    // Create's result is not needed here: without a listening socket the exchange returns false at
    // once with an empty reply, which ends in the refusal path.
    m_Pipe.Create();
    m_Pipe.Listen();
    std::u16string reply;
    const bool exchanged = Send(Request(kActionConnect), reply, true);
    if (exchanged && reply == u"OK")
        return true;
    std::lock_guard lock(m_Fields);
    m_RefusalCode = SExtMusicGenWire::LeadingInteger(reply);
    return false;
}

// -------------------------------------------------------- IMusicGenerator2 --

HRESULT COrvalonASPlugin::InitializeGenerator(int32_t isUI)
{
    {
        // Reset before connecting, because Request reads m_bIsUI for the connect request.
        // m_ProjectData is not cleared and carries over.
        std::lock_guard lock(m_Fields);
        m_FirstFolder.reset();
        m_bIsUI = isUI != 0;
        m_Duration = kDefaultDuration;
        m_StoredFlag = 0;
        m_LastProgress = 0;
    }
    bool connectedNow = false;
    if (!EnsureApplicationRunning(connectedNow))
        return kStudioNotRunning;
    // A connection made during the start is not made twice; if that one failed, it is tried once
    // more here.
    if (connectedNow || ConnectToApplication())
        return S_OK;
    std::lock_guard lock(m_Fields);
    if (m_RefusalCode == 0)
        return kStudioRefusedConnect;
    return m_RefusalCode == 1 ? kStudioRefusedByPlugin : E_FAIL;
}

HRESULT COrvalonASPlugin::SetOutputFolder(const std::u16string& folder)
{
    SExtMusicGenRequest request = Request(kActionSetDirPath);
    {
        std::lock_guard lock(m_Fields);
        // Keeps the first folder that is not empty until InitializeGenerator clears it. After "",
        // "/a" and "/b", m_FirstFolder is "/a" and m_Folder is "/b"; ShowUI goes back to "/a".
        if (OrvalonASIsEmpty(m_FirstFolder))
            m_FirstFolder = folder;
        m_Folder = folder;
    }
    request.dirPath = folder;
    std::u16string reply;
    return Send(request, reply, true) && reply == u"OK" ? S_OK : E_FAIL;
}

HRESULT COrvalonASPlugin::RenderMusic(const std::u16string& folder, int32_t /*ignored*/)
{
    SExtMusicGenRequest request = Request(kActionRender);
    {
        std::lock_guard lock(m_Fields);
        // A positive duration needs project data and gives flag 1; a negative one gives flag 2
        // with or without data. So 30 seconds without data, or a duration of 0, fails before
        // anything is sent.
        if (m_Duration > 0 && !OrvalonASIsEmpty(m_ProjectData))
            request.flag = 1;
        else if (m_Duration < 0)
            request.flag = 2;
        else
            return E_FAIL;
        m_RenderFolder = folder;
        request.duration = m_Duration;
        request.projectData = OrvalonASText(m_ProjectData);
    }
    request.threadId = OrvalonASThreadId();
    request.dirPath = folder;
    std::u16string reply;
    if (Send(request, reply, true) && reply == u"OK")
        return S_OK;
    std::lock_guard lock(m_Fields);
    m_RefusalCode = SExtMusicGenWire::LeadingInteger(reply);
    return m_RefusalCode == kStudioErrorBusy ? kStudioBusy : E_FAIL;
}

HRESULT COrvalonASPlugin::get_Duration(int32_t* seconds)
{
    if (seconds == nullptr)
        return E_POINTER;
    std::lock_guard lock(m_Fields);
    *seconds = int32_t(m_Duration);
    return S_OK;
}

HRESULT COrvalonASPlugin::SetDurationSamples(int32_t samples)
{
    SExtMusicGenRequest request = Request(kActionSetDuration);
    {
        std::lock_guard lock(m_Fields);
        // A repeated length sends nothing.
        if (samples == m_LastSamples)
            return S_OK;
        m_LastSamples = samples;
        m_Duration = OrvalonASSixDecimals(samples / SExtMusicGenWire::kSampleRate);
        request.duration = m_Duration;
    }
    std::u16string reply;
    // No reply is awaited: the call returns once the request is written or the write has failed,
    // and S_OK is returned in both cases.
    Send(request, reply, false);
    return S_OK;
}

HRESULT COrvalonASPlugin::NoInterfaceStub(intptr_t /*ignored*/)
{
    return E_NOINTERFACE;
}

HRESULT COrvalonASPlugin::FalseStubA()
{
    return S_FALSE;
}

HRESULT COrvalonASPlugin::GetRenderProgress(float* percent)
{
    if (percent == nullptr)
        return E_POINTER;
    {
        std::lock_guard lock(m_Fields);
        // Once 100 is stored the program is not asked again, until InitializeGenerator sets the
        // value back to 0.
        if (m_LastProgress == 100) {
            *percent = 100.0f;
            return S_OK;
        }
    }
    SExtMusicGenRequest request = Request(kActionGetRenderStatus);
    request.threadId = OrvalonASThreadId();
    std::u16string reply;
    const bool exchanged = Send(request, reply, true);
    std::lock_guard lock(m_Fields);
    if (!exchanged) {
        // Looked at a second time because the lock was free during the exchange, and another call
        // may have stored 100 by then.
        if (m_LastProgress != 100)
            return E_FAIL;
        *percent = 100.0f;
        return S_OK;
    }
    const SExtMusicGenRenderStatus status = SExtMusicGenWire::ParseRenderStatus(reply);
    *percent = float(status.percent);
    // Converting a double outside the int range is undefined, so such values, and NaN, which fails
    // both comparisons, become 0. 99.6 is stored as 99 and does not count as finished, while the
    // host still receives 99.6.
    m_LastProgress =
        status.percent >= double(INT_MIN) && status.percent <= double(INT_MAX) ? int32_t(status.percent) : 0;
    if (status.success)
        return S_OK;
    if (status.errorCode == kStudioErrorBusy)
        return kStudioBusy;
    return status.errorCode == kStudioErrorProject ? kStudioProjectError : E_ABORT;
}

HRESULT COrvalonASPlugin::PauseBriefly()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return S_OK;
}

HRESULT COrvalonASPlugin::get_ProjectData(StudioText* data)
{
    if (data == nullptr)
        return E_POINTER;
    std::lock_guard lock(m_Fields);
    *data = m_ProjectData;
    return S_OK;
}

HRESULT COrvalonASPlugin::put_ProjectData(const std::u16string& data)
{
    std::lock_guard lock(m_Fields);
    m_ProjectData = data;
    return S_OK;
}

HRESULT COrvalonASPlugin::FetchProjectName(StudioText* name)
{
    if (name == nullptr)
        return E_POINTER;
    std::u16string reply;
    // The program's answer comes first; the name stored by the poller serves only when the
    // exchange fails.
    if (Send(Request(kActionGetProjectName), reply, true)) {
        *name = reply;
        return S_OK;
    }
    // The name of the last result, handed over: the object keeps none.
    std::lock_guard lock(m_Fields);
    *name = std::move(m_ProjectName);
    // A moved-from optional still counts as holding a value, so without the reset the next failed
    // fetch would hand out a leftover text instead of null.
    m_ProjectName.reset();
    return S_OK;
}

HRESULT COrvalonASPlugin::FalseStubB()
{
    return S_FALSE;
}

HRESULT COrvalonASPlugin::FalseStubC()
{
    return S_FALSE;
}

// ------------------------------------------------------------- IExternalUI --

HRESULT COrvalonASPlugin::get_ResultText(StudioText* text)
{
    if (text == nullptr)
        return E_POINTER;
    std::lock_guard lock(m_Fields);
    *text = m_ResultText;
    return S_OK;
}

HRESULT COrvalonASPlugin::put_ResultText(const std::u16string& text)
{
    std::lock_guard lock(m_Fields);
    m_ResultText = text;
    return S_OK;
}

HRESULT COrvalonASPlugin::get_StoredText(StudioText* text)
{
    if (text == nullptr)
        return E_POINTER;
    std::lock_guard lock(m_Fields);
    *text = m_StoredText;
    return S_OK;
}

HRESULT COrvalonASPlugin::put_StoredText(const std::u16string& text)
{
    std::lock_guard lock(m_Fields);
    m_StoredText = text;
    return S_OK;
}

HRESULT COrvalonASPlugin::get_StoredFlag(int16_t* flag)
{
    if (flag == nullptr)
        return E_POINTER;
    std::lock_guard lock(m_Fields);
    *flag = m_StoredFlag;
    return S_OK;
}

HRESULT COrvalonASPlugin::put_StoredFlag(int16_t flag)
{
    std::lock_guard lock(m_Fields);
    m_StoredFlag = flag;
    return S_OK;
}

HRESULT COrvalonASPlugin::ShowUI(int32_t /*ignored*/)
{
    // A poller of an earlier ShowUI ends before anything else happens.
    StopPoller();
    bool connectedNow = false;
    const bool running = EnsureApplicationRunning(connectedNow);
    StudioText firstFolder;
    {
        std::lock_guard lock(m_Fields);
        firstFolder = m_FirstFolder;
    }
    // Sent before the running test, so m_Folder returns to the first folder even when the program
    // could not be started. The result does not affect ShowUI.
    SetOutputFolder(OrvalonASText(firstFolder));
    if (!running)
        return E_FAIL;
    if (connectedNow) {
        double duration = 0;
        {
            std::lock_guard lock(m_Fields);
            duration = m_Duration;
        }
        // Whole seconds are multiplied in 64 bits: 2.5 becomes 2 and gives 96000 samples at 48,000
        // per second. The duration was copied first because SetDurationSamples takes m_Fields
        // itself.
        SetDurationSamples(int32_t(int64_t(duration) * int64_t(SExtMusicGenWire::kSampleRate)));
    }
    SExtMusicGenRequest request = Request(kActionOpenProject);
    {
        std::lock_guard lock(m_Fields);
        // Unlike RenderMusic, a duration of 0 or missing project data is accepted here and sent
        // with flag 1.
        request.flag = m_Duration < 0 ? 2 : 1;
        request.duration = m_Duration;
        request.projectData = OrvalonASText(m_ProjectData);
    }
    std::u16string reply;
    if (Send(request, reply, true) && reply == u"OK") {
        try {
            StartPoller();
        } catch (const std::system_error&) {
            m_bPollerActive = false;
            return E_FAIL;
        }
        return S_OK;
    }
    // Copied out of the lock, because ConnectToApplication takes m_Fields again. A busy program
    // keeps its present connection state; any other refusal makes a new pipe.
    int32_t refusal = 0;
    {
        std::lock_guard lock(m_Fields);
        refusal = m_RefusalCode = SExtMusicGenWire::LeadingInteger(reply);
    }
    // Refused: the connection is made again for the next call, but the
    // project was not shown and no result will come.
    if (refusal != kStudioErrorBusy)
        ConnectToApplication();
    return E_FAIL;
}

HRESULT COrvalonASPlugin::CloseUI()
{
    // Cleared first, so that a poller that is inside a callback leaves its loop when the callback
    // returns.
    m_bPollerActive = false;
    // The poller ends first, so that the request does not wait behind its exchange.
    StopPoller();
    std::u16string reply;
    return Send(Request(kActionCloseUI), reply, true) && reply == u"OK" ? S_OK : E_FAIL;
}

HRESULT COrvalonASPlugin::SetCallback(IExternalUISink* sink)
{
    // The new sink is referenced before the old one is released, so setting the same sink again
    // cannot drop its last reference. The old one is released outside m_Fields, since Release runs
    // host code that may call back into this object.
    if (sink != nullptr)
        sink->AddRef();
    IExternalUISink* old = nullptr;
    {
        std::lock_guard lock(m_Fields);
        old = m_pCallback;
        m_pCallback = sink;
    }
    if (old != nullptr)
        old->Release();
    return S_OK;
}

// ------------------------------------------------------------------ poller --

void COrvalonASPlugin::StartPoller()
{
    m_bPollerActive = true;
    // The thread is handed to m_Poller under the lock that StopPoller takes,
    // also when the poller itself ends up in StopPoller.
    std::lock_guard lock(m_StopLock);
    // No earlier thread may still be in m_Poller here: assigning over a joinable std::thread ends
    // the process. ShowUI calls StopPoller first for that reason.
    m_bStop = false;
    ++s_OrvalonASLiveObjects;
    // The thread holds its own copy of m_Alive, so it can still read the flag when the object has
    // been deleted during a callback.
    m_Poller = std::thread([this, alive = m_Alive] {
        PollerLoop(*alive);
        --s_OrvalonASLiveObjects;
    });
}

void COrvalonASPlugin::StopPoller()
{
    // The handle is moved out under the lock and joined after it, because the poller takes
    // m_StopLock for its own waits and a join under the lock could block for good. When several
    // callers stop at once, only one gets the thread.
    std::thread poller;
    {
        std::lock_guard lock(m_StopLock);
        m_bStop = true;
        poller = std::move(m_Poller);
    }
    // The signal ends a wait between polls and Wake ends a wait inside an exchange; the poller may
    // be in either one.
    m_StopSignal.notify_all();
    m_Pipe.Wake();
    if (!poller.joinable())
        return;
    // The host let the object go inside a callback: the poller ends by itself
    // as soon as the callback returns.
    if (poller.get_id() == std::this_thread::get_id())
        poller.detach();
    else
        poller.join();
}

HRESULT COrvalonASPlugin::PollResult(SExtMusicGenResult& result)
{
    std::u16string reply;
    if (!Send(Request(kActionGetResult), reply, true, true))
        return E_FAIL;
    result = SExtMusicGenWire::ParseResult(reply);
    switch (result.kind) {
    case SExtMusicGenResult::kResult:
        return S_OK;
    // Not ready yet: this pause comes on top of kPollWaitMs in PollerLoop, and a stop cuts both
    // short.
    case SExtMusicGenResult::kWait: {
        std::unique_lock lock(m_StopLock);
        m_StopSignal.wait_for(lock, std::chrono::milliseconds(kNotReadySleepMs), [this] { return m_bStop.load(); });
        return S_FALSE;
    }
    case SExtMusicGenResult::kMalformed:
        return E_UNEXPECTED;
    default:
        return E_FAIL;
    }
}

void COrvalonASPlugin::PollerLoop(const std::atomic<bool>& alive)
{
    for (;;) {
        {
            std::unique_lock lock(m_StopLock);
            if (m_StopSignal.wait_for(lock, std::chrono::milliseconds(kPollWaitMs), [this] { return m_bStop.load(); }))
                return;
        }
        SExtMusicGenResult result;
        const HRESULT polled = PollResult(result);
        // Stopped meanwhile: the host wants no callback any more.
        if (m_bStop)
            return;
        // S_FALSE (not ready) and E_UNEXPECTED (malformed reply) lead to another poll. E_FAIL goes
        // on below and reaches the host as OnCancelled.
        if (polled != S_OK && polled != E_FAIL)
            continue;

        IExternalUISink* sink = nullptr;
        bool end = polled == E_FAIL || result.cancelled;
        {
            std::lock_guard lock(m_Fields);
            if (polled == S_OK && !result.cancelled) {
                m_ProjectName = result.projectName;
                // A save changes only the project name; the stored text, project data and duration
                // stay as they were, while the sink still receives the saved values.
                if (!result.isSave) {
                    m_ResultText = result.resultText;
                    m_ProjectData = result.projectData;
                    // Integer division drops the part of a second: 100000 samples at 48,000 per
                    // second are stored as 2.
                    m_Duration = double(result.samples / int64_t(SExtMusicGenWire::kSampleRate));
                }
            }
            // Referenced under the lock, so that a SetCallback on the host's thread cannot free
            // the sink before the call. The callback itself runs without the lock, since the host
            // may call this object from inside it.
            sink = m_pCallback;
            if (sink != nullptr)
                sink->AddRef();
        }
        if (polled == S_OK && !result.cancelled)
            m_bPollerActive = false;
        if (sink != nullptr) {
            // The sink takes 32 bits, so a length of 3000000000 samples arrives as 2147483647.
            const int32_t samples = int32_t(std::clamp<int64_t>(result.samples, INT32_MIN, INT32_MAX));
            if (end)
                sink->OnCancelled();
            else if (result.isSave)
                sink->OnMusicSaved(result.resultText, result.projectData, samples);
            else
                sink->OnMusicReady(result.resultText, result.projectData, samples);
            sink->Release();
            // The host let the object go inside the callback: nothing of it is left.
            if (!alive)
                return;
        }
        // Reads members, so it must come after the alive test. A delivered result or save has
        // cleared m_bPollerActive, so the thread ends here until ShowUI starts a new one.
        if (end || !m_bPollerActive)
            return;
    }
}
