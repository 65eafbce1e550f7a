// An auto-reset wake-up signal that a real-time thread may raise: signal()
// neither locks nor allocates (a POSIX semaphore post), and wait() blocks the
// waiting thread without spinning. Several signals before a wait wake it once.
#pragma once

#include <semaphore.h>

class CAudioSignal {
public:
    CAudioSignal();
    ~CAudioSignal();
    CAudioSignal(const CAudioSignal&) = delete;
    CAudioSignal& operator=(const CAudioSignal&) = delete;

    void signal();
    // Waits until signalled (timeoutMs < 0: without time-out); returns whether
    // it was signalled. Consumes every signal raised so far.
    bool wait(int timeoutMs = -1);
    // Forgets signals raised so far.
    void reset();

private:
    sem_t m_Semaphore;
};
