// SExportDlg: the export dialog, in which the user edits the settings of an
// export of the soundtrack, the soundtrack with the reference video, the
// selection, each track, each layer or each selected block: what is exported,
// the sound format, the file type and, when the caller offers them, the
// markers written for a video editor. A details text tells what the settings
// would write.
//
// The settings are edited in place while the dialog runs: every choice is in
// the caller's record at once, also when the user then cancels. Show answers
// Export (1) or Cancelled (0, also for the window's close button; Escape does
// nothing; Return exports).
//
// Children carry component IDs for tests and scripted runs: "exportType",
// "quality", "details", "exportMarkers", "markerResolution", "markerTarget",
// "fileType", "cancel", "export" and the captions "exportCaption",
// "soundFormatCaption", "markersCaption", "forCaption", "fileTypeCaption".
//
// Lives on its caller's stack for one modal run; user-interface thread only.
#pragma once

#include "SExportSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SExportController;
class SProjectData;
class SStringPak;

class SExportDlg : public juce::Component, public juce::Button::Listener, public juce::ComboBox::Listener {
public:
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 241;
    static constexpr int kHeightWithMarkers = 271;

    SExportDlg();
    ~SExportDlg() override;

    void SetExportController(SExportController* controller) { m_pController = controller; }
    void SetExportSettings(SExportSettings* settings) { m_pSettings = settings; }
    void SetProjectData(SProjectData* project) { m_pProject = project; }
    void SetHaveVideo(bool haveVideo) { m_bHaveVideo = haveVideo; }
    // Shows the marker row (and makes room for it) or hides it.
    void SetShowMarkersUI(bool show);

    // Loads the settings into the controls and runs the dialog modally.
    ExportBoxResult Show();

    void resized() override;
    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

private:
    void InitializeOptions();
    void EnableExportTypeOptions();
    void EnableMarkersUI(bool enable);
    void ShowMarkersUI(bool show);
    void SetDetailInfo();
    void OnExportTypeChanged();
    void OnQualityChanged();
    void OnFileTypeChanged();
    void OnMarkerResolutionChanged();
    void OnMarkerTargetChanged();
    void OnMarkersExportChanged();
    void OnExportClicked();

    std::unique_ptr<SStringPak> m_pStrings;
    SExportController* m_pController = nullptr;
    SExportSettings* m_pSettings = nullptr;
    SProjectData* m_pProject = nullptr;
    bool m_bHaveVideo = false;
    bool m_bShowMarkersUI = false;

    juce::Label m_ExportCaption;
    juce::ComboBox m_ExportType;
    juce::Label m_SoundFormatCaption;
    juce::ComboBox m_Quality;
    juce::TextEditor m_Details;
    juce::DrawableButton m_ExportMarkers{"Export Markers", juce::DrawableButton::ImageFitted};
    juce::Label m_MarkersCaption;
    juce::ComboBox m_MarkerResolution;
    juce::Label m_ForCaption;
    juce::ComboBox m_MarkerTarget;
    juce::Label m_FileTypeCaption;
    juce::ComboBox m_FileType;
    juce::TextButton m_Cancel;
    juce::TextButton m_Export;

    JUCE_DECLARE_NON_COPYABLE(SExportDlg)
};
