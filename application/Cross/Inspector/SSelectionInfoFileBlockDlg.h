// SSelectionInfoFileBlockDlg: the timeline page of a single file element (an
// audio file of the user's on the timeline): its name, whether the source is
// trimmed at the start and the end with the two clip times, and its
// cross-fade point and length. Each change is one step of the document's
// command controller; filling the page issues nothing. The clip times are
// editable only while their trim flag is set; the cross-fade controls only
// while both are.
//
// Element and document are not owned. Interface thread only.
#pragma once

#include "SElementBase.h"
#include "STimeLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SSeqElementFile;
class STNRProjectController;

class SSelectionInfoFileBlockDlg : public juce::Component,
                                   public juce::Button::Listener,
                                   public juce::Slider::Listener,
                                   public STimeLabel::Listener {
public:
    SSelectionInfoFileBlockDlg();
    ~SSelectionInfoFileBlockDlg() override;

    // Shows a file element; anything else, or no document, leaves the
    // controls as they were.
    void SetElement(SElementBase* element, STNRProjectController* document);
    void ClearElement() { m_pElement = nullptr; }
    SSeqElementFile* GetElement() const { return m_pElement; }

    juce::Label& GetNameLabel() { return m_Name; }
    juce::DrawableButton& GetBeginningBox() { return m_Beginning; }
    juce::DrawableButton& GetEndingBox() { return m_Ending; }
    STimeLabel& GetClipStartField() { return m_ClipStart; }
    STimeLabel& GetClipEndField() { return m_ClipEnd; }
    juce::Slider& GetCrossfadePointSlider() { return m_PointSlider; }
    juce::Slider& GetCrossfadeLengthSlider() { return m_LengthSlider; }
    STimeLabel& GetCrossfadePointField() { return m_PointField; }
    STimeLabel& GetCrossfadeLengthField() { return m_LengthField; }

    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void OnTimeLabelEdited(STimeLabel* label, const STime& t) override;

private:
    // The element as its track holds it (the commands take shared pointers).
    SElementPtr SharedElement() const;

    SSeqElementFile* m_pElement = nullptr;
    STNRProjectController* m_pDocument = nullptr;

    juce::Label m_Name{{}, "File name"};
    juce::DrawableButton m_Beginning{"Beginning", juce::DrawableButton::ImageFitted};
    juce::Label m_BeginningLabel{{}, "Beginning"};
    STimeLabel m_ClipStart;
    juce::DrawableButton m_Ending{"Ending", juce::DrawableButton::ImageFitted};
    juce::Label m_EndingLabel{{}, "Ending"};
    STimeLabel m_ClipEnd;
    juce::Label m_PointLabel{{}, "Crossfade Point"};
    juce::Slider m_PointSlider;
    STimeLabel m_PointField;
    juce::Label m_LengthLabel{{}, "Crossfade Length"};
    juce::Slider m_LengthSlider;
    STimeLabel m_LengthField;
};
