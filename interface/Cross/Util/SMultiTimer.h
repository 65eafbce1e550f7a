// SMultiTimer: several independent timers on one object, numbered from 0.
// Each keeps firing at its interval until stopped (a one-shot timer stops
// itself in the callback); MultiTimerCallback runs on the interface thread
// with the timer's number. Numbers not below the count are ignored. The
// timers stop and go with the object, and a firing timer never reaches an
// owner that is being destroyed. Intervals are milliseconds.
#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

class SMultiTimer {
public:
    // count must be at least 1.
    explicit SMultiTimer(unsigned int count);
    virtual ~SMultiTimer();
    SMultiTimer(const SMultiTimer&) = delete;
    SMultiTimer& operator=(const SMultiTimer&) = delete;

    // Starts the timer, or restarts its interval when it runs.
    void StartTimer(unsigned int timerId, unsigned int intervalMs);
    void StopTimer(unsigned int timerId);
    bool IsTimerRunning(unsigned int timerId) const;
    unsigned int GetNumTimers() const { return static_cast<unsigned int>(m_Timers.size()); }

    virtual void MultiTimerCallback(unsigned int timerId) = 0;

private:
    class SSubTimer : public juce::Timer {
    public:
        SSubTimer(unsigned int id, SMultiTimer* owner) : m_ID(id), m_pOwner(owner) {}
        ~SSubTimer() override
        {
            m_pOwner = nullptr;
            stopTimer();
        }
        void timerCallback() override
        {
            if (m_pOwner != nullptr)
                m_pOwner->MultiTimerCallback(m_ID);
        }

    private:
        unsigned int m_ID;
        SMultiTimer* m_pOwner;
    };

    std::vector<std::unique_ptr<SSubTimer>> m_Timers;
};
