// WVideoWnd: the base of the legacy video windows. Each window is at once a
// JUCE component that shows a movie and a video player of the transport tree
// (SVideoPlayerBase, a movie-type controller): its superior group tells it to
// play, stop and locate, and the window reports the user's own actions on its
// controls back to the group. Times are seconds; a movie time is the group's
// time less the start offset.
//
// The start delay (a movie that must start some time after the group's
// position) is timed on the message thread by a JUCE timer: one shot for a
// short delay, a periodic check for one longer than the longest period, so
// that the player and its group are only ever called from one thread.
//
// The players override most operations; the base gives each a neutral
// answer. Message thread only.
#pragma once

#include "SFileSpec.h"
#include "SRect.h"
#include "SVideoPlayerBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

class WVideoWnd : public juce::Component, public SVideoPlayerBase {
public:
    // The longest period of the delay timer, in milliseconds; a longer
    // delay is checked this much less one second at a time.
    static constexpr int kLongestDelayPeriodMs = 60000;
    static constexpr int kShortestDelayPeriodMs = 1;

    // A right-button press on a window, posted to its parent.
    static constexpr int kMsgRightButtonDown = 516;

    // The parent's side: window messages posted to it (they arrive later,
    // on the message thread, and only while the window exists).
    class ParentListener {
    public:
        virtual ~ParentListener() = default;
        virtual void VideoWindowMessage(WVideoWnd* window, int message) = 0;
    };

    WVideoWnd();
    ~WVideoWnd() override;

    // Places the window in the parent (may be null) at the rectangle; 0.
    virtual int Create(const SRect& rect, juce::Component* parent);
    virtual void SetLastKnownRect(const SRect& rect) { m_LastKnownRect = rect; }
    const SRect& GetLastKnownRect() const { return m_LastKnownRect; }
    virtual bool SetMovie(const SFileSpec&) { return true; }
    virtual int GetRate() { return 0; }
    virtual bool ClearMovie() { return false; }
    virtual bool ShowMovie(bool) { return false; }
    virtual bool IsMovieLoaded() { return false; }
    // The background's colour (the base's stock white).
    virtual juce::Colour GetBackgroundBrushColor() const { return juce::Colours::white; }
    virtual bool EnableAudio(bool) { return false; }
    virtual bool SetVolume(float) { return false; }
    virtual float GetVolume() { return 1.0f; }
    virtual void SetDetached(bool) {}
    virtual bool SizeMovie() { return false; }
    virtual bool SizeMovieFull() { return false; }
    // Repaints the whole window, background included, at once.
    virtual void EraseAll();
    virtual bool HasSound() { return true; }

    void ClearDelay() override;
    bool IsDelaying() override;
    void StartDelay(const STime& delay) override;

    const SRect& GetMovieRect() const { return m_MovieRect; }
    bool IsErasingAll() const { return m_bEraseAll; }
    const STime& GetDelayEnd() const { return m_DelayEnd; }

    void SetParentListener(ParentListener* parent) { m_pParentListener = parent; }

    void resized() override;
    // Fills the window with the background colour and clears the erase-all
    // flag, for every player (the movie is drawn over it by its own component).
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

protected:
    void PostToParent(int message);
    // Called by the delay timer on the message thread.
    void DelayTick();

    ParentListener* m_pParentListener = nullptr;
    SRect m_MovieRect;
    SRect m_LastKnownRect;
    bool m_bEraseAll = false;
    // False while the player itself moves its control's position.
    bool m_bNotSeeking = true;
    STime m_DelayStart;
    STime m_DelayEnd;
    // Seconds; +infinity for a one-shot delay.
    double m_DelayInterval;

private:
    class DelayTimer;
    std::unique_ptr<DelayTimer> m_DelayTimer;
};
