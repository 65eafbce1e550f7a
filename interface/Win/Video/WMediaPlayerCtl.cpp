#include "WMediaPlayerCtl.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {
// The player's events the control listens to (OnPlayerEvent).
constexpr libvlc_event_type_t kMediaPlayerCtlEvents[] = {
    libvlc_MediaPlayerPlaying,    libvlc_MediaPlayerPaused,           libvlc_MediaPlayerStopped,
    libvlc_MediaPlayerEndReached, libvlc_MediaPlayerEncounteredError, libvlc_MediaPlayerBuffering};
} // namespace

// The link between libVLC's threads and the control: events and pictures are
// posted with it, and it forgets the control when the control goes.
struct WMediaPlayerCtl::Bridge {
    WMediaPlayerCtl* owner = nullptr; // message thread only
    std::atomic<bool> repaintPosted{false};
    // Times libVLC has filled its buffers (after a start or a seek).
    std::atomic<uint32_t> filled{0};
};

// The picture libVLC decodes into, 32-bit BGRX rows (JUCE's ARGB layout).
struct WMediaPlayerCtl::Frame {
    std::mutex lock;
    std::vector<uint8_t> pixels;
    unsigned width = 0;
    unsigned height = 0;
    // A running show (see the header): the bridge's count of fills when its
    // seek was given, a digest of the picture then, and the pictures shown
    // since libVLC filled its buffers again (under the lock). libVLC shows
    // its last picture again from time to time, also after the seek, so a
    // picture counts as from the new place when it differs from the old one,
    // or, where both look alike, after kShowSamePictures of them.
    bool showArmed = false;
    uint32_t showFilled = 0;
    uint64_t showDigest = 0;
    int showPicturesAfterFill = 0;
    std::atomic<bool> showSeen{false};
    // libVLC has shown a picture (or set up a new size) since the control
    // last copied the pixels for painting.
    bool fresh = false;

    // A digest of the picture, from about 4096 of its pixels (lock held).
    uint64_t Digest() const
    {
        const size_t count = pixels.size() / 4;
        const size_t step = std::max<size_t>(1, count / 4096);
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < count; i += step) {
            uint32_t v;
            std::memcpy(&v, pixels.data() + i * 4, 4);
            h = (h ^ (v & 0xFFFFFFu)) * 1099511628211ull;
        }
        return h;
    }
    std::shared_ptr<Bridge> bridge;
};

unsigned WMediaPlayerCtl::SetupFormat(void** opaque, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                                      unsigned* lines)
{
    auto* frame = static_cast<Frame*>(*opaque);
    std::memcpy(chroma, "RV32", 4);
    std::lock_guard<std::mutex> hold(frame->lock);
    frame->width = *width;
    frame->height = *height;
    frame->pixels.assign(size_t(*width) * *height * 4, 0);
    frame->fresh = true;
    pitches[0] = *width * 4;
    lines[0] = *height;
    return 1;
}

void* WMediaPlayerCtl::LockFrame(void* opaque, void** planes)
{
    auto* frame = static_cast<Frame*>(opaque);
    frame->lock.lock();
    planes[0] = frame->pixels.data();
    return nullptr;
}

void WMediaPlayerCtl::UnlockFrame(void* opaque, void*, void* const*)
{
    static_cast<Frame*>(opaque)->lock.unlock();
}

void WMediaPlayerCtl::DisplayFrame(void* opaque, void*)
{
    auto* frame = static_cast<Frame*>(opaque);
    {
        std::lock_guard<std::mutex> hold(frame->lock);
        frame->fresh = true;
        if (frame->showArmed && int32_t(frame->bridge->filled.load() - frame->showFilled) > 0 &&
            (frame->Digest() != frame->showDigest || ++frame->showPicturesAfterFill >= kShowSamePictures)) {
            frame->showArmed = false;
            frame->showSeen = true;
        }
    }
    auto bridge = frame->bridge;
    if (bridge->repaintPosted.exchange(true))
        return;
    juce::MessageManager::callAsync([bridge] {
        bridge->repaintPosted = false;
        if (bridge->owner != nullptr)
            bridge->owner->Handle(kEventFrame);
    });
}

void WMediaPlayerCtl::OnPlayerEvent(const libvlc_event_t* event, void* opaque)
{
    int kind = -1;
    switch (event->type) {
    case libvlc_MediaPlayerPlaying:
        kind = kEventPlaying;
        break;
    case libvlc_MediaPlayerPaused:
        kind = kEventPaused;
        break;
    case libvlc_MediaPlayerStopped:
        kind = kEventStopped;
        break;
    case libvlc_MediaPlayerEndReached:
        kind = kEventEnded;
        break;
    case libvlc_MediaPlayerEncounteredError:
        kind = kEventError;
        break;
    case libvlc_MediaPlayerBuffering: {
        // Counted where it happens: a picture shown after a fill that
        // followed a seek comes from the new place (the seek dropped the old ones).
        if (event->u.media_player_buffering.new_cache >= 100.0f)
            (*static_cast<std::shared_ptr<Bridge>*>(opaque))->filled.fetch_add(1);
        return;
    }
    default:
        return;
    }
    auto bridge = *static_cast<std::shared_ptr<Bridge>*>(opaque);
    juce::MessageManager::callAsync([bridge, kind] {
        if (bridge->owner != nullptr)
            bridge->owner->Handle(kind);
    });
}

WMediaPlayerCtl::WMediaPlayerCtl() : m_Bridge(std::make_shared<Bridge>()), m_Frame(std::make_unique<Frame>())
{
    m_Bridge->owner = this;
    m_Frame->bridge = m_Bridge;
    setOpaque(true);
    // The picture lets clicks through to the window; the bar takes its own.
    setInterceptsMouseClicks(false, true);
    m_PlayButton.setButtonText(">");
    m_PlayButton.onClick = [this] {
        if (m_PlayState == kPlayStatePlaying || m_PlayState == kPlayStateScanForward)
            Pause();
        else
            Play();
    };
    m_PositionBar.setSliderStyle(juce::Slider::LinearBar);
    m_PositionBar.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    m_PositionBar.setRange(0.0, 1.0);
    m_PositionBar.onValueChange = [this] {
        if (m_PositionBar.isMouseButtonDown())
            SetCurrentPosition(m_PositionBar.getValue());
    };
    addAndMakeVisible(m_PlayButton);
    addAndMakeVisible(m_PositionBar);
    startTimer(250);
}

WMediaPlayerCtl::~WMediaPlayerCtl()
{
    stopTimer();
    m_Bridge->owner = nullptr;
    ReleasePlayer();
    if (m_Instance != nullptr)
        libvlc_release(m_Instance);
}

void WMediaPlayerCtl::ReleasePlayer()
{
    if (m_Player != nullptr) {
        libvlc_event_manager_t* events = libvlc_media_player_event_manager(m_Player);
        for (const libvlc_event_type_t type : kMediaPlayerCtlEvents)
            libvlc_event_detach(events, type, &WMediaPlayerCtl::OnPlayerEvent, &m_Bridge);
        // Stopping joins libVLC's decoder threads: no picture arrives after it.
        libvlc_media_player_stop(m_Player);
        libvlc_media_player_release(m_Player);
        m_Player = nullptr;
    }
    if (m_Media != nullptr) {
        libvlc_media_release(m_Media);
        m_Media = nullptr;
    }
    m_OpenState = kOpenStateUndefined;
    m_PendingPosition = -1.0;
    m_StillPosition = 0.0;
    m_bStarted = false;
    m_bFirstFrame = false;
    m_bSeekReady = false;
    m_bShowing = false;
}

bool WMediaPlayerCtl::SetURL(const juce::String& path)
{
    ReleasePlayer();
    m_URL = path;
    if (path.isEmpty())
        return false;
    if (m_Instance == nullptr) {
        const char* options[] = {"--no-xlib", "--quiet",           "--no-video-title-show", "--no-osd",
                                 "--no-lua",  "--no-mouse-events", "--no-keyboard-events",  "--no-stats"};
        m_Instance = libvlc_new(int(sizeof(options) / sizeof(options[0])), options);
        if (m_Instance == nullptr)
            return false;
    }
    m_Media = libvlc_media_new_path(m_Instance, path.toRawUTF8());
    if (m_Media == nullptr)
        return false;
    m_Player = libvlc_media_player_new_from_media(m_Media);
    if (m_Player == nullptr) {
        ReleasePlayer();
        return false;
    }
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(m_Player);
    for (const libvlc_event_type_t type : kMediaPlayerCtlEvents)
        libvlc_event_attach(events, type, &WMediaPlayerCtl::OnPlayerEvent, &m_Bridge);
    libvlc_video_set_callbacks(m_Player, &WMediaPlayerCtl::LockFrame, &WMediaPlayerCtl::UnlockFrame,
                               &WMediaPlayerCtl::DisplayFrame, m_Frame.get());
    libvlc_video_set_format_callbacks(m_Player, &WMediaPlayerCtl::SetupFormat, nullptr);
    m_OpenState = kOpenStateOpening;
    if (m_pListener != nullptr)
        m_pListener->OpenStateChange(m_OpenState);
    // libVLC opens a media by playing it; without auto start the first
    // picture is shown and the player paused once it has opened.
    m_Wanted = m_AutoStart ? kPlayStatePlaying : kPlayStatePaused;
    SetPlayState(kPlayStateTransitioning);
    if (libvlc_media_player_play(m_Player) != 0) {
        Handle(kEventError);
        return false;
    }
    return true;
}

void WMediaPlayerCtl::Close()
{
    ReleasePlayer();
    m_URL.clear();
    SetPlayState(kPlayStateUndefined);
    repaint();
}

double WMediaPlayerCtl::GetDuration() const
{
    if (m_Media == nullptr)
        return 0.0;
    const libvlc_time_t ms = libvlc_media_get_duration(m_Media);
    return ms > 0 ? double(ms) / 1000.0 : 0.0;
}

void WMediaPlayerCtl::Play()
{
    if (m_Player == nullptr || !m_Enabled)
        return;
    m_Wanted = kPlayStatePlaying;
    if (m_OpenState != kOpenStateMediaOpen)
        return;     // starts once it has opened
    EndShow(false); // it runs already: it goes on from the new place
    if (m_PlayState == kPlayStateMediaEnded || m_PlayState == kPlayStateStopped) {
        // A stopped or ended player starts again from its position.
        const double from = m_PlayState == kPlayStateMediaEnded && m_AutoRewind ? 0.0 : m_StillPosition;
        libvlc_media_player_play(m_Player);
        libvlc_media_player_set_time(m_Player, libvlc_time_t(from * 1000.0));
    } else {
        libvlc_media_player_set_pause(m_Player, 0);
    }
    libvlc_media_player_set_rate(m_Player, float(m_Rate));
    SetPlayState(kPlayStatePlaying);
}

void WMediaPlayerCtl::Pause()
{
    if (m_Player == nullptr)
        return;
    m_Wanted = kPlayStatePaused;
    if (m_OpenState != kOpenStateMediaOpen)
        return;
    if (m_PlayState == kPlayStatePlaying || m_PlayState == kPlayStateScanForward)
        m_StillPosition = GetCurrentPosition();
    if (m_PlayState != kPlayStatePaused || m_bShowing)
        m_bSeekReady = false;
    EndShow(false);
    libvlc_media_player_set_pause(m_Player, 1);
    SetPlayState(kPlayStatePaused);
}

void WMediaPlayerCtl::Stop()
{
    if (m_Player == nullptr)
        return;
    m_Wanted = kPlayStateStopped;
    if (m_OpenState != kOpenStateMediaOpen)
        return;
    // The control's stop keeps the media: pause and go back to the start.
    EndShow(false);
    m_StillPosition = 0.0;
    if (m_PlayState == kPlayStateMediaEnded) {
        ReopenAt(0.0);
        SetPlayState(kPlayStateStopped);
        return;
    }
    libvlc_media_player_set_pause(m_Player, 1);
    SetPlayState(kPlayStateStopped);
    BeginShow(0.0);
}

double WMediaPlayerCtl::GetCurrentPosition() const
{
    if (m_Player == nullptr)
        return 0.0;
    if (m_PendingPosition >= 0.0)
        return m_PendingPosition;
    if (m_PlayState != kPlayStatePlaying && m_PlayState != kPlayStateScanForward)
        return m_StillPosition;
    const libvlc_time_t ms = libvlc_media_player_get_time(m_Player);
    return ms > 0 ? double(ms) / 1000.0 : 0.0;
}

void WMediaPlayerCtl::SetCurrentPosition(double seconds)
{
    if (m_Player == nullptr)
        return;
    const double old = GetCurrentPosition();
    if (seconds < 0.0)
        seconds = 0.0;
    if (m_OpenState != kOpenStateMediaOpen || !m_bSeekReady) {
        // libVLC drops a seek given while it starts or has not yet come to a
        // stand: it is given once libVLC reports the state asked for.
        m_PendingPosition = seconds;
    } else {
        m_StillPosition = seconds;
        if (m_PlayState == kPlayStateMediaEnded) {
            m_Wanted = kPlayStatePaused;
            ReopenAt(seconds);
            SetPlayState(kPlayStatePaused);
        } else {
            SeekPlayer(seconds);
        }
    }
    if (m_pListener != nullptr)
        m_pListener->PositionChange(old, seconds);
}

void WMediaPlayerCtl::SeekPlayer(double seconds)
{
    // A seek to the very end would end the media: the last picture is shown instead.
    const double length = GetDuration();
    if (length > 0.0)
        seconds = std::min(seconds, std::max(0.0, length - kLastPictureMargin));
    if (m_PlayState == kPlayStatePlaying || m_PlayState == kPlayStateScanForward)
        libvlc_media_player_set_time(m_Player, libvlc_time_t(seconds * 1000.0));
    else
        BeginShow(seconds); // a player that stands still shows the picture at the new place
}

void WMediaPlayerCtl::ReopenAt(double seconds)
{
    // libVLC's player has let go of an ended media: it is started again and
    // held still once it reports that it runs; the seek waits for that.
    m_PendingPosition = seconds;
    m_bSeekReady = false;
    libvlc_media_player_play(m_Player);
}

void WMediaPlayerCtl::BeginShow(double seconds)
{
    const double length = GetDuration();
    if (length > 0.0)
        seconds = std::min(seconds, std::max(0.0, length - kShowEndMargin));
    if (!m_bShowing) {
        m_bShowing = true;
        libvlc_audio_set_mute(m_Player, 1);
    }
    m_ShowStartedAt = juce::Time::getMillisecondCounter();
    {
        // Fills counted from here on follow this seek.
        std::lock_guard<std::mutex> hold(m_Frame->lock);
        m_Frame->showArmed = true;
        m_Frame->showSeen = false;
        m_Frame->showFilled = m_Bridge->filled.load();
        m_Frame->showDigest = m_Frame->Digest();
        m_Frame->showPicturesAfterFill = 0;
    }
    // The seek goes before the start: libVLC takes its controls in order, so
    // it has dropped the old pictures when it runs again.
    libvlc_media_player_set_time(m_Player, libvlc_time_t(seconds * 1000.0));
    libvlc_media_player_set_pause(m_Player, 0);
}

void WMediaPlayerCtl::EndShow(bool holdStill)
{
    if (!m_bShowing)
        return;
    m_bShowing = false;
    {
        std::lock_guard<std::mutex> hold(m_Frame->lock);
        m_Frame->showArmed = false;
    }
    if (holdStill)
        libvlc_media_player_set_pause(m_Player, 1);
    libvlc_audio_set_mute(m_Player, 0);
}

void WMediaPlayerCtl::FastForward()
{
    if (m_Player == nullptr || m_OpenState != kOpenStateMediaOpen)
        return;
    m_Wanted = kPlayStatePlaying;
    libvlc_media_player_set_rate(m_Player, 4.0f);
    libvlc_media_player_set_pause(m_Player, 0);
    SetPlayState(kPlayStateScanForward);
}

void WMediaPlayerCtl::FastReverse()
{
    // libVLC does not play backwards: the reverse scan steps back 5 s and stops there.
    if (m_Player == nullptr || m_OpenState != kOpenStateMediaOpen)
        return;
    const double to = std::max(0.0, GetCurrentPosition() - 5.0);
    m_Wanted = kPlayStatePaused;
    EndShow(false);
    libvlc_media_player_set_pause(m_Player, 1);
    m_StillPosition = to;
    SetPlayState(kPlayStateScanReverse);
    BeginShow(to);
}

void WMediaPlayerCtl::SetRate(double rate)
{
    m_Rate = rate;
    if (m_Player != nullptr && m_PlayState != kPlayStateScanForward)
        libvlc_media_player_set_rate(m_Player, float(rate));
}

void WMediaPlayerCtl::SetVolume(int percent)
{
    m_Volume = juce::jlimit(0, 100, percent);
    if (m_Player != nullptr)
        libvlc_audio_set_volume(m_Player, m_Volume);
}

void WMediaPlayerCtl::SetUIMode(const juce::String& mode)
{
    m_UIMode = mode;
    resized();
    repaint();
}

juce::Rectangle<int> WMediaPlayerCtl::GetPictureArea() const
{
    auto area = getLocalBounds();
    if (m_UIMode == "full" && area.getHeight() > kBarHeight)
        area.removeFromBottom(kBarHeight);
    return area;
}

void WMediaPlayerCtl::resized()
{
    const bool bar = m_UIMode == "full" && getHeight() > kBarHeight;
    m_PlayButton.setVisible(bar);
    m_PositionBar.setVisible(bar);
    if (!bar)
        return;
    auto area = getLocalBounds().removeFromBottom(kBarHeight);
    m_PlayButton.setBounds(area.removeFromLeft(kBarHeight * 2));
    m_PositionBar.setBounds(area);
}

void WMediaPlayerCtl::timerCallback()
{
    if (m_Player != nullptr && m_bStarted && m_OpenState != kOpenStateMediaOpen &&
        juce::Time::getMillisecondCounter() - m_StartedAt > kNoPictureOpenMs)
        DeclareOpen();
    if (m_bShowing && juce::Time::getMillisecondCounter() - m_ShowStartedAt > kShowGiveUpMs)
        EndShow(true); // no picture from there (no video): it stands still all the same
    UpdateBar();
}

void WMediaPlayerCtl::UpdateBar()
{
    const bool playing = m_PlayState == kPlayStatePlaying || m_PlayState == kPlayStateScanForward;
    m_PlayButton.setButtonText(playing ? "||" : ">");
    const double length = GetDuration();
    if (length > 0.0 && m_PositionBar.getMaximum() != length)
        m_PositionBar.setRange(0.0, length);
    if (!m_PositionBar.isMouseButtonDown())
        m_PositionBar.setValue(GetCurrentPosition(), juce::dontSendNotification);
}

void WMediaPlayerCtl::SetMode(const juce::String& name, bool on)
{
    if (name == "autoRewind")
        m_AutoRewind = on;
    else if (name == "showFrame")
        m_ShowFrame = on;
}

bool WMediaPlayerCtl::GetMode(const juce::String& name) const
{
    if (name == "autoRewind")
        return m_AutoRewind;
    if (name == "showFrame")
        return m_ShowFrame;
    return false;
}

juce::String WMediaPlayerCtl::GetVersionInfo() const
{
    return juce::String::fromUTF8(libvlc_get_version());
}

void WMediaPlayerCtl::SetPlayState(int state)
{
    if (state == m_PlayState)
        return;
    m_PlayState = state;
    UpdateBar();
    if (m_pListener != nullptr)
        m_pListener->PlayStateChange(state);
}

void WMediaPlayerCtl::Handle(int kind)
{
    if (m_Player == nullptr)
        return;
    switch (kind) {
    case kEventFrame:
        m_bFirstFrame = true;
        repaint();
        if (m_bStarted && m_OpenState != kOpenStateMediaOpen)
            DeclareOpen();
        // A picture from the new place ends the show.
        if (m_bShowing && m_Frame->showSeen.load())
            EndShow(true);
        break;
    case kEventPlaying:
        if (m_bShowing)
            return; // the show runs
        if (m_OpenState != kOpenStateMediaOpen) {
            // Open once its first picture has been shown (or, for a media
            // without pictures, a moment later: the control's timer).
            m_bStarted = true;
            m_StartedAt = juce::Time::getMillisecondCounter();
            if (m_bFirstFrame)
                DeclareOpen();
            return;
        }
        if (m_Wanted != kPlayStatePlaying) {
            // A pause or stop asked for while it started: hold it still.
            libvlc_media_player_set_pause(m_Player, 1);
            if (m_Wanted == kPlayStateStopped)
                SetPlayState(kPlayStateStopped);
            return;
        }
        SeekReady();
        SetPlayState(m_PlayState == kPlayStateScanForward ? kPlayStateScanForward : kPlayStatePlaying);
        break;
    case kEventPaused:
        if (m_bShowing)
            return; // a report from before the show
        if (m_Wanted == kPlayStatePlaying || m_OpenState != kOpenStateMediaOpen)
            return; // a late report: it plays again already
        SeekReady();
        SetPlayState(m_Wanted == kPlayStateStopped ? kPlayStateStopped : kPlayStatePaused);
        break;
    case kEventStopped:
        m_StillPosition = 0.0;
        SetPlayState(kPlayStateStopped);
        break;
    case kEventEnded:
        EndShow(false);
        // libVLC's player ends stopped; the control keeps the media at its end.
        m_StillPosition = GetDuration();
        m_Wanted = kPlayStateStopped;
        SetPlayState(kPlayStateMediaEnded);
        break;
    case kEventError:
        m_OpenState = kOpenStateUndefined;
        if (m_pListener != nullptr)
            m_pListener->MediaError();
        break;
    default:
        break;
    }
}

void WMediaPlayerCtl::DeclareOpen()
{
    m_OpenState = kOpenStateMediaOpen;
    libvlc_audio_set_volume(m_Player, m_Volume);
    if (m_pListener != nullptr)
        m_pListener->OpenStateChange(m_OpenState);
    if (m_Player == nullptr)
        return;
    if (m_Wanted != kPlayStatePlaying) {
        libvlc_media_player_set_pause(m_Player, 1);
        return; // seeks wait for libVLC's report that it stands still
    }
    SetPlayState(kPlayStatePlaying);
    SeekReady();
}

void WMediaPlayerCtl::SeekReady()
{
    m_bSeekReady = true;
    if (m_PendingPosition < 0.0)
        return;
    m_StillPosition = m_PendingPosition;
    const double to = m_PendingPosition;
    m_PendingPosition = -1.0;
    SeekPlayer(to);
}

void WMediaPlayerCtl::CopyPicture()
{
    const int width = int(m_Frame->width);
    const int height = int(m_Frame->height);
    if (m_Picture.getWidth() != width || m_Picture.getHeight() != height)
        m_Picture = juce::Image(juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Image::BitmapData data(m_Picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = m_Frame->pixels.data() + size_t(y) * size_t(width) * 4;
        uint8_t* to = data.getLinePointer(y);
        for (int x = 0; x < width; ++x, from += 4, to += data.pixelStride) // B, G, R, X
            reinterpret_cast<juce::PixelRGB*>(to)->setARGB(0xFF, from[2], from[1], from[0]);
    }
    m_Frame->fresh = false;
}

void WMediaPlayerCtl::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
    if (m_Player == nullptr || !m_ShowFrame)
        return;
    {
        std::lock_guard<std::mutex> hold(m_Frame->lock);
        if (m_Frame->width == 0 || m_Frame->height == 0)
            return;
        if (m_Frame->fresh || !m_Picture.isValid())
            CopyPicture();
    }
    g.drawImage(m_Picture, GetPictureArea().toFloat(), juce::RectanglePlacement::centred);
}
