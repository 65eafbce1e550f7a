// SPlaybackControl: a small play clock driven by an idle call. While playing,
// each Idle adds the time since the last one to the current time; at the end
// time it loops back to the loop start (when looping) or stops, and it stops
// at the stop time. Times in seconds; the end and stop times start at
// 10000 s.
//
// One thread; the clock is STimer's (replaceable for tests).
#pragma once

#include "STime.h"
#include "STimer.h"

class SPlaybackControl {
public:
    SPlaybackControl();
    SPlaybackControl(const SPlaybackControl& other) = default;
    SPlaybackControl& operator=(const SPlaybackControl& other) = default;
    virtual ~SPlaybackControl() = default;

    virtual bool IsPlaying() { return m_bPlaying; }
    virtual void Play();
    virtual void Stop();
    virtual void Idle();
    // Told when what the clock plays changed; nothing to do here.
    virtual void ItemChanged() {}

    // Plays from the loop start.
    void PlayStart();
    // Sets the time and restarts the measurement from now.
    void SetTimeCurrent(const STime& t);
    // Brings the time up to date first.
    STime GetTimeCurrent();
    void SetTimeStop(const STime& t) { m_timeStop = t; }
    const STime& GetTimeStop() const { return m_timeStop; }
    // The stop time back at the end time.
    void ClearTimeStop() { m_timeStop = m_timeEnd; }
    void SetTimeEnd(const STime& t) { m_timeEnd = t; }
    const STime& GetTimeEnd() const { return m_timeEnd; }
    void SetTimeLoopStart(const STime& t) { m_timeLoopStart = t; }
    const STime& GetTimeLoopStart() const { return m_timeLoopStart; }
    void SetLoopPlayback(bool loop) { m_bLoopPlayback = loop; }
    bool GetLoopPlayback() const { return m_bLoopPlayback; }
    void ResetTimer() { m_timer.MarkTime(); }
    // Brings the time up to date.
    void LogTime() { Idle(); }

private:
    STime m_timeCurrent;
    STime m_timeStop;
    STime m_timeLoopStart;
    STime m_timeEnd;
    bool m_bPlaying = false;
    bool m_bLoopPlayback = false;
    STimer m_timer;
};
