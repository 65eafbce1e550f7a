// SOrvalonCore: the start-up object of the services library.
//
// For now it carries the process-wide shutdown flag: Shutdown marks the start
// of the services' destruction (DestructionInProgress stays true for the rest
// of the process), after which change objects stop purging the broadcaster's
// queue and cross-thread requests are refused; requests that workers are still
// waiting for are abandoned so that no worker waits for an interface thread
// that will not serve it again.
//
// Threads: Get, Destroy and Shutdown on the interface thread (Get creates the
// object without locking); DestructionInProgress from any thread.
#pragma once

#include <atomic>

class SOrvalonCore {
public:
    static SOrvalonCore* Get();
    static void Destroy();
    static bool DestructionInProgress() { return s_bDestructionInProgress.load(std::memory_order_acquire); }

    virtual ~SOrvalonCore() = default;
    SOrvalonCore(const SOrvalonCore&) = delete;
    SOrvalonCore& operator=(const SOrvalonCore&) = delete;

    // The last step of the program's shutdown.
    void Shutdown();

protected:
    SOrvalonCore() = default;

private:
    static SOrvalonCore* s_pInstance;
    static std::atomic<bool> s_bDestructionInProgress;
};
