// SSelectionInfoPropDlg: the strip at the bottom of the inspector's timeline
// page that shows and edits the timing of the selection: fade-in and fade-out
// of a single element, and the start and length of an element, a marker, a
// mood point or a multiple selection. Every edit is one named step of the
// document's command controller; the strip never changes the model itself,
// and filling it issues nothing. Sliders issue their command once, when the
// mouse is released; a time equal to the model's issues nothing.
//
// Times are seconds. The document is not owned. Interface thread only.
#pragma once

#include "SElementBase.h"
#include "SProjectData.h"
#include "STimeLabel.h"
#include "SVantrelFitAhead.h"

#include <juce_gui_basics/juce_gui_basics.h>

class STNRProjectController;

class SSelectionInfoPropDlg : public juce::Component, public juce::Slider::Listener, public STimeLabel::Listener {
public:
    SSelectionInfoPropDlg();
    ~SSelectionInfoPropDlg() override;

    // Shows an element (an empty one resets the strip); Start and Length are
    // editable with the flag (a marker's length never).
    void SetElement(const SElementPtr& element, STNRProjectController* document, bool editable);
    // Shows a mood point (an empty one resets the strip).
    void SetMixParam(const SConstParamPtr& point, STNRProjectController* document, bool editable);
    // Forgets element and mood point; Start and Length read-only and 0.
    void Reset();
    void ShowFades(bool show);
    // Start and length of a multiple selection, both read-only.
    void SetStartAndLength(const STime& start, const STime& length);

    const SElementPtr& GetElement() const { return m_pElement; }
    const SConstParamPtr& GetMixParam() const { return m_pMix; }
    bool AreFadesShown() const { return m_FadeInSlider.isVisible(); }

    juce::Slider& GetFadeInSlider() { return m_FadeInSlider; }
    juce::Slider& GetFadeOutSlider() { return m_FadeOutSlider; }
    STimeLabel& GetFadeInField() { return m_FadeInField; }
    STimeLabel& GetFadeOutField() { return m_FadeOutField; }
    STimeLabel& GetStartField() { return m_StartField; }
    STimeLabel& GetLengthField() { return m_LengthField; }

    void resized() override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void OnTimeLabelEdited(STimeLabel* label, const STime& t) override;

private:
    void SetFadeRange(const STime& maximum);

    SElementPtr m_pElement;
    SConstParamPtr m_pMix;
    STNRProjectController* m_pDocument = nullptr;

    juce::Label m_FadeInLabel{{}, "Fade In"};
    juce::Slider m_FadeInSlider;
    STimeLabel m_FadeInField;
    juce::Label m_FadeOutLabel{{}, "Fade Out"};
    juce::Slider m_FadeOutSlider;
    STimeLabel m_FadeOutField;
    juce::Label m_StartLabel{{}, "Start"};
    STimeLabel m_StartField;
    juce::Label m_LengthLabel{{}, "Length"};
    STimeLabel m_LengthField;
    // The fit of a typed length; goes first, with a request that waits.
    SVantrelFitAhead m_FitAhead;
};
