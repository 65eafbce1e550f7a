// SPrefsPlugin: the preferences page of the video-editor hosts whose plug-in
// hands music to the program: for each host, where exported music goes
// (beside the host's project, asked each time, or always one folder), its
// sample rate and its file type. One set of per-user values per host
// ("PremPro_...", "AfterEffects_...", "SonyVegas_..."); the Studio host has
// none and shows "No Settings". The chosen host is "AppLink_Selected_Option".
//
// Every change is stored at once for the selected host only; every display,
// host change and activation of a host plug-in (message 45) reloads the held
// values from that host's settings, so one host's values never leak into
// another's. Values out of range show as their defaults without being written
// back.
//
// User-interface thread only; broadcasts are delivered there too.
#pragma once

#include "SExportSettings.h"
#include "SFileSpec.h"
#include "SPluginManagerSubBase.h"
#include "SPrefsPanelBase.h"
#include "SProjectMessageListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Where the music exported for a host goes.
enum eExportFolderType : int32_t { kExportFolderProject = 0, kExportFolderAsk = 1, kExportFolderAlwaysUse = 2 };

class SPrefsPlugin : public SPrefsPanelBase,
                     public SProjectMessageListener,
                     public juce::Button::Listener,
                     public juce::ComboBox::Listener {
public:
    SPrefsPlugin();
    ~SPrefsPlugin() override;

    void PanelDisplayed() override;
    void LoadFromPrefs();

    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;

    void OnHostChanged();
    void OnBnClickedProjectFolder();
    void OnBnClickedAlwaysAsk();
    void OnBnClickedAlwaysUse();
    void OnBnClickedBrowse();
    void OnQualityChanged();
    void OnFileTypeChanged();

    void SetLearnMoreURL();
    void ShowFolderPage();
    void ShowNonePage();
    void SelectFolderOption(eExportFolderType option);
    void EnableBrowse(bool enable);
    void SaveFolderOptionToPrefs();

    static void ValidatePluginEnum(ePlugInType& host);
    static void ValidateFolderEnum(eExportFolderType& option);
    static void ValidateQualityEnum(ExportQuality& quality);
    static void ValidateFileTypeEnum(ExportFileType& type);
    // The page id of the host's web page about its plug-in; empty for other hosts.
    static const char* PageIdOfHost(ePlugInType host);

    ePlugInType GetHost() const { return m_Host; }
    juce::ComboBox& GetHostMenu() { return m_HostMenu; }
    juce::HyperlinkButton& GetLearnMoreLink() { return m_LearnMore; }
    juce::Component& GetFolderGroup() { return m_FolderGroup; }
    juce::Component& GetNoneGroup() { return m_NoneGroup; }
    juce::Component& GetExportSettingsGroup() { return m_ExportGroup; }
    juce::Button& GetProjectFolderButton() { return m_ProjectFolder; }
    juce::Button& GetAlwaysAskButton() { return m_AlwaysAsk; }
    juce::Button& GetAlwaysUseButton() { return m_AlwaysUse; }
    juce::TextEditor& GetExportFolderField() { return m_FolderField; }
    juce::Button& GetChooseButton() { return m_Choose; }
    juce::ComboBox& GetSoundFormatMenu() { return m_SoundFormat; }
    juce::ComboBox& GetFileTypeMenu() { return m_FileType; }

protected:
    bool OnPluginActivated(long host) override;

private:
    bool HostHasSettings() const;
    void AddRadio(juce::DrawableButton& button, juce::Label& label, const char* text, int y);

    ePlugInType m_Host = kPlugInPremierePro;
    eExportFolderType m_FolderOption = kExportFolderProject;
    SFileSpec m_ExportFolder;
    ExportQuality m_SoundFormat48 = kExportQuality48k;
    ExportFileType m_FileTypeValue = kExportFileWAV;

    juce::Label m_HostLabel;
    juce::ComboBox m_HostMenu;
    juce::HyperlinkButton m_LearnMore;
    juce::Component m_FolderGroup, m_NoneGroup, m_ExportGroup;
    juce::Label m_FolderHeading;
    juce::DrawableButton m_ProjectFolder{"Project Folder", juce::DrawableButton::ImageFitted};
    juce::Label m_ProjectFolderLabel;
    juce::DrawableButton m_AlwaysAsk{"Always Ask", juce::DrawableButton::ImageFitted};
    juce::Label m_AlwaysAskLabel;
    juce::DrawableButton m_AlwaysUse{"Always Use", juce::DrawableButton::ImageFitted};
    juce::Label m_AlwaysUseLabel;
    juce::TextEditor m_FolderField;
    juce::TextButton m_Choose{"Choose..."};
    juce::Label m_NoSettings;
    juce::Label m_ExportHeading;
    juce::Label m_SoundFormatLabel;
    juce::ComboBox m_SoundFormat;
    juce::Label m_FileTypeLabel;
    juce::ComboBox m_FileType;
};
