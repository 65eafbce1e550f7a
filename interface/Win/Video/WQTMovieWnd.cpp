/*
 * Plays a movie through a movie controller and keeps it in step with a transport group. Commands
 * from the group go down through PlayMedia, StopMedia and SetMediaTime to the controller, and the
 * controller's own actions come back up through ActionFilter and FilterAction. Two flags stop
 * these directions from echoing: m_bNotSeeking is false while the window commands the controller,
 * and m_bInsideCallback is true while an action is being reported upwards. Create has to succeed
 * first, since the methods that need a controller otherwise return at once with a neutral answer.
 */
#include "WQTMovieWnd.h"

#include "SQuickTime.h"

#include <cstdint>

WQTMovieWnd::WQTMovieWnd(bool detached) : m_bDetached(detached)
{
    setName("MovieController");
}

WQTMovieWnd::~WQTMovieWnd()
{
    // The controller lets go of the movie before m_Movie is destroyed. Members die in reverse
    // order of declaration, so m_Movie goes before m_Controller and the destructor body is the
    // last place to do this.
    if (m_Controller) {
        m_Controller->ClearMovie();
        m_Controller->DisposeController();
    }
}

int WQTMovieWnd::Create(const SRect& rect, juce::Component* parent)
{
    if (!SQuickTime::IsQuickTimeAvailable())
        return -1;
    // Placing the window calls resized and so SizeMovie while m_Controller is still null, which
    // does nothing. That is why SizeMovie is called again below, once the controller exists.
    WVideoWnd::Create(rect, parent);
    m_Controller = std::make_unique<SMovieController>();
    if (!m_Controller->CreateController(this)) {
        // A null m_Controller is how the other methods recognise a window whose creation failed.
        m_Controller.reset();
        return -1;
    }
    m_Controller->GetController()->SetActionFilterWithRefCon(&WQTMovieWnd::ActionFilter,
                                                             long(reinterpret_cast<intptr_t>(this)));
    m_Controller->EnableEditing(false);
    SizeMovie();
    setVisible(false);
    ClearMovie();
    return 0;
}

// Drops the old movie before opening the new one. If the open fails or yields no movie,
// DisplayMovie still runs, so the window ends up hidden with an empty controller.
bool WQTMovieWnd::SetMovie(const SFileSpec& file)
{
    ClearMovie();
    const short err = m_Movie.Open(file, false);
    if (err != 0 || !m_Movie.HasMovie()) {
        m_Movie.Dispose();
        DisplayMovie();
        return false;
    }
    DisplayMovie();
    return true;
}

// Takes the window back to an empty, hidden state and builds it up again only if m_Movie holds a
// movie, so it serves both outcomes of SetMovie.
void WQTMovieWnd::DisplayMovie()
{
    SMediaController::Stop();
    setVisible(false);
    if (!m_Controller)
        return;
    m_Controller->Show(false);
    m_Controller->ClearMovie();
    // The window is hidden at this point, so EraseAll paints nothing now; its flag stays set until
    // the next paint.
    EraseAll();
    if (!m_Movie.HasMovie())
        return;
    setVisible(true);
    m_Controller->SetMovie(m_Movie.GetMovie(), false);
    m_Controller->Show(true);
    SizeMovie();
}

bool WQTMovieWnd::ClearMovie()
{
    if (!m_Controller)
        return false;
    // The controller must release the movie before Dispose frees it.
    m_Controller->ClearMovie();
    m_Movie.Dispose();
    return true;
}

bool WQTMovieWnd::SizeMovie()
{
    if (!m_Controller)
        return false;
    // In a window 257 pixels high the movie gets 257 - 17 = 240 rows and the bar runs from 241 to
    // 257. Below 17 pixels the movie's height stays at 0 instead of going negative.
    m_MovieRect = SRect(0, 0, getWidth(), std::max(0, getHeight() - kBarStrip));
    const SRect bar(0, m_MovieRect.Bottom() + 1, getWidth(), m_MovieRect.Bottom() + 1 + kBarHeight);
    // The bar lies in its own strip under the movie, attached or not.
    m_Controller->PositionMovieWithDetach(m_MovieRect, bar);
    m_Controller->Draw();
    return true;
}

bool WQTMovieWnd::ShowMovie(bool show)
{
    if (!m_Controller)
        return false;
    m_Controller->Show(show);
    return true;
}

int WQTMovieWnd::GetRate()
{
    // The rate is 16.16 fixed point and the shift keeps its whole part: 0x10000 gives 1, and
    // 0x8000, half speed, gives 0.
    return m_Controller ? int(m_Controller->GetRate() >> 16) : 0;
}

bool WQTMovieWnd::HasSound()
{
    return m_Controller && m_Controller->GetController() != nullptr &&
           (m_Controller->GetController()->GetControllerInfo() & SMovieControllerComponent::mcInfoHasSound) != 0;
}

float WQTMovieWnd::GetVolume()
{
    return m_Controller ? float(m_Controller->GetVolume()) / 255.0f : 0.0f;
}

bool WQTMovieWnd::SetVolume(float volume)
{
    if (!m_Controller)
        return false;
    // Volumes from 0 to 1 map onto 0 to 255, the inverse of GetVolume: 0.2 is stored as 51 and
    // reads back as 0.2. Nothing is clamped here.
    m_Controller->SetVolume(short(juce::roundToInt(volume * 255.0f)));
    return true;
}

STime WQTMovieWnd::GetMediaLength()
{
    return m_Movie.HasMovie() ? m_Movie.GetLength() : STime(0.0);
}

STime WQTMovieWnd::GetMediaTime()
{
    return m_Movie.HasMovie() && m_Controller ? m_Controller->GetTime() : STime(0.0);
}

bool WQTMovieWnd::IsMediaPlaying()
{
    return m_Movie.HasMovie() && m_Controller && m_Controller->IsPlaying();
}

// Does nothing while an action is being reported upwards, because the controller carries out that
// action itself after the filter returns.
void WQTMovieWnd::PlayMedia()
{
    if (m_bInsideCallback || !m_Movie.HasMovie() || !m_Controller)
        return;
    STime from = GetMediaTime();
    // The group's clock decides the start when there is one. With the group at 12 s and a start
    // offset of 5 s the movie plays from 7 s; with the group at 3 s the result is -2 s, which
    // becomes 0.
    if (SMediaGroup* group = GetSuperController())
        from = group->GetTime() - GetStartOffset();
    if (from < STime(0.0))
        from = STime(0.0);
    // Actions that the controller raises during this call are ignored by FilterAction, so the
    // group doesn't hear its own command back.
    m_bNotSeeking = false;
    m_Controller->Play(from, STime(0.0));
    m_bNotSeeking = true;
}

void WQTMovieWnd::StopMedia()
{
    if (m_bInsideCallback || !m_Controller)
        return;
    m_bNotSeeking = false;
    m_Controller->Stop();
    m_bNotSeeking = true;
}

void WQTMovieWnd::SetMediaTime(const STime& t, bool)
{
    if (m_bInsideCallback || !m_Controller || !m_Movie.HasMovie())
        return;
    const STime now = GetMediaTime();
    const STime length = GetMediaLength();
    // Nothing moves if the position is unchanged, or if the old and new times both lie at or past
    // the end: for a 10 s movie standing at 10 s, a request for 12 s is dropped.
    if (t == now || (t >= length && now >= length))
        return;
    m_bNotSeeking = false;
    m_Controller->SetTime(t > length ? length : t);
    m_bNotSeeking = true;
    if (t > length)
        repaint();
}

namespace {

// X's event types of the mouse messages the window shows its controller.
enum : int { kQTMovieButtonPress = 4, kQTMovieButtonRelease = 5, kQTMovieMotionNotify = 6 };

} // namespace

void WQTMovieWnd::ShowToController(int type, const juce::MouseEvent& e)
{
    if (!m_Controller)
        return;
    const juce::ModifierKeys& mods = e.mods;
    // X's button numbers and its modifier and button masks.
    const unsigned button = mods.isLeftButtonDown()     ? 1u
                            : mods.isMiddleButtonDown() ? 2u
                            : mods.isRightButtonDown()  ? 3u
                                                        : 0u;
    unsigned state = 0;
    state |= mods.isShiftDown() ? 0x1u : 0u;
    state |= mods.isCtrlDown() ? 0x4u : 0u;
    state |= mods.isAltDown() ? 0x8u : 0u;
    state |= mods.isLeftButtonDown() ? 0x100u : 0u;
    state |= mods.isMiddleButtonDown() ? 0x200u : 0u;
    state |= mods.isRightButtonDown() ? 0x400u : 0u;
    // Motion carries no button number; held buttons appear only in the state. A drag with shift
    // and the left button sends button 0 and state 0x101.
    m_Controller->WatchEventsWin(type, type == kQTMovieMotionNotify ? 0u : button, state);
}

void WQTMovieWnd::mouseDown(const juce::MouseEvent& e)
{
    // A right-button press is the parent's (WVideoWnd); every other message is the controller's first.
    if (!e.mods.isRightButtonDown())
        ShowToController(kQTMovieButtonPress, e);
    WVideoWnd::mouseDown(e);
}

void WQTMovieWnd::mouseUp(const juce::MouseEvent& e)
{
    ShowToController(kQTMovieButtonRelease, e);
}

void WQTMovieWnd::mouseMove(const juce::MouseEvent& e)
{
    ShowToController(kQTMovieMotionNotify, e);
}

void WQTMovieWnd::mouseDrag(const juce::MouseEvent& e)
{
    ShowToController(kQTMovieMotionNotify, e);
}

bool WQTMovieWnd::ActionFilter(SMovieControllerComponent*, short action, void* params, long refCon)
{
    auto* window = reinterpret_cast<WQTMovieWnd*>(intptr_t(refCon));
    if (window == nullptr)
        return false;
    window->FilterAction(action, params);
    // Never handled here: the controller carries every action out itself.
    return false;
}

void WQTMovieWnd::FilterAction(short action, void* params)
{
    // Skips rate queries, actions caused by the window's own commands, and actions raised while
    // another is still being reported.
    if (action == SMovieControllerComponent::mcActionGetPlayRate || !m_bNotSeeking || m_bInsideCallback)
        return;
    m_bInsideCallback = true;
    if (action == SMovieControllerComponent::mcActionGoToTime && params != nullptr) {
        const auto* time = static_cast<const TimeRecord*>(params);
        // A time record counts units of its own scale: value 900 at scale 600 is 1.5 s. Without a
        // positive scale the movie's own scale is used.
        const STime t(double(time->value) / double(time->scale > 0 ? time->scale : m_Movie.GetTimeScale()));
        // The group gets its own time, the listener the movie's: with a 5 s offset, 1.5 s goes up
        // as 6.5 s.
        SetTimePrepare(t + GetStartOffset());
        if (SMovieActionNotify* notify = m_Controller->GetNotify())
            notify->NotifyLocate(t);
    } else if (action == SMovieControllerComponent::mcActionPlay) {
        // For a play action the parameter is the rate itself, not a pointer to it, and zero means
        // stop.
        const long rate = long(reinterpret_cast<intptr_t>(params));
        if (rate == 0) {
            // A stop at or past the end counts as the movie finishing, not as the user stopping
            // it.
            if (GetTime() >= GetLength())
                Finished(GetTime());
            else
                StopPrepare();
            if (SMovieActionNotify* notify = m_Controller->GetNotify())
                notify->NotifyStop(GetMediaTime());
        } else {
            PlayPrepare();
            if (SMovieActionNotify* notify = m_Controller->GetNotify())
                notify->NotifyPlay(GetMediaTime());
        }
    }
    m_bInsideCallback = false;
}
