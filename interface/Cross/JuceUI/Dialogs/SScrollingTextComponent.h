// SScrollingTextComponent: a small view whose text label, after a start delay,
// moves up half a pixel per tick (at speed 15) until the text's bottom meets
// the view's bottom. A text no taller than the view stops after one step; a
// negative delay never starts moving.
//
// User-interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SScrollingTextComponent : public juce::Component, private juce::Timer {
public:
    static constexpr int kTickMs = 33;

    SScrollingTextComponent() = default;
    ~SScrollingTextComponent() override { stopTimer(); }

    // Speed is in pixels per 30 ticks; delay in seconds (below 0: no scrolling).
    void StartScrolling(const juce::String& text, int speed, float delay, int textHeight);
    virtual void SetScrollText(const juce::String& text, int textHeight, int width, int height);

    const juce::Label& GetLabel() const { return m_Label; }
    float GetOffset() const { return m_Offset; }
    float GetEndOffset() const { return m_EndOffset; }
    bool IsScrolling() const { return isTimerRunning(); }
    // One tick of the timer, as the timer runs it.
    void Tick() { timerCallback(); }

private:
    void timerCallback() override;

    juce::Label m_Label;
    float m_Delay = 0.0f;
    float m_Offset = 0.0f;
    float m_Step = 0.0f;
    float m_EndOffset = 0.0f;
};
