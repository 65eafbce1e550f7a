/*
 * Control runs both ways between the transport group and the media player control. Calls from the
 * group end in PlayMedia, StopMedia and SetMediaTime, while the control's events arrive in the
 * listener methods at the end and are passed up to the group. Two flags keep these paths from
 * feeding each other: m_bNotSeeking is false while this window itself plays or seeks, and
 * m_bSelfStop is true while it pauses the control in answer to an event. Create must come before
 * Initialize and SetMovie, which fail without a control.
 */
#include "WDirectShowWnd.h"

#include "WSystemUtilities.h"

#include <vlc/vlc.h>

bool WDirectShowWnd::TypeLibCheck()
{
    const char* options[] = {"--quiet"};
    // Starting an instance is the whole test; it is released again at once.
    libvlc_instance_t* instance = libvlc_new(1, options);
    if (instance == nullptr)
        return false;
    libvlc_release(instance);
    return true;
}

WDirectShowWnd::WDirectShowWnd(ParentListener* parent)
{
    SetParentListener(parent);
    setName("DirectShowMovieController");
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

// The alive flag is cleared first, so a SetMovie still waiting further up the call stack sees that
// the window is gone.
WDirectShowWnd::~WDirectShowWnd()
{
    *m_Alive = false;
    Destroy();
}

void WDirectShowWnd::Destroy()
{
    stopTimer();
    if (m_Control) {
        // The transport is stopped while the control still exists. The listener is then removed
        // before the control is deleted, so its end sends no events into this window.
        SMediaController::Stop();
        m_Control->SetListener(nullptr);
        m_Control.reset();
    }
}

int WDirectShowWnd::Create(const SRect& rect, juce::Component* parent)
{
    WVideoWnd::Create(rect, parent);
    m_Control = std::make_unique<WMediaPlayerCtl>();
    m_Control->setName("DirectShow Control");
    m_Control->setComponentID(juce::String(kControlID));
    m_Control->SetListener(this);
    // The control is added hidden; ShowMovie makes it visible.
    addChildComponent(m_Control.get());
    m_Control->setBounds(getLocalBounds());
    startTimer(kTimerIntervalMs);
    return 0;
}

bool WDirectShowWnd::Initialize()
{
    if (!m_Control)
        return false;
    m_Control->SetRate(1.0);
    m_Control->SetVolume(100);
    m_Control->SetEnableContextMenu(false);
    m_Control->SetEnabled(true);
    m_Control->SetFullScreen(false);
    m_Control->SetAutoStart(true);
    m_Control->SetMode("autoRewind", false);
    m_Control->SetMode("showFrame", true);
    m_Control->SetUIMode("full");
    m_Control->SetEnableErrorDialogs(false);
    // -1 marks the length as not known and the pending seek as none.
    m_MediaLength = STime(-1.0);
    m_PendingSeek = STime(-1.0);
    m_bFirstSeek = true;
    return true;
}

bool WDirectShowWnd::SetMovie(const SFileSpec& file)
{
    if (!m_Control)
        return false;
    m_Control->Stop();
    // This must be set before SetURL, because OpenStateChange ignores an opened file unless an
    // opening is under way.
    m_bOpening = true;
    if (!file.Exists()) {
        m_Control->setVisible(false);
        m_Control->Close();
        m_bOpening = false;
        return false;
    }
    m_MediaLength = STime(-1.0);
    m_PendingSeek = STime(-1.0);
    m_bFirstSeek = true;
    if (!m_Control->SetURL(juce::String::fromUTF8(file.GetPath().ToUTF8().c_str()))) {
        m_bOpening = false;
        return false;
    }
    // While the flag is false, PositionChange does not take the move to 0 for one made by the
    // user.
    m_bNotSeeking = false;
    m_Control->SetCurrentPosition(0.0);
    m_bNotSeeking = true;
    // Messages go on meanwhile (the control's events arrive as messages);
    // the window may go with them.
    const std::shared_ptr<bool> alive = m_Alive;
    const auto end = juce::Time::getMillisecondCounter() + kOpenTimeoutMs;
    // The order of the tests matters: once the window is deleted only the local copy of the flag
    // may be read, so it comes before the members. The loop ends when OpenStateChange or
    // MediaError clears m_bOpening, or when the time is up.
    while (*alive && m_Control && m_bOpening && juce::Time::getMillisecondCounter() < end)
        WSystemUtilities::ForcePumpMessages(10);
    if (!*alive || !m_Control)
        return false;
    // Still opening here means the time ran out, so the control is closed. After a media error the
    // flag is already clear and the open state below decides the result.
    if (m_bOpening) {
        m_bOpening = false;
        m_Control->Close();
        return false;
    }
    return m_Control->GetOpenState() == WMediaPlayerCtl::kOpenStateMediaOpen;
}

bool WDirectShowWnd::ClearMovie()
{
    SMediaController::Stop();
    if (m_Control) {
        m_Control->Close();
        m_Control->SetEnabled(false);
    }
    m_MediaLength = STime(-1.0);
    return true;
}

bool WDirectShowWnd::ShowMovie(bool show)
{
    if (!m_Control)
        return false;
    // The locate to 0 comes before m_bShown changes, since SetMediaTime ignores calls while the
    // movie is hidden.
    if (!show)
        SMediaController::SetTime(STime(0.0), false);
    m_bShown = show;
    m_Control->setVisible(show);
    return true;
}

bool WDirectShowWnd::SizeMovie()
{
    if (!m_Control)
        return false;
    m_MovieRect = SRect(0, 0, getWidth(), getHeight());
    m_Control->setBounds(getLocalBounds());
    return true;
}

bool WDirectShowWnd::IsMovieLoaded()
{
    return m_Control && m_Control->HasCurrentMedia();
}

STime WDirectShowWnd::GetMediaLength()
{
    if (!m_Control)
        return STime(0.0);
    // The length is asked of the control once and then kept until a movie is set or cleared; an
    // unknown length is returned as 0 but not stored.
    if (m_MediaLength < STime(0.0)) {
        const double length = m_Control->HasCurrentMedia() ? m_Control->GetDuration() : 0.0;
        if (length <= 0.0)
            return STime(0.0); // not known yet: asked again next time
        m_MediaLength = STime(length);
    }
    return m_MediaLength;
}

STime WDirectShowWnd::GetMediaTime()
{
    return m_Control ? STime(m_Control->GetCurrentPosition()) : STime(0.0);
}

bool WDirectShowWnd::IsMediaPlaying()
{
    return m_Control && m_Control->GetPlayState() == WMediaPlayerCtl::kPlayStatePlaying;
}

void WDirectShowWnd::PlayMedia()
{
    if (!m_Control)
        return;
    const int state = m_Control->GetPlayState();
    if (state == WMediaPlayerCtl::kPlayStatePlaying || state == WMediaPlayerCtl::kPlayStateUndefined)
        return;
    if (!m_bShown)
        return;
    // A playing event that arrives during this call is then taken for the window's own play, not
    // the user's (see PlayStateChange).
    m_bNotSeeking = false;
    m_Control->Play();
    m_bNotSeeking = true;
}

void WDirectShowWnd::StopMedia()
{
    if (!m_Control)
        return;
    // The control is paused rather than stopped, and left alone when it has nothing to halt.
    const int state = m_Control->GetPlayState();
    if (state != WMediaPlayerCtl::kPlayStateStopped && state != WMediaPlayerCtl::kPlayStatePaused &&
        state != WMediaPlayerCtl::kPlayStateUndefined)
        m_Control->Pause();
}

void WDirectShowWnd::SeekControl(double seconds)
{
    m_bNotSeeking = false;
    m_Control->SetCurrentPosition(seconds);
    // If the control is playing, the position is set once and the first seek stays due for a later
    // call.
    if (m_bFirstSeek && m_Control->GetPlayState() != WMediaPlayerCtl::kPlayStatePlaying) {
        m_Control->SetCurrentPosition(seconds);
        m_bFirstSeek = false;
    }
    m_bNotSeeking = true;
}

void WDirectShowWnd::SetMediaTime(const STime& t, bool immediately)
{
    if (!m_Control || !m_bShown)
        return;
    const STime length = GetMediaLength();
    const bool lengthKnown = length > STime(0.0);
    // With a length of 10 s, a locate to 12 is dropped if the movie already stands at 10; if it
    // stands at 4, it goes to 10.
    if (lengthKnown && t > length && GetMediaTime() >= length)
        return;
    // A time past the end goes to the end (the movie's own time is compared:
    // the start offset belongs to the group's time line, not the movie's).
    const STime target = lengthKnown && t > length ? length : t;
    if (immediately) {
        // An immediate seek drops the pending one; otherwise the timer would later move the movie
        // back to the older target.
        m_PendingSeek = STime(-1.0);
        SeekControl(target.GetDoubleValue());
    } else {
        m_PendingSeek = target;
    }
}

void WDirectShowWnd::timerCallback()
{
    if (!m_Control || m_PendingSeek < STime(0.0))
        return;
    const double to = m_PendingSeek.GetDoubleValue();
    // The pending seek is cleared before the control is moved, so a new one set during the seek is
    // not lost.
    m_PendingSeek = STime(-1.0);
    SeekControl(to);
}

int WDirectShowWnd::GetRate()
{
    return m_Control ? int(m_Control->GetRate()) : 0;
}

float WDirectShowWnd::GetVolume()
{
    if (!m_Control)
        return 0.0f;
    m_VolumePercent = m_Control->GetVolume();
    return float(m_VolumePercent) / 100.0f;
}

bool WDirectShowWnd::SetVolume(float volume)
{
    if (!m_Control)
        return false;
    // A volume of 0.5 is stored and set as 50 percent.
    m_VolumePercent = juce::roundToInt(volume * 100.0f);
    m_Control->SetVolume(m_VolumePercent);
    return true;
}

bool WDirectShowWnd::EnableAudio(bool on)
{
    if (!m_Control)
        return false;
    // The stored percentage stays: audio on again gives it back.
    m_Control->SetVolume(on ? m_VolumePercent : 0);
    return true;
}

juce::String WDirectShowWnd::GetVersion() const
{
    return m_Control ? m_Control->GetVersionInfo() : juce::String();
}

void WDirectShowWnd::OpenStateChange(int newState)
{
    if (newState != WMediaPlayerCtl::kOpenStateMediaOpen || !m_bOpening || !m_Control->HasCurrentMedia())
        return;
    // Clearing the flag ends the wait in SetMovie. The pause then holds the movie, since
    // Initialize turned auto-start on.
    m_bOpening = false;
    m_Control->Pause();
    m_Control->SetUIMode("full");
    PostToParent(kMsgMediaOpen);
}

void WDirectShowWnd::PlayStateChange(int newState)
{
    SMediaGroup* group = GetSuperController();
    const STime offset = GetStartOffset();
    const STime position(m_Control->GetCurrentPosition());
    switch (newState) {
    case WMediaPlayerCtl::kPlayStateStopped:
    case WMediaPlayerCtl::kPlayStatePaused:
        // The pause came from this window, in answer to an event, so the group must not stop for
        // it.
        if (m_bSelfStop)
            return;
        // A stop counts even during a seek, a pause only outside one. At the movie's end the group
        // is left running, since other members may go on after it.
        if (group != nullptr && (newState == WMediaPlayerCtl::kPlayStateStopped || m_bNotSeeking) &&
            GetTime() < GetLength())
            group->Stop();
        if (m_bScan) {
            if (group != nullptr)
                group->SetTime(position + offset, true);
            m_bScan = false;
        }
        break;
    case WMediaPlayerCtl::kPlayStatePlaying:
        if (group == nullptr || m_bSelfStop)
            return;
        if (m_bScan)
            group->SetTime(position + offset, true);
        repaint();
        // Outside the window's own calls a playing event means the user pressed play. The control
        // is paused, and then started again through PlayEngine once the group has been told.
        if (m_bNotSeeking) {
            // The user started the control: the group plays, and this player with it.
            m_bSelfStop = true;
            m_Control->Pause();
            m_bSelfStop = false;
            // With a start offset of 5 s and the group at 3 s, the group first moves to 5, where
            // this movie begins.
            if (group->GetTime() < offset)
                group->SetTime(offset, true);
            group->WillPlay(this);
            PlayEngine();
        } else {
            // This is the window's own play, so the movie is set to the group's time: with the
            // group at 12 s and an offset of 5 s it goes to 7.03 s.
            SetMediaTime(group->GetTime() + STime(kPlayLead) - offset, true);
        }
        break;
    case WMediaPlayerCtl::kPlayStateScanForward:
        if (group != nullptr)
            group->SetTime(position + offset, true);
        // The mark stays until the control stops or pauses; while it is set, a playing event also
        // moves the group to the movie's position.
        m_bScan = true;
        m_bFirstSeek = true;
        break;
    case WMediaPlayerCtl::kPlayStateScanReverse:
        if (group != nullptr)
            group->SetTime(position + offset, true);
        m_bFirstSeek = true;
        break;
    case WMediaPlayerCtl::kPlayStateMediaEnded:
        Finished(GetTime());
        break;
    default:
        break;
    }
}

void WDirectShowWnd::PositionChange(double, double newPosition)
{
    // Moves made by SeekControl or SetMovie are not passed up, or each locate from the group would
    // come back to it as a new one.
    if (!m_bNotSeeking)
        return;
    SMediaGroup* group = GetSuperController();
    if (group == nullptr)
        return;
    // The group counts from its own start: a move to 7 s in a movie with an offset of 5 s is 12 s
    // for the group.
    const STime t = STime(newPosition) + GetStartOffset();
    if (m_Control->GetPlayState() == WMediaPlayerCtl::kPlayStatePlaying) {
        // During play the group is told of a stop, moved, and told of a play again, so that it
        // restarts from the new position. m_bSelfStop keeps this pause from stopping the group.
        m_bSelfStop = true;
        m_Control->Pause();
        m_bSelfStop = false;
        group->WillStop(this);
        group->SetTime(t, true);
        group->WillPlay(this);
        PlayEngine();
    } else {
        SetTimePrepare(t);
    }
}

void WDirectShowWnd::MediaError()
{
    // SetMovie's wait ends at once instead of running to its time limit.
    m_bOpening = false;
    PostToParent(kMsgMediaError);
}
