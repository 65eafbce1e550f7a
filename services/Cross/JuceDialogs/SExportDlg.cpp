/*
 * Runs the general export dialog and keeps the caller's settings, the controls and a details text
 * in step. The constructor creates the controls with defaults, and resized places the bottom row
 * from the current height, which SetShowMarkersUI changes. Show loads the settings, replaces an
 * export type that is not available, refreshes the details and then enters the modal loop. From
 * there the JUCE callbacks lead to small handlers that store one choice each in the shared
 * settings. Setters, SetShowMarkersUI among them, have to be called before Show, since loading
 * reads what they stored.
 */
#include "SExportDlg.h"

#include "SAppInfo.h"
#include "SColorScheme.h"
#include "SExportController.h"
#include "SExportDlgControls.h"
#include "SProjectData.h"
#include "SStringPak.h"
#include "SText.h"

using namespace SExportDlgControls;

namespace {
// The items of the export type box: the export type plus one.
constexpr int kItemFullSoundtrack = kExportTypeFullSoundtrack + 1;
constexpr int kItemSoundtrackAndVideo = kExportTypeSoundtrackAndVideo + 1;
constexpr int kItemSelection = kExportTypeCurrentSelection + 1;
constexpr int kItemSelectedBlocks = kExportTypeSelectedBlocks + 1;
} // namespace

SExportDlg::SExportDlg() : m_pStrings(SText::Get()->GetStringPak("Cross\\SequenceMgr\\SExportDlg"))
{
    const SStringPak& strings = *m_pStrings;
    SetUpLabel(*this, m_ExportCaption, "exportCaption", strings.GetJuceString("TEXT_EXPORT"), {10, 12, 70, 18});
    SetUpComboBox(*this, m_ExportType, "exportType", {80, 10, 300, 22}, this);
    m_ExportType.addItem(strings.GetJuceString("COMBO_COMPLETE_SOUNTRACK"), kItemFullSoundtrack);
    m_ExportType.addItem(strings.GetJuceString("COMBO_MOVIE_AND_SOUNDTRACK"), kItemSoundtrackAndVideo);
    m_ExportType.addItem(strings.GetJuceString("COMBO_CURRENT_SELECTION"), kItemSelection);
    m_ExportType.addSeparator();
    m_ExportType.addItem(strings.GetJuceString("COMBO_EACH_TRACK_INTO_FILE"), kExportTypeEachTrack + 1);
    m_ExportType.addItem(strings.GetJuceString("COMBO_LAYERS_INTO_SEPARATE_FILES"), kExportTypeLayers + 1);
    m_ExportType.addItem(strings.GetJuceString("COMBO_SELECTED_BLOCKS_INTO_SEPARATE_FILES"), kItemSelectedBlocks);
    // The choice that stands when no settings are given; with settings, InitializeOptions replaces
    // it.
    m_ExportType.setSelectedId(kItemFullSoundtrack, juce::dontSendNotification);

    SetUpLabel(*this, m_SoundFormatCaption, "soundFormatCaption", strings.GetJuceString("TEXT_SOUND_FORMAT"),
               {20, 45, 120, 18});
    SetUpComboBox(*this, m_Quality, "quality", {140, 43, 240, 22}, this);
    FillQualities(m_Quality, strings);

    m_Details.setComponentID("details");
    m_Details.setReadOnly(true);
    m_Details.setMultiLine(true, true);
    // A placeholder that SetDetailInfo replaces once both settings and controller are set.
    m_Details.setText("Export details...", false);
    m_Details.setBounds(20, 70, 460, 110);
    addAndMakeVisible(m_Details);

    SetUpCheckBox(*this, m_ExportMarkers, "exportMarkers", {20, 210, 16, 16}, this);
    SetUpLabel(*this, m_MarkersCaption, "markersCaption", strings.GetJuceString("TEXT_MARKERS"), {36, 209, 120, 18});
    SetUpComboBox(*this, m_MarkerResolution, "markerResolution", {156, 207, 120, 22}, this);
    FillMarkerResolutions(m_MarkerResolution, strings);
    SetUpLabel(*this, m_ForCaption, "forCaption", strings.GetJuceString("TEXT_FOR"), {276, 209, 30, 18});
    SetUpComboBox(*this, m_MarkerTarget, "markerTarget", {306, 207, 174, 22}, this);
    FillMarkerTargets(m_MarkerTarget, strings, SAppInfo::Get()->GetPlatformTag());
    // Matches the initial m_bShowMarkersUI of false; the row appears through SetShowMarkersUI.
    ShowMarkersUI(false);

    // Placed by resized from the dialog's height.
    SetUpLabel(*this, m_FileTypeCaption, "fileTypeCaption", strings.GetJuceString("TEXT_FILE_TYPE"), {});
    SetUpComboBox(*this, m_FileType, "fileType", {}, this);
    FillFileTypes(m_FileType);
    SetUpButton(*this, m_Cancel, "cancel", strings.GetJuceString("BUTTON_CANCEL"), {}, this);
    SetUpButton(*this, m_Export, "export", strings.GetJuceString("BUTTON_EXPORT"), {}, this);

    // Has to follow the set-up calls: it triggers resized, which gives the bottom row its places,
    // and a later set-up call would put the empty bounds back.
    setSize(kWidth, kHeight);
}

// Lets go of the member controls before they are destroyed; nothing is deleted here.
SExportDlg::~SExportDlg()
{
    removeAllChildren();
}

// The flag is kept as well as applied, because InitializeOptions reads it to decide whether the
// settings may ask for markers.
void SExportDlg::SetShowMarkersUI(bool show)
{
    m_bShowMarkersUI = show;
    setSize(kWidth, show ? kHeightWithMarkers : kHeight);
    ShowMarkersUI(show);
}

// Measures the bottom row from the lower edge so that it makes way for the marker row. At height
// 241 the file type box is at 241 - 34 = 207, just where the hidden marker boxes are; at 271 it
// moves to 237, below their end at 207 + 22 = 229.
void SExportDlg::resized()
{
    const int height = getHeight();
    m_FileTypeCaption.setBounds(10, height - 32, 100, 18);
    m_FileType.setBounds(90, height - 34, 80, 22);
    m_Cancel.setBounds(280, height - 35, 100, 25);
    m_Export.setBounds(390, height - 35, 100, 25);
}

void SExportDlg::paint(juce::Graphics& g)
{
    g.setColour(kLightBackgroundColor);
    // The four numbers are edges, not a size: the panel is 480 wide and 160 high and lies behind
    // the sound format row and the details, which as child components are drawn over it.
    g.fillRect(juce::Rectangle<int>::leftTopRightBottom(10, 37, 490, 197));
}

// The order matters: the fallback in EnableExportTypeOptions needs the loaded export type, and the
// details must describe the settings after that fallback.
ExportBoxResult SExportDlg::Show()
{
    InitializeOptions();
    EnableExportTypeOptions();
    SetDetailInfo();
    return RunModal(*this, "Export Soundtrack", m_Export);
}

void SExportDlg::InitializeOptions()
{
    if (m_pSettings == nullptr)
        return;
    SelectValue(m_ExportType, m_pSettings->GetExportType());
    SelectValue(m_Quality, m_pSettings->GetQuality());
    SelectValue(m_FileType, m_pSettings->GetFileType());
    // With the marker row hidden the user could not switch off a flag left from an earlier export,
    // so it is cleared. This comes before the check box reads the flag.
    if (!m_bShowMarkersUI)
        m_pSettings->SetExportMarkers(false);
    m_ExportMarkers.setToggleState(m_pSettings->GetExportMarkers(), juce::dontSendNotification);
    EnableMarkersUI(m_pSettings->GetExportMarkers());
    SelectValue(m_MarkerResolution, m_pSettings->GetMarkerResolution());
    SelectValue(m_MarkerTarget, m_pSettings->GetMarkerTarget());
}

// Without a project nothing is disabled and no fallback takes place.
void SExportDlg::EnableExportTypeOptions()
{
    if (m_pProject == nullptr)
        return;
    const bool selection = m_pProject->HasSelectedElements();
    m_ExportType.setItemEnabled(kItemSoundtrackAndVideo, m_bHaveVideo);
    m_ExportType.setItemEnabled(kItemSelection, selection);
    m_ExportType.setItemEnabled(kItemSelectedBlocks, selection);
    // A choice that cannot be exported falls back to the complete soundtrack.
    const int selected = m_ExportType.getSelectedId();
    // An id of 0 means the stored type has no item; box and settings are then left alone. For a
    // stored kExportTypeCurrentSelection with nothing selected, kItemSelection is disabled, so the
    // box goes to kItemFullSoundtrack.
    if (selected != 0 && !m_ExportType.isItemEnabled(selected)) {
        m_ExportType.setSelectedId(kItemFullSoundtrack, juce::dontSendNotification);
        // The box was changed without a notification, so OnExportTypeChanged does not store the
        // new type and it is written here.
        if (m_pSettings != nullptr)
            m_pSettings->SetExportType(kExportTypeFullSoundtrack);
    }
}

// Leaves the check box itself enabled, so that the user can turn the markers on again.
void SExportDlg::EnableMarkersUI(bool enable)
{
    m_MarkerResolution.setEnabled(enable);
    m_ForCaption.setEnabled(enable);
    m_MarkerTarget.setEnabled(enable);
}

void SExportDlg::ShowMarkersUI(bool show)
{
    for (juce::Component* control : std::initializer_list<juce::Component*>{
             &m_ExportMarkers, &m_MarkersCaption, &m_MarkerResolution, &m_ForCaption, &m_MarkerTarget})
        control->setVisible(show);
}

// Runs before the dialog shows and after a change of export type or quality. It needs both
// pointers; otherwise the old text stays.
void SExportDlg::SetDetailInfo()
{
    if (m_pSettings != nullptr && m_pController != nullptr)
        m_Details.setText(m_pController->ExportInfoString(*m_pSettings).GetJuceString(), false);
}

void SExportDlg::buttonClicked(juce::Button* button)
{
    if (button == &m_ExportMarkers)
        OnMarkersExportChanged();
    else if (button == &m_Cancel)
        EndDialog(*this, kExportBoxCancelled);
    else if (button == &m_Export)
        OnExportClicked();
}

void SExportDlg::comboBoxChanged(juce::ComboBox* box)
{
    // An empty box (a value the settings held that has no item) stores nothing.
    if (m_pSettings == nullptr || box->getSelectedId() == 0)
        return;
    // The handlers dereference m_pSettings unchecked and depend on the test above.
    if (box == &m_ExportType)
        OnExportTypeChanged();
    else if (box == &m_Quality)
        OnQualityChanged();
    else if (box == &m_FileType)
        OnFileTypeChanged();
    else if (box == &m_MarkerResolution)
        OnMarkerResolutionChanged();
    else if (box == &m_MarkerTarget)
        OnMarkerTargetChanged();
}

void SExportDlg::OnExportTypeChanged()
{
    m_pSettings->SetExportType(static_cast<ExportType>(SelectedValue(m_ExportType)));
    SetDetailInfo();
}

void SExportDlg::OnQualityChanged()
{
    m_pSettings->SetQuality(static_cast<ExportQuality>(SelectedValue(m_Quality)));
    SetDetailInfo();
}

// Unlike the export type and the quality, this choice does not refresh the details text.
void SExportDlg::OnFileTypeChanged()
{
    m_pSettings->SetFileType(static_cast<ExportFileType>(SelectedValue(m_FileType)));
}

void SExportDlg::OnMarkerResolutionChanged()
{
    m_pSettings->SetMarkerResolution(static_cast<ExportMarkerResolution>(SelectedValue(m_MarkerResolution)));
}

void SExportDlg::OnMarkerTargetChanged()
{
    m_pSettings->SetMarkerTarget(static_cast<ExportMarkerTarget>(SelectedValue(m_MarkerTarget)));
}

// The marker controls follow the check box even without settings; only the storing is skipped.
void SExportDlg::OnMarkersExportChanged()
{
    const bool on = m_ExportMarkers.getToggleState();
    if (m_pSettings != nullptr)
        m_pSettings->SetExportMarkers(on);
    EnableMarkersUI(on);
}

// Stores nothing, because each choice was written to the settings when it was made.
void SExportDlg::OnExportClicked()
{
    EndDialog(*this, kExportBoxExport);
}
