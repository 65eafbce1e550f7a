// WMediaPlayerCtl: the media player control of the legacy video window
// (WDirectShowWnd), over libVLC. The picture is decoded by libVLC into a
// buffer of this component (RV32) and painted here, so it is part of the
// window like any other JUCE drawing: screenshots and clipping see it.
//
// It speaks the control's vocabulary: a URL, a position in seconds, a play
// state (0 undefined, 1 stopped, 2 paused, 3 playing, 4 scan forward, 5 scan
// reverse, 8 media ended, 9 transitioning, 10 ready), an open state (13 media
// open), a rate, a volume in percent, and the current media's duration. With
// auto start on (the default), a URL starts playing as soon as it opens.
//
// In the user-interface mode "full" the control shows its own bar at the
// bottom (kBarHeight pixels): a play/pause button and a position slider;
// the user's presses there are reported like any other change. In "none"
// only the picture shows.
//
// A seek while the player stands still (paused, stopped, ended) shows the
// picture at the new place: libVLC 3 decodes nothing while it is paused, so
// the control lets it run, muted, from the new place until a picture from
// there has been shown, and holds it again (a "show"). A picture is known to
// come from the new place when libVLC has filled its buffers after the seek
// (a seek drops the old pictures and buffers anew) before showing it, and it
// is not the old picture shown again.
//
// libVLC reports from its own threads; every event is handed to the message
// thread and only there reaches the listener (not owned). Events still
// queued when the control is destroyed are dropped. All calls: message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <mutex>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_media_t;
struct libvlc_event_t;

class WMediaPlayerCtl : public juce::Component, private juce::Timer {
public:
    enum ePlayState : int {
        kPlayStateUndefined = 0,
        kPlayStateStopped = 1,
        kPlayStatePaused = 2,
        kPlayStatePlaying = 3,
        kPlayStateScanForward = 4,
        kPlayStateScanReverse = 5,
        kPlayStateMediaEnded = 8,
        kPlayStateTransitioning = 9,
        kPlayStateReady = 10
    };
    static constexpr int kBarHeight = 22;
    // Seconds before the end where a seek to the end stops (the last picture).
    static constexpr double kLastPictureMargin = 0.05;
    // A media that shows no picture counts as open this long after it started.
    static constexpr juce::uint32 kNoPictureOpenMs = 600;
    // A show that has seen no picture from the new place this long after its
    // seek ends all the same (a media without pictures).
    static constexpr juce::uint32 kShowGiveUpMs = 3000;
    // Pictures alike the old one after which a show takes the new place to
    // look like the old one.
    static constexpr int kShowSamePictures = 3;
    // How far before the end a show starts at the latest, so that it does
    // not run into the end before its picture.
    static constexpr double kShowEndMargin = 0.25;

    enum eOpenState : int { kOpenStateUndefined = 0, kOpenStateOpening = 9, kOpenStateMediaOpen = 13 };

    // What the control reports, on the message thread.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OpenStateChange(int newState) = 0;
        virtual void PlayStateChange(int newState) = 0;
        virtual void PositionChange(double oldPosition, double newPosition) = 0;
        virtual void MediaError() = 0;
    };

    WMediaPlayerCtl();
    ~WMediaPlayerCtl() override;

    void SetListener(Listener* listener) { m_pListener = listener; }

    // Opens the file (a local path) and, with auto start, plays it once it
    // opens. False when libVLC cannot take it; a file it cannot decode is
    // reported later as a media error.
    bool SetURL(const juce::String& path);
    juce::String GetURL() const { return m_URL; }
    // Closes the current media: no media afterwards.
    void Close();
    bool HasCurrentMedia() const { return m_Media != nullptr; }
    // The media's duration in seconds; 0 while it is not known.
    double GetDuration() const;

    void Play();
    void Pause();
    void Stop();
    // The position in seconds; 0 without media.
    double GetCurrentPosition() const;
    // Moves the position (seconds); reports a position change.
    void SetCurrentPosition(double seconds);
    // Fast forward or reverse for the user (scan states 4 and 5).
    void FastForward();
    void FastReverse();

    int GetPlayState() const { return m_PlayState; }
    int GetOpenState() const { return m_OpenState; }

    double GetRate() const { return m_Rate; }
    void SetRate(double rate);
    // Percent, 0-100.
    int GetVolume() const { return m_Volume; }
    void SetVolume(int percent);
    void SetAutoStart(bool on) { m_AutoStart = on; }
    bool GetAutoStart() const { return m_AutoStart; }
    void SetEnabled(bool on) { m_Enabled = on; }
    bool GetEnabled() const { return m_Enabled; }
    void SetUIMode(const juce::String& mode);
    juce::String GetUIMode() const { return m_UIMode; }
    void SetMode(const juce::String& name, bool on);
    bool GetMode(const juce::String& name) const;
    // Settings of the control that nothing here shows (no context menu, full
    // screen or error dialog): accepted, and without effect.
    void SetEnableContextMenu(bool) {}
    void SetFullScreen(bool) {}
    void SetEnableErrorDialogs(bool) {}
    // libVLC's version text.
    juce::String GetVersionInfo() const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // The bar's parts (for tests and the window's layout).
    juce::Button& GetPlayButton() { return m_PlayButton; }
    juce::Slider& GetPositionBar() { return m_PositionBar; }
    // Where the picture is drawn.
    juce::Rectangle<int> GetPictureArea() const;

private:
    struct Bridge;
    struct Frame;
    enum eEventKind { kEventFrame, kEventPlaying, kEventPaused, kEventStopped, kEventEnded, kEventError, kEventOpened };

    static void OnPlayerEvent(const libvlc_event_t* event, void* opaque);
    static void* LockFrame(void* opaque, void** planes);
    static void UnlockFrame(void* opaque, void* picture, void* const* planes);
    static void DisplayFrame(void* opaque, void* picture);
    static unsigned SetupFormat(void** opaque, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                                unsigned* lines);
    void Handle(int kind);
    void SetPlayState(int state);
    void ReleasePlayer();
    void SeekPlayer(double seconds);
    void DeclareOpen();
    // libVLC stands as asked: a pending seek is given now.
    void SeekReady();
    // The show of the picture at a new place while standing still.
    void BeginShow(double seconds);
    void EndShow(bool holdStill);
    // Starts an ended media again and gives the seek once it holds still.
    void ReopenAt(double seconds);
    void timerCallback() override;
    void UpdateBar();
    // Copies libVLC's latest picture into m_Picture (the frame's lock held).
    void CopyPicture();

    std::shared_ptr<Bridge> m_Bridge;
    std::unique_ptr<Frame> m_Frame;
    // The latest picture as painted; copied from the frame once per picture
    // libVLC shows, not on every paint.
    juce::Image m_Picture;
    Listener* m_pListener = nullptr;
    libvlc_instance_t* m_Instance = nullptr;
    libvlc_media_player_t* m_Player = nullptr;
    libvlc_media_t* m_Media = nullptr;
    juce::TextButton m_PlayButton;
    juce::Slider m_PositionBar;
    juce::String m_URL;
    juce::String m_UIMode = "full";
    // What the last call asked for (kPlayStatePlaying, kPlayStatePaused or
    // kPlayStateStopped): libVLC's late reports of another state are dropped.
    int m_Wanted = kPlayStateStopped;
    int m_PlayState = kPlayStateUndefined;
    // The position while not playing (libVLC's clock only runs while it plays).
    double m_StillPosition = 0.0;
    int m_OpenState = kOpenStateUndefined;
    // A seek given while the media is still opening, done once it opens.
    double m_PendingPosition = -1.0;
    double m_Rate = 1.0;
    int m_Volume = 100;
    bool m_bStarted = false;
    bool m_bFirstFrame = false;
    bool m_bSeekReady = false;
    juce::uint32 m_StartedAt = 0;
    // Whether a show runs, and since when.
    bool m_bShowing = false;
    juce::uint32 m_ShowStartedAt = 0;
    bool m_AutoStart = true;
    bool m_AutoRewind = false;
    bool m_ShowFrame = true;
    bool m_Enabled = true;
};
