/*
 * Builds the controls of the cut-video export dialog, loads the caller's settings into them and
 * writes the user's choices back as they are made. The constructor lays the controls out with
 * default choices; the caller then hands in settings and project, and Show loads these before it
 * starts the modal loop. During the loop JUCE calls buttonClicked and comboBoxChanged, which find
 * the right handler by comparing the control's address. The handlers share the settings pointer,
 * and those of Export and Cancel end the loop with the result that Show returns.
 */
#include "SExportCutVideoDlg.h"

#include "SAppInfo.h"
#include "SExportDlgControls.h"
#include "SProjectData.h"
#include "SStringPak.h"
#include "SText.h"

using namespace SExportDlgControls;

SExportCutVideoDlg::SExportCutVideoDlg()
    : m_pStrings(SText::Get()->GetStringPak("Cross\\SequenceMgr\\SExportCutVideoDlg"))
{
    const SStringPak& strings = *m_pStrings;
    SetUpLabel(*this, m_MarkersCaption, "markersCaption", strings.GetJuceString("TEXT_MARKERS"), {20, 17, 120, 18});
    SetUpComboBox(*this, m_MarkerResolution, "markerResolution", {140, 15, 120, 22}, this);
    FillMarkerResolutions(m_MarkerResolution, strings);
    SetUpLabel(*this, m_ForCaption, "forCaption", strings.GetJuceString("TEXT_FOR"), {260, 17, 30, 18});
    SetUpComboBox(*this, m_MarkerTarget, "markerTarget", {290, 15, 174, 22}, this);
    FillMarkerTargets(m_MarkerTarget, strings, SAppInfo::Get()->GetPlatformTag());

    SetUpCheckBox(*this, m_OnlySelected, "onlySelected", {20, 66, 16, 16}, this);
    SetUpLabel(*this, m_OnlySelectedCaption, "onlySelectedCaption", strings.GetJuceString("TEXT_ONLY_SELECTED"),
               {36, 65, 300, 18});

    SetUpLabel(*this, m_SoundFormatCaption, "soundFormatCaption", strings.GetJuceString("TEXT_SOUND_FORMAT"),
               {20, 116, 120, 18}, true);
    SetUpComboBox(*this, m_Quality, "quality", {140, 115, 240, 22}, this);
    FillQualities(m_Quality, strings);
    SetUpLabel(*this, m_FileTypeCaption, "fileTypeCaption", strings.GetJuceString("TEXT_FILE_TYPE"), {20, 146, 120, 18},
               true);
    SetUpComboBox(*this, m_FileType, "fileType", {140, 145, 80, 22}, this);
    FillFileTypes(m_FileType);

    SetUpButton(*this, m_Cancel, "cancel", strings.GetJuceString("BUTTON_CANCEL"), {270, 165, 100, 25}, this);
    SetUpButton(*this, m_Export, "export", strings.GetJuceString("BUTTON_EXPORT"), {380, 165, 100, 25}, this);

    setSize(kWidth, kHeight);
}

// Detaches the controls while they still exist. They are members, so the component lets go of them
// and deletes nothing.
SExportCutVideoDlg::~SExportCutVideoDlg()
{
    removeAllChildren();
}

// Lists the targets that use the file options, so a value outside the list leaves them disabled.
bool SExportCutVideoDlg::ShouldEnableFileOptions(int32_t target)
{
    return target == kExportMarkerTargetPremiere || target == kExportMarkerTargetFCPX ||
           target == kExportMarkerTargetVegas;
}

ExportBoxResult SExportCutVideoDlg::Show()
{
    // Done here and not in the constructor, because the setters supply settings and project after
    // construction.
    InitializeOptions();
    return RunModal(*this, "Cut-Video-To-Music", m_Export);
}

// Either pointer may be null: without settings the combo boxes keep the constructor's choices, and
// without a project the check box stays as built. The export type is adjusted only when both are
// set.
void SExportCutVideoDlg::InitializeOptions()
{
    if (m_pSettings != nullptr) {
        SelectValue(m_MarkerResolution, m_pSettings->GetMarkerResolution());
        SelectValue(m_MarkerTarget, m_pSettings->GetMarkerTarget());
        // SelectValue sends no notification, so OnMarkerTargetChanged does not run during loading
        // and the enabled state has to be set here.
        EnableFileOptions(ShouldEnableFileOptions(m_pSettings->GetMarkerTarget()));
        SelectValue(m_Quality, m_pSettings->GetQuality());
        SelectValue(m_FileType, m_pSettings->GetFileType());
    }
    if (m_pProject == nullptr)
        return;
    const bool selection = m_pProject->HasSelectedElements();
    m_OnlySelected.setEnabled(selection);
    m_OnlySelectedCaption.setEnabled(selection);
    if (m_pSettings == nullptr)
        return;
    // A stored kExportTypeCurrentSelection with nothing selected gives false: the box is cleared
    // and the type becomes kExportTypeFullSoundtrack. Another stored type, such as
    // kExportTypeLayers, is replaced in the same way even when there is a selection, because the
    // check box can express just these two.
    const bool onlySelected = selection && m_pSettings->GetExportType() == kExportTypeCurrentSelection;
    m_OnlySelected.setToggleState(onlySelected, juce::dontSendNotification);
    if (!onlySelected)
        m_pSettings->SetExportType(kExportTypeFullSoundtrack);
}

void SExportCutVideoDlg::EnableFileOptions(bool enable)
{
    for (juce::Component* control :
         std::initializer_list<juce::Component*>{&m_SoundFormatCaption, &m_Quality, &m_FileTypeCaption, &m_FileType})
        control->setEnabled(enable);
}

void SExportCutVideoDlg::buttonClicked(juce::Button* button)
{
    if (button == &m_OnlySelected)
        OnOnlySelectedClicked();
    else if (button == &m_Cancel)
        OnCancelClicked();
    else if (button == &m_Export)
        OnExportClicked();
}

void SExportCutVideoDlg::comboBoxChanged(juce::ComboBox* box)
{
    // An empty box (a value the settings held that has no item) stores nothing.
    if (m_pSettings == nullptr || box->getSelectedId() == 0)
        return;
    // The handlers use m_pSettings without a check of their own and rely on the test above.
    if (box == &m_MarkerTarget)
        OnMarkerTargetChanged();
    else if (box == &m_MarkerResolution)
        OnMarkerResolutionChanged();
    else if (box == &m_Quality)
        OnQualityChanged();
    else if (box == &m_FileType)
        OnFileTypeChanged();
}

void SExportCutVideoDlg::OnMarkerTargetChanged()
{
    const int32_t target = SelectedValue(m_MarkerTarget);
    m_pSettings->SetMarkerTarget(static_cast<ExportMarkerTarget>(target));
    EnableFileOptions(ShouldEnableFileOptions(target));
}

void SExportCutVideoDlg::OnMarkerResolutionChanged()
{
    m_pSettings->SetMarkerResolution(static_cast<ExportMarkerResolution>(SelectedValue(m_MarkerResolution)));
}

void SExportCutVideoDlg::OnQualityChanged()
{
    m_pSettings->SetQuality(static_cast<ExportQuality>(SelectedValue(m_Quality)));
}

void SExportCutVideoDlg::OnFileTypeChanged()
{
    m_pSettings->SetFileType(static_cast<ExportFileType>(SelectedValue(m_FileType)));
}

// buttonClicked does not test the settings, so this handler does.
void SExportCutVideoDlg::OnOnlySelectedClicked()
{
    if (m_pSettings != nullptr)
        m_pSettings->SetExportType(m_OnlySelected.getToggleState() ? kExportTypeCurrentSelection
                                                                   : kExportTypeFullSoundtrack);
}

void SExportCutVideoDlg::OnExportClicked()
{
    // Set before the loop ends, so that the flag is in the caller's record when Show returns.
    if (m_pSettings != nullptr)
        m_pSettings->SetExportMarkers(true);
    EndDialog(*this, kExportBoxExport);
}

// Rolls nothing back: choices already written to the settings stay there, and the export-markers
// flag keeps the value it had.
void SExportCutVideoDlg::OnCancelClicked()
{
    EndDialog(*this, kExportBoxCancelled);
}
