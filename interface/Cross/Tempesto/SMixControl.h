// SMixControl: the panel of layer sliders of the previewed cue: one label and
// one slider per layer of the cue's mix (at least room for five rows), each
// slider on the volume fader's display scale (1 ... 141, 100 unity). A slider
// moved to another level changes the copy of the mix the panel keeps and hands
// it to the controller at once (SetCustomMixInfo), so the preview plays it;
// the window reads GetMix afterwards when IsMixChanged.
//
// The controller is not owned and must outlive the panel. Without a
// previewed multi-layer mix the panel is empty. User-interface thread only.
#pragma once

#include "SLayerMix.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class STempestoController;

class SMixControl : public juce::Component, public juce::Slider::Listener {
public:
    static constexpr int kWidth = 300;
    static constexpr int kRowHeight = 20;
    static constexpr uint32_t kMinRows = 5;

    explicit SMixControl(STempestoController* controller);
    ~SMixControl() override;

    SLayerMix GetMix() const { return m_Mix; }
    bool IsMixChanged() const { return m_bMixChanged; }

    void sliderValueChanged(juce::Slider* slider) override;

private:
    STempestoController* m_pController;
    SLayerMix m_Mix;
    bool m_bMixChanged = false;
    std::vector<std::unique_ptr<juce::Label>> m_Labels;
    std::vector<std::unique_ptr<juce::Slider>> m_Sliders;

    JUCE_DECLARE_NON_COPYABLE(SMixControl)
};
