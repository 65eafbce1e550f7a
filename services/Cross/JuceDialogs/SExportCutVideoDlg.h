// SExportCutVideoDlg: the dialog of a cut-video export: which markers are
// written and for which video editor, whether only the selection is exported,
// and the sound format and file type of the audio. The marker list of the
// Avid editor goes beside a file whose format it does not describe, so that
// target disables the four file options (the settings keep their values).
//
// The settings are edited in place while the dialog runs; only Export sets
// their export-markers flag. Show answers Export (1) or Cancelled (0, also for
// the window's close button; Escape does nothing; Return exports).
//
// Children carry component IDs for tests and scripted runs:
// "markerResolution", "markerTarget", "onlySelected", "quality", "fileType",
// "cancel", "export" and the captions "markersCaption", "forCaption",
// "onlySelectedCaption", "soundFormatCaption", "fileTypeCaption".
//
// Lives on its caller's stack for one modal run; user-interface thread only.
#pragma once

#include "SExportSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SExportController;
class SProjectData;
class SStringPak;

class SExportCutVideoDlg : public juce::Component, public juce::Button::Listener, public juce::ComboBox::Listener {
public:
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 205;

    SExportCutVideoDlg();
    ~SExportCutVideoDlg() override;

    void SetExportController(SExportController* controller) { m_pController = controller; }
    void SetExportSettings(SExportSettings* settings) { m_pSettings = settings; }
    void SetProjectData(SProjectData* project) { m_pProject = project; }

    // Loads the settings into the controls and runs the dialog modally.
    ExportBoxResult Show();

    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    // Whether the audio's format and file type matter for the target: not
    // for the Avid marker list, nor for a target this system does not know.
    static bool ShouldEnableFileOptions(int32_t target);

private:
    void InitializeOptions();
    void EnableFileOptions(bool enable);
    void OnMarkerTargetChanged();
    void OnMarkerResolutionChanged();
    void OnQualityChanged();
    void OnFileTypeChanged();
    void OnOnlySelectedClicked();
    void OnExportClicked();
    void OnCancelClicked();

    std::unique_ptr<SStringPak> m_pStrings;
    SExportController* m_pController = nullptr;
    SExportSettings* m_pSettings = nullptr;
    SProjectData* m_pProject = nullptr;

    juce::Label m_MarkersCaption;
    juce::ComboBox m_MarkerResolution;
    juce::Label m_ForCaption;
    juce::ComboBox m_MarkerTarget;
    juce::DrawableButton m_OnlySelected{"Only Selected", juce::DrawableButton::ImageFitted};
    juce::Label m_OnlySelectedCaption;
    juce::Label m_SoundFormatCaption;
    juce::ComboBox m_Quality;
    juce::Label m_FileTypeCaption;
    juce::ComboBox m_FileType;
    juce::TextButton m_Cancel;
    juce::TextButton m_Export;

    JUCE_DECLARE_NON_COPYABLE(SExportCutVideoDlg)
};
