// WDirectShowWnd: the legacy video window over the media player control
// (WMediaPlayerCtl, libVLC drawn into the window). It plays its movie as a
// member of the transport tree: the group drives it through the video player
// base, and what the user does on the control's own bar (play, pause, moving
// the position) is passed up to the group.
//
// Seeks: a seek given "immediately" goes to the control at once; any other
// becomes the pending seek, done by the window's timer (every 350 ms), so a
// burst of locates makes one seek. The first seek after a movie is opened
// (or after a scan) is given twice while the control does not play: the
// control's first move after opening may leave the old picture.
//
// The parent hears of the control through posted window messages (see
// WVideoWnd::ParentListener): 1026 media opened, 1025 media error.
// SetMovie returns once the control has opened the file or failed (at most
// kOpenTimeoutMs), dispatching messages meanwhile; it returns whether the
// movie opened.
//
// Message thread only.
#pragma once

#include "WMediaPlayerCtl.h"
#include "WVideoWnd.h"

#include <memory>

class WDirectShowWnd : public WVideoWnd, private WMediaPlayerCtl::Listener, private juce::Timer {
public:
    enum : int { kMsgMediaError = 1025, kMsgMediaOpen = 1026 };
    static constexpr int kControlID = 131;
    static constexpr int kTimerIntervalMs = 350;
    static constexpr int kOpenTimeoutMs = 10000;
    // The margin by which a play the control started is placed after the group.
    static constexpr double kPlayLead = 0.03;

    static std::unique_ptr<WVideoWnd> CreateObject() { return std::make_unique<WDirectShowWnd>(nullptr); }
    // Whether the media player can be made here (libVLC can start).
    static bool TypeLibCheck();

    explicit WDirectShowWnd(ParentListener* parent);
    ~WDirectShowWnd() override;

    // Places the window and creates the control ("DirectShow Control", not
    // yet shown) over its client area; starts the window's timer. 0.
    int Create(const SRect& rect, juce::Component* parent) override;
    bool Initialize();
    bool SetMovie(const SFileSpec& file) override;
    bool ClearMovie() override;
    bool ShowMovie(bool show) override;
    bool SizeMovie() override;
    bool IsMovieLoaded() override;
    bool IsOpening() const { return m_bOpening; }
    void SetControllerOnlyMode(bool on) { m_bControllerOnly = on; }
    bool IsControllerOnlyMode() const { return m_bControllerOnly; }

    STime GetMediaLength() override;
    STime GetMediaTime() override;
    bool IsMediaPlaying() override;
    void PlayMedia() override;
    void StopMedia() override;
    void SetMediaTime(const STime& t, bool immediately) override;

    int GetRate() override;
    float GetVolume() override;
    bool SetVolume(float volume) override;
    bool EnableAudio(bool on) override;
    juce::Colour GetBackgroundBrushColor() const override { return juce::Colours::black; }
    juce::String GetVersion() const;
    WMediaPlayerCtl* DxController() { return m_Control.get(); }

    // The pending seek (-1 s for none), for tests.
    const STime& GetPendingSeek() const { return m_PendingSeek; }
    bool IsFirstSeek() const { return m_bFirstSeek; }

private:
    void OpenStateChange(int newState) override;
    void PlayStateChange(int newState) override;
    void PositionChange(double oldPosition, double newPosition) override;
    void MediaError() override;
    void timerCallback() override;
    // Sets the control's position, twice while the first seek is due and
    // the control does not play.
    void SeekControl(double seconds);
    void Destroy();

    std::unique_ptr<WMediaPlayerCtl> m_Control;
    bool m_bShown = true;
    bool m_bControllerOnly = true;
    bool m_bSelfStop = false;
    int m_VolumePercent = 100;
    bool m_bOpening = false;
    bool m_bScan = false;
    bool m_bFirstSeek = true;
    STime m_MediaLength{-1.0};
    STime m_PendingSeek{-1.0};
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
