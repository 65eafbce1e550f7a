#include "VlcComponent.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const juce::Colour kVideoBackground(40, 40, 40);

// A component smaller than this either way gets libVLC's pictures at the
// video's own size (scaled when painted): pictures the size of a sliver
// would look poor once the component grows.
constexpr int kMinPictureSide = 32;
// The largest side of a picture asked of libVLC.
constexpr int kMaxPictureSide = 4096;
// How long libVLC's picture set-up waits for the still reader's facts
// (libVLC's thread; the open waits for libVLC anyway).
constexpr int kFactsWaitMs = 3000;

void VlcSleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// libVLC's options: no input of its own, no scripts, no text over the picture.
std::vector<const char*> InstanceOptions(bool withAudio)
{
    std::vector<const char*> options;
    if (!withAudio)
        options.push_back("--no-audio");
    for (const char* option : {"--no-xlib", "--no-input-fast-seek", "--no-mouse-events", "--no-lua",
                               "--mouse-hide-timeout=200000000", "--no-video-title-show", "--no-osd", "--quiet"})
        options.push_back(option);
    return options;
}

} // namespace

VlcComponent::VlcComponent() : m_Stills([this] { triggerAsyncUpdate(); })
{
    setName("VlcComponent");
    setOpaque(true);
    setSize(1, 1);
    m_StartState = kWaiting;
}

VlcComponent::~VlcComponent()
{
    closeVideo();
}

void VlcComponent::onPlayerEvent(const libvlc_event_t* event, void* self)
{
    auto* component = static_cast<VlcComponent*>(self);
    if (event->type == libvlc_MediaPlayerPlaying)
        component->m_StartState = kStarted;
    else
        component->m_StartState = kWaiting;
}

// ---- libVLC's picture callbacks (libVLC's threads) ----------------------------

unsigned VlcComponent::formatPictures(void** self, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                                      unsigned* lines)
{
    auto* component = static_cast<VlcComponent*>(*self);
    CVideoStillReader::Facts facts;
    double aspect = *height > 0 ? double(*width) / double(*height) : 1.0;
    int naturalWidth = int(*width), naturalHeight = int(*height);
    if (component->m_Stills.facts(facts, kFactsWaitMs)) {
        aspect = facts.aspect;
        naturalWidth = juce::roundToInt(facts.height * aspect);
        naturalHeight = facts.height;
    }
    const int boxWidth = component->m_Width.load(), boxHeight = component->m_Height.load();
    juce::Rectangle<int> size(0, 0, naturalWidth, naturalHeight);
    if (boxWidth >= kMinPictureSide && boxHeight >= kMinPictureSide)
        size = CVideoStillReader::fitPicture(aspect, boxWidth, boxHeight);
    const int w = juce::jlimit(1, kMaxPictureSide, size.getWidth());
    const int h = juce::jlimit(1, kMaxPictureSide, size.getHeight());
    std::memcpy(chroma, "RV32", 4); // B, G, R and an unused byte in memory (see CVideoFramePool)
    *width = unsigned(w);
    *height = unsigned(h);
    component->m_Frames.configure(w, h, pitches[0], lines[0]);
    return CVideoFramePool::kBuffers;
}

void VlcComponent::cleanupPictures(void* self)
{
    static_cast<VlcComponent*>(self)->m_Frames.clear();
}

void* VlcComponent::lockPicture(void* self, void** planes)
{
    return static_cast<VlcComponent*>(self)->m_Frames.acquire(planes);
}

void VlcComponent::displayPicture(void* self, void* picture)
{
    auto* component = static_cast<VlcComponent*>(self);
    // While standing still libVLC shows its own picture again and again; the
    // component shows the exact still picture instead.
    if (component->m_Frames.present(picture, component->m_Live.load()))
        component->triggerAsyncUpdate();
}

// ---- Opening and closing -------------------------------------------------------

bool VlcComponent::waitForStart(int checks, int intervalMs)
{
    for (int i = 0; i < checks && m_StartState.load() != kStarted; ++i)
        VlcSleepMs(intervalMs);
    return m_StartState.load() == kStarted;
}

bool VlcComponent::openVideo(const juce::File& file, bool withAudio)
{
    closeVideo();
    m_Stills.open(file.getFullPathName().toStdString());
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
    libvlc_video_set_callbacks(m_Player, &VlcComponent::lockPicture, nullptr, &VlcComponent::displayPicture, this);
    libvlc_video_set_format_callbacks(m_Player, &VlcComponent::formatPictures, &VlcComponent::cleanupPictures);
    libvlc_video_set_mouse_input(m_Player, 0);
    libvlc_video_set_key_input(m_Player, 0);

    m_StartState = kWaiting;
    m_Loaded = false;
    // A slow machine may take a while to start the decoder: a few seconds.
    if (libvlc_media_player_play(m_Player) != 0 || !waitForStart(1000, 5)) {
        closeVideo();
        return false;
    }
    m_Duration = double(libvlc_media_player_get_length(m_Player)) / 1000.0;
    libvlc_media_player_set_pause(m_Player, 1);
    if (m_Duration <= 0.0) {
        closeVideo();
        return false;
    }
    m_Loaded = true;
    play();
    VlcSleepMs(25);
    pause();
    holdPaused();
    // The first picture, exactly.
    askStill(0.0);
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
    m_Live = false;
    detachEvents();
    if (m_Player) {
        // Stopping ends libVLC's picture thread: no callback comes after it.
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
    m_Stills.open({});
    m_Frames.clear();
    m_StillAsked = 0;
    m_StillSeconds = -1.0;
    m_Duration = 0.0;
    m_Rate = 0.0f;
    m_WantsPlay = false;
    if (juce::MessageManager::getInstance()->isThisTheMessageThread()) {
        m_Picture = {};
        m_PictureIsStill = false;
        repaint();
    }
}

// ---- Transport -------------------------------------------------------------------

void VlcComponent::play()
{
    if (!m_Loaded)
        return;
    const std::lock_guard<std::mutex> hold(m_PlayLock);
    m_WantsPlay = true;
    m_Live = true;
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
    m_Live = false;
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

void VlcComponent::setTime(double seconds)
{
    if (!m_Loaded || !m_Media)
        return;
    if (libvlc_media_get_state(m_Media) == libvlc_Ended) {
        // The ended player cannot seek: start it and hold it again.
        play();
        waitForStart(10, 5);
        pause();
    }
    m_SeekTarget = seconds;
    juce::HighResolutionTimer::startTimer(50);
    if (!m_Live.load())
        askStill(seconds);
}

void VlcComponent::showStillAt(double seconds)
{
    if (m_Loaded && !m_Live.load())
        askStill(seconds);
}

void VlcComponent::askStill(double seconds)
{
    m_StillSeconds = seconds;
    m_StillAsked = m_Stills.ask(seconds, m_Width.load(), m_Height.load());
}

void VlcComponent::hiResTimerCallback()
{
    juce::HighResolutionTimer::stopTimer();
    if (m_Player) {
        // Just before the target, never before the start (a negative time
        // leaves libVLC reporting nonsense).
        const double ms = m_SeekTarget.load() * 1000.0 - 5.0;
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
    CVideoStillReader::Facts facts;
    if (m_Player && m_Stills.facts(facts, 0)) {
        width = facts.width;
        height = facts.height;
        return true;
    }
    unsigned w = 0, h = 0;
    if (!m_Player || libvlc_video_get_size(m_Player, 0, &w, &h) != 0 || w == 0 || h == 0)
        return false;
    width = int(w);
    height = int(h);
    return true;
}

// ---- The picture (message thread) -----------------------------------------------

void VlcComponent::handleAsyncUpdate()
{
    juce::Image picture;
    uint64_t number = 0;
    // A played picture that comes after a pause is libVLC's last one, not the
    // playhead's: the still picture is asked for instead.
    if (m_Frames.take(picture, number) && m_Live.load()) {
        m_Picture = picture;
        m_PictureIsStill = false;
        m_PictureNumber = number;
        repaint();
    }
    uint64_t question = 0;
    if (m_Stills.take(picture, question) && question == m_StillAsked.load() && !m_Live.load() && picture.isValid()) {
        m_Picture = picture;
        m_PictureIsStill = true;
        m_PictureNumber = 0;
        repaint();
    }
}

juce::Rectangle<int> VlcComponent::pictureAreaIn(int width, int height) const
{
    CVideoStillReader::Facts facts;
    double aspect = 0.0;
    if (m_Stills.facts(facts, 0))
        aspect = facts.aspect;
    else if (m_Picture.isValid())
        aspect = double(m_Picture.getWidth()) / double(m_Picture.getHeight());
    return aspect > 0.0 ? CVideoStillReader::fitPicture(aspect, width, height) : juce::Rectangle<int>();
}

juce::Rectangle<int> VlcComponent::pictureArea() const
{
    return pictureAreaIn(getWidth(), getHeight());
}

juce::Image VlcComponent::currentPicture() const
{
    return m_Picture.isValid() ? m_Picture.createCopy() : juce::Image();
}

void VlcComponent::paint(juce::Graphics& g)
{
    const auto area = pictureArea();
    if (!m_Picture.isValid() || area.isEmpty()) {
        g.fillAll(kVideoBackground);
        return;
    }
    {
        const juce::Graphics::ScopedSaveState keep(g);
        g.excludeClipRegion(area);
        g.fillAll(kVideoBackground);
    }
    if (m_Picture.getBounds() == area.withZeroOrigin()) {
        g.drawImageAt(m_Picture, area.getX(), area.getY());
    } else {
        // The component was resized after libVLC set its pictures up.
        g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
        g.drawImage(m_Picture, area.toFloat());
    }
    if (!m_PictureIsStill && m_PictureNumber != m_PaintedNumber) {
        m_PaintedNumber = m_PictureNumber;
        ++m_PlayedPainted;
    }
}

void VlcComponent::resized()
{
    m_Width = getWidth();
    m_Height = getHeight();
    // A still picture is made again at the new size.
    if (m_Loaded && m_PictureIsStill && m_StillSeconds.load() >= 0.0)
        askStill(m_StillSeconds.load());
}
