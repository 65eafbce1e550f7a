#include "VlcComponent.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const juce::Colour kVisorColour(40, 40, 40);

// libVLC scales the picture into its window and divides by the scaled size: in
// a window a pixel or so across the picture has no rows or columns, and the
// process dies of it. The visor is never smaller than this; a video component
// smaller than this shows no picture.
constexpr int kMinVisorSide = 32;

void VlcSleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// libVLC's options for a video window: no input of its own, no scripts, the
// picture drawn with plain X11 (works on any X server, also without GL).
std::vector<const char*> InstanceOptions(bool withAudio)
{
    std::vector<const char*> options;
    if (!withAudio)
        options.push_back("--no-audio");
    for (const char* option :
         {"--no-xlib", "--no-input-fast-seek", "--no-mouse-events", "--no-lua", "--mouse-hide-timeout=200000000",
          "--no-video-title-show", "--no-osd", "--vout=xcb_x11", "--quiet"})
        options.push_back(option);
    return options;
}

} // namespace

// The window libVLC draws into: top-level, temporary, never takes a click.
class VlcComponent::VlcVisor : public juce::Component {
public:
    VlcVisor()
    {
        setName("VlcVisor");
        setSize(kMinVisorSide, kMinVisorSide);
        setOpaque(true);
        setInterceptsMouseClicks(false, false);
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks);
    }
    void paint(juce::Graphics& g) override { g.fillAll(kVisorColour); }
};

VlcComponent::VlcComponent() : juce::ComponentMovementWatcher(this)
{
    setName("VlcComponent");
    setSize(1, 1);
    m_Visor = std::make_unique<VlcVisor>();
    m_StartState = kWaiting;
    startTimerHz(m_RefreshRate);
}

VlcComponent::~VlcComponent()
{
    juce::Timer::stopTimer();
    closeVideo();
    m_Visor.reset();
}

unsigned long VlcComponent::visorWindow() const
{
    const auto* peer = m_Visor ? m_Visor->getPeer() : nullptr;
    return peer ? static_cast<unsigned long>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle())) : 0;
}

bool VlcComponent::isVisorShown() const
{
    return m_Visor && m_Visor->isVisible();
}

void VlcComponent::onPlayerEvent(const libvlc_event_t* event, void* self)
{
    auto* component = static_cast<VlcComponent*>(self);
    if (event->type == libvlc_MediaPlayerPlaying)
        component->m_StartState = kStarted;
    else
        component->m_StartState = kWaiting;
}

bool VlcComponent::waitForStart(int checks, int intervalMs)
{
    for (int i = 0; i < checks && m_StartState.load() != kStarted; ++i)
        VlcSleepMs(intervalMs);
    return m_StartState.load() == kStarted;
}

bool VlcComponent::openVideo(const juce::File& file, bool withAudio)
{
    closeVideo();
    const auto options = InstanceOptions(withAudio);
    m_Instance = libvlc_new(int(options.size()), options.data());
    if (!m_Instance)
        return false;
    m_Media = libvlc_media_new_path(m_Instance, file.getFullPathName().toRawUTF8());
    if (!m_Media || libvlc_media_get_state(m_Media) == libvlc_Error) {
        closeVideo();
        return false;
    }
    m_Player = libvlc_media_player_new_from_media(m_Media);
    if (!m_Player) {
        closeVideo();
        return false;
    }
    m_Events = libvlc_media_player_event_manager(m_Player);
    for (const libvlc_event_type_t type :
         {libvlc_MediaPlayerPlaying, libvlc_MediaPlayerPaused, libvlc_MediaPlayerStopped})
        libvlc_event_attach(m_Events, type, &VlcComponent::onPlayerEvent, this);

    libvlc_media_player_set_xwindow(m_Player, uint32_t(visorWindow()));
    libvlc_video_set_mouse_input(m_Player, 0);
    libvlc_video_set_key_input(m_Player, 0);
    m_Visor->setVisible(false);
    // The first picture is scaled to the window's size when it is made: the
    // visor has its place before the player starts.
    placeVisor();

    m_StartState = kWaiting;
    m_Loaded = false;
    // A slow machine may take a while to start the decoder: a few seconds.
    if (libvlc_media_player_play(m_Player) != 0 || !waitForStart(1000, 5)) {
        closeVideo();
        return false;
    }
    m_Duration = double(libvlc_media_player_get_length(m_Player)) / 1000.0;
    libvlc_media_player_set_pause(m_Player, 1);
    placeVisor();
    m_Visor->setVisible(isShowing() && visorFits());
    if (m_Duration <= 0.0) {
        closeVideo();
        return false;
    }
    m_Loaded = true;
    play();
    VlcSleepMs(25);
    pause();
    holdPaused();
    return true;
}

void VlcComponent::holdPaused(int maxMs)
{
    for (int i = 0; i < maxMs / 20; ++i) {
        if (i % 10 == 0) {
            const std::lock_guard<std::mutex> hold(m_PlayLock);
            if (m_WantsPlay)
                return;
            libvlc_media_player_set_pause(m_Player, 1);
        }
        if (!isPlaying())
            return;
        VlcSleepMs(20);
    }
}

void VlcComponent::detachEvents()
{
    if (!m_Events)
        return;
    for (const libvlc_event_type_t type :
         {libvlc_MediaPlayerPlaying, libvlc_MediaPlayerPaused, libvlc_MediaPlayerStopped})
        libvlc_event_detach(m_Events, type, &VlcComponent::onPlayerEvent, this);
    m_Events = nullptr;
}

void VlcComponent::closeVideo()
{
    juce::HighResolutionTimer::stopTimer();
    m_Loaded = false;
    detachEvents();
    if (m_Player) {
        libvlc_media_player_stop(m_Player);
        libvlc_media_player_release(m_Player);
        m_Player = nullptr;
    }
    if (m_Media) {
        libvlc_media_release(m_Media);
        m_Media = nullptr;
    }
    if (m_Instance) {
        libvlc_release(m_Instance);
        m_Instance = nullptr;
    }
    m_Duration = 0.0;
    m_Rate = 0.0f;
    m_WantsPlay = false;
    if (m_Visor)
        m_Visor->setVisible(false);
}

void VlcComponent::play()
{
    if (!m_Loaded)
        return;
    const std::lock_guard<std::mutex> hold(m_PlayLock);
    m_WantsPlay = true;
    if (libvlc_media_get_state(m_Media) == libvlc_Ended)
        libvlc_media_player_stop(m_Player);
    if (libvlc_media_player_play(m_Player) != 0)
        m_StartState = kFailed; // the player reports it; the engine shows no window
}

void VlcComponent::pause()
{
    if (!m_Loaded)
        return;
    const std::lock_guard<std::mutex> hold(m_PlayLock);
    m_WantsPlay = false;
    libvlc_media_player_set_pause(m_Player, 1);
}

bool VlcComponent::isPlaying() const
{
    return m_Loaded && libvlc_media_get_state(m_Media) == libvlc_Playing;
}

float VlcComponent::getTime() const
{
    if (!m_Loaded)
        return -1.0f;
    // libVLC moves its time in steps of the demuxer's reads (a quarter to half
    // a second for MP4): while playing, the time between two steps is
    // extrapolated from the last step at the playback rate.
    const libvlc_time_t reported = libvlc_media_player_get_time(m_Player);
    const auto now = std::chrono::steady_clock::now();
    if (reported != m_LastReportedMs || !isPlaying()) {
        m_LastReportedMs = reported;
        m_ReportedAt = now;
        return float(reported) / 1000.0f;
    }
    const double since = std::min(1.0, std::chrono::duration<double>(now - m_ReportedAt).count());
    const double rate = m_Rate > 0.0f ? double(m_Rate) : 1.0;
    return float(double(reported) / 1000.0 + since * rate);
}

void VlcComponent::setTime(float seconds)
{
    if (!m_Loaded || !m_Media)
        return;
    if (libvlc_media_get_state(m_Media) == libvlc_Ended) {
        // The ended player shows nothing: start it and hold it again, so that
        // the picture shows at the new place.
        m_Visor->setVisible(false);
        play();
        waitForStart(10, 5);
        pause();
        m_Visor->setVisible(isShowing());
    }
    m_SeekTarget = seconds;
    juce::HighResolutionTimer::startTimer(50);
}

void VlcComponent::wakeBeforeSeek()
{
    {
        const std::lock_guard<std::mutex> hold(m_PlayLock);
        if (m_WantsPlay || libvlc_media_player_play(m_Player) != 0)
            return;
    }
    VlcSleepMs(25);
    holdPaused();
}

void VlcComponent::hiResTimerCallback()
{
    juce::HighResolutionTimer::stopTimer();
    if (m_Player) {
        wakeBeforeSeek();
        // Just before the target, never before the start (a negative time
        // leaves libVLC reporting nonsense).
        const double ms = double(m_SeekTarget.load()) * 1000.0 - 5.0;
        libvlc_media_player_set_time(m_Player, libvlc_time_t(std::max(0.0, ms)));
        ++m_SeeksIssued;
    }
}

void VlcComponent::setRate(float rate)
{
    if (m_Loaded && rate != m_Rate) {
        m_Rate = rate;
        libvlc_media_player_set_rate(m_Player, rate);
    }
}

void VlcComponent::setVolume(float volume)
{
    if (m_Loaded)
        libvlc_audio_set_volume(m_Player, int(juce::jlimit(0.0f, 1.0f, volume) * 100.0f));
}

float VlcComponent::getVolume() const
{
    return m_Loaded ? float(libvlc_audio_get_volume(m_Player)) / 100.0f : -1.0f;
}

bool VlcComponent::getVideoSize(int& width, int& height) const
{
    unsigned w = 0, h = 0;
    if (!m_Player || libvlc_video_get_size(m_Player, 0, &w, &h) != 0 || w == 0 || h == 0)
        return false;
    width = int(w);
    height = int(h);
    return true;
}

void VlcComponent::setVisorAlwaysOnTop(bool onTop)
{
    // Kept here, not in the visor's component: JUCE cannot change the flag of
    // an X window in place and would make the visor a new window, while
    // libVLC goes on drawing into the old one, which is gone. The visor is a
    // temporary (override-redirect) window that no window manager stacks:
    // staying on top means being raised over the windows below.
    m_VisorOnTop = onTop;
    if (onTop && m_Visor->isVisible())
        m_Visor->toFront(false);
}

void VlcComponent::setVisible(bool shouldBeVisible)
{
    juce::Component::setVisible(shouldBeVisible);
    m_Visor->setVisible(shouldBeVisible && m_Loaded && visorFits());
    if (shouldBeVisible)
        startTimerHz(m_RefreshRate);
    else
        juce::Timer::stopTimer();
}

void VlcComponent::paint(juce::Graphics& g)
{
    g.fillAll(kVisorColour);
}

void VlcComponent::resized()
{
    placeVisor();
}

bool VlcComponent::visorFits() const
{
    return getWidth() >= kMinVisorSide && getHeight() >= kMinVisorSide;
}

void VlcComponent::placeVisor()
{
    if (!m_Visor || !isShowing())
        return;
    if (!visorFits()) {
        m_Visor->setVisible(false);
        return;
    }
    m_Visor->setBounds(getScreenBounds());
}

void VlcComponent::componentMovedOrResized(bool, bool)
{
    placeVisor();
}

void VlcComponent::componentPeerChanged()
{
    placeVisor();
}

void VlcComponent::componentVisibilityChanged()
{
    m_Visor->setVisible(isShowing() && m_Loaded && visorFits());
}

void VlcComponent::timerCallback()
{
    if (m_Player)
        libvlc_video_set_mouse_input(m_Player, 0);
    auto* peer = getPeer();
    const bool minimised = peer && peer->isMinimised();
    const bool show = m_Loaded && isShowing() && !minimised && visorFits();
    if (m_Visor->isVisible() != show)
        m_Visor->setVisible(show);
    if (!show)
        return;
    placeVisor();
    if (peer && peer->isFocused())
        m_Visor->toFront(false);
}
