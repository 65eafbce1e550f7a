// VlcComponent: the on-screen reference video. One component plays one video
// file with libVLC (its own audio always off in the player's use) and paints
// the picture itself, so that the picture stacks with the window that holds
// it: every box, menu and tooltip of the program stays above it and takes its
// own clicks.
//
// While playing, libVLC decodes the pictures at the size the component paints
// them (fitted into the component, chosen when libVLC sets its pictures up)
// into the buffers of a CVideoFramePool and tells the component, which takes
// the newest on the message thread and repaints: painting is a copy. While
// the video stands still (after a locate, a stop or a pause) the component
// shows the exact picture at the playhead, which CVideoStillReader decodes:
// libVLC's own paused seek lands up to a few pictures off.
//
// Message thread only (or under the video player's lock while the message
// thread waits), except getTime/isPlaying/getDuration, which only ask libVLC,
// and pause/showStillAt, which the video player's sync thread may call.
// Seeks are coalesced: a burst of setTime calls within 50 ms makes one seek of
// libVLC, to the last target, 5 ms before it; the still picture follows each.
//
// Closing detaches the player's events, stops and releases the media player
// (after which libVLC calls nothing here) and then the instance; the
// destructor closes too.
#pragma once

#include "CVideoFramePool.h"
#include "CVideoStillReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_media_t;
struct libvlc_event_manager_t;
struct libvlc_event_t;

class VlcComponent : public juce::Component, private juce::AsyncUpdater, private juce::HighResolutionTimer {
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
    // Seeks (deferred, coalesced). Seconds from the video's start. While not
    // playing, the exact picture there is shown.
    void setTime(double seconds);
    // Shows the exact picture at seconds while not playing (after a stop or
    // a pause, whose picture is wherever libVLC was), without seeking.
    void showStillAt(double seconds);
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
    // The popped-out video window's wish to stay over other windows. The
    // picture is painted in this component, which stacks with its window:
    // there is nothing of its own to raise, and the wish is only kept.
    void setVisorAlwaysOnTop(bool onTop) { m_VisorOnTop = onTop; }
    bool isVisorAlwaysOnTop() const { return m_VisorOnTop; }

    // How many seeks were given to libVLC (the coalescing shows in it).
    int seeksIssued() const { return m_SeeksIssued.load(); }
    int startState() const { return m_StartState.load(); }
    // A copy of the picture the component paints now (null without one), and
    // where in the component it goes.
    juce::Image currentPicture() const;
    juce::Rectangle<int> pictureArea() const;
    // Whether the picture is the exact still picture (false: libVLC's).
    bool showsStill() const { return m_PictureIsStill; }
    // Pictures that libVLC played and this component painted, each counted
    // once, and those libVLC showed while playing.
    uint64_t playedPicturesPainted() const { return m_PlayedPainted; }
    uint64_t playedPicturesShown() const { return m_Frames.shown(); }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    static void* lockPicture(void* self, void** planes);
    static void displayPicture(void* self, void* picture);
    static unsigned formatPictures(void** self, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                                   unsigned* lines);
    static void cleanupPictures(void* self);
    static void onPlayerEvent(const libvlc_event_t* event, void* self);

    void handleAsyncUpdate() override;
    void hiResTimerCallback() override;
    void askStill(double seconds);
    bool waitForStart(int checks, int intervalMs);
    void detachEvents();
    // The picture's place for a component of width x height.
    juce::Rectangle<int> pictureAreaIn(int width, int height) const;

    libvlc_event_manager_t* m_Events = nullptr;
    std::atomic<double> m_SeekTarget{0.0};
    double m_Duration = 0.0;
    float m_Rate = 0.0f;
    double m_Offset = 0.0;
    bool m_Loaded = false;
    bool m_VisorOnTop = false;
    libvlc_instance_t* m_Instance = nullptr;
    libvlc_media_player_t* m_Player = nullptr;
    libvlc_media_t* m_Media = nullptr;
    std::atomic<int> m_StartState{kWaiting};
    // Whether play (true) or pause (false) was asked for last; guarded with
    // libVLC's play and pause calls by m_PlayLock, so that a hold never
    // undoes a play.
    std::mutex m_PlayLock;
    bool m_WantsPlay = false;
    // Whether libVLC's pictures are shown (while playing); read on its threads.
    std::atomic<bool> m_Live{false};
    std::atomic<int> m_SeeksIssued{0};
    // The component's size, for libVLC's threads and the still questions.
    std::atomic<int> m_Width{1};
    std::atomic<int> m_Height{1};
    // The still picture asked for last and the time it shows (message thread
    // or under the video player's lock).
    std::atomic<uint64_t> m_StillAsked{0};
    std::atomic<double> m_StillSeconds{-1.0};
    // The last time libVLC reported (ms) and when it changed, for getTime.
    mutable int64_t m_LastReportedMs = -1;
    mutable std::chrono::steady_clock::time_point m_ReportedAt;

    // Message thread: the picture painted, and the played picture painted last.
    juce::Image m_Picture;
    bool m_PictureIsStill = false;
    uint64_t m_PictureNumber = 0;
    uint64_t m_PaintedNumber = 0;
    std::atomic<uint64_t> m_PlayedPainted{0};

    CVideoFramePool m_Frames;
    // Last: its thread tells this component of answers until it is gone.
    CVideoStillReader m_Stills;
};
