// The JUCE components of a movie controller (SMovieControllerComponent): the
// movie's picture (SMovieControllerView) and the play bar (SMovieControlBar),
// both children of the controller's port.
//
// The view shows the picture of the movie's first enabled picture track at
// the movie's current time (black where the movie has none), decoded on the
// frame reader's thread, and gives its component a turn 30 times a second.
// The bar holds, left to right, the play/stop button, the step buttons, the
// position slider, the speaker button (mute) and the custom button; each
// hands its action to the component. The children carry the component IDs
// "play", "stepBack", "stepForward", "position", "speaker" and "custom".
// UI thread only.
#pragma once

#include "SMovieFrameReader.h"
#include "SMovieMedia.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SMovieControllerComponent;

class SMovieControllerView : public juce::Component, private juce::Timer {
public:
    explicit SMovieControllerView(SMovieControllerComponent& owner);
    ~SMovieControllerView() override;

    // Follows the movie's time: asks for the picture there, takes what the
    // reader has and repaints when it changed.
    void Refresh();
    // The picture shown, and the file time it shows (-1 for none).
    const juce::Image& GetPicture() const { return m_Picture; }
    int64_t GetPictureTick() const { return m_PictureTick; }
    // Whether the picture shown is the one for the movie's current time
    // (within `tolerance` ticks of it, for a movie that plays).
    bool IsCurrent(int64_t tolerance = 0) const;

    void paint(juce::Graphics& g) override;

private:
    void timerCallback() override;
    // Where the picture at the movie's time comes from; false for none.
    bool PictureSource(SMovieFrameReader::Question& question) const;

    SMovieControllerComponent& m_Owner;
    SMovieFrameReader m_Reader;
    juce::Image m_Picture;
    int64_t m_PictureTick = -1;
    SMovieFrameReader::Question m_Shown;
    bool m_Blank = true;
};

class SMovieControlBar : public juce::Component, private juce::Button::Listener, private juce::Slider::Listener {
public:
    explicit SMovieControlBar(SMovieControllerComponent& owner);
    ~SMovieControlBar() override;

    // Shows the component's state: playing or not, the time, which buttons.
    void Update();
    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    class Glyph;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;

    SMovieControllerComponent& m_Owner;
    std::unique_ptr<Glyph> m_Play, m_StepBack, m_StepForward, m_Speaker, m_Custom;
    juce::Slider m_Position;
    short m_VolumeBeforeMute = 256;
    bool m_Updating = false;
};
