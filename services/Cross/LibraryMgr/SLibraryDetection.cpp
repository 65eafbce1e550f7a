#include "SLibraryDetection.h"

#include "SDatabaseLock.h"
#include "SLog.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

struct SLibraryDetection::State {
    std::atomic<bool> keepRunning{true};
    // Read and cleared on the interface thread only: the calls posted there do nothing once it is false.
    bool alive = true;
    std::mutex mutex;
    std::condition_variable answered;
};

namespace {

// Hands one question to the interface thread and waits for its answer, or for a cancel (answered no).
template <typename R, typename... Args>
std::function<R(Args...)> Bridge(const std::function<R(Args...)>& prompt, const SLibraryDetection::SPost& post,
                                 std::shared_ptr<SLibraryDetection::State> state, std::atomic<int>& asking, R no)
{
    if (!prompt)
        return {};
    return [prompt, post, state, &asking, no](Args... args) -> R {
        if (!state->keepRunning.load(std::memory_order_acquire))
            return no;
        auto answer = std::make_shared<std::optional<R>>();
        asking.fetch_add(1, std::memory_order_acq_rel);
        post([prompt, state, answer, arguments = std::make_tuple(std::decay_t<Args>(args)...)] {
            std::optional<R> value;
            if (state->alive && state->keepRunning.load(std::memory_order_acquire))
                value = std::apply(prompt, arguments);
            std::lock_guard<std::mutex> lock(state->mutex);
            *answer = value.value_or(R{});
            state->answered.notify_all();
        });
        std::unique_lock<std::mutex> lock(state->mutex);
        state->answered.wait(
            lock, [&] { return answer->has_value() || !state->keepRunning.load(std::memory_order_acquire); });
        asking.fetch_sub(1, std::memory_order_acq_rel);
        return answer->has_value() && state->keepRunning.load(std::memory_order_acquire) ? **answer : no;
    };
}

} // namespace

SLibraryDetection::SLibraryDetection(SLibraryMgr& manager, SPost post)
    : m_Manager(manager), m_Post(std::move(post)), m_State(std::make_shared<State>())
{
}

SLibraryDetection::~SLibraryDetection()
{
    m_State->alive = false;
    Cancel();
    Join();
}

void SLibraryDetection::Cancel()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->keepRunning.store(false, std::memory_order_release);
    m_State->answered.notify_all();
}

void SLibraryDetection::Join()
{
    if (m_Worker.joinable())
        m_Worker.join();
}

SLibraryMgr::SInstallPrompts SLibraryDetection::BridgePrompts(const SLibraryMgr::SInstallPrompts& prompts)
{
    std::atomic<int>& asking = m_Asking;
    SLibraryMgr::SInstallPrompts bridged;
    bridged.acceptLicence = Bridge(prompts.acceptLicence, m_Post, m_State, asking, false);
    bridged.copyAudio = Bridge(prompts.copyAudio, m_Post, m_State, asking, false);
    bridged.chooseFormat = Bridge(prompts.chooseFormat, m_Post, m_State, asking, false);
    bridged.chooseEnablerFile = Bridge(prompts.chooseEnablerFile, m_Post, m_State, asking, SFileSpec());
    bridged.askForMedia = Bridge(prompts.askForMedia, m_Post, m_State, asking, false);
    return bridged;
}

bool SLibraryDetection::Start(const SLibraryMgr::SInstallPrompts& prompts, SDone done)
{
    if (IsRunning())
        return false;
    Join();
    m_State = std::make_shared<State>();
    m_bRunning.store(true, std::memory_order_release);

    // What the worker's manager needs of the main one is taken here, on the interface thread.
    std::unique_ptr<SLibraryMgr> worker(new SLibraryMgr(true));
    worker->m_Volumes = m_Manager.m_Volumes;
    worker->m_LicenseErrorText = m_Manager.GetLicenseAgreementError();

    m_Worker = std::thread([this, worker = std::move(worker), bridged = BridgePrompts(prompts), state = m_State,
                            done = std::move(done)]() mutable {
        SOutcome outcome;
        SDatabaseLock* lock = SDatabaseLock::Get();
        if (lock->TryAcquireLock(SDatabaseLock::EMedia_Inserted)) {
            if (worker->OpenDatabase(true)) {
                outcome.searched = true;
                outcome.added = worker->DetectNewLibraries(false, bridged, &outcome.result, &state->keepRunning);
            } else {
                SLog::Get()->Log(SString(u"Library detection: the library database could not be opened: ") +
                                 worker->GetDatabase().GetLastError());
            }
            worker.reset();
            lock->ReleaseLock(SDatabaseLock::EMedia_Inserted);
        } else {
            SLog::Get()->Log("Library detection skipped: the library database is being updated");
        }
        worker.reset();
        outcome.cancelled = !state->keepRunning.load(std::memory_order_acquire);
        m_Post([this, state, outcome, done = std::move(done)] {
            if (!state->alive)
                return;
            m_bRunning.store(false, std::memory_order_release);
            if (outcome.added) {
                // The catalogue changed under the main manager's connection: its worker passes over the paths
                // again and the lists reload.
                m_Manager.StartLibMgrThread();
                m_Manager.RequestLoadUIObjects();
            }
            if (done)
                done(outcome);
        });
    });
    return true;
}
