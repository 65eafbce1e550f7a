#include "SMovieController.h"

#include "SMovieControllerView.h"

namespace {

constexpr long kMovieControllerFixedOne = 0x10000;
constexpr int kMovieControllerMinHeight = 2 * SMovieControllerComponent::kBarHeight;
constexpr int kControlBarOnlyHeight = 8;

void* MovieControllerActionValue(long value)
{
    return reinterpret_cast<void*>(intptr_t(value));
}

// The filter of a controller made outside the engine: its own component's
// actions go to it.
bool OwnControllerFilter(SMovieControllerComponent*, short action, void* params, long refCon)
{
    auto* controller = reinterpret_cast<SMovieController*>(intptr_t(refCon));
    return controller && controller->Actions(action, params);
}

} // namespace

SMovieController::SMovieController(Movie movie)
{
    SMovieEdit::SetMovie(movie, true);
}

SMovieController::SMovieController(const SMovieEdit& movie, bool owns) : SMovieEdit(movie, owns) {}

SMovieController::~SMovieController()
{
    DisposeController();
    SMovieEdit::Dispose();
}

bool SMovieController::CreateController(GrafPort port)
{
    if (m_Component)
        return true;
    m_Component = std::make_shared<SMovieControllerComponent>();
    m_Component->SetActionFilterWithRefCon(OwnControllerFilter, long(reinterpret_cast<intptr_t>(this)));
    m_Port = port;
    m_Component->EnableEditing(true);
    m_Component->DoAction(SMovieControllerComponent::mcActionSetUseBadge, MovieControllerActionValue(0));
    m_Component->SetControllerPort(port);
    m_Component->SetVisible(!m_NeverShowsControls);
    SetMovie(nullptr, false);
    m_Component->SetDuration(SMovieMedia::kTimeScale);
    return true;
}

void SMovieController::DisposeController()
{
    if (!m_Component)
        return;
    if (m_Detached)
        m_Component->SetControllerAttached(true);
    // A component that lives on in a copy no longer tells this controller.
    if (m_Component->GetRefCon() == long(reinterpret_cast<intptr_t>(this)))
        m_Component->SetActionFilterWithRefCon(nullptr, 0);
    m_Component.reset();
}

void SMovieController::SetQTMovieController(std::shared_ptr<SMovieControllerComponent> component)
{
    m_Component = std::move(component);
}

void SMovieController::SetMovie(Movie movie, bool owns)
{
    Stop();
    if (m_Component)
        m_Component->RemoveMovie();
    SMovieEdit::SetMovie(movie, owns);
    if (m_Component)
        m_Component->SetMovie(GetMovie(), m_Port);
    RePositionController();
}

void SMovieController::ClearMovie()
{
    if (!m_Component)
        return;
    SetMovie(nullptr, false);
    m_Component->SetDuration(SMovieMedia::kTimeScale);
}

void SMovieController::MovieChanged()
{
    if (m_Component && GetMovie())
        m_Component->MovieChanged(GetMovie());
}

void SMovieController::TakeMovieRect(const SRect& rect)
{
    m_MovieRect = rect;
    if (m_ControlBarOnly)
        return;
    if (m_MovieRect.Height() < kMovieControllerMinHeight)
        m_MovieRect.SetHeight(kMovieControllerMinHeight);
    if (GetMovie()) {
        const SMovieMedia::Box box = GetMovieBox();
        SetMovieBox(&box);
    }
}

void SMovieController::PositionController(const SRect& rect)
{
    TakeMovieRect(rect);
    m_Detached = false;
    RePositionController();
}

void SMovieController::PositionController(GrafPort port)
{
    if (!port)
        return;
    m_Port = port;
    if (!m_Component)
        return;
    m_Component->SetControllerPort(port);
    m_Component->SetVisible(!m_NeverShowsControls);
    RePositionController();
}

void SMovieController::PositionMovie(const SRect& rect)
{
    const SMovieMedia::Box box{rect.Left(), rect.Top(), rect.Right(), rect.Bottom()};
    SetMovieBox(&box);
}

void SMovieController::PositionMovieWithDetach(const SRect& movieRect, const SRect& barRect)
{
    TakeMovieRect(movieRect);
    m_ControllerRect = barRect;
    if (!m_Component)
        return;
    m_Detached = true;
    m_Component->SetControllerAttached(false);
    m_Component->PositionController(m_MovieRect, &m_ControllerRect, 0);
}

void SMovieController::RePositionController()
{
    if (!m_Component)
        return;
    if (m_ControlBarOnly) {
        const SRect bar(m_MovieRect.Left(), m_MovieRect.Bottom() - kControlBarOnlyHeight, m_MovieRect.Right(),
                        m_MovieRect.Bottom());
        m_Component->PositionController(bar, nullptr, 0);
    } else if (m_Detached) {
        m_Component->PositionController(m_MovieRect, &m_ControllerRect, 0);
    } else {
        // Not detached: the bar is attached again (a bar detached before would
        // otherwise have nowhere to go), unless controls are never shown.
        m_Component->SetControllerAttached(!m_NeverShowsControls);
        m_Component->PositionController(m_MovieRect, nullptr, 0);
    }
}

void SMovieController::Show(bool show)
{
    if (m_Component)
        m_Component->SetVisible(show && !m_NeverShowsControls);
}

void SMovieController::DontShowControls(bool dont)
{
    if (dont == m_NeverShowsControls)
        return;
    m_NeverShowsControls = dont;
    if (dont && m_Component && m_Component->GetVisible())
        m_Component->SetVisible(false);
}

void SMovieController::SetFlags(long flag, bool set)
{
    if (!m_Component)
        return;
    long flags = 0;
    m_Component->DoAction(SMovieControllerComponent::mcActionGetFlags, &flags);
    flags = set ? (flags | flag) : (flags & ~flag);
    m_Component->DoAction(SMovieControllerComponent::mcActionSetFlags, MovieControllerActionValue(flags));
}

void SMovieController::ShowStepButtons(bool show)
{
    SetFlags(SMovieControllerComponent::mcFlagSuppressStepButtons, !show);
}

void SMovieController::ShowVolumeButton(bool show)
{
    SetFlags(SMovieControllerComponent::mcFlagSuppressSpeakerButton, !show);
}

void SMovieController::EnableCustomButton(bool enable)
{
    SetFlags(SMovieControllerComponent::mcFlagsUseCustomButton, enable);
}

void SMovieController::SetActionFlag(long flag, bool clear)
{
    SetFlags(flag, !clear);
}

void SMovieController::EnableEditing(bool enable)
{
    if (m_Component)
        m_Component->EnableEditing(enable);
}

void SMovieController::Draw()
{
    if (m_Component)
        m_Component->Draw(m_Port);
}

bool SMovieController::IsControllerAttached() const
{
    return m_Component && m_Component->IsControllerAttached();
}

STime SMovieController::GetTime() const
{
    if (!m_Component || !GetMovie())
        return STime(0.0);
    return MovieTime2STime(long(m_Component->GetCurrentTime()));
}

void SMovieController::SetTime(const STime& t)
{
    if (!m_Component || !GetMovie())
        return;
    TimeRecord time;
    time.value = STime2MovieTime(t);
    time.scale = GetTimeScale();
    const StSFocus focus(m_Focus);
    m_Component->DoAction(SMovieControllerComponent::mcActionGoToTime, &time);
}

void SMovieController::SetSelection(const STime& start, const STime& end)
{
    if (!m_Component || !GetMovie())
        return;
    m_Component->DoAction(SMovieControllerComponent::mcActionSetPlaySelection, MovieControllerActionValue(0));
    TimeRecord time;
    time.scale = SMovieMedia::kTimeScale;
    time.value = start.GetTimeValue(SMovieMedia::kTimeScale);
    m_Component->DoAction(SMovieControllerComponent::mcActionSetSelectionBegin, &time);
    time.value = (end - start).GetTimeValue(SMovieMedia::kTimeScale);
    m_Component->DoAction(SMovieControllerComponent::mcActionSetSelectionDuration, &time);
}

void SMovieController::Play(const STime& start, const STime& end)
{
    if (!m_Component || !GetMovie())
        return;
    const StSFocus focus(m_Focus);
    Stop();
    m_Component->DoAction(SMovieControllerComponent::mcActionSetPlaySelection, MovieControllerActionValue(0));
    if (end != STime(0.0)) {
        SetSelection(start, end);
        SetTime(start);
        m_Component->DoAction(SMovieControllerComponent::mcActionSetPlaySelection, MovieControllerActionValue(1));
    } else if (start != STime(-1.0)) {
        SetTime(start);
    }
    m_Component->DoAction(SMovieControllerComponent::mcActionPrerollAndPlay,
                          MovieControllerActionValue(kMovieControllerFixedOne));
}

bool SMovieController::Stop()
{
    const bool playing = IsPlaying();
    if (playing) {
        const StSFocus focus(m_Focus);
        m_Component->DoAction(SMovieControllerComponent::mcActionPlay, MovieControllerActionValue(0));
    }
    return playing;
}

bool SMovieController::IsPlaying() const
{
    return m_Component && (m_Component->GetControllerInfo() & SMovieControllerComponent::mcInfoIsPlaying) != 0;
}

void SMovieController::Idle()
{
    if (!m_Component)
        return;
    const StSFocus focus(m_Focus);
    m_Component->Idle();
}

void SMovieController::Step()
{
    if (!m_Component)
        return;
    m_Component->DoAction(SMovieControllerComponent::mcActionStep, MovieControllerActionValue(16));
    Play(STime(-1.0), STime(0.0));
}

void SMovieController::FF()
{
    if (m_Component)
        m_Component->DoAction(SMovieControllerComponent::mcActionPlay, MovieControllerActionValue(0x5000));
}

void SMovieController::RR()
{
    if (m_Component)
        m_Component->DoAction(SMovieControllerComponent::mcActionPlay, MovieControllerActionValue(int32_t(0xFFFEB000)));
}

void SMovieController::Loop(bool loop)
{
    if (m_Component)
        m_Component->DoAction(SMovieControllerComponent::mcActionSetLooping, MovieControllerActionValue(loop ? 1 : 0));
}

long SMovieController::GetRate() const
{
    long rate = 0;
    if (m_Component)
        m_Component->DoAction(SMovieControllerComponent::mcActionGetPlayRate, &rate);
    return rate;
}

short SMovieController::GetVolume() const
{
    return GetMovie() ? GetMovie()->GetVolume() : 0;
}

void SMovieController::SetVolume(short volume)
{
    if (GetMovie())
        GetMovie()->SetVolume(volume);
}

bool SMovieController::WatchEvents(const EventRecord* event)
{
    return m_Component && GetMovie() && m_Component->IsPlayerEvent(event);
}

EventRecord SMovieController::WinEventToMacEvent(const WindowMessage& message)
{
    // X's event types and masks.
    enum : int { kKeyPress = 2, kKeyRelease = 3, kButtonPress = 4, kButtonRelease = 5, kFocusIn = 9 };
    enum : int { kFocusOut = 10, kExpose = 12 };
    enum : unsigned { kShiftMask = 1, kLockMask = 2, kControlMask = 4, kMod1Mask = 8, kMod4Mask = 0x40 };
    enum : unsigned { kButtonMasks = 0x1F00 };

    EventRecord event;
    switch (message.type) {
    case kButtonPress:
        event.what = EventRecord::mouseDown;
        break;
    case kButtonRelease:
        event.what = EventRecord::mouseUp;
        break;
    case kKeyPress:
        event.what = EventRecord::keyDown;
        event.message = long(message.detail & 0xFF) << 8; // the key code, no character
        break;
    case kKeyRelease:
        event.what = EventRecord::keyUp;
        event.message = long(message.detail & 0xFF) << 8;
        break;
    case kExpose:
        event.what = EventRecord::updateEvt;
        break;
    case kFocusIn:
    case kFocusOut:
        event.what = EventRecord::activateEvt;
        break;
    default:
        event.what = EventRecord::nullEvent;
        break;
    }
    event.when = uint32_t(uint64_t(message.time) * 60 / 1000);
    event.whereX = message.x;
    event.whereY = message.y;
    int modifiers = 0;
    if (message.type == kFocusIn)
        modifiers |= EventRecord::activeFlag;
    // The button as the event leaves it: a press holds it down, a release lets it
    // go; other messages take X's button masks.
    const bool buttonDown =
        message.type == kButtonPress || (message.type != kButtonRelease && (message.state & kButtonMasks) != 0);
    if (!buttonDown)
        modifiers |= EventRecord::btnState;
    if ((message.state & kShiftMask) != 0)
        modifiers |= EventRecord::shiftKey;
    if ((message.state & kLockMask) != 0)
        modifiers |= EventRecord::alphaLock;
    if ((message.state & kControlMask) != 0)
        modifiers |= EventRecord::controlKey;
    if ((message.state & kMod1Mask) != 0)
        modifiers |= EventRecord::optionKey;
    if ((message.state & kMod4Mask) != 0)
        modifiers |= EventRecord::cmdKey;
    event.modifiers = short(modifiers);
    return event;
}

bool SMovieController::WatchEventsWin(int type, unsigned detail, unsigned state)
{
    // One record for every call, as the system's message loop keeps one.
    static EventRecord s_WindowEvent;
    WindowMessage message;
    message.type = type;
    message.detail = detail;
    message.state = state;
    message.time = juce::Time::getMillisecondCounter();
    const juce::Point<float> pointer = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    message.x = juce::roundToInt(pointer.x);
    message.y = juce::roundToInt(pointer.y);
    s_WindowEvent = WinEventToMacEvent(message);
    return WatchEvents(&s_WindowEvent);
}

bool SMovieController::WatchEventsWin(const WindowMessage* message)
{
    if (message == nullptr)
        return false;
    const EventRecord event = WinEventToMacEvent(*message);
    return WatchEvents(&event);
}

bool SMovieController::Actions(short action, void* params)
{
    const auto value = long(reinterpret_cast<intptr_t>(params));
    switch (action) {
    case SMovieControllerComponent::mcActionPlay:
        if (value != 0) {
            PreparePlay();
            if (m_Notify)
                m_Notify->NotifyPlay(GetTime());
        } else if (m_Notify) {
            m_Notify->NotifyStop(GetTime());
            if (GetTime() >= GetLength() - STime(kFinishWindow))
                m_Notify->NotifyFinish();
        }
        break;
    case SMovieControllerComponent::mcActionGoToTime:
        if (m_Notify && params) {
            const auto* time = static_cast<const TimeRecord*>(params);
            m_Notify->NotifyLocate(MovieTime2STime(long(int32_t(time->value & 0xFFFFFFFF))));
        }
        break;
    case SMovieControllerComponent::mcActionSetVolume:
        if (m_Notify)
            m_Notify->NotifyVolumeChange(value);
        break;
    case SMovieControllerComponent::mcActionCustomButtonClick:
        DoCustomButton();
        if (m_Notify)
            m_Notify->NotifyButton();
        break;
    default:
        break;
    }
    return false;
}

void SMovieController::SetNotify(SMovieActionNotify* notify)
{
    m_Notify = notify;
    SetSlaveOn(notify != nullptr);
}

void SMovieController::NotifyPlay(const STime& t)
{
    if (IsSlaveOn())
        Play(t + GetSlaveOffset(), STime(0.0));
}

void SMovieController::NotifyStop(const STime&)
{
    if (IsSlaveOn())
        Stop();
}

void SMovieController::NotifyLocate(const STime& t)
{
    if (IsSlaveOn())
        SetTime(t + GetSlaveOffset());
}
