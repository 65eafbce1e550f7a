// The small animated busy picture: cycles through the twelve busy frames
// twelve times a second while started. A frame whose picture could not be
// loaded paints nothing. UI thread only; the timer runs on the message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class SBusyIcon : public juce::Component, private juce::Timer {
public:
    static constexpr int kFrameCount = 12;

    SBusyIcon();
    ~SBusyIcon() override;

    void Start();
    void Stop();
    bool IsAnimating() const { return m_Animating; }
    // The frame shown next paint (0 .. 11).
    int GetFrameIndex() const { return m_FrameIndex; }

    void paint(juce::Graphics& g) override;
    // One animation step: the next frame, wrapping after the twelfth.
    void timerCallback() override;

private:
    std::array<std::unique_ptr<juce::Drawable>, kFrameCount> m_Frames;
    int m_FrameIndex = 0;
    bool m_Animating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SBusyIcon)
};
