// VlcComponent: the on-screen reference video. One component plays one video
// file with libVLC (its own audio always off in the player's use). libVLC does
// not draw into the component but into its visor, a small top-level window of
// its own that the component keeps exactly over itself, 30 times a second and
// whenever it moves.
//
// Message thread only (or under the video player's lock while the message
// thread waits), except getTime/isPlaying/getDuration, which only ask libVLC.
// Seeks are coalesced: a burst of setTime calls within 50 ms makes one seek,
// to the last target, 5 ms before it. The seek is made on the seek timer's
// thread; a paused player is woken for a moment first (see wakeBeforeSeek).
//
// Closing detaches the player's events, stops and releases the media player
// and then the instance, so that libVLC never draws into a window that is gone
// and no player is left behind; the destructor closes too.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_media_t;
struct libvlc_event_manager_t;
struct libvlc_event_t;

class VlcComponent : public juce::Component,
                     private juce::ComponentMovementWatcher,
                     private juce::Timer,
                     private juce::HighResolutionTimer {
public:
    // The start state that libVLC's events report.
    enum StartState : int { kStarted = 0, kWaiting = 1, kFailed = 2 };

    VlcComponent();
    ~VlcComponent() override;

    // Opens the video (any path, UTF-8 through juce::File). False when libVLC
    // cannot play it, it does not start within a few seconds, or its length
    // is 0. Loaded and paused on its first picture on success.
    bool openVideo(const juce::File& file, bool withAudio);
    void closeVideo();

    void play();
    void pause();
    // Pauses again and again while libVLC still reports playing (up to
    // maxMs), unless a play is asked for meanwhile: that ends the hold and
    // stays. A pause that reaches libVLC while a play is still starting is
    // lost otherwise.
    void holdPaused(int maxMs = 2000);
    // Seeks (deferred, coalesced). Seconds.
    void setTime(float seconds);
    // Seconds; -1 when nothing is loaded. Callers serialise their calls (the
    // video player's lock).
    float getTime() const;
    void setRate(float rate);
    void setOffset(double seconds) { m_Offset = seconds; }
    double getOffset() const { return m_Offset; }
    void setVolume(float volume);
    float getVolume() const;
    bool isLoaded() const { return m_Loaded; }
    bool isPlaying() const;
    double getDuration() const { return m_Duration; }
    // The picture's size in pixels; false when it is not known.
    bool getVideoSize(int& width, int& height) const;
    // Whether the visor stays over other windows (the popped-out video
    // window's). Never makes the visor a new native window.
    void setVisorAlwaysOnTop(bool onTop);
    bool isVisorAlwaysOnTop() const { return m_VisorOnTop; }
    void setVisible(bool shouldBeVisible) override;

    // How many seeks were given to libVLC (the coalescing shows in it).
    int seeksIssued() const { return m_SeeksIssued.load(); }
    // The visor's native window (0 when it has none).
    unsigned long visorWindow() const;
    int startState() const { return m_StartState.load(); }
    // Whether the visor shows the picture now.
    bool isVisorShown() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    class VlcVisor;

    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    void timerCallback() override;
    void hiResTimerCallback() override;
    void placeVisor();
    // Whether the component is large enough for the visor (see kMinVisorSide).
    bool visorFits() const;
    bool waitForStart(int checks, int intervalMs);
    // libVLC 3 now and then leaves a paused player's old picture in the
    // window after a seek: the new time is reported, but the picture stays
    // for half a minute, whatever is seeked meanwhile. Resuming the player for
    // a moment before the seek prevents it: a paused player is resumed for
    // 25 ms and held paused again. Seek timer's thread.
    void wakeBeforeSeek();
    static void onPlayerEvent(const libvlc_event_t* event, void* self);
    void detachEvents();

    std::unique_ptr<VlcVisor> m_Visor;
    libvlc_event_manager_t* m_Events = nullptr;
    std::atomic<float> m_SeekTarget{0.0f};
    double m_Duration = 0.0;
    float m_Rate = 0.0f;
    double m_Offset = 0.0;
    bool m_Loaded = false;
    bool m_VisorOnTop = false;
    int m_RefreshRate = 30;
    libvlc_instance_t* m_Instance = nullptr;
    libvlc_media_player_t* m_Player = nullptr;
    libvlc_media_t* m_Media = nullptr;
    std::atomic<int> m_StartState{kWaiting};
    // Whether play (true) or pause (false) was asked for last; guarded with
    // libVLC's play and pause calls by m_PlayLock, so that the seek timer's
    // hold never undoes a play.
    std::mutex m_PlayLock;
    bool m_WantsPlay = false;
    std::atomic<int> m_SeeksIssued{0};
    // The last time libVLC reported (ms) and when it changed, for getTime.
    mutable int64_t m_LastReportedMs = -1;
    mutable std::chrono::steady_clock::time_point m_ReportedAt;
};
