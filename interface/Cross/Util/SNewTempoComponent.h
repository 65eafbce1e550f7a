// SNewTempoComponent: the new-tempo form (375 x 263) over a stretch model
// (SSoundStretchDlgBase, not owned): the original tempo and ratio beside
// editors of the new tempo and ratio, a fixed information text on the allowed
// range, the pitch change in semitones, "Cancel" and "Save New Tempo".
//
// Leaving an editor (Return or focus lost) stores its value in the model,
// which clamps it into 80 % ... 120 %; the editor shows the clamped value when
// it was out of range, and the other editor follows. The ratio editor takes
// digits, a leading minus and one point only: any other text is put back to
// the last valid one. Children carry component IDs for tests and scripted
// runs: "originalTempo", "tempo", "originalRatio", "ratio", "info", "pitch",
// "cancel", "save".
//
// User-interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SSoundStretchDlgBase;

class SNewTempoComponent : public juce::Component,
                           public juce::TextEditor::Listener,
                           public juce::ComboBox::Listener,
                           public juce::Button::Listener {
public:
    static constexpr int kWidth = 375;
    static constexpr int kHeight = 263;

    explicit SNewTempoComponent(SSoundStretchDlgBase* model);
    ~SNewTempoComponent() override;

    // Runs the form in a modal window titled "New Tempo - " and the model's
    // title; true when it ended through "Save New Tempo" (Escape and the
    // close button cancel). The tempo field (the ratio field where the tempo
    // cannot be changed) has the keyboard, its text selected.
    bool ShowModal(juce::Component* parent = nullptr);

    void SetInfoText(const juce::String& text) { m_Info.setText(text, juce::dontSendNotification); }
    void SetOriginalBPM(const juce::String& text) { m_OriginalTempo.setText(text, juce::dontSendNotification); }
    void SetOriginalRatio(const juce::String& text) { m_OriginalRatio.setText(text, juce::dontSendNotification); }
    void SetStretchBPM(const juce::String& text) { m_Tempo.setText(text, false); }
    void SetStretchRatio(const juce::String& text);
    int GetStretchBPM() const { return m_Tempo.getText().getIntValue(); }
    float GetStretchRatio() const { return m_Ratio.getText().getFloatValue(); }
    int GetPitchSelection() const { return m_Pitch.getSelectedId() - 7; }

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;

    // Whether a text may stand in the ratio editor: digits, a minus in the
    // first place only, at most one point.
    static bool IsRatioText(const juce::String& text);

private:
    void EditorLeft(juce::TextEditor& editor);
    void EndModal(int result);

    SSoundStretchDlgBase* m_pModel;
    juce::String m_LastValidRatio;
    juce::Label m_OriginalCaption;
    juce::Label m_StretchCaption;
    juce::Label m_BPMCaption;
    juce::Label m_RatioCaption;
    juce::Label m_OriginalTempo;
    juce::TextEditor m_Tempo;
    juce::Label m_OriginalRatio;
    juce::TextEditor m_Ratio;
    juce::Label m_Info;
    juce::DrawableRectangle m_Separator;
    juce::Label m_PitchCaption;
    juce::ComboBox m_Pitch;
    juce::TextButton m_Cancel;
    juce::TextButton m_Save;

    JUCE_DECLARE_NON_COPYABLE(SNewTempoComponent)
};
