/*
 * Maps the media's own clock to the master's time line by adding the start offset, and gets back
 * to media time by subtracting it. When that difference is negative the video has not begun, so a
 * start delay of the missing time takes the place of playback; otherwise the media is moved there.
 * Drift correction and offset changes both go through SetTimeEngine, while a finished delay asks
 * the master for its time again.
 */
#include "SVideoPlayerBase.h"

SVideoPlayerBase::SVideoPlayerBase() : SVideoPlayerBase(kMediaControllerMovie, STime(2.0 / 30.0)) {}

SVideoPlayerBase::SVideoPlayerBase(eMediaControllerType type, const STime& driftTolerance)
    : SMediaController(type), m_driftTolerance(driftTolerance)
{
}

SMediaGroup* SVideoPlayerBase::GetSuperController() const
{
    if (m_pSuperController != nullptr && m_pSuperController->GetType() == kMediaControllerManager)
        return nullptr;
    return m_pSuperController;
}

STime SVideoPlayerBase::GetLength()
{
    const STime length = GetMediaLength();
    if (length > STime(0.0))
        return length + m_startOffset;
    if (SMediaGroup* master = GetSuperController())
        return master->GetTime();
    return STime(0.0);
}

STime SVideoPlayerBase::GetTime()
{
    const STime media = GetMediaTime();
    // A media time of 0 does not tell whether the video has begun, so only a positive one is taken
    // as a position; otherwise the master's time decides.
    if (media > STime(0.0))
        return media + m_startOffset;
    SMediaGroup* master = GetSuperController();
    if (master == nullptr)
        return STime(-1.0);
    const STime t = master->GetTime();
    const STime length = GetLength();
    if (t >= length)
        return length;
    if (t < m_startOffset)
        return t;
    return STime(-1.0);
}

bool SVideoPlayerBase::IsPlaying()
{
    return IsMediaPlaying() || IsDelaying();
}

void SVideoPlayerBase::PlayEngine()
{
    if (IsDelaying())
        ClearDelay();
    if (GetMediaTime() > STime(0.0)) {
        PlayMedia();
        return;
    }
    SMediaGroup* master = GetSuperController();
    if (master == nullptr) {
        PlayMedia();
        return;
    }
    const STime d = master->GetTime() - m_startOffset;
    // With the offset at 5 s and the master at 3 s, d is -2 s and the player waits 2 s.
    if (d < STime(0.0)) {
        StartDelay(-d);
        master->PlayAfterPreroll();
    } else {
        SetMediaTime(d, true);
        PlayMedia();
    }
}

void SVideoPlayerBase::SetTimeEngine(const STime& t, bool force)
{
    // Before the offset GetTime can simply echo the master, so equal times do not show that the
    // delay is right; it is set up anew.
    if (!force && GetTime() == t && t >= m_startOffset)
        return;
    SMediaGroup* master = GetSuperController();
    // Read before ClearDelay, since a running delay counts as playing.
    const bool playing = IsPlaying() || (master != nullptr && master->IsPlaying());
    ClearDelay();
    const STime d = t - m_startOffset;
    if (d < STime(0.0)) {
        if (playing)
            StopMedia();
        SetMediaTime(STime(0.0), force);
        if (playing) {
            StartDelay(-d);
            if (master != nullptr)
                master->PlayAfterPreroll();
        }
    } else {
        if (playing)
            StopMedia();
        SetMediaTime(d, force);
        if (playing)
            PlayEngine();
    }
}

void SVideoPlayerBase::StopEngine()
{
    ClearDelay();
    if (IsMediaPlaying())
        StopMedia();
}

void SVideoPlayerBase::DelayCompleted()
{
    STime d(0.0);
    if (SMediaGroup* master = GetSuperController()) {
        d = master->GetTime() - m_startOffset;
        if (d < STime(0.0))
            d = STime(0.0);
    }
    SetMediaTime(d, true);
    PlayMedia();
}

bool SVideoPlayerBase::DriftSync()
{
    SMediaGroup* master = GetSuperController();
    if (!IsPlaying() || master == nullptr)
        return false;
    const STime target = master->GetTime();
    STime drift = target - GetTime();
    if (drift < STime(0.0))
        drift = -drift;
    if (!(drift > m_driftTolerance))
        return false;
    SetTimeEngine(target, false);
    return true;
}

void SVideoPlayerBase::SetStartOffset(const STime& offset)
{
    if (offset == m_startOffset)
        return;
    // Taken under the old offset: at media time 4 s and offset 5 s, t is 9 s; a new offset of 6 s
    // then moves the media to 3 s.
    const STime t = GetTime();
    m_startOffset = offset;
    SetTimeEngine(t, false);
}
