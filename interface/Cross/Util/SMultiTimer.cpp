/*
 * Creates one JUCE timer object per number up front, so starting, stopping and asking only index a
 * vector that keeps its size until destruction.
 */
#include "SMultiTimer.h"

SMultiTimer::SMultiTimer(unsigned int count)
{
    m_Timers.reserve(count);
    for (unsigned int i = 0; i < count; ++i)
        m_Timers.push_back(std::make_unique<SSubTimer>(i, this));
}

SMultiTimer::~SMultiTimer()
{
    // Destroying a sub-timer stops it, so none fires after this line.
    m_Timers.clear();
}

void SMultiTimer::StartTimer(unsigned int timerId, unsigned int intervalMs)
{
    if (timerId < m_Timers.size())
        m_Timers[timerId]->startTimer(static_cast<int>(intervalMs));
}

void SMultiTimer::StopTimer(unsigned int timerId)
{
    if (timerId < m_Timers.size())
        m_Timers[timerId]->stopTimer();
}

bool SMultiTimer::IsTimerRunning(unsigned int timerId) const
{
    return timerId < m_Timers.size() && m_Timers[timerId]->isTimerRunning();
}
