// SVUMeterComponent: the main window's "VU Meter" panel: a stereo level
// meter with held peaks, a dB scale and the volume fader of the focused
// player.
//
// Every tick of the application timer (UpdateLevels) it shows the output of
// what plays: the active document's engine, else the store's preview
// player, else the bars fall by 0.025 a tick. A peak is held 30 ticks (3 s)
// and then falls by 0.025 a tick. Levels are display units: the square root
// of the linear amplitude, 0 to 1.
//
// The fader's position is the display scale of SVolumeConv (gain = position
// squared); moving it sets the focused player's volume through the control
// bar; SetVolume moves it without telling anyone.
//
// Owns its children. Interface thread only.
#pragma once

#include "SFocusable.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SVUMeterComponent : public juce::Component, public juce::Slider::Listener, public SFocusable {
public:
    static constexpr unsigned kPeakHoldTicks = 30;
    static constexpr float kFallPerTick = 0.025f;

    // What the store panel offers the meter: whether its preview plays and
    // the preview's two channel levels (linear amplitudes).
    class PreviewSource {
    public:
        virtual ~PreviewSource() = default;
        virtual bool IsPreviewPlaying() = 0;
        virtual void GetMeterLevels(float& left, float& right) = 0;
    };

    SVUMeterComponent();
    ~SVUMeterComponent() override;

    void UpdateLevels();
    // Sets both levels from linear amplitudes (clamped to 0..1), raising a
    // peak below the new level.
    void SetLevels(float left, float right);
    void SetVolume(float position);

    float GetLevel(int channel) const { return channel == 0 ? m_LevelLeft : m_LevelRight; }
    float GetPeak(int channel) const { return channel == 0 ? m_PeakLeft : m_PeakRight; }
    float GetVolume() const { return float(m_Fader.getValue()); }
    juce::Slider& GetFader() { return m_Fader; }
    // The read-out under the fader for a fader position: the gain in dB with
    // one decimal, or "-∞" at -100 dB and below.
    static juce::String VolumeText(float position);

    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void resized() override;
    void paint(juce::Graphics& g) override;
    void OnFocusGained() override {}
    void OnFocusLost() override {}

private:
    bool ReadDocumentLevels(float& left, float& right);
    bool ReadPreviewLevels(float& left, float& right);

    juce::Image m_MeterImage;
    float m_LevelLeft = 0.0f;
    float m_LevelRight = 0.0f;
    float m_PeakLeft = 0.0f;
    float m_PeakRight = 0.0f;
    unsigned m_HoldLeft = 0;
    unsigned m_HoldRight = 0;
    juce::DrawableRectangle m_TitleBand;
    juce::Label m_Title;
    juce::Slider m_Fader;
};
