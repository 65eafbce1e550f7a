// The static side of WAvidStudioPluginController: the pipe thread, the timer
// and the table of requests.
#include "WAvidStudioPluginController.h"

#include "REVODatabase.h"
#include "SAppInfo.h"
#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SCommandController.h"
#include "SCommunication.h"
#include "SDataBlock.h"
#include "SExportController.h"
#include "SExportSettings.h"
#include "SPluginManager.h"
#include "SProgressBoxNonUI.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SResult.h"
#include "SRunModeInfo.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"
#include "SSoundFileFlags.h"
#include "SSoundFileMgr.h"
#include "STempestoDlg.h"
#include "STempestoShowStruct.h"
#include "WInstanceChannel.h"
#include "WLocalSocket.h"
#include "WRuntimeFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Second chance for a request that the posted call did not finish, such as a connect put back
// while the splash screen shows. Ticks that find no unhandled request do nothing.
class StudioRequestTimer : public juce::Timer {
public:
    void timerCallback() override
    {
        if (WAvidStudioPluginController::IsConnected() &&
            WAvidStudioPluginController::GetExchangeState() == WAvidStudioPluginController::kStateRequestRead)
            WAvidStudioPluginController::ProcessDataFromPlugin(false);
    }
};

// Everything the static side shares between the pipe thread and the message thread.
struct StudioExchangeShared {
    // The atomics can be read without this lock, but a change that a waiter on "changed" depends
    // on is made under it, or the wake-up could be lost.
    std::mutex lock; // guards the thread's start and end, and the waits
    std::condition_variable changed;
    std::unique_ptr<SCommunication> communication;
    std::thread thread;
    std::unique_ptr<StudioRequestTimer> timer;
    std::function<bool()> splashShowing;
    std::recursive_mutex readMutex; // held while a request is copied into the state
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> state{WAvidStudioPluginController::kStateNotConnected};
    std::atomic<bool> connected{false};
    // Set while an export occupies the message thread; the pipe thread then handles requests
    // itself.
    std::atomic<bool> checkForMessages{false};
    std::atomic<bool> cancelRender{false};
    std::atomic<bool> isRendering{false};
    std::atomic<int32_t> renderingId{0}; // the record isRendering stands for
    // 1 when an open request came at a time it could not be carried out; a later release on the
    // message thread picks it up.
    std::atomic<long> pendingRender{0};
    // Opens counted up by open requests and down by close requests; FinalRelease keeps the plug-in
    // connection while it is above 0.
    std::atomic<long> activateCount{0};
    // Bumped by every request read, so that a posted call handles only the request it was posted for.
    std::atomic<uint64_t> requestNumber{0};

    // A program that ends without stopping the exchange must not end on a running thread.
    ~StudioExchangeShared()
    {
        // Destroying a std::thread that is still joinable ends the process, so the thread is
        // stopped, woken from a blocking pipe call or a wait, and joined first.
        if (!thread.joinable())
            return;
        stop = true;
        if (communication)
            communication->Interrupt();
        changed.notify_all();
        thread.join();
        (void)timer.release(); // the message thread is gone: the timer is not touched any more
    }
};

// Created on first use; C++ makes that initialisation happen once even when two threads arrive
// together.
StudioExchangeShared& StudioShared()
{
    static StudioExchangeShared shared;
    return shared;
}

// The state is atomic, yet it is written under the lock: otherwise a waiter could test the old
// value, miss the notification and then sleep on.
void StudioSetState(uint32_t state)
{
    StudioExchangeShared& shared = StudioShared();
    {
        std::lock_guard lock(shared.lock);
        shared.state = state;
    }
    shared.changed.notify_all();
}

// The action type has to be set before the state, because the pipe thread may send the reply as
// soon as it sees kStateReplyReady.
void StudioReply(long kind)
{
    SPluginManager::Get()->SetActionType(kind);
    StudioSetState(WAvidStudioPluginController::kStateReplyReady);
}

bool StudioAppStarting()
{
    return SAppInfo::Get()->GetAppState() <= kAppStateStarting;
}

// Waits, without spinning, until the request read has been handled (or must be handled here).
void StudioAwaitHandling(StudioExchangeShared& shared)
{
    std::unique_lock lock(shared.lock);
    // Ends on stop, once the request has been answered or dropped, or when it is still untouched
    // and checkForMessages asks this thread to take it. A request that is already in
    // kStateProcessing is waited for in every case but stop.
    shared.changed.wait(lock, [&] {
        const uint32_t state = shared.state;
        return shared.stop ||
               (state != WAvidStudioPluginController::kStateRequestRead &&
                state != WAvidStudioPluginController::kStateProcessing) ||
               (state == WAvidStudioPluginController::kStateRequestRead && shared.checkForMessages);
    });
}

void StudioPostHandling()
{
    StudioExchangeShared& shared = StudioShared();
    // The number is captured now and compared when the call runs. If request 4 was handled
    // otherwise and request 5 has been read meanwhile, the call posted for 4 does nothing and 5 is
    // left to its own call.
    const uint64_t number = shared.requestNumber;
    juce::MessageManager::callAsync([number] {
        StudioExchangeShared& current = StudioShared();
        if (current.requestNumber == number && current.connected &&
            current.state == WAvidStudioPluginController::kStateRequestRead)
            WAvidStudioPluginController::ProcessDataFromPlugin(false);
    });
}

// Runs one round per request: connect, read, publish the request, wait until it is handled, reply
// if there is a reply, and close. The project work itself happens on the message thread, except
// while checkForMessages is set.
void StudioPipeThread(StudioExchangeShared& shared)
{
    SCommunication& pipe = *shared.communication;
    while (!shared.stop) {
        if (!pipe.IsConnected() && shared.state != WAvidStudioPluginController::kStateReplyReady) {
            if (!pipe.Connect(SCommunication::kPipeName)) {
                // The plug-in is not serving yet: try again shortly.
                std::unique_lock lock(shared.lock);
                // The wait uses the condition variable instead of a sleep so that
                // StopCommunication can end it early.
                shared.changed.wait_for(lock, std::chrono::milliseconds(140), [&] { return shared.stop.load(); });
                continue;
            }
            shared.connected = true;
            StudioSetState(WAvidStudioPluginController::kStateConnected);
        }
        if (!pipe.ImportData()) {
            // The flag and the state are separate: the flag says whether a connection is open,
            // while kStateConnected here only means that no request is outstanding.
            shared.connected = false;
            pipe.ClosePipeHandle();
            StudioSetState(WAvidStudioPluginController::kStateConnected);
            continue;
        }
        if (pipe.IsUnknownRequest()) {
            // Answered at once, so that the plug-in is not left waiting.
            pipe.WriteReply(SString(int32_t(SPluginManager::Get()->GetErrorCode())));
            pipe.ClosePipeHandle();
            shared.connected = false;
            continue;
        }
        // Counted before the state is published, so that a call left over from the previous
        // request cannot mistake this one for its own.
        ++shared.requestNumber;
        StudioSetState(WAvidStudioPluginController::kStateRequestRead);
        StudioPostHandling();
        // Loops because checkForMessages can be set in the middle of the wait, and because the
        // message thread may win the request first; then the wait has to go on until that handling
        // is done.
        for (;;) {
            StudioAwaitHandling(shared);
            if (shared.stop)
                break;
            if (shared.state == WAvidStudioPluginController::kStateRequestRead && shared.checkForMessages) {
                WAvidStudioPluginController::ProcessDataFromPlugin(true);
                continue;
            }
            break;
        }
        if (shared.stop)
            break;
        // Only kStateReplyReady has something to send; a duration request ends in kStateConnected
        // and is closed without a reply.
        if (shared.state == WAvidStudioPluginController::kStateReplyReady)
            pipe.ExportData();
        // One request per connection; a request without reply (22) ends it too.
        pipe.ClosePipeHandle();
        shared.connected = false;
        StudioSetState(WAvidStudioPluginController::kStateConnected);
    }
    pipe.ClosePipeHandle();
}

} // namespace

// Starts the exchange once; a joinable thread marks it as running, so a repeated call changes
// nothing and returns true. On failure no communication object is left behind.
bool WAvidStudioPluginController::CreateCommunication()
{
    StudioExchangeShared& shared = StudioShared();
    std::lock_guard lock(shared.lock);
    if (shared.thread.joinable())
        return true;
    // All that the new thread reads has to be in place before it starts, including the stop flag
    // left over from an earlier run.
    shared.stop = false;
    shared.communication = std::make_unique<SCommunication>();
    shared.state = kStateNotConnected;
    // The std::thread constructor reports a lack of resources by throwing.
    try {
        shared.thread = std::thread(StudioPipeThread, std::ref(shared));
    } catch (const std::system_error&) {
        shared.communication.reset();
        return false;
    }
    shared.timer = std::make_unique<StudioRequestTimer>();
    shared.timer->startTimer(kTimerMs);
    return true;
}

// Stops the thread and returns the shared values to their idle state, so that CreateCommunication
// can start afresh. Does nothing when no thread is running.
void WAvidStudioPluginController::StopCommunication()
{
    StudioExchangeShared& shared = StudioShared();
    std::thread thread;
    {
        std::lock_guard lock(shared.lock);
        if (!shared.thread.joinable())
            return;
        shared.stop = true;
        // The thread is moved out under the lock but joined outside it. The pipe thread takes the
        // same lock to set states and to wait, so joining while holding it would deadlock.
        thread = std::move(shared.thread);
        if (shared.communication)
            shared.communication->Interrupt();
    }
    shared.changed.notify_all();
    thread.join();
    std::lock_guard lock(shared.lock);
    shared.timer.reset();
    // Only now, after the join, may the communication object go: the pipe thread used it until its
    // last line.
    shared.communication.reset();
    shared.state = kStateNotConnected;
    shared.connected = false;
    shared.checkForMessages = false;
    shared.cancelRender = false;
    shared.isRendering = false;
    shared.pendingRender = 0;
    shared.activateCount = 0;
}

bool WAvidStudioPluginController::IsRunning()
{
    StudioExchangeShared& shared = StudioShared();
    std::lock_guard lock(shared.lock);
    return shared.thread.joinable();
}

bool WAvidStudioPluginController::IsConnected()
{
    return StudioShared().connected;
}

void WAvidStudioPluginController::SetConnectedState(bool connected)
{
    StudioShared().connected = connected;
}

uint32_t WAvidStudioPluginController::GetExchangeState()
{
    return StudioShared().state;
}

// The notification wakes a pipe thread already waiting on an unhandled request, which then answers
// it itself instead of waiting for the busy message thread.
void WAvidStudioPluginController::SetCheckForMessages(bool check)
{
    StudioExchangeShared& shared = StudioShared();
    {
        std::lock_guard lock(shared.lock);
        shared.checkForMessages = check;
    }
    shared.changed.notify_all();
}

bool WAvidStudioPluginController::IsRendering()
{
    return StudioShared().isRendering;
}

bool WAvidStudioPluginController::IsCancelRender()
{
    return StudioShared().cancelRender;
}

long WAvidStudioPluginController::GetActivateCount()
{
    return StudioShared().activateCount;
}

long WAvidStudioPluginController::GetPendingRender()
{
    return StudioShared().pendingRender;
}

void WAvidStudioPluginController::SetSplashCheck(std::function<bool()> check)
{
    StudioShared().splashShowing = std::move(check);
}

// Overwrites the manager's current request values, so it is called only after
// ProcessDataFromPlugin has claimed the request.
void WAvidStudioPluginController::ReadDataFromPipe()
{
    StudioExchangeShared& shared = StudioShared();
    std::lock_guard lock(shared.readMutex);
    if (shared.communication)
        SCommunication::CopyRequestToState(shared.communication->GetRequest(), *SPluginManager::Get());
}

// Raises only the first window that is on the desktop and visible; it is restored from minimised
// before it is brought forward.
void WAvidStudioPluginController::BringAppToTop()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i) {
        juce::TopLevelWindow* window = juce::TopLevelWindow::getTopLevelWindow(i);
        if (window == nullptr || !window->isOnDesktop() || !window->isVisible())
            continue;
        if (auto* peer = window->getPeer(); peer != nullptr && peer->isMinimised())
            peer->setMinimised(false);
        window->toFront(true);
        return;
    }
}

// Sends from a detached thread, which owns copies of the folder and the value because it may
// outlive this call. Failures go unreported, and the answer byte is read only to complete the
// exchange.
void WAvidStudioPluginController::PostSingleInstanceMessage(int64_t wParam)
{
    const std::string folder = WRuntimeFolder::Path();
    if (folder.empty())
        return;
    // The program's serving thread answers; the message thread does not wait for it.
    std::thread([folder, wParam] {
        WLocalSocket socket = WLocalSocket::Connect(WInstanceChannel::SocketPath(folder));
        // The peer must belong to the same user before anything is sent to it.
        if (!socket.IsOpen() || !socket.IsPeerSameUser())
            return;
        const std::vector<uint8_t> record = WInstanceChannel::EncodeWindowMessage(wParam, 0);
        uint8_t answer = 0;
        if (socket.SendAll(record.data(), record.size(), 2000))
            socket.ReceiveAll(&answer, 1, 2000);
    }).detach();
}

// Handles the request just read and leaves the state that tells the pipe thread how to go on:
// kStateReplyReady to send, kStateConnected to close without a reply, or kStateRequestRead to try
// again. With fromPipeThread set, project work is skipped or put off, because the message thread
// is in the middle of an export.
void WAvidStudioPluginController::ProcessDataFromPlugin(bool fromPipeThread)
{
    StudioExchangeShared& shared = StudioShared();
    uint32_t expected = kStateRequestRead;
    // The posted call, the timer and the pipe thread can all arrive for the same request; the
    // exchange lets exactly one through.
    if (!shared.state.compare_exchange_strong(expected, kStateProcessing))
        return;
    ReadDataFromPipe();
    SPluginManager* manager = SPluginManager::Get();
    const long type = manager->GetActionType();
    // After a connect refused during start-up, other requests get the error code until a new
    // connect clears the mark; connect is therefore exempt.
    if (type != kActionConnect && manager->IsStartupError()) {
        StudioReply(kActionReplyErrorCode);
        return;
    }
    // A duration no project can have is refused before anything uses it.
    const bool timed = type == kActionRender || type == kActionOpenProject || type == kActionSetDuration;
    if (timed && !SProjectData::IsTimeInRange(manager->GetDuration())) {
        // A duration request has no reply in any case, so a bad value is simply dropped.
        if (type == kActionSetDuration) {
            StudioSetState(kStateConnected);
            return;
        }
        // A refused render's progress is the error code, as for any render that failed.
        if (type == kActionRender)
            shared.cancelRender = true;
        manager->SetErrorCode(kStudioErrorProject);
        StudioReply(kActionReplyErrorCode);
        return;
    }
    switch (type) {
    case kActionConnect:
        // A new use of the plug-in: the folder its host names next is the one it may use.
        manager->SetWorkingDir(SString());
        manager->Init();
        manager->SetStartupError(false);
        if (StudioAppStarting()) {
            BringAppToTop();
            manager->SetStartupError(true);
            manager->SetErrorCode(kStudioErrorBusy);
            // The state is set directly, so the action type stays the one that was read; the
            // start-up mark and error code are already in the manager.
            StudioSetState(kStateReplyReady);
        } else if (shared.splashShowing && shared.splashShowing()) {
            // Answered on a later tick, once the splash screen has gone.
            StudioSetState(kStateRequestRead);
        } else {
            StudioSetState(kStateReplyReady);
        }
        return;
    case kActionRender:
        // Only queues the record. Render takes it out later, which is why a render can be accepted
        // while another one is running.
        manager->SetRenderVector(manager->GetDuration(), manager->GetUniqueID(), manager->GetDirPath(),
                                 manager->GetProjectData());
        // Clears the failure of an earlier render, or status requests for the new one would be
        // answered with the old error.
        shared.cancelRender = false;
        StudioReply(kActionReplyOK);
        // The render runs after the reply has gone; on the pipe thread the
        // record waits in the queue for the render that is running.
        if (!fromPipeThread)
            juce::MessageManager::callAsync([] {
                if (SPluginManager::IsInstance())
                    SPluginManager::Get()->Render();
            });
        return;
    case kActionOpenProject:
        // The project cannot be opened now, so the open is only noted and answered with OK. Two
        // such opens raise activateCount by 2, but pendingRender goes from 0 to 1 and stays there.
        if (fromPipeThread || shared.pendingRender > 0) {
            ++shared.activateCount;
            long none = 0;
            shared.pendingRender.compare_exchange_strong(none, 1);
            StudioReply(kActionReplyOK);
        } else if (StudioAppStarting()) {
            BringAppToTop();
            PostSingleInstanceMessage(1);
            manager->SetErrorCode(kStudioErrorBusy);
            StudioReply(kActionReplyErrorCode);
        } else {
            ++shared.activateCount;
            manager->SetPluginType(kPlugInStudio);
            manager->SetRunningState(true);
            SPluginManager::NotifyTempesto();
            // True means that OpenProject has already chosen the action type, which may itself be
            // the error reply, so only the state is set. False leaves the error reply and the
            // return to no plug-in to this place.
            if (manager->OpenProject()) {
                StudioSetState(kStateReplyReady);
            } else {
                StudioReply(kActionReplyErrorCode);
                manager->SetPluginType(kPlugInNone);
                manager->SetRunningState(false);
                SPluginManager::NotifyTempesto();
            }
        }
        return;
    case kActionGetResult:
        StudioReply(kActionReplySendState);
        return;
    case kActionUnused5:
        StudioReply(kActionReplyOK);
        return;
    case kActionCloseUI: {
        // Lowers the count without passing below 0. A failed exchange reloads count, so a
        // concurrent change is seen and the test against 0 is repeated.
        long count = shared.activateCount;
        while (count > 0 && !shared.activateCount.compare_exchange_weak(count, count - 1)) {
        }
        manager->SetPluginType(kPlugInNone);
        manager->SetRunningState(false);
        SPluginManager::NotifyTempesto();
        StudioSetState(kStateReplyReady); // the action type stays 11: "OK"
        return;
    }
    case kActionGetRenderStatus:
        // A failed or cancelled render answers with the error code, whatever identifier was asked
        // for, until the next render request clears the flag.
        if (shared.cancelRender) {
            StudioReply(kActionReplyErrorCode);
        } else {
            manager->GetRenderStatus(manager->GetUniqueID());
            StudioReply(kActionReplyRenderStatus);
        }
        return;
    case kActionSetDirPath:
        // The host's folder is set once per use of the plug-in (from its connect request on).
        if (manager->GetWorkingDir().IsEmpty())
            manager->SetWorkingDir(manager->GetDirPath());
        StudioReply(kActionReplyOK);
        return;
    case kActionGetProjectName:
        StudioReply(kActionReplyProjectName);
        return;
    case kActionRelease:
        // A render's entry is removed only on the message thread. When the pipe thread gets here
        // an export is under way, and it still uses pointers into its entry.
        if (!fromPipeThread) {
            manager->FinalRelease(manager->GetUniqueID());
            // An open that was put off earlier is due now, so the running state that FinalRelease
            // may just have cleared is set again.
            if (shared.pendingRender > 0) {
                manager->SetPluginType(kPlugInStudio);
                manager->SetRunningState(true);
                SPluginManager::NotifyTempesto();
                PostSingleInstanceMessage(1);
                --shared.pendingRender;
            }
        }
        // Must be cleared before the queued render is posted, because PluginRender returns at once
        // while it is set.
        shared.isRendering = false;
        StudioReply(kActionReplyOK);
        // A record that waited behind the released render starts now.
        if (!fromPipeThread && manager->GetRenderQueueSize() > 0)
            juce::MessageManager::callAsync([] {
                if (SPluginManager::IsInstance())
                    SPluginManager::Get()->Render();
            });
        return;
    case kActionSetDuration:
        // Dropped on the pipe thread, since the change is broadcast to the interface.
        if (!fromPipeThread)
            manager->SetProjectDuration();
        // No reply: the connection ends and the next request comes on a new one.
        StudioSetState(kStateConnected);
        return;
    default:
        StudioReply(kActionReplyErrorCode);
        return;
    }
}

// --- The instance side: the project work behind the requests ---

namespace {

bool StudioIsAudioExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    // The name passed in is a single path step, so the last dot belongs to the file name. Case is
    // ignored: "Take.WAV" gives "wav".
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "wav" || extension == "wave" || extension == "aif" || extension == "aiff";
}

// A file whose first bytes say it is a WAV or AIFF file.
bool StudioHoldsAudio(const std::string& path)
{
    // O_NOFOLLOW makes the open fail when the last step is a link, so the bytes read belong to the
    // file that was checked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    char head[12] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got != ssize_t(sizeof head))
        return false;
    // Bytes 0 to 3 name the container and bytes 8 to 11 its kind; the size field between them is
    // not looked at. A file shorter than 12 bytes has already been turned down.
    const std::string_view magic(head, 4), kind(head + 8, 4);
    return ((magic == "RIFF" || magic == "RF64") && kind == "WAVE") ||
           (magic == "FORM" && (kind == "AIFF" || kind == "AIFC"));
}

enum StudioPathKind { kStudioRenderTarget, kStudioProjectFile };

// path inside folder as the host's rules allow it, or empty.
std::string StudioCheckPath(const SString& folderText, const SString& pathText, StudioPathKind kind)
{
    std::string folder = folderText.ToUTF8();
    const std::string path = pathText.ToUTF8();
    if (folder.empty() || path.empty() || folder[0] != '/' || path[0] != '/')
        return {};
    // The closing slash keeps a neighbour with the same beginning out: /work/a/ does not match
    // /work/ab/x.wav.
    if (folder.back() != '/')
        folder += '/';
    if (path.compare(0, folder.size(), folder) != 0 || path.size() == folder.size())
        return {};
    char resolved[PATH_MAX];
    // Links in the host's folder itself are resolved, so the rule against links applies only to
    // the steps below it. A folder that does not exist yields an empty result.
    if (::realpath(folder.c_str(), resolved) == nullptr)
        return {};
    std::string current = resolved;
    // Every step below the folder: a real folder, never a link, never "..".
    const std::string rest = path.substr(folder.size());
    // Walks the rest step by step. For "mix//take.wav" it checks that mix is a real folder, skips
    // the empty step and ends at take.wav.
    size_t start = 0;
    for (;;) {
        const size_t slash = rest.find('/', start);
        const std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == ".." || part == ".")
            return {};
        if (part.empty()) {
            if (slash == std::string::npos)
                return {}; // a folder, not a file
            start = slash + 1;
            continue;
        }
        current += "/" + part;
        // lstat describes a link itself instead of its target, so a link is neither a folder nor a
        // regular file and fails the tests below.
        struct stat info {};
        const bool exists = ::lstat(current.c_str(), &info) == 0;
        if (slash != std::string::npos) {
            if (!exists || !S_ISDIR(info.st_mode))
                return {};
            start = slash + 1;
            continue;
        }
        // A project has to exist already, while a render target may be new.
        if (kind == kStudioProjectFile)
            return exists && S_ISREG(info.st_mode) ? current : std::string();
        if (!StudioIsAudioExtension(part))
            return {};
        // An existing target is accepted only if it already holds audio; a document that merely
        // carries a .wav name is not overwritten.
        if (exists && (!S_ISREG(info.st_mode) || !StudioHoldsAudio(current)))
            return {};
        // The result is built on the resolved folder, so it can be spelled differently from the
        // path the host sent.
        return current;
    }
}

// Switches the program's run mode for a render: no blocking windows, errors to the host; restored on every return.
class StudioRunModeScope {
public:
    StudioRunModeScope()
    {
        SRunModeInfo runMode;
        runMode.SetSuspendBlockingUI(true);
        runMode.SetReportErrorToPlugin(true);
        // RenderRecord passes these settings on to loading and exporting; PluginRender reads them
        // back right after creating the scope.
        SAppInfo::Get()->SetRunModeInfo(runMode);
    }
    // Puts back default settings, not the ones found on entry, so these scopes must not be nested.
    ~StudioRunModeScope() { SAppInfo::Get()->SetRunModeInfo(SRunModeInfo()); }
    StudioRunModeScope(const StudioRunModeScope&) = delete;
    StudioRunModeScope& operator=(const StudioRunModeScope&) = delete;
};

void StudioBroadcastOpened(SProjectController& controller)
{
    SBroadcast::Get()->Broadcast(kMsgDocumentOpened, false, &controller, nullptr, nullptr);
}

} // namespace

// One render's data, kept after the export so that its status can be asked until FinalRelease. The
// settings point at the result and the run mode beside them, so the entry must stay at one
// address; the map therefore holds it by pointer.
struct WAvidStudioPluginController::RenderEntry {
    SExportSettings settings;
    SResult result;
    SRunModeInfo runMode;
};

WAvidStudioPluginController::WAvidStudioPluginController() : m_pProgress(std::make_unique<SProgressBoxNonUI>())
{
    // A new instance starts without an open left over from the previous one.
    StudioShared().pendingRender = 0;
}

WAvidStudioPluginController::~WAvidStudioPluginController()
{
    std::lock_guard lock(m_MapLock);
    m_RenderMap.clear();
}

size_t WAvidStudioPluginController::GetRenderCount() const
{
    std::lock_guard lock(m_MapLock);
    return m_RenderMap.size();
}

// Uses the folder the host named, or a private "studio" folder when it named none. The result ends
// with "/" or is empty when no folder could be had, and StudioCheckPath then refuses every path.
SString WAvidStudioPluginController::HostFolder()
{
    SString folder = SPluginManager::Get()->GetWorkingDir();
    if (folder.IsEmpty()) {
        const std::string runtime = WRuntimeFolder::Path();
        const std::string own = runtime.empty() ? std::string() : WRuntimeFolder::MakePrivateFolder(runtime, "studio");
        folder = SString::FromUTF8(own);
    }
    if (!folder.IsEmpty() && folder.Str().back() != u'/')
        folder += u"/";
    return folder;
}

SFileSpec WAvidStudioPluginController::CheckRenderTarget(const SString& folder, const SString& path)
{
    const std::string checked = StudioCheckPath(folder, path, kStudioRenderTarget);
    return checked.empty() ? SFileSpec() : SFileSpec(SString::FromUTF8(checked));
}

SFileSpec WAvidStudioPluginController::CheckProjectFile(const SString& folder, const SString& path)
{
    const std::string checked = StudioCheckPath(folder, path, kStudioProjectFile);
    return checked.empty() ? SFileSpec() : SFileSpec(SString::FromUTF8(checked));
}

// Accepts the two forms a project arrives in: "2|" followed by the path of a project file in the
// host folder, or the XML itself. SendProjectData writes the same two forms, so a change to one
// side needs the other.
bool WAvidStudioPluginController::LoadProjectText(const SString& text, SProjectData& project,
                                                  const SRunModeInfo* runMode, bool releaseExclusive)
{
    const std::u16string_view view = text.View();
    // substr(0, 2) is valid for shorter text too, so an empty string falls through to the inline
    // form and is refused there.
    if (view.substr(0, 2) == u"2|") {
        const SFileSpec file = CheckProjectFile(HostFolder(), SString(view.substr(2)));
        if (!file.IsValid())
            return false;
        if (releaseExclusive)
            file.ReleaseExclusiveUse();
        eProjectSaveType saveType = kSaveTypeNone;
        return project.Open(file, SBitFlags(), saveType, nullptr) == 0;
    }
    // Each unit carries one byte of the UTF-8 XML.
    std::vector<uint8_t> bytes;
    bytes.reserve(view.size());
    // An "é" in the XML is the bytes C3 A9 and arrives as the two units 00C3 and 00A9. A unit
    // above 00FF cannot be a byte, so the whole text is refused.
    for (char16_t unit : view) {
        if (unit > 0xFF)
            return false;
        bytes.push_back(uint8_t(unit));
    }
    if (bytes.empty())
        return false;
    SDataBlock block;
    block.LoadFromPtr(bytes.data(), uint32_t(bytes.size()));
    REVODatabase document;
    if (!document.ImportXMLString(block))
        return false;
    eProjectSaveType saveType = kSaveTypeNone;
    return project.OpenXMLProject(document, saveType, runMode) == 0;
}

// Compares the end of the project's latest element with the wanted duration; a difference of
// exactly kFitTolerance no longer fits.
bool WAvidStudioPluginController::Fits(const SProjectData& project, double duration)
{
    const double difference = project.GetLatestElementEnd().GetDoubleValue() - duration;
    return difference < kFitTolerance && difference > -kFitTolerance;
}

// Sets the first element of the first group track to the wanted duration, falling back to audio
// tracks only when there is no group track. False when there is no such element or no command
// controller to do it.
bool WAvidStudioPluginController::FitProject(SProjectController& controller, SProjectData& project, double duration)
{
    SSeqTrackBaseVector tracks;
    project.GetTracks(tracks, SSeqTrackBase::kUsageGroup);
    if (tracks.empty())
        project.GetTracks(tracks, SSeqTrackBase::kUsageAudio);
    if (tracks.empty())
        return false;
    const auto* edit = dynamic_cast<const SSeqTrackEdit*>(tracks.front().get());
    if (edit == nullptr || edit->GetNumElements() == 0 || controller.GetCommandController() == nullptr)
        return false;
    const bool fitted = controller.GetCommandController()->SetElementLength(edit->GetElement(0), STime(duration));
    // Delivers the messages the change has left waiting, so that listeners are up to date before
    // the caller goes on.
    SBroadcast::Get()->BroadcastAllWaiting();
    return fitted;
}

// Wraps OpenPluginProject so that the temporary project files are closed after each of its many
// returns; Render does the same for PluginRender.
bool WAvidStudioPluginController::OpenProject()
{
    const bool opened = OpenPluginProject();
    SSoundFileMgr::Get()->CloseTempProjFiles();
    return opened;
}

bool WAvidStudioPluginController::Render()
{
    const bool rendered = PluginRender();
    SSoundFileMgr::Get()->CloseTempProjFiles();
    return rendered;
}

// Opens the project of the current request in the interface. False tells ProcessDataFromPlugin to
// send the error reply; true means the action type has been set here, be it OK or error.
bool WAvidStudioPluginController::OpenPluginProject()
{
    SPluginManager* manager = SPluginManager::Get();
    const SString text = manager->GetProjectData();
    const double duration = manager->GetDuration();
    SPluginManager::NotifyTempesto();
    // No project to load: the request is answered with OK and only the message to the running
    // program is sent.
    if (text.IsEmpty() || text == SString(u"Default")) {
        manager->SetActionType(kActionReplyOK);
        PostSingleInstanceMessage(1);
        return true;
    }
    auto project = std::make_unique<SProjectData>(SProjectData::kTemporaryProject);
    if (!LoadProjectText(text, *project, nullptr, true)) {
        manager->SetErrorCode(kStudioErrorProject);
        return false;
    }
    SBroadcast::Get()->BroadcastAllWaiting();
    SApplicationController* application = SApplicationController::Get();
    // A complex project becomes a document of its own instead of going to the music-search window,
    // and its length is not compared with the duration. A missing document still returns true,
    // with the error reply already set.
    if (project->IsComplex()) {
        PostSingleInstanceMessage(0);
        SProjectController* document =
            application != nullptr ? application->NewDocument(reinterpret_cast<long>(project.get())) : nullptr;
        if (document == nullptr)
            manager->SetErrorCode(kStudioErrorProject);
        manager->SetActionType(document != nullptr ? kActionReplyOK : kActionReplyErrorCode);
        SBroadcast::Get()->BroadcastAllWaiting();
        return true;
    }
    // Declared after the project and so destroyed before it, because it works on that project.
    auto controller = std::make_unique<SProjectController>(project.get());
    controller->Initialize();
    StudioBroadcastOpened(*controller);
    SBroadcast::Get()->BroadcastAllWaiting();
    // The element's length is changed only when the project does not fit already, so a matching
    // project is left as it was saved.
    if (!Fits(*project, duration) && !FitProject(*controller, *project, duration)) {
        manager->SetErrorCode(kStudioErrorProject);
        return false;
    }
    STempestoDlg* tempesto = application != nullptr ? application->GetTempesto() : nullptr;
    SResult result;
    const SRunModeInfo runMode = SAppInfo::Get()->GetRunModeInfo();
    // Both the return value and the result code must report success, since either may carry the
    // failure.
    if (tempesto != nullptr && tempesto->OpenProject(*project, &runMode, &result) && result.GetCode() == 0) {
        manager->SetActionType(kActionReplyOK);
    } else {
        manager->SetErrorCode(kStudioErrorProject);
        manager->SetActionType(kActionReplyErrorCode);
    }
    // The controller is finished with before the closing messages go out.
    controller.reset();
    PostSingleInstanceMessage(1);
    SBroadcast::Get()->BroadcastAllWaiting();
    return true;
}

// Loads, fits and exports one record. Its failure returns go through fail, so that later status
// requests report the error and isRendering does not block the next render.
bool WAvidStudioPluginController::RenderRecord(const SRenderRequest& record, const SRunModeInfo& runMode)
{
    SPluginManager* manager = SPluginManager::Get();
    StudioExchangeShared& shared = StudioShared();
    // Code 0 would leave the manager's present error code as it is; any other replaces it.
    const auto fail = [&](long code) {
        if (code != 0)
            manager->SetErrorCode(code);
        shared.cancelRender = true;
        shared.isRendering = false;
        return false;
    };
    // Nothing is loaded, let alone written, for a target the rules refuse.
    const SFileSpec target = CheckRenderTarget(HostFolder(), record.targetPath);
    if (!target.IsValid())
        return fail(kStudioErrorProject);
    SProjectData project(SProjectData::kTemporaryProject);
    if (!LoadProjectText(record.projectData, project, &runMode, false))
        return fail(kStudioErrorProject);
    SProjectController controller(&project);
    controller.Initialize();
    StudioBroadcastOpened(controller);
    if (project.IsComplex()) {
        // A complex project is never re-arranged.
        if (!Fits(project, record.duration))
            return fail(kStudioErrorBusy);
    } else if (!Fits(project, record.duration) && !FitProject(controller, project, record.duration)) {
        return fail(kStudioErrorProject);
    }
    SBroadcast::Get()->BroadcastAllWaiting();
    if (record.isUI)
        return true; // opened and fitted only: the render stays running until the host releases it

    // Progress restarts before the entry can be found, so a status request does not see the last
    // render's value.
    m_pProgress->Begin();
    RenderEntry* entry = nullptr;
    {
        std::lock_guard lock(m_MapLock);
        // A repeated identifier replaces its old entry. The lock covers only the map; the entry
        // stays in place afterwards because the map owns it through a pointer.
        auto& slot = m_RenderMap[record.renderId];
        slot = std::make_unique<RenderEntry>();
        entry = slot.get();
    }
    entry->runMode = runMode;
    SExportSettings& settings = entry->settings;
    settings.SetOperation(kExportOperationPlugin);
    settings.SetSkipDialog(true);
    settings.SetDestination(target);
    settings.SetRunMode(&entry->runMode);
    settings.SetResult(&entry->result);
    settings.SetProgressBox(m_pProgress.get());
    settings.SetExported(false);
    // Export keeps the message thread busy, so the pipe thread must answer status requests until
    // it returns; both calls have to stay paired around it.
    SetCheckForMessages(true);
    if (controller.GetExportController() != nullptr)
        controller.GetExportController()->Export(settings, false);
    SetCheckForMessages(false);
    // A clean result code alone is not enough: the export must also have marked the settings as
    // exported.
    if (controller.GetExportController() == nullptr || entry->result.GetCode() != 0 || !settings.GetExported())
        return fail(kStudioErrorProject);
    if (m_pProgress->GetCurrentValue() >= 100 && settings.GetExported())
        shared.isRendering = false;
    return true;
}

// Works through the queue one record at a time. A failed record ends the run and leaves the rest
// queued, and a record opened only for the interface stops the next pass because isRendering stays
// set.
bool WAvidStudioPluginController::PluginRender()
{
    SPluginManager* manager = SPluginManager::Get();
    StudioExchangeShared& shared = StudioShared();
    // Created before the run mode is read, so that the copy below already holds the render
    // settings.
    StudioRunModeScope runModeScope;
    const SRunModeInfo runMode = SAppInfo::Get()->GetRunModeInfo();
    do {
        // A record due while the last one is still running stays queued: only
        // the host's release, handled on this thread, ends that.
        if (shared.isRendering)
            return true;
        SRenderRequest record;
        if (!manager->TakeRenderRequest(record))
            break;
        // Set before isRendering, because the pipe thread reads both for a status and would
        // otherwise pair the new flag with the previous identifier.
        shared.renderingId = record.renderId;
        shared.isRendering = true;
        if (!RenderRecord(record, runMode))
            return false;
    } while (manager->GetRenderQueueSize() > 0);
    shared.cancelRender = false;
    return true;
}

// Gives the status text the host reads, such as "OK|42.00". An identifier without an entry counts
// as under way when it is queued, is the one running or while an export is on; otherwise the
// answer is "ABORT|".
SString WAvidStudioPluginController::GetRenderStatus(long renderId)
{
    // A render still queued, or loading and fitting its project, has not
    // started writing yet: it is under way, not aborted.
    const StudioExchangeShared& shared = StudioShared();
    const bool underWay = shared.checkForMessages || (shared.isRendering && shared.renderingId == int32_t(renderId)) ||
                          (SPluginManager::IsInstance() && SPluginManager::Get()->IsRenderQueued(renderId));
    std::lock_guard lock(m_MapLock);
    const auto found = m_RenderMap.find(int32_t(renderId));
    if (found == m_RenderMap.end())
        return underWay ? SString(u"OK|0.00") : SString(u"ABORT|");
    const SExportSettings& settings = found->second->settings;
    // The entry is in the map slightly before its progress box is set, and that moment counts as 0
    // percent.
    if (settings.GetProgressBox() == nullptr)
        return SString(u"OK|0.00");
    long percent = settings.GetProgressBox()->GetCurrentValue();
    // Progress above 100 stands for a stopped render.
    SString text(percent <= 100 ? u"OK|" : u"ABORT|");
    // The host may take 100 as finished, so it is held at 99 until the export is marked complete:
    // 100 without the mark gives "OK|99.00".
    if (percent == 100 && !settings.GetExported())
        percent = 99;
    text += SString(int32_t(percent));
    text += u".00";
    return text;
}

// Forgets a render, which ends its status. The plug-in connection is given up only with the last
// entry gone, no open project counted and nothing queued.
void WAvidStudioPluginController::FinalRelease(long renderId)
{
    bool empty = false;
    {
        std::lock_guard lock(m_MapLock);
        m_RenderMap.erase(int32_t(renderId));
        empty = m_RenderMap.empty();
    }
    SPluginManager* manager = SPluginManager::Get();
    // A record still queued keeps the host's connection for its render.
    if (empty && StudioShared().activateCount == 0 && manager->GetRenderQueueSize() == 0) {
        manager->SetPluginType(kPlugInNone);
        manager->SetRunningState(false);
        SPluginManager::NotifyTempesto();
    }
}

// Builds the reply that carries a project to the host: source 1 takes the active document, any
// other value the music-search window's project. Returns an empty string when there is none or it
// cannot be written as XML.
SString WAvidStudioPluginController::SendProjectData(unsigned long source)
{
    SProjectController* controller = nullptr;
    SProjectData* original = nullptr;
    SApplicationController* application = SApplicationController::Get();
    if (source == 1) {
        controller = application != nullptr ? application->GetActiveProject() : nullptr;
        original = controller != nullptr ? controller->GetProjectData() : nullptr;
    } else if (STempestoDlg* tempesto = application != nullptr ? application->GetTempesto() : nullptr) {
        SBroadcast::Get()->BroadcastAllWaiting();
        controller = tempesto->GetProjectController();
        original = tempesto->GetProjectData();
    }
    if (controller == nullptr || original == nullptr)
        return SString();

    // The user's document keeps its file and its state: everything below works on a copy.
    SProjectData copy(SProjectData::kTemporaryProject);
    copy.Copy(*original);
    copy.SetFile(SFileSpec());
    SPluginManager* manager = SPluginManager::Get();
    if (SExportController* exporter = controller->GetExportController()) {
        // The suggested file name becomes the project name in the reply; without an export
        // controller the manager's earlier name is used.
        SExportSettings defaults;
        manager->SetProjectName(exporter->ExportSuggestedFileName(defaults, 0xFFFFFFFFu).GetFileName());
    }
    REVODatabase document;
    SDataBlock block;
    if (copy.PrepProjectForSave(document) != 0 || !document.ExportXMLString(block))
        return SString();
    // Each byte of the UTF-8 XML travels as one unit.
    std::u16string text;
    text.reserve(block.GetSize());
    for (uint32_t i = 0; i < block.GetSize(); ++i)
        text.push_back(char16_t(block.GetPtr()[i]));

    // One unit stands for one byte, so this compares the XML's size in bytes. A larger project is
    // saved to the host folder and only "2|" and its path are sent.
    if (text.size() > kMaxInlineProject) {
        const SFileSpec folder(HostFolder(), true);
        const SFileSpec file = copy.GetFileFromTrackAndGUID(folder);
        if (source != 1) {
            // The host uses the sound files of the music-search window's project after it has gone.
            SElementVector elements;
            copy.GetAllAudioElementsInProject(elements);
            for (const SElementPtr& element : elements) {
                SSoundFile* sound = element->GetSourceFile();
                if (sound != nullptr && element->GetTrack() != nullptr && !element->GetTrack()->IsLayerTrack())
                    SSoundFileMgr::Get()->SetSoundFileUsage(*sound,
                                                            SSoundFileFlags(SSoundFileFlags::kTemporaryProject));
            }
        }
        SResult result;
        const SRunModeInfo runMode = SAppInfo::Get()->GetRunModeInfo();
        // The text is replaced only after a successful save; otherwise the full XML stays in the
        // reply despite its size.
        if (file.IsValid() && copy.Save(file, false, &runMode, &result) == 0)
            text = u"2|" + file.GetPath().Str();
        if (source != 1)
            SSoundFileMgr::Get()->CloseTempProjFiles();
    }

    // Length, name and project follow "OK||", parted by "|". A project of 12.5 s named Intro
    // starts "OK||12.500000|Intro|", since %f writes six decimals.
    SString reply(u"OK||");
    SString length;
    length.Format(u"%f", copy.GetLatestElementEnd().GetDoubleValue());
    reply += length;
    reply += u"|";
    reply += manager->GetProjectName();
    reply += u"|";
    reply += SString(std::move(text));
    return reply;
}

// Ends the exchange from the program's side: it leaves a cancel text as the state to send and
// gives up the connection. With cancelRender set, status requests get the error code until a new
// render is asked for.
void WAvidStudioPluginController::CancelToAvidStudio()
{
    SPluginManager* manager = SPluginManager::Get();
    manager->SetProjectSendState(u"OK||||-Cancel");
    manager->SetPluginType(kPlugInNone);
    manager->SetRunningState(false);
    SPluginManager::NotifyTempesto();
    StudioShared().cancelRender = true;
    StudioShared().activateCount = 0;
}

// Passes the host's new duration to the music-search window by broadcast. Values below
// kShortestShownDuration are ignored and the window keeps its length.
void WAvidStudioPluginController::SetProjectDuration()
{
    const double duration = SPluginManager::Get()->GetDuration();
    if (duration < kShortestShownDuration)
        return;
    STempestoShowStruct show;
    show.m_Kind = 2;
    show.m_Length = STime(duration);
    SBroadcast::Get()->Broadcast(kMsgShowInTempesto, false, nullptr, &show, nullptr);
}
