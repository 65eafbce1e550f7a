// SSelectionInfoVantrelBlockDlg: the timeline page of a single library cue on
// the timeline (a vantrel element): its name, the version (variation) of the
// arrangement with the custom one, the mood (one mix for the whole element,
// or an entry that stands for several mood points), timing control, the
// section of the focused slot and its protection. A placeholder (no audio)
// offers only "Select Music", which opens the music search for its range.
//
// Each change is one command of the document's command controller (timing
// control and protect make no undo step); filling the page issues nothing.
// Element and document are not owned. Interface thread only.
#pragma once

#include "SElementBase.h"
#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SSeqElementVantrel;
class STNRProjectController;

class SSelectionInfoVantrelBlockDlg : public juce::Component,
                                      public juce::Button::Listener,
                                      public juce::ComboBox::Listener {
public:
    SSelectionInfoVantrelBlockDlg();
    ~SSelectionInfoVantrelBlockDlg() override;

    // Shows a vantrel element; anything else, or no document, leaves the
    // controls as they were.
    void SetElement(SElementBase* element, STNRProjectController* document);
    void ClearElement() { m_pElement = nullptr; }
    SSeqElementVantrel* GetElement() const { return m_pElement; }
    void UpdateTimingControls();

    int GetSeveralMoodsId() const { return m_SeveralMoodsId; }

    juce::Label& GetCueNameLabel() { return m_CueName; }
    juce::ComboBox& GetVariationChoice() { return m_Variation; }
    juce::ComboBox& GetMoodChoice() { return m_Mood; }
    juce::ComboBox& GetSectionChoice() { return m_Section; }
    juce::TextButton& GetSelectMusicButton() { return m_SelectMusic; }
    juce::DrawableButton& GetTimingControlBox() { return m_TimingControl; }
    juce::DrawableButton& GetProtectBox() { return m_Protect; }
    juce::Label& GetProtectLabel() { return m_ProtectLabel; }

    void resized() override;
    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

private:
    void MoodChosen();
    void ShowMood(bool show);
    void ShowTimingControls(bool show);

    std::unique_ptr<SStringPak> m_pStrings;
    SSeqElementVantrel* m_pElement = nullptr;
    STNRProjectController* m_pDocument = nullptr;
    int m_SeveralMoodsId = 0;
    int m_LastMoodId = 0;

    juce::Label m_CueCaption{{}, "Timeline Cue:"};
    juce::Label m_CueName{{}, "Cue name here"};
    juce::Label m_VariationLabel{{}, "Variation"};
    juce::ComboBox m_Variation;
    std::unique_ptr<juce::Drawable> m_pMoodIcon;
    juce::Label m_MoodLabel{{}, "Mood"};
    juce::ComboBox m_Mood;
    juce::TextButton m_SelectMusic{"Select Music"};
    juce::DrawableButton m_TimingControl{"Timing Control", juce::DrawableButton::ImageFitted};
    juce::Label m_TimingLabel{{}, "Timing Control"};
    juce::Label m_SectionLabel{{}, "Section Keyframe"};
    juce::ComboBox m_Section;
    juce::DrawableButton m_Protect{"Protect", juce::DrawableButton::ImageFitted};
    juce::Label m_ProtectLabel{{}, "Protect"};
    bool m_bSectionFrameShown = true;
};
