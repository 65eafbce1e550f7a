// SSelectionInfoMixElementDlg: the inspector's page of a single mood point
// (a mix change point of a cue): the cue's name, the choice of the cue's
// mixes or a custom mix, the level of each layer (SLayerMixTable) and the
// time over which the mood changes into the next one. Each change is one
// undo step of the document's command controller; filling the page issues
// nothing.
//
// Custom levels belong to the mood point shown: they start from its own
// levels, follow the layer table's edits and are replaced by the levels of
// a mix chosen for it, so that choosing the custom entry never applies the
// levels made for another mood point (of perhaps another cue).
//
// The mood point and the document are not owned. Interface thread only.
#pragma once

#include "SLayerMix.h"
#include "SLayerMixTable.h"
#include "SParamBase.h"
#include "SProjectData.h"
#include "STimeLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SMixParam;
class STNRProjectController;

class SSelectionInfoMixElementDlg : public juce::Component,
                                    public juce::ComboBox::Listener,
                                    public juce::Slider::Listener,
                                    public SLayerMixTable::Listener,
                                    public STimeLabel::Listener {
public:
    SSelectionInfoMixElementDlg();
    ~SSelectionInfoMixElementDlg() override;

    // Shows the mood point of the document.
    void SetMixParam(const SConstParamPtr& point, STNRProjectController* document);
    // Forgets the mood point and the document; the custom entry is dropped
    // from the next list.
    void Reset();

    SMixParam* GetMixParam() const { return m_pMixParam; }
    int GetCustomEntryId() const { return m_CustomEntryId; }
    const juce::String& GetCustomEntryText() const { return m_CustomEntryText; }
    const SLayerMix& GetCustomLevels() const { return m_CustomLevels; }

    juce::Label& GetCueNameLabel() { return m_CueName; }
    juce::ComboBox& GetMoodChoice() { return m_Mood; }
    SLayerMixTable& GetLayerTable() { return m_Table; }
    juce::Label& GetTransitionLabel() { return m_TransitionLabel; }
    juce::Slider& GetTransitionSlider() { return m_Transition; }
    STimeLabel& GetTransitionField() { return m_TransitionField; }

    void resized() override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void LayerMixChanged(juce::Slider* slider) override;
    void OnTimeLabelEdited(STimeLabel* label, const STime& time) override;

private:
    bool IssueTransition(const STime& time);

    SConstParamPtr m_pPoint;
    STNRProjectController* m_pDocument = nullptr;
    SMixParam* m_pMixParam = nullptr;
    std::vector<SLayerMix> m_Mixes;
    int m_CustomEntryId = -1;
    juce::String m_CustomEntryText{"Custom"};
    SLayerMix m_CustomLevels;

    juce::Label m_CueCaption{{}, "Timeline Cue:"};
    juce::Label m_CueName;
    std::unique_ptr<juce::Drawable> m_pMoodIcon;
    juce::Label m_MoodLabel{{}, "Mood"};
    juce::ComboBox m_Mood;
    SLayerMixTable m_Table{this};
    juce::Label m_TransitionLabel{{}, "Transition Time"};
    juce::Slider m_Transition;
    STimeLabel m_TransitionField;
};
