/*
 * Broadcasts the playhead and play state of a group of media controllers and keeps its
 * sub-controllers in step. The periodic action compares both with the values last sent and
 * broadcasts the differences. SetTimeEngine records its broadcast time as well, so the next period
 * does not repeat it.
 */
#include "SSoundEngineBase.h"

#include "SBroadcast.h"

// A negative period becomes 30 s; zero is kept and syncs whenever the time has moved on.
SSoundEngineBase::SSoundEngineBase(eMediaControllerType type, const STime& syncPeriod)
    : SMediaGroup(type), m_syncPeriod(syncPeriod < STime(0.0) ? STime(30.0) : syncPeriod)
{
}

void SSoundEngineBase::BroadcastTime(int32_t message, const STime& t)
{
    STime time = t;
    SBroadcast::Get()->Broadcast(message, m_pMessageId, &time, nullptr);
}

bool SSoundEngineBase::SetTime(const STime& t, bool force)
{
    if (!force && GetTime() == t)
        BroadcastPlayheadLocate();
    return SMediaController::SetTime(t, force);
}

void SSoundEngineBase::PlayEngine(SMediaController* except)
{
    m_bFinishHandled = false;
    SMediaGroup::PlayEngine(except);
}

void SSoundEngineBase::SetTimeEngine(const STime& t, SMediaController* except, bool force)
{
    m_bFinishHandled = false;
    SMediaGroup::SetTimeEngine(t, except, force);
    const STime now = GetTime();
    if (now != m_lastBroadcastTime) {
        BroadcastTime(kMsgPlayheadPosChanged, now);
        m_lastBroadcastTime = now;
    }
    BroadcastTime(kMsgPlayheadLocate, now);
}

void SSoundEngineBase::BroadcastPlayheadLocate()
{
    BroadcastTime(kMsgPlayheadLocate, GetTime());
}

void SSoundEngineBase::CheckForRestart()
{
    if (GetTime() >= m_projectLength - STime(0.1))
        SetTime(m_projectOffset, true);
}

void SSoundEngineBase::SyncIfNeeded()
{
    if (!IsPlaying())
        return;
    const STime t = GetTime();
    // A time before the last sync means that the playhead went back, so it syncs at once.
    // Otherwise, after a sync at 10 s with a 30 s period, the next comes past 40 s.
    if (t < m_lastSyncTime || t > m_lastSyncTime + m_syncPeriod) {
        m_lastSyncTime = t;
        SyncSubControllers();
    }
}

void SSoundEngineBase::OnPeriodicalAction()
{
    const STime t = GetTime();
    if (t != m_lastBroadcastTime) {
        BroadcastTime(kMsgPlayheadPosChanged, t);
        m_lastBroadcastTime = t;
    }
    if (IsPlaying() != m_bWasPlaying)
        BroadcastPlayStateChanged();
    SyncIfNeeded();
}

void SSoundEngineBase::BroadcastPlayStateChanged()
{
    m_bWasPlaying = IsPlaying();
    SBroadcast::Get()->BroadcastGlobal(kMsgPlayStateChanged, nullptr, nullptr);
}
