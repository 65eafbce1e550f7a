// SLibraryDetection: the search for new libraries on the mounted volumes (SLibraryMgr::DetectNewLibraries)
// on a worker thread, so that the interface thread never waits for the volumes, the copies or the database.
//
// The worker takes the database lock as the library manager's own work (EMedia_Inserted) and works on a
// second library manager with a connection of its own. The questions to the user (licence, copy, format,
// missing media) are asked on the interface thread: the worker hands each one over through the post
// function and waits for the answer. Cancel stops the search before the next volume and answers an open
// question no. When the worker ends, the interface thread hears of it through post: a library that was added
// restarts the main manager's library worker and reloads the display records.
//
// Start, Cancel and the destructor on the interface thread; the destructor cancels and joins.
#pragma once

#include "SLibraryMgr.h"
#include "SResult.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class SLibraryDetection {
public:
    // Runs a call on the interface thread, later (from its message loop).
    using SPost = std::function<void(std::function<void()>)>;
    struct SOutcome {
        bool searched = false;  // the lock and the database let the search run
        bool added = false;     // a library was added
        bool cancelled = false; // Cancel came before the end
        SResult result;
    };
    using SDone = std::function<void(const SOutcome&)>;

    SLibraryDetection(SLibraryMgr& manager, SPost post);
    ~SLibraryDetection();
    SLibraryDetection(const SLibraryDetection&) = delete;
    SLibraryDetection& operator=(const SLibraryDetection&) = delete;

    // Starts the search with the interface thread's questions; done is called on the interface thread once
    // the worker ended. False when a search runs already.
    bool Start(const SLibraryMgr::SInstallPrompts& prompts, SDone done);
    void Cancel();
    // From Start until done was called.
    bool IsRunning() const { return m_bRunning.load(std::memory_order_acquire); }
    // The worker waits for the user's answer to a question.
    bool IsAsking() const { return m_Asking.load(std::memory_order_acquire) > 0; }

    // What the worker and the calls it posts share.
    struct State;

private:
    SLibraryMgr::SInstallPrompts BridgePrompts(const SLibraryMgr::SInstallPrompts& prompts);
    void Join();

    SLibraryMgr& m_Manager;
    SPost m_Post;
    std::shared_ptr<State> m_State;
    std::thread m_Worker;
    std::atomic<bool> m_bRunning{false};
    std::atomic<int> m_Asking{0};
};
