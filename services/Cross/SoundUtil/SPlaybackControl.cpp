/*
 * Advances a play position by the timer's elapsed time on each Idle while playing, so the position
 * stands still between calls until Idle, or GetTimeCurrent through it, catches up.
 */
#include "SPlaybackControl.h"

SPlaybackControl::SPlaybackControl() : m_timeCurrent(0.0), m_timeStop(10000.0), m_timeLoopStart(0.0), m_timeEnd(10000.0)
{
}

void SPlaybackControl::Play()
{
    m_timer.MarkTime();
    m_bPlaying = true;
}

void SPlaybackControl::Stop()
{
    m_bPlaying = false;
}

void SPlaybackControl::PlayStart()
{
    m_timeCurrent = m_timeLoopStart;
    m_timer.MarkTime();
    Play();
}

void SPlaybackControl::Idle()
{
    if (!IsPlaying())
        return;
    m_timeCurrent += m_timer.GetElapsedSeconds();
    m_timer.MarkTime();
    // Looping drops the overshoot: with loop start 0 and end 10, a position of 10.3 becomes 0, not
    // 0.3.
    if (m_timeCurrent >= m_timeEnd && m_bLoopPlayback) {
        m_timeCurrent = m_timeLoopStart;
        m_timer.MarkTime();
        Play();
    } else if (m_timeCurrent >= m_timeEnd || m_timeCurrent >= m_timeStop) {
        Stop();
    }
}

void SPlaybackControl::SetTimeCurrent(const STime& t)
{
    m_timeCurrent = t;
    m_timer.MarkTime();
}

STime SPlaybackControl::GetTimeCurrent()
{
    Idle();
    return m_timeCurrent;
}
