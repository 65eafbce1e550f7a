// WQTMovieWnd: the legacy video window over the movie engine's controller
// (SMovieController): the movie with its play bar 16 pixels high, one pixel
// below the movie at the bottom of the window, or detached. The controller's
// actions (the bar's play, stop and locate) go through this window's action
// filter, which passes them up to the transport group before the controller
// carries them out itself; the group drives the window through the video
// player base.
//
// Create fails (-1) while the movie engine is not started. The movie opened
// by SetMovie is owned by the window. The parent hears of a right-button
// press (WVideoWnd::ParentListener, 516); the window's other mouse messages
// are shown to the controller first (SMovieController::WatchEventsWin).
// Message thread only.
#pragma once

#include "SMovieController.h"
#include "WVideoWnd.h"

#include <memory>

class WQTMovieWnd : public WVideoWnd {
public:
    // The bar's height, and the strip under the movie that holds it.
    static constexpr int kBarHeight = 16;
    static constexpr int kBarStrip = 17;

    static std::unique_ptr<WVideoWnd> CreateObject() { return std::make_unique<WQTMovieWnd>(false); }

    explicit WQTMovieWnd(bool detached);
    ~WQTMovieWnd() override;

    int Create(const SRect& rect, juce::Component* parent) override;
    bool SetMovie(const SFileSpec& file) override;
    bool ClearMovie() override;
    bool SizeMovie() override;
    bool ShowMovie(bool show) override;
    int GetRate() override;
    bool HasSound() override;
    bool HasMovie() const { return m_Movie.HasMovie(); }
    bool IsMovieLoaded() override { return HasMovie(); }
    float GetVolume() override;
    bool SetVolume(float volume) override;
    void SetDetached(bool detached) override { m_bDetached = detached; }
    juce::Colour GetBackgroundBrushColor() const override { return juce::Colours::black; }

    STime GetMediaLength() override;
    STime GetMediaTime() override;
    bool IsMediaPlaying() override;
    void PlayMedia() override;
    void StopMedia() override;
    void SetMediaTime(const STime& t, bool immediately) override;

    SMovieController* GetController() const { return m_Controller.get(); }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

private:
    static bool ActionFilter(SMovieControllerComponent* component, short action, void* params, long refCon);
    void FilterAction(short action, void* params);
    void DisplayMovie();
    // Shows the controller a mouse message of the window in X's terms.
    void ShowToController(int type, const juce::MouseEvent& e);

    std::unique_ptr<SMovieController> m_Controller;
    bool m_bDetached = false;
    SMovieEdit m_Movie;
    bool m_bInsideCallback = false;
};
