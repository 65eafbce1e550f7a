// SPrefsExport: the preferences page of the two settings that shape exported
// audio files: whether the project is embedded in exported WAV and AIFF files
// (machine-wide, "embed_project_data_in_exported_files") and the naming
// template of the files written for segments of the soundtrack (per user,
// "export_template_string"; empty stands for the default template).
//
// While the template is edited a live sample of the resulting name shows
// below it; the template is stored only when the edit ends (Return or the
// field losing the keyboard focus), and only when it differs from the stored
// one. An edit that ends empty restores and stores the default template.
//
// User-interface thread only.
#pragma once

#include "SExportFileSegmentNaming.h"
#include "SPrefsPanelBase.h"
#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SPrefsExport : public SPrefsPanelBase, public juce::Button::Listener, public juce::TextEditor::Listener {
public:
    SPrefsExport();
    ~SPrefsExport() override;

    void PanelDisplayed() override;

    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    void OnEnableVantrelRecallCheck();
    void OnNamingChanged();
    void OnNamingDone();
    void OnSetToDefaultButton();
    void DisplayExportFormat();

    juce::Button& GetEmbedBox() { return m_Embed; }
    juce::TextEditor& GetTemplateEditor() { return m_Template; }
    juce::Button& GetDefaultButton() { return m_Default; }
    juce::Label& GetSampleLabel() { return m_Sample; }

private:
    std::unique_ptr<SStringPak> m_pStrings;
    SExportFileSegmentNaming m_Naming{SString()};
    juce::Label m_Heading1;
    juce::Label m_RecallInfo;
    juce::DrawableButton m_Embed{"Enable", juce::DrawableButton::ImageFitted};
    juce::Label m_EmbedLabel;
    juce::Label m_Heading2;
    juce::Label m_TemplateHeading;
    juce::TextEditor m_Template;
    juce::TextButton m_Default;
    juce::Label m_Sample;
    juce::Label m_LegendHeading;
    juce::Label m_LegendTags1, m_LegendNames1, m_LegendTags2, m_LegendNames2;
};
